// The Edit Waypoint dialog's fields, receiver rules and OK.
#include "lists/DlgEditWaypoint.h"

#include "controls/DlgDataExchange.h"
#include "coordinatedialogs/DlgEditCoordinatesSelector.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/Units.h"
#include "lists/EditDialogRules.h"
#include "lists/EditDialogs.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"

namespace {
constexpr int kLabel = 1694;
constexpr int kDescription = 1368;
constexpr int kGPSName = 2260;
constexpr int kComment = 1344;
constexpr int kElevation = 1504;
constexpr int kUnits = 1513;
constexpr int kCoordinates = 1350;
constexpr int kMaxLabel = 255;
constexpr int kMaxDescription = 4000;

// Number of decimals used to round and format elevations; 0 when there is no application object.
int ElevationPrecision()
{
    return g_pApp ? g_pApp->GetPreferences().m_PrecisionElevation.GetValue() : 0;
}

// The unit number doubles as the index in the units combo: 1 is the second entry. Without an
// application object it is 0.
int ElevationUnit()
{
    return g_pApp ? g_pApp->GetPreferences().m_UnitsElevation.GetValue() : 0;
}
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditWaypoint, CDlgEditPoint)
    ON_EN_KILLFOCUS(kComment, OnKillfocusComment)
    ON_EN_KILLFOCUS(kGPSName, OnKillfocusGPSName)
    ON_EN_KILLFOCUS(kLabel, OnKillfocusLabel)
    ON_EN_KILLFOCUS(kDescription, OnKillfocusDescription)
    ON_CBN_SELCHANGE(kUnits, OnSelchangeElevationUnits)
END_MESSAGE_MAP()

CDlgEditWaypoint::CDlgEditWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, UINT nTemplateId, int nNameStringId,
                                   int nCommandHint, CWnd* pParent)
    : CDlgEditPoint(_T("cmd-edit-waypoint.asp"), pWaypoint, pDoc, nTemplateId, nNameStringId, nCommandHint, pParent)
{
    // A missing waypoint counts as having no elevation.
    m_dElevation = pWaypoint ? static_cast<double>(pWaypoint->GetElevation()) : kNoValue;
    // The elevation is widened from float to double and may then differ slightly from the
    // constant, so whatever IsNoValue accepts is replaced by kNoValue itself.
    if (IsNoValue(m_dElevation))
        m_dElevation = kNoValue;
}

// Defined here because the header only forward declares CDlgEditCoordinatesSelector, and
// destroying the unique_ptr needs the complete type.
CDlgEditWaypoint::~CDlgEditWaypoint() = default;

INT_PTR CDlgEditWaypoint::DoModal()
{
    if (CEditDialogPresenter* pPresenter = GetEditDialogPresenter())
        return pPresenter->ShowEditWaypoint(*this);
    return CDlgEditPoint::DoModal();
}

// Combines the elevation at display precision with its unit number. With one decimal, 123.4 in
// unit 1 gives a text such as "123.4 1", so a change of number or unit changes the text, while
// digits beyond the precision don't.
CString CDlgEditWaypoint::ElevationSignature(double dValue, int nUnit)
{
    CString strValue;
    FormatDecimal(dValue, ElevationPrecision(), strValue);
    CString strSignature;
    strSignature.Format(_T("%s %d"), strValue.GetString(), nUnit);
    return strSignature;
}

