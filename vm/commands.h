// The editor commands the interpreter carries out. Arguments are taken by the command's argument list:
// those passed with PUSHBYTE, PUSHINT, PUSHLONG, PUSHSTR, PUSHBUF and PUSHCSTR from the end of the
// pending arguments (so calls nest: f(a, g(b)) leaves a waiting while g takes b), those of modes 7, 8,
// 14 and 15 from the evaluation stack (one word), mode 16 two words (address, then capacity on top),
// mode 1 from ACC. A command with a string result below number 1024 then pops the address of its
// result temporary, which the compiler pushed before the arguments, fills it up to the row's result
// capacity and leaves its address in ACC; from 1024 on the result goes to a scratch buffer whose
// address is left in ACC. Other results are left in ACC; a command without result leaves ACC alone.
//
// PUSHBYTE passes the low 8 bits of ACC (0 .. 255), PUSHINT the low 16 bits with their sign, PUSHLONG
// all 32; PUSHSTR a copy of the string at ACC; PUSHBUF and PUSHCSTR copy it into the frame temporary
// their operands name (cut to its capacity) and pass that copy.
//
// Carried out, by the name of the command's row (its number and argument list come from the table):
//   Write              appends the string at ACC to the current output line
//   WriteLine          ends the current output line
//   Message, Warn      the string at ACC as a line of its own (a line begun by Write is ended first)
//   format items       see format_items.h
//   Str (value, base)  number_text of string_rules.h; base 0 gives 10
//   Val (s, base)      parse_number; an omitted base is passed as 0, which gives 10
//   SubStr (s, start, length)   substring; an omitted length is passed as 255
//   LeftStr, RightStr (s, n)    left, right
//   Pos (needle, haystack)      position
//   Upper+, Lower+ (s)          upper, lower (the variants with an argument)
//   Trim, LTrim, RTrim (s)      trim_both, trim_left, trim_right
//   InsStr (what, into, at), DelStr (s, start, count)   insert, erase
//   CmpiStr (a, b)     compare_folded: -1, 0, 1
//   isAlpha+, isAlphaNum+, isDigit+, isHexDigit+, isLower+, isUpper+, isWhite+ (a string's first
//                      character, or a character code)   1 or 0, ASCII; white is blank or tab
// A string argument passed as an address (in ACC or on the evaluation stack) is read at that address.
// Any other command stops the run with "'NAME' is not available in the interpreter".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vm/command_table.h"
#include "vm/machine.h"

namespace qbx::vm {

struct Value {
    bool is_string = false;
    int32_t number = 0;
    std::string text;
};

// The arguments of `row`, in the order of its argument list.
std::vector<Value> take_arguments(Machine& m, const CommandRow& row);

void run_command(Machine& m, int32_t number);

}  // namespace qbx::vm
