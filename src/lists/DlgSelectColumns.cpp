// The Select Columns dialog.
#include "lists/DlgSelectColumns.h"

#include "afx/AfxDDX.h"
#include "columns/Column.h"
#include "foundation/Errors.h"

namespace {

constexpr LPCSTR kSourceFile = "src/lists/DlgSelectColumns";
constexpr UINT kListId = 1728;

SelectColumnsRunner& Runner()
{
    static SelectColumnsRunner runner;
    return runner;
}

bool IsFolded(int nColumn)
{
    return (nColumn >= 24 && nColumn <= 30) ||
           (nColumn > CColumn::kFirstCameraColumn && nColumn <= CColumn::kLastCameraColumn);
}

} // namespace

SelectColumnsRunner SetSelectColumnsRunner(SelectColumnsRunner runner)
{
    SelectColumnsRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

INT_PTR RunSelectColumnsDialog(CColumn* pSet, CTerraDoc* pDoc, CWnd* pParent)
{
    if (Runner())
        return Runner()(pSet, pDoc, pParent);
    CDlgSelectColumns dlg(pSet, pDoc, pParent);
    return dlg.DoModal();
}

BEGIN_MESSAGE_MAP(CDlgSelectColumns, CResizableSolvantricDialog)
    ON_MESSAGE(WM_QUICKLIST_GETCELLINFO, OnCellInfo)
    ON_MESSAGE(WM_QUICKLIST_CLICK, OnCellClick)
    ON_NOTIFY(LVN_KEYDOWN, kListId, OnListKeyDown)
    ON_BN_CLICKED(2086, OnAllButton)
    ON_BN_CLICKED(2088, OnNoneButton)
END_MESSAGE_MAP()

CDlgSelectColumns::CDlgSelectColumns(CColumn* pSet, CTerraDoc* pDoc, CWnd* pParent)
    : CResizableSolvantricDialog(IDD, 2307, _T("columns.asp"), pParent), m_pSet(pSet), m_pDoc(pDoc)
{
    // The rows exist before the window does, so that a script can read and set them.
    bool bCoordinates = false;
    bool bCamera = false;
    for (int i = 0; i < pSet->GetColumnCount(); ++i) {
        const int nId = pSet->GetColumnIdAt(i);
        if (nId >= 23 && nId <= 30 && pSet->IsColumnVisible(nId))
            bCoordinates = true;
        if (nId >= CColumn::kFirstCameraColumn && nId <= CColumn::kLastCameraColumn && pSet->IsColumnVisible(nId))
            bCamera = true;
    }
    for (int i = 0; i < pSet->GetColumnCount(); ++i) {
        const int nId = pSet->GetColumnIdAt(i);
        if (nId == 172) {
            ReportAssertion(nId, i, kSourceFile, __LINE__);
            continue;
        }
        if (IsFolded(nId))
            continue;
        if (nId >= 146 && nId <= 171 && CColumn::GetColumnTitle(nId, pSet->GetListKind()).Find(_T("Pro Data")) >= 0)
            continue;
        bool bChecked = pSet->IsColumnVisible(nId);
        if (nId == 23)
            bChecked = bCoordinates;
        if (nId == CColumn::kFirstCameraColumn)
            bChecked = bCamera;
        m_rowIds.push_back(nId);
        m_checks.push_back(bChecked);
    }
}

BOOL CDlgSelectColumns::OnInitDialog()
{
    CWnd* pPlace = GetDlgItem(kListId);
    CRect rect;
    if (pPlace) {
        pPlace->GetWindowRect(&rect);
        ScreenToClient(&rect);
        pPlace->DestroyWindow();
    }
    m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER |
                         LVS_SHOWSELALWAYS,
                     rect, this, kListId);
    AddAnchor(kListId, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(IDOK, TOP_RIGHT, TOP_RIGHT);
    AddAnchor(IDCANCEL, TOP_RIGHT, TOP_RIGHT);
    AddAnchor(2086, BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(2088, BOTTOM_RIGHT, BOTTOM_RIGHT);
    CResizableSolvantricDialog::OnInitDialog();
    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_wndList.LeaveEnterAndEscapeToDialog(true);
    CRect client;
    m_wndList.GetClientRect(&client);
    m_wndList.InsertColumn(0, _T(""), LVCFMT_LEFT, std::max(client.Width() - 20, 40));
    m_wndList.SetItemCountEx(static_cast<int>(m_rowIds.size()), LVSICF_NOINVALIDATEALL);
    // The list takes the place of the template's first control: first in the tab order, with
    // the focus on its first row, so that Space turns a row and never presses OK.
    m_wndList.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!m_rowIds.empty())
        m_wndList.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    GotoDlgCtrl(&m_wndList);
    return FALSE;
}

void CDlgSelectColumns::SetCheck(int nRow, bool bCheck)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_checks.size()))
        return;
    m_checks[static_cast<size_t>(nRow)] = bCheck;
    if (m_wndList.GetSafeHwnd())
        m_wndList.InvalidateCells(nRow, nRow, 0);
}

void CDlgSelectColumns::OnAll()
{
    for (size_t i = 0; i < m_checks.size(); ++i)
        SetCheck(static_cast<int>(i), true);
}

void CDlgSelectColumns::OnNone()
{
    for (size_t i = 0; i < m_checks.size(); ++i)
        SetCheck(static_cast<int>(i), false);
}

LRESULT CDlgSelectColumns::OnCellInfo(WPARAM, LPARAM lParam)
{
    auto* pInfo = reinterpret_cast<CQuickListCellInfo*>(lParam);
    const int nRow = pInfo->m_nItem;
    if (nRow < 0 || nRow >= static_cast<int>(m_rowIds.size()))
        return 0;
    pInfo->m_strText = CColumn::GetColumnTitle(m_rowIds[static_cast<size_t>(nRow)], m_pSet->GetListKind());
    pInfo->m_bHasCheckBox = true;
    pInfo->m_nCheckState = DFCS_BUTTONCHECK | (m_checks[static_cast<size_t>(nRow)] ? DFCS_CHECKED : 0);
    return 0;
}

LRESULT CDlgSelectColumns::OnCellClick(WPARAM, LPARAM lParam)
{
    const auto* pClick = reinterpret_cast<const CQuickListClick*>(lParam);
    if (pClick && pClick->m_bOnCheckBox && pClick->m_nItem >= 0 && pClick->m_nItem < static_cast<int>(m_checks.size()))
        SetCheck(pClick->m_nItem, !m_checks[static_cast<size_t>(pClick->m_nItem)]);
    return 0;
}

// Space checks or clears the focused row, as a click on its box does.
void CDlgSelectColumns::OnListKeyDown(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    if (reinterpret_cast<NMLVKEYDOWN*>(pNotify)->wVKey != VK_SPACE)
        return;
    const int nRow = m_wndList.GetNextItem(-1, LVNI_FOCUSED);
    if (nRow >= 0 && nRow < static_cast<int>(m_checks.size()))
        SetCheck(nRow, !m_checks[static_cast<size_t>(nRow)]);
    m_wndList.RemovePendingChars();
}

void CDlgSelectColumns::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate)
        return;
    for (int i = 0; i < m_pSet->GetColumnCount(); ++i)
        m_pSet->SetColumnVisible(m_pSet->GetColumnIdAt(i), false);
    for (size_t i = 0; i < m_rowIds.size(); ++i)
        if (m_checks[i])
            m_pSet->SetColumnVisible(m_rowIds[i], true);
    m_pSet->SaveVisibleColumns();
    m_pSet->MatchCoordinateColumns();
}
