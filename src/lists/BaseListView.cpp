// The list pane: creation, the kinds, the rows and their cells, the columns and the GPX the
// clipboard and drags carry.
#include "lists/BaseListView.h"

#include "afx/AfxCtrl.h"
#include "afx/AfxDDX.h"
#include "afx/AfxImageList.h"
#include "afx/AfxWinApp.h"
#include "columns/Column.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "lists/DlgSelectColumns.h"
#include "objects/FileInfo.h"
#include "res/IconResources.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"
#include "styles/SymbolRegistry.h"

#include <iterator>
#include <vector>

namespace {

constexpr LPCSTR kSourceFile = "src/lists/BaseListView";

struct ListKind
{
    int nKind;
    LPCTSTR lpszHelpPage;
    LPCTSTR lpszHelpTitle;
    UINT nTitleId; // 0: none
    LPCTSTR lpszEmptyText;
    UINT nListId; // the frame's number of the list; 0: none
};

constexpr ListKind kKinds[] = {
    {1, _T("waypoint-list.asp"), _T("Using the Waypoint List"), 2450, _T("There are no waypoints to display"), 1},
    {2, _T("route-list.asp"), _T("Using the Route List"), 2442, _T("There are no routes to display"), 2},
    {3, _T("track-list.asp"), _T("Using the Track List"), 2448, _T("There are no tracks to display"), 3},
    {4, _T("shape-list.asp"), _T("Using the Shape List"), 2445, _T("There are no shapes to display"), 4},
    {5, _T("note-list.asp"), _T("Using the Note List"), 2434, _T("There are no notes to display"), 5},
    {6, _T("photo-list.asp"), _T("Using the Photo List"), 2437, _T("There are no photos to display"), 7},
    {7, _T("geocaching.asp"), _T("Using the Geocache List"), 2451, _T("There are no geocaches to display"), 8},
    {8, _T("geocaching.asp"), _T("Using the Geocache Log List"), 0, nullptr, 0},
    {9, _T("geocaching.asp"), _T("Using the Travel Bug List"), 0, nullptr, 0},
    {10, _T("route-waypoint-list.asp"), _T("Using the Route Waypoint List"), 2767,
     _T("There are no route waypoints to display"), 11},
    {11, _T("trackpoint-list.asp"), _T("Using the Trackpoint List"), 2769, _T("There are no trackpoints to display"),
     12},
    {12, _T("shape-point-list.asp"), _T("Using the Shape Point List"), 2771, _T("There are no shape points to display"),
     13},
};

// The row pictures of the kinds that have their own, in image-list order.
constexpr UINT kGeocacheIcons[] = {1062, 1005, 1039, 1041, 1040, 1043, 1045, 1042, 1044, 1046};
constexpr UINT kLogIcons[] = {1062, 1047, 1048, 1052, 1050, 1049, 1051, 1051, 1051, 1051, 1051, 1051, 1054, 1053};
constexpr UINT kPointIcons[] = {1005, 1062, 1011, 1020, 1012};

const ListKind* FindKind(int nKind)
{
    for (const ListKind& kind : kKinds)
        if (kind.nKind == nKind)
            return &kind;
    return nullptr;
}

void RegisterRowIcons()
{
    static const bool bRegistered = [] {
        for (size_t i = 0; i < res::ListRowIconCount(); ++i) {
            const res::IconResource& icon = res::ListRowIcons()[i];
            AfxRegisterIconResource(icon.id, icon.data, icon.size);
        }
        return true;
    }();
    (void)bRegistered;
}

// The program has no module handle of its own; any instance names its own pictures.
HINSTANCE RowIconModule()
{
    static int s_nModule = 0;
    HINSTANCE hInstance = AfxGetResourceHandle();
    return hInstance ? hInstance : reinterpret_cast<HINSTANCE>(&s_nModule);
}

void AddHelp(LPCTSTR lpszTitle, LPCTSTR lpszPage)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(lpszTitle, lpszPage);
}

int SmallIconSize()
{
    CClientDC dc(nullptr);
    const int nDpi = dc.GetDeviceCaps(LOGPIXELSY);
    return nDpi > 0 ? MulDiv(16, nDpi, 96) : 16;
}

} // namespace

IMPLEMENT_DYNCREATE(CBaseListView, CResizableFormView)

