// Every command that the program's windows, views, document and application handle has its
// name for the message log and its prompt in the string table, wherever its way in is built.
#include "document/TerraDoc.h"
#include "foundation/MessageLog.h"
#include "lists/BaseListView.h"
#include "lists/GeocacheHTMLView.h"
#include "mapview/MapView.h"
#include "receivers/TerraDocGPS.h"
#include "res/DialogTemplates.h"
#include "res/MenuResources.h"
#include "res/Resources.h"
#include "res/ToolbarResources.h"
#include "shell/QuorvelApp.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/QuorvelView.h"
#include "shell/SolvantricMDIChildWnd.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UINT kLastProgramCommand = 0xF000;

// The status bar's prompt of a command: its string's text before "\n". The Window menu's rows of
// the open windows and its "More Windows..." share one prompt; the system's commands (window
// menu, sizing) are named by the loader itself.
bool HasPrompt(UINT nID)
{
    if (nID >= AFX_IDM_FIRST_MDICHILD)
        nID = AFX_IDS_MDICHILD;
    else if (nID > kLastProgramCommand)
        return true;
    const char16_t* pszText = res::FindString(nID);
    return pszText != nullptr && pszText[0] != 0 && pszText[0] != u'\n';
}

template <class T>
struct MapOf : T
{
    using T::GetThisMessageMap;
};

// The command ids of one class's own message map (not its bases').
void AddCommands(const char* pszClass, const AFX_MSGMAP* pMap, std::map<UINT, std::string>& ids)
{
    for (const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->nSig != AfxSig_end; ++pEntry)
        if (pEntry->nMessage == WM_COMMAND && pEntry->nCode == CN_COMMAND)
            for (UINT nID = pEntry->nID; nID <= pEntry->nLastID; ++nID)
                ids.emplace(nID, pszClass);
}

std::map<UINT, std::string> HandledCommands()
{
    std::map<UINT, std::string> ids;
    AddCommands("CTerraDoc", MapOf<CTerraDoc>::GetThisMessageMap(), ids);
    AddCommands("CDocument", MapOf<CDocument>::GetThisMessageMap(), ids);
    AddCommands("CTerraDocGPS", MapOf<CTerraDocGPS>::GetThisMessageMap(), ids);
    AddCommands("CGeocacheHTMLView", MapOf<CGeocacheHTMLView>::GetThisMessageMap(), ids);
    AddCommands("CMapView", MapOf<CMapView>::GetThisMessageMap(), ids);
    AddCommands("CQuorvelView", MapOf<CQuorvelView>::GetThisMessageMap(), ids);
    AddCommands("CBaseListView", MapOf<CBaseListView>::GetThisMessageMap(), ids);
    AddCommands("CQuorvelMDIChildWnd", MapOf<CQuorvelMDIChildWnd>::GetThisMessageMap(), ids);
    AddCommands("CSolvantricSplitterMDIChildWnd", MapOf<CSolvantricSplitterMDIChildWnd>::GetThisMessageMap(), ids);
    AddCommands("CSolvantricMDIChildWnd", MapOf<CSolvantricMDIChildWnd>::GetThisMessageMap(), ids);
    AddCommands("CSolvantricMDIFrameWnd", MapOf<CSolvantricMDIFrameWnd>::GetThisMessageMap(), ids);
    AddCommands("CQuorvelApp", MapOf<CQuorvelApp>::GetThisMessageMap(), ids);
    AddCommands("CSolvantricApp", MapOf<CSolvantricApp>::GetThisMessageMap(), ids);
    return ids;
}

// The tool range is mapped whole; these of its ids are tools of scanned maps, shapes, notes and
// stamps that this program does not have, and their update handler greys them.
const std::set<UINT> kToolsNotOffered = {4174, 4175, 4176, 4177, 4178, 4179, 4181, 4183, 4184, 4185, 4186, 4187, 4189,
                                         4190, 4191, 4192, 4193, 4195, 4196, 4197, 4198, 4199, 4200, 4201, 4203, 4205};

