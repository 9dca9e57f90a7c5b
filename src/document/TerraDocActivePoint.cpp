// The active point: setting and clearing it, and the "From Active Point" block of the
// hover texts.
#include "document/TerraDoc.h"

#include "document/TerraDocPrivate.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/GeoLineObject.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <cmath>

namespace {
// Keeps the document's active point in m_fileInfo and describes it for hover texts. SetActivePoint
// is the one way in here: it validates, stores, re-sorts the lists whose order depends on the
// point, and only then updates the views. Clearing runs through the same path with zero
// coordinates and no elevation, so lists and views follow a clear just as they follow a new point.
// The menu state and the text block both ask GetActivePoint whether a point is set.
constexpr int kColumnDistanceToActivePoint = 13;
constexpr int kColumnBearing = 14;
constexpr LPARAM kHintRedrawMap = 71;

// Other sort columns do not depend on the active point, so their lists can skip the costly
// rebuild.
bool IsSortedFromActivePoint(int nSortColumn)
{
    return nSortColumn == kColumnDistanceToActivePoint || nSortColumn == kColumnBearing;
}

CString LoadText(UINT nId)
{
    CString strText;
    strText.LoadString(nId);
    return strText;
}
} // namespace

void CTerraDoc::SetActivePoint(double dLatitude, double dLongitude, double dElevation, LPCSTR pszCallerFile,
                               int nCallerLine)
{
    CSolvantricApp* pApp = GetDocumentApp();
    if (pApp != nullptr)
        pApp->GetMessageLog().AddLastCommandHelp(_T("Setting and Using the Active Point"), _T("active-point.asp"));
    CString strMessage;
    // The check comes before the first store, so the old point is still in place while a bad
    // position is reported.
    if (!ValidateLatLon(dLatitude, dLongitude, strMessage, pszCallerFile, nCallerLine)) {
        ReportFatalError(0, "src/document/TerraDoc", __LINE__, strMessage);
        ExitCurrentThread(-1);
    }
    m_fileInfo.m_dActivePointLatitude = dLatitude;
    m_fileInfo.m_dActivePointLongitude = dLongitude;
    m_fileInfo.m_dActivePointElevation = dElevation;
    if (pApp != nullptr) {
        pApp->SetActivePointRecord(dLatitude, dLongitude, dElevation);
        // A clear passes 0, 0 and so leaves the remembered last waypoint as it was.
        if (dLatitude != 0.0 && dLongitude != 0.0)
            pApp->GetPreferences().SetLastWaypoint(dLatitude, dLongitude, kNoValue, true);
    }
    // The same rows come back, in the order of the new measure.
    if (IsSortedFromActivePoint(m_nWaypointSortColumn))
        WaypointCreateFilteredArray(m_waypointArray);
    if (IsSortedFromActivePoint(m_nPhotoSortColumn))
        PhotoCreateFilteredArray(m_photoArray);
    if (IsSortedFromActivePoint(m_nGeocacheSortColumn))
        GeocacheCreateFilteredArray(m_geocacheArray);
    // Comes after the rebuilds, so that views reading the rows find them in the new order.
    UpdateViews(HINT_ACTIVE_POINT);
}

void CTerraDoc::DoClearActivePoint()
{
    try {
        SetActivePoint(0, 0, kNoValue, __FILE__, __LINE__);
        if (CShellServices* pShell = GetShellServices())
            pShell->PostToMainFrame(WM_ZOLX_UPDATEALLVIEWS, static_cast<WPARAM>(kHintRedrawMap), 0);
    } catch (CException* e) {
        ReportExceptionA(0, "src/document/TerraDoc", __LINE__, "DoClearActivePoint", e);
        e->Delete();
    }
}

void CTerraDoc::OnUpdateClearActivePoint(CCmdUI* pCmdUI)
{
    double dLatitude = 0;
    double dLongitude = 0;
    pCmdUI->Enable(GetActivePoint(dLatitude, dLongitude) ? TRUE : FALSE);
}

// The block is both left in strText and returned; without an active point both are empty, whatever
// strText held before.
CString CTerraDoc::GetFromActivePointText(CString& strText, double dLatitude, double dLongitude, double dElevation)
{
    strText.Empty();
    double dActiveLatitude = 0;
    double dActiveLongitude = 0;
    double dActiveElevation = kNoValue;
    if (!GetActivePoint(dActiveLatitude, dActiveLongitude, &dActiveElevation))
        return strText;

    CString strValue;
    strText = _T("\r\nFrom Active Point: \r\n");
    FormatDistance(
        strValue, Get3DDistance(dActiveLatitude, dActiveLongitude, dActiveElevation, dLatitude, dLongitude, dElevation),
        true, -1);
    strText += _T(" ") + LoadText(1226) + _T(": ") + strValue + _T("\r\n");
    // One reference serves both the calculation and the formatting, so the number and its label
    // cannot disagree.
    const int nReference = GetUnitsPreference(_T("Magnetic"));
    FormatBearing(strValue, GetBearing(dActiveLatitude, dActiveLongitude, dLatitude, dLongitude, nReference), true,
                  nReference, -1);
    strText += _T(" ") + LoadText(1080) + _T(": ") + strValue + _T("\r\n");
    // With either elevation missing, the difference would be computed from the kNoValue marker, so
    // both lines are left out.
    if (!IsNoValue(dActiveElevation) && !IsNoValue(dElevation)) {
        const double dClimb = dElevation - dActiveElevation;
        FormatElevation(strValue, dClimb, true, -1);
        strText += (dClimb >= 0 ? _T(" Climb: ") : _T(" Descend: ")) + strValue + _T("\r\n");
        const double dHorizontal = GetDistance(dActiveLatitude, dActiveLongitude, dLatitude, dLongitude);
        // The climb is converted to radians to share the unit of the horizontal distance. Equal
        // values give 45.0; a point straight above has distance 0 and gives 90.0, as atan2 needs
        // no division.
        FormatDecimal(RadiansToDegrees(std::atan2(MetersToRadians(dClimb), dHorizontal)), 1, strValue);
        strText += _T(" Angle of Elevation: ") + strValue + _T("\u00B0\r\n");
    }
    strText += _T("\r\n");
    return strText;
}