CBaseListView::CBaseListView() : CResizableFormView(IDD)
{
    try {
        m_nDoubleClickTime = GetDoubleClickTime();
        SetGPXFormat(3);
        SetUnicodeTextFormat(3);
    } catch (CException* e) {
        ReportException(0, kSourceFile, __LINE__, _T("An error occurred while initializing the list."), e);
        e->Delete();
    }
}

CBaseListView::~CBaseListView()
{
    delete m_pPrintFont;
    if (m_nListType >= 7 && m_nListType <= 12)
        delete m_pImageList;
    LogValueA("~CBaseListView", 1);
}

CTerraDoc* CBaseListView::GetTerraDoc() const
{
    return dynamic_cast<CTerraDoc*>(GetDocument());
}

CColumn* CBaseListView::GetColumnSet()
{
    CTerraDoc* pDoc = GetTerraDoc();
    return pDoc ? pDoc->GetColumnSet(m_nListType) : nullptr;
}

void CBaseListView::OnDraw(CDC*) {}

int CBaseListView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    try {
        if (CResizableFormView::OnCreate(lpCreateStruct) == -1)
            return -1;
        if (!m_wndList.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                              CRect(0, 0, 0, 0), this, kListId))
            return -1;
        return 0;
    } catch (CException* e) {
        // The window that could not be made for want of memory is told of by whoever asked
        // for it, once for all the windows that went with it.
        if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
            throw;
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::OnCreate", e);
        e->Delete();
        return -1;
    }
}

void CBaseListView::OnSize(UINT nType, int cx, int cy)
{
    try {
        CResizableFormView::OnSize(nType, cx, cy);
        if (!m_wndList.GetSafeHwnd())
            return;
        const int nFormHeight = GetTotalSize().cy;
        m_wndList.MoveWindow(0, nFormHeight, cx, std::max(cy - nFormHeight, 0), TRUE);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "CBaseListView::OnSize", e);
        e->Delete();
    }
}

void CBaseListView::OnSetFocus(CWnd* pOldWnd)
{
    try {
        CResizableFormView::OnSetFocus(pOldWnd);
        if (m_wndList.GetSafeHwnd())
            m_wndList.SetFocus();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "CBaseListView::OnSetFocus", e);
        e->Delete();
    }
}

BOOL CBaseListView::OnInitDialog()
{
    if (m_nListType < 10 || m_nListType > 12)
        OnInitDialogControls();
    return TRUE;
}

void CBaseListView::OnInitDialogControls()
{
    try {
        AddAnchor(3049, TOP_LEFT, TOP_LEFT);
        AddAnchor(kKindBoxId, TOP_LEFT, TOP_LEFT);
        AddAnchor(3051, TOP_LEFT, TOP_LEFT);
        AddAnchor(kFindBoxId, TOP_LEFT, TOP_RIGHT);
        AddAnchor(kClearId, TOP_RIGHT, TOP_RIGHT);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::OnInitDialogControls", e);
        e->Delete();
    }
}

void CBaseListView::DoDataExchange(CDataExchange* pDX)
{
    CResizableFormView::DoDataExchange(pDX);
    if (m_nListType >= 10 && m_nListType <= 12)
        return;
    if (!m_pKindBox) {
        m_pKindBox = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(kKindBoxId));
    }
    if (!pDX->m_bSaveAndValidate)
        if (auto* pFind = DYNAMIC_DOWNCAST(CEdit, GetDlgItem(kFindBoxId)))
            pFind->SetLimitText(255);
    DDX_Text(pDX, kFindBoxId, m_strFindText);
    if (pDX->m_bSaveAndValidate && m_strFindText.GetLength() > 255)
        m_strFindText = m_strFindText.Left(255);
}

void CBaseListView::OnInitialUpdate()
{
    try {
        CResizableFormView::OnInitialUpdate();
        LogValue(_T("CBaseListView::OnInitialUpdate..."), 0);
        m_dropTarget.Register(this);
        RegisterRowIcons();
        m_wndList.SetEditOnEnter(false);
        m_wndList.SetEditOnF2(true);
        m_wndList.SetEditOnDblClick(false);
        if (CColumn* pSet = GetColumnSet())
            pSet->MatchCoordinateColumns();
        UpdateColumns();
        m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT |
                                   LVS_EX_HEADERDRAGDROP);
        CRect rectMin(CPoint(0, 0), GetTotalSize());
        CalcWindowRect(&rectMin, 1);
        SetMinTrackSize(rectMin.Size());
        if (GetParentFrame() == GetParent())
            GetParentFrame()->RecalcLayout();
        SetListType(m_nListType);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::OnInitialUpdate", e);
        e->Delete();
    }
}

