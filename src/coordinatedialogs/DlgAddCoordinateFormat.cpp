// The Add Coordinate Format dialog: the location tree, the formats and datums offered there, the sample.
#include "coordinatedialogs/DlgAddCoordinateFormat.h"

#include "catalogue/DynamicFormats.h"
#include "controls/DlgDataExchange.h"
#include "controls/DlgGenericGetText.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Datum.h"
#include "geodesy/Locations.h"
#include "geodesy/ReceiverEncodings.h"
#include "projections/Projection.h"
#include "projections/ProjectionLambert.h"
#include "projections/ProjectionMercator.h"
#include "projections/ProjectionPolyconic.h"
#include "projections/ProjectionStereographic.h"
#include "projections/ProjectionSwiss.h"
#include "projections/ProjectionTM.h"
#include "shell/SolvantricApp.h"

#include <memory>

namespace {

// Offers a tree of locations, the formats used at the selected one and the datums for the selected
// format, and hands the choice to the caller through pointers on OK. Changes run downward: a new
// location refills the formats, a new format refills the datums, and both lead to a new sample
// text. The selections live in the controls, as item data: a location code, a dynamic format index
// or a datum pointer. After a change, UpdateData(FALSE) shows m_strSample and UpdateControls sets
// the label colours and the OK button.
constexpr UINT IDC_HEADER = 1222;
constexpr UINT IDC_LOCATION_LABEL = 1269;
constexpr UINT IDC_LOCATIONS = 2210;
constexpr UINT IDC_FORMAT_LABEL = 3080;
constexpr UINT IDC_FORMATS = 1554;
constexpr UINT IDC_DATUM_LABEL = 3081;
constexpr UINT IDC_DATUMS = 1360;
constexpr UINT IDC_SAMPLE = 2074;
constexpr UINT IDC_NOT_LISTED = 2981;
constexpr UINT IDC_FIND_BY_EPSG = 2982;
constexpr UINT IDC_FORMAT_INFO = 2983;
constexpr int IDS_NAME = 1041;
constexpr UINT IDS_HEADER = 2962;
constexpr int IDS_COORDINATE_FORMAT = 3011;
constexpr LPCTSTR kHelpPage = _T("dlg-add-coordinate-format.asp");
constexpr LPCTSTR kSection = _T("Coordinate Formats Quorvel");
constexpr LPCTSTR kLocationKey = _T("Location");
constexpr int kWGS84 = 6326;
constexpr DWORD kRed = 0xFFFF0000;
constexpr DWORD kBlack = 0xFF000000;

// The answer as one value of a query: nothing in it starts another parameter.
CString QueryValue(const CString& strText)
{
    // The percent sign is not among the replacements below, because that would encode the escapes
    // already written a second time. "A&B=1" ends up as "A%26B%3D1".
    CString strValue = CStringUtils::UrlEncode(strText);
    strValue.Replace(_T("&"), _T("%26"));
    strValue.Replace(_T("#"), _T("%23"));
    strValue.Replace(_T("+"), _T("%2B"));
    strValue.Replace(_T("="), _T("%3D"));
    strValue.Replace(_T("?"), _T("%3F"));
    return strValue;
}

// The central meridian of the projection classes that have one; false for those whose
// sample names no centre.
bool CentralMeridian(CProjection* pProjection, double& dMeridian)
{
    // The casts below are unchecked, so a code may only stand beside the class that its
    // projections really have; a code in the wrong group would read another class's memory. On
    // false, dMeridian is left as the caller set it.
    switch (pProjection->GetFormatCode()) {
    case LocationCode("lamb"):
    case LocationCode("ngla"):
    case LocationCode("splb"):
        dMeridian = static_cast<CProjectionLambert*>(pProjection)->GetCentralMeridian();
        return true;
    case LocationCode("merp"):
    case LocationCode("merq"):
    case LocationCode("merw"):
        dMeridian = static_cast<CProjectionMercator*>(pProjection)->GetCentralMeridian();
        return true;
    case LocationCode("tm"):
    case LocationCode("sptm"):
    case LocationCode("ngtm"):
    case LocationCode("nglo"):
        dMeridian = static_cast<CProjectionTransverseMercator*>(pProjection)->GetCentralMeridian();
        return true;
    case LocationCode("poly"):
    case LocationCode("sppc"):
    case LocationCode("ngpc"):
        dMeridian = static_cast<CProjectionPolyconic*>(pProjection)->GetCentralMeridian();
        return true;
    case LocationCode("ster"):
    case LocationCode("ngst"):
        dMeridian = static_cast<CProjectionStereographic*>(pProjection)->GetCentralMeridian();
        return true;
    case LocationCode("ngsw"):
        dMeridian = static_cast<CProjectionSwissObliqueMercator*>(pProjection)->GetCentralMeridian();
        return true;
    case LocationCode("bng"):
    case LocationCode("utm"):
    case LocationCode("albr"):
    case LocationCode("equi"):
        return false;
    default:
        // A code in none of the groups is reported, so a new projection class needs an entry
        // above, either with its cast or among those without a meridian.
        ReportAssertion(static_cast<int>(pProjection->GetFormatCode()), 0, __FILE__, __LINE__);
        return false;
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgAddCoordinateFormat, CResizableSolvantricDialog)
    ON_NOTIFY(TVN_SELCHANGED, IDC_LOCATIONS, OnSelChangedLocation)
    ON_LBN_SELCHANGE(IDC_FORMATS, OnSelChangeFormat)
    ON_LBN_SELCHANGE(IDC_DATUMS, OnSelChangeDatum)
    ON_BN_CLICKED(IDC_NOT_LISTED, OnFormatNotListed)
    ON_BN_CLICKED(IDC_FIND_BY_EPSG, OnFindByEPSG)
    ON_BN_CLICKED(IDC_FORMAT_INFO, OnFormatInfo)
END_MESSAGE_MAP()

CDlgAddCoordinateFormat::CDlgAddCoordinateFormat(double dSampleLatitude, double dSampleLongitude,
                                                 CString* pLocationName, int* pFormatIndex, CDatum** ppDatum,
                                                 bool bNoLatLon, CWnd* pParent)
    : CResizableSolvantricDialog(IDD, IDS_NAME, kHelpPage, pParent), m_bNoLatLon(bNoLatLon),
      m_pLocationName(pLocationName), m_pFormatIndex(pFormatIndex), m_ppDatum(ppDatum),
      m_dSampleLatitude(dSampleLatitude), m_dSampleLongitude(dSampleLongitude)
{
    CStringUtils::LoadString(__LINE__, m_strHeader, IDS_HEADER);
    // 0, 0 is what the callers pass without a map; a real position on the equator stays.
    if (m_dSampleLatitude == 0.0 && m_dSampleLongitude == 0.0 && g_pApp) {
        double dElevation = 0.0;
        g_pApp->GetPreferences().GetLastWaypoint(m_dSampleLatitude, m_dSampleLongitude, dElevation);
    }
}

void CDlgAddCoordinateFormat::DoDataExchange(CDataExchange* pDX)
{
    // The first exchange attaches the list, tree and label members to their controls; until then
    // they have no window. Later exchanges with FALSE carry m_strSample to the screen.
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOCATIONS, m_tree);
    DDX_Control(pDX, IDC_FORMATS, m_formats);
    DDX_Control(pDX, IDC_DATUMS, m_datums);
    DDX_Control(pDX, IDC_FORMAT_LABEL, m_formatLabel);
    DDX_Control(pDX, IDC_DATUM_LABEL, m_datumLabel);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_HEADER, m_strHeader);
    DDX_DlgTextString(IDS_NAME, pDX, IDC_SAMPLE, m_strSample);
}

