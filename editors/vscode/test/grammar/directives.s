// SYNTAX TEST "source.quib" "directives"

#include "lib.h"
// <- keyword.control.directive.quib punctuation.definition.directive.quib
// <~------- keyword.control.directive.quib
//       ^^^^^^^ string.quoted.double.quib
#INCLUDE ["sub.h"]
// <-------- keyword.control.directive.quib
//       ^ punctuation.section.brackets.begin.quib
//        ^^^^^^^ string.quoted.double.quib
//               ^ punctuation.section.brackets.end.quib
#define LIMIT 10
// <~------ keyword.control.directive.quib
//      ^^^^^ entity.name.constant.quib
//            ^^ constant.numeric.decimal.quib
#Define CH "A"
// <~------ keyword.control.directive.quib
//      ^^ entity.name.constant.quib
#if defined(DEBUG) and LIMIT > 5
// <~-- keyword.control.directive.quib
//  ^^^^^^^ keyword.operator.word.quib
//         ^ punctuation.section.parens.begin.quib
//                 ^^^ keyword.operator.word.quib
#ifdef WIN32
// <~----- keyword.control.directive.quib
#ifndef WIN32
// <~------ keyword.control.directive.quib
#ifexist "a.h"
// <~------- keyword.control.directive.quib
#ifnexist ["b.h"]
// <~-------- keyword.control.directive.quib
#else
// <~---- keyword.control.directive.quib
#EndIf
// <~----- keyword.control.directive.quib
#error "stop here"
// <~----- keyword.control.directive.quib
//     ^^^^^^^^^^^ string.quoted.double.quib
#warning PossiblyInfiniteLoop 0
// <~------- keyword.control.directive.quib
#warn "careful"
// <~---- keyword.control.directive.quib
#message "compiled with LIMIT"
// <~------- keyword.control.directive.quib

// Any other name is no directive.
#pragma once
// <------- invalid.illegal.unknown-directive.quib
#includes "x"
// <--------- invalid.illegal.unknown-directive.quib - keyword.control.directive.quib

// A directive may stand anywhere in the token stream.
integer a #if 1 = 1 #endif
//        ^^^ keyword.control.directive.quib
//                  ^^^^^^ keyword.control.directive.quib
