// Every command that the program's windows, views, document and application handle has its
// name for the message log and its prompt in the string table, wherever its way in is built.
#include "document/TerraDoc.h"
#include "foundation/MessageLog.h"
#include "lists/BaseListView.h"
#include "mapview/MapView.h"
#include "res/Resources.h"
#include "shell/QuorvelApp.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/QuorvelView.h"
#include "shell/SolvantricMDIChildWnd.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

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

// The units pane's menu, which the frame builds when the pane is double-clicked.
const UINT kUnitsPaneMenu[] = {7100, 7101, 7102, 7103, 7104, 7105, 7106, 7107, 7108, 7109, 7110, 7111, 5566};

TEST(CommandTextsTest, EveryHandledCommandHasANameAndAPrompt)
{
    // Commands the name table leaves without a row; they log their number, as do the quick
    // selections of a coordinate format, a unit or a layer.
    const std::set<UINT> unnamed = {2134, 2983, 4018, 4403, 4465, 4466, 4467, 4597, 4598, 4599, 5718, 5875, 5968, 5969};
    // The tool range is mapped whole; these of its ids are tools of scanned maps, shapes, notes
    // and stamps that this program does not have, and their update handler greys them.
    const std::set<UINT> toolsNotOffered = {4174, 4175, 4176, 4177, 4178, 4179, 4181, 4183, 4184,
                                            4185, 4186, 4187, 4189, 4190, 4191, 4192, 4193, 4195,
                                            4196, 4197, 4198, 4199, 4200, 4201, 4203, 4205};
    auto isQuickSelect = [](UINT nID) { return nID >= 7000 && nID <= 7499; };
    // The list's "Clear" link is a static control whose click arrives like a command.
    const std::set<UINT> controlClicks = {3053};
    std::map<UINT, std::string> ids = HandledCommands();
    ASSERT_GT(ids.size(), 50u);
    for (UINT nID : kUnitsPaneMenu)
        ids.emplace(nID, "the units pane's menu");
    for (const auto& [nID, where] : ids) {
        // The framework's own commands and the system commands carry the framework's texts.
        if (nID >= 0xE000 || toolsNotOffered.count(nID) || controlClicks.count(nID))
            continue;
        const std::string name = AfxStringToUtf8(GetCommandName(nID));
        if (unnamed.count(nID) == 0 && !isQuickSelect(nID)) {
            EXPECT_NE(name, std::to_string(nID)) << nID << " of " << where << " has no name";
        }
        // The string loader gives the quick selections of formats and layers a text of their own.
        if (isQuickSelect(nID) && (nID < 7100 || nID > 7134))
            continue;
        const char16_t* pszText = res::FindString(nID);
        EXPECT_TRUE(pszText != nullptr && pszText[0] != u'\n' && pszText[0] != 0)
            << nID << " (" << name << ") of " << where << " has no prompt";
    }
}

TEST(CommandTextsTest, TheUnitsPaneMenusTextsExist)
{
    const UINT texts[] = {2552, 2553, 2554, 2555, 1354, 2150, 2152, 2164, 2551, 2058, 5567};
    for (UINT nID : texts)
        EXPECT_NE(res::FindString(nID), nullptr) << nID;
}

} // namespace
