/*
 * Exercises the edit and the drop-down list that are laid over a list cell, using simulated keys
 * and changes of focus. The fixture puts a filled report list into a CListHost, whose m_ends
 * collects the end-of-edit notifications. A test opens a control over a cell, types into it, ends
 * it, and then checks what the host was told. Events are processed after each ending, before the
 * results are read.
 */
#include "controls/InPlaceEdit.h"
#include "common/TestSupport.h"
#include "controls/lists/ListsTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kListId = 300;

class InPlaceEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Make());
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(5, 5, 305, 205), &m_host, kListId));
        m_list.InsertColumn(0, _T("Symbol"), LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, _T("Type"), LVCFMT_LEFT, 150);
        for (int i = 0; i < 5; ++i) {
            m_list.InsertItem(i, _T("symbol"));
            m_list.SetItemText(i, 1, _T("type"));
        }
        // Lets the new windows handle their pending messages before a test measures cells or sends
        // keys.
        AfxTestProcessEvents();
    }
    // Destroying the host also destroys the list, which is its child window.
    void TearDown() override { m_host.DestroyWindow(); }

    // An edit over row 1's type cell, as its list lays one.
    CInPlaceEdit* OpenEdit(const CString& text)
    {
        CRect cell;
        m_list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell);
        // Sixty pixels of a column 150 wide leave the edit room to grow.
        cell.right = cell.left + 60;
        auto* pEdit = new CInPlaceEdit(1, 1, text);
        if (!pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, cell, &m_list, 0))
            return nullptr;
        AfxTestProcessEvents();
        return pEdit;
    }
    // Asks whichever window has the focus, so it also shows that the edit still has it. Without a
    // focus window the text is empty.
    CString FocusText()
    {
        CString text;
        if (CWnd* pFocus = CWnd::GetFocus())
            pFocus->GetWindowText(text);
        return text;
    }

    CListHost m_host;
    CListCtrl m_list;
};

