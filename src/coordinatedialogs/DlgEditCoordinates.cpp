// The base of the coordinate entry panes: the owner's position, its format and the common checks.
#include "coordinatedialogs/DlgEditCoordinates.h"

#include "controls/DlgGenericMessage.h"
#include "controls/SolvantricDialog.h"
#include "coordinatedialogs/DlgEditCoordinatesBNG.h"
#include "coordinatedialogs/DlgEditCoordinatesGrid.h"
#include "coordinatedialogs/DlgEditCoordinatesLatLon.h"
#include "coordinatedialogs/DlgEditCoordinatesUTM.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "projections/Projection.h"
#include "projections/ProjectionBNG.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

namespace {
// The BNG and grid panes define the same two ids for their value boxes; the definitions have to
// stay equal, or the message map below no longer hears those boxes.
constexpr UINT IDC_EASTING = 1380;
constexpr UINT IDC_NORTHING = 1826;
} // namespace

// The degree panes give their value boxes other ids, so leaving one of them posts nothing through
// this map.
BEGIN_MESSAGE_MAP(CDlgEditCoordinates, CRHGenericChildDialog)
    ON_EN_KILLFOCUS(IDC_EASTING, OnKillFocusValue)
    ON_EN_KILLFOCUS(IDC_NORTHING, OnKillFocusValue)
END_MESSAGE_MAP()

CDlgEditCoordinates::CDlgEditCoordinates(double* pLatitude, double* pLongitude, int nTemplateId)
    : m_pLatitude(pLatitude), m_pLongitude(pLongitude), m_nTemplateId(nTemplateId)
{}

void CDlgEditCoordinates::GetCoordinateText(CString&) {}

void CDlgEditCoordinates::SetCoordinates() {}

// The fallback for a pane without its own conversion hands back the owner's position as it stands.
bool CDlgEditCoordinates::ConvertValues(double& dLatitude, double& dLongitude, CString&)
{
    dLatitude = *m_pLatitude;
    dLongitude = *m_pLongitude;
    return true;
}

// The comparison is between formatted texts, not numbers, so a difference smaller than the
// decimals in m_strValueFormat counts as no change. Both texts come from the same virtual
// GetCoordinateText, which keeps them comparable.
bool CDlgEditCoordinates::ValuesChanged()
{
    CString strText;
    GetCoordinateText(strText);
    return strText != m_strInitialText;
}

// Panes call this at the end of their OnInitDialog, once m_strValueFormat is set; a change of
// format after that would make untouched values look edited.
void CDlgEditCoordinates::StoreInitialText()
{
    GetCoordinateText(m_strInitialText);
}

bool CDlgEditCoordinates::GetCoordinates(CString& strError)
{
    // The boxes show rounded values, so converting them back would shift the position slightly.
    // Leaving early keeps the owner's full precision when nothing was edited.
    if (!ValuesChanged())
        return true;
    // The conversion fills locals first, so a failure part way leaves both of the owner's numbers
    // as they were.
    double dLatitude = 0.0, dLongitude = 0.0;
    if (!ConvertValues(dLatitude, dLongitude, strError))
        return false;
    *m_pLatitude = dLatitude;
    *m_pLongitude = dLongitude;
    return true;
}

void CDlgEditCoordinates::FinishExchange(CDataExchange* pDX)
{
    // When the dialog is being filled there is nothing to convert.
    if (!pDX->m_bSaveAndValidate)
        return;
    CString strError;
    if (!GetCoordinates(strError))
        ReportCoordinateEntryError(pDX, strError);
}

// The owner hears that a value box was left; the position itself changes only when the
// owner's OK runs the exchange, so nothing unchecked ever reaches it.
void CDlgEditCoordinates::OnKillFocusValue()
{
    // Posting instead of sending lets the focus change finish before the parent reacts.
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_COORDINATES_EDITED, static_cast<WPARAM>(m_nValue), 0);
}

