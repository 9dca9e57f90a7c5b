// The point edit dialog's type, symbol and style handling.
#include "lists/DlgEditPoint.h"

#include "document/DefaultTypes.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "gdiplus/Gdiplus.h"
#include "lists/EditDialogRules.h"
#include "objects/Waypoint.h"
#include "receivers/DlgAddGPS.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

namespace {
// Runs the type and symbol part of a dialog that edits one waypoint. The dialog keeps a working
// copy of the type's style and, apart from it, the chosen symbol in m_nSymbol; the sample is drawn
// from both. A change of type goes through OnSelchangeStyle, which reloads them, while a pick in
// the symbol grid changes only m_nSymbol. OnOKPoint puts the symbol into the style, saves it and
// then updates the waypoint. The picker's cell bitmaps belong to the dialog and are freed on each
// refill and in the destructor.
constexpr int kSample = 2074;
constexpr int kTypeList = 1515;
constexpr int kNewType = 2217;
constexpr int kDeleteType = 2218;
constexpr int kSymbolPicker = 1211;
constexpr int kSymbolCell = 16;
constexpr int kPickerSelChange = 1;

// Screen scale against 96 dots per inch: 120 gives 1.25. A device that reports nothing counts as
// 1.
double DisplayScale()
{
    CWindowDC dc(nullptr);
    const int nDpi = dc.GetDeviceCaps(LOGPIXELSY);
    return nDpi > 0 ? nDpi / 96.0 : 1.0;
}
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditPoint, CSolvantricDialog)
    ON_CONTROL(kPickerSelChange, kSymbolPicker, OnSymbolPicked)
    ON_CBN_SELCHANGE(kTypeList, OnSelchangeStyle)
    ON_CBN_KILLFOCUS(kTypeList, OnKillfocusStyle)
    ON_BN_CLICKED(kNewType, OnNewStyle)
    ON_BN_CLICKED(kDeleteType, OnDeleteStyle)
END_MESSAGE_MAP()

CDlgEditPoint::CDlgEditPoint(const CString& strHelpPage, CWaypoint* pWaypoint, CTerraDoc* pDoc, UINT nTemplateId,
                             int nNameStringId, int nCommandHint, CWnd* pParent)
    : CSolvantricDialog(nTemplateId, nNameStringId, strHelpPage, pParent), m_pWaypoint(pWaypoint), m_pDoc(pDoc),
      m_nTemplateId(nTemplateId), m_nCommandHint(nCommandHint)
{
    try {
        if (m_pWaypoint) {
            m_pWaypoint->GetRawStr(m_pDoc, COLUMN_TYPE, m_strType, 0.0, 0.0, false);
            m_dLatitude = m_pWaypoint->GetLatitude();
            m_dLongitude = m_pWaypoint->GetLongitude();
        }
        CWaypointStyle* pStyle = m_pDoc ? m_pDoc->GetWaypointStyle(m_strType, TRUE) : nullptr;
        if (!pStyle && m_pDoc)
            pStyle = m_pDoc->GetDefaultWaypointStyle();
        m_pStyle = pStyle ? std::make_unique<CWaypointStyle>(*pStyle) : std::make_unique<CWaypointStyle>();
        // An index of -1 means that the waypoint has no symbol of its own, so the style's symbol
        // is used. The start value is kept apart from m_nSymbol for OnSelchangeStyle to return to.
        m_nStartSymbol = m_pWaypoint ? m_pWaypoint->GetOwnSymbolIndex() : -1;
        if (m_nStartSymbol == -1)
            m_nStartSymbol = m_pStyle->GetSymbolIndex();
        m_nSymbol = m_nStartSymbol;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgEditPoint::CDlgEditPoint", e);
        e->Delete();
    }
}

CDlgEditPoint::~CDlgEditPoint()
{
    FreeSymbolBitmaps();
}

// The array stores plain void pointers, so each must be cast back for delete to run the bitmap's
// destructor.
void CDlgEditPoint::FreeSymbolBitmaps()
{
    for (INT_PTR i = 0; i < m_symbolBitmaps.GetSize(); ++i)
        delete static_cast<Gdiplus::Bitmap*>(m_symbolBitmaps[i]);
    m_symbolBitmaps.RemoveAll();
}

void CDlgEditPoint::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kSample, m_sample);
    DDX_Control(pDX, kTypeList, m_types);
}

