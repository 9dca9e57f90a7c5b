// The list pane's input: its message map, the list control's notifications, keys, clicks and
// menus, the selection's status text, and the dispatch of each operation to its kind.
#include "lists/BaseListView.h"

#include "afx/AfxConv.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxWinApp.h"
#include "columns/Column.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/ValueTexts.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "shell/SolvantricMenu.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

namespace {

constexpr LPCSTR kSourceFile = "src/lists/BaseListViewInput";
// WM_APP is 0x8000, so this is a private application message, WM_APP + 2. OnNotify posts it to the
// main window with a command id in wParam.
constexpr UINT kMessageSendCommand = 0x8002;

// Records a help topic for the command in the application's message log. Without an application
// object the topic is dropped silently, so callers need no check of their own.
void AddHelp(LPCTSTR lpszTitle, LPCTSTR lpszPage)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(lpszTitle, lpszPage);
}

// The keys that act on the map of the document, not on the list.
bool IsMapKey(UINT nKey)
{
    // These are Windows virtual-key codes: 106, 107 and 109 are multiply, add and subtract on the
    // numeric pad, 186 to 190 are the semicolon, plus, comma, minus and period keys, and 219 to
    // 221 are the brackets and backslash on a US keyboard. The gaps matter: 108 and 110 stay with
    // the list.
    return nKey == 106 || nKey == 107 || nKey == 109 || (nKey >= 186 && nKey <= 190) || (nKey >= 219 && nKey <= 221);
}

} // namespace

