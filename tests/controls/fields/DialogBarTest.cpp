/*
 * Tests that a dialog bar made from a template initialises itself, forwards its controls' commands
 * and fails cleanly without a template. The fixture registers a small template with an edit and a
 * button, then makes the parent. Initialisation is deferred: Create makes the controls, and
 * OnBarInit runs once messages are processed, after which the member's text appears in the edit.
 */
#include "afx/AfxCtrlStyles.h"
#include "common/TestSupport.h"
#include "controls/DialogBarEx.h"
#include "controls/fields/FieldsTestSupport.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

constexpr UINT kBarTemplate = 39001;
constexpr res::DialogControl kBarControls[] = {
    {u"Edit", u"", 1001, 4, 2, 80, 12, ES_AUTOHSCROLL | WS_TABSTOP, 0},
    {u"Button", u"Go", 1002, 90, 1, 30, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};
constexpr res::DialogTemplate kBarTemplates[] = {
    {kBarTemplate, u"", WS_CHILD, 0, u"Segoe UI", 9, 0, 0, 130, 16, kBarControls, std::size(kBarControls)},
};

class CNameBar : public CDialogBarEx
{
public:
    void OnBarInit() override
    {
        ++m_nInits;
        m_strName = _T("from the bar's initialisation");
    }
    // Ties the edit to m_strName; the test relies on this exchange running after OnBarInit.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1001, m_strName); }

    // If the exchange ran too early, this text would show in the edit.
    CString m_strName = _T("before");
    int m_nInits = 0;
};

// The control must exist, since the pointer from GetDlgItem is used without a check.
CString TextOf(CWnd& bar, int nId)
{
    CString text;
    bar.GetDlgItem(nId)->GetWindowText(text);
    return text;
}

class DialogBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        // Has to come before any Create, which looks the template up by its id.
        res::AddDialogTemplates(kBarTemplates, std::size(kBarTemplates));
        ASSERT_TRUE(parent.Make());
    }
    // A test's bar is a local and is gone by now, so the parent is destroyed last.
    void TearDown() override { parent.DestroyWindow(); }
    CFieldsParent parent;
};

TEST_F(DialogBar, ShowsItsMembersOnceItHasInitialisedWithoutTheFrameAsking)
{
    CNameBar bar;
    ASSERT_TRUE(bar.Create(&parent, kBarTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, 77));
    ASSERT_NE(bar.GetDlgItem(1001), nullptr);
    EXPECT_EQ(bar.m_nInits, 0); // deferred until the controls exist
    AfxTestProcessEvents();
    EXPECT_EQ(bar.m_nInits, 1);
    EXPECT_EQ(TextOf(bar, 1001), _T("from the bar's initialisation"));
    EXPECT_GT(bar.m_sizeDefault.cx, 0);
    EXPECT_GT(bar.m_sizeDefault.cy, 0);
}

TEST_F(DialogBar, ItsControlsCommandsReachItsOwner)
{
    CNameBar bar;
    ASSERT_TRUE(bar.Create(&parent, kBarTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, 77));
    CWnd* pButton = bar.GetDlgItem(1002);
    // SendMessage returns after the bar has handled the command, so the parent's list can be read
    // without pumping messages.
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), LPARAM(pButton->GetSafeHwnd()));
    // back() on an empty vector is undefined, so the test stops here if nothing arrived.
    ASSERT_FALSE(parent.m_messages.empty());
    EXPECT_EQ(parent.m_messages.back().message, UINT(WM_COMMAND));
    EXPECT_EQ(LOWORD(parent.m_messages.back().wParam), 1002);
}

TEST_F(DialogBar, AMissingTemplateMakesNoBar)
{
    CNameBar bar;
    // This id is not in kBarTemplates.
    EXPECT_FALSE(bar.Create(&parent, 39999, WS_CHILD | WS_VISIBLE, 78));
    EXPECT_EQ(bar.GetSafeHwnd(), nullptr);
}

} // namespace