void CDlgEditWaypoint::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditPoint::DoDataExchange(pDX);
    const int nName = m_nNameStringId;
    DDX_Control(pDX, 1306, m_typeLink);
    DDX_Control(pDX, 1270, m_labelLink);
    DDX_DlgTextString(nName, pDX, kLabel, m_strLabel);
    DDV_DlgMaxChars(nName, pDX, m_strLabel, kMaxLabel);
    DDX_Control(pDX, 1300, m_symbolLink);
    DDX_Text(pDX, 1246, m_strDescriptionLabel);
    DDX_DlgTextString(nName, pDX, kDescription, m_strDescription);
    DDV_DlgMaxChars(nName, pDX, m_strDescription, kMaxDescription);
    DDX_Text(pDX, 1312, m_strNameLabel);
    DDX_DlgTextString(nName, pDX, kGPSName, m_strGPSName);
    DDX_Text(pDX, 1236, m_strCommentLabel);
    DDX_DlgTextString(nName, pDX, kComment, m_strComment);
    DDX_Text(pDX, 1252, m_strElevationLabel);
    DDX_Control(pDX, kUnits, m_units);
    // An empty field is a valid entry meaning no elevation. It is caught before the numeric
    // exchange, which expects a number.
    if (pDX->m_bSaveAndValidate) {
        CString strElevation;
        GetDlgItemText(kElevation, strElevation);
        strElevation.Trim();
        if (strElevation.IsEmpty()) {
            m_dElevation = 1e25;
        } else {
            DDX_DlgTextDouble(nName, pDX, kElevation, m_dElevation);
            // The range applies to the number as typed, in whichever unit is selected, before OnOK
            // converts it to metres.
            DDV_DlgMinMaxDouble(nName, pDX, m_dElevation, -10000.0, 50000.0);
        }
    } else if (IsNoValue(m_dElevation)) {
        // The no-value marker is shown as an empty field, not as a huge number.
        SetDlgItemText(kElevation, _T(""));
    } else {
        DDX_DlgTextDouble(nName, pDX, kElevation, m_dElevation);
    }
}

BOOL CDlgEditWaypoint::OnInitDialog()
{
    // Advances with each stage of the setup and is passed to ReportExceptionA, so a report tells
    // which stage failed.
    int nStep = 1;
    try {
        // The pane gets the addresses of the base class's latitude and longitude, so it must not
        // outlive this dialog. The unique_ptr member ensures that.
        m_pCoordinates = std::make_unique<CDlgEditCoordinatesSelector>(&m_dLatitude, &m_dLongitude);
        m_pCoordinates->CreateAtPlaceholder(this, kCoordinates, 0, nullptr);
        nStep = 2;
        if (m_pWaypoint) {
            // The texts are read before the base OnInitDialog, because its data exchange copies
            // them into the controls.
            m_pWaypoint->GetRawStr(m_pDoc, COLUMN_NAME, m_strGPSName, 0.0, 0.0, false);
            m_pWaypoint->GetRawStr(m_pDoc, COLUMN_COMMENT, m_strComment, 0.0, 0.0, false);
            m_pWaypoint->GetRawStr(m_pDoc, COLUMN_LABEL, m_strLabel, 0.0, 0.0, false);
            m_pWaypoint->GetRawStr(m_pDoc, COLUMN_DESCRIPTION, m_strDescription, 0.0, 0.0, false);
        }
        // A multi-line edit control needs CR LF line ends. The first replacement turns an existing
        // CR LF into CR CR LF, and the second repairs it: "a\r\nb" becomes "a\r\r\nb" and then
        // "a\r\nb" again. OnOK turns the line ends back into plain LF.
        m_strComment.Replace(_T("\n"), _T("\r\n"));
        m_strComment.Replace(_T("\r\r\n"), _T("\r\n"));
        m_strLabel = CStringUtils::EscapeNewlines(m_strLabel);
        nStep = 3;
        // The stored metres are converted and rounded to what the field will show, then kept as a
        // signature. OnOK compares against it to see whether the elevation was edited. With no
        // elevation the signature stays empty.
        if (!IsNoValue(m_dElevation)) {
            m_dElevation = RoundToDecimals(MetersToElevationUnit(m_dElevation, -1), ElevationPrecision());
            m_strElevationSignature = ElevationSignature(m_dElevation, ElevationUnit());
        }
        nStep = 4;
        m_strDescriptionLabel.LoadString(1108);
        m_strNameLabel.LoadString(1132);
        m_strCommentLabel.LoadString(1106);
        m_strElevationLabel.LoadString(1110);
        nStep = 5;
        // Must come after the members are filled and before the links and the units combo are
        // used, since the data exchange attaches those control objects to their windows.
        CDlgEditPoint::OnInitDialog();
        nStep = 6;
        m_typeLink.SetLinkByStringId(
            1131, _T("Types are THE essential feature in Halvistor - learn how to style your maps with them."),
            _T("type.asp"));
        m_labelLink.SetLinkByStringId(1115, _T("Learn advanced tips for working with text labels"),
                                      _T("text-labels.asp"));
        m_symbolLink.SetLink(_T("Waypoint &Symbol:"),
                             _T("The symbols displayed here match those available on the GPS you've selected"),
                             _T("cmd-edit-waypoint.asp#symbols"));
        // The order of these two entries matters: the list index is used as the unit number in the
        // preferences and in OnOK.
        CString strUnit;
        strUnit.LoadString(1354);
        m_units.AddString(strUnit);
        strUnit.LoadString(2150);
        m_units.AddString(strUnit);
        m_units.SetCurSel(ElevationUnit() == 1 ? 1 : 0);
        nStep = 7;
        UpdateControls();
    } catch (CException* e) {
        // The failure is reported and the dialog still opens with whatever was set up by then. MFC
        // exceptions caught by pointer must be released with Delete.
        ReportExceptionA(static_cast<DWORD>(nStep), __FILE__, __LINE__, "CDlgEditWaypoint::OnInitDialog", e);
        e->Delete();
    }
    return TRUE;
}