void CBaseListView::InvalidateList()
{
    int nStep = 1;
    try {
        const int nCount = GetFilteredCount();
        nStep = 2;
        m_bCountingRows = true;
        m_wndList.SetItemCountEx(nCount, LVSICF_NOINVALIDATEALL);
        m_bCountingRows = false;
        nStep = 3;
        const int nNavigation = m_wndList.GetNavigationColumn();
        nStep = 4;
        if (!m_bKeepSelection && m_nKeepSelectionHold == 0)
            DoClearAll();
        if (m_nKeepSelectionHold == 0)
            m_bKeepSelection = false;
        nStep = 5;
        Invalidate(TRUE);
        m_wndList.Invalidate(TRUE);
        nStep = 6;
        CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
        if (pHeader && nNavigation < pHeader->GetItemCount())
            m_wndList.SetNavigationColumn(nNavigation);
    } catch (CException* e) {
        m_bCountingRows = false;
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "CBaseListView::InvalidateList", e);
        e->Delete();
    }
}

void CBaseListView::SetListType(int nListType)
{
    const ListKind* pKind = FindKind(nListType);
    if (!pKind) {
        ReportAssertion(0, nListType, kSourceFile, __LINE__);
        return;
    }
    AddHelp(pKind->lpszHelpTitle, pKind->lpszHelpPage);
    m_wndList.SetNavigationColumn(0);
    m_strStatusText.Empty();
    // The symbol list of the waypoints is borrowed; only the others are the view's.
    if (m_nListType >= 7 && m_nListType <= 12 && m_pImageList) {
        if (m_wndList.GetImageList(LVSIL_SMALL) == m_pImageList)
            m_wndList.SetImageList(nullptr, LVSIL_SMALL);
        delete m_pImageList;
    }
    m_pImageList = nullptr;
    // The selection belongs to the kind it was made in: it and the old rows go while they still
    // name that kind's objects, so no row is asked for under the new kind.
    m_bSuppressSelectionStatus = true;
    m_wndList.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
    m_bSuppressSelectionStatus = false;
    m_nListType = nListType;
    if (CColumn* pSet = GetColumnSet()) {
        // The columns change on an empty list, so that no row counted for the old kind is asked
        // for under the new one's columns. UpdateColumns then gives the list its rows.
        m_wndList.SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
        pSet->MatchCoordinateColumns();
        UpdateColumns();
        if (m_wndList.GetItemCount() != GetFilteredCount())
            InvalidateList();
    } else {
        InvalidateList();
    }

    CTerraDoc* pDoc = GetTerraDoc();
    UINT nListId = 1;
    if (nListType <= 7 && nListType != 4 && nListType != 5) {
        CStringUtils::LoadString(__LINE__, m_strViewTitle, pKind->nTitleId);
        m_wndList.SetEmptyListText(pKind->lpszEmptyText);
        nListId = pKind->nListId;
        int nAll = 0;
        int nShown = 0;
        if (pDoc) {
            nAll = CountOfListKind(pDoc, nListId);
            nShown = GetFilteredCount();
        }
        if (nAll != nShown) {
            m_strFindText.LoadString(2722);
            if (GetSafeHwnd())
                SetDlgItemText(kFindBoxId, m_strFindText);
        }
        if (nListType == 1)
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                m_pImageList = pRegistry->GetImageList();
    } else if (pKind->nTitleId != 0 && nListType >= 10) {
        CStringUtils::LoadString(__LINE__, m_strViewTitle, pKind->nTitleId);
        m_wndList.SetEmptyListText(pKind->lpszEmptyText);
        nListId = pKind->nListId;
    } else {
        ReportAssertion(0, nListType, kSourceFile, __LINE__);
    }

    const UINT* pIcons = nullptr;
    size_t nIcons = 0;
    if (nListType == 7) {
        pIcons = kGeocacheIcons;
        nIcons = std::size(kGeocacheIcons);
    } else if (nListType == 8 || nListType == 9) {
        pIcons = kLogIcons;
        nIcons = std::size(kLogIcons);
    } else if (nListType >= 10) {
        pIcons = kPointIcons;
        nIcons = std::size(kPointIcons);
    }
    if (pIcons) {
        RegisterRowIcons();
        const int nSize = SmallIconSize();
        m_pImageList = new CImageList;
        m_pImageList->Create(nSize, nSize, ILC_COLOR32 | ILC_MASK, 4, 4);
        for (size_t i = 0; i < nIcons; ++i) {
            auto hIcon = static_cast<HICON>(
                ::LoadImage(RowIconModule(), MAKEINTRESOURCE(pIcons[i]), IMAGE_ICON, nSize, nSize, LR_DEFAULTCOLOR));
            m_pImageList->Add(hIcon);
        }
        if (nListType >= 10)
            m_wndList.SetImageList(m_pImageList, LVSIL_SMALL);
        if (nListType <= 9)
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
                CImageList* pSymbols = pRegistry->GetImageList();
                for (int i = 0; i < pSymbols->GetImageCount(); ++i) {
                    HICON hIcon = pSymbols->ExtractIcon(i);
                    m_pImageList->Add(hIcon);
                    DestroyIcon(hIcon);
                }
            }
    }

    if (auto* pFrame = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(GetParentFrame())) {
        if (m_pKindBox)
            pFrame->InitializeListView(m_pKindBox, nListId);
        pFrame->SetViewTitle(m_strViewTitle);
    }
    if (m_pImageList)
        m_wndList.SetImageList(m_pImageList, LVSIL_SMALL);
}

