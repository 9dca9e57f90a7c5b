// The line edit dialog's type and style handling.
#include "lists/DlgEditLine.h"

#include "controls/PickerMessages.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "lists/EditDialogRules.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "shell/SolvantricApp.h"
#include "styles/LinePattern.h"
#include "styles/RouteStyle.h"

// Runs the type and style half of a dialog that edits one route, track or shape; this struct holds
// the texts that differ between the three. The constructor copies the style of the line's type
// into a private working style; LoadStyleControls shows it, and UpdateData(TRUE) reads the
// controls back into it for the sample to draw. Picking, typing, creating or deleting a type leads
// to OnSelchangeStyle, which reloads the working style. OnOKLine hands that style and the type to
// the document.
struct LineKindTexts
{
    LPCTSTR pszCaption;
    LPCTSTR pszWord;
    LPCTSTR pszExamples;
    // Put into the type field when OK is refused for want of a type; a second OK then accepts it.
    LPCTSTR pszProposal;
    LPCTSTR pszFallback;
    LPCTSTR pszSection;
};

namespace {
constexpr int kTypeList = 1515;
constexpr int kNewType = 2217;
constexpr int kDeleteType = 2218;
constexpr int kGroup = 2960;
constexpr int kSample = 2074;
constexpr int kPatterns = 2068;
constexpr int kColor = 2064;
constexpr int kWidth = 2072;

constexpr LineKindTexts kRouteTexts = {_T("Map Display Style (for all routes of this type)"),
                                       _T("route"),
                                       _T("Hike, Drive, or Fence Line"),
                                       _T("Hike"),
                                       _T("Route"),
                                       _T("Route")};
constexpr LineKindTexts kTrackTexts = {_T("Map Display Style (for all tracks of this type)"),
                                       _T("track"),
                                       _T("GPS Tracklog, Fence Line, or Hiking Trail"),
                                       _T("GPS Tracklog"),
                                       _T("Track"),
                                       _T("Track")};
constexpr LineKindTexts kShapeTexts = {_T("Map Display Style (for all shapes of this type)"),
                                       _T("shape"),
                                       _T("Road Centerline, Boundary, or Lake"),
                                       _T("Road Centerline"),
                                       _T("Shape"),
                                       _T("Shape")};
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditLine, CSolvantricDialog)
    ON_BN_CLICKED(kDeleteType, OnDeleteStyle)
    ON_BN_CLICKED(kNewType, OnNewStyle)
    ON_CBN_SELCHANGE(kTypeList, OnSelchangeStyle)
    ON_CBN_KILLFOCUS(kTypeList, OnKillfocusStyle)
    ON_CBN_SELCHANGE(kPatterns, OnSelchangeLineStyle)
    ON_MESSAGE(PKM_SELENDOK, OnColorSelected)
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CDlgEditLine::CDlgEditLine(const CString& strHelpPage, CRoute* pRoute, CTrack* pTrack, CShape* pShape, UINT nTemplateId,
                           int nNameStringId, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent)
    : CSolvantricDialog(nTemplateId, nNameStringId, strHelpPage, pParent), m_nTemplateId(nTemplateId), m_pDoc(pDoc),
      m_nCommandHint(nCommandHint), m_pRoute(pRoute), m_pTrack(pTrack), m_pShape(pShape)
{
    // The first pointer given wins, in the order route, track, shape; Kind tests them in the same
    // order. With none given m_pLine is null, and the code that uses the line tests for that.
    m_pLine = m_pRoute   ? static_cast<CGeoLineObject*>(m_pRoute)
              : m_pTrack ? static_cast<CGeoLineObject*>(m_pTrack)
                         : static_cast<CGeoLineObject*>(m_pShape);
    if (!m_pRoute && m_pLine)
        m_nObjectColor = static_cast<uint32_t>(m_pLine->GetInt(m_pDoc, COLUMN_COLOR));
    m_strGroupCaption = Kind().pszCaption;
    if (m_pLine)
        m_pLine->GetStr(m_pDoc, COLUMN_TYPE, m_strType, false);
    const CRouteStyle* pStyle = nullptr;
    if (m_pRoute) {
        m_pStyle = std::make_unique<CRouteStyle>();
        pStyle = m_pDoc ? m_pDoc->GetRouteStyle(m_strType, FALSE) : nullptr;
        if (!pStyle && m_pDoc)
            pStyle = m_pDoc->GetDefaultRouteStyle();
    } else {
        // Shapes share the track types. The object must really be a CTrackStyle, because OnOKLine
        // casts it back to one before saving.
        m_pStyle = std::make_unique<CTrackStyle>();
        pStyle = m_pDoc ? m_pDoc->GetTrackStyle(m_strType, FALSE) : nullptr;
        if (!pStyle && m_pDoc)
            pStyle = m_pDoc->GetDefaultTrackStyle();
    }
    m_pStyle->Copy(pStyle);
}

