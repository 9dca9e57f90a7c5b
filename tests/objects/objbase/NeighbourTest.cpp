/*
 * Checks column sets, shortcut menus and the GPX text of line labels. A column set holds an
 * ordered list of offered ids and knows which are visible; lookups by position or name go through
 * that list. A menu is filled item by item and shown through the shell, and the chosen command is
 * then routed. Line labels are written as XML under a parent element, while a mask tells which
 * namespaces were used.
 */
#include "ObjectDoubles.h"
#include "common/TestSupport.h"

#include "columns/Column.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/MessageLog.h"
#include "foundation/XMLUtils.h"

using namespace MSXML2;

namespace {
class CThreeColumns : public CColumn
{
public:
    CThreeColumns() : CColumn(3)
    {
        static const int kIds[] = {0, 47, 12};
        SetOfferedColumns(kIds, 3);
        m_strName = _T("Track");
    }
    void SetDefaultColumns() override
    {
        // 47 is switched on before 0, so the order read back later, 0 then 47, is not the order of
        // the calls.
        SetColumnVisible(47, true);
        SetColumnVisible(0, true);
    }
};
} // namespace

TEST(ColumnKeyNames, StableNamesOfEveryId)
{
    struct Case
    {
        int id;
        const char* name;
    } cases[] = {
        {0, "Label"},           {5, "Unknown Column"},         {13, "Distance To Active Point"},
        {20, "# Segments"},     {45, "Display on GPS"},        {47, "Track Num Trackpoints"},
        {59, "Photo Title"},    {97, "Trackpoint Delta Time"}, {145, "Camera Zone"},
        {146, "Pro Data A"},    {171, "Pro Data Z"},           {172, "NONE"},
        {-1, "Unknown Column"}, {173, "Unknown Column"},
    };
    // 172 is the NONE id; ids above it or below 0 are unknown, and so is 5 inside the range. The
    // Pro Data names run from A at 146 to Z at 146 + 25 = 171.
    for (const Case& c : cases)
        EXPECT_EQ(c.name, U8(CColumn::GetColumnKeyName(c.id))) << c.id;
}

class ColumnTest : public ObjectTest
{};

TEST_F(ColumnTest, VisibilityFollowsTheOfferedOrder)
{
    CThreeColumns set;
    EXPECT_EQ(3, set.GetColumnCount());
    // A position outside the list gives 172, the NONE id, and no error.
    EXPECT_EQ(172, set.GetColumnIdAt(3));
    set.SetDefaultColumns();
    EXPECT_EQ(2, set.GetVisibleCount());
    EXPECT_EQ(0, set.GetVisibleColumnId(0));
    EXPECT_EQ(47, set.GetVisibleColumnId(1));
    EXPECT_EQ(172, set.GetVisibleColumnId(2));
    EXPECT_EQ(172, set.GetVisibleColumnId(-1));
    EXPECT_FALSE(set.SetColumnVisible(0, true)); // no change, no double count
    EXPECT_EQ(2, set.GetVisibleCount());
    EXPECT_TRUE(set.SetColumnVisible(0, false));
    EXPECT_EQ(1, set.GetVisibleCount());
    EXPECT_FALSE(set.IsColumnVisible(0));
    // 31 is not offered. A repeated setting just returns false, but this is reported and thrown,
    // and the count stays.
    EXPECT_AFX_THROW(set.SetColumnVisible(31, true), CInternalErrorException*);
    EXPECT_EQ(1, set.GetVisibleCount());
    EXPECT_EQ(1u, reports.size());
}

TEST_F(ColumnTest, KeyNamesFindTheirColumnsWithoutCase)
{
    CThreeColumns set;
    EXPECT_EQ(47, set.FindColumnByKeyName(_T("track num TRACKPOINTS"), 0));
    // The second argument is the result for a name that finds nothing, an empty one included.
    EXPECT_EQ(98, set.FindColumnByKeyName(_T(""), 98));
    EXPECT_EQ(98, set.FindColumnByKeyName(_T("Symbol"), 98)); // a name the set does not offer
}