LRESULT CBaseListView::OnListItemMessage(WPARAM wParam, LPARAM lParam)
{
    return OnGetListItem(wParam, lParam);
}

LRESULT CBaseListView::OnGetListItem(WPARAM wParam, LPARAM lParam)
{
    try {
        auto* pInfo = reinterpret_cast<CQuickListCellInfo*>(lParam);
        switch (m_nListType) {
        case 1:
            return GetDispInfoWaypoint(wParam, pInfo);
        case 2:
            return GetDispInfoRoute(wParam, pInfo);
        case 3:
            return GetDispInfoTrack(wParam, pInfo);
        case 6:
            return GetDispInfoPhoto(wParam, pInfo);
        case 7:
            return GetDispInfo(wParam, pInfo);
        default:
            ReportAssertion(0, m_nListType, kSourceFile, __LINE__);
            return -1;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "CBaseListView::OnGetListItem", e);
        e->Delete();
        return -1;
    }
}

void CBaseListView::SetCellText(CQuickListCellInfo* pInfo, const CString& strText)
{
    pInfo->m_strTooltip = strText;
    CString strShown = strText;
    for (int i = 0; i < strShown.GetLength(); ++i) {
        const TCHAR ch = strShown[i];
        if (ch == '\r' || ch == '\n' || ch == '\t')
            strShown.SetAt(i, ' ');
    }
    pInfo->m_strText = strShown;
}

BOOL CBaseListView::RenderGPX(CFile* pFile)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CFileInfo info;
    if (pDoc) {
        info.m_strBaseUrl = pDoc->GetFileInfo()->m_strBaseUrl;
        info.m_strBaseDirectory = CStringUtils::GetFolder(pDoc->GetPathName());
    }
    const CString strPath = CFileUtils::GetTempFilePath(_T("solvantric_gpx_file.gpx"), true);
    CString strError;
    const bool bOk = SaveSelectedAs(strPath, &info, strError);
    CString strText;
    {
        CTextFileRead file(strPath, CTextFileRead::ENCODING_UTF8);
        if (file.IsOpen())
            file.ReadAll(strText, _T("\r\n"));
    }
    const std::vector<BYTE> bytes = [&strText] {
        std::vector<BYTE> out;
        out.reserve(static_cast<size_t>(strText.GetLength()) * 2);
        for (int i = 0; i < strText.GetLength(); ++i) {
            const auto ch = static_cast<uint16_t>(strText[i]);
            out.push_back(static_cast<BYTE>(ch & 0xFF));
            out.push_back(static_cast<BYTE>(ch >> 8));
        }
        return out;
    }();
    if (!bytes.empty())
        pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!bOk && pDoc)
        pDoc->ReportCommandError(5595, strError, CString());
    return bOk ? TRUE : FALSE;
}

