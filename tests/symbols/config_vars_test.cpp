// The configuration-variable table and its lookup: the rows, their access bits, locations, types,
// not-used texts and hidden marks, the helpers that turn a location into a variable or string number,
// and the per-letter binary search.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "source/files.h"
#include "symbols/config_vars.h"
#include "symbols/symbols.h"

namespace qbx::symbols {
namespace {

// Splits "A, B, C" into its names.
std::vector<std::string> split_names(const char* list) {
    // The end of the string is handled like a comma, so the last name is stored by the same step
    // as the others before the loop breaks. The loop has no condition of its own: the break on the
    // zero byte is its only way out.
    std::vector<std::string> names;
    std::string current;
    for (const char* c = list;; ++c) {
        if (*c == ',' || *c == 0) {
            // Empty items are skipped, so a doubled or trailing comma adds no name, and an empty
            // list gives an empty vector.
            if (!current.empty()) names.push_back(current);
            current.clear();
            if (*c == 0) break;
        } else if (*c != ' ') {
            // Spaces are dropped wherever they stand, not just after a comma. That makes the
            // trailing blank in some of the lists below harmless, but a name with a blank inside
            // would be joined into one word.
            current += *c;
        }
    }
    return names;
}

// An expected pairing of a variable's name with the number config_variable_number must return for
// it.
struct NumberedName {
    std::string name;
    int number;
};

// Splits "A=1, B=2" into its pairs.
std::vector<NumberedName> split_numbered(const char* list) {
    // Reuses split_names for the commas and blanks, so "A=1, B=2" arrives here as "A=1" and "B=2".
    // Each item needs its equals sign: without one, find returns npos, npos + 1 wraps to 0, and
    // std::stoi gets the whole item and throws on its leading letter.
    std::vector<NumberedName> pairs;
    for (const std::string& item : split_names(list)) {
        const auto equals = item.find('=');
        pairs.push_back({item.substr(0, equals), std::stoi(item.substr(equals + 1))});
    }
    return pairs;
}

// Finds rows whether hidden or not; restores system mode afterwards.
class ConfigVars : public ::testing::Test {
protected:
    // The lookup leaves hidden rows out unless system mode is on, so without this the tests that
    // walk whole lists would miss names such as PathToExe. The flag is global state shared with
    // the rest of the program, hence the saved copy.
    void SetUp() override {
        saved_system_mode = source::source_state.system_mode;
        source::source_state.system_mode = true;
    }
    // Runs after a failed assertion as well, so a test may change system_mode freely without
    // affecting the ones that follow.
    void TearDown() override { source::source_state.system_mode = saved_system_mode; }

    // Returns a reference so that tests can read fields without a null check. An unknown name
    // records a failure and yields the first row of the table; the test goes on, and later
    // mismatches for that name are then only consequences of the failed lookup.
    static const ConfigVar& row(const std::string& name) {
        const ConfigVar* found = find_config_var(name.c_str());
        if (found == nullptr) {
            ADD_FAILURE() << name << " not found";
            return config_vars[0];
        }
        return *found;
    }