BOOL CDlgAddCoordinateFormat::OnInitDialog()
{
    AddAnchor(IDOK, BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(IDCANCEL, BOTTOM_RIGHT, BOTTOM_RIGHT);
    AddAnchor(IDC_SAMPLE, BOTTOM_LEFT, BOTTOM_RIGHT);
    AddAnchor(IDC_LOCATIONS, TOP_LEFT, BOTTOM_CENTER);
    AddAnchor(IDC_FORMATS, TOP_CENTER, BOTTOM_RIGHT);
    AddAnchor(IDC_DATUMS, BOTTOM_CENTER, BOTTOM_RIGHT);
    AddAnchor(IDC_LOCATION_LABEL, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_HEADER, TOP_LEFT, TOP_LEFT);
    AddAnchor(IDC_FORMAT_LABEL, TOP_CENTER, TOP_CENTER);
    AddAnchor(IDC_DATUM_LABEL, BOTTOM_CENTER, BOTTOM_CENTER);
    AddAnchor(IDC_NOT_LISTED, BOTTOM_LEFT, BOTTOM_LEFT);
    AddAnchor(IDC_FIND_BY_EPSG, BOTTOM_LEFT, BOTTOM_LEFT);
    AddAnchor(IDC_FORMAT_INFO, BOTTOM_LEFT, BOTTOM_LEFT);
    CResizableSolvantricDialog::OnInitDialog();

    // Comes after the base class call, since the tree must be attached before it can take items,
    // and before SelectLocation, which searches those items.
    BuildTree();
    // Selecting the stored location, or "us" as the default, raises the selection notification,
    // and that fills both lists for the first time.
    SelectLocation(static_cast<UINT>(GetSettingInt(kSection, kLocationKey, static_cast<int>(LocationCode("us")))));
    return TRUE;
}

void CDlgAddCoordinateFormat::BuildTree()
{
    struct Placed
    {
        UINT code;
        HTREEITEM item;
    };
    std::vector<Placed> placed;
    // Searches from the end, so when a code was placed more than once, children go under the
    // latest item with that code. A parent must therefore stand before its children in the table;
    // a row whose parent is not yet placed goes to the root.
    auto latestItem = [&placed](UINT nCode) -> HTREEITEM {
        for (auto it = placed.rbegin(); it != placed.rend(); ++it)
            if (it->code == nCode)
                return it->item;
        return nullptr;
    };
    for (const LocationRecord& row : g_LocationTable) {
        if (row.kind == LOCATION_KIND_GRIDS || row.kind == 6)
            continue;
        HTREEITEM hParent = latestItem(row.parent);
        // Only these four codes may appear more than once. Any other repeated code is reported,
        // but its row is still inserted.
        if (latestItem(row.code) && row.code != LocationCode("am") && row.code != LocationCode("az") &&
            row.code != LocationCode("ru") && row.code != LocationCode("tr"))
            ReportAssertion(static_cast<int>(row.code), 0, __FILE__, __LINE__);
        HTREEITEM hItem = m_tree.InsertItem(row.name, hParent ? hParent : TVI_ROOT, TVI_LAST);
        m_tree.SetItemData(hItem, row.code);
        placed.push_back({row.code, hItem});
    }
}

// Walks the tree in display order without recursion: first child, else next sibling, else the next
// sibling of the nearest ancestor that has one. With A holding B and C, followed by D, the order
// is A, B, C, D: after C it climbs to A and returns D. Null ends the walk.
HTREEITEM CDlgAddCoordinateFormat::GetNextTreeItem(const CTreeCtrl& tree, HTREEITEM hItem)
{
    if (HTREEITEM hChild = tree.GetChildItem(hItem))
        return hChild;
    for (HTREEITEM h = hItem; h; h = tree.GetParentItem(h))
        if (HTREEITEM hNext = tree.GetNextSiblingItem(h))
            return hNext;
    return nullptr;
}

bool CDlgAddCoordinateFormat::SelectLocation(UINT nLocation)
{
    for (HTREEITEM h = m_tree.GetRootItem(); h; h = GetNextTreeItem(m_tree, h)) {
        if (m_tree.GetItemData(h) == nLocation) {
            // For a code placed more than once, the first item in display order wins. A changed
            // selection sends TVN_SELCHANGED before this call returns, so the format and datum
            // lists already match the new location; FindByCode depends on that. When nothing
            // matches, the selection stays as it was.
            m_tree.SelectItem(h);
            return true;
        }
    }
    return false;
}

UINT CDlgAddCoordinateFormat::SelectedLocation() const
{
    HTREEITEM hItem = m_tree.GetSelectedItem();
    return hItem ? static_cast<UINT>(m_tree.GetItemData(hItem)) : 0;
}

int CDlgAddCoordinateFormat::SelectedFormatIndex() const
{
    const int nItem = m_formats.GetCurSel();
    // The item data is the index in the dynamic format table, which need not equal the position in
    // the list. -1 means that no format is selected.
    return nItem == LB_ERR ? -1 : static_cast<int>(m_formats.GetItemData(nItem));
}

CDatum* CDlgAddCoordinateFormat::SelectedDatum() const
{
    const int nItem = m_datums.GetCurSel();
    // The pointer is the one AddDatumToList stored. The list only borrows it, and clearing the
    // list deletes no datum.
    return nItem == LB_ERR ? nullptr : static_cast<CDatum*>(m_datums.GetItemDataPtr(nItem));
}

void CDlgAddCoordinateFormat::OnSelChangedLocation(NMHDR*, LRESULT* pResult)
{
    if (pResult)
        *pResult = 0;
    const UINT nLocation = SelectedLocation();
    // Stored at each selection change and not on OK, so the dialog reopens at this location even
    // after Cancel.
    SetSettingInt(kSection, kLocationKey, static_cast<int>(nLocation));

    // Must be read before ResetContent, which drops the selection along with its item data.
    const int nRemembered = SelectedFormatIndex();
    m_formats.ResetContent();
    CFormatChoiceArray choices;
    GetFormatsForLocation(nLocation, choices, m_bNoLatLon);
    for (INT_PTR i = 0; i < choices.GetSize(); ++i) {
        AddFormatToList(nLocation, choices[i]->kind, choices[i]->subcode);
        // The array holds pointers to choices that belong to this method; each is deleted once its
        // kind and subcode are used, and RemoveAll then drops the dead pointers.
        delete choices[i];
    }
    choices.RemoveAll();
    // Adds the catalogue formats whose region is exactly nRegion, after those from
    // GetFormatsForLocation.
    auto addCatalogueRows = [this, nLocation](UINT nRegion) {
        for (int i = 0; i < GetDynamicFormatCount(); ++i)
            if (GetDynamicFormatRegion(i) == nRegion)
                AddFormatToList(nLocation, GetDynamicFormatKind(i), GetDynamicFormatCode(i));
    };
    addCatalogueRows(nLocation);
    // These six locations also get the formats filed under the shared region "balk". The two
    // letters are packed into one number, the first in the higher byte: "rs" is 0x72 and 0x73,
    // giving 0x7273.
    for (const char* balkan : {"rs", "ba", "hr", "me", "si", "sk"})
        if (nLocation == ((static_cast<UINT>(balkan[0]) << 8) | static_cast<UINT>(balkan[1])))
            addCatalogueRows(LocationCode("balk"));

    // Keeps the earlier format if the new location offers it too; otherwise the first in the list
    // is taken, and -1 remains only for an empty list.
    int nSelect = -1;
    for (int i = 0; i < m_formats.GetCount() && nSelect < 0; ++i)
        if (static_cast<int>(m_formats.GetItemData(i)) == nRemembered)
            nSelect = i;
    if (nSelect < 0 && m_formats.GetCount() > 0)
        nSelect = 0;
    if (nSelect >= 0) {
        m_formats.SetCurSel(nSelect);
        // SetCurSel sends no LBN_SELCHANGE, so the handler is called directly; without it the
        // datums would still belong to the former format.
        OnSelChangeFormat();
    } else {
        m_datums.ResetContent();
    }
    // OnSelChangeFormat has done this already, but the branch with no formats needs it to turn the
    // labels red and disable OK.
    UpdateControls();
}

void CDlgAddCoordinateFormat::AddFormatToList(UINT, UINT nKind, UINT nCode)
{
    const int nIndex = FindDynamicFormat(nKind, nCode);
    CString strName;
    if (!GetDynamicFormatLongName(nIndex, strName)) {
        CString strMessage;
        strMessage.Format(_T("An error occurred while listing coordinate formats.\r\nCode: %x, %x"), nKind, nCode);
        ReportFatalError(0, __FILE__, __LINE__, strMessage);
    }
    // AddString returns the position where the item landed, which in a sorted list can be
    // anywhere, so the index is attached there. Errors are negative and get no item data.
    const int nItem = m_formats.AddString(strName);
    if (nItem >= 0)
        m_formats.SetItemData(nItem, static_cast<DWORD_PTR>(nIndex));
}

void CDlgAddCoordinateFormat::AddDatumToList(UINT nDatumCode, UINT nLocation)
{
    CDatum* pDatum = FindDatumByCode(static_cast<int>(nDatumCode), static_cast<int>(nLocation));
    // A code without a datum for this location is skipped silently. If that happens to all codes
    // of a format, the list stays empty and OnSelChangeFormat substitutes WGS 84.
    if (!pDatum)
        return;
    CString strName;
    pDatum->GetDisplayName(strName);
    const int nItem = m_datums.AddString(strName);
    if (nItem >= 0)
        m_datums.SetItemDataPtr(nItem, pDatum);
}

void CDlgAddCoordinateFormat::OnSelChangeFormat()
{
    const UINT nLocation = SelectedLocation();
    const int nIndex = SelectedFormatIndex();
    if (nIndex < 0) {
        ReportAssertion(nIndex, 0, __FILE__, __LINE__);
        return;
    }
    const UINT nKind = GetDynamicFormatKind(nIndex);
    const UINT nCode = GetDynamicFormatCode(nIndex);

    // Taken before the list is cleared. It is compared by pointer below, so the earlier datum
    // stays selected only if the lookup returns the same object again.
    CDatum* pRemembered = SelectedDatum();
    m_datums.ResetContent();
    CString strDatumName = _T("UNKNOWN");
    CUIntArray codes;
    GetDatumCodesForFormat(codes, nLocation, nKind, nCode, strDatumName);
    for (INT_PTR i = 0; i < codes.GetSize(); ++i)
        AddDatumToList(codes[i], nLocation);

    int nSelect = -1;
    for (int i = 0; i < m_datums.GetCount() && nSelect < 0; ++i)
        if (m_datums.GetItemDataPtr(i) == pRemembered)
            nSelect = i;
    if (nSelect < 0 && m_datums.GetCount() > 0)
        nSelect = 0;
    if (nSelect >= 0)
        m_datums.SetCurSel(nSelect);

    // Runs before the empty list is handled, because the warning below replaces the text it
    // writes.
    UpdateSample();
    if (m_datums.GetCount() == 0) {
        // The substitute is added but not selected: the datum label stays red and OK disabled
        // until the user picks it. That click runs OnSelChangeDatum, which replaces the warning
        // with a normal sample.
        AddDatumToList(kWGS84, LocationCode("wrld"));
        CCoordinateFormat format(_T("Sample"), nIndex, GetDatumWGS84());
        CString strFormat;
        format.GetFormatName(strFormat, false);
        m_strSample.Format(_T("Warning: %s traditionally uses %s datum.  This program is not capable of converting ")
                           _T("between %s and WGS 84.  WGS 84 has been substituted."),
                           strFormat.GetString(), strDatumName.GetString(), strDatumName.GetString());
    }
    UpdateData(FALSE);
    UpdateControls();
}

void CDlgAddCoordinateFormat::OnSelChangeDatum()
{
    const int nIndex = SelectedFormatIndex();
    if (nIndex < 0) {
        HTREEITEM hItem = m_tree.GetSelectedItem();
        CString strMessage;
        strMessage.Format(_T("Error when changing datums at %s"),
                          hItem ? m_tree.GetItemText(hItem).GetString() : _T(""));
        ReportFatalError(0, __FILE__, __LINE__, strMessage);
    }
    if (m_pFormatIndex)
        *m_pFormatIndex = nIndex;
    // With no datum selected, the sample and controls stay as they are.
    if (!SelectedDatum())
        return;
    UpdateSample();
    UpdateData(FALSE);
    UpdateControls();
}

void CDlgAddCoordinateFormat::UpdateSample()
{
    const int nIndex = SelectedFormatIndex();
    if (nIndex < 0) {
        ReportAssertion(nIndex, 0, __FILE__, __LINE__);
        return;
    }
    CDatum* pDatum = SelectedDatum();
    // OnSelChangeFormat calls this even when the format has no datum of its own, so WGS 84 stands
    // in for the calculation.
    if (!pDatum)
        pDatum = GetDatumWGS84();
    auto pFormat = std::make_unique<CCoordinateFormat>(_T("Sample"), nIndex, pDatum);
    // The second format writes the same position for the text in brackets. Both projections are
    // obtained from these two objects, which therefore have to live until the texts are built; the
    // smart pointers free them on every return.
    auto pDegrees = std::make_unique<CCoordinateFormat>(_T("Sample"), -1, GetDatumWGS84());
    CProjection* pProjection = pFormat->GetProjection();
    CProjection* pDegreesProjection = pDegrees->GetProjection();
    if (!pProjection || !pDegreesProjection) {
        ReportPointerAssertion(pProjection, pDegreesProjection, __FILE__, __LINE__);
        return;
    }
    // Still 0, 0 here means that the last waypoint supplied no position either, or that there was
    // no application object to ask. There is nothing to project, and m_strSample keeps its text.
    if (m_dSampleLatitude == 0.0 && m_dSampleLongitude == 0.0)
        return;

    CString strSample, strDegrees;
    // False means that the format cannot express this position, for example outside its area. The
    // sample then falls back to the projection's own example text and says that the format is not
    // used here.
    const bool bOk = pProjection->FormatXY(strSample, m_dSampleLatitude, m_dSampleLongitude, true, -1);
    pDegreesProjection->FormatXY(strDegrees, m_dSampleLatitude, m_dSampleLongitude, true, -1);
    const CString strUnits = GetLinearUnitName(GetLinearUnitCode(pProjection->GetUnitFactor()));
    if (bOk) {
        m_strSample.Format(_T("Sample Projected Coordinates: %s at the center of the map (%s). Units are %s."),
                           strSample.GetString(), strDegrees.GetString(), strUnits.GetString());
        return;
    }
    CString strExample, strName;
    pProjection->GetExampleText(strExample, 2, 23);
    pFormat->GetFormatName(strName, false);
    m_strSample.Format(_T("Sample: %s %s.  %s is not used at the location currently displayed on the map (%s)."),
                       strExample.GetString(), strUnits.GetString(), strName.GetString(), strDegrees.GetString());
    double dMeridian = 0.0;
    if (CentralMeridian(pProjection, dMeridian)) {
        CString strCentre;
        // The sign becomes a letter and the number is printed without it: -81 gives W81.0, 9 gives
        // E9.0, and 0 counts as east.
        strCentre.Format(_T("  This coordinate format is centered on %c%.1f\u00B0 longitude."),
                         dMeridian < 0 ? _T('W') : _T('E'), dMeridian < 0 ? -dMeridian : dMeridian);
        m_strSample += strCentre;
    }
}

void CDlgAddCoordinateFormat::UpdateControls()
{
    // Everything here is derived from the current list selections, so it can be called at any
    // time, and must be called after code changes a selection, because SetCurSel notifies nobody.
    m_formatLabel.SetTextColor(ARGBToCOLORREF(m_formats.GetCurSel() == LB_ERR ? kRed : kBlack), TRUE);
    m_datumLabel.SetTextColor(ARGBToCOLORREF(m_datums.GetCurSel() == LB_ERR ? kRed : kBlack), TRUE);
    if (CWnd* pOK = GetDlgItem(IDOK))
        pOK->EnableWindow(m_formats.GetCurSel() != LB_ERR && m_datums.GetCurSel() != LB_ERR);
    if (CWnd* pFind = GetDlgItem(IDC_FIND_BY_EPSG))
        pFind->ShowWindow(SW_HIDE);
    if (CWnd* pInfo = GetDlgItem(IDC_FORMAT_INFO))
        pInfo->ShowWindow(m_strFormatInfoPage.IsEmpty() ? SW_HIDE : SW_SHOW);
}

void CDlgAddCoordinateFormat::OnOK()
{
    // OK is only enabled with a format and a datum; Enter may still come without them.
    const int nIndex = SelectedFormatIndex();
    // All three selections are read and checked before the base class closes the dialog; if one is
    // missing, the dialog stays open.
    CDatum* pDatum = SelectedDatum();
    HTREEITEM hLocation = m_tree.GetSelectedItem();
    if (nIndex < 0 || !pDatum || !hLocation)
        return;
    CResizableSolvantricDialog::OnOK();
    const CString strLocation = m_tree.GetItemText(hLocation);
    // The caller may pass null for a result it does not want. The datum it receives is the object
    // from the list, not a copy.
    if (m_pLocationName)
        *m_pLocationName = strLocation;
    // This setting keeps the displayed name of the location, while the one written in
    // OnSelChangedLocation keeps its code.
    if (g_pApp)
        g_pApp->GetPreferences().SetSettingString(_T("Stats"), _T("Country"), strLocation);
    if (m_pFormatIndex)
        *m_pFormatIndex = nIndex;
    if (m_ppDatum)
        *m_ppDatum = pDatum;
}

void CDlgAddCoordinateFormat::AskHelpService(const CString& strAnswer)
{
    CString strPage;
    // The temporary string from QueryValue lives until the end of this statement, long enough for
    // Format to read its buffer.
    strPage.Format(_T("coordinate-format-not-listed.asp?format=%s&pro=%d"), QueryValue(strAnswer).GetString(), 0);
    if (g_pApp)
        g_pApp->OpenHelpPage(strPage);
}

void CDlgAddCoordinateFormat::OnFormatNotListed()
{
    CString strPrompt = _T("What is the name of the coordinate format, and the location where it is used? ")
                        _T("(Sydney Grid, Australia, e.g.)");
    CString strAnswer;
    CDlgGenericGetText dialog(IDS_COORDINATE_FORMAT, &strPrompt, &strAnswer, kHelpPage, nullptr);
    if (dialog.DoModal() != IDOK || strAnswer.IsEmpty())
        return;
    // The selected location is appended for context: "Sydney Grid" with Australia selected is sent
    // as "Sydney Grid, Australia".
    if (HTREEITEM hItem = m_tree.GetSelectedItem())
        strAnswer += _T(", ") + m_tree.GetItemText(hItem);
    AskHelpService(strAnswer);
}

void CDlgAddCoordinateFormat::OnFindByEPSG()
{
    CString strPrompt =
        _T("Enter the EPSG or ESRI authority code (just the 4-6 digit number) for the coordinate format you are using.");
    CString strAnswer;
    CDlgGenericGetText dialog(IDS_COORDINATE_FORMAT, &strPrompt, &strAnswer, kHelpPage, nullptr);
    if (dialog.DoModal() != IDOK || strAnswer.IsEmpty())
        return;
    int nCode = 0;
    // Reads leading digits only: "32633 N" gives 32633, while "EPSG:32633" gives 0. The limit is
    // tested before each multiplication, so the largest possible result is 9999999 * 10 + 9 =
    // 99999999, which fits an int.
    for (int i = 0; i < strAnswer.GetLength() && strAnswer[i] >= _T('0') && strAnswer[i] <= _T('9') && nCode < 10000000;
         ++i)
        nCode = nCode * 10 + (strAnswer[i] - _T('0'));
    // A 0 means that no number was typed, and FindByCode is then not called. In that case, or when
    // the code cannot be selected here in full, the answer goes to the help page as typed.
    if (nCode == 0 || !FindByCode(nCode))
        AskHelpService(strAnswer);
}

bool CDlgAddCoordinateFormat::FindByCode(int nCode)
{
    UINT nLocation = 0;
    CDatum* pDatum = nullptr;
    int nZone = 0;
    const int nIndex = ResolveEPSGCode(nCode, nLocation, pDatum, nZone);
    // The order matters: selecting the location fills the format list searched next, and selecting
    // the format fills the datum list searched after it. bFound is cleared before each search, so
    // it ends true only when location, format and datum were all found. After a failure the
    // selections made so far remain.
    bool bFound = nIndex >= 0 && SelectLocation(nLocation);
    if (bFound) {
        bFound = false;
        for (int i = 0; i < m_formats.GetCount(); ++i)
            if (static_cast<int>(m_formats.GetItemData(i)) == nIndex) {
                m_formats.SetCurSel(i);
                bFound = true;
                break;
            }
        // Called directly because SetCurSel sends no notification; it fills the datum list for the
        // search below.
        if (bFound)
            OnSelChangeFormat();
    }
    if (bFound) {
        bFound = false;
        for (int i = 0; i < m_datums.GetCount() && pDatum; ++i) {
            auto* pItem = static_cast<CDatum*>(m_datums.GetItemDataPtr(i));
            // Compared by datum code, so a different object for the same datum also matches. A
            // null pDatum ends the loop at once and leaves the result false.
            if (pItem && pItem->GetDatumCode() == pDatum->GetDatumCode()) {
                m_datums.SetCurSel(i);
                bFound = true;
                break;
            }
        }
    }
    // Without a format there is no sample to write.
    if (SelectedFormatIndex() >= 0)
        UpdateSample();
    UpdateData(FALSE);
    UpdateControls();
    return bFound;
}

void CDlgAddCoordinateFormat::OnFormatInfo()
{
    // UpdateControls hides the button while the page name is empty, and the same test here makes a
    // call without a page do nothing.
    if (!m_strFormatInfoPage.IsEmpty() && g_pApp)
        g_pApp->OpenHelpPage(m_strFormatInfoPage);
}