// ---- Columns ------------------------------------------------------------------------------

bool CBaseListView::ShowsColumnsOf(CColumn* pSet)
{
    CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
    if (!pHeader)
        return false;
    const int nShown = pHeader->GetItemCount();
    int nColumn = 0;
    for (;; ++nColumn) {
        const int nId = pSet->GetVisibleColumnId(nColumn);
        if (nId == kNoColumn)
            break;
        if (nColumn >= nShown)
            return false;
        TCHAR szTitle[256] = {};
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = szTitle;
        item.cchTextMax = static_cast<int>(std::size(szTitle));
        if (!pHeader->GetItem(nColumn, &item) || item.cxy != pSet->GetColumnWidth(nId) ||
            CString(szTitle) != CColumn::GetColumnTitle(nId, m_nListType))
            return false;
    }
    return nColumn == nShown;
}

void CBaseListView::UpdateColumns()
{
    int nColumn = 0;
    try {
        CColumn* pSet = GetColumnSet();
        if (!pSet)
            return;
        CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
        // A new window asks for the same columns more than once; each rebuild lays the header out
        // anew, column by column.
        if (!ShowsColumnsOf(pSet)) {
            // Redraw off, the list lays out its header once for all the columns, not once a
            // column, each time measuring every heading.
            struct RedrawOff
            {
                CListCtrl& list;
                explicit RedrawOff(CListCtrl& l) : list(l) { list.SetRedraw(FALSE); }
                ~RedrawOff() { list.SetRedraw(TRUE); }
            } redrawOff(m_wndList);
            for (int i = CColumn::kColumnIdCount; i >= 0; --i)
                m_wndList.DeleteColumn(i);
            for (nColumn = 0;; ++nColumn) {
                const int nId = pSet->GetVisibleColumnId(nColumn);
                if (nId == kNoColumn)
                    break;
                m_wndList.InsertColumn(nColumn, CColumn::GetColumnTitle(nId, m_nListType), LVCFMT_LEFT,
                                       pSet->GetColumnWidth(nId), nColumn);
            }
        } else if (pHeader) {
            // As rebuilt columns would be: in their own order unless a stored one is set below.
            std::vector<int> order(static_cast<size_t>(pHeader->GetItemCount()));
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<int>(i);
            if (!order.empty())
                pHeader->SetOrderArray(static_cast<int>(order.size()), order.data());
        }
        BYTE* pData = nullptr;
        UINT nBytes = 0;
        CWinAppProfile* pApp = GetPreferenceProfile();
        if (pApp && pHeader && pApp->GetProfileBinary(_T("Column Order"), pSet->GetName(), &pData, &nBytes)) {
            const int nEntries = static_cast<int>(nBytes / 4);
            const int nColumns = pHeader->GetItemCount();
            if (nEntries == nColumns && nColumns > 0) {
                std::vector<int> order(static_cast<size_t>(nEntries));
                std::vector<bool> seen(static_cast<size_t>(nEntries), false);
                bool bPermutation = true;
                for (int i = 0; i < nEntries; ++i) {
                    const BYTE* p = pData + 4 * i;
                    order[static_cast<size_t>(i)] = static_cast<int>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
                    const int n = order[static_cast<size_t>(i)];
                    if (n < 0 || n >= nEntries || seen[static_cast<size_t>(n)])
                        bPermutation = false;
                    else
                        seen[static_cast<size_t>(n)] = true;
                }
                // An order stored for another arrangement of the set would hide columns.
                if (bPermutation)
                    pHeader->SetOrderArray(nEntries, order.data());
            }
        }
        delete[] pData;
        InvalidateList();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nColumn), kSourceFile, __LINE__, "UpdateColumns", e);
        e->Delete();
    }
}

namespace {

void StoreColumnOrder(const CString& strSet, const std::vector<int>& order)
{
    CWinAppProfile* pApp = GetPreferenceProfile();
    if (!pApp)
        return;
    std::vector<BYTE> bytes;
    for (int n : order)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<BYTE>((static_cast<uint32_t>(n) >> shift) & 0xFF));
    pApp->WriteProfileInt(_T("Column Order Count"), strSet, static_cast<int>(order.size()));
    pApp->WriteProfileBinary(_T("Column Order"), strSet, bytes.empty() ? nullptr : bytes.data(),
                             static_cast<UINT>(bytes.size()));
}

