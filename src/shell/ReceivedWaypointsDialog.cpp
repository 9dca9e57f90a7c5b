// The received-waypoint types dialog: the symbols of the GPS family and the type of each.
#include "shell/ReceivedWaypointsDialog.h"

#include "afx/AfxDDX.h"
#include "styles/SymbolRegistry.h"

namespace {

// Fills a two-column list from the symbol registry: a symbol's image and name, then the waypoint
// type it gets. OnInitDialog makes the rows once, in the registry's order of supported symbols, so
// a row number is also the index by which the list control finds the symbol again after an edit.
// Dialog and list share the registry pointer and do not own it; when it is null the headings
// appear without rows.
constexpr UINT kTemplateId = 2552;
constexpr int kNameStringId = 2493;
constexpr UINT kIdList = 1728;
constexpr UINT kIdIntro = 1222;
constexpr UINT kIdHint = 3227;
constexpr UINT kSymbolHeading = 2366;
constexpr UINT kTypeHeading = 2406;

} // namespace

BEGIN_MESSAGE_MAP(CReceivedWaypointsDialog, CResizableSolvantricDialog)
END_MESSAGE_MAP()

CReceivedWaypointsDialog::CReceivedWaypointsDialog(CSymbolRegistry* pRegistry, CWnd* pParent)
    : CResizableSolvantricDialog(kTemplateId, kNameStringId, _T("dlg-received-waypoint-types.asp"), pParent),
      m_list(pRegistry), m_pRegistry(pRegistry)
{}

void CReceivedWaypointsDialog::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kIdList, m_list);
}

BOOL CReceivedWaypointsDialog::OnInitDialog()
{
    AddAnchor(UINT(IDOK), TOP_RIGHT, TOP_RIGHT);
    AddAnchor(UINT(IDCANCEL), TOP_RIGHT, TOP_RIGHT);
    AddAnchor(kIdList, TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(kIdIntro, TOP_LEFT, TOP_RIGHT);
    AddAnchor(kIdHint, TOP_LEFT, TOP_RIGHT);
    // The data exchange attaches m_list to its control, so the list calls have to stay below this
    // one.
    CResizableSolvantricDialog::OnInitDialog();

    if (m_pRegistry && m_pRegistry->GetImageList() && m_pRegistry->GetImageList()->GetSafeHandle())
        m_list.SetImageList(m_pRegistry->GetImageList(), LVSIL_SMALL);
    // The headings take no clicks, which keeps the rows in registry order.
    m_list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER);
    m_list.SetExtendedStyle(LVS_EX_UNDERLINEHOT | LVS_EX_ONECLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);

    CString heading;
    heading.LoadString(kSymbolHeading);
    m_list.InsertColumn(0, heading, LVCFMT_LEFT, 158);
    heading.LoadString(kTypeHeading);
    m_list.InsertColumn(1, heading, LVCFMT_LEFT, 358);

    const int nCount = m_pRegistry ? m_pRegistry->GetSupportedSymbolCount() : 0;
    for (int i = 0; i < nCount; ++i) {
        const int32_t nSymbol = m_pRegistry->GetSupportedSymbolIndex(i);
        CString strName, strType;
        m_pRegistry->GetSymbolName(nSymbol, strName);
        m_pRegistry->GetTypeFromSymbol(nSymbol, strType);
        const int nItem = m_list.InsertItem(i, strName, m_pRegistry->GetImageIndex(nSymbol));
        m_list.SetItemText(nItem, 1, strType);
    }
    // Replaces the widths given at insertion: each column grows to its widest text or its heading,
    // and the last one also takes the room left over.
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    return TRUE;
}