// A command gets its handler from the ON_COMMAND lines and its enabled state from the
// ON_UPDATE_COMMAND_UI lines, matched by the same number. Changing an id in one group without the
// other leaves the command working but no longer greyed by its rule, or the reverse.
BEGIN_MESSAGE_MAP(CBaseListView, CResizableFormView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_QUICKLIST_GETCELLINFO, OnListItemMessage)
    ON_CBN_SELCHANGE(CBaseListView::kKindBoxId, OnSelchangeListView)
    ON_CBN_DROPDOWN(CBaseListView::kKindBoxId, OnDropdownListView)
    ON_EN_CHANGE(CBaseListView::kFindBoxId, OnFindChange)
    ON_STN_CLICKED(CBaseListView::kClearId, OnClearClicked)
    ON_COMMAND_RANGE(57680, 57681, OnNextPane)
    ON_COMMAND(4399, OnSelectAllCommand)
    ON_COMMAND(57634, OnCopyCommand)
    ON_COMMAND(57635, OnCutCommand)
    ON_COMMAND(57637, OnPasteCommand)
    ON_COMMAND(5895, OnCopyExcelCommand)
    ON_COMMAND(5894, OnPasteExcelCommand)
    ON_COMMAND(4124, OnEditCommand)
    ON_COMMAND(4120, OnDeleteCommand)
    ON_COMMAND(4138, OnShowAllCommand)
    ON_COMMAND(4144, OnViewOnlineCommand)
    ON_COMMAND(4402, OnSetActivePointCommand)
    ON_COMMAND(4400, OnSelectColumnsCommand)
    ON_COMMAND(5745, OnAutoFitCommand)
    ON_COMMAND(6076, OnSaveColumnOrder)
    ON_COMMAND(4142, OnViewInPhotoViewer)
    ON_COMMAND(5926, OnViewGeocacheOnline)
    ON_COMMAND(5661, OnViewGeocachePage)
    ON_COMMAND(5681, OnLogGeocacheFind)
    ON_COMMAND(5643, OnDecryptHint)
    ON_COMMAND(57607, OnFilePrint)
    ON_COMMAND(57608, OnFilePrint)
    ON_COMMAND(57609, OnFilePrintPreview)
    ON_COMMAND(5968, OnFilePrintPreview)
    ON_COMMAND(4059, DoSendToGPS)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_UPDATE_COMMAND_UI(4120, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(4124, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(57635, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(57634, OnUpdateHasSelection)
    ON_UPDATE_COMMAND_UI(5895, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
    ON_UPDATE_COMMAND_UI(4144, OnUpdateViewOnline)
    ON_UPDATE_COMMAND_UI(4059, OnUpdateSendSelectedToGPS)
    ON_UPDATE_COMMAND_UI(5926, OnUpdateSingleGeocache)
    ON_UPDATE_COMMAND_UI(5661, OnUpdateSingleGeocache)
    ON_UPDATE_COMMAND_UI(5681, OnUpdateSingleGeocache)
    ON_UPDATE_COMMAND_UI(5643, OnUpdateDecryptHint)
    ON_UPDATE_COMMAND_UI(4402, OnUpdateSetActivePoint)
    ON_UPDATE_COMMAND_UI(4142, OnUpdateViewInPhotoViewer)
    ON_UPDATE_COMMAND_UI(1014, OnUpdateIndicatorCoordinateFormat)
    ON_UPDATE_COMMAND_UI(1015, OnUpdateIndicatorBlank)
    ON_UPDATE_COMMAND_UI(1016, OnUpdateIndicatorBlank)
    ON_UPDATE_COMMAND_UI(1017, OnUpdateIndicatorBlank)
END_MESSAGE_MAP()

bool CBaseListView::IsAltHeld() const
{
    // GetKeyState returns a negative value while the key is down, because the high bit is set. It
    // gives the state as of the message being handled, not of the keyboard at this instant.
    return GetKeyState(VK_MENU) < 0;
}

bool CBaseListView::IsShiftHeld() const
{
    return GetKeyState(VK_SHIFT) < 0;
}

// ---- Notifications ----------------------------------------------------------------------------

BOOL CBaseListView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    if (!pHdr)
        return CResizableFormView::OnNotify(wParam, lParam, pResult);
    // A case that breaks out of the switch still goes on to the base class at the end, and the
    // base class's answer is what the method returns.
    switch (pHdr->code) {
    case NM_CLICK: {
        // Double clicks are worked out here from two single clicks. With a limit of 500 ms, a
        // click on row 4 at 100000 and another on row 4 at 100300 differ by 300 and make a pair;
        // on row 5, or at 100600, the second click just starts a new pair.
        const ULONGLONG nNow = GetTickCount64();
        const auto* pActivate = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        // A second click counts as a double click only on the row of the first.
        const bool bDouble = nNow - m_nLastClickTime <= m_nDoubleClickTime && pActivate->iItem == m_nLastClickRow;
        // Both values are stored after the test above, since that test needs the previous click's
        // time and row.
        m_nLastClickTime = nNow;
        m_nLastClickRow = pActivate->iItem;
        if (bDouble) {
            // The list's own double-click report of the same clicks must not run it again.
            m_nLastClickTime = ~0ULL;
            // -2 is no row the list can report, so it marks a pair already acted on. The NM_DBLCLK
            // case looks for it. The time of all ones set with it also blocks a third click: the
            // unsigned subtraction then gives the current tick count plus one, far above the
            // limit.
            m_nLastClickRow = -2;
            DoLeftDoubleClick(wParam, reinterpret_cast<NMITEMACTIVATE*>(lParam), pResult);
        } else {
            *pResult = 0;
        }
        break;
    }
    case NM_DBLCLK:
        // The mark from NM_CLICK means these clicks were already handled, so this report is
        // swallowed and the mark removed. Without the mark no pair was recognised above, and the
        // double click is run from here.
        if (m_nLastClickRow == -2) {
            m_nLastClickRow = -1;
            *pResult = 0;
        } else {
            // Forgets the earlier click, so that a click soon after this double click cannot pair
            // with it and run the action again.
            m_nLastClickTime = ~0ULL;
            DoLeftDoubleClick(wParam, reinterpret_cast<NMITEMACTIVATE*>(lParam), pResult);
        }
        break;
    case NM_RCLICK:
        DoRightClick(wParam, reinterpret_cast<NMITEMACTIVATE*>(lParam), pResult);
        break;
    case NM_RDBLCLK:
        *pResult = 0;
        break;
    case LVN_ITEMCHANGED: {
        CResizableFormView::OnNotify(wParam, lParam, pResult);
        const auto* pItem = reinterpret_cast<NMLISTVIEW*>(lParam);
        // Changes of text or image also arrive as LVN_ITEMCHANGED; just state changes, such as
        // selection and focus, matter here.
        if (pItem->uChanged & LVIF_STATE) {
            if (!m_bSuppressSelectionStatus)
                UpdateSelectionStatus();
            // Runs for the row that gains the focus. Moving from row 3 to row 4 sends one change
            // for each row, and the one for row 3, which loses the focus, fails this test. Nothing
            // is run while m_bCountingRows is set.
            if ((pItem->uNewState & LVIS_FOCUSED) && !(pItem->uOldState & LVIS_FOCUSED) && !m_bCountingRows)
                DoRowChanged(wParam, reinterpret_cast<NMLISTVIEW*>(lParam), pResult);
        }
        break;
    }
    case LVN_COLUMNCLICK:
        OnColumnClick(wParam, reinterpret_cast<NMLISTVIEW*>(lParam), pResult);
        break;
    case LVN_BEGINDRAG:
        OnBeginDrag(wParam, reinterpret_cast<NMLISTVIEW*>(lParam), pResult);
        break;
    case LVN_KEYDOWN:
        DoKeyDown(wParam, reinterpret_cast<NMLVKEYDOWN*>(lParam), pResult);
        break;
    case LVN_ENDLABELEDITW:
        OnEndLabelEdit(reinterpret_cast<NMLVDISPINFO*>(lParam), pResult);
        break;
    case LVN_GETDISPINFOW:
        *pResult = 0;
        break;
    case HDN_ENDDRAG:
        *pResult = 0;
        // The header sends HDN_ENDDRAG before it puts the column in its new place, so reading the
        // order now would give the old one. Posting the command delays it until this notification
        // is done; 6076 is the id the message map ties to OnSaveColumnOrder.
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(kMessageSendCommand, 6076, 0);
        break;
    // Dragging a divider and double-clicking it both change a column's width, so both end in the
    // same method, which stores the new width.
    case HDN_DIVIDERDBLCLICKW:
    case HDN_ENDTRACKW:
        DoHeaderItemChanged(wParam, reinterpret_cast<NMHEADER*>(lParam), pResult);
        break;
    default:
        break;
    }
    return CResizableFormView::OnNotify(wParam, lParam, pResult);
}

// Called for LVN_KEYDOWN. Keys without a case here that are not map keys leave the result as it
// was and get the list's own treatment.
void CBaseListView::DoKeyDown(WPARAM, NMLVKEYDOWN* pNotify, LRESULT* pResult)
{
    const UINT nKey = pNotify->wVKey;
    try {
        switch (nKey) {
        case VK_RETURN:
            DoEdit();
            break;
        case VK_ESCAPE:
            // Escape works in two stages: while rows are selected it clears the selection, and
            // with none selected it clears the quick find text. With both present it takes two
            // presses.
            if (m_wndList.GetSelectedCount() != 0)
                DoClearAll();
            else if (!m_strFindText.IsEmpty())
                OnClearQuickFind();
            break;
        case VK_DELETE:
            DoDelete();
            break;
        case VK_APPS: {
            CPoint pt;
            GetCursorPos(&pt);
            // The menu key has no clicked cell, so the menu opens at the mouse pointer and no
            // column is given.
            ShowContextMenu(pt, kNoColumn);
            break;
        }
        default:
            // Map keys are forwarded to the main frame, so zooming or similar map keys work while
            // the list has the focus. If the main window is of another type, the cast gives null
            // and the key is dropped.
            if (IsMapKey(nKey)) {
                m_wndList.RemovePendingChars();
                if (auto* pMain = dynamic_cast<CSolvantricMDIFrameWnd*>(AfxGetMainWnd()))
                    pMain->OnKeyDownMap(nKey, 0, 0);
                *pResult = 0;
            }
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(nKey, kSourceFile, __LINE__, "DoKeyDown", e);
        // MFC throws exceptions as pointers, and a handler that does not rethrow must delete them.
        // The handlers below follow the same pattern.
        e->Delete();
        *pResult = 0;
    }
}

void CBaseListView::DoRightClick(WPARAM, NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    try {
        CColumn* pSet = GetColumnSet();
        int nColumn = kNoColumn;
        // The hit test turns the click position into a row and a column position. iItem is -1 when
        // the click is below the last row, and the menu then opens with kNoColumn.
        LVHITTESTINFO hit{};
        hit.pt = pNotify->ptAction;
        m_wndList.SubItemHitTest(&hit);
        if (hit.iItem >= 0 && pSet) {
            // iSubItem is a position among the visible columns, while the menus expect a column
            // id, so it is translated through the column set. The navigation column, by contrast,
            // is set by position.
            nColumn = pSet->GetVisibleColumnId(hit.iSubItem);
            m_wndList.SetNavigationColumn(hit.iSubItem);
        }
        CPoint pt;
        // The menu needs screen coordinates, while ptAction is relative to the list, so the
        // pointer position is asked for again.
        GetCursorPos(&pt);
        ShowContextMenu(pt, nColumn);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::DoRightClick", e);
        e->Delete();
    }
}

// The outer net for the view: an MFC exception that escapes a message handler is reported here
// instead of leaving the window procedure.
LRESULT CBaseListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_QUICKLIST_HEADERRIGHTCLICK) {
            // A right click on the header: its own menu, whatever lies under the rows.
            const auto* pClick = reinterpret_cast<const CQuickListHeaderRightClick*>(lParam);
            CColumn* pSet = GetColumnSet();
            // A click on the header beyond the last column has a negative index, and it gets the
            // same menu with kNoColumn.
            const int nColumn =
                pClick->m_nColumn >= 0 && pSet ? pSet->GetVisibleColumnId(pClick->m_nColumn) : kNoColumn;
            if (pClick->m_nColumn >= 0)
                m_wndList.SetNavigationColumn(pClick->m_nColumn);
            CSolvantricMenu menu;
            // 4400 and 5745 are ids from the message map, for choosing the columns and for fitting
            // their widths. AddHeaderMenuItems then adds entries that depend on the kind of list.
            menu.AppendMenuString(4400, 4844);
            menu.AppendMenuString(5745, 5746);
            AddHeaderMenuItems(&menu, nColumn);
            menu.DoPopupMenu(CPoint(pClick->m_ptScreen));
            menu.DestroyMenu();
            return 0;
        }
        return CResizableFormView::WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        // A list that could not be made for want of memory goes back to whoever made it.
        if (message == WM_CREATE && e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
            throw;
        CString strText;
        strText.Format(_T("An exception error occurred in the list while processing message %d."),
                       static_cast<int>(message));
        ReportException(message, kSourceFile, __LINE__, strText, e);
        e->Delete();
        return 0;
    }
}

void CBaseListView::DoHeaderItemChanged(WPARAM, NMHEADER* pNotify, LRESULT* pResult)
{
    try {
        CColumn* pSet = GetColumnSet();
        if (!pSet || pNotify->iItem < 0)
            return;
        // The width is stored under the column's id rather than its position, so it stays with the
        // column when the order or the set of visible columns changes.
        const int nColumn = pSet->GetVisibleColumnId(pNotify->iItem);
        if (nColumn != kNoColumn)
            pSet->SetColumnWidth(nColumn, m_wndList.GetColumnWidth(pNotify->iItem));
        *pResult = 0;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "DoHeaderItemChanged", e);
        e->Delete();
    }
}

BOOL CBaseListView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    try {
        // Code 0 without extra data is a command being run. MFC's command updates come through
        // this method too, but carry their CCmdUI as pExtra, so a refresh of the menus does not
        // replace the remembered id. Command 57670 leaves it unchanged as well.
        if (nCode == 0 && !pExtra && nID != 57670 && g_pApp)
            g_pApp->m_nCurrentCommandId = nID;
        return CResizableFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    } catch (CException* e) {
        CString strCommand;
        // The string resource with the command's own id supplies its text for the report, and the
        // ampersands that mark menu mnemonics are taken out.
        strCommand.LoadString(nID);
        strCommand.Remove('&');
        CString strText;
        // pExtra is cut to 32 bits to match the %08x in the format; a full pointer on a 64-bit
        // build would not fit that specifier.
        strText.Format(_T("An error occurred during the command %s.\r\nList View Command: %d, Code: %d, Extra: %08x"),
                       strCommand.GetString(), static_cast<int>(nID), nCode,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pExtra)));
        ReportException(nID, kSourceFile, __LINE__, strText, e);
        e->Delete();
        // FALSE tells the command routing that this view did not handle the command.
        return FALSE;
    }
}