std::vector<int> HeaderOrder(CHeaderCtrl* pHeader)
{
    const int n = pHeader ? pHeader->GetItemCount() : 0;
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    if (n > 0)
        pHeader->GetOrderArray(order.data(), n);
    return order;
}

} // namespace

void CBaseListView::OnSaveColumnOrder()
{
    try {
        CColumn* pSet = GetColumnSet();
        if (pSet)
            StoreColumnOrder(pSet->GetName(), HeaderOrder(m_wndList.GetHeaderCtrl()));
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "OnSaveColumnOrder", e);
        e->Delete();
    }
}

void CBaseListView::DoAutoFitColumns()
{
    AddHelp(_T("Changing the Width of Columns in the List"), _T("columns.asp"));
    CColumn* pSet = GetColumnSet();
    CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
    if (!pSet || !pHeader)
        return;
    for (int i = 0; i < pHeader->GetItemCount(); ++i) {
        m_wndList.SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
        pSet->SetColumnWidth(pSet->GetVisibleColumnId(i), m_wndList.GetColumnWidth(i));
    }
}

void CBaseListView::SelectColumns()
{
    AddHelp(_T("Selecting Which Columns to Show in the List"), _T("columns.asp"));
    try {
        CColumn* pSet = GetColumnSet();
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pSet || !pDoc)
            return;
        const std::vector<int> order = HeaderOrder(m_wndList.GetHeaderCtrl());
        std::vector<int> displayed;
        for (int n : order)
            displayed.push_back(pSet->GetVisibleColumnId(n));
        if (RunSelectColumnsDialog(pSet, pDoc, this) != IDOK)
            return;
        m_wndList.SetNavigationColumn(0);
        if (!order.empty()) {
            std::vector<int> shown;
            for (int j = 0; pSet->GetVisibleColumnId(j) != kNoColumn; ++j)
                shown.push_back(pSet->GetVisibleColumnId(j));
            StoreColumnOrder(pSet->GetName(), ColumnOrderAfterChoice(displayed, shown));
        }
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(0x800B, 3, 0);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CBaseListView::SelectColumns", e);
        e->Delete();
    }
}

std::vector<int> ColumnOrderAfterChoice(const std::vector<int>& displayed, const std::vector<int>& shown)
{
    std::vector<int> order;
    std::vector<bool> used(shown.size(), false);
    for (int nId : displayed)
        for (size_t j = 0; j < shown.size(); ++j)
            if (shown[j] == nId && !used[j]) {
                used[j] = true;
                order.push_back(static_cast<int>(j));
                break;
            }
    for (size_t j = 0; j < shown.size(); ++j)
        if (!used[j])
            order.push_back(static_cast<int>(j));
    return order;
}

int CBaseListView::GetColumnIdAtPosition(int nPosition)
{
    CColumn* pSet = GetColumnSet();
    const std::vector<int> order = HeaderOrder(m_wndList.GetHeaderCtrl());
    if (!pSet || order.empty() || nPosition < 0 || nPosition >= static_cast<int>(order.size()))
        return kNoColumn;
    return pSet->GetVisibleColumnId(order[static_cast<size_t>(nPosition)]);
}

int CBaseListView::GetColumnPosition(int nColumn)
{
    CColumn* pSet = GetColumnSet();
    const std::vector<int> order = HeaderOrder(m_wndList.GetHeaderCtrl());
    for (size_t i = 0; pSet && i < order.size(); ++i)
        if (pSet->GetVisibleColumnId(order[i]) == nColumn)
            return static_cast<int>(i);
    return -1;
}

void CBaseListView::EditNextColumn(int nRow, int nFromPosition, bool (*isEditable)(int))
{
    CColumn* pSet = GetColumnSet();
    CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
    if (!pSet || !pHeader)
        return;
    for (int nPosition = nFromPosition + 1; nPosition < pHeader->GetItemCount(); ++nPosition) {
        const int nId = GetColumnIdAtPosition(nPosition);
        if (nId != kNoColumn && isEditable(nId)) {
            const int nIndex = pSet->GetVisibleColumnIndex(nId);
            m_wndList.SetNavigationColumn(nIndex);
            m_wndList.EditSubItem(nRow, nIndex);
            return;
        }
    }
}
