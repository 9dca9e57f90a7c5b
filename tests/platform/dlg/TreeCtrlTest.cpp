/*
 * Checks a tree control's order, texts, item data and selection notices, and the text colour of a
 * subclassed static label. In the tree tests a host window is the parent and records each
 * selection change as a pair of item data, so expected results are written with the small numbers
 * passed to Add. The label test copies what the label paints into a bitmap and counts the red
 * pixels.
 */
#include "afx/afxwin.h"
#include "controls/XColorStatic.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the tree's selection notices.
class CTreeHost : public CWnd
{
public:
    std::vector<std::pair<LPARAM, LPARAM>> changes; // old and new item data

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Notices begin with an NMHDR, so the code can be read before the kind is known; the item
        // fields are read only for TVN_SELCHANGED.
        auto* pNM = reinterpret_cast<NMTREEVIEW*>(lParam);
        if (pNM->hdr.code == TVN_SELCHANGED)
            changes.emplace_back(pNM->itemOld.lParam, pNM->itemNew.lParam);
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
};

class TreeCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateEx(0, nullptr, _T("host"), WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        // Needs the host window to exist, since the tree sends its notices to this parent.
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASLINES, CRect(0, 0, 200, 150), &host, 2210));
    }
    void TearDown() override
    {
        tree.DestroyWindow();
        host.DestroyWindow();
    }
    HTREEITEM Add(LPCTSTR text, DWORD_PTR data, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST)
    {
        HTREEITEM h = tree.InsertItem(text, parent, after);
        tree.SetItemData(h, data);
        return h;
    }
    // Lists the item data with each parent before its children, using only the control's child,
    // sibling and parent links, so a wrong link shows up as a wrong order.
    std::vector<DWORD_PTR> Walk()
    {
        std::vector<DWORD_PTR> order;
        std::vector<HTREEITEM> stack;
        for (HTREEITEM h = tree.GetRootItem(); h;) {
            order.push_back(tree.GetItemData(h));
            if (HTREEITEM child = tree.GetChildItem(h)) {
                h = child;
                continue;
            }
            // Climbs from an item without children until an item has a next sibling. In the first
            // test Sweden, Europe and World are each last in their row, so after 4 the climb ends
            // in null and the loop stops.
            while (h && !tree.GetNextSiblingItem(h))
                h = tree.GetParentItem(h);
            h = h ? tree.GetNextSiblingItem(h) : nullptr;
        }
        return order;
    }

    CTreeHost host;
    CTreeCtrl tree;
};

TEST_F(TreeCtrl, ItemsKeepTheirPlaceTextAndData)
{
    HTREEITEM world = Add(_T("World"), 1);
    HTREEITEM europe = Add(_T("Europe"), 2, world);
    Add(_T("Sweden"), 4, europe);
    // Goes ahead of Europe although it is added later; Norway does the same to Sweden, and Denmark
    // is put right behind Norway. That gives 1, 3, 2, 5, 6, 4.
    Add(_T("Asia"), 3, world, TVI_FIRST);
    HTREEITEM norway = Add(_T("Norway"), 5, europe, TVI_FIRST);
    Add(_T("Denmark"), 6, europe, norway);
    EXPECT_EQ(Walk(), (std::vector<DWORD_PTR>{1, 3, 2, 5, 6, 4}));
    EXPECT_EQ(tree.GetCount(), 6u);
    EXPECT_EQ(tree.GetItemText(norway), CString(_T("Norway")));
    EXPECT_EQ(tree.GetParentItem(norway), europe);
    EXPECT_EQ(tree.GetParentItem(world), nullptr);
    EXPECT_TRUE(tree.SetItemText(norway, _T("Norge")));
    EXPECT_EQ(tree.GetItemText(norway), CString(_T("Norge")));
}

TEST_F(TreeCtrl, SelectingTellsTheParentAndDeletedItemsNameNothing)
{
    HTREEITEM world = Add(_T("World"), 1);
    HTREEITEM europe = Add(_T("Europe"), 2, world);
    HTREEITEM sweden = Add(_T("Sweden"), 4, europe);
    EXPECT_TRUE(tree.SelectItem(europe));
    EXPECT_TRUE(tree.SelectItem(sweden));
    EXPECT_EQ(tree.GetSelectedItem(), sweden);
    // With nothing selected before, the old item's data is 0; the second change goes from Europe
    // to Sweden.
    EXPECT_EQ(host.changes, (std::vector<std::pair<LPARAM, LPARAM>>{{0, 2}, {2, 4}}));
    // Takes the selected child Sweden along, so the count drops from 3 to 1.
    EXPECT_TRUE(tree.DeleteItem(europe));
    EXPECT_EQ(tree.GetCount(), 1u);
    // The handle now names a deleted item. The control must answer 0 and not the former 4, and
    // refuse to select or delete it.
    EXPECT_EQ(tree.GetItemData(sweden), DWORD_PTR(0));
    EXPECT_FALSE(tree.SelectItem(sweden));
    EXPECT_FALSE(tree.DeleteItem(sweden));
    EXPECT_EQ(tree.GetChildItem(world), nullptr);
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

// The red pixels of a coloured label as it first paints (a window DC of a hidden window
// keeps the first picture it took, so each label is looked at once).
int RedPixelsOfLabel(COLORREF color, bool bSetColor)
{
    CWnd host;
    // The -1 fails every check made on the result, so a missing window cannot pass for a label
    // without red.
    if (!host.CreateEx(0, nullptr, _T("host"), WS_POPUP, 0, 0, 200, 60, nullptr, nullptr))
        return -1;
    CStatic plain;
    plain.Create(_T("WWWW"), WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(0, 0, 120, 30), &host, 3080);
    // Lets go of the window without destroying it, so that SubclassDlgItem can attach the label
    // object to it.
    plain.Detach();
    CXColorStatic label;
    // Done before the label is attached, so that its first paint already has the colour. Without
    // the call the label keeps its default, which is a case of its own.
    if (bSetColor)
        label.SetTextColor(color, FALSE);
    label.SubclassDlgItem(3080, &host);
    CClientDC screen(&label);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(120, 30, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.BitBlt(0, 0, 120, 30, &screen, 0, 0, SRCCOPY);
    int n = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x) {
            const COLORREF cr = dc.GetPixel(x, y);
            // Adds 1 for a clearly red pixel. Pure red (255, 0, 0) counts, while an edge pixel
            // half mixed with white, about (255, 128, 128), does not.
            n += GetRValue(cr) > 160 && GetGValue(cr) < 80 && GetBValue(cr) < 80;
        }
    // The bitmap must be out of the DC before it is deleted, and both are destroyed when the
    // function ends.
    dc.SelectObject(pOld);
    label.DestroyWindow();
    host.DestroyWindow();
    return n;
}

TEST(ColourStatic, TheTextTakesTheColourItIsGiven)
{
    EXPECT_EQ(RedPixelsOfLabel(0, false), 0);
    EXPECT_GT(RedPixelsOfLabel(RGB(255, 0, 0), true), 0);
    EXPECT_EQ(RedPixelsOfLabel(RGB(0, 0, 0), true), 0);
}

} // namespace
