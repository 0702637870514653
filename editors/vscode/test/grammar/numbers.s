// SYNTAX TEST "source.quib" "numbers in every radix, and invalid numbers"

// 255 four ways: decimal, 0x prefix, h suffix, b suffix.
n = 255 + 0xFF + 0FFh + 11111111b
//  ^^^ constant.numeric.decimal.quib
//        ^^^^ constant.numeric.hex.quib
//               ^^^^ constant.numeric.hex.quib
//                      ^^^^^^^^^ constant.numeric.binary.quib

// 08 is 8; 0x is 0; 1b is 1; 0bh and 1Bh end in h; after 0x a b is a digit.
n = 08 + 0x + 1b + 0bh + 1Bh + 0x0FFb + 0X1f + 10B
//  ^^ constant.numeric.decimal.quib
//       ^^ constant.numeric.hex.quib
//            ^^ constant.numeric.binary.quib
//                 ^^^ constant.numeric.hex.quib
//                       ^^^ constant.numeric.hex.quib
//                             ^^^^^^ constant.numeric.hex.quib
//                                      ^^^^ constant.numeric.hex.quib
//                                             ^^^ constant.numeric.binary.quib

// Not wholly a number: 2 is no binary digit, e is no decimal one, h after 0x1 is no hex digit,
// F is no binary digit, _ is no digit, and 0b1 ends in a decimal digit.
n = 12b + 1e5 + 0x1h + 0FFb + 1_000 + 0b1
//  ^^^ invalid.illegal.number.quib
//        ^^^ invalid.illegal.number.quib
//              ^^^^ invalid.illegal.number.quib
//                     ^^^^ invalid.illegal.number.quib
//                            ^^^^^ invalid.illegal.number.quib
//                                    ^^^ invalid.illegal.number.quib

// Digits inside names are part of the names; a range is number, '..', number.
x1 = a2 + 1..5
// <-- - constant.numeric.decimal.quib
//    ^ - constant.numeric.decimal.quib
//        ^ constant.numeric.decimal.quib
//         ^^ keyword.operator.quib
//           ^ constant.numeric.decimal.quib

// No sign belongs to the number.
n = -5
//  ^ keyword.operator.quib
//   ^ constant.numeric.decimal.quib
