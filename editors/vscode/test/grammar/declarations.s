// SYNTAX TEST "source.quib" "declarations and blocks"

integer proc Sum(integer first, integer last)
// <------- storage.type.quib
//      ^^^^ keyword.declaration.quib
//           ^^^ entity.name.function.quib
//               ^^^^^^^ storage.type.quib
//                              ^^^^^^^ storage.type.quib
end Sum
// <--- keyword.declaration.quib
//  ^^^ entity.name.quib
end // nothing to repeat
// <--- keyword.declaration.quib
//  ^^ comment.line.double-slash.quib

public proc Count()
// <------ storage.modifier.quib
//     ^^^^ keyword.declaration.quib
//          ^^^^^ entity.name.function.quib
end Count

forward menu Tools
// <------- storage.modifier.quib
//      ^^^^ keyword.declaration.quib
//           ^^^^^ entity.name.type.quib
menu Tools()
// <---- keyword.declaration.quib
//   ^^^^^ entity.name.type.quib
  keydef = Editing
//^^^^^^ keyword.declaration.quib
//         ^^^^^^^ - entity.name.type.quib
  "&Open", Open()
//^^^^^^^ string.quoted.double.quib
end Tools
menubar Bar()
// <------- keyword.declaration.quib
//      ^^^ entity.name.type.quib
end
keydef Editing
// <------ keyword.declaration.quib
//     ^^^^^^^ entity.name.type.quib
end
cmdmap Map
//     ^^^ entity.name.type.quib
end
datadef Names
//      ^^^^^ entity.name.type.quib
  "one"
end Names
helpdef Help
//      ^^^^ entity.name.type.quib
end

// As a parameter kind the word names no definition.
proc P(keydef k, cmdmap c)
//     ^^^^^^ keyword.declaration.quib
//            ^ - entity.name.type.quib
//                      ^ - entity.name.type.quib
end

dll "user32.dll"
// <--- keyword.declaration.quib
//  ^^^^^^^^^^^^ string.quoted.double.quib
    proc pascal MessageBeep(integer kind : long) : "MessageBeep"
//  ^^^^ keyword.declaration.quib
//       ^^^^^^ storage.modifier.quib
//              ^^^^^^^^^^^ entity.name.function.quib
//                                       ^ punctuation.separator.colon.quib
//                                         ^^^^ storage.modifier.quib
//                                               ^ punctuation.separator.colon.quib
//                                                 ^^^^^^^^^^^^^ string.quoted.double.quib
    proc Beep(string s : cstrval, var string t : strptr)
//                       ^^^^^^^ storage.modifier.quib
//                                ^^^ storage.type.quib
//                                               ^^^^^^ storage.modifier.quib
end

// A slice is not a parameter.
s = t[i:long]
//      ^^^^ - storage.modifier.quib

config
// <------ keyword.declaration.quib
  MouseBlockType = _LINE_
//                 ^^^^^^ constant.language.quib
  Insert = _Qu_iet_
//         ^^^^^^^^ constant.language.quib
endconfig
// <--------- keyword.declaration.quib

a = _x + x_
//  ^^ - constant.language.quib
//       ^^ - constant.language.quib

proc Main()
    register r
//  ^^^^^^^^ storage.type.quib
    r.ax = 1
//   ^ punctuation.accessor.quib
again:
// <----- entity.name.label.quib
//   ^ punctuation.separator.label.quib
    goto again
//  ^^^^ keyword.control.quib
//       ^^^^^ entity.name.label.quib
    for i = 1 to 10 by 2
//  ^^^ meta.for.quib keyword.control.quib
//            ^^ meta.for.quib keyword.control.quib
//                  ^^ keyword.control.quib
    endfor
//  ^^^^^^ keyword.control.quib - meta.for.quib
    for j = 9 DownTo 1
//            ^^^^^^ keyword.control.quib
    endfor
    do 3 times
//       ^^^^^ meta.do.quib keyword.control.quib
    enddo
    times = to + downto
//  ^^^^^ - keyword.control.quib
//          ^^ - keyword.control.quib
//               ^^^^^^ - keyword.control.quib
    a = color(bright white on blue)
//      ^^^^^ support.function.intrinsic.quib
//           ^ punctuation.section.parens.begin.quib
//            ^^^^^^ support.constant.color.quib
//                   ^^^^^ support.constant.color.quib
//                         ^^ keyword.other.quib
//                            ^^^^ support.constant.color.quib
//                                ^ punctuation.section.parens.end.quib
    red = blue
//  ^^^ - support.constant.color.quib
end Main

// Characters that form no token.
a = b ! c % d ? e @ f \ g ` h { i } é
//    ^ invalid.illegal.character.quib
//        ^ invalid.illegal.character.quib
//            ^ invalid.illegal.character.quib
//                ^ invalid.illegal.character.quib
//                    ^ invalid.illegal.character.quib
//                        ^ invalid.illegal.character.quib
//                            ^ invalid.illegal.character.quib
//                                ^ invalid.illegal.character.quib
//                                  ^ invalid.illegal.character.quib
s = "! % ? @ \ { } é"
//   ^^^^^^^^^^^^^^^ - invalid.illegal.character.quib
