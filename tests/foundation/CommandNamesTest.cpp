#include "foundation/MessageLog.h"
#include "res/MenuResources.h"
#include "res/ToolbarResources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct NameCase
{
    UINT nID;
    const char* pszName;
};

std::string NameOf(UINT nID)
{
    return AfxStringToUtf8(GetCommandName(nID));
}

TEST(CommandNamesTest, NamesIdsExactly)
{
    const NameCase cases[] = {
        {0, ""},
        {1, "OK"},
        {2, "Cancel"},
        {1045, "AnErrorOccurred"},
        {4011, "ViewCameraOnMap"},
        {4084, "SendMap"},
        {5029, "OpenGPX"},
        {5960, "ImportDXFLocalOrigin"},
        {6021, "ListTrkpts"},
        {6022, "ListLegs"},
        // Rows whose ids the commands of the menus, lists and views fix.
        {4014, "ClearActive"},
        {4036, "GPXInfo"},
        {4595, "ListLogs"},
        {4596, "ListBugs"},
        {5719, "PhotoViewer"},
        {5721, "AddPhotos"},
        {5796, "LogCache"},
        {5797, "ImportGeocaches"},
        {5894, "PasteExcel"},
        {5926, "ViewGeocacheOnline"},
        // The track, zoom and import commands between them.
        {4586, "Join"},
        {4600, "Profile"},
        {4604, "Reverse"},
        {4605, "Simplify"},
        {4606, "Split"},
        {4674, "ZoomExtent"},
        {4679, "ZoomReset"},
        {5798, "Merge"},
        {5889, "ImportKML"},
        // Commands that have no row.
        {4018, "4018"},
        {4403, "4403"},
        {5718, "5718"},
        {57600, "New"},
        {57601, "Open"},
        {57604, "SaveAs"},
        {57605, "PageSetup"},
        {57609, "PrintPrev"},
        {57610, "UpdateFile"},
        {57613, "NewFrame"},
        {57616, "OpenMRU"},
        {57631, "OpenMRU"},
        {57632, "Clear"},
        {57635, "Cut"},
        {57643, "Undo"},
        {57644, "Redo"},
        {57648, "NewWindow"},
        {57664, "About"},
        {57665, "Exit"},
        {57680, "NextPane"},
        {57681, "PrevPane"},
        {61536, "Close"},
        // No row: the id in decimal.
        {57614, "57614"},
        {57615, "57615"},
        {61537, "61537"},
        {61600, "61600"},
        {3, "3"},
        // A save arriving from an accelerator carries notification code 1 above the id.
        {57603 + 65536, "123139"},
        {0xFFFFFFFFu, "-1"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(NameOf(c.nID), c.pszName) << c.nID;
}

TEST(CommandNamesTest, SharedNamesNameEveryOneOfTheirIds)
{
    const NameCase cases[] = {
        {57666, "Help"},         {57667, "Help"},        {57668, "Help"},        {57669, "Help"},
        {57670, "Help"},         {57671, "Help"},        {5864, "Help"},         {6007, "HelpLastCmd"},
        {6008, "HelpLastCmd"},   {6009, "HelpLastCmd"},  {6010, "HelpLastCmd"},  {6011, "HelpLastCmd"},
        {57637, "Paste"},        {57638, "Paste"},       {57639, "Paste"},       {4576, "Close"},
        {57602, "Close"},        {57607, "Print"},       {57608, "Print"},       {5557, "SaveCols"},
        {6076, "SaveCols"},      {5795, "CheckNewVers"}, {5865, "CheckNewVers"}, {4083, "ExportImg"},
        {5854, "ExportImg"},     {5588, "ImportCSV"},    {5892, "ImportCSV"},    {4585, "Find"},
        {57636, "Find"},         {4399, "SelectAll"},    {57642, "SelectAll"},   {5593, "Save"},
        {57603, "Save"},         {5820, "PrintSetup"},   {57606, "PrintSetup"},  {4016, "ProjectWpt"},
        {4601, "ProjectWpt"},    {4402, "SetActivePt"},  {4404, "SetActivePt"},  {4672, "NewWpt"},
        {4673, "NewWpt"},        {5709, "FindAddr"},     {5710, "FindAddr"},     {4050, "GPSReceiveAll"},
        {4730, "GPSReceiveAll"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(NameOf(c.nID), c.pszName) << c.nID;
    for (UINT id = 57617; id < 57631; ++id)
        EXPECT_EQ(NameOf(id), "OpenMRU") << id;
}

// The empty name tells the command routing to skip the append; a missing row would log the
// id instead.
TEST(CommandNamesTest, EmptyNamesAreRowsNotMissingIds)
{
    const UINT emptyIds[] = {0,     57612, 57640, 57641, 57649, 57650, 57651, 57652, 57653, 61440, 61456, 61472,
                             61488, 61504, 61520, 61552, 61568, 61584, 61696, 61712, 61728, 61744, 61760, 61776};
    for (UINT id : emptyIds)
        EXPECT_TRUE(GetCommandName(id).IsEmpty()) << id;
}

// Every id up to the system commands, so that a missing or doubled row shows as a wrong
// number of rows or names.
TEST(CommandNamesTest, TableHasAllItsRowsAndNames)
{
    int nRows = 0;
    int nEmpty = 0;
    std::set<std::string> names;
    for (UINT id = 0; id < 0x10000; ++id) {
        const std::string name = NameOf(id);
        if (name == std::to_string(id))
            continue;
        ++nRows;
        if (name.empty())
            ++nEmpty;
        else
            names.insert(name);
    }
    EXPECT_EQ(nRows, 318);
    EXPECT_EQ(nEmpty, 24);
    EXPECT_EQ(names.size(), 251u);
}

// The command routing logs each command by its name; a command of the program's menus, keys
// or toolbar that has no row would be logged as a bare number. The table leaves a few
// commands without a row: the application's About, the map view's Set Active Point at the
// cursor, the trackpoint, shape point and route waypoint lists, the special offers, Get
// Help, the Window menu's three map views and the geocache page's printing.
TEST(CommandNamesTest, EveryMenuKeyAndToolbarCommandHasAName)
{
    const std::set<UINT> unnamed = {4018, 4403, 4465, 4466, 4467, 4597, 4598, 4599, 5718, 5875, 5969};
    std::set<UINT> ids;
    for (size_t m = 0; m < res::kProgramMenuCount; ++m) {
        const res::MenuResource& menu = res::kProgramMenus[m];
        for (size_t i = 0; i < menu.itemCount; ++i) {
            const res::MenuItemRecord& item = menu.items[i];
            if ((item.flags & (res::kMenuPopup | res::kMenuSeparator)) == 0)
                ids.insert(item.id);
        }
    }
    for (size_t t = 0; t < res::kProgramAcceleratorCount; ++t) {
        const res::AcceleratorResource& table = res::kProgramAccelerators[t];
        for (size_t i = 0; i < table.entryCount; ++i)
            ids.insert(table.entries[i].command);
    }
    const res::ToolbarResource* pToolbar = res::FindToolbar(res::kMainToolbar);
    ASSERT_NE(pToolbar, nullptr);
    for (size_t i = 0; i < pToolbar->commandCount; ++i)
        if (pToolbar->commands[i] != 0)
            ids.insert(pToolbar->commands[i]);
    ASSERT_FALSE(ids.empty());
    for (UINT id : ids) {
        const bool bNamed = NameOf(id) != std::to_string(id);
        EXPECT_EQ(bNamed, unnamed.count(id) == 0) << id << " " << NameOf(id);
    }
}

} // namespace