void CBaseListView::OnSelchangeListView()
{
    try {
        if (!m_pKindBox)
            return;
        // With no selection GetCurSel gives -1, and the combo box answers a request for that
        // item's data with -1 too. The single test below thus covers both no selection and an item
        // without a kind.
        const DWORD_PTR nData = m_pKindBox->GetItemData(m_pKindBox->GetCurSel());
        if (nData == static_cast<DWORD_PTR>(-1)) {
            ReportAssertion(-1, 0, kSourceFile, __LINE__);
            return;
        }
        // The kind box does not change this view directly. It asks the splitter child frame, which
        // is given the kind number stored as the item's data.
        if (auto* pFrame = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(GetParentFrame()))
            pFrame->DoListView(static_cast<UINT>(nData));
        // The quick find text belonged to the list shown before. The members are emptied ahead of
        // the box, because setting an edit control's text sends EN_CHANGE, which the map routes to
        // OnFindChange.
        m_strFindText.Empty();
        m_strPreviousFindText.Empty();
        SetDlgItemText(kFindBoxId, m_strFindText);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::OnSelchangeListView", e);
        e->Delete();
    }
}

// Fills the kind box each time it drops down, so its choices come from the document as it is at
// that moment.
void CBaseListView::OnDropdownListView()
{
    try {
        if (auto* pFrame = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(GetParentFrame()))
            if (m_pKindBox)
                pFrame->GetListViews(m_pKindBox, GetDocument());
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::OnDropdownListView", e);
        e->Delete();
    }
}

