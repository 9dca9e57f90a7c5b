#include "controls/IDCombo.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kComboId = 1700;
// Ids of texts that the string table holds, and one that it does not.
constexpr int kCoordinateFormat = 1014;
constexpr int kCoordinates = 1015;
constexpr int kDistance = 1016;
constexpr int kMissingText = 64999;

class IdCombo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(TakeOver(combo, _T("ComboBox"), _T(""), CBS_DROPDOWNLIST | WS_VSCROLL, CRect(10, 10, 90, 40),
                             &parent, kComboId));
    }

    CFieldsParent parent;
    CIDCombo combo;
};

TEST_F(IdCombo, FillsFromTheStringTableAndFindsTheItemOfAText)
{
    const IDComboItem items[] = {{kCoordinateFormat, 7}, {kCoordinates, 8}, {kDistance, 9}, {0, 0}};
    EXPECT_EQ(combo.AddItems(items, kCoordinates), 1);
    ASSERT_EQ(combo.GetCount(), 3);
    CString strText;
    combo.GetLBText(2, strText);
    EXPECT_EQ(strText, CString(_T("Distance to Active Point")));
    EXPECT_EQ(combo.GetItemData(2), 9u);
    // It selects nothing of itself.
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.GetSelectedId(), 0);

    const IDComboItem more[] = {{kDistance, 10}, {0, 0}};
    EXPECT_EQ(combo.AddItems(more, 0), -1) << "no text to find";
    EXPECT_EQ(combo.AddItems(more, kMissingText), -1) << "a text that no record has";
}

TEST_F(IdCombo, AMissingTextStopsTheFillAndKeepsWhatCameBefore)
{
    const IDComboItem items[] = {{kCoordinateFormat, 1}, {kMissingText, 2}, {kDistance, 3}, {0, 0}};
    EXPECT_EQ(combo.AddItems(items, kCoordinateFormat), -1);
    ASSERT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(combo.GetItemData(0), 1u);
    EXPECT_EQ(combo.AddItem(IDComboItem{kMissingText, 5}), -1);
}

TEST_F(IdCombo, SelectsAndReadsById)
{
    for (const auto& [text, id] : {std::pair{_T("North"), 4}, {_T("East"), 6}, {_T("East again"), 6}}) {
        const int nIndex = combo.AddString(text);
        combo.SetItemData(nIndex, static_cast<DWORD_PTR>(id));
    }
    struct Case
    {
        int id;
        int index;
        int selected;
    };
    const Case cases[] = {
        {6, 1, 6}, // two items with one id: the first
        {4, 0, 4},
        {99, -1, 0}, // no item carries it: the selection goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(combo.SelectById(c.id), c.index);
        EXPECT_EQ(combo.GetCurSel(), c.index);
        EXPECT_EQ(combo.GetSelectedId(), c.selected);
    }
}

TEST_F(IdCombo, TheListWidensToItsLongestItem)
{
    const CString strLong = _T("A text far longer than the box it is shown in");
    combo.AddString(_T("Short"));
    combo.AddString(strLong);
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kComboId, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo.m_hWnd));

    CClientDC dc(&combo);
    dc.SelectObject(combo.GetFont());
    const int nExpected =
        dc.GetTextExtent(strLong).cx + ::GetSystemMetrics(SM_CXVSCROLL) + dc.GetTextExtent(CString(_T("0"))).cx;
    EXPECT_EQ(combo.GetDroppedWidth(), nExpected);
    EXPECT_GT(combo.GetDroppedWidth(), 80);
    // The notice is the box's own.
    EXPECT_TRUE(parent.m_messages.empty());
}

} // namespace