// The units pane's menu, which the frame builds when the pane is double-clicked.
const UINT kUnitsPaneMenu[] = {7100, 7101, 7102, 7103, 7104, 7105, 7106, 7107, 7108, 7109, 7110, 7111, 5566};

TEST(CommandTextsTest, EveryHandledCommandHasANameAndAPrompt)
{
    // Commands the name table leaves without a row; they log their number, as do the quick
    // selections of a coordinate format, a unit or a layer.
    const std::set<UINT> unnamed = {2134, 2983, 4018, 4403, 4465, 4466, 4467, 4597, 4598, 4599, 5718, 5875, 5968, 5969};
    auto isQuickSelect = [](UINT nID) { return nID >= 7000 && nID <= 7499; };
    // The Window menu's rows are named by the windows they list.
    auto isWindowRow = [](UINT nID) { return nID >= AFX_IDM_FIRST_MDICHILD; };
    // The list's "Clear" link is a static control whose click arrives like a command.
    const std::set<UINT> controlClicks = {3053};
    std::map<UINT, std::string> ids = HandledCommands();
    ASSERT_GT(ids.size(), 50u);
    for (UINT nID : kUnitsPaneMenu)
        ids.emplace(nID, "the units pane's menu");
    for (const auto& [nID, where] : ids) {
        if ((nID > kLastProgramCommand && !isWindowRow(nID)) || kToolsNotOffered.count(nID) || controlClicks.count(nID))
            continue;
        const std::string name = AfxStringToUtf8(GetCommandName(nID));
        if (unnamed.count(nID) == 0 && !isQuickSelect(nID) && !isWindowRow(nID)) {
            EXPECT_NE(name, std::to_string(nID)) << nID << " of " << where << " has no name";
        }
        // The string loader gives the quick selections of formats and layers a text of their own.
        if (isQuickSelect(nID) && (nID < 7100 || nID > 7134))
            continue;
        EXPECT_TRUE(HasPrompt(nID)) << nID << " (" << name << ") of " << where << " has no prompt";
    }
}

TEST(CommandTextsTest, TheUnitsPaneMenusTextsExist)
{
    const UINT texts[] = {2552, 2553, 2554, 2555, 1354, 2150, 2152, 2164, 2551, 2058, 5567};
    for (UINT nID : texts)
        EXPECT_NE(res::FindString(nID), nullptr) << nID;
}

// ---- String ids handed to the command services in the program's sources ----------------

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The arguments of the call whose "(" is at nOpen, split at the commas of its own level.
std::vector<std::string> CallArguments(const std::string& text, size_t nOpen)
{
    std::vector<std::string> arguments(1);
    int nDepth = 0;
    for (size_t i = nOpen + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '{' || c == '[')
            ++nDepth;
        else if ((c == ')' || c == '}' || c == ']') && nDepth-- == 0)
            break;
        if (c == ',' && nDepth == 0)
            arguments.emplace_back();
        else
            arguments.back() += c;
    }
    for (std::string& argument : arguments) {
        argument.erase(0, argument.find_first_not_of(" \t\r\n"));
        argument.erase(argument.find_last_not_of(" \t\r\n") + 1);
    }
    return arguments;
}

bool IsNumber(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A name the sources give a resource id: kName, or an upper-case IDS_, ID_, IDD_ ... name.
bool IsConstantName(const std::string& text)
{
    if (text.size() > 1 && text[0] == 'k' && std::isupper(static_cast<unsigned char>(text[1])))
        return text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
               std::string::npos;
    return text.rfind("ID", 0) == 0 &&
           text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") == std::string::npos;
}

// "#define NAME 1234" in the text, or -1.
long FindDefine(const std::string& text, const std::string& name)
{
    const std::string prefix = "#define " + name + " ";
    for (size_t pos = text.find(prefix); pos != std::string::npos; pos = text.find(prefix, pos + 1)) {
        size_t i = pos + prefix.size();
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t nEnd = i;
        while (nEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[nEnd])))
            ++nEnd;
        if (nEnd > i)
            return std::stol(text.substr(i, nEnd - i));
    }
    return -1;
}