// One handler serves 57680 and 57681; the id is passed on so that the frame can tell them apart.
void CBaseListView::OnNextPane(UINT nId)
{
    if (auto* pFrame = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(GetParentFrame()))
        pFrame->OnPaneChanged(false, true, nId);
}

void CBaseListView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CResizableFormView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // The main frame's status line is shared, so a view that loses activation gives it back and
    // stops there.
    if (!bActivate) {
        ShowSelectionStatus(false);
        return;
    }
    if (auto* pFrame = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(GetParentFrame()))
        pFrame->UpdatePanes();
    // Activation can come before the list control exists, hence the handle check. The focus
    // matters beyond the keyboard: UpdateSelectionStatus does nothing unless the list has it.
    if (m_wndList.GetSafeHwnd())
        m_wndList.SetFocus();
    // Shows the text built last time, without counting the selection again.
    ShowSelectionStatus(true);
}

void CBaseListView::UpdateSelectionStatus()
{
    // Without the focus this pane must not write to the shared status line, or a selection changed
    // by code in one list would replace the text of another.
    if (!m_wndList.GetSafeHwnd() || CWnd::GetFocus() != &m_wndList)
        return;
    const int nCount = static_cast<int>(m_wndList.GetSelectedCount());
    CString strName;
    // The singular name is used for exactly one row, so a count of 0 takes the plural just as 2
    // does.
    strName.LoadString(nCount == 1 ? GetTypeNameId() : GetTypeNamePluralId());
    CString strSelected;
    strSelected.LoadString(2317);
    CString strText;
    strText.Format(_T("%d %s %s"), nCount, strName.GetString(), strSelected.GetString());
    double dDistance = 0.0;
    double dArea = 0.0;
    // OnNotify may call this for every row whose state changes, and totals walk the selection each
    // time, so large selections skip them. 499 rows still get totals; 500 get the count alone.
    if (nCount < 500) {
        dDistance = GetSelectionDistance();
        dArea = GetSelectionArea();
    }
    // A total of zero is left out. Kinds other than 2 and 3 have no distance or area, so their
    // text ends after the count.
    if (dDistance > 0.0) {
        CString strValue;
        FormatDistance(strValue, dDistance, true);
        strText += _T(" Total Distance: ") + strValue;
    }
    if (dArea > 0.0) {
        CString strValue;
        FormatArea(strValue, dArea, true);
        strText += _T(" Total Area: ") + strValue;
    }
    // Kept in the member so that OnActivateView can show it again and DumpState can write it out.
    m_strStatusText = strText;
    ShowSelectionStatus(true);
}

void CBaseListView::ShowSelectionStatus(bool bShow)
{
    // Two steps up: the view's parent frame is the MDI child, and that frame's parent is the main
    // frame, which owns the status line. If either is missing or of another type, nothing is
    // shown.
    CFrameWnd* pFrame = GetParentFrame();
    auto* pMain = dynamic_cast<CSolvantricMDIFrameWnd*>(pFrame ? pFrame->GetParentFrame() : nullptr);
    if (!pMain)
        return;
    if (bShow)
        pMain->SetStatusText(m_strStatusText);
    else
        pMain->ResetStatusText();
}

void CBaseListView::DumpState(FILE* pFile)
{
    if (!pFile)
        return;
    // Text is converted to UTF-8 before it is written, so names outside the local code page
    // survive in the dump.
    auto put = [pFile](const CString& strText) { std::fputs(AfxStringToUtf8(strText).c_str(), pFile); };
    CString strLine;
    strLine.Format(_T("\r\nList View: %s"), m_strViewTitle.GetString());
    put(strLine);
    strLine.Format(_T("\r\nList View Type: %d"), m_nListType);
    put(strLine);
    strLine.Format(_T("\r\nList View Status: %s"), m_strStatusText.GetString());
    put(strLine);
    // For a kind that GetFilteredCount does not handle, this line shows 0 and an assertion is
    // reported along the way.
    strLine.Format(_T("\r\nItems: %d"), GetFilteredCount());
    put(strLine);
    CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
    const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
    strLine.Format(_T("\r\nNumber of Columns: %d"), nColumns);
    put(strLine);
    CColumn* pSet = GetColumnSet();
    if (nColumns > 0 && pSet) {
        // GetOrderArray gives the column indexes from left to right as the user sees them. An
        // order of 2, 0, 1 prints the column with index 2 first, with its index and key name.
        std::vector<int> order(static_cast<size_t>(nColumns));
        pHeader->GetOrderArray(order.data(), nColumns);
        for (int n : order) {
            strLine.Format(_T("\r\n %d %s"), n, CColumn::GetColumnKeyName(pSet->GetVisibleColumnId(n)).GetString());
            put(strLine);
        }
    }
    put(_T("\r\n"));
}