TEST_F(InPlaceEditTest, EveryEndSendsOneNotification)
{
    struct Case
    {
        const char* name;
        WORD key; // 0: the focus goes elsewhere
        bool hasText;
    } cases[] = {{"Escape", VK_ESCAPE, false}, {"Return", VK_RETURN, true}, {"focus lost", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one host, so the endings of the case before have to go first.
        m_host.m_ends.clear();
        CInPlaceEdit* pEdit = OpenEdit(_T("Cafe"));
        ASSERT_NE(pEdit, nullptr);
        // Taken while the edit is open, because the pointer must not be used once the edit has
        // ended. The handle can still be passed to IsWindow.
        const HWND hEdit = pEdit->GetSafeHwnd();
        EXPECT_EQ(CWnd::GetFocus(), pEdit);
        // The whole text is selected at first: typing replaces it.
        TypeChar(_T('s'));
        TypeChar(_T('t'));
        // Escape and Return close the edit, and that takes the focus away as well. The single
        // notification expected below shows that this loss of focus does not report a second end.
        if (c.key)
            PressKey(c.key);
        else
            m_list.SetFocus();
        AfxTestProcessEvents();
        EXPECT_FALSE(::IsWindow(hEdit));
        ASSERT_EQ(m_host.m_ends.size(), 1u);
        EXPECT_EQ(m_host.m_ends[0].nItem, 1);
        EXPECT_EQ(m_host.m_ends[0].nSubItem, 1);
        EXPECT_EQ(m_host.m_ends[0].bHasText, c.hasText);
        if (c.hasText) {
            // The two letters replaced the selected "Cafe". Without the selection they would have
            // been added to it.
            EXPECT_EQ(m_host.m_ends[0].strText, _T("st"));
        }
    }
}

TEST_F(InPlaceEditTest, TheEditGrowsWithItsTextUpToTheListsEdge)
{
    CInPlaceEdit* pEdit = OpenEdit(_T(""));
    ASSERT_NE(pEdit, nullptr);
    CRect before;
    pEdit->GetWindowRect(&before);
    for (int i = 0; i < 12; ++i)
        TypeChar(_T('W'));
    CRect grown;
    pEdit->GetWindowRect(&grown);
    EXPECT_GT(grown.Width(), before.Width());
    EXPECT_EQ(grown.left, before.left);
    EXPECT_EQ(grown.top, before.top);
    EXPECT_EQ(grown.Height(), before.Height());

    // With the first twelve this makes 92 letters, far wider than the list, so the right edge has
    // to stop at the list's.
    for (int i = 0; i < 80; ++i)
        TypeChar(_T('W'));
    CRect list;
    m_list.GetClientRect(&list);
    // GetWindowRect gives screen coordinates, so the list's client rectangle is converted before
    // the two are compared.
    m_list.ClientToScreen(&list);
    pEdit->GetWindowRect(&grown);
    EXPECT_EQ(grown.right, list.right);
    // Taking the focus away ends the edit before the fixture destroys the windows.
    m_list.SetFocus();
    AfxTestProcessEvents();
}

TEST_F(InPlaceEditTest, DeleteWorksOnTheEditsText)
{
    CInPlaceEdit* pEdit = OpenEdit(_T("abc"));
    ASSERT_NE(pEdit, nullptr);
    // Selects the "a" alone, so Delete leaves "bc". The key has to reach the edit and not be taken
    // by the list.
    pEdit->SetSel(0, 1);
    PressKey(VK_DELETE);
    EXPECT_EQ(FocusText(), _T("bc"));
    m_list.SetFocus();
    AfxTestProcessEvents();
    ASSERT_EQ(m_host.m_ends.size(), 1u);
    EXPECT_EQ(m_host.m_ends[0].strText, _T("bc"));
}

TEST_F(InPlaceEditTest, TheDropDownListCommitsItsChoice)
{
    CStringList choices;
    choices.AddTail(_T("Anchor"));
    choices.AddTail(_T("Bridge"));
    choices.AddTail(_T("Summit"));
    struct Case
    {
        const char* name;
        WORD key; // 0: the drop-down closes
        bool hasText;
    } cases[] = {{"Escape", VK_ESCAPE, false}, {"Return", VK_RETURN, true}, {"closed up", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.m_ends.clear();
        CRect cell;
        m_list.GetSubItemRect(2, 1, LVIR_BOUNDS, cell);
        // The height of a combo box includes its opened list. The cell's height is read before the
        // addition, so the control becomes six cells high.
        cell.bottom += 5 * cell.Height();
        // The last argument is the index of the initial choice: 2 is "Summit", the third entry.
        auto* pCombo = new CInPlaceList(2, 1, &choices, 2);
        ASSERT_TRUE(
            pCombo->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, cell, &m_list, 0));
        AfxTestProcessEvents();
        const HWND hCombo = pCombo->GetSafeHwnd();
        EXPECT_EQ(pCombo->GetCount(), 3);
        EXPECT_EQ(pCombo->GetCurSel(), 2);
        // Closing up is imitated by the WM_COMMAND a combo box sends to its parent, with the
        // control's id 0 in the low word and the notification code in the high word. Return and
        // closing up both commit the choice, even though it was not changed.
        if (c.key)
            PressKey(c.key);
        else
            m_list.SendMessage(WM_COMMAND, MAKEWPARAM(0, CBN_CLOSEUP), reinterpret_cast<LPARAM>(hCombo));
        AfxTestProcessEvents();
        EXPECT_FALSE(::IsWindow(hCombo));
        ASSERT_EQ(m_host.m_ends.size(), 1u);
        EXPECT_EQ(m_host.m_ends[0].nItem, 2);
        EXPECT_EQ(m_host.m_ends[0].bHasText, c.hasText);
        if (c.hasText) {
            EXPECT_EQ(m_host.m_ends[0].strText, _T("Summit"));
        }
    }
}

} // namespace