void CDlgEditWaypoint::OnKillfocusLabel()
{
    // Passes the label as the source and the GPS name as the field to fill, under the waypoint
    // name rule.
    FillEmptyFieldByRule(*this, kLabel, kGPSName, &ApplyWaypointNameRule);
}

void CDlgEditWaypoint::OnKillfocusDescription()
{
    // The same scheme with the description as the source and the comment as the field to fill,
    // under the comment rule.
    FillEmptyFieldByRule(*this, kDescription, kComment, &ApplyCommentRule);
}

void CDlgEditWaypoint::OnKillfocusGPSName()
{
    // Other controls are refreshed only when the rule reports true.
    if (ApplyWaypointNameRule(*this, kGPSName))
        UpdateControls();
}

void CDlgEditWaypoint::OnKillfocusComment()
{
    if (ApplyCommentRule(*this, kComment))
        UpdateControls();
}

void CDlgEditWaypoint::OnSelchangeElevationUnits()
{
    // The chosen unit goes into the preferences at once, not on OK, so Cancel doesn't restore the
    // former one. The number in the field isn't converted: 100 stays 100 and now counts in the new
    // unit.
    const int nUnit = m_units.GetCurSel();
    if (nUnit != CB_ERR && g_pApp)
        g_pApp->GetPreferences().m_UnitsElevation.SetValue(nUnit);
}

void CDlgEditWaypoint::OnOK()
{
    // Enter can trigger OK while a field still has the focus, so all four handlers are run by
    // hand. Label and description go first because they can fill the GPS name and comment, which
    // the last two then check.
    OnKillfocusLabel();
    OnKillfocusDescription();
    OnKillfocusGPSName();
    OnKillfocusComment();
    // The coordinates pane is a separate dialog with its own data exchange. Both exchanges must
    // succeed before OnOKPoint, so that the position members are current when it runs.
    if (!UpdateData(TRUE) || !m_pCoordinates || !m_pCoordinates->UpdateData(TRUE))
        return;
    // A false result means the type is missing or a value was refused, so no column below is
    // written.
    if (!OnOKPoint() || !m_pWaypoint)
        return;
    m_pWaypoint->SetStr(m_pDoc, m_nCommandHint, COLUMN_LABEL, CStringUtils::UnescapeNewlines(m_strLabel));
    m_pWaypoint->SetStr(m_pDoc, m_nCommandHint, COLUMN_NAME, m_strGPSName);
    CString strComment = m_strComment;
    strComment.Replace(_T("\r\n"), _T("\n"));
    m_pWaypoint->SetStr(m_pDoc, m_nCommandHint, COLUMN_COMMENT, strComment);
    m_pWaypoint->SetStr(m_pDoc, m_nCommandHint, COLUMN_DESCRIPTION, m_strDescription);
    // The unit is taken from the combo, and having no selection counts as unit 0.
    const int nUnit = m_units.GetCurSel() == 1 ? 1 : 0;
    CString strSignature;
    double dMeters = 1e25;
    // With an empty field the signature stays empty and dMeters keeps the no-value marker.
    // Clearing a former elevation therefore differs from the stored signature and writes the
    // marker.
    if (!IsNoValue(m_dElevation)) {
        strSignature = ElevationSignature(m_dElevation, nUnit);
        dMeters = ElevationToMeters(m_dElevation, nUnit);
    }
    // Writing only on a difference protects precision. A stored 100.37 m shown without decimals
    // reads 100; if left alone, both signatures match and 100.37 is kept instead of being replaced
    // by 100.
    if (strSignature != m_strElevationSignature)
        m_pWaypoint->SetElevation(m_pDoc, m_nCommandHint, static_cast<float>(dMeters));
}