// ---- Command enabling ---------------------------------------------------------------------------

void CBaseListView::OnUpdateHasSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_wndList.GetSelectedCount() != 0);
}

void CBaseListView::OnUpdateViewOnline(CCmdUI* pCmdUI)
{
    // One selected row is the basic condition. For kinds 2 and 3 the row must also have links; if
    // the count is wrong, neither branch below runs for them and the command stays off. Kind 4 is
    // off whatever is selected.
    bool bEnable = m_wndList.GetSelectedCount() == 1;
    if (bEnable && (m_nListType == 2 || m_nListType == 3)) {
        // With one row selected, the first selected row is the right one. Its number is used
        // directly as an index into the document's filtered array, so the list's rows and that
        // array must stay in the same order.
        const int nRow = m_wndList.GetNextItem(-1, LVNI_SELECTED);
        CTerraDoc* pDoc = GetTerraDoc();
        if (m_nListType == 2) {
            CRoute* pRoute = pDoc ? pDoc->GetRouteInFilteredArray(nRow) : nullptr;
            bEnable = pRoute && !pRoute->GetWebLinks().IsEmpty();
        } else {
            CTrack* pTrack = pDoc ? pDoc->GetTrackInFilteredArray(nRow) : nullptr;
            bEnable = pTrack && !pTrack->GetLinks().IsEmpty();
        }
    } else if (m_nListType == 4) {
        bEnable = false;
    }
    pCmdUI->Enable(bEnable);
}

void CBaseListView::OnUpdateSendSelectedToGPS(CCmdUI* pCmdUI)
{
    const bool bSelected = m_wndList.GetSelectedCount() > 0;
    uint32_t nCapability = 0;
    switch (m_nListType) {
    case 1:
        nCapability = GPS_CAN_SEND_WAYPOINTS;
        break;
    case 2:
        nCapability = GPS_CAN_SEND_ROUTES;
        break;
    case 3:
        nCapability = GPS_CAN_SEND_TRACKS;
        break;
    case 7:
        // The geocache list asks no capability of the receiver.
        pCmdUI->Enable(bSelected);
        return;
    default:
        pCmdUI->Enable(FALSE);
        return;
    }
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    // With no receiver chosen the command stays enabled, and the capability is checked just when
    // there is one to ask.
    pCmdUI->Enable(bSelected && (!pReceiver || pReceiver->HasCapability(nCapability)));
}

void CBaseListView::DoSendToGPS()
{
    // Sending exists in CTerraDocGPS alone, so with another document type, or none, the command
    // does nothing.
    auto* pDoc = dynamic_cast<CTerraDocGPS*>(GetTerraDoc());
    if (!pDoc)
        return;
    switch (m_nListType) {
    case 1: {
        // Each case fills the list of its own kind and passes null for the other three, next to a
        // command id for that kind. The list is local and is gone once the case ends.
        CWaypointList waypoints;
        GetSelectedWaypoints(waypoints);
        pDoc->SendToGPS(4746, &waypoints, nullptr, nullptr, nullptr);
        break;
    }
    case 2: {
        CRouteList routes;
        GetSelectedRoutes(routes);
        pDoc->SendToGPS(4738, nullptr, &routes, nullptr, nullptr);
        break;
    }
    case 3: {
        CTrackList tracks;
        GetSelectedTracks(tracks);
        pDoc->SendToGPS(4742, nullptr, nullptr, &tracks, nullptr);
        break;
    }
    case 7: {
        CGeocacheList geocaches;
        GetSelectedGeocaches(geocaches);
        pDoc->SendToGPS(4747, nullptr, nullptr, nullptr, &geocaches);
        break;
    }
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}

LRESULT CBaseListView::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    try {
        // The form's controls go through the command update by their ids; none is disabled
        // for want of a handler.
        CCmdUI state;
        for (CWnd* pChild = GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT)) {
            const int nId = pChild->GetDlgCtrlID();
            // Controls without a usable id are skipped: static controls commonly have -1, which
            // also appears as 0xFFFF when read as 16 bits. An update for such an id would have no
            // handler to match.
            if (nId <= 0 || nId == 0xFFFF)
                continue;
            state.m_nID = static_cast<UINT>(nId);
            // m_pOther tells CCmdUI that it stands for a window, so Enable and SetText act on this
            // control instead of on a menu item.
            state.m_pOther = pChild;
            state.DoUpdate(this, FALSE);
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "CBaseListView::OnIdleUpdateCmdUI", e);
        e->Delete();
    }
    return 0;
}

void CBaseListView::OnUpdateSingleGeocache(CCmdUI* pCmdUI)
{
    // Holds for kinds 7 to 9, while OnUpdateDecryptHint takes kind 7 alone but accepts several
    // selected rows.
    pCmdUI->Enable(m_nListType >= 7 && m_nListType <= 9 && m_wndList.GetSelectedCount() == 1);
}

void CBaseListView::OnUpdateDisabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void CBaseListView::OnUpdateDecryptHint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nListType == 7 && m_wndList.GetSelectedCount() > 0);
}

void CBaseListView::OnUpdateSetActivePoint(CCmdUI* pCmdUI)
{
    const bool bKind = m_nListType == 1 || (m_nListType >= 5 && m_nListType <= 12);
    const bool bEnable = bKind && m_wndList.GetSelectedCount() == 1;
    pCmdUI->Enable(bEnable);
    CFrameWnd* pFrame = GetParentFrame();
    if (auto* pMain = dynamic_cast<CSolvantricMDIFrameWnd*>(pFrame ? pFrame->GetParentFrame() : nullptr))
        pMain->SetCommandMessageString(
            4402, bEnable ? CString(_T("Use the selected point as the starting point for distance and bearing "
                                       "calculations. Distance and bearing to the cursor and other waypoints will be "
                                       "calculated from the Active Point."))
                          : CString(_T("To enable this command, select a single waypoint or geocache to use as the "
                                       "Active Point. Distance and bearing to the cursor and to other waypoints and "
                                       "geocaches will be calculated from the Active Point.")));
}