// Defined here because the header only declares CRouteStyle, and unique_ptr needs the full type to
// delete it.
CDlgEditLine::~CDlgEditLine() = default;

const LineKindTexts& CDlgEditLine::Kind() const
{
    if (m_pRoute)
        return kRouteTexts;
    return m_pTrack ? kTrackTexts : kShapeTexts;
}

// Only the save direction touches the working style. Towards the screen this override fills just
// the caption; the style's own values get there through LoadStyleControls, so a new style needs
// that call as well as UpdateData(FALSE).
void CDlgEditLine::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kGroup, m_strGroupCaption);
    DDX_Control(pDX, kSample, m_sample);
    DDX_Control(pDX, kTypeList, m_types);
    DDX_Control(pDX, kWidth, m_width);
    DDX_Control(pDX, kPatterns, m_patterns);
    DDX_Control(pDX, kColor, m_color);
    if (!pDX->m_bSaveAndValidate)
        return;
    m_pStyle->SetName(m_strType);
    const int nItem = m_patterns.GetCurSel();
    int nPattern = 0;
    // The item data holds the pattern number, since the row differs from it once an unselectable
    // pattern is left out: if pattern 2 were skipped, row 2 could carry pattern 3. With no
    // selection the pattern is 0.
    if (nItem != CB_ERR) {
        const DWORD_PTR nData = m_patterns.GetItemData(nItem);
        if (nData == static_cast<DWORD_PTR>(-1))
            ReportAssertion(nItem, -1, __FILE__, __LINE__);
        else
            nPattern = static_cast<int>(nData);
    }
    m_pStyle->SetPattern(nPattern);
    m_pStyle->SetDistanceLabel(m_bDistanceLabel != 0);
    m_pStyle->SetBearingLabel(m_bBearingLabel != 0);
    m_pStyle->SetBackBearingLabel(m_bBackBearingLabel != 0);
    m_pStyle->SetColor(m_color.GetColorRGB());
    m_pStyle->SetOpacity(255);
    m_pStyle->SetWidthFromDisplay(m_width.GetPos());
}

BOOL CDlgEditLine::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    m_width.SetRange(0, 100);
    m_width.SetTicFreq(25);
    m_width.SetPos(static_cast<int>(m_pStyle->GetWidthForDisplay()));
    m_color.SetDefaultText(_T(""));
    for (int nPattern = 0; nPattern < LINE_PATTERN_COUNT; ++nPattern) {
        if (!IsLinePatternSelectable(nPattern))
            continue;
        const int nItem = m_patterns.AddString(GetLinePatternName(nPattern));
        m_patterns.SetItemData(nItem, static_cast<DWORD_PTR>(nPattern));
    }
    LoadStyleControls();
    if (m_pLine)
        m_pLine->GetStr(m_pDoc, COLUMN_TYPE, m_strType, false);
    RefreshFromStyle();
    return TRUE;
}

void CDlgEditLine::RefreshFromStyle()
{
    UpdateData(FALSE);
    UpdateControls();
    FillTypeList();
    UpdateSample();
    m_bStyleChanged = false;
}