    // The initial value does not matter, since SetUp overwrites it before each test body runs.
    bool saved_system_mode = true;
};

// Every name, in the order the editor lists them.
const char* const all_names =
    "AltBlockAttr, AltCurrWinBorderAttr, AltCursorAttr, AltCursorInBlockAttr, AltEOFMarkerAttr, "
    "AltHelpBoldAttr, AltHelpInfoAttr, AltHelpItalicsAttr, AltHelpLinkAttr, AltHelpReplaceAttr, "
    "AltHelpSelectAttr, AltHelpSubTopicAttr, AltHelpTextAttr, AltHelpTopicAttr, AltHiLiteAttr, "
    "AltMenuBorderAttr, AltMenuGrayAttr, AltMenuSelectAttr, AltMenuSelectGrayAttr, "
    "AltMenuSelectLtrAttr, AltMenuTextAttr, AltMenuTextLtrAttr, AltMsgAttr, AltOtherWinBorderAttr, "
    "AltStatusLineAttr, AltTextAttr, AnsiColor, Attr, AttrSet, AutoIndent, BackupExt, BackupPath, "
    "Beep, BlockAttr, BlockBegCol, BlockBegLine, BlockEndCol, BlockEndLine, BlockId, BorderFlags, "
    "Break, BufferFlags, CaptureId, CenterFinds, ChangeShellPrompt, ClipBoardId, CodePage, ConFlags, "
    "CurrAnsiColor, CurrHistoryList, CurrVideoMode, CurrWinBorderAttr, CurrWinBorderType, Cursor, "
    "CursorAttr, CursorInBlockAttr, CursorTabWidth, DateFormat, DateSeparator, DefaultExt, "
    "DetabColumnBlocks, DetabOnLoad, Directive1Attr, Directive2Attr, Directive3Attr, DisplayBoxed, "
    "DosCmdLine, EliminateSnow, EntabOnSave, EOFMarkerAttr, EOFType, EOLType, EquateEnhancedKbd, "
    "ExpandTabs, FileLocking, FindOptions, FontFlags, FontName, FontSize, FooterLen, GuiStartupFlags, "
    "HelpBoldAttr, HelpFile, HelpInfoAttr, HelpItalicsAttr, HelpLevel, HelpLineDelay, HelpLinkAttr, "
    "HelpReplaceAttr, HelpSelectAttr, HelpSubTopicAttr, HelpTextAttr, HelpTopicAttr, HiFind, "
    "HiLiteAttr, IdleTime, IncompleteQuoteAttr, Insert, InsertCursorSize, InsertLineBlocksAbove, "
    "KbdFlags, KbdId, KbdMacroRecording, KbdMacroRunning, KbdPath, KeepUndoBeyondSave, KeepWinOnTop, "
    "Key, KeyWords1Attr, KeyWords2Attr, KeyWords3Attr, KeyWords4Attr, KeyWords5Attr, KeyWords6Attr, "
    "KeyWords7Attr, KeyWords8Attr, KeyWords9Attr, KillMax, LastKey, LastMouseKey, LastMouseX, "
    "LastMouseY, LeftHandedMouse, LeftMargin, LineDrawChar, LineDrawing, LineDrawType, "
    "LineNumbersAttr, ListFooter, ListHeader, ListTitle, LoadDir, LoadWildFromDOS, "
    "LoadWildFromInside, MacroCmdLine, MakeBackups, Marking, MaxEMS, MaxHistoryPerList, "
    "MaxHistorySize, MaxRecentFiles, MaxXMS, MenuBarY, MenuBorderAttr, MenuGrayAttr, MenuSelectAttr, "
    "MenuSelectGrayAttr, MenuSelectLtrAttr, MenuTextAttr, MenuTextLtrAttr, MouseBlockType, "
    "MouseEnabled, MouseHoldTime, MouseKey, MouseRepeatDelay, MouseX, MouseY, MsgAttr, MsgLevel, "
    "MultiLnDlmt1Attr, MultiLnDlmt2Attr, MultiLnDlmt3Attr, NumberAttr, OtherWinBorderAttr, "
    "OtherWinBorderType, OverwriteCursorSize, ParaEndStyle, PathToExe, PersistentHistory, "
    "PersistentRecentFiles, PickFileChangesDir, PickFileFlags, PickFilePath, PickFileSortOrder, "
    "PopWinCols, PopWinRows, PopWinX1, PopWinY1, PrintAddFF, PrintBotMargin, PrintCopies, "
    "PrintDevice, PrinterFontFlags, PrinterFontName, PrinterFontSize, PrintFirstPage, PrintFooter, "
    "PrintHeader, PrintInit, PrintLastPage, PrintLeftMargin, PrintLineNumbers, PrintLineSpacing, "
    "PrintLinesPerPage, PrintPause, PrintRightMargin, PrintTopMargin, PrintUseFF, PrintUseScreenFont, "
    "PriorityFlags, PromptString, ProtectedSaves, QuittingFile, QuitToPrompt, Quote1Attr, Quote2Attr, "
    "Quote3Attr, ReadFlags, ReadInUse, Redrawn, RemoveTrailingWhite, ReplaceOptions, "
    "RestoreDirOnExit, ReturnEqNextLine, RightMargin, SaveSettingsEnd, SaveState, ScreenCols, "
    "ScreenRows, SearchCurrentDirectory, ShowEofMarker, ShowHelpLine, ShowLineNumbers, ShowMainMenu, "
    "ShowStatusLine, ShowSyntaxHilite, SingleInstance, SingleLnDlmt1Attr, SingleLnDlmt2Attr, "
    "SingleLnDlmt3Attr, SpecialEffects, StartupAnsiColor, StartupAttrSet, StartupFlags, StartupPath, "
    "StartupVideoMode, StatusLineAtTop, StatusLineAttr, StatusLineFillChar, StatusLineRow, "
    "StatusLineUpdating, SwapPath, SynHiInBlocks, TabShiftsBlock, TabType, TabWidth, "
    "TemplateExpansion, TextAttr, ThousandsSeparator, TimeFormat, TimeSeparator, ToEOL1Attr, "
    "ToEOL2Attr, ToEOL3Attr, Transparency, OXEPath, UIFilename, UnMarkAfterPaste, UseCommonDialogs, "
    "UseCurrLineIfNoBlock, UseEnhancedKbd, UseExtendedKbdDriver, UseMouse, VarTabs, ViewFindsId, "
    "WinClipFormat, WindowCols, WindowRows, WindowX1, WindowY1, WinPosLeft, WinPosTop, WordSet, "
    "WordWrap, X1, Y1, ZeroBasedTab ";

// Expected slot numbers of the integer and boolean variables. Four Help names share 19, and the
// numbering has gaps, among them 24 to 26, 66, 73 to 75 and 115. Number 73 belongs to
// StartupVideoMode, which is tested separately because its location does not hold a slot offset.
const char* const variable_numbers =
    "WinClipFormat=0, TextAttr=1, BlockAttr=2, CursorInBlockAttr=3, CursorAttr=4, HiLiteAttr=5, "
    "MenuTextAttr=6, MenuTextLtrAttr=7, MenuBorderAttr=8, MenuSelectAttr=9, MenuSelectLtrAttr=10, "
    "MenuGrayAttr=11, MenuSelectGrayAttr=12, CurrWinBorderAttr=13, OtherWinBorderAttr=14, "
    "EOFMarkerAttr=15, MsgAttr=16, StatusLineAttr=17, LineNumbersAttr=18, HelpReplaceAttr=19, "
    "HelpSubTopicAttr=19, HelpTextAttr=19, HelpTopicAttr=19, HelpBoldAttr=20, HelpItalicsAttr=21, "
    "HelpInfoAttr=22, HelpLinkAttr=23, HelpSelectAttr=27, Directive1Attr=28, Directive2Attr=29, "
    "Directive3Attr=30, MultiLnDlmt1Attr=31, MultiLnDlmt2Attr=32, MultiLnDlmt3Attr=33, "
    "SingleLnDlmt1Attr=34, SingleLnDlmt2Attr=35, SingleLnDlmt3Attr=36, Quote1Attr=37, Quote2Attr=38, "
    "Quote3Attr=39, ToEOL1Attr=40, ToEOL2Attr=41, ToEOL3Attr=42, KeyWords1Attr=43, KeyWords2Attr=44, "
    "KeyWords3Attr=45, KeyWords4Attr=46, KeyWords5Attr=47, KeyWords6Attr=48, KeyWords7Attr=49, "
    "KeyWords8Attr=50, KeyWords9Attr=51, IncompleteQuoteAttr=52, NumberAttr=53, DateSeparator=54, "
    "TimeSeparator=55, MouseRepeatDelay=56, LineDrawChar=57, PickFileFlags=58, StartupFlags=59, "
    "GuiStartupFlags=60, KbdFlags=61, ConFlags=62, PriorityFlags=63, FontSize=64, FontFlags=65, "
    "WinPosLeft=67, WinPosTop=68, PrinterFontSize=69, PrinterFontFlags=70, CursorTabWidth=71, "
    "StartupAnsiColor=72, CenterFinds=76, ChangeShellPrompt=77, EquateEnhancedKbd=78, "
    "InsertLineBlocksAbove=79, LoadWildFromDOS=80, LoadWildFromInside=81, MakeBackups=82, "
    "PrintLineNumbers=83, PrintPause=84, PrintUseScreenFont=85, ProtectedSaves=86, QuitToPrompt=87, "
    "RemoveTrailingWhite=88, ReturnEqNextLine=89, ShowHelpLine=90, ShowStatusLine=91, "
    "ShowMainMenu=92, Beep=93, StatusLineAtTop=94, UnMarkAfterPaste=95, UseCurrLineIfNoBlock=96, "
    "UseMouse=97, PickFileChangesDir=98, RestoreDirOnExit=99, StatusLineUpdating=100, "
    "PersistentHistory=101, PersistentRecentFiles=102, TemplateExpansion=103, ZeroBasedTab=104, "
    "ShowSyntaxHilite=105, DetabColumnBlocks=106, KeepUndoBeyondSave=107, UseCommonDialogs=108, "
    "TabShiftsBlock=109, DetabOnLoad=110, EntabOnSave=111, SingleInstance=112, SynHiInBlocks=113, "
    "SearchCurrentDirectory=114, EOFType=116, DateFormat=117, DisplayBoxed=118, EOLType=119, "
    "KillMax=120, LeftMargin=121, LineDrawType=122, MaxHistorySize=123, MaxHistoryPerList=124, "
    "MaxRecentFiles=125, CurrHistoryList=126, MouseHoldTime=127, MsgLevel=128, PrintBotMargin=129, "
    "PrintCopies=130, PrintFirstPage=131, PrintLastPage=132, PrintLeftMargin=133, "
    "PrintLineSpacing=134, PrintLinesPerPage=135, PrintRightMargin=136, PrintTopMargin=137, "
    "RightMargin=138, SaveState=139, TabType=140, TimeFormat=141, ParaEndStyle=142, FileLocking=143, "
    "HelpLineDelay=144, MouseBlockType=145, AutoIndent=147, CurrWinBorderType=148, Cursor=149, "
    "ExpandTabs=150, InsertCursorSize=151, Insert=152, LineDrawing=153, OverwriteCursorSize=154, "
    "ShowEofMarker=155, ShowLineNumbers=156, StatusLineFillChar=157, TabWidth=158, "
    "SpecialEffects=159, OtherWinBorderType=160, WordWrap=161, Transparency=162, KeepWinOnTop=163, "
    "SaveSettingsEnd=164, X1=165, Y1=166, MouseKey=167, MouseX=168, MouseY=169, LastMouseKey=170, "
    "LastMouseX=171, LastMouseY=172, MouseEnabled=173, LastKey=174, Key=175, ReadFlags=178, "
    "Break=179, QuittingFile=182, MenuBarY=183, HiFind=184, ReadInUse=185, Redrawn=186, "
    "StatusLineRow=187, HelpLevel=188, FooterLen=189, BorderFlags=190, CodePage=191, "
    "ThousandsSeparator=192 ";

// One expected text slot: its number, the variable that owns it, where it starts and its capacity.
// The offset is checked in two places, the variable's own row and config_string_slots.
struct StringSlot {
    int number;
    const char* name;
    int32_t offset;
    int32_t capacity;
};

// The slots lie end to end, each starting its predecessor's capacity plus 5 after it: HelpFile at
// 331 with capacity 65 puts DosCmdLine at 331 + 65 + 5 = 401. The last one, 3574 + 32 + 5, ends at
// 3611, exactly where the integer slots begin. Changing one capacity therefore moves every later
// offset, the integers included.
const StringSlot string_slots[] = {
    {0, "HelpFile", 331, 65},       {1, "DosCmdLine", 401, 255},    {2, "MacroCmdLine", 661, 255},
    {3, "PickFilePath", 921, 255},  {4, "StartupPath", 1181, 255},  {5, "LoadDir", 1441, 255},
    {6, "PathToExe", 1701, 255},    {7, "ListHeader", 1961, 255},   {8, "ListFooter", 2221, 255},
    {9, "PromptString", 2481, 80},  {10, "ListTitle", 2566, 80},    {11, "FindOptions", 2651, 6},
    {12, "ReplaceOptions", 2662, 6}, {13, "OXEPath", 2673, 255},    {14, "KbdPath", 2933, 65},
    {15, "DefaultExt", 3003, 128},  {16, "VarTabs", 3136, 32},      {17, "WordSet", 3173, 32},
    {18, "PrintHeader", 3210, 4},   {19, "PrintFooter", 3219, 4},   {20, "BackupExt", 3228, 32},
    {21, "BackupPath", 3265, 255},  {22, "PickFileSortOrder", 3525, 7}, {23, "FontName", 3537, 32},
    {24, "PrinterFontName", 3574, 32},
};

// Names that share one value of the access byte. The whole byte is compared, not single bits.
struct AccessGroup {
    uint8_t access;
    const char* names;
};

// Names found neither here nor in command_rows must have access 0, so a row given a new access
// value has to be added to one of the two lists.
const AccessGroup access_groups[] = {
    {0x01, "MouseEnabled, StatusLineRow"},
    {0x03, "AltBlockAttr, AltCurrWinBorderAttr, AltCursorAttr, AltCursorInBlockAttr, AltEOFMarkerAttr, "
           "AltHiLiteAttr, AltMenuBorderAttr, AltMenuGrayAttr, AltMenuSelectAttr, AltMenuSelectGrayAttr, "
           "AltMenuSelectLtrAttr, AltMenuTextAttr, AltMenuTextLtrAttr, AltMsgAttr, AltOtherWinBorderAttr, "
           "AltStatusLineAttr, AltTextAttr"},
    {0x04, "AttrSet, Break, CodePage, Cursor, HelpFile, HelpLevel, MsgLevel, ThousandsSeparator"},
};

// A variable reached through a command: its row's location holds the command number instead of an
// offset.
struct CommandRow {
    const char* name;
    uint8_t access;
    int32_t command;
};

// Bit 0x10 is set in every row here; the second group has 0x08 as well. The command numbers run
// from 306 to 962 and so overlap the range of the string offsets, which start at 331. A location
// therefore cannot be interpreted by its size alone.
const CommandRow command_rows[] = {
    {"BlockBegCol", 0x10, 525}, {"BlockBegLine", 0x10, 796}, {"BlockEndCol", 0x10, 526},
    {"BlockEndLine", 0x10, 797}, {"BlockId", 0x10, 940},     {"BufferFlags", 0x10, 575},
    {"IdleTime", 0x10, 865},    {"KbdId", 0x10, 878},       {"PopWinCols", 0x10, 555},
    {"PopWinRows", 0x10, 556},  {"PopWinX1", 0x10, 364},    {"PopWinY1", 0x10, 365},
    {"ScreenCols", 0x10, 306},  {"ScreenRows", 0x10, 307},  {"UIFilename", 0x10, 941},
    {"WindowCols", 0x10, 311},  {"WindowRows", 0x10, 312},  {"WindowX1", 0x10, 327},
    {"WindowY1", 0x10, 328},
    {"Attr", 0x18, 514},        {"CaptureId", 0x18, 950},   {"ClipBoardId", 0x18, 936},
    {"CurrAnsiColor", 0x18, 448}, {"CurrVideoMode", 0x18, 395}, {"KbdMacroRecording", 0x18, 549},
    {"KbdMacroRunning", 0x18, 551}, {"Marking", 0x18, 316}, {"StartupVideoMode", 0x18, 962},
    {"ViewFindsId", 0x18, 938},
};

// Rows whose not_used pointer is set although there is no explanation to show. The first 17 are
// the names of access group 0x03; the other 22 have access 0, except AttrSet with 0x04, so the
// access byte does not tell whether a variable is in use.
const char* const empty_not_used =
    "AltBlockAttr, AltCurrWinBorderAttr, AltCursorAttr, AltCursorInBlockAttr, AltEOFMarkerAttr, "
    "AltHiLiteAttr, AltMenuBorderAttr, AltMenuGrayAttr, AltMenuSelectAttr, AltMenuSelectGrayAttr, "
    "AltMenuSelectLtrAttr, AltMenuTextAttr, AltMenuTextLtrAttr, AltMsgAttr, AltOtherWinBorderAttr, "
    "AltStatusLineAttr, AltTextAttr, AltHelpBoldAttr, AltHelpInfoAttr, AltHelpItalicsAttr, "
    "AltHelpLinkAttr, AltHelpReplaceAttr, AltHelpSelectAttr, AltHelpSubTopicAttr, AltHelpTextAttr, "
    "AltHelpTopicAttr, AnsiColor, AttrSet, EliminateSnow, MaxEMS, MaxXMS, PrintAddFF, PrintDevice, "
    "PrintInit, PrintUseFF, StartupAttrSet, SwapPath, UseEnhancedKbd, UseExtendedKbdDriver ";

// Used by two tests: one checks the hidden mark in the rows, the other what the lookup does with
// it.
const char* const hidden_names =
    "BorderFlags, FooterLen, HelpLevel, HiFind, MenuBarY, PathToExe, ReadInUse, SaveSettingsEnd";

// Finds each listed name through the lookup, then checks the order of the table itself. Together
// these show that the list and the table hold the same names and that a binary search can reach
// each one.
TEST_F(ConfigVars, TableHasEveryListedNameOnceInAscendingOrder) {
    // The published count and the real array length are checked separately, because loops
    // elsewhere may rely on either one.
    EXPECT_EQ(config_var_count, 277);
    EXPECT_EQ(std::size(config_vars), 277u);
    const std::vector<std::string> names = split_names(all_names);
    ASSERT_EQ(names.size(), 277u);

    // Row addresses are collected rather than names, so two names that led to the same row would
    // leave the set short of 277.
    std::set<const ConfigVar*> rows;
    for (const std::string& name : names) {
        const ConfigVar& found = row(name);
        EXPECT_STREQ(found.name, name.c_str());
        rows.insert(&found);
    }
    EXPECT_EQ(rows.size(), 277u);

    // Strictly less, so equal neighbours fail too. The check uses compare_names, since a binary
    // search only works on a table sorted by the comparison it searches with.
    for (int i = 1; i < config_var_count; ++i)
        EXPECT_LT(compare_names(config_vars[i - 1].name, config_vars[i].name), 0)
            << config_vars[i - 1].name << " before " << config_vars[i].name;
}

// The editor's list puts this name between Transparency and UIFilename, but a search narrowed by
// first letter looks for it among the O rows. The table must follow the spelling, not the listed
// order.
TEST_F(ConfigVars, OXEPathSitsAmongTheONamesWhereTheLookupFindsIt) {
    const ConfigVar& oxe_path = row("OXEPath");
    // Subtracting the array's start gives the row's index. This needs row to return a reference
    // into config_vars, not a copy.
    const auto index = &oxe_path - config_vars;
    EXPECT_STREQ(config_vars[index - 1].name, "OverwriteCursorSize");
    EXPECT_STREQ(config_vars[index + 1].name, "ParaEndStyle");
    EXPECT_EQ(find_config_var("oxepath"), &oxe_path);
    EXPECT_EQ(oxe_path.location, 2673);
}

// Works in both directions: listed names must have their group's access byte, and all the others
// must have 0. A bit set on the wrong row is caught even if no list mentions that row.
TEST_F(ConfigVars, AccessBitsAsListed) {
    std::set<std::string> listed;
    for (const AccessGroup& group : access_groups) {
        for (const std::string& name : split_names(group.names)) {
            EXPECT_EQ(row(name).access, group.access) << name;
            listed.insert(name);
        }
    }
    // These names are only taken out of the plain rows here; their access bytes are compared in
    // the next test.
    for (const CommandRow& command : command_rows) listed.insert(command.name);
    // The set drops duplicates, so reaching the full sum of 56 also proves that no name stands in
    // two groups.
    EXPECT_EQ(listed.size(), 2u + 17u + 8u + 19u + 10u);

    int plain = 0;
    for (const ConfigVar& each : config_vars) {
        EXPECT_EQ(each.reserved, 0) << each.name;
        if (listed.count(each.name) == 0) {
            EXPECT_EQ(each.access, 0) << each.name;
            ++plain;
        }
    }
    // 277 rows less the 56 listed ones.
    EXPECT_EQ(plain, 221);
}

// The helpers must not mistake a command number for an offset: both return -1 for these rows, with
// StartupVideoMode as the one exception.
TEST_F(ConfigVars, RowsReachedThroughCommandsHoldTheCommandNumber) {
    for (const CommandRow& command : command_rows) {
        const ConfigVar& found = row(command.name);
        EXPECT_EQ(found.access, command.access) << command.name;
        EXPECT_EQ(found.location, command.command) << command.name;
        EXPECT_EQ(config_string_number(found), -1) << command.name;
        // This row has a variable number although its location is a command number, so it is left
        // out here and checked in the next test.
        if (std::strcmp(command.name, "StartupVideoMode") != 0) {
            EXPECT_EQ(config_variable_number(found), -1) << command.name;
        }
    }
    // UIFilename is a text read through its command, not a string slot.
    EXPECT_EQ(row("UIFilename").type, type::string);
}

// By the rule for stored integers, number 73 would need location 3611 + 2 * 73 = 3757, but this
// row holds command 962. The number therefore cannot be worked out from the location, and the row
// has to be recognised as a special case. CurrVideoMode, also reached through a command, must not
// be taken for it.
TEST_F(ConfigVars, StartupVideoModeIsNumberSeventyThree) {
    const ConfigVar& mode = row("startupvideomode");
    EXPECT_TRUE(is_startup_video_mode(mode));
    EXPECT_FALSE(is_startup_video_mode(row("CurrVideoMode")));
    EXPECT_EQ(mode.type, type::integer);
    EXPECT_EQ(config_variable_number(mode), 73);
}

// Integer slots start at 3611 and are two apart. TabWidth, number 158, is at 3611 + 316 = 3927,
// and the helper must turn that back into 158. The four names that share slot 19 all hold 3649.
TEST_F(ConfigVars, StoredIntegersHoldTheirSlotOffset) {
    const std::vector<NumberedName> numbers = split_numbered(variable_numbers);
    ASSERT_EQ(numbers.size(), 183u);  // 180 slots, four names sharing slot 19
    for (const NumberedName& variable : numbers) {
        const ConfigVar& found = row(variable.name);
        EXPECT_EQ(found.location, 3611 + 2 * variable.number) << variable.name;
        EXPECT_EQ(config_variable_number(found), variable.number) << variable.name;
        EXPECT_EQ(config_string_number(found), -1) << variable.name;
        // No stored integer may be typed as a string, since its location points into the integer
        // slots.
        EXPECT_TRUE(found.type == type::boolean || found.type == type::integer) << variable.name;
    }
    // Spelled out apart from the list, with both ends of the numbering: 0 at location 3611 and 192
    // at 3995.
    EXPECT_EQ(config_variable_number(row("TabWidth")), 158);
    EXPECT_EQ(config_variable_number(row("ThousandsSeparator")), 192);
    EXPECT_EQ(config_variable_number(row("WinClipFormat")), 0);
}

// A text variable is described twice, by its row and by an entry of config_string_slots indexed by
// the slot number. Both must give the same offset, or a lookup by name and one by number would
// reach different texts.
TEST_F(ConfigVars, StringSlotsByNumber) {
    for (const StringSlot& slot : string_slots) {
        const ConfigVar& found = row(slot.name);
        EXPECT_EQ(found.type, type::string) << slot.name;
        EXPECT_EQ(found.location, slot.offset) << slot.name;
        EXPECT_EQ(config_string_number(found), slot.number) << slot.name;
        EXPECT_EQ(config_variable_number(found), -1) << slot.name;
        EXPECT_EQ(config_string_slots[slot.number].offset, slot.offset) << slot.name;
        EXPECT_EQ(config_string_slots[slot.number].capacity, slot.capacity) << slot.name;
    }
    EXPECT_EQ(config_string_number(row("DefaultExt")), 15);
}

// Checks the remainder, so a row that gained a location without being added to one of the lists
// fails here.
TEST_F(ConfigVars, EveryOtherRowKeepsNoValue) {
    std::set<std::string> kept;
    for (const NumberedName& variable : split_numbered(variable_numbers)) kept.insert(variable.name);
    for (const StringSlot& slot : string_slots) kept.insert(slot.name);
    for (const CommandRow& command : command_rows) kept.insert(command.name);
    int not_kept = 0;
    for (const ConfigVar& each : config_vars) {
        if (kept.count(each.name) != 0) continue;
        EXPECT_EQ(each.location, 0) << each.name;
        EXPECT_EQ(config_variable_number(each), -1) << each.name;
        EXPECT_EQ(config_string_number(each), -1) << each.name;
        ++not_kept;
    }
    // This leaves 40 rows. The subtraction is valid because no name occurs in more than one of the
    // three lists. By those lists, the 40 are the same rows that have a not_used text.
    EXPECT_EQ(not_kept, 277 - 183 - 25 - 29);
}

TEST_F(ConfigVars, NotUsedTexts) {
    EXPECT_STREQ(row("LeftHandedMouse").not_used,
                 "Instead, use the Windows Control Panel to set this option");
    const std::vector<std::string> empty = split_names(empty_not_used);
    ASSERT_EQ(empty.size(), 17u + 22u);
    // A null pointer would fail here, as EXPECT_STREQ treats null as different from any string.
    // The difference matters because null is what marks a variable as in use.
    for (const std::string& name : empty) EXPECT_STREQ(row(name).not_used, "") << name;

    int with_text = 0;
    for (const ConfigVar& each : config_vars)
        if (each.not_used != nullptr) ++with_text;
    // The 39 names above and LeftHandedMouse; any further row with a non-null pointer breaks the
    // count.
    EXPECT_EQ(with_text, 40);
}

// Relies on the system mode set by the fixture, without which row could not find these names. The
// count then shows that no row outside the list carries the mark.
TEST_F(ConfigVars, HiddenRows) {
    const std::vector<std::string> hidden = split_names(hidden_names);
    for (const std::string& name : hidden) EXPECT_EQ(row(name).hidden, 1) << name;
    int count = 0;
    for (const ConfigVar& each : config_vars)
        if (each.hidden != 0) ++count;
    EXPECT_EQ(count, 8);
}

// A boolean accepts only 0 and 1, so every variable with a wider range or a default beyond 1 is an
// integer, and every variable whose range is 0..1 is a boolean. WordWrap is the exception: macros
// toggle it, so it is a switch, though its slot also takes 2.
TEST_F(ConfigVars, TypesFollowTheValuesAVariableTakes) {
    EXPECT_EQ(row("WordWrap").type, type::boolean);
    const char* const integers[] = {"TabWidth", "DateFormat", "EOFType", "KillMax", "MaxHistorySize",
                                    "RightMargin", "SpecialEffects", "Transparency",
                                    "TextAttr", "DateSeparator", "GuiStartupFlags", "FontSize",
                                    "StatusLineFillChar", "HelpLineDelay", "MsgLevel", "AutoIndent",
                                    "ThousandsSeparator", "PrintCopies", "TimeFormat"};
    // Samples rather than the full set. Typing one of these as boolean would shut out values above
    // 1.
    for (const char* name : integers) EXPECT_EQ(row(name).type, type::integer) << name;

    const char* const booleans[] = {"ParaEndStyle", "Cursor", "ExpandTabs", "Insert", "LineDrawing",
                                    "ShowEofMarker", "ShowLineNumbers", "KeepWinOnTop"};
    for (const char* name : booleans) EXPECT_EQ(row(name).type, type::boolean) << name;

    int strings = 0;
    for (const ConfigVar& each : config_vars) {
        EXPECT_TRUE(each.type == type::boolean || each.type == type::integer || each.type == type::string)
            << each.name;
        if (each.type == type::string) ++strings;
    }
    // Only a lower bound: the 25 string slots plus UIFilename already give 26, and the types of
    // the rows that keep no value are not fixed by any test here.
    EXPECT_GE(strings, 25);
}

// ---- Lookup --------------------------------------------------------------------------------------

TEST_F(ConfigVars, LettersCaseDoesNotMatter) {
    // Comparing pointers shows that each spelling reaches the very same row, not just one with an
    // equal name.
    const ConfigVar* tab_width = find_config_var("TabWidth");
    ASSERT_NE(tab_width, nullptr);
    for (const char* spelling : {"tabwidth", "TABWIDTH", "tAbWiDtH"})
        EXPECT_EQ(find_config_var(spelling), tab_width) << spelling;
    EXPECT_EQ(find_config_var("x1"), find_config_var("X1"));
    // These three lie at the edges of the search: the two ends of the table and a letter with a
    // single row, where a wrong bound by one would show first.
    EXPECT_STREQ(find_config_var("zerobasedtab")->name, "ZeroBasedTab");  // the last row
    EXPECT_STREQ(find_config_var("altblockattr")->name, "AltBlockAttr");  // the first row
    EXPECT_STREQ(find_config_var("NUMBERATTR")->name, "NumberAttr");      // the only N row
}

// Near misses, each aimed at a different shortcut in the lookup. A comparison that stopped at the
// end of the shorter name would accept the prefix or the longer name, and one that skipped blanks
// would accept the spaced one. The overlong name starts with a real one, SearchCurrentDirectory,
// and must not match on that part. In ASCII "[" comes right after Z, so it tests the upper edge of
// the letter check.
TEST_F(ConfigVars, NamesThatAreNotVariables) {
    const char* const unknown[] = {
        "",
        "TabWidt",             // a prefix of a row
        "TabWidthX",           // a row followed by more
        "Jump",                // no row begins with J
        "1TabWidth",           // no letter first
        "SearchCurrentDirectoryAndThenSomeMoreThanThirtyTwo",
        "Tab Width",
        "[abwidth",            // "[" folds onto no letter's range
    };
    for (const char* name : unknown) EXPECT_EQ(find_config_var(name), nullptr) << name;
}

// The underscore lies between Z and a in ASCII, so it is no letter in either case. System mode is
// on here, so the rows are not missed for being hidden.
TEST_F(ConfigVars, NamesBeginningWithAnUnderscoreAreNeverFound) {
    EXPECT_EQ(find_config_var("_TabWidth"), nullptr);
    EXPECT_EQ(find_config_var("_TABWIDTH_"), nullptr);
    EXPECT_EQ(find_config_var("_"), nullptr);
}

TEST_F(ConfigVars, HiddenRowsAreFoundOnlyInSystemMode) {
    // Overrides what SetUp chose; TearDown puts the original value back.
    source::source_state.system_mode = false;
    for (const std::string& name : split_names(hidden_names))
        EXPECT_EQ(find_config_var(name.c_str()), nullptr) << name;
    // Another spelling must not get around the hidden mark.
    EXPECT_EQ(find_config_var("helplevel"), nullptr);
    EXPECT_NE(find_config_var("HelpLineDelay"), nullptr);  // its neighbour is not hidden

    // The same names must be found again once the mode is back on, which shows that the mode alone
    // hid them and that it is consulted at each lookup.
    source::source_state.system_mode = true;
    for (const std::string& name : split_names(hidden_names))
        EXPECT_NE(find_config_var(name.c_str()), nullptr) << name;
}

TEST_F(ConfigVars, AnyLetterCaseFindsTheSameRow) {
    // Two failed lookups would also compare equal, so the null check further down is what gives
    // the comparison its meaning. It also has to come before the location is read. The value 3173
    // is the offset of string slot 17.
    const ConfigVar* before = find_config_var("WordSet");
    EXPECT_EQ(find_config_var("wordset"), before);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->location, 3173);
}

}  // namespace
}  // namespace qbx::symbols
