// SYNTAX TEST "source.quib" "line and block comments"

// a whole line
// <-- comment.line.double-slash.quib punctuation.definition.comment.quib
//  ^^^^^^^^^^^^ comment.line.double-slash.quib

integer a // after code, "no string" here
// <------- storage.type.quib
//        ^^ comment.line.double-slash.quib punctuation.definition.comment.quib
//                   ^^^^^^^^^^^ comment.line.double-slash.quib - string.quoted.double.quib

/* a block comment
   spans lines: proc if endif "x" */ integer b
// <------------------------------- comment.block.quib
//                                ^^ comment.block.quib punctuation.definition.comment.end.quib
//                                   ^^^^^^^ storage.type.quib - comment.block.quib

a = 4 /* inside */ / 2 // division, then a comment
//    ^^ comment.block.quib punctuation.definition.comment.begin.quib
//                 ^ keyword.operator.quib - comment.block.quib
//                     ^^ comment.line.double-slash.quib

/* /* block comments do not nest */ endif
//                                  ^^^^^ keyword.control.quib - comment.block.quib

s = "// not a comment" + '/* nor this */'
//  ^^^^^^^^^^^^^^^^^^ string.quoted.double.quib - comment.line.double-slash.quib
//                       ^^^^^^^^^^^^^^^^ string.quoted.single.quib - comment.block.quib