void CDlgEditLine::LoadStyleControls()
{
    m_color.SetColorRGB(m_pStyle->GetColor() & 0xFFFFFF);
    m_width.SetPos(static_cast<int>(m_pStyle->GetWidthForDisplay()));
    // A pattern that has no row falls back to row 0, and the next save exchange then writes that
    // row's pattern into the style.
    int nSelected = 0;
    for (int i = 0; i < m_patterns.GetCount(); ++i)
        if (static_cast<int>(m_patterns.GetItemData(i)) == m_pStyle->GetPattern())
            nSelected = i;
    m_patterns.SetCurSel(nSelected);
    // The save exchange copies these flags back into the style, so they have to follow it here;
    // otherwise the labels of the previous type would end up in the new one.
    m_bDistanceLabel = m_pStyle->GetDistanceLabel() ? 1 : 0;
    m_bBearingLabel = m_pStyle->GetBearingLabel() ? 1 : 0;
    m_bBackBearingLabel = m_pStyle->GetBackBearingLabel() ? 1 : 0;
}

// Lists the application's types and selects the one equal to m_strType, ignoring case. The rows
// point at styles the application owns, so the list has to be refilled after a type is deleted.
void CDlgEditLine::FillTypeList()
{
    m_types.ResetContent();
    if (g_pApp) {
        CTypedPtrList<CPtrList, CRouteStyle*>* pTypes = m_pRoute ? g_pApp->GetRouteTypes() : g_pApp->GetTrackTypes();
        for (POSITION pos = pTypes->GetHeadPosition(); pos != nullptr;) {
            CRouteStyle* pStyle = pTypes->GetNext(pos);
            const int nItem = m_types.AddString(pStyle->GetType());
            m_types.SetItemDataPtr(nItem, pStyle);
            if (pStyle->GetType().CompareNoCase(m_strType) == 0)
                m_types.SetCurSel(nItem);
        }
    }
    // A type not among the application's types, such as an empty one, gets a row of its own
    // without a style pointer.
    if (m_types.GetCurSel() == CB_ERR)
        m_types.SetCurSel(m_types.AddString(m_strType));
    m_types.SetFocus();
}

void CDlgEditLine::UpdateSample()
{
    m_sample.SetSample(m_strLabel, m_pStyle.get(), m_pDoc, false, nullptr, -1, static_cast<int8_t>(m_nTextSize),
                       m_nObjectColor, 255, 0.0);
    m_sample.Invalidate();
    m_sample.UpdateWindow();
}

void CDlgEditLine::OnStyleChanged()
{
    m_bStyleChanged = true;
    if (UpdateData(TRUE))
        UpdateSample();
}

// Makes the shown type current and replaces the working style by that type's. The exchange at the
// start must come first, since UpdateData(FALSE) further down would otherwise overwrite other
// fields still being edited.
void CDlgEditLine::OnSelchangeStyle()
{
    try {
        if (!UpdateData(TRUE))
            return;
        // When CBN_SELCHANGE arrives the edit part still holds the old text, hence the helper in
        // place of GetWindowText.
        m_strType = ShownTypeText(m_types);
        const CRouteStyle* pStyle = nullptr;
        if (m_pDoc)
            pStyle = m_pRoute ? static_cast<const CRouteStyle*>(m_pDoc->GetRouteStyle(m_strType, TRUE))
                              : static_cast<const CRouteStyle*>(m_pDoc->GetTrackStyle(m_strType, TRUE));
        if (pStyle)
            m_pStyle->Copy(pStyle);
        m_nObjectColor = 0xF1F0F1;
        LoadStyleControls();
        UpdateData(FALSE);
        UpdateControls();
        UpdateSample();
        m_bStyleChanged = false;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgEditLine::OnSelchangeStyle", e);
        e->Delete();
    }
}

// Catches a type typed by hand, which sends no selection change. The comparison is case-sensitive,
// so changing hike to Hike reloads the style too.
void CDlgEditLine::OnKillfocusStyle()
{
    const CString strBefore = m_strType;
    m_types.GetWindowText(m_strType);
    if (m_strType != strBefore)
        OnSelchangeStyle();
}

void CDlgEditLine::OnSelchangeLineStyle()
{
    m_bStyleChanged = true;
    if (!UpdateData(TRUE))
        return;
    const int nItem = m_patterns.GetCurSel();
    m_pStyle->SetPattern(nItem == CB_ERR ? 0 : static_cast<int>(m_patterns.GetItemData(nItem)));
    LoadStyleControls();
    UpdateData(FALSE);
    UpdateSample();
}

