// SYNTAX TEST "source.quib" "key literals"

// A '<' that starts a line starts a key literal; what follows is a statement.
<Alt X> Message("x")
// <- constant.other.key.quib punctuation.definition.key.begin.quib
//^^^^^ constant.other.key.quib
//    ^ punctuation.definition.key.end.quib
//      ^^^^^^^ - constant.other.key.quib

// Blanks before it do not matter, and a second key may follow at once.
    <Ctrl K><B> Foo()
//  ^^^^^^^^ constant.other.key.quib
//          ^ constant.other.key.quib punctuation.definition.key.begin.quib
//           ^ constant.other.key.quib - punctuation.definition.key.begin.quib
//            ^ constant.other.key.quib punctuation.definition.key.end.quib
//              ^^^ - constant.other.key.quib
	<F1> <Shift F1> Help()
// <~---- constant.other.key.quib
//    ^^^^^^^^^^ constant.other.key.quib

// A '>' right after the '<' is the key '>'; '<=>' is the key '='.
<>> Up()
// <--- constant.other.key.quib
// <~- - punctuation.definition.key.end.quib
// <~~- punctuation.definition.key.end.quib
<=> Up()
// <--- constant.other.key.quib
// <~- - keyword.operator.quib

// A key literal ends on its line.
<Alt X
// <------ invalid.illegal.unclosed-key.quib

// Where an operand stands, '<' starts a key literal too.
if key == <Escape> or key == <Alt F4>
//     ^^ keyword.operator.quib
//        ^^^^^^^^ constant.other.key.quib
//                           ^^^^^^^^ constant.other.key.quib
x = <=>
//  ^^^ constant.other.key.quib
  PushKey(<Ctrl Enter>, <Tab>)
//       ^ punctuation.section.parens.begin.quib
//        ^^^^^^^^^^^^ constant.other.key.quib
//                    ^ punctuation.separator.comma.quib
//                      ^^^^^ constant.other.key.quib
//                           ^ punctuation.section.parens.end.quib
  case key
    when <F1>, <F2>
//  ^^^^ keyword.control.quib
//       ^^^^ constant.other.key.quib
//           ^ punctuation.separator.comma.quib
//             ^^^^ constant.other.key.quib
    when <a>..<z>
//       ^^^ constant.other.key.quib
//          ^^ keyword.operator.quib
//            ^^^ constant.other.key.quib
  endcase
  while key <> <Escape> and not <Enter> == key
//          ^^ keyword.operator.quib - constant.other.key.quib
//             ^^^^^^^^ constant.other.key.quib
//                          ^^^ keyword.operator.word.quib
//                              ^^^^^^^ constant.other.key.quib
for k = <a> to <z>
// <--- meta.for.quib keyword.control.quib
//      ^^^ constant.other.key.quib
//          ^^ keyword.control.quib
//             ^^^ constant.other.key.quib
do <Home> times
// ^^^^^^ constant.other.key.quib
//        ^^^^^ keyword.control.quib

// After an operand '<' compares: nothing here is a key.
if a < b and c > d
//   ^ keyword.operator.quib - constant.other.key.quib
//       ^^^ keyword.operator.word.quib - constant.other.key.quib
//             ^ keyword.operator.quib
if x<>y or f(a) < g(b) > 0
//  ^^ keyword.operator.quib - constant.other.key.quib
//              ^ keyword.operator.quib - constant.other.key.quib
//                ^^^^ - constant.other.key.quib