BOOL CDlgEditPoint::OnInitDialog()
{
    // Passed to the exception report as its number, to tell which stage of opening failed.
    int nStep = 1;
    try {
        if (m_pWaypoint)
            m_pWaypoint->GetRawStr(m_pDoc, COLUMN_TYPE, m_strType, 0.0, 0.0, false);
        nStep = 2;
        // The first opening gives a new profile its built-in waypoint types. The symbol of an
        // untyped waypoint follows its type only at OK, inside the opener's command.
        if (GetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 0) == 0) {
            // Set before the work starts, so this runs once even when a later step throws.
            SetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 1);
            if (!GetCurrentGPSReceiver())
                DoAddGPSReceiverDialog();
            CreateDefaultWaypointTypes();
            // An untyped waypoint takes over the type last used, and its style and symbol when the
            // document knows that type.
            if (m_strType.IsEmpty()) {
                CString strLast;
                if (g_pApp)
                    g_pApp->GetPreferences().GetSettingString(_T("LastWaypoint"), _T("Type"), strLast);
                m_strType = strLast;
                if (CWaypointStyle* pStyle = m_pDoc ? m_pDoc->GetWaypointStyle(m_strType, FALSE) : nullptr) {
                    m_pStyle = std::make_unique<CWaypointStyle>(*pStyle);
                    m_nSymbol = pStyle->GetSymbolIndex();
                }
            }
        }
        nStep = 3;
        CSolvantricDialog::OnInitDialog();
        nStep = 4;
        FillSymbolPicker();
        FillTypeList();
        UpdateSample();
        UpdateControls();
        m_bSymbolChanged = false;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), __FILE__, __LINE__, "CDlgEditPoint::OnInitDialog", e);
        e->Delete();
    }
    return TRUE;
}

void CDlgEditPoint::FillSymbolPicker()
{
    FreeSymbolBitmaps();
    int nSelected = -1;
    if (CSymbolRegistry* pRegistry = GetSymbolRegistry()) {
        Gdiplus::Bitmap* pStrip = pRegistry->GetSymbolStripImage();
        const int32_t nCount = pRegistry->GetSupportedSymbolCount();
        for (int32_t i = 0; i < nCount; ++i) {
            const int32_t nSymbol = pRegistry->GetSupportedSymbolIndex(i);
            // The strip is one row of 16-pixel cells, so image 5 starts at x = 80.
            Gdiplus::Bitmap* pCell = pStrip ? pStrip->Clone(pRegistry->GetImageIndex(nSymbol) * kSymbolCell, 0,
                                                            kSymbolCell, kSymbolCell, Gdiplus::PixelFormat32bppARGB)
                                            : nullptr;
            // A blank cell takes the place of a missing image, so that cell numbers stay equal to
            // the registry's positions; OnSymbolPicked relies on that.
            if (!pCell)
                pCell = new Gdiplus::Bitmap(kSymbolCell, kSymbolCell, Gdiplus::PixelFormat32bppARGB);
            m_symbolBitmaps.Add(pCell);
            if (nSymbol == m_nSymbol)
                nSelected = static_cast<int>(i);
        }
    }
    // Subclassing may be done once per window, and this method runs again on each type change.
    if (!m_picker.GetSafeHwnd())
        m_picker.SubclassDlgItem(kSymbolPicker, this);
    const double dScale = DisplayScale();
    const int nCell = static_cast<int>(kSymbolCell * dScale);
    m_picker.SetSymbolBitmaps(&m_symbolBitmaps, nSelected, nCell, nCell, dScale);
}

void CDlgEditPoint::FillTypeList()
{
    m_types.ResetContent();
    if (g_pApp) {
        CTypedPtrList<CPtrList, CWaypointStyle*>* pTypes = g_pApp->GetWaypointTypes();
        for (POSITION pos = pTypes->GetHeadPosition(); pos != nullptr;) {
            CWaypointStyle* pStyle = pTypes->GetNext(pos);
            const int nItem = m_types.AddString(pStyle->m_strName);
            m_types.SetItemDataPtr(nItem, pStyle);
            if (pStyle->m_strName.CompareNoCase(m_strType) == 0)
                m_types.SetCurSel(nItem);
        }
    }
    if (m_types.GetCurSel() == CB_ERR)
        m_types.SetCurSel(m_types.AddString(m_strType));
    m_types.SetFocus();
}

void CDlgEditPoint::UpdateSample()
{
    // The symbol is passed beside the style, because a picked symbol is not put into the style
    // until OK.
    m_sample.SetSample(m_strLabel, nullptr, m_pDoc, false, m_pStyle.get(), m_nSymbol, 3, 0xF1F0F1, 255, 0.0);
    m_sample.Invalidate();
    m_sample.UpdateWindow();
}

void CDlgEditPoint::RefreshSample()
{
    if (!UpdateData(TRUE))
        return;
    m_bSymbolChanged = true;
    UpdateSample();
}

void CDlgEditPoint::OnSelchangeStyle()
{
    try {
        if (!UpdateData(TRUE))
            return;
        m_strType = ShownTypeText(m_types);
        // The style is copied and not edited in place, so the document's own is untouched until
        // OK. For an unknown type the working style stays and the symbol returns to the start one.
        if (CWaypointStyle* pStyle = m_pDoc ? m_pDoc->GetWaypointStyle(m_strType, TRUE) : nullptr) {
            m_pStyle = std::make_unique<CWaypointStyle>(*pStyle);
            m_nSymbol = pStyle->GetSymbolIndex();
        } else {
            m_nSymbol = m_nStartSymbol;
        }
        FillSymbolPicker();
        UpdateData(FALSE);
        UpdateControls();
        UpdateSample();
        m_bSymbolChanged = false;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgEditPoint::OnSelchangeStyle", e);
        e->Delete();
    }
}

