/*
 * Feeds hand-made NMLVCUSTOMDRAW records straight to CustomDrawStage, without creating a list
 * window. CHookedList answers the hooks from public members that a test sets beforehand, and Stage
 * builds the record for one drawing stage. The first test checks the CDRF flags returned for
 * single stages; the second takes one list and one device context through pre-paint and post-paint
 * to see that the row's font is selected and put back.
 */
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "common/TestSupport.h"
#include "controls/ListCtrlWithCustomDraw.h"

#include <gtest/gtest.h>

namespace {

// Hooks switched on one by one.
class CHookedList : public CListCtrlWithCustomDraw
{
public:
    bool m_bControlPostPaint = false;
    bool m_bItemNotify = false;
    bool m_bDrawControl = false;
    bool m_bSubItemNotify = false;
    bool m_bItemPostPaint = false;
    bool m_bDrawItem = false;
    // The fonts are borrowed from the test. Null means that the row or cell has no font of its
    // own, and then no post-paint is asked for.
    CFont* m_pItemFont = nullptr;
    CFont* m_pSubItemFont = nullptr;
    COLORREF m_clrItemBack = CLR_DEFAULT;
    int m_nDrawnAfter = 0;

protected:
    bool QueryControlPostPaint() override { return m_bControlPostPaint; }
    bool QueryItemNotify() override { return m_bItemNotify; }
    bool QueryDrawControl() override { return m_bDrawControl; }
    bool DrawControl(CDC*) override { return true; }
    bool QuerySubItemNotify(int, UINT, LPARAM) override { return m_bSubItemNotify; }
    bool QueryItemPostPaint(int, UINT, LPARAM) override { return m_bItemPostPaint; }
    bool QueryDrawItem(int, UINT, LPARAM) override { return m_bDrawItem; }
    bool DrawItemCustom(CDC*, int, UINT, LPARAM) override { return true; }
    CFont* GetItemFont(int, UINT, LPARAM) override { return m_pItemFont; }
    CFont* GetSubItemFont(int, int, UINT, LPARAM) override { return m_pSubItemFont; }
    // Only row 1 has a colour, and that is the row Stage puts into the record. A wrong row number
    // passed to the hook would give CLR_DEFAULT and show up in the second test.
    COLORREF GetItemBackColor(int nItem, UINT, LPARAM) override { return nItem == 1 ? m_clrItemBack : CLR_DEFAULT; }
    // On for every list here, yet the row without other hooks is expected to answer
    // CDRF_DODEFAULT. Drawing after the row therefore does not ask for the post-paint stage by
    // itself.
    bool QueryDrawItemAfter() override { return true; }
    bool DrawItemAfter(CDC*, int, UINT, LPARAM) override
    {
        ++m_nDrawnAfter;
        return true;
    }
};

// The remaining fields are zero. The two colours are odd values on purpose: if a hook's answer is
// written into the record, the change can be seen.
NMLVCUSTOMDRAW Stage(DWORD dwStage, HDC hDC)
{
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = dwStage;
    cd.nmcd.hdc = hDC;
    cd.nmcd.dwItemSpec = 1;
    cd.clrText = RGB(1, 1, 1);
    cd.clrTextBk = RGB(2, 2, 2);
    return cd;
}

TEST(CustomDrawList, EachStageAnswersWhatItsHooksAskFor)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(120, _T("Sans")));

    // One row of the table is a stage, the hooks to switch on and the flags expected in return. A
    // font expects CDRF_NOTIFYPOSTPAINT although no post-paint hook is set, because the old font
    // can be selected back only at that later stage.
    struct Case
    {
        const char* name;
        DWORD stage;
        // A plain function pointer, so the lambdas cannot capture anything; the font is handed to
        // them as an argument.
        void (*set)(CHookedList&, CFont*);
        LRESULT expected;
    } cases[] = {
        {"no hooks: list", CDDS_PREPAINT, [](CHookedList&, CFont*) {}, CDRF_DODEFAULT},
        {"no hooks: row", CDDS_ITEMPREPAINT, [](CHookedList&, CFont*) {}, CDRF_DODEFAULT},
        {"no hooks: cell", CDDS_ITEMPREPAINT | CDDS_SUBITEM, [](CHookedList&, CFont*) {}, CDRF_DODEFAULT},
        {"rows asked for", CDDS_PREPAINT, [](CHookedList& l, CFont*) { l.m_bItemNotify = true; }, CDRF_NOTIFYITEMDRAW},
        {"list post-paint and own drawing", CDDS_PREPAINT,
         [](CHookedList& l, CFont*) {
             // Two hooks in one stage must have their flags combined: 0x10 for the post-paint and
             // 0x04 for skipping the default drawing give 0x14.
             l.m_bControlPostPaint = true;
             l.m_bDrawControl = true;
         },
         CDRF_NOTIFYPOSTPAINT | CDRF_SKIPDEFAULT},
        {"cells asked for", CDDS_ITEMPREPAINT, [](CHookedList& l, CFont*) { l.m_bSubItemNotify = true; },
         CDRF_NOTIFYSUBITEMDRAW},
        {"row drawn by the list's owner", CDDS_ITEMPREPAINT,
         [](CHookedList& l, CFont*) {
             l.m_bDrawItem = true;
             l.m_bItemPostPaint = true;
         },
         CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT},
        {"a row's font brings its post-paint", CDDS_ITEMPREPAINT, [](CHookedList& l, CFont* f) { l.m_pItemFont = f; },
         CDRF_NOTIFYPOSTPAINT},
        {"a cell's font brings its post-paint", CDDS_ITEMPREPAINT | CDDS_SUBITEM,
         [](CHookedList& l, CFont* f) { l.m_pSubItemFont = f; }, CDRF_NOTIFYPOSTPAINT},
        {"row after painting", CDDS_ITEMPOSTPAINT, [](CHookedList&, CFont*) {}, CDRF_DODEFAULT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each case, so that neither hooks nor a remembered font carry over from
        // the case before.
        CHookedList list;
        c.set(list, &font);
        NMLVCUSTOMDRAW cd = Stage(c.stage, dc.GetSafeHdc());
        EXPECT_EQ(list.CustomDrawStage(&cd), c.expected);
    }
}

