// The default configuration values: every integer and boolean slot, every string slot with its
// capacity, and the two bit sets kept in string slots.
#include "declarations/config_defaults.h"

#include <cstring>

#include "symbols/config_vars.h"

namespace qbx::declarations {

namespace {

using symbols::config_int_slot_count;
using symbols::config_string_slot_count;
using symbols::config_string_slots;

// By variable number; the comment names the variables of each slot.
constexpr uint16_t default_int_values[config_int_slot_count] = {
    7,       // 0 WinClipFormat
    240,     // 1 TextAttr
    15,      // 2 BlockAttr
    112,     // 3 CursorInBlockAttr
    176,     // 4 CursorAttr
    116,     // 5 HiLiteAttr
    112,     // 6 MenuTextAttr
    116,     // 7 MenuTextLtrAttr
    112,     // 8 MenuBorderAttr
    31,      // 9 MenuSelectAttr
    28,      // 10 MenuSelectLtrAttr
    120,     // 11 MenuGrayAttr
    23,      // 12 MenuSelectGrayAttr
    240,     // 13 CurrWinBorderAttr
    241,     // 14 OtherWinBorderAttr
    112,     // 15 EOFMarkerAttr
    112,     // 16 MsgAttr
    31,      // 17 StatusLineAttr
    112,     // 18 LineNumbersAttr
    23,      // 19 HelpReplaceAttr, HelpSubTopicAttr, HelpTextAttr, HelpTopicAttr
    31,      // 20 HelpBoldAttr
    29,      // 21 HelpItalicsAttr
    26,      // 22 HelpInfoAttr
    30,      // 23 HelpLinkAttr
    0,       // 24 no variable
    0,       // 25 no variable
    0,       // 26 no variable
    113,     // 27 HelpSelectAttr
    244,     // 28 Directive1Attr
    244,     // 29 Directive2Attr
    244,     // 30 Directive3Attr
    242,     // 31 MultiLnDlmt1Attr
    242,     // 32 MultiLnDlmt2Attr
    242,     // 33 MultiLnDlmt3Attr
    242,     // 34 SingleLnDlmt1Attr
    242,     // 35 SingleLnDlmt2Attr
    242,     // 36 SingleLnDlmt3Attr
    245,     // 37 Quote1Attr
    245,     // 38 Quote2Attr
    245,     // 39 Quote3Attr
    242,     // 40 ToEOL1Attr
    242,     // 41 ToEOL2Attr
    242,     // 42 ToEOL3Attr
    249,     // 43 KeyWords1Attr
    246,     // 44 KeyWords2Attr
    253,     // 45 KeyWords3Attr
    252,     // 46 KeyWords4Attr
    243,     // 47 KeyWords5Attr
    243,     // 48 KeyWords6Attr
    249,     // 49 KeyWords7Attr
    249,     // 50 KeyWords8Attr
    249,     // 51 KeyWords9Attr
    192,     // 52 IncompleteQuoteAttr
    245,     // 53 NumberAttr
    47,      // 54 DateSeparator
    58,      // 55 TimeSeparator
    0,       // 56 MouseRepeatDelay
    254,     // 57 LineDrawChar
    7,       // 58 PickFileFlags
    0,       // 59 StartupFlags
    73,      // 60 GuiStartupFlags
    0,       // 61 KbdFlags
    18,      // 62 ConFlags
    1,       // 63 PriorityFlags
    10,      // 64 FontSize
    0,       // 65 FontFlags
    1,       // 66 no variable, yet 1
    0,       // 67 WinPosLeft
    0,       // 68 WinPosTop
    10,      // 69 PrinterFontSize
    0,       // 70 PrinterFontFlags
    0,       // 71 CursorTabWidth
    0,       // 72 StartupAnsiColor
    0,       // 73 StartupVideoMode, high 16 bits
    0,       // 74 StartupVideoMode, low 16 bits
    0,       // 75 no variable
    0,       // 76 CenterFinds
    1,       // 77 ChangeShellPrompt
    1,       // 78 EquateEnhancedKbd
    0,       // 79 InsertLineBlocksAbove
    1,       // 80 LoadWildFromDOS
    0,       // 81 LoadWildFromInside
    1,       // 82 MakeBackups
    0,       // 83 PrintLineNumbers
    0,       // 84 PrintPause
    1,       // 85 PrintUseScreenFont
    1,       // 86 ProtectedSaves
    0,       // 87 QuitToPrompt
    1,       // 88 RemoveTrailingWhite
    0,       // 89 ReturnEqNextLine
    1,       // 90 ShowHelpLine
    1,       // 91 ShowStatusLine
    1,       // 92 ShowMainMenu
    1,       // 93 Beep
    1,       // 94 StatusLineAtTop
    1,       // 95 UnMarkAfterPaste
    0,       // 96 UseCurrLineIfNoBlock
    1,       // 97 UseMouse
    0,       // 98 PickFileChangesDir
    1,       // 99 RestoreDirOnExit
    1,       // 100 StatusLineUpdating
    1,       // 101 PersistentHistory
    1,       // 102 PersistentRecentFiles
    0,       // 103 TemplateExpansion
    0,       // 104 ZeroBasedTab
    1,       // 105 ShowSyntaxHilite
    1,       // 106 DetabColumnBlocks
    0,       // 107 KeepUndoBeyondSave
    0,       // 108 UseCommonDialogs
    0,       // 109 TabShiftsBlock
    0,       // 110 DetabOnLoad
    0,       // 111 EntabOnSave
    0,       // 112 SingleInstance
    0,       // 113 SynHiInBlocks
    0,       // 114 SearchCurrentDirectory
    0,       // 115 no variable
    2,       // 116 EOFType
    4,       // 117 DateFormat
    1,       // 118 DisplayBoxed
    0,       // 119 EOLType
    1000,    // 120 KillMax
    0,       // 121 LeftMargin
    1,       // 122 LineDrawType
    20000,   // 123 MaxHistorySize
    500,     // 124 MaxHistoryPerList
    500,     // 125 MaxRecentFiles
    0,       // 126 CurrHistoryList
    9,       // 127 MouseHoldTime
    2,       // 128 MsgLevel
    0,       // 129 PrintBotMargin
    1,       // 130 PrintCopies
    0,       // 131 PrintFirstPage
    0,       // 132 PrintLastPage
    0,       // 133 PrintLeftMargin
    1,       // 134 PrintLineSpacing
    0,       // 135 PrintLinesPerPage
    0,       // 136 PrintRightMargin
    0,       // 137 PrintTopMargin
    72,      // 138 RightMargin
    0,       // 139 SaveState
    1,       // 140 TabType
    2,       // 141 TimeFormat
    0,       // 142 ParaEndStyle
    0,       // 143 FileLocking
    6,       // 144 HelpLineDelay
    0,       // 145 MouseBlockType
    0,       // 146 no variable
    1,       // 147 AutoIndent
    2,       // 148 CurrWinBorderType
    1,       // 149 Cursor
    1,       // 150 ExpandTabs
    4,       // 151 InsertCursorSize
    1,       // 152 Insert
    0,       // 153 LineDrawing
    2,       // 154 OverwriteCursorSize
    1,       // 155 ShowEofMarker
    0,       // 156 ShowLineNumbers
    32,      // 157 StatusLineFillChar
    8,       // 158 TabWidth
    74,      // 159 SpecialEffects
    2,       // 160 OtherWinBorderType
    0,       // 161 WordWrap
    0,       // 162 Transparency
    0,       // 163 KeepWinOnTop
    0,       // 164 SaveSettingsEnd
    0,       // 165 X1
    0,       // 166 Y1
    0,       // 167 MouseKey
    0,       // 168 MouseX
    0,       // 169 MouseY
    0,       // 170 LastMouseKey
    0,       // 171 LastMouseX
    0,       // 172 LastMouseY
    0,       // 173 MouseEnabled
    0,       // 174 LastKey
    0,       // 175 Key
    0,       // 176 no variable
    0,       // 177 no variable
    0,       // 178 ReadFlags
    0,       // 179 Break
    0,       // 180 no variable
    0,       // 181 no variable
    0,       // 182 QuittingFile
    0,       // 183 MenuBarY
    0,       // 184 HiFind
    0,       // 185 ReadInUse
    0,       // 186 Redrawn
    1,       // 187 StatusLineRow
    0,       // 188 HelpLevel
    0,       // 189 FooterLen
    0,       // 190 BorderFlags
    0,       // 191 CodePage
    44,      // 192 ThousandsSeparator
};

// By string number. VarTabs (16) and WordSet (17) are bit sets, written separately.
constexpr const char* default_texts[config_string_slot_count] = {
    "oxehelp",  // 0 HelpFile
    "",         // 1 DosCmdLine
    "",         // 2 MacroCmdLine
    "",         // 3 PickFilePath
    "",         // 4 StartupPath
    "",         // 5 LoadDir
    "",         // 6 PathToExe
    "",         // 7 ListHeader
    "",         // 8 ListFooter
    "",         // 9 PromptString
    "",         // 10 ListTitle
    "I",        // 11 FindOptions
    "",         // 12 ReplaceOptions
    "",         // 13 OXEPath
    "",         // 14 KbdPath
    "ui s si c cpp h java pas inc bat prg txt doc html asm",  // 15 DefaultExt
    "",         // 16 VarTabs
    "",         // 17 WordSet
    "",         // 18 PrintHeader
    "",         // 19 PrintFooter
    ".bak",     // 20 BackupExt
    "",         // 21 BackupPath
    "f",        // 22 PickFileSortOrder
    "Courier New",  // 23 FontName
    "Courier New",  // 24 PrinterFontName
};

constexpr int var_tabs_number = 16;
constexpr int word_set_number = 17;
constexpr int bit_set_size = 32;  // one bit per character code 0..255

constexpr int text_length(const char* text) {
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

constexpr bool texts_fit() {
    for (int number = 0; number < config_string_slot_count; ++number)
        if (text_length(default_texts[number]) > config_string_slots[number].capacity) return false;
    return config_string_slots[var_tabs_number].capacity == bit_set_size &&
           config_string_slots[word_set_number].capacity == bit_set_size;
}
static_assert(texts_fit(), "every default text must fit its slot, and both bit sets their 32-byte slots");

struct BitSet {
    uint8_t bytes[bit_set_size] = {};
};

constexpr BitSet var_tabs_default = {{0x10, 0x01, 0x01, 0x01, 0x00, 0x01}};

constexpr void add_range(BitSet& set, char first, char last) {
    for (int c = first; c <= last; ++c)
        set.bytes[c / 8] = static_cast<uint8_t>(set.bytes[c / 8] | (1u << (c % 8)));
}

// The characters of a word: digits, letters and "_". Character c is bit c mod 8 of byte c div 8.
constexpr BitSet make_word_set() {
    BitSet set;
    add_range(set, '0', '9');
    add_range(set, 'A', 'Z');
    add_range(set, '_', '_');
    add_range(set, 'a', 'z');
    return set;
}
constexpr BitSet word_set_default = make_word_set();

void put_word(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Capacity, length, the bytes and a NUL; the rest of the slot stays 0.
void put_string_slot(uint8_t* area, int number, const uint8_t* bytes, int length) {
    const symbols::ConfigStringSlot& slot = config_string_slots[number];
    uint8_t* at = area + slot.offset;
    put_word(at, static_cast<uint16_t>(slot.capacity));
    put_word(at + 2, static_cast<uint16_t>(length));
    if (length > 0) std::memcpy(at + 4, bytes, static_cast<size_t>(length));
    at[4 + length] = 0;
}

}  // namespace

void write_default_config_values(uint8_t* area) {
    using symbols::config_area_size;
    using symbols::config_header_size;
    std::memset(area + config_header_size, 0, static_cast<size_t>(config_area_size - config_header_size));

    for (int number = 0; number < config_int_slot_count; ++number)
        put_word(area + symbols::config_int_slot_offset(number), default_int_values[number]);

    for (int number = 0; number < config_string_slot_count; ++number) {
        const char* text = default_texts[number];
        put_string_slot(area, number, reinterpret_cast<const uint8_t*>(text), text_length(text));
    }
    put_string_slot(area, var_tabs_number, var_tabs_default.bytes, bit_set_size);
    put_string_slot(area, word_set_number, word_set_default.bytes, bit_set_size);
}

}  // namespace qbx::declarations