void ReportCoordinateEntryError(CDataExchange* pDX, const CString& strMessage)
{
    // The format's name serves only the help query. Without a default format the assertion is
    // reported, the name stays empty and the error box still appears.
    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    CString strName;
    if (pFormat)
        pFormat->GetShortName(strName, false, false);
    else
        ReportAssertion(0, 1, __FILE__, __LINE__);
    CString strHelp;
    // Both values are encoded because a name or message may hold spaces or characters that have a
    // meaning in a query.
    strHelp.Format(_T("err-coordinates.asp?type=err&src=dialog&format=%s&error=%s"),
                   DlgBase::EncodeQueryValue(strName).GetString(), DlgBase::EncodeQueryValue(strMessage).GetString());
    CDlgGenericError box(CDlgEditCoordinates::IDS_COORDINATES, strMessage, 0, strHelp, nullptr);
    box.DoModal();
    // Fail throws, which ends the exchange and makes the [[noreturn]] promise true; the box has to
    // be shown before it.
    pDX->Fail();
}

namespace {

// The pointer to member lets one function serve all four settings. With an application object the
// preference item answers; without one the setting is read directly, and only there does nDefault
// come into play.
int PrecisionOf(CPreferenceItem CPreferences::*pItem, LPCTSTR lpszKey, int nDefault)
{
    if (g_pApp)
        return (g_pApp->GetPreferences().*pItem).GetValue();
    return GetSettingInt(_T("Precision"), lpszKey, nDefault);
}

} // namespace

int CoordinatePrecisionDD()
{
    return PrecisionOf(&CPreferences::m_PrecisionDD, _T("DD"), 5);
}

int CoordinatePrecisionDMM()
{
    return PrecisionOf(&CPreferences::m_PrecisionDMM, _T("DMM"), 3);
}

int CoordinatePrecisionDMS()
{
    return PrecisionOf(&CPreferences::m_PrecisionDMS, _T("DMS"), 1);
}

int CoordinatePrecisionXY()
{
    return PrecisionOf(&CPreferences::m_PrecisionXY, _T("XY"), 2);
}

namespace {

// The casts are not checked at run time, so kind has to agree with the real class of pProjection.
// The pane is created with new and passed to the caller.
CDlgEditCoordinates* MakePane(EditPaneKind kind, double* pLatitude, double* pLongitude, CProjection* pProjection)
{
    switch (kind) {
    case EditPaneKind::DegDeg:
        return new CDlgEditCoordinatesDegDeg(pLatitude, pLongitude,
                                             static_cast<CProjectionEquirectangular*>(pProjection));
    case EditPaneKind::DegMinMin:
        return new CDlgEditCoordinatesDegMinMin(pLatitude, pLongitude,
                                                static_cast<CProjectionEquirectangular*>(pProjection));
    case EditPaneKind::DegMinSec:
        return new CDlgEditCoordinatesDegMinSec(pLatitude, pLongitude,
                                                static_cast<CProjectionEquirectangular*>(pProjection));
    case EditPaneKind::UTM:
        return new CDlgEditCoordinatesUTM(pLatitude, pLongitude, static_cast<CProjectionUTM*>(pProjection));
    case EditPaneKind::MGRS:
        return new CDlgEditCoordinatesMGRS(pLatitude, pLongitude, static_cast<CProjectionUTM*>(pProjection));
    case EditPaneKind::BNG:
        return new CDlgEditCoordinatesBNG(pLatitude, pLongitude, static_cast<CProjectionBNG*>(pProjection));
    case EditPaneKind::Grid:
        return new CDlgEditCoordinatesGrid(pLatitude, pLongitude, pProjection);
    case EditPaneKind::Lo:
        return new CDlgEditCoordinatesLo(pLatitude, pLongitude, pProjection);
    }
    // Reached only when kind is none of the values listed above.
    return nullptr;
}

} // namespace

void RegisterCoordinateEntryPanes()
{
    SetEditPaneFactory(&MakePane);
}