void CBaseListView::OnUpdateViewInPhotoViewer(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nListType == 6 && m_wndList.GetSelectedCount() == 1);
}

void CBaseListView::OnUpdateIndicatorCoordinateFormat(CCmdUI* pCmdUI)
{
    try {
        // Without a default format the indicator keeps the text it had.
        if (CCoordinateFormat* pFormat = GetDefaultCoordinateFormat()) {
            CString strName;
            pFormat->GetShortName(strName, false, true);
            pCmdUI->SetText(strName);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::OnUpdateIndicatorCoordinateFormat", e);
        e->Delete();
    }
}

// Empties indicators 1015 to 1017, which would otherwise keep text set by another view.
void CBaseListView::OnUpdateIndicatorBlank(CCmdUI* pCmdUI)
{
    pCmdUI->SetText(_T(""));
}

// ---- Dispatch by kind -----------------------------------------------------------------------------

UINT CBaseListView::GetTypeNameId() const
{
    // Indexed by kind minus one: kind 1 gives 2473 and kind 12 gives 2770. The table must keep
    // twelve entries in the order of the kinds, since the range check below uses fixed limits.
    static constexpr UINT kIds[] = {2473, 2506, 2397, 2343, 2192, 2200, 2703, 2838, 2830, 2766, 2768, 2770};
    if (m_nListType < 1 || m_nListType > 12) {
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return 0;
    }
    return kIds[m_nListType - 1];
}

UINT CBaseListView::GetTypeNamePluralId() const
{
    // The plural names, in the same order as the table in GetTypeNameId. A new kind needs an entry
    // in both tables and a wider range in both checks.
    static constexpr UINT kIds[] = {2478, 2294, 2398, 2344, 2193, 2085, 2714, 2839, 2829, 2767, 2769, 2771};
    if (m_nListType < 1 || m_nListType > 12) {
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return 0;
    }
    return kIds[m_nListType - 1];
}

int CBaseListView::GetFilteredCount()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return 0;
    // Counts the rows left after filtering, by asking the document; a list without a document
    // counts as empty.
    switch (m_nListType) {
    case 1:
        return pDoc->WaypointGetFilteredCount();
    case 2:
        return pDoc->RouteGetFilteredCount();
    case 3:
        return pDoc->TrackGetFilteredCount();
    case 6:
        return pDoc->PhotoGetFilteredCount();
    case 7:
        return pDoc->GeocacheGetFilteredCount();
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return 0;
    }
}

// Called by MFC when the document tells its views of a change. The hint is handed on unchanged, so
// its meaning is up to the method for the kind.
void CBaseListView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    try {
        switch (m_nListType) {
        case 1:
            OnUpdateWaypoint(pSender, lHint, pHint);
            break;
        case 2:
            OnUpdateRoute(pSender, lHint, pHint);
            break;
        case 3:
            OnUpdateTrack(pSender, lHint, pHint);
            break;
        case 6:
            OnUpdatePhoto(pSender, lHint, pHint);
            break;
        case 7:
            OnUpdateGeocache(pSender, lHint, pHint);
            break;
        default:
            ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(lHint), kSourceFile, __LINE__, "CBaseListView::OnUpdate", e);
        e->Delete();
    }
}

void CBaseListView::OnUpdateList(CView*, LPARAM lHint, CObject*)
{
    try {
        // Hints 1 and 9 refresh the rows, 2 and 3 update the columns, and 4 sets the current kind
        // again. Other values are ignored without a report.
        switch (lHint) {
        case 1:
        case 9:
            InvalidateList();
            break;
        case 2:
            // The coordinate columns are matched first, so that UpdateColumns below works from the
            // adjusted set.
            if (CColumn* pSet = GetColumnSet())
                pSet->MatchCoordinateColumns();
            UpdateColumns();
            break;
        case 3:
            UpdateColumns();
            break;
        case 4:
            SetListType(m_nListType);
            break;
        default:
            break;
        }
    } catch (CException* e) {
        // The reported name is the same as in OnUpdate; the line number tells the two apart in the
        // log.
        ReportExceptionA(static_cast<DWORD>(lHint), kSourceFile, __LINE__, "CBaseListView::OnUpdate", e);
        e->Delete();
    }
}