// "kName = 1234" in the text, or -1.
long FindConstant(const std::string& text, const std::string& name)
{
    for (size_t pos = text.find(name); pos != std::string::npos; pos = text.find(name, pos + 1)) {
        size_t i = pos + name.size();
        if (pos > 0 && (std::isalnum(static_cast<unsigned char>(text[pos - 1])) || text[pos - 1] == '_'))
            continue;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size() || text[i] != '=' || text.compare(i, 2, "==") == 0)
            continue;
        ++i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t nEnd = i;
        while (nEnd < text.size() && std::isdigit(static_cast<unsigned char>(text[nEnd])))
            ++nEnd;
        if (nEnd > i && (nEnd == text.size() || text[nEnd] == ';' || text[nEnd] == ',' || text[nEnd] == 'u'))
            return std::stol(text.substr(i, nEnd - i));
    }
    return -1;
}

// What a source loads by id: a string, or a dialog template; a command of a menu the code
// builds also needs the prompt the status bar shows for it.
enum class TextKind
{
    String,
    Dialog,
    CommandPrompt
};

struct TextUse
{
    std::string where;    // file and call
    std::string argument; // as written
    long nId;             // -1 when it is no constant of the program
    TextKind kind;
};

// The program's sources above the stand-ins, and every header (the stand-ins' too) for the
// values of the names they define.
struct Sources
{
    std::map<std::filesystem::path, std::string> texts;
    std::vector<std::string> headers;

    Sources()
    {
        const std::filesystem::path root = std::filesystem::path(QUORVEL_FIXTURES_DIR) / ".." / ".." / "src";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            const bool bPlatform = entry.path().string().find("/platform/") != std::string::npos;
            if (extension == ".h")
                headers.push_back(ReadFile(entry.path()));
            if (!bPlatform)
                texts[entry.path()] = ReadFile(entry.path());
        }
    }
    // The value of a number or a constant as the source or a header gives it, or -1.
    long ValueOf(const std::string& text, const std::string& argument) const
    {
        if (IsNumber(argument))
            return std::stol(argument);
        if (!IsConstantName(argument))
            return -1;
        long nId = FindConstant(text, argument);
        for (const std::string& header : headers) {
            if (nId >= 0)
                break;
            nId = FindConstant(header, argument);
            if (nId < 0)
                nId = FindDefine(header, argument);
        }
        return nId;
    }
};

