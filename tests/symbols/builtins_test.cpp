// The builtin table and its lookup: the rows, counts, fixed numbers and argument lists the editor's
// contract states, and the per-letter binary search with its hidden rows and system mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "source/files.h"
#include "symbols/vocabulary.h"

namespace qbx::symbols {
namespace {

// Every name of the table in table order, without the variant rows.
const char* const listed_names[] = {
    "AbandonEditor", "AbandonFile", "About", "AddAutoLoadMacro", "AddFFInfoToBuffer", "AddFileToRing",
    "AddHistoryStr", "AddLine", "Addr", "AddrPageSize", "AddTrailingSlash", "AdjPtr", "Alarm", "Ask",
    "AskFilename", "AskNumeric", "AskPopWin", "BackSpace", "BegFile", "BegLine", "BegLineTog", "BegWindow",
    "BegWord", "BinaryMode", "BreakHookChain", "BrowseDir", "BrowseMode", "BufferSizeK", "BufferType",
    "BufferVideo", "BuildPickBuffer", "BuildPickBufferEx", "BuildSynhiExtList", "Capture", "CfgRange",
    "ChainCmd", "ChangeCurrFilename", "ChangedFilesExist", "ChDir", "CheckDefaultExt", "ChooseFont",
    "ChrSet", "ClearBit", "ClearBufferDaTmAttr", "ClearEditWindows", "ClearPhysicalScreen",
    "ClearUndoRedoList", "ClosePrint", "CloseWindow", "ClrEol", "ClrScr", "CmpiStr", "CompareLines",
    "ComputeX1", "ComputeY1", "Copy", "CopyAppend", "CopyAppendToWinClip", "CopyBlock", "CopyFile",
    "CopyToClipboard", "CopyToWinClip", "CreateBuffer", "CreateTempBuffer", "CReturn", "CurrChar", "CurrCol",
    "CurrDir", "CurrExt", "CurrFilename", "CurrLine", "CurrLineLen", "CurrLineMultiLineDelimiterType",
    "CurrLinePtr", "CurrMacroFilename", "CurrPos", "CurrRow", "CurrX", "CurrXoffset", "Cut", "CutAppend",
    "CutAppendToWinClip", "CutToWinClip", "DecodeDTA", "DecodePickBuffer", "DelAllBookMarks", "DelAnyChar",
    "DelAnyCharOrBlock", "DelAutoLoadMacro", "Delay", "DelBlock", "DelBookMark", "DelBufferVar", "DelChar",
    "DelCharOrBlock", "DelGlobalVar", "DelHistory", "DelHistoryStr", "DelLeftWord", "DelLine",
    "DelRightWord", "DelStr", "DelToEol", "DelWindow", "Disable", "DisablePromptKeys", "DisplayMode",
    "DistanceToTab", "Dos", "DosIOResult", "Down", "DrawBox", "DupLine", "EditAutoLoadList", "EditBuffer",
    "EditDistance", "EditFile", "EditorType", "EditPopWin", "EditThisFile", "EffectiveWidth", "EmptyBuffer",
    "EmptyWinClip", "Enable", "EnablePromptKeys", "EndFile", "EndLine", "EndLineTog", "EndProcess",
    "EndWindow", "EndWord", "EntabCurrLine", "EquiStr", "EraseDiskFile", "Escape", "ExecCmd", "ExecHook",
    "ExecLoadedMacro", "ExecMacro", "ExecScrapMacro", "ExistBufferVar", "ExistGlobalVar", "Exit",
    "ExpandPath", "ExpandTabsToSpaces", "ExpandTilde", "fClose", "fCreate", "fDup", "fDup2", "FFAttribute",
    "FFDate", "FFDateStr", "FFHighDateTime", "FFisDir", "FFisLink", "FFLowDateTime", "FFName", "FFSize",
    "FFSizeHigh", "FFSizeStr", "FFTime", "FFTimeStr", "FileChanged", "FileExists", "FillBlock", "Find",
    "FindFileClose", "FindFirst", "FindFirstFile", "FindHistoryStr", "FindInfoPtr", "FindNext",
    "FindNextFile", "FindThisFile", "FinishEditWindows", "FixAndFindPath", "Flip", "FlushProfile", "fOpen",
    "Format", "fRead", "fRead2", "fReadFile", "FreeWorkBuffer", "fSeek", "FullWindow", "fWrite",
    "fWriteFile", "GenerateIndex2", "GetBit", "GetBookMarkInfo", "GetBufferDaTmAttr", "GetBufferId",
    "GetBufferInt", "GetBufferStr", "GetCharWidthHeight", "GetClipBoardBlockType", "GetClockTicks",
    "GetColorTableValue", "GetConnectionType", "GetData", "GetDate", "GetDateStr", "GetDir",
    "GetDirSeparator", "GetDrive", "GetEnvStr", "GetFilename", "GetFileSize", "GetFileToken", "GetFont",
    "GetForcedCmd", "GetFoundText", "GetFreeHistory", "GetGlobalInt", "GetGlobalStr", "GetHistoryStr",
    "GetHomePath", "GetHookState", "GetKey", "GetKeyFlags", "GetLineNumberLength", "GetMarkedText",
    "GetMaxRowsCols", "GetNextConnection", "GetNextProfileItem", "GetNextProfileSectionName",
    "GetOutputDriver", "GetPositionInfo", "GetProfileInt", "GetProfileStr", "GetRedoInfoBuffer",
    "GetRemoteName", "GetShortPath", "GetStr", "GetStrAttr", "GetStrAttrXY", "GetStrFromClipboard",
    "GetStrFromWinClip", "GetStrXY", "GetSynFilename", "GetSynLanguageType", "GetSynMultiLnDlmt",
    "GetSynQuote", "GetSynSingleLnDlmt", "GetSynToEOL", "GetSystemInfo", "GetTempPath", "GetText", "GetTime",
    "GetTimeStr", "GetToken", "GetUndoInfoBuffer", "GetVideoInfo", "GetVolumeInfo", "GetWheelScrollLines",
    "GetWindowHandleHack", "GetWindowInfo", "GetWindowTitle", "GetWinHandle", "GetWord", "GetWorkBuffer",
    "GlobalUnDelete", "GotoBlockBegin", "GotoBlockBeginCol", "GotoBlockEnd", "GotoBlockEndCol",
    "GotoBufferId", "GotoColumn", "GotoLine", "GotoMark", "GotoMouseCursor", "GotoNextNonWhite",
    "GotoNextWhite", "GotoPos", "GotoRow", "GotoWindow", "GotoXoffset", "GotoXY", "HashStr", "Help",
    "HelperFunctionOffset", "HexEdit", "HiByte", "HideMouse", "HiLiteFoundText", "HiWord", "Hook",
    "HookDebugger", "HookDisplay", "HWindow", "InByte", "InitSynhiCurrFile", "InsertData", "InsertFile",
    "InsertFileNow", "InsertHelp", "InsertKeyAssignments", "InsertLine", "InsertText", "InsertTopic",
    "InsStr", "Interp", "Intr", "InWord", "is32BitApp", "isAlpha", "isAlphaNum", "isAutoLoaded",
    "isAutoLoaded2", "isBlockDevice", "isBlockInCurrFile", "isBlockMarked", "isBookMarkSet", "isCharDevice",
    "isCurrLineInBlock", "isCursorInBlock", "isDigit", "isDirSeparator", "isDiskFileChanged", "isFullScreen",
    "isGUI", "isHexDigit", "isKeyAssigned", "isLower", "isMacroLoaded", "isScrapMacro", "isTrailingSlash",
    "isTypeableKey", "isUpper", "isWhite", "isWildPath", "isWinClipAvailable", "isWord", "isZoomed",
    "JoinLine", "KBDMacroBegin", "KeyCode", "KeyName", "KeyPressed", "KillBlock", "KillFile",
    "KillFindContext", "KillLine", "KillLocation", "KillPosition", "KillToEol", "lCapture", "lDos", "Left",
    "LeftStr", "lFind", "LineDraw", "LineTypeMenu", "LinkSynFile", "List", "ListFooter", "ListHeader",
    "Literal", "lLeftBtn", "lList", "LoadBuffer", "LoadDir", "LoadHistory", "LoadKeyMacro", "LoadMacro",
    "LoadProfileSection", "LoadProfileSectionNames", "LoadStartupMacros", "LoadSynhiAssoc",
    "LoadUserInterface", "LoByte", "LocalHelp", "LoCase", "LockCurrentFile", "LockMacroId", "LogDrive",
    "LongestLineInBuffer", "Lower", "LoWord", "lProcess", "lRead", "lReadNumeric", "lRepeatFind", "lReplace",
    "lRightBtn", "lShowEntryScreen", "LTrim", "lVersion", "MacroStackAvail", "MakeEditWindow",
    "MakeTempName", "Mark", "MarkAll", "MarkBlockBegin", "MarkBlockEnd", "MarkChar", "MarkColumn",
    "MarkFoundText", "MarkLine", "MarkStream", "MarkToEol", "MarkWord", "MatchFilename", "MaxBufferId",
    "MemUsedK", "MenuKey", "MenuOption", "MenuStr", "Message", "MkDir", "MouseHotSpot", "MouseKeyHeld",
    "MouseMarking", "MouseStatus", "MouseWindowId", "Move", "MoveBlock", "MoveBufBack", "MoveBufForw",
    "MoveFile", "MovePopWin", "MsgBox", "MsgBoxBuff", "MsgBoxEx", "NewFile", "NextChar",
    "NextDiskConnection", "NextFile", "NextWindow", "NoOp", "NoSound", "NumFiles", "NumFileTokens",
    "NumHistoryItems", "NumHistoryNames", "NumLines", "NumTokens", "NumWindows", "Ofs", "OneWindow",
    "OutByte", "OutWord", "PageDown", "PageUp", "Paste", "PasteFromWinClip", "PasteReplace",
    "PasteReplaceFromWinClip", "PasteUnDelete", "PBAttribute", "PBDate", "PBDateStr", "PBisDir", "PBisLink",
    "PBName", "PBSize", "PBSizeHigh", "PBSizeStr", "PBTime", "PBTimeStr", "PeekByte", "PeekLong", "PeekWord",
    "PickDir", "PickDrive", "PickFile", "PlaceMark", "PokeByte", "PokeLong", "PokeWord", "PopBlock",
    "PopFindContext", "PopLocation", "PopPosition", "PopUndoMark", "PopWinClose", "PopWinOpen", "Pos",
    "PosFirstNonWhite", "PosLastNonWhite", "PressKey", "PrevChar", "PrevFile", "PrevHelp", "PrevPosition",
    "PrevUpdateDisplayFlags", "PrevWindow", "PrintBlock", "PrintChar", "PrintFile", "Process",
    "ProcessHotSpot", "ProcessInWindow", "Ptr", "PurgeKeyMacro", "PurgeMacro", "PurgeMacroAt", "PurgeSynhi",
    "PushBlock", "PushFindContext", "PushKey", "PushKeyStr", "PushLocation", "PushPosition", "PushUndoMark",
    "PutAttr", "PutAttrXY", "PutChar", "PutCharH", "PutCharHXY", "PutCharV", "PutCharXY", "PutCtrStr",
    "PutHelpLine", "PutLine", "PutLineXY", "PutNCharAttr", "PutOemChar", "PutOemCharH", "PutOemCharV",
    "PutOemLine", "PutOemStr", "PutOemStrXY", "PutStr", "PutStrAttr", "PutStrAttrXY", "PutStrEOL",
    "PutStrEOLXY", "PutStrXY", "Query", "QueryEditState", "QueryInt", "QueryStr", "QuickHelp", "QuitFile",
    "QuotePath", "Random", "Read", "ReadCompressedLine", "ReadFile", "ReadLink", "ReadNumeric",
    "RealToVirtualScreen", "RecordKeyMacro", "Redo", "RedoCount", "ReinitVideo", "RemoveProfileItem",
    "RemoveProfileSection", "RemoveTrailingSlash", "RemoveUnloadedFiles", "RenameAndSaveFile",
    "RenameDiskFile", "RenameProfileSection", "RepeatCmd", "RepeatFind", "Replace", "ReplaceFile",
    "ReplaceSynFile", "ResizeFont", "ResizeWindow", "RestoreCursorLine", "RestoreCursorLineFlag",
    "RestoreMsgLevel", "RestoreVideoWindow", "Right", "RightStr", "RmDir", "RollDown", "RollDown2",
    "RollLeft", "RollRight", "RollUp", "RollUp2", "RootPath", "RPos", "RTrim", "SaveAllAndExit",
    "SaveAllFiles", "SaveAndQuitFile", "SaveAs", "SaveBlock", "SaveFile", "SaveHistory", "SaveKeyMacro",
    "SaveSettings", "SaveVideoWindow", "ScrollDown", "ScrollLeft", "ScrollRight", "ScrollToBottom",
    "ScrollToCenter", "ScrollToRow", "ScrollToTop", "ScrollUp", "SearchHelp", "SearchPath", "Seg",
    "SelfInsert", "Set", "SetBit", "SetBufferInt", "SetBufferStr", "SetColorTableValue", "SetCurrFilename",
    "SetCursorOff", "SetCursorOn", "SetDosIOResult", "SetDTA", "SetFileAttr", "SetFont", "SetGlobalInt",
    "SetGlobalStr", "SetHookState", "SetInt", "SetLastFindUnknown", "SetMenuBar", "SetMsgLevel",
    "SetOpenFilenameCustomFilter", "SetOpenFilenameFilter", "SetOutputDriver", "SetPrinterFont",
    "SetPrintMode", "SetRandomSeed", "SetRefreshWorld", "SetStr", "SetSystemInfo", "SetUndoOff", "SetUndoOn",
    "SetupCompressedRead", "SetVideoRowsCols", "SetWindowHeight", "SetWindowTitle", "SetWindowWidth",
    "Shell", "ShiftText", "ShowEntryScreen", "ShowMouse", "SignOn", "Sort", "Sound", "SplitLine",
    "SplitPath", "SqueezePath", "StartedFromDOSPrompt", "StartPgm", "Str", "StrCount", "StrFind",
    "StripFileToken", "StripToken", "StrReplace", "SubStr", "Suspend", "SwapLines", "SwapPosition", "System",
    "TabLeft", "TabRight", "TerminateEvent", "Toggle", "ToggleInsert", "ToggleInt", "TrackMouseCursor",
    "TranslateToLiteralCh", "Trim", "TurnOnOkToEraseFlag", "UnBufferVideo", "UnDelete", "Undo", "UndoCount",
    "UndoMode", "UnHook", "UnHookDisplay", "Unknown", "UnloadAllBuffers", "UnloadBuffer",
    "UnLockCurrentFile", "UnlockMacroId", "UnMarkBlock", "Up", "UpCase", "UpdateBufferDaTmAttr",
    "UpdateBufferDaTmSize", "UpdateDisplay", "UpdateDisplayFlags", "UpdateDisplayNoBlock", "Upper",
    "UserHiliteFoundText", "Val", "VerifyHelp", "Version", "VersionStr", "VGotoXY", "VGotoXYAbs",
    "VHomeCursor", "ViewFinds", "VirtualToRealScreen", "VWhereX", "VWhereXAbs", "VWhereY", "VWhereYAbs",
    "VWindow", "WaitForKeyPressed", "WaitForMouseEvent", "Warn", "WheelDown", "WheelUp", "WhereX",
    "WhereXAbs", "WhereY", "WhereYAbs", "WhichOS", "Window", "WindowFooter", "WindowId", "WordLeft",
    "WordRight", "WorkLine", "WrapLine", "WrapPara", "Write", "WriteFile", "WriteLine", "WriteProfileInt",
    "WriteProfileStr", "XlatHelp", "YesNo", "ZoomWindow",
};

// The names whose row is followed by a variant row named like it with "+" appended.
const char* const names_with_variant[] = {
    "AbandonFile", "AddLine", "BinaryMode", "BrowseMode", "BufferType", "ChangeCurrFilename", "Copy",
    "CopyAppendToWinClip", "CopyBlock", "CopyToWinClip", "CurrChar", "Cut", "DisplayMode", "Dos", "EditFile",
    "EditThisFile", "EmptyBuffer", "ExecMacro", "FileChanged", "FillBlock", "Find", "Flip", "GetBufferId",
    "GetTime", "GotoColumn", "GotoLine", "GotoMark", "GotoWindow", "Help", "HexEdit", "InsertFile",
    "InsertLine", "isAlpha", "isAlphaNum", "isDigit", "isHexDigit", "isLower", "isUpper", "isWhite",
    "isWord", "LoadKeyMacro", "LoadMacro", "Lower", "MarkAll", "MarkColumn", "MarkLine", "Paste",
    "PasteFromWinClip", "PlaceMark", "PurgeMacro", "RepeatCmd", "RepeatFind", "Replace", "ReplaceFile",
    "ResizeWindow", "SaveAs", "SaveBlock", "SaveKeyMacro", "SetFont", "Shell", "SwapPosition", "UndoMode",
    "Upper",
};

// Names of the rows whose hidden field is non-zero; such a row is found only while system mode is
// on. The list is compared as a set, so its order carries no meaning, but its length is pinned at
// 63: a name entered twice would vanish in the set and shows up only through that length. Hiding
// or revealing a row means changing this list and that number together.
const char* const hidden_names[] = {
    "AddrPageSize", "BuildSynhiExtList", "CfgRange", "DisablePromptKeys", "EditorType", "EffectiveWidth",
    "EnablePromptKeys", "ExecCmd", "FindInfoPtr", "fRead2", "GenerateIndex2", "GetData", "GetFilename",
    "GetForcedCmd", "GetWindowHandleHack", "GotoNextNonWhite", "GotoNextWhite", "HashStr",
    "HelperFunctionOffset", "HookDebugger", "InsertFileNow", "InsertHelp", "InsertKeyAssignments",
    "InsertTopic", "Interp", "KBDMacroBegin", "lLeftBtn", "LoCase", "LockMacroId", "lProcess", "lRightBtn",
    "Move", "ProcessInWindow", "PurgeMacroAt", "QueryInt", "QueryStr", "ReadCompressedLine", "ReadFile",
    "ReinitVideo", "RestoreCursorLineFlag", "RestoreMsgLevel", "RestoreVideoWindow", "SaveVideoWindow",
    "SetCurrFilename", "SetDosIOResult", "SetInt", "SetLastFindUnknown", "SetMsgLevel", "SetPrintMode",
    "SetRefreshWorld", "SetStr", "SetupCompressedRead", "ToggleInt", "TranslateToLiteralCh",
    "TurnOnOkToEraseFlag", "UnlockMacroId", "UpCase", "UpdateDisplayNoBlock", "UserHiliteFoundText",
    "VerifyHelp", "WorkLine", "WriteFile", "XlatHelp",
};

// Names of the rows that carry the repeatable bit in call_class. The comparison with the table is
// exact in both directions: setting the bit on a row not named here fails, and so does clearing it
// on a row that is. Rows listed here must also be of class 0 and have no argument list.
const char* const repeatable_names[] = {
    "BackSpace", "DelAnyChar", "DelChar", "DelLeftWord", "DelLine", "DelRightWord", "Down", "DupLine",
    "KillLine", "Left", "NextChar", "PageDown", "PageUp", "PrevChar", "Right", "RollDown", "RollDown2",
    "RollLeft", "RollRight", "RollUp", "RollUp2", "ScrollDown", "ScrollLeft", "ScrollRight", "ScrollUp",
    "SplitLine", "TabLeft", "TabRight", "Up", "WordLeft", "WordRight",
};

// Finds a row by scanning the whole table with an exact, case-sensitive comparison. It ignores the
// hidden flag and system mode and does not go through find_builtin, so the row tests do not depend
// on the lookup that is tested further down. Variant rows are reached by their full name, such as
// "AbandonFile+".
const Builtin* row_named(const char* name) {
    // The loop variable must stay a reference: the address handed out is that of the table's own
    // row, and with a copy it would point at a dead local.
    for (const Builtin& row : builtins)
        if (std::strcmp(row.name, name) == 0) return &row;
    // Several callers dereference the result directly, so the names they pass must match the
    // table's spelling exactly, including upper and lower case.
    return nullptr;
}

// Collects the names of the rows that satisfy a condition, so that a property can be compared with
// a list in both directions: a row that has it unexpectedly and a row that lacks it both change
// the set. The parameter is a plain function pointer, so a lambda passed here must not capture
// anything. Order and repeated names are lost in the set; the order test covers those.
std::set<std::string> names_where(bool (*take)(const Builtin&)) {
    std::set<std::string> names;
    for (const Builtin& row : builtins)
        if (take(row)) names.insert(row.name);
    return names;
}

// Takes the array by reference so that its length is deduced; passed as a pointer, the length
// would be lost.
template <size_t n>
std::set<std::string> as_set(const char* const (&names)[n]) {
    // Turning the entries into std::string makes the sets compare text. A set of const char* would
    // compare addresses, and equal names from different literals could then differ.
    return std::set<std::string>(std::begin(names), std::end(names));
}

// Strips the flag bits from call_class and leaves the class number. BackSpace, for example, has
// call_class 0x40, which is the repeatable bit over class 0, so the result is 0. Code that needs
// the flags has to read call_class itself.
uint8_t class_of(const Builtin& row) { return row.call_class & call_class::class_mask; }

// Copies an argument list into a vector so that it can be compared and printed as a whole. The
// list carries its own length: word 0 is the number of arguments, word 1 is 0, and then each
// argument takes two words, its kind and its mode. SubStr starts with 3, so 2 + 2 * 3 = 8 words
// are copied.
std::vector<int32_t> words_of(Signature signature) {
    // A row without arguments has a null signature. It must be caught before word 0 is read, and
    // it becomes the empty vector, which is how telling_rows writes "no argument list".
    if (signature == nullptr) return {};
    return std::vector<int32_t>(signature, signature + 2 + 2 * signature[0]);
}

// ---- The rows ---------------------------------------------------------------------------------

TEST(BuiltinTable, HoldsTheListedNamesInOrderEachBaseFollowedByItsVariant) {
    // Used for membership while the expected order is built. The size check after it also catches
    // a base name entered twice, since the set would shrink below 63.
    std::set<std::string> with_variant = as_set(names_with_variant);
    ASSERT_EQ(with_variant.size(), 63u);
    // The expected table is derived from the two lists: each listed name once, and straight after
    // it the same name with "+" if it has a variant. isAutoLoaded2 is not formed this way; it
    // stands in listed_names as an ordinary entry.
    std::vector<std::string> expected;
    for (const char* name : listed_names) {
        expected.push_back(name);
        // Placing the variant directly behind its base also suits a sorted table, because "+"
        // comes before letters and digits in ASCII: Find, Find+, FindFileClose.
        if (with_variant.count(name) != 0) expected.push_back(std::string(name) + "+");
    }
    // The three sizes support each other: 731 listed names plus 63 variants give 794 rows. A base
    // name misspelt in names_with_variant would match nothing and leave 793. These are assertions
    // that stop the test, because the loop below indexes expected with row numbers and must not
    // run past its end.
    ASSERT_EQ(std::size(listed_names), 731u);
    ASSERT_EQ(expected.size(), 794u);
    ASSERT_EQ(std::size(builtins), static_cast<size_t>(builtin_count));
    // Compares position by position, so a swapped pair is reported at both places. The printed
    // index is the row number in the table, counted from 0.
    for (int i = 0; i < builtin_count; ++i) EXPECT_EQ(builtins[i].name, expected[static_cast<size_t>(i)]) << i;
}

// Counts the rows for each result_type and compares the totals with the base totals after the
// listed moves. The base totals add up to 150 + 319 + 245 + 1 + 79 = 794, and each move takes one
// from one type and gives it to another, so the sum stays at 794.
TEST(BuiltinTable, CountsByResultType) {
    std::map<uint32_t, int> by_type;
    for (const Builtin& row : builtins) ++by_type[row.result_type];
    // The totals of the editor's own table, moved by the rows whose results real macros use
    // otherwise: a value where the table had none, a string where it had none, nothing where a
    // command hands its results back through its arguments.
    std::map<uint32_t, int> expected = {{0, 150}, {0x11, 319}, {0x12, 245}, {0x24, 1}, {0x28, 79}};
    // Each entry names a row, the type under which the base totals count it, and the type it has
    // in the table. When a row's result type is changed on purpose, add it here or adjust its
    // entry; leave the base totals alone.
    const struct {
        const char* name;
        uint32_t from, to;
    } moved[] = {
        {"GetStr", 0x28, 0},         {"GetStrAttr", 0x28, 0}, {"GetStrAttrXY", 0x28, 0}, {"GetStrXY", 0x28, 0},
        {"LoadDir", 0, 0x28},        {"PrintBlock", 0, 0x12}, {"PrintFile", 0, 0x12},     {"Process", 0, 0x12},
        {"ProcessHotSpot", 0, 0x12}, {"SaveSettings", 0, 0x11}, {"is32BitApp", 0x12, 0x11},
    };
    // Each entry is first checked against the table and then applied to the totals. For 0x28 the
    // count starts at 79, loses four to the GetStr group and gains one from LoadDir, which gives
    // 76. Type 0 goes from 150 to 148: four in, six out.
    for (const auto& m : moved) {
        EXPECT_EQ(row_named(m.name)->result_type, m.to) << m.name;
        --expected[m.from];
        ++expected[m.to];
    }
    // Map equality compares the keys as well as the counts, so a row with a result type outside
    // these five fails here too.
    EXPECT_EQ(by_type, expected);
    EXPECT_EQ(row_named("GetDrive")->result_type, 0x24u) << "the only character result";
}

// Checks the capacity of every row whose result type is 0x28. The map lists just the exceptions; a
// string row that is not in it must have 255. A new string builtin with a smaller capacity
// therefore needs an entry here.
TEST(BuiltinTable, StringResultsHoldTheirCapacities) {
    const std::map<std::string, int> smaller = {
        {"ChrSet", 32},    {"Str", 32},        {"VersionStr", 23}, {"FFSizeStr", 15},     {"PBSizeStr", 15},
        {"FFDateStr", 12}, {"FFTimeStr", 12},  {"GetDateStr", 12}, {"GetTimeStr", 12},    {"PBDateStr", 12},
        {"PBTimeStr", 12}, {"DecodeDTA", 80},  {"DecodePickBuffer", 80},
    };
    for (const Builtin& row : builtins) {
        // Capacity is checked for string results alone; what the other rows hold in that field is
        // not tested.
        if (row.result_type != 0x28) continue;
        auto found = smaller.find(row.name);
        EXPECT_EQ(row.result_capacity, found == smaller.end() ? 255 : found->second) << row.name;
    }
    // Guards the map itself. A name whose row no longer returns a string would be skipped by the
    // loop above and its entry would go unchecked, so each listed name must still be a 0x28 row.
    for (const auto& [name, capacity] : smaller) EXPECT_EQ(row_named(name.c_str())->result_type, 0x28u) << name;
}

// Pins how many rows each class has, with the flag bits removed. The counts add up to 794: 717 of
// class 0, 64 of class 1, one for each of the classes 2 to 9, and five of class 10. Adding a row
// means raising one of these counts as well as the totals by result type.
TEST(BuiltinTable, CountsByClass) {
    std::map<int, int> by_class;
    for (const Builtin& row : builtins) ++by_class[class_of(row)];
    const std::map<int, int> expected = {{0, 717}, {1, 64}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                                         {6, 1},   {7, 1},  {8, 1}, {9, 1}, {10, 5}};
    EXPECT_EQ(by_class, expected);

    // The counts above allow one row for each of these classes, so checking the class of the named
    // row settles that it is the row in question. Two names with their classes exchanged would
    // pass the counts and fail here.
    const std::pair<const char*, int> single[] = {{"Query", 2},    {"Toggle", 3}, {"Set", 4},
                                                  {"QueryInt", 5}, {"QueryStr", 6}, {"SetInt", 7},
                                                  {"SetStr", 8},   {"ToggleInt", 9}};
    for (const auto& [name, cls] : single) EXPECT_EQ(class_of(*row_named(name)), cls) << name;
    // Class 10 has several members, so its whole set of names is compared.
    EXPECT_EQ(names_where([](const Builtin& row) { return class_of(row) == 10; }),
              (std::set<std::string>{"Format", "Message", "Warn", "Write", "WriteLine"}));
}

// Checks the pairing from both sides: each class 1 row is followed by its variant, and each name
// ending in "+" is preceded by a class 1 row. Either check alone would let a stray row through,
// such as a "+" row whose base had lost its class.
TEST(BuiltinTable, VariantRowsFollowTheirBases) {
    std::set<std::string> expected = as_set(names_with_variant);
    // isAutoLoaded is of class 1 as well, but its variant is called isAutoLoaded2 instead of
    // taking the "+". It accounts for the difference between the 63 names in the list and the 64
    // rows of the class.
    expected.insert("isAutoLoaded");
    EXPECT_EQ(names_where([](const Builtin& row) { return class_of(row) == 1; }), expected);
    for (int i = 0; i < builtin_count; ++i) {
        const Builtin& row = builtins[i];
        const std::string name = row.name;
        if (class_of(row) == 1) {
            // Stops the test before the next row is read if a class 1 row is the last of the
            // table.
            ASSERT_LT(i + 1, builtin_count) << name;
            const std::string variant = builtins[i + 1].name;
            EXPECT_EQ(variant, name == "isAutoLoaded" ? "isAutoLoaded2" : name + "+");
            // The argument list belongs to the variant: AbandonFile has none, while AbandonFile+
            // has {1, 0, 0x12, 4}. A class 1 row with a signature of its own, or a variant without
            // one, breaks this division.
            EXPECT_EQ(row.signature, nullptr) << name;
            EXPECT_NE(builtins[i + 1].signature, nullptr) << variant;
        }
        if (name.back() == '+') {
            // The first row has no predecessor, so a "+" name there must end the test before index
            // i - 1 is used.
            ASSERT_GT(i, 0);
            EXPECT_EQ(class_of(builtins[i - 1]), 1) << name;
        }
    }
}

// Tests the flag on call_class directly, since class_of would remove it. The set comparison finds
// which rows have the bit; the loop then requires that those rows have class 0 and no signature.
TEST(BuiltinTable, RepeatableRowsArePlainWithoutArguments) {
    EXPECT_EQ(names_where([](const Builtin& row) { return (row.call_class & call_class::repeatable) != 0; }),
              as_set(repeatable_names));
    for (const char* name : repeatable_names) {
        const Builtin& row = *row_named(name);
        EXPECT_EQ(class_of(row), 0) << name;
        EXPECT_EQ(row.signature, nullptr) << name;
    }
}

TEST(BuiltinTable, HiddenRows) {
    // The length of the array is checked because a duplicate entry would be invisible in the set
    // comparison that follows.
    EXPECT_EQ(std::size(hidden_names), 63u);
    EXPECT_EQ(names_where([](const Builtin& row) { return row.hidden != 0; }), as_set(hidden_names));
    // The set comparison accepts any non-zero value as hidden. This line narrows the field to 0 or
    // 1.
    for (const Builtin& row : builtins) EXPECT_TRUE(row.hidden == 0 || row.hidden == 1) << row.name;
}

// A row counts as not supported when its not_supported pointer is non-null, and the text behind
// the pointer is what this test compares. All such rows must have command 0. Giving one of them a
// real command number means clearing its text and dropping it from this map.
TEST(BuiltinTable, NotSupportedRowsCarryTheirTextsAndCommandZero) {
    const std::map<std::string, std::string> expected = {
        {"AddrPageSize", ""},
        {"ExecCmd", ""},
        {"GetVideoInfo", ""},
        {"InByte", ""},
        {"Intr", ""},
        {"InWord", ""},
        {"OutByte", ""},
        {"OutWord", ""},
        {"BuildPickBuffer", "See BuildPickBufferEx() command"},
        {"DecodeDTA", "See FFName() and related functions"},
        {"DecodePickBuffer", "See PBName() and related functions"},
        {"FindFirst", "See FindFirstFile() command"},
        {"FindNext", "See FindNextFile() command"},
        {"SetDTA", "See FindFirstFile() and related functions"},
    };
    std::map<std::string, std::string> actual;
    for (const Builtin& row : builtins) {
        // The null pointer has to be skipped before the assignment below, because a std::string
        // must not be built from null.
        if (row.not_supported == nullptr) continue;
        actual[row.name] = row.not_supported;
        EXPECT_EQ(row.command, 0) << row.name;
    }
    EXPECT_EQ(actual, expected);
}

// ---- Command numbers --------------------------------------------------------------------------

TEST(BuiltinTable, CommandNumbersAreDistinctExceptAliases) {
    // Five numbers are shared on purpose, each by two names: 593, 594, 360, 1056 and 1057. Any
    // other positive number belongs to one row. A new alias needs both of its names in this list.
    const std::pair<const char*, int> aliases[] = {
        {"FFisDir", 593}, {"PBisDir", 593}, {"FFisLink", 594}, {"PBisLink", 594},       {"fRead", 360},
        {"fRead2", 360},  {"lRead", 1056},  {"Read", 1056},    {"lReadNumeric", 1057}, {"ReadNumeric", 1057},
    };
    // Inverts the pairs into number and set of names, so 593 maps to {FFisDir, PBisDir}. The same
    // form is then built from the table, and the two can be compared directly.
    std::map<int, std::set<std::string>> expected_sharing;
    for (const auto& [name, command] : aliases) {
        EXPECT_EQ(row_named(name)->command, command) << name;
        expected_sharing[command].insert(name);
    }
    // Command 0 is Unknown's; the rows that never reach the editor through their own number carry it too.
    std::map<int, std::set<std::string>> sharing;
    // Only positive numbers take part. Zero is carried by many unrelated rows and -1 is not a
    // command number that could be shared.
    for (const Builtin& row : builtins)
        if (row.command > 0) sharing[row.command].insert(row.name);
    // First direction: a number with more than one name must be an expected alias group. For a
    // number that is not one, the subscript on expected_sharing yields an empty set, so the
    // comparison fails and prints the names that collide.
    for (const auto& [command, names] : sharing)
        if (names.size() > 1) {
            EXPECT_EQ(names, expected_sharing[command]) << command;
        }
    // Second direction: each expected group must still be complete. If PBisDir were given another
    // number, 593 would be left with one name and the loop above would pass over it; here the set
    // lacks a name and the check fails.
    for (const auto& [command, names] : expected_sharing) EXPECT_EQ(sharing[command], names) << command;
}

// Fixes the range of the command numbers: -1 to 1402, with nothing from 108 to 255. The numbers
// below 256 are followed separately so that the upper end of the lower group is known as well as
// the overall maximum.
TEST(BuiltinTable, CommandNumbersStayInTheirSpace) {
    int highest = -1;
    int highest_one_byte = -1;
    for (const Builtin& row : builtins) {
        EXPECT_GE(row.command, -1) << row.name;
        EXPECT_LE(row.command, 1402) << row.name;
        // The gap is closed at both ends: 107 and 256 are allowed, 108 and 255 are not.
        EXPECT_FALSE(row.command >= 108 && row.command <= 255) << row.name << " " << row.command;
        // The cast gives both arguments of std::max the type int, which its template deduction
        // requires.
        if (row.command < 256) highest_one_byte = std::max(highest_one_byte, static_cast<int>(row.command));
        highest = std::max(highest, static_cast<int>(row.command));
    }
    // An exact match, where the loop checks just an upper bound. It fails if the row with 1402 is
    // removed or renumbered, and a new highest number has to be entered both here and in the loop.
    EXPECT_EQ(highest, 1402);
    EXPECT_LT(highest_one_byte, 108);
    // Addr is the one row with a negative number, so code that reads command as an unsigned value
    // or as an index has to treat it separately.
    EXPECT_EQ(names_where([](const Builtin& row) { return row.command == -1; }), (std::set<std::string>{"Addr"}));
}

TEST(BuiltinTable, NumbersFixedByTheCompilerAndTheConfigurationCommands) {
    // These rows must keep their numbers even if the rest of the table is renumbered, since the
    // numbers are also used outside the table.
    const std::pair<const char*, int> emitted[] = {
        {"Write", 274}, {"WriteLine", 275}, {"Warn", 334}, {"Message", 335},
        {"Str", 780},   {"KeyName", 833},   {"ChrSet", 854},
    };
    for (const auto& [name, command] : emitted) EXPECT_EQ(row_named(name)->command, command) << name;

    // Numbers that code generation emits for its own purposes, and the commands through which
    // run-time configuration variables are queried and set: no row may take them.
    const std::set<int> taken = {
        217, 768, 769, 770, 771, 772, 787, 788, 799, 800,                                 // compiler
        514, 515, 525, 526, 796, 797, 940, 575, 865, 878, 555, 556, 364, 365, 306, 307,  // configuration
        941, 311, 312, 327, 328, 950, 951, 936, 937, 448, 449, 395, 396, 549, 550, 551,
        552, 316, 317, 962, 963, 938, 939,
    };
    // The check runs over the rows, so a collision is reported with the name of the row that took
    // the number. The values 0 and -1 are not in the set, and rows carrying them pass.
    for (const Builtin& row : builtins) EXPECT_EQ(taken.count(row.command), 0u) << row.name << " " << row.command;
}

// ---- Rows given in full -----------------------------------------------------------------------

struct TellingRow {
    // The entries in telling_rows are filled in by position, and several neighbouring fields are
    // plain int. Exchanging two of them would still compile and would quietly test the wrong
    // columns.
    const char* name;
    uint32_t result;
    // Compared only when result is 0x28; for other rows the 0 is a filler and says nothing about
    // the table.
    int capacity;
    int command;
    int call_class;  // with the repeatable bit
    // How many of the arguments may be left out. SubStr has three arguments and 1 here, so at
    // least two must be given; StartPgm has four and 3, so one is enough.
    int omittable;
    std::vector<int32_t> signature;  // the words of the argument list; empty for none
    bool hidden;
};

// Rows spelled out field by field. As an example of reading one, {3, 0, 0x28, 5, 0x12, 3, 0x12, 3}
// for SubStr means three arguments: one of kind 0x28 with mode 5, then two of kind 0x12 with mode
// 3. The pairs AbandonFile and isAutoLoaded show a class 1 base with an empty list next to the
// variant that holds the arguments.
const TellingRow telling_rows[] = {
    {"AbandonEditor", 0x11, 0, 291, 0, 1, {1, 0, 0x12, 3}, false},
    {"AbandonFile", 0x11, 0, 329, 1, 0, {}, false},
    {"AbandonFile+", 0x11, 0, 346, 0, 0, {1, 0, 0x12, 4}, false},
    {"isAutoLoaded", 0x11, 0, 1383, 1, 0, {}, false},
    {"isAutoLoaded2", 0x11, 0, 1384, 0, 0, {1, 0, 0x28, 0x40FF}, false},
    {"Addr", 0x12, 0, -1, 0, 0, {1, 0, 0x800, 1}, false},
    {"SubStr", 0x28, 255, 774, 0, 1, {3, 0, 0x28, 5, 0x12, 3, 0x12, 3}, false},
    {"ChrSet", 0x28, 32, 854, 0, 0, {1, 0, 0x28, 5}, false},
    {"GetDrive", 0x24, 0, 260, 0, 0, {}, false},
    {"PutCharXY", 0, 0, 1308, 0, 0, {3, 0, 0x12, 3, 0x12, 3, 0x24, 2}, false},
    {"BackSpace", 0x11, 0, 36, 0x40, 0, {}, false},
    {"Hook", 0x12, 0, 352, 0, 0, {2, 0, 0x12, 3, 0x42, 3}, false},
    {"Enable", 0x11, 0, 1280, 0, 1, {2, 0, 0x3000, 3, 0x12, 4}, false},
    {"ChooseFont", 0x11, 0, 1369, 0, 2, {3, 0, 0xC28, 12, 0xC12, 4, 0xC12, 4}, false},
    {"StartPgm", 0x12, 0, 918, 0, 3, {4, 0, 0x28, 0x40FF, 0x28, 0x40FF, 0x28, 0x40FF, 0x12, 4}, false},
    {"Val", 0x12, 0, 778, 0, 1, {2, 0, 0x28, 0x4020, 0x12, 3}, false},
    {"Intr", 0, 0, 0, 0, 0, {2, 0, 0x12, 3, 0x100, 4}, false},
    {"Query", 0, 0, 0, 2, 0, {}, false},
    {"Toggle", 0x12, 0, 0, 3, 0, {}, false},
    {"QueryInt", 0, 0, 0, 5, 0, {}, true},
    {"Write", 0, 0, 274, 10, 0, {}, false},
    {"Format", 0x28, 255, 0, 10, 0, {}, false},
    {"Unknown", 0, 0, 0, 0, 0, {}, false},
};

// Compares each of the chosen rows in all its fields. The other tests check one property across
// the table; this one catches a row in which several values have been shifted or mixed up.
TEST(BuiltinTable, RowsGivenInFull) {
    for (const TellingRow& expected : telling_rows) {
        const Builtin* row = row_named(expected.name);
        // Must stop the test, as every line below it dereferences the row.
        ASSERT_NE(row, nullptr) << expected.name;
        EXPECT_EQ(row->result_type, expected.result) << expected.name;
        if (expected.result == 0x28) {
            EXPECT_EQ(row->result_capacity, expected.capacity) << expected.name;
        }
        EXPECT_EQ(row->command, expected.command) << expected.name;
        // Compares the raw byte with its flags, so BackSpace has to be written as 0x40 here
        // although its class is 0.
        EXPECT_EQ(row->call_class, expected.call_class) << expected.name;
        EXPECT_EQ(row->omittable, expected.omittable) << expected.name;
        // Vector equality covers the length too, so an argument too many or too few fails even
        // when the leading words agree.
        EXPECT_EQ(words_of(row->signature), expected.signature) << expected.name;
        EXPECT_EQ(row->hidden != 0, expected.hidden) << expected.name;
    }
    EXPECT_STREQ(row_named("Intr")->not_supported, "");
}

// Walks through every argument of every row, checks its kind and mode against the two closed
// lists, and then checks which kinds and modes may be combined. A new kind or mode has to be added
// to the lists here before a row can use it.
TEST(BuiltinTable, ArgumentListsUseOnlyTheKnownKindsAndModes) {
    const std::set<int32_t> kinds = {0x12, 0x24, 0x28, 0x42, 0x100, 0x800, 0xC12,
                                     0xC28, 0x3000, 0x4000, 0x5000, 0x5C12, 0x6000, 0x7000};
    const std::set<int32_t> modes = {1, 2, 3, 4, 5, 7, 8, 11, 12, 16, 0x4020, 0x40FF, 0x8003};
    std::set<int32_t> kinds_seen;
    std::set<int32_t> modes_seen;
    for (const Builtin& row : builtins) {
        // Rows without a list are finished here: nothing can be omitted from them, and the reads
        // below would go through a null pointer.
        if (row.signature == nullptr) {
            EXPECT_EQ(row.omittable, 0) << row.name;
            continue;
        }
        const int32_t count = row.signature[0];
        // An empty argument list is written as a null signature and not as a list with count 0, so
        // a signature that exists has at least one argument.
        EXPECT_GE(count, 1) << row.name;
        EXPECT_EQ(row.signature[1], 0) << row.name;
        // More arguments cannot be left out than the row has. Equality is allowed: AbandonEditor
        // has one argument and may be called without it.
        EXPECT_LE(row.omittable, count) << row.name;
        for (int32_t i = 0; i < count; ++i) {
            // Skips the two leading words and then steps by pairs. For the second argument of
            // SubStr, i is 1, so the kind is word 4 (0x12) and the mode is word 5 (3).
            const int32_t kind = row.signature[2 + 2 * i];
            // This local has the same name as the scope used in mode::fresh_copy below. That still
            // resolves, because a name in front of :: is looked up without regard to variables.
            const int32_t mode = row.signature[3 + 2 * i];
            EXPECT_EQ(kinds.count(kind), 1u) << row.name << " kind " << kind;
            EXPECT_EQ(modes.count(mode), 1u) << row.name << " mode " << mode;
            // A copy into a fresh temporary needs a string value, the address of the first character
            // a string or a string variable, a string reference a string variable; the accumulator
            // can carry only the last argument.
            const bool needs_string = (mode & mode::fresh_copy) != 0;
            // The expectations below are implications written as "not the condition, or the
            // requirement": an argument to which the condition does not apply passes. For mode 1
            // the requirement is the last position, as in Addr, whose single argument has i = 0
            // and count - 1 = 0.
            const bool needs_string_variable = mode == 12 || mode == 16;
            EXPECT_TRUE(!needs_string || kind == 0x28) << row.name;
            EXPECT_TRUE(mode != 11 || kind == 0x28 || kind == 0xC28) << row.name;
            EXPECT_TRUE(!needs_string_variable || kind == 0xC28) << row.name;
            EXPECT_TRUE(mode != 1 || i == count - 1) << row.name;
            kinds_seen.insert(kind);
            modes_seen.insert(mode);
        }
    }
    // The loop showed that nothing outside the lists occurs; these two lines show the reverse,
    // that each listed kind and mode is used by some row. If the last row using one of them goes,
    // its entry has to go as well.
    EXPECT_EQ(kinds_seen, kinds);
    EXPECT_EQ(modes_seen, modes);
}

// ---- Lookup -----------------------------------------------------------------------------------

class BuiltinLookup : public ::testing::Test {
protected:
    // find_builtin depends on the global system_mode, which the tests below switch. Saving it
    // before each test and restoring it afterwards keeps the setting from leaking into other tests
    // in the same process.
    void SetUp() override {
        saved_system_mode = source::source_state.system_mode;
    }
    // Runs after the test body even when an assertion has ended it early, which a restoring line
    // at the end of the body would not.
    void TearDown() override { source::source_state.system_mode = saved_system_mode; }
    // The initial value has no effect on the tests, as SetUp overwrites it before each body runs.
    bool saved_system_mode = true;
};

struct Lookup {
    // The text handed to find_builtin, in whatever case the entry wants to try.
    const char* name;
    const char* in_system_mode;  // the row found, or nullptr
    // The row found with system mode off. It differs from in_system_mode only where the row is
    // hidden.
    const char* otherwise;
};

// Expected names are in the table's spelling, so "upcase" must lead to "UpCase". The failing names
// probe the edges of a search: "Aa" and "Zz" fall before the first and after the last name,
// "Abandon" and "Q" are mere beginnings of names, and "AbandonEditors" is a name with one letter
// more. "Up" must be found although longer names start with it.
const Lookup lookups[] = {
    {"UpCase", "UpCase", nullptr},  // hidden: known only in system mode
    {"upcase", "UpCase", nullptr},
    {"UPCASE", "UpCase", nullptr},
    {"uPcAsE", "UpCase", nullptr},
    {"QueryInt", "QueryInt", nullptr},
    {"BackSpace", "BackSpace", "BackSpace"},
    {"BACKSPACE", "BackSpace", "BackSpace"},
    {"abandoneditor", "AbandonEditor", "AbandonEditor"},  // the first row
    {"ZoomWindow", "ZoomWindow", "ZoomWindow"},           // the last row
    {"isautoloaded2", "isAutoLoaded2", "isAutoLoaded2"},
    {"Up", "Up", "Up"},
    {"_UpCase", nullptr, nullptr},  // a leading underscore is never a builtin
    {"_Up", nullptr, nullptr},
    {"_UI_MACRO_", nullptr, nullptr},
    {"_", nullptr, nullptr},
    {"Upc", nullptr, nullptr},  // between Up and UpCase
    {"AbandonEditors", nullptr, nullptr},
    {"Abandon", nullptr, nullptr},
    {"Aa", nullptr, nullptr},
    {"ZoomWindowX", nullptr, nullptr},
    {"Zz", nullptr, nullptr},
    {"GetStrAttrX", nullptr, nullptr},
    {"Q", nullptr, nullptr},
    {"1Up", nullptr, nullptr},
    {"", nullptr, nullptr},
    {"CurrLineMultiLineDelimiterTypeX", nullptr, nullptr},
    {"CurrLineMultiLineDelimiterTypeXYZ", nullptr, nullptr},  // longer than any name can be
};

// Runs the whole list once in each mode, so a hidden row has to appear in the first pass and
// disappear in the second while the others stay the same.
TEST_F(BuiltinLookup, FindsByNameWithoutRegardToCaseAndHidesSystemRows) {
    for (const bool system : {true, false}) {
        source::source_state.system_mode = system;
        for (const Lookup& l : lookups) {
            const Builtin* found = find_builtin(l.name);
            // EXPECT_STREQ accepts null on either side: two nulls are equal, and null against a
            // name is a failure. That lets one line cover both hits and misses without
            // dereferencing a null row.
            EXPECT_STREQ(found == nullptr ? nullptr : found->name, system ? l.in_system_mode : l.otherwise)
                << l.name << " system mode " << system;
        }
    }
    // A null name must yield no row. The loop has left system mode off at this point, so the check
    // is made in that mode.
    EXPECT_EQ(find_builtin(nullptr), nullptr);
}

// Looks up each row under its own spelling and in capitals, in both modes. Because it covers the
// complete table, a row placed out of the order the binary search relies on can show up here as
// one that is not found.
TEST_F(BuiltinLookup, EveryRowIsFoundByItsOwnName) {
    for (const bool system : {true, false}) {
        source::source_state.system_mode = system;
        for (const Builtin& row : builtins) {
            // Only the letters a to z are changed; digits and "+" stay as they are. "AbandonFile+"
            // becomes "ABANDONFILE+" and must still lead to the variant and not to its base.
            std::string upper = row.name;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
            // The condition groups as (system || row.hidden == 0), so a row is expected unless it
            // is hidden and system mode is off. The expected value is the address of the row
            // itself, which is stricter than equal names: finding a different row with the same
            // name would fail.
            const Builtin* expected = system || row.hidden == 0 ? &row : nullptr;
            EXPECT_EQ(find_builtin(row.name), expected) << row.name << " system mode " << system;
            EXPECT_EQ(find_builtin(upper.c_str()), expected) << upper << " system mode " << system;
        }
    }
}

}  // namespace
}  // namespace qbx::symbols
