// The Manage Links dialog.
#include "lists/DlgManageLinks.h"

#include "foundation/Errors.h"
#include "lists/LinkPaths.h"

#include <vector>

namespace {
constexpr int kList = 1728;
constexpr int kAdd = 1150;
constexpr int kEdit = 1382;
constexpr int kDelete = 1364;
constexpr int kView = 2248;
} // namespace

BEGIN_MESSAGE_MAP(CDlgManageLinks, CResizableSolvantricDialog)
    ON_BN_CLICKED(kAdd, OnAdd)
    ON_BN_CLICKED(kEdit, OnEdit)
    ON_BN_CLICKED(kDelete, OnDelete)
    ON_BN_CLICKED(kView, OnView)
    ON_NOTIFY(LVN_ITEMCHANGED, kList, OnItemChanged)
END_MESSAGE_MAP()

CDlgManageLinks::CDlgManageLinks(CWebLinkList* pLinks, CTerraDoc* pDoc, CWnd* pParent)
    : CResizableSolvantricDialog(2458, 2960, CString(), pParent), m_pLinks(pLinks), m_pDoc(pDoc)
{}

void CDlgManageLinks::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kList, m_list);
}

BOOL CDlgManageLinks::OnInitDialog()
{
    for (int nId : {IDOK, IDCANCEL, kAdd, kEdit, kDelete, kView})
        AddAnchor(static_cast<UINT>(nId), TOP_RIGHT);
    AddAnchor(static_cast<UINT>(kList), TOP_LEFT, BOTTOM_RIGHT);
    CResizableSolvantricDialog::OnInitDialog();
    m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CString strHeading;
    strHeading.LoadString(2162);
    m_list.InsertColumn(0, strHeading, LVCFMT_LEFT, 158);
    strHeading.LoadString(2014);
    m_list.InsertColumn(1, strHeading, LVCFMT_LEFT, 100);
    FillList();
    return TRUE;
}

void CDlgManageLinks::FillList()
{
    const int nSelected = m_list.GetNextItem(-1, LVNI_SELECTED);
    m_list.DeleteAllItems();
    CString strFolder, strBaseUrl;
    GetLinkFolderAndBase(m_pDoc, true, strFolder, strBaseUrl);
    for (POSITION pos = m_pLinks ? m_pLinks->GetHeadPosition() : nullptr; pos != nullptr;) {
        CWebLink* pLink = m_pLinks->GetNext(pos);
        const int nRow = m_list.InsertItem(m_list.GetItemCount(), pLink->m_strText);
        m_list.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(pLink));
        CString strShown;
        pLink->GetRelativeHref(strShown, strFolder, strBaseUrl);
        m_list.SetItemText(nRow, 1, strShown);
    }
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    if (nSelected >= 0 && nSelected < m_list.GetItemCount())
        m_list.SetItemState(nSelected, LVIS_SELECTED, LVIS_SELECTED);
    UpdateButtons();
    m_list.SetFocus();
}

CWebLink* CDlgManageLinks::LinkOfRow(int nRow) const
{
    const DWORD_PTR nData = m_list.GetItemData(nRow);
    if (nData == static_cast<DWORD_PTR>(-1) || nData == 0)
        ReportPointerAssertion(reinterpret_cast<const void*>(nData), nullptr, __FILE__, __LINE__);
    return reinterpret_cast<CWebLink*>(nData);
}

void CDlgManageLinks::UpdateButtons()
{
    const BOOL bSelected = m_list.GetNextItem(-1, LVNI_SELECTED) >= 0;
    for (int nId : {kEdit, kView, kDelete})
        if (CWnd* pButton = GetDlgItem(nId))
            pButton->EnableWindow(bSelected);
}

void CDlgManageLinks::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    UpdateButtons();
    if (pResult)
        *pResult = 0;
}

void CDlgManageLinks::OnAdd()
{
    auto* pLink = new CWebLink;
    // A link whose address was left empty is not added.
    if (CWebLink::Edit(pLink, m_pDoc) && !pLink->m_strHref.IsEmpty() && m_pLinks) {
        m_pLinks->AddHead(pLink);
        FillList();
    } else {
        delete pLink;
    }
}

void CDlgManageLinks::OnEdit()
{
    std::vector<CWebLink*> selected;
    for (int nRow = m_list.GetNextItem(-1, LVNI_SELECTED); nRow >= 0; nRow = m_list.GetNextItem(nRow, LVNI_SELECTED))
        selected.push_back(LinkOfRow(nRow));
    for (CWebLink* pLink : selected)
        if (!CWebLink::Edit(pLink, m_pDoc))
            break;
    FillList();
}

void CDlgManageLinks::OnDelete()
{
    std::vector<CWebLink*> selected;
    for (int nRow = m_list.GetNextItem(-1, LVNI_SELECTED); nRow >= 0; nRow = m_list.GetNextItem(nRow, LVNI_SELECTED))
        selected.push_back(LinkOfRow(nRow));
    for (CWebLink* pLink : selected) {
        if (POSITION pos = m_pLinks ? m_pLinks->Find(pLink) : nullptr) {
            m_pLinks->RemoveAt(pos);
            delete pLink;
        }
    }
    FillList();
}

void CDlgManageLinks::OnView()
{
    for (int nRow = m_list.GetNextItem(-1, LVNI_SELECTED); nRow >= 0; nRow = m_list.GetNextItem(nRow, LVNI_SELECTED))
        LinkOfRow(nRow)->Open(m_pDoc);
}