// Every id that a source passes to a loader as a number or a named constant: the command of a
// transaction, of an undo point, of a command error report; the text of LoadCommandText, of
// the string loaders and formatters, of the menus the code builds and their commands; and
// the template of every dialog class.
std::vector<TextUse> TextUses()
{
    const Sources sources;
    const struct
    {
        const char* pszCall;
        size_t nArgument;
        bool bNamedObject; // "CCommandTransaction name(" rather than "Call("; a call ending in
                           // "= " is a declaration whose value follows
        TextKind kind;
    } calls[] = {
        {"CCommandTransaction ", 1, true, TextKind::String},
        {"UndoPointBegin(", 0, false, TextKind::String},
        {"ReportCommandError(", 0, false, TextKind::String},
        {"LoadCommandText(", 2, false, TextKind::String},
        {"CStringUtils::LoadString(", 2, false, TextKind::String},
        {".LoadString(", 0, false, TextKind::String},
        {"->LoadString(", 0, false, TextKind::String},
        {"FormatResource(", 1, false, TextKind::String},
        {"SetEmptyListText(", 0, false, TextKind::String},
        {"AppendMenuString(", 1, false, TextKind::String},
        {"AppendSubMenuString(", 1, false, TextKind::String},
        {"AppendMenuString(", 0, false, TextKind::CommandPrompt},
        {"AppendMenuText(", 0, false, TextKind::CommandPrompt},
        {"AppendMenu(MF_STRING, ", 0, false, TextKind::CommandPrompt},
        {"static constexpr UINT IDD = ", 0, false, TextKind::Dialog},
        {": CSolvantricDialog(", 0, false, TextKind::Dialog},
        {": CResizableSolvantricDialog(", 0, false, TextKind::Dialog},
        {": CDialog(", 0, false, TextKind::Dialog},
        {": CPropertyPage(", 0, false, TextKind::Dialog},
        {": CTabPageSSL(", 0, false, TextKind::Dialog},
    };
    std::vector<TextUse> uses;
    for (const auto& [path, text] : sources.texts) {
        for (const auto& call : calls) {
            const std::string strCall = call.pszCall;
            for (size_t pos = text.find(strCall); pos != std::string::npos; pos = text.find(strCall, pos + 1)) {
                TextUse use{path.filename().string() + ": " + strCall, std::string(), -1, call.kind};
                if (strCall.size() > 2 && strCall.compare(strCall.size() - 2, 2, "= ") == 0) {
                    const size_t nStart = pos + strCall.size();
                    use.argument = text.substr(nStart, text.find(';', nStart) - nStart);
                } else {
                    size_t nOpen = pos + strCall.size() - 1;
                    if (call.bNamedObject) {
                        nOpen = pos + strCall.size();
                        while (nOpen < text.size() &&
                               (std::isalnum(static_cast<unsigned char>(text[nOpen])) || text[nOpen] == '_'))
                            ++nOpen;
                        if (nOpen == pos + strCall.size() || text[nOpen] != '(')
                            continue;
                    }
                    const std::vector<std::string> arguments = CallArguments(text, nOpen);
                    // Declarations name a type before their parameters.
                    if (arguments.size() <= call.nArgument || arguments[0].rfind("int ", 0) == 0)
                        continue;
                    use.argument = arguments[call.nArgument];
                    // A class's own template id is checked where the class declares it.
                    if (use.argument == "IDD")
                        continue;
                }
                use.nId = sources.ValueOf(text, use.argument);
                uses.push_back(use);
            }
        }
    }
    return uses;
}

bool HasText(const TextUse& use)
{
    switch (use.kind) {
    case TextKind::Dialog:
        return res::FindDialogTemplate(static_cast<uint32_t>(use.nId)) != nullptr;
    case TextKind::CommandPrompt:
        // 0 is no command (the item that closes the menu).
        return use.nId == 0 || HasPrompt(static_cast<UINT>(use.nId));
    case TextKind::String:
    default: {
        const char16_t* pszText = res::FindString(static_cast<uint32_t>(use.nId));
        return pszText != nullptr && pszText[0] != 0;
    }
    }
}

TEST(CommandTextsTest, EveryTextThatTheSourcesLoadExists)
{
    const std::vector<TextUse> uses = TextUses();
    std::map<TextKind, int> checked;
    for (const TextUse& use : uses) {
        if (!IsNumber(use.argument) && !IsConstantName(use.argument))
            continue; // a variable: its callers pass a constant that is checked where written, or not scanned
        EXPECT_GE(use.nId, 0) << use.where << use.argument << ": the value of the constant was not found";
        if (use.nId < 0)
            continue;
        ++checked[use.kind];
        EXPECT_TRUE(HasText(use)) << use.where << use.argument << " = " << use.nId;
    }
    // The scan reads the calls as the sources write them; finding few means it no longer does.
    EXPECT_GT(checked[TextKind::String], 100) << checked[TextKind::String];
    EXPECT_GT(checked[TextKind::Dialog], 20) << checked[TextKind::Dialog];
    EXPECT_GT(checked[TextKind::CommandPrompt], 20) << checked[TextKind::CommandPrompt];
}

// ---- Every command has a way in --------------------------------------------------------

void AddMenuCommands(const res::MenuResource& menu, std::set<UINT>& ids)
{
    for (size_t i = 0; i < menu.itemCount; ++i)
        if (!(menu.items[i].flags & (res::kMenuPopup | res::kMenuSeparator)) && menu.items[i].id != 0)
            ids.insert(menu.items[i].id);
}