TEST_F(ColumnTest, TheShortcutMenuRoutesTheChosenCommandAndRecordsItsHelp)
{
    CRecordingShell shell;
    CSolvantricMenu menu;
    menu.AppendMenuText(4124, _T("&Edit"));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenuString(4120, 4767);
    // With no command chosen the result is 0 and nothing is routed, but the shell has still
    // recorded the menu.
    EXPECT_EQ(0u, menu.DoPopupMenu(CPoint(1, 2)));
    EXPECT_TRUE(shell.routed.empty());
    shell.chosenCommand = 4124;
    EXPECT_EQ(4124u, menu.DoPopupMenu(CPoint(1, 2)));
    EXPECT_EQ((std::vector<UINT>{4124}), shell.routed);
    ASSERT_EQ(2u, shell.menus.size());
    EXPECT_TRUE(shell.menus[0][1].bSeparator);
    EXPECT_EQ("&Delete Note\tDelete", U8(shell.menus[0][2].strText));
    CString strTitle;
    ASSERT_TRUE(app.GetMessageLog().GetLastCommandHelpMenu(1, strTitle));
    EXPECT_NE(std::string::npos, U8(strTitle).find("Shortcut Menus"));
}

TEST_F(ColumnTest, WithoutAShellMenusChooseNothing)
{
    // No recording shell exists in this test, and showing the menu then gives 0, the same as no
    // choice.
    CSolvantricMenu menu;
    menu.AppendCancelUndoRedo();
    EXPECT_EQ(4u, menu.GetItems().size());
    EXPECT_EQ(0u, menu.DoPopupMenu(CPoint(0, 0)));
}

// ---- Line labels -----------------------------------------------------------------------

class LineLabelTest : public XmlObjectTest
{};

TEST_F(LineLabelTest, APointAndTheLabelText)
{
    const std::string overlay = Ns(GPX_NS_OVERLAY);
    EXPECT_TRUE(StoreGPXLineLabel(xml, parent, nullptr, true, 46.5, 7.25, _T("Ridge"), 3, &mask, error));
    // Without a point and with empty text the label element is still written, holding nothing.
    EXPECT_TRUE(StoreGPXLineLabel(xml, parent, nullptr, false, 0, 0, _T(""), 3, &mask, error));
    EXPECT_EQ("<p><label" + overlay +
                  ">\r\n"
                  "<point lat=\"46.50000000\" lon=\"7.25000000\"/>\r\n"
                  "<label_text>Ridge</label_text>\r\n"
                  "</label>\r\n"
                  "<label" +
                  overlay +
                  ">\r\n</label>\r\n"
                  "</p>",
              Xml());
    EXPECT_EQ(GPX_NS_OVERLAY, mask);
}

TEST_F(LineLabelTest, AnOutOfRangePointIsWrittenAndFails)
{
    // The range check does not stop the writing: the element stays under the parent, and only the
    // result and the error text tell of the failure.
    EXPECT_FALSE(StoreGPXLineLabel(xml, parent, nullptr, true, 91, 7.25, _T("Ridge"), 3, &mask, error));
    EXPECT_EQ("91.000000 is not a valid latitude.", U8(error));
    EXPECT_NE(std::string::npos, Xml().find("lat=\"91.00000000\""));
}

TEST_F(LineLabelTest, TheTextStyleIsWrittenExceptForTheDefaultSize)
{
    const std::string overlay = Ns(GPX_NS_OVERLAY);
    const std::string style = Ns(GPX_NS_STYLE);
    StoreGPXLineLabel(xml, parent, nullptr, false, 0, 0, _T("A"), 3, &mask, error);
    EXPECT_EQ(GPX_NS_OVERLAY, mask);
    // Size 3 leaves out the text element and its namespace bit; 7 is written as 4.763 and brings
    // in the style bit.
    StoreGPXLineLabel(xml, parent, nullptr, false, 0, 0, _T("B"), 7, &mask, error);
    EXPECT_EQ("<p><label" + overlay +
                  ">\r\n"
                  "<label_text>A</label_text>\r\n"
                  "</label>\r\n"
                  "<label" +
                  overlay +
                  ">\r\n"
                  "<label_text>B</label_text>\r\n"
                  "<text" +
                  style +
                  ">\r\n<font>\r\n<size>4.763</size>\r\n</font>\r\n</text>\r\n"
                  "</label>\r\n"
                  "</p>",
              Xml());
    EXPECT_EQ(GPX_NS_OVERLAY | GPX_NS_STYLE, mask);
}
