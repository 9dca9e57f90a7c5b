// Choosing one or more of the caller's texts from a sorted list box.
#include "controls/DlgSelect.h"

#include "foundation/Errors.h"

#include <vector>

namespace {
constexpr UINT kIdList = 2084;
constexpr UINT kIdHint = 1222;

// A row's position in the caller's list; a row without one is an internal error, which
// abandons the OK and leaves the dialog open.
int PositionOfRow(CListBox& list, int nRow)
{
    // LB_ERR is -1 as well, so a row the list box does not know ends in the same check as a row
    // without a position.
    const int nPosition = static_cast<int>(list.GetItemData(nRow));
    if (nPosition == -1 && ReportAssertion(nRow, nPosition, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    return nPosition;
}

void EnableSelect(CWnd& dlg, bool bEnable)
{
    if (CWnd* pSelect = dlg.GetDlgItem(IDOK))
        pSelect->EnableWindow(bEnable);
}
} // namespace

CDlgSelectBase::CDlgSelectBase(UINT nIDTemplate, int nNameStringId, CString strHelpPage, CWnd* pParentWnd)
    : CResizableSolvantricDialog(nIDTemplate, nNameStringId, strHelpPage, pParentWnd)
{}

void CDlgSelectBase::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kIdList, m_list);
}

void CDlgSelectBase::AddListAnchors()
{
    // The two buttons keep their distance to the bottom right corner, while the list stretches
    // with the dialog.
    AddAnchor(UINT(IDOK), BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(UINT(IDCANCEL), BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(kIdList, TOP_LEFT, BOTTOM_RIGHT);
}

BEGIN_MESSAGE_MAP(CDlgSelect, CDlgSelectBase)
    ON_LBN_SELCHANGE(kIdList, OnSelChange)
    ON_LBN_DBLCLK(kIdList, OnDblClk)
END_MESSAGE_MAP()

CDlgSelect::CDlgSelect(CStringList* pItems, int nNameStringId, int* pChosen, CString strHelpPage, CWnd* pParentWnd)
    : CDlgSelectBase(2556, nNameStringId, strHelpPage, pParentWnd), m_pItems(pItems), m_pChosen(pChosen)
{}

BOOL CDlgSelect::OnInitDialog()
{
    AddListAnchors();
    CResizableSolvantricDialog::OnInitDialog();

    // Counts in the caller's order, while AddString returns the row after sorting. For "pear",
    // "apple" the second text lands in row 0 with data 1, and "pear" moves to row 1, keeping data
    // 0.
    int nPosition = 0;
    for (POSITION pos = m_pItems->GetHeadPosition(); pos; ++nPosition) {
        const int nRow = m_list.AddString(m_pItems->GetNext(pos));
        m_list.SetItemData(nRow, DWORD_PTR(nPosition));
    }
    // Searched once the list is full, since a later insertion could shift the row found.
    for (int nRow = 0; nRow < m_list.GetCount(); ++nRow)
        if (static_cast<int>(m_list.GetItemData(nRow)) == *m_pChosen) {
            m_list.SetCurSel(nRow);
            break;
        }
    // SetCurSel sends no LBN_SELCHANGE, so the button's state is set by hand.
    OnSelChange();
    return TRUE;
}

void CDlgSelect::OnSelChange()
{
    EnableSelect(*this, m_list.GetCurSel() != LB_ERR);
}

void CDlgSelect::OnDblClk()
{
    // A double-click can arrive with no row selected.
    if (m_list.GetCurSel() != LB_ERR)
        OnOK();
}

void CDlgSelect::OnOK()
{
    const int nRow = m_list.GetCurSel();
    // Without a selection the dialog stays open and *m_pChosen keeps its value.
    if (nRow == LB_ERR)
        return;
    *m_pChosen = PositionOfRow(m_list, nRow);
    CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CDlgSelectMulti, CDlgSelectBase)
    ON_LBN_SELCHANGE(kIdList, OnSelChange)
END_MESSAGE_MAP()

CDlgSelectMulti::CDlgSelectMulti(CStringArray* pItems, CArray<int, int>* pChosen, int nNameStringId,
                                 CString strHelpPage, CWnd* pParentWnd)
    : CDlgSelectBase(3263, nNameStringId, strHelpPage, pParentWnd), m_pItems(pItems), m_pChosen(pChosen)
{}

BOOL CDlgSelectMulti::OnInitDialog()
{
    AddListAnchors();
    AddAnchor(kIdHint, BOTTOM_LEFT, BOTTOM_RIGHT);
    CResizableSolvantricDialog::OnInitDialog();

    for (INT_PTR i = 0; i < m_pItems->GetSize(); ++i) {
        const int nRow = m_list.AddString(m_pItems->GetAt(i));
        m_list.SetItemData(nRow, DWORD_PTR(i));
    }
    // Nothing is preselected here, so Select starts disabled.
    OnSelChange();
    return TRUE;
}

void CDlgSelectMulti::OnSelChange()
{
    EnableSelect(*this, m_list.GetSelCount() > 0);
}

void CDlgSelectMulti::OnOK()
{
    const int nCount = m_list.GetSelCount();
    // GetSelCount returns LB_ERR, which is negative, for a list box without multiple selection; it
    // must not become a vector size.
    if (nCount < 0)
        return;
    std::vector<int> rows(static_cast<size_t>(nCount));
    if (nCount > 0)
        m_list.GetSelItems(nCount, rows.data());
    // Positions are checked before the caller's array changes, so a refused OK leaves it as it was.
    std::vector<int> positions;
    // With "c", "a", "b" the sorted rows hold positions 1, 2, 0. Choosing "a" and "c" gives rows 0
    // and 2, and so the answer 1, 0.
    for (int nRow : rows)
        positions.push_back(PositionOfRow(m_list, nRow));
    // Replaces the former contents; a count of zero empties the array.
    m_pChosen->SetSize(nCount);
    for (int i = 0; i < nCount; ++i)
        m_pChosen->SetAt(i, positions[static_cast<size_t>(i)]);
    CDialog::OnOK();
}