TEST(CommandTextsTest, EveryHandledCommandHasAWayIn)
{
    std::set<UINT> ways;
    for (size_t m = 0; m < res::kProgramMenuCount; ++m)
        AddMenuCommands(res::kProgramMenus[m], ways);
    for (size_t a = 0; a < res::kProgramAcceleratorCount; ++a)
        for (size_t i = 0; i < res::kProgramAccelerators[a].entryCount; ++i)
            ways.insert(res::kProgramAccelerators[a].entries[i].command);
    if (const res::ToolbarResource* pToolbar = res::FindToolbar(res::kMainToolbar))
        for (size_t i = 0; i < pToolbar->commandCount; ++i)
            ways.insert(pToolbar->commands[i]);
    for (const TextUse& use : TextUses())
        if (use.kind == TextKind::CommandPrompt && use.nId >= 0)
            ways.insert(static_cast<UINT>(use.nId));
    for (UINT nID : kUnitsPaneMenu)
        ways.insert(nID);
    ASSERT_GT(ways.size(), 50u);
    // Commands reached another way than through a menu the program's tables or sources build.
    const std::map<UINT, const char*> otherWays = {
        {2134, "the logo picture's click"},
        {2983, "the print bar's Preview button"},
        {3053, "the list's Clear link"},
        {4057, "the geocache list's shortcut menu, built from a table"},
        {4182, "a select click on the print frame and Print Map"},
        {4207, "the stored tool letter z"},
        {4403, "the map's double click, which sets the active point at the cursor"},
        {5719, "posted when a photo is shown"},
        {5765, "posted when a window's title changes"},
        {5968, "Print Preview while the list is the active pane"},
        {6076, "posted by the list when a column header was dragged"},
        {57608, "the framework's print without a dialog, which nothing here offers"},
        // Copying and pasting CSV data is not built; the commands are greyed.
        {5894, "none: greyed"},
        {5895, "none: greyed"},
    };
    for (const auto& [nID, where] : HandledCommands()) {
        // The status panes' quick selections and the Window menu's list of windows (nine rows
        // and "More Windows...") are made when they open.
        if ((nID >= 7000 && nID <= 7499) || (nID >= AFX_IDM_FIRST_MDICHILD && nID <= AFX_IDM_FIRST_MDICHILD + 9) ||
            otherWays.count(nID) || kToolsNotOffered.count(nID))
            continue;
        EXPECT_TRUE(ways.count(nID)) << nID << " (" << AfxStringToUtf8(GetCommandName(nID)) << ") of " << where
                                     << " has no menu item, key, toolbar button or shortcut menu";
    }
}

// ---- Every command a user can give names itself in the status bar -------------------------

// The frame's command handling loads the text of every command it is given; a menu item, key or
// button without one raises an error before the command runs.
TEST(CommandTextsTest, EveryMenuItemKeyAndButtonHasAPrompt)
{
    std::map<UINT, std::string> ways;
    for (size_t m = 0; m < res::kProgramMenuCount; ++m) {
        std::set<UINT> ids;
        AddMenuCommands(res::kProgramMenus[m], ids);
        for (UINT nID : ids)
            ways.emplace(nID, "menu " + std::to_string(res::kProgramMenus[m].id));
    }
    for (size_t a = 0; a < res::kProgramAcceleratorCount; ++a)
        for (size_t i = 0; i < res::kProgramAccelerators[a].entryCount; ++i)
            ways.emplace(res::kProgramAccelerators[a].entries[i].command, "the keys");
    if (const res::ToolbarResource* pToolbar = res::FindToolbar(res::kMainToolbar))
        for (size_t i = 0; i < pToolbar->commandCount; ++i)
            if (pToolbar->commands[i] != 0)
                ways.emplace(pToolbar->commands[i], "the toolbar");
    for (const TextUse& use : TextUses())
        if (use.kind == TextKind::CommandPrompt && use.nId > 0)
            ways.emplace(static_cast<UINT>(use.nId), use.where);
    ASSERT_GT(ways.size(), 50u);
    for (const auto& [nID, where] : ways)
        EXPECT_TRUE(HasPrompt(nID)) << nID << " (" << AfxStringToUtf8(GetCommandName(nID)) << ") of " << where
                                    << " has no prompt";
}

// ---- The key a menu item names gives that item's command ---------------------------------

