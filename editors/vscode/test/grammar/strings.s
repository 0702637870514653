// SYNTAX TEST "source.quib" "strings and text lines"

s = "double" + 'single'
//  ^ string.quoted.double.quib punctuation.definition.string.begin.quib
//   ^^^^^^ string.quoted.double.quib
//         ^ string.quoted.double.quib punctuation.definition.string.end.quib
//           ^ keyword.operator.quib
//             ^ string.quoted.single.quib punctuation.definition.string.begin.quib
//              ^^^^^^ string.quoted.single.quib
//                    ^ string.quoted.single.quib punctuation.definition.string.end.quib

// The other quote is an ordinary character; there are no escapes.
t = "it's" + 'say "hi"' + "C:\dir\"
//  ^^^^^^ string.quoted.double.quib
//           ^^^^^^^^^^ string.quoted.single.quib
//                        ^^^^^^^^^ string.quoted.double.quib - invalid.illegal.character.quib

// Two quotes in a row end one string and start the next.
u = 'it''s'
//  ^^^^ string.quoted.single.quib
//     ^ punctuation.definition.string.end.quib
//      ^ punctuation.definition.string.begin.quib
//       ^ string.quoted.single.quib - punctuation.definition.string.end.quib
//        ^ punctuation.definition.string.end.quib

e = ""
//  ^ string.quoted.double.quib punctuation.definition.string.begin.quib
//   ^ string.quoted.double.quib punctuation.definition.string.end.quib

// A string ends on its line.
w = "no end
//  ^^^^^^^ invalid.illegal.unterminated-string.quib
integer after
// <------- storage.type.quib - invalid.illegal.unterminated-string.quib

c = 'x // y
//  ^^^^^^^ invalid.illegal.unterminated-string.quib - comment.line.double-slash.quib

// '$' takes the rest of the line as it stands.
$ Title of the macro // kept, "as text"
// <- string.unquoted.text-line.quib punctuation.definition.string.begin.quib
//^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^ string.unquoted.text-line.quib
//                   ^^ - comment.line.double-slash.quib
//                            ^^^^^^^^^ - string.quoted.double.quib
