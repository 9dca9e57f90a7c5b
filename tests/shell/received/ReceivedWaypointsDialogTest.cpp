/*
 * Drives the received waypoint types dialog with real keyboard and mouse input, then checks what
 * its list shows and what the symbol registry holds. Each test gets its own application, main
 * window, registry and dialog. The dialog is given the fixture's registry, so a type edited in the
 * list can be read back from there. Input goes through SendInput to whichever window has the
 * focus, so Open must run before keys or clicks are sent.
 */
#include "shell/ReceivedWaypointsDialog.h"
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

namespace {

class CReceivedTestApp : public CSolvantricApp
{
public:
    CReceivedTestApp() { SetRegistryKey(_T("Solvantric")); }
    // Answers at once, so a message box sent through the application cannot halt an unattended
    // run.
    int DoMessageBox(LPCTSTR, UINT, UINT) override { return IDOK; }
};

// Sends a press, then a release, and handles the resulting messages before returning. For text,
// wVk is 0 and the UTF-16 unit travels in wScan with KEYEVENTF_UNICODE.
void Key(WORD wVk, WORD wScan = 0, DWORD dwFlags = 0)
{
    for (DWORD dwUp : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = wVk;
        input.ki.wScan = wScan;
        input.ki.dwFlags = dwFlags | dwUp;
        SendInput(1, &input, sizeof(INPUT));
    }
    AfxTestProcessEvents();
}

void Type(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        Key(0, static_cast<WORD>(text[i]), KEYEVENTF_UNICODE);
}

void Click(CWnd& wnd, CPoint client)
{
    wnd.ClientToScreen(&client);
    ::SetCursorPos(client.x, client.y);
    INPUT input[3]{};
    for (INPUT& i : input)
        i.type = INPUT_MOUSE;
    // None of the three events carries a position, so they land where SetCursorPos has just put
    // the cursor.
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(3, input, sizeof(INPUT));
    AfxTestProcessEvents();
}

class ReceivedWaypointsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_pApp = &m_app;
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        m_app.m_pMainWnd = &m_main;
        // A static initializer runs once per process, so the log is opened for the first test
        // only. The comma operator yields true whatever the call gives back.
        static const bool bLogOpen = (OpenMessageLog(_T("Quorvel")), true);
        static_cast<void>(bLogOpen);
        m_registry.Initialize();
        m_registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_MARINE);
        // With at least four symbols, row 2 exists and differs from the last row; the tests rely
        // on both.
        ASSERT_GT(m_registry.GetSupportedSymbolCount(), 3);
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        g_pApp = nullptr;
    }
    void Open()
    {
        ASSERT_TRUE(m_dlg.Create(2552, nullptr));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.SetActiveWindow();
        AfxTestProcessEvents();
    }
    CString TypeOfRow(int nRow)
    {
        CString strType;
        m_registry.GetTypeFromSymbol(m_registry.GetSupportedSymbolIndex(nRow), strType);
        return strType;
    }
    // Empty when no window of this thread has the focus.
    CString FocusText()
    {
        CString text;
        if (CWnd* pFocus = CWnd::GetFocus())
            pFocus->GetWindowText(text);
        return text;
    }

    CReceivedTestApp m_app;
    CWnd m_main;
    CSymbolRegistry m_registry;
    // Declared after the registry it points to, so it is constructed later and destroyed earlier.
    CReceivedWaypointsDialog m_dlg{&m_registry, nullptr};
};

TEST_F(ReceivedWaypointsDialogTest, ListsEverySymbolOfTheFamilyWithItsType)
{
    Open();
    CReceivedWaypointsListCtrl& list = m_dlg.GetList();
    CString caption;
    m_dlg.GetWindowText(caption);
    EXPECT_EQ(caption, _T("Received Waypoint Types"));
    ASSERT_EQ(list.GetItemCount(), m_registry.GetSupportedSymbolCount());
    ASSERT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    for (int nRow : {0, 2, list.GetItemCount() - 1}) {
        CString strName;
        m_registry.GetSymbolName(m_registry.GetSupportedSymbolIndex(nRow), strName);
        EXPECT_EQ(list.GetItemText(nRow, 0), strName);
        EXPECT_EQ(list.GetItemText(nRow, 1), TypeOfRow(nRow));
    }
}

TEST_F(ReceivedWaypointsDialogTest, AClickOnTheSymbolEditsTheTypeAndTheRegistryKeepsIt)
{
    Open();
    CReceivedWaypointsListCtrl& list = m_dlg.GetList();
    CRect symbolCell;
    ASSERT_TRUE(list.GetSubItemRect(2, 0, LVIR_BOUNDS, symbolCell));
    // The click lands in column 0, yet the edit box that takes the focus holds the text of column
    // 1.
    Click(list, CPoint(symbolCell.left + 5, symbolCell.CenterPoint().y));
    const CString before = TypeOfRow(2);
    ASSERT_EQ(FocusText(), before);

    Type(_T("Mooring"));
    Key(VK_RETURN);
    EXPECT_EQ(list.GetItemText(2, 1), _T("Mooring"));
    EXPECT_EQ(TypeOfRow(2), _T("Mooring"));
    // Stored in the settings at once: a registry made now reads it back.
    CSymbolRegistry next;
    next.Initialize();
    next.SetGPSFamily(SYMBOL_FAMILY_GARMIN_MARINE);
    CString strStored;
    next.GetTypeFromSymbol(next.GetSupportedSymbolIndex(2), strStored);
    EXPECT_EQ(strStored, _T("Mooring"));

    // Escape changes nothing.
    Click(list, CPoint(symbolCell.left + 5, symbolCell.CenterPoint().y));
    Type(_T("Ignored"));
    Key(VK_ESCAPE);
    EXPECT_EQ(list.GetItemText(2, 1), _T("Mooring"));
    EXPECT_EQ(TypeOfRow(2), _T("Mooring"));
    // The type is kept in settings that outlive this registry, so the old one is put back for
    // later runs.
    m_registry.SetTypeForSymbol(m_registry.GetSupportedSymbolIndex(2), before);
}

TEST_F(ReceivedWaypointsDialogTest, EditCellRefusesCellsThatCannotBeEdited)
{
    Open();
    CReceivedWaypointsListCtrl& list = m_dlg.GetList();
    EXPECT_EQ(list.EditCell(list.GetItemCount(), 1), nullptr);
    EXPECT_EQ(list.EditCell(0, 2), nullptr);
    // At 4 pixels the column is too narrow for an edit box, so a valid cell is refused as well.
    list.SetColumnWidth(1, 4);
    EXPECT_EQ(list.EditCell(0, 1), nullptr);

    CRect row;
    ASSERT_TRUE(list.GetItemRect(1, &row, LVIR_BOUNDS));
    int nColumn = -1;
    // The second column is still 4 pixels wide, so 2 pixels past the first column's edge is inside
    // it.
    EXPECT_EQ(list.HitTestCell(CPoint(row.left + list.GetColumnWidth(0) + 2, row.CenterPoint().y), &nColumn), 1);
    EXPECT_EQ(nColumn, 1);
    EXPECT_EQ(list.HitTestCell(CPoint(row.left + 2, row.CenterPoint().y), &nColumn), 1);
    EXPECT_EQ(nColumn, 0);
}

} // namespace