struct MenuText
{
    std::string where;
    UINT nCommand;
    std::u16string text;
};

// The text of the string literals of an argument, joined (_T("a") + x + _T("b\tF5") gives
// "ab\tF5"), with the escapes the menus use.
std::u16string LiteralText(const std::string& argument)
{
    std::u16string text;
    bool bInside = false;
    for (size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        if (c == '"') {
            bInside = !bInside;
            continue;
        }
        if (!bInside)
            continue;
        if (c == '\\' && i + 1 < argument.size()) {
            const char e = argument[++i];
            text += e == 't' ? u'\t' : e == 'n' ? u'\n' : static_cast<char16_t>(e);
            continue;
        }
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return text;
}

// Every menu item text the program shows: its menus, and the items of the shortcut menus the
// sources build with a command and a text (or a string id) given as constants.
std::vector<MenuText> MenuTexts()
{
    std::vector<MenuText> texts;
    for (size_t m = 0; m < res::kProgramMenuCount; ++m) {
        const res::MenuResource& menu = res::kProgramMenus[m];
        for (size_t i = 0; i < menu.itemCount; ++i)
            if (!(menu.items[i].flags & (res::kMenuPopup | res::kMenuSeparator)) && menu.items[i].text)
                texts.push_back({"menu " + std::to_string(menu.id), menu.items[i].id, menu.items[i].text});
    }
    const Sources sources;
    const struct
    {
        const char* pszCall;
        size_t nCommand;
        size_t nText;
        bool bStringId;
    } calls[] = {
        {"AppendMenuString(", 0, 1, true},
        {"AppendMenuText(", 0, 1, false},
        {"AppendMenu(MF_STRING, ", 0, 1, false},
    };
    for (const auto& [path, text] : sources.texts)
        for (const auto& call : calls) {
            const std::string strCall = call.pszCall;
            for (size_t pos = text.find(strCall); pos != std::string::npos; pos = text.find(strCall, pos + 1)) {
                const std::vector<std::string> arguments = CallArguments(text, pos + strCall.size() - 1);
                if (arguments.size() <= call.nText)
                    continue;
                const long nCommand = sources.ValueOf(text, arguments[call.nCommand]);
                if (nCommand < 0)
                    continue; // a variable: a declaration, or a row of a table
                MenuText item{path.filename().string() + ": " + strCall + arguments[call.nText],
                              static_cast<UINT>(nCommand), std::u16string()};
                if (call.bStringId) {
                    const long nString = sources.ValueOf(text, arguments[call.nText]);
                    const char16_t* pszText = nString >= 0 ? res::FindString(static_cast<UINT>(nString)) : nullptr;
                    if (pszText == nullptr)
                        continue; // the check of the loaded texts names it
                    item.text = pszText;
                } else {
                    item.text = LiteralText(arguments[call.nText]);
                }
                texts.push_back(item);
            }
        }
    return texts;
}

// A key as menus name it ("Ctrl+Shift+H", "F5", "Num +", "Del"), as an accelerator's flags and
// key; false for a name this check does not know.
bool ParseKey(std::u16string name, uint8_t& nFlags, uint16_t& nKey)
{
    nFlags = res::kAccelVirtualKey;
    const struct
    {
        const char16_t* pszPrefix;
        uint8_t nFlag;
    } modifiers[] = {{u"Ctrl+", res::kAccelControl}, {u"Shift+", res::kAccelShift}, {u"Alt+", res::kAccelAlt}};
    for (bool bFound = true; bFound;) {
        bFound = false;
        for (const auto& modifier : modifiers)
            if (name.rfind(modifier.pszPrefix, 0) == 0) {
                name.erase(0, std::char_traits<char16_t>::length(modifier.pszPrefix));
                nFlags |= modifier.nFlag;
                bFound = true;
            }
    }
    const struct
    {
        const char16_t* pszName;
        uint16_t nKey;
    } named[] = {{u"Enter", 0x0D},  {u"Esc", 0x1B},       {u"Del", 0x2E},   {u"Delete", 0x2E}, {u"Ins", 0x2D},
                 {u"Insert", 0x2D}, {u"Backspace", 0x08}, {u"Num +", 0x6B}, {u"Num -", 0x6D}};
    for (const auto& key : named)
        if (name == key.pszName) {
            nKey = key.nKey;
            return true;
        }
    if (name.size() == 1 && ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'0' && name[0] <= u'9'))) {
        nKey = name[0];
        return true;
    }
    if (name.size() >= 2 && name[0] == u'F') {
        const std::string digits(name.begin() + 1, name.end());
        if (IsNumber(digits) && std::stoi(digits) >= 1 && std::stoi(digits) <= 24) {
            nKey = static_cast<uint16_t>(0x70 + std::stoi(digits) - 1);
            return true;
        }
    }
    return false;
}