void CDlgEditPoint::OnKillfocusStyle()
{
    const CString strBefore = m_strType;
    m_types.GetWindowText(m_strType);
    if (m_strType != strBefore)
        OnSelchangeStyle();
}

void CDlgEditPoint::OnSymbolPicked()
{
    if (!UpdateData(TRUE))
        return;
    m_bSymbolChanged = true;
    // The picker gives a cell number, which the registry turns into a symbol number; -1 means
    // nothing is picked and keeps the old symbol.
    const int nCell = m_picker.GetSelectedIndex();
    if (nCell != -1)
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            m_nSymbol = pRegistry->GetSupportedSymbolIndex(nCell);
    UpdateData(FALSE);
    UpdateSample();
}

void CDlgEditPoint::OnNewStyle()
{
    if (!UpdateData(TRUE))
        return;
    m_bSymbolChanged = true;
    if (!AskNewTypeName(m_nNameStringId, _T("Trailhead, Survey Marker, Sampling Point"), m_strHelpPage, m_strType))
        return;
    // The new name has to be selected in the list before OnSelchangeStyle, which reads it from
    // there.
    FillTypeList();
    OnSelchangeStyle();
}

void CDlgEditPoint::OnDeleteStyle()
{
    if (!UpdateData(TRUE))
        return;
    m_bSymbolChanged = true;
    const int nCount = m_types.GetCount();
    int nSelected = m_types.GetCurSel();
    // Chooses what to show after the deletion: of four rows, row 2 leads to row 3 and the last,
    // row 3, to row 2. A sole row 0 gives -1 and so an empty type; without a selection row 0 is
    // taken.
    int nNeighbour = -1;
    if (nSelected == CB_ERR)
        nNeighbour = nCount > 0 ? 0 : -1;
    else if (nSelected + 1 < nCount)
        nNeighbour = nSelected + 1;
    else
        nNeighbour = nSelected - 1;
    CString strNext;
    if (nNeighbour >= 0)
        m_types.GetLBText(nNeighbour, strNext);
    if (g_pApp)
        g_pApp->DeleteWaypointType(m_strType.IsEmpty() ? CString(_T("Default")) : m_strType);
    m_strType = strNext;
    FillTypeList();
    OnSelchangeStyle();
}

bool CDlgEditPoint::OnOKPoint()
{
    OnKillfocusStyle();
    // A symbol picked without a type has nothing to be stored under, so a type is proposed and the
    // dialog stays open; pressing OK again accepts it.
    if (m_strType.IsEmpty() && m_bSymbolChanged) {
        m_strType = _T("Parking");
        FillTypeList();
        ShowMissingTypeMessage(_T("waypoint"), _T("Parking, Trailhead, or Summit"));
        GotoDlgCtrl(&m_types);
        return false;
    }
    if (!UpdateData(TRUE))
        return false;
    CDialog::OnOK();
    m_types.GetWindowText(m_strType);
    if (!m_pDoc || !m_pWaypoint)
        return true;
    // A known type gets the working style back with the chosen symbol. For an unknown one, a copy
    // is named after the typed text and saved under that name.
    if (m_pDoc->GetWaypointStyle(m_strType, FALSE)) {
        m_pStyle->SetSymbolIndex(m_nSymbol);
        m_pDoc->SaveWaypointStyle(m_pStyle.get());
    } else {
        CWaypointStyle copy(*m_pStyle);
        copy.SetName(m_strType);
        copy.SetSymbolIndex(m_nSymbol);
        m_pDoc->SaveWaypointStyle(&copy);
    }
    m_pWaypoint->SetPosition(m_pDoc, m_nCommandHint, m_dLatitude, m_dLongitude, nullptr);
    m_pWaypoint->SetStr(m_pDoc, m_nCommandHint, COLUMN_TYPE, m_strType);
    // Asked after the save, so a type just stored can be remembered too.
    if (m_pDoc->GetWaypointStyle(m_strType, FALSE) && g_pApp)
        g_pApp->GetPreferences().SetSettingString(_T("LastWaypoint"), _T("Type"), m_strType);
    if (g_pApp)
        g_pApp->GetPreferences().SetLastWaypoint(m_dLatitude, m_dLongitude, 1e25, true);
    // Looked up again after the save, so the waypoint gets its type's symbol, which replaces any
    // symbol of its own.
    const CWaypointStyle* pTypeStyle = m_pDoc->GetWaypointStyle(m_strType, TRUE);
    if (!pTypeStyle)
        pTypeStyle = m_pDoc->GetDefaultWaypointStyle();
    m_pWaypoint->SetSymbolIndex(m_pDoc, m_nCommandHint, pTypeStyle->GetSymbolIndex());
    return true;
}