LRESULT CDlgEditLine::OnColorSelected(WPARAM, LPARAM)
{
    m_bStyleChanged = true;
    if (UpdateData(TRUE)) {
        UpdateData(FALSE);
        UpdateSample();
    }
    return 0;
}

void CDlgEditLine::OnHScroll(UINT, UINT, CScrollBar*)
{
    m_bStyleChanged = true;
    if (UpdateData(TRUE))
        UpdateSample();
}

void CDlgEditLine::OnNewStyle()
{
    if (!UpdateData(TRUE))
        return;
    m_bStyleChanged = true;
    if (!AskNewTypeName(m_nNameStringId, _T("Hiking Trail, Access Road, Soybean Field"), m_strHelpPage, m_strType))
        return;
    // OnSelchangeStyle takes the type from the list, so the new name must be selected there first.
    FillTypeList();
    OnSelchangeStyle();
}

void CDlgEditLine::OnDeleteStyle()
{
    if (!UpdateData(TRUE))
        return;
    m_bStyleChanged = true;
    const int nCount = m_types.GetCount();
    const int nSelected = m_types.GetCurSel();
    // The neighbour is read before the deletion: of three types, deleting row 1 leads to row 2,
    // deleting row 2 to row 1. Deleting the only one leaves an empty type.
    CString strNext;
    if (nSelected != CB_ERR && nSelected + 1 < nCount)
        m_types.GetLBText(nSelected + 1, strNext);
    else if (nSelected != CB_ERR && nSelected > 0)
        m_types.GetLBText(nSelected - 1, strNext);
    const CString strDeleted = m_strType.IsEmpty() ? CString(_T("Default")) : m_strType;
    if (g_pApp) {
        if (m_pRoute)
            g_pApp->DeleteRouteType(strDeleted);
        else
            g_pApp->DeleteTrackType(strDeleted);
    }
    m_strType = strNext;
    FillTypeList();
    OnSelchangeStyle();
}

bool CDlgEditLine::OnOKLine()
{
    // Enter can press OK while the focus is still in the type field, so the typed text is taken
    // over here.
    OnKillfocusStyle();
    m_types.GetWindowText(m_strType);
    const LineKindTexts& kind = Kind();
    // An edited style has to be stored under a name, so an empty type is refused here; an
    // untouched style may pass and gets the fallback below.
    if (m_strType.IsEmpty() && m_bStyleChanged) {
        m_strType = kind.pszProposal;
        FillTypeList();
        ShowMissingTypeMessage(kind.pszWord, kind.pszExamples);
        GotoDlgCtrl(&m_types);
        return false;
    }
    if (!UpdateData(TRUE))
        return false;
    CDialog::OnOK();
    if (!m_pDoc || !m_pLine)
        return true;
    if (m_strType.IsEmpty())
        m_strType = kind.pszFallback;
    // The working style was named while the type was still empty, that is "Default": stored
    // under that name it would restyle every untyped line of every document.
    m_pStyle->SetName(m_strType);
    if (m_pRoute) {
        // The style goes in before the type is set, so the line's new type already has its style
        // when the line changes.
        m_pDoc->SaveRouteStyle(m_pStyle.get());
        m_pRoute->SetStr(m_pDoc, m_nCommandHint, COLUMN_TYPE, m_strType);
    } else {
        m_pDoc->SaveTrackStyle(static_cast<CTrackStyle*>(m_pStyle.get()));
        if (m_pTrack)
            m_pTrack->SetStr(m_pDoc, m_nCommandHint, COLUMN_TYPE, m_strType);
        else
            m_pShape->SetStr(m_pDoc, m_nCommandHint, COLUMN_TYPE, m_strType);
    }
    // Only a type the document can find is remembered as the last one used.
    const bool bKnown = m_pRoute ? m_pDoc->GetRouteStyle(m_strType, FALSE) != nullptr
                                 : m_pDoc->GetTrackStyle(m_strType, FALSE) != nullptr;
    if (bKnown && g_pApp)
        g_pApp->GetPreferences().SetSettingString(kind.pszSection, _T("Last Type"), m_strType);
    m_pLine->SetImportance(m_pDoc, m_nCommandHint, static_cast<int8_t>(m_nTextSize));
    SetSettingInt(kind.pszSection, _T("Text Size"), m_nTextSize);
    return true;
}