// Both the mouse and the menu key end here. The selected objects are gathered at the moment the
// menu opens, and the column id is of use to kinds 1, 3 and 6 alone, so for the others kNoColumn
// makes no difference.
void CBaseListView::ShowContextMenu(CPoint ptScreen, int nColumn)
{
    CTerraDoc* pDoc = GetTerraDoc();
    switch (m_nListType) {
    case 1:
        ShowContextMenuWaypoint(ptScreen, nColumn);
        break;
    case 2: {
        CRouteList routes;
        GetSelectedRoutes(routes);
        CRoute::DoContextMenu(ptScreen, routes, false);
        break;
    }
    case 3: {
        CTrackList tracks;
        GetSelectedTracks(tracks);
        CTrack::DoContextMenu(ptScreen, nColumn, tracks, false, false, pDoc);
        break;
    }
    case 6: {
        CPhotoList photos;
        GetSelectedPhotos(photos);
        CPhoto::DoContextMenu(ptScreen, nColumn, photos, false);
        break;
    }
    case 7: {
        CGeocacheList caches;
        GetSelectedGeocaches(caches);
        CGeocache::DoContextMenu(ptScreen, caches, false, false);
        break;
    }
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}

void CBaseListView::AddHeaderMenuItems(CSolvantricMenu* pMenu, int nColumn)
{
    // Kind 6 is the one that adds to the header menu; for the rest the two common entries stand
    // alone.
    if (m_nListType == 6)
        AddHeaderMenuItemsPhoto(pMenu, nColumn);
}

bool CBaseListView::PasteGPX(CString strText, int nCommandId)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return false;
    bool bOk = false;
    // The kind of the list decides how the text is read, not the text itself. Where the list is
    // refreshed, this happens whether or not the paste succeeded, and the result still goes back
    // to the caller.
    switch (m_nListType) {
    case 1:
        bOk = pDoc->WaypointPasteGPX(strText, nCommandId);
        InvalidateList();
        break;
    case 2:
        bOk = pDoc->RoutePasteGPX(strText);
        break;
    case 3:
        bOk = pDoc->TrackPasteGPX(strText, nCommandId);
        InvalidateList();
        break;
    case 6:
        bOk = pDoc->PhotoDropOnMap(strText, 0.0, 0.0, nCommandId);
        InvalidateList();
        break;
    case 7:
        bOk = pDoc->GeocachePasteGPX(strText, nCommandId);
        InvalidateList();
        break;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
    return bOk;
}

// Fills the one list that matches the kind and leaves the others empty, so callers can hand the
// whole set to the document without asking the kind. False means an unsupported kind, already
// reported here, and callers then stop.
bool CBaseListView::GetSelectedObjects(SelectedObjects& selected)
{
    switch (m_nListType) {
    case 1:
        GetSelectedWaypoints(selected.waypoints);
        return true;
    case 2:
        GetSelectedRoutes(selected.routes);
        return true;
    case 3:
        GetSelectedTracks(selected.tracks);
        return true;
    case 6:
        GetSelectedPhotos(selected.photos);
        return true;
    case 7:
        GetSelectedGeocaches(selected.caches);
        return true;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return false;
    }
}

// Picks the command id for the current kind from five given in a fixed order. In DoEdit a list of
// kind 3 gets 4922, the third argument. The final 0 is not reached from the callers here, since
// GetSelectedObjects has turned such kinds away first.
int CBaseListView::CommandOfKind(int nWaypoints, int nRoutes, int nTracks, int nPhotos, int nGeocaches) const
{
    switch (m_nListType) {
    case 1:
        return nWaypoints;
    case 2:
        return nRoutes;
    case 3:
        return nTracks;
    case 6:
        return nPhotos;
    case 7:
        return nGeocaches;
    default:
        return 0;
    }
}

void CBaseListView::DoEdit()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    SelectedObjects selected;
    if (!GetSelectedObjects(selected))
        return;
    // Declared ahead of the edit and alive until the method ends, so it spans the whole
    // EditObjects call. Moving it below that call would defeat it.
    KeepSelection keep(this);
    pDoc->EditObjects(&selected.waypoints, &selected.routes, &selected.tracks, nullptr, nullptr, &selected.photos,
                      &selected.caches, CommandOfKind(4990, 4802, 4922, 4815, 4990));
}

void CBaseListView::DoDelete()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    SelectedObjects selected;
    if (!GetSelectedObjects(selected))
        return;
    // The same document call as in DoCut, with TRUE in place of FALSE and other command ids.
    pDoc->DeleteObjects(&selected.waypoints, &selected.routes, &selected.tracks, nullptr, nullptr, &selected.photos,
                        &selected.caches, nullptr, nullptr, TRUE, CommandOfKind(5002, 4830, 4970, 4813, 5548));
}