TEST(CustomDrawList, ARowsFontIsSelectedBackAfterTheRow)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(140, _T("Sans")));
    // Handles are compared rather than CFont pointers, since GetCurrentFont may return a temporary
    // wrapper object.
    const HGDIOBJ hBefore = dc.GetCurrentFont()->GetSafeHandle();

    CHookedList list;
    list.m_pItemFont = &font;
    list.m_clrItemBack = RGB(200, 0, 0);
    NMLVCUSTOMDRAW pre = Stage(CDDS_ITEMPREPAINT, dc.GetSafeHdc());
    list.CustomDrawStage(&pre);
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), font.GetSafeHandle());
    // The hooks' colours go into the record.
    EXPECT_EQ(pre.clrTextBk, RGB(200, 0, 0));
    // No text colour hook is overridden, so the RGB(1, 1, 1) from Stage is replaced by the
    // default.
    EXPECT_EQ(pre.clrText, CLR_DEFAULT);

    // This record is a fresh one and carries nothing over from the pre-paint, so the font to put
    // back has to be remembered outside it. The list and the device context must be the same as
    // before.
    NMLVCUSTOMDRAW post = Stage(CDDS_ITEMPOSTPAINT, dc.GetSafeHdc());
    list.CustomDrawStage(&post);
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), hBefore);
    EXPECT_EQ(list.m_nDrawnAfter, 1);
    // Once only.
    list.CustomDrawStage(&post);
    // A post-paint without a pre-paint before it has no font to put back and must leave the
    // current one selected.
    EXPECT_EQ(dc.GetCurrentFont()->GetSafeHandle(), hBefore);
}

} // namespace
