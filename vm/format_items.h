// The items of a format list (Write, WriteLine, Message, Warn, Format). The compiler turns an item with
// a width into:
//   string:  PUSHSTR value, width [PUSH, fill character, FormatField3, POP], FormatStrItem
//   integer: PUSHLONG value, width [PUSH, fill [PUSH, base, FormatField4, POP], FormatField3, POP],
//            FormatIntItem (an integer item without width passes width 0)
// FormatField3 (800) takes ACC as the fill character of the next item, FormatField4 (799) ACC as its
// base; the POP that follows each brings back into ACC what was pushed before the field (the width,
// or the fill character before the base). FormatStrItem (787) and FormatIntItem (788) take the value from the passed arguments
// and the width from ACC, and leave the address of the item's text, in a scratch buffer, in ACC: the
// value's text (an integer in its base by number_text, base 0 giving 10) padded with the fill
// character (a blank unless given) to the width: on the left for a width above 0, on the right for
// one below 0, never cut, then limited to 255 characters. The fill and base apply to one item only.
#pragma once

#include <cstdint>

#include "vm/command_table.h"
#include "vm/machine.h"

namespace qbx::vm {

void format_field(Machine& m, int32_t number);
void format_item(Machine& m, const CommandRow& row, bool string_item);

}  // namespace qbx::vm