void CBaseListView::DoViewOnline()
{
    // The topic is logged before the document is checked, so it appears even when there is nothing
    // to open.
    AddHelp(_T("The View Online command"), _T("cmd-view-online.asp"));
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    switch (m_nListType) {
    case 1:
        if (CWaypoint* pWaypoint = GetFirstSelectedWaypoint())
            pWaypoint->ViewOnline(pDoc);
        break;
    case 2:
        // Kinds 2 and 3 catch their own exceptions, so the report names the operation. For the
        // other kinds an exception goes up to OnCmdMsg when the method was started by a command.
        try {
            if (CRoute* pRoute = GetFirstSelectedRoute())
                pRoute->ViewOnline(pDoc);
        } catch (CException* e) {
            ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::DoViewOnlineRoute", e);
            e->Delete();
        }
        break;
    case 3:
        try {
            if (CTrack* pTrack = GetFirstSelectedTrack())
                pTrack->ViewOnline(pDoc);
        } catch (CException* e) {
            ReportExceptionA(0, kSourceFile, __LINE__, "CTrackListView::DoViewOnline", e);
            e->Delete();
        }
        break;
    case 6:
        // A photo has its original opened, where the kinds above call ViewOnline.
        if (CPhoto* pPhoto = GetFirstSelectedPhoto())
            pPhoto->ViewOriginal(pDoc);
        break;
    case 7:
        DoViewGeocachePage();
        break;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}

void CBaseListView::OnViewOnlineCommand()
{
    DoViewOnline();
}

void CBaseListView::DoSetActivePoint()
{
    switch (m_nListType) {
    case 1:
        DoSetActivePointWaypoint();
        break;
    case 6:
        DoSetActivePointPhoto();
        break;
    case 7:
        DoSetActivePointGeocache();
        break;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}

double CBaseListView::GetSelectionDistance()
{
    // Kinds other than 2 and 3 give 0.0, which UpdateSelectionStatus takes as a sign to leave the
    // total out.
    return m_nListType == 2 ? GetSelectionDistanceRoute() : m_nListType == 3 ? GetSelectionDistanceTrack() : 0.0;
}

double CBaseListView::GetSelectionArea()
{
    return m_nListType == 2 ? GetSelectionAreaRoute() : m_nListType == 3 ? GetSelectionAreaTrack() : 0.0;
}

void CBaseListView::DoRowChanged(WPARAM, NMLISTVIEW* pNotify, LRESULT* pResult)
{
    // Called when a row gains the focus. Kinds 6 and 7 act on it; the others leave the result as
    // it is.
    if (m_nListType == 6)
        DoRowChangedPhoto(pNotify, pResult);
    else if (m_nListType == 7)
        DoRowChangedGeocache(pNotify, pResult);
}

void CBaseListView::DoLeftDoubleClick(WPARAM, NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    // Reached from a pair of single clicks or from the list's own double-click report, but not
    // from both for the same clicks; OnNotify sees to that.
    switch (m_nListType) {
    case 1:
        DoLeftDoubleClickWaypoint(pNotify, pResult);
        break;
    case 2:
        DoLeftDoubleClickRoute(pNotify, pResult);
        break;
    case 3:
        DoLeftDoubleClickTrack(pNotify, pResult);
        break;
    case 6:
        DoLeftDoubleClickPhoto(pNotify, pResult);
        break;
    case 7:
        DoLeftDoubleClickGeocache(pNotify, pResult);
        break;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}

void CBaseListView::OnColumnClick(WPARAM, NMLISTVIEW* pNotify, LRESULT* pResult)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CColumn* pSet = GetColumnSet();
    if (!pDoc || !pSet)
        return;
    // The click gives the column's position, and the document sorts by id, so the position is
    // translated first. The sort order is kept by the document, not by this view.
    const int nColumn = pSet->GetVisibleColumnId(pNotify->iSubItem);
    switch (m_nListType) {
    case 1:
        pDoc->WaypointSetSortColumn(nColumn);
        break;
    case 2:
        pDoc->RouteSetSortColumn(nColumn);
        break;
    case 3:
        pDoc->TrackSetSortColumn(nColumn);
        break;
    case 6:
        pDoc->PhotoSetSortColumn(nColumn);
        break;
    case 7:
        pDoc->GeocacheSetSortColumn(nColumn);
        break;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        // Leaves before the refresh, since no sort column was set.
        return;
    }
    InvalidateList();
    *pResult = 0;
}

void CBaseListView::OnEndLabelEdit(NMLVDISPINFO* pNotify, LRESULT* pResult)
{
    // Logged for every finished edit, even a cancelled one. The list control reports a cancelled
    // edit with a null text pointer, and that is not filtered here, so the methods for each kind
    // receive it too.
    AddHelp(_T("Quick Editing with F2"), _T("list.asp#f2"));
    switch (m_nListType) {
    case 1:
        OnEndLabelEditWaypoint(pNotify, pResult);
        break;
    case 2:
        OnEndLabelEditRoute(pNotify, pResult);
        break;
    case 3:
        OnEndLabelEditTrack(pNotify, pResult);
        break;
    case 6:
        OnEndLabelEditPhoto(pNotify, pResult);
        break;
    case 7:
        OnEndLabelEditGeocache(pNotify, pResult);
        break;
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}

void CBaseListView::DoCut()
{
    AddHelp(_T("Cut, Copy, and Paste"), _T("cut-copy-paste.asp"));
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    // The copy must succeed before anything is deleted; otherwise a failed clipboard would cost
    // the user the objects.
    if (!CopySelectionToClipboard())
        return;
    SelectedObjects selected;
    if (!GetSelectedObjects(selected))
        return;
    // Deletes what was just copied. As in DoDelete, just one of the lists has entries, and the
    // command id follows the kind.
    pDoc->DeleteObjects(&selected.waypoints, &selected.routes, &selected.tracks, nullptr, nullptr, &selected.photos,
                        &selected.caches, nullptr, nullptr, FALSE, CommandOfKind(5010, 4824, 4964, 4812, 5536));
}

bool CBaseListView::SaveSelectedAs(CString strPath, CFileInfo* pFileInfo, CString& strError)
{
    CTerraDoc* pDoc = GetTerraDoc();
    // False is returned here without a text in strError, so a caller cannot count on finding a
    // message there.
    if (!pDoc || !g_pApp)
        return false;
    CWaypointList waypoints;
    CRouteList routes;
    CTrackList tracks;
    CPhotoList photos;
    CGeocacheList caches;
    // SaveGPX takes the kinds by position: waypoints, routes and tracks come first after the file
    // info, then two pointers that are null in every case here, then photos and geocaches. One
    // list is passed and the rest are null, so the file receives the selection alone.
    switch (m_nListType) {
    case 1:
        GetSelectedWaypoints(waypoints);
        return g_pApp->SaveGPX(strPath, pFileInfo, &waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               pDoc, strError, false, false);
    case 2:
        GetSelectedRoutes(routes);
        return g_pApp->SaveGPX(strPath, pFileInfo, nullptr, &routes, nullptr, nullptr, nullptr, nullptr, nullptr, pDoc,
                               strError, false, false);
    case 3:
        GetSelectedTracks(tracks);
        return g_pApp->SaveGPX(strPath, pFileInfo, nullptr, nullptr, &tracks, nullptr, nullptr, nullptr, nullptr, pDoc,
                               strError, false, false);
    case 6:
        GetSelectedPhotos(photos);
        return g_pApp->SaveGPX(strPath, pFileInfo, nullptr, nullptr, nullptr, nullptr, nullptr, &photos, nullptr, pDoc,
                               strError, false, false);
    case 7:
        GetSelectedGeocaches(caches);
        return g_pApp->SaveGPX(strPath, pFileInfo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &caches, pDoc,
                               strError, false, false);
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return true;
    }
}