TEST(CommandTextsTest, TheKeyAMenuItemNamesGivesItsCommand)
{
    // Keys that a window takes itself, before or instead of the frame's accelerators, with the
    // command their item gives.
    const struct
    {
        const char16_t* pszKey;
        UINT nCommand;
        const char* pszHandler;
    } handledKeys[] = {
        {u"F1", 57666, "the frame asks for help before its accelerator gives Help"},
        {u"Enter", 4124, "the list and the map edit the selection"},
        {u"Del", 4120, "the list and the map delete the selection"},
        {u"Delete", 4120, "the list and the map delete the selection"},
        {u"Esc", 0, "an open menu closes"},
        {u"Ctrl+F4", 0xF060, "the MDI frame closes the active window, as its system menu does"},
        {u"F3", 4673, "the map places a waypoint at the coordinates asked for"},
        {u"O", 4461, "the map shows the street map"},
        {u"A", 4462, "the map shows the aerial photo"},
        {u"Q", 4460, "the map shows the white background"},
        {u"M", 4180, "the map's tool letters"},
        {u"Z", 4206, "the map's tool letters"},
        {u"S", 4194, "the map's tool letters"},
        {u"W", 4204, "the map's tool letters"},
        {u"R", 4188, "the map's tool letters"},
        {u"K", 4202, "the map's tool letters"},
    };
    const res::AcceleratorResource* pKeys = res::FindAcceleratorTable(1000);
    ASSERT_NE(pKeys, nullptr);
    const std::vector<MenuText> texts = MenuTexts();
    int nChecked = 0;
    for (const MenuText& item : texts) {
        const size_t nTab = item.text.find(u'\t');
        if (nTab == std::u16string::npos)
            continue;
        const std::u16string key = item.text.substr(nTab + 1, item.text.find(u'\n') - nTab - 1);
        const std::string strKey = AfxStringToUtf8(CString(key.c_str()));
        const std::string strItem = AfxStringToUtf8(CString(item.text.c_str()));
        ++nChecked;
        uint8_t nFlags = 0;
        uint16_t nKey = 0;
        if (!ParseKey(key, nFlags, nKey)) {
            ADD_FAILURE() << item.where << ": \"" << strItem << "\" names an unknown key";
            continue;
        }
        bool bHandled = false;
        for (const auto& handled : handledKeys)
            bHandled = bHandled || (key == handled.pszKey && item.nCommand == handled.nCommand);
        if (bHandled)
            continue;
        const res::AcceleratorRecord* pAccelerator = nullptr;
        for (size_t i = 0; i < pKeys->entryCount; ++i)
            if (pKeys->entries[i].flags == nFlags && pKeys->entries[i].key == nKey)
                pAccelerator = &pKeys->entries[i];
        if (pAccelerator == nullptr) {
            ADD_FAILURE() << item.where << ": \"" << strItem << "\" names " << strKey
                          << ", which neither the keys nor a window give";
            continue;
        }
        EXPECT_EQ(pAccelerator->command, item.nCommand)
            << item.where << ": \"" << strItem << "\" gives " << item.nCommand << ", but " << strKey << " gives "
            << pAccelerator->command;
    }
    // The scan reads the menus as the sources build them; finding few means it no longer does.
    EXPECT_GT(nChecked, 40) << nChecked;
}

} // namespace
