// The degree entry panes: decimal degrees, degrees and minutes, degrees, minutes and seconds.
#include "coordinatedialogs/DlgEditCoordinatesLatLon.h"

#include "controls/DlgDataExchange.h"
#include "foundation/StringUtils.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/Units.h"
#include "projections/ProjectionEquirectangular.h"

#include <cmath>

namespace {

constexpr int N = CDlgEditCoordinates::IDS_COORDINATES;
constexpr UINT IDC_LATITUDE_HEMISPHERE = 1702;
constexpr UINT IDC_LONGITUDE_HEMISPHERE = 1744;

// The order of adding gives the index its meaning: 0 is the first name and 1 the second, which
// Signed treats as negative. This holds only while the combo box does not sort its entries.
void FillHemispheres(CComboBox& combo, UINT nFirst, UINT nSecond, bool bSecond)
{
    for (UINT nID : {nFirst, nSecond}) {
        CString strText;
        CStringUtils::LoadString(__LINE__, strText, nID);
        combo.AddString(strText);
    }
    combo.SetCurSel(bSecond ? 1 : 0);
}

} // namespace

CDlgEditCoordinatesLatLon::CDlgEditCoordinatesLatLon(double* pLatitude, double* pLongitude,
                                                     CProjectionEquirectangular* pProjection, int nTemplateId)
    : CDlgEditCoordinates(pLatitude, pLongitude, nTemplateId), m_pProjection(pProjection)
{}

void CDlgEditCoordinatesLatLon::DoDataExchange(CDataExchange* pDX)
{
    // The exchange only attaches the combo boxes. Their selection is not copied to a member;
    // LatitudeHemisphere and LongitudeHemisphere read it when needed.
    CDlgEditCoordinates::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LATITUDE_HEMISPHERE, m_latitudeHemisphere);
    DDX_Control(pDX, IDC_LONGITUDE_HEMISPHERE, m_longitudeHemisphere);
}

BOOL CDlgEditCoordinatesLatLon::OnInitDialog()
{
    CDlgEditCoordinates::OnInitDialog();
    // The combo boxes can be filled only after the base call, whose first exchange attaches them.
    // The flags come from the owner's position, set when the pane was constructed.
    FillHemispheres(m_latitudeHemisphere, 2191, 2353, m_bSouth);
    FillHemispheres(m_longitudeHemisphere, 1240, 2484, m_bWest);
    return TRUE;
}

int CDlgEditCoordinatesLatLon::LatitudeHemisphere()
{
    // Once the combo box has a window, the user's choice counts; before that, the sign of the
    // projected position does. A missing selection gives -1, which Signed treats as positive.
    return m_latitudeHemisphere.GetSafeHwnd() ? m_latitudeHemisphere.GetCurSel() : (m_bSouth ? 1 : 0);
}

int CDlgEditCoordinatesLatLon::LongitudeHemisphere()
{
    return m_longitudeHemisphere.GetSafeHwnd() ? m_longitudeHemisphere.GetCurSel() : (m_bWest ? 1 : 0);
}

void CDlgEditCoordinatesLatLon::ProjectOwnerPosition(double& x, double& y)
{
    // The outputs start as the owner's own position, so they are defined whatever the projection
    // call does; its result is not checked.
    x = *m_pLongitude;
    y = *m_pLatitude;
    m_pProjection->FromLatLonCode(*m_pLatitude, *m_pLongitude, x, y);
    // The sign is kept here because the panes store magnitudes only. Exactly 0 counts as north or
    // east.
    m_bSouth = y < 0;
    m_bWest = x < 0;
}

bool CDlgEditCoordinatesLatLon::ToWGS84(double dLatitude, double dLongitude, double& dOutLatitude,
                                        double& dOutLongitude, CString& strError)
{
    // The projection takes x before y, so longitude goes in first although this method's own
    // parameters start with latitude.
    return m_pProjection->ToLatLon(dLongitude, dLatitude, dOutLatitude, dOutLongitude, strError);
}

// Decimal degrees

CDlgEditCoordinatesDegDeg::CDlgEditCoordinatesDegDeg(double* pLatitude, double* pLongitude,
                                                     CProjectionEquirectangular* pProjection)
    : CDlgEditCoordinatesLatLon(pLatitude, pLongitude, pProjection, 2326)
{
    // Each degree pane makes this call in its own constructor, since a call from the base
    // constructor would not reach the derived override.
    SetCoordinates();
}

void CDlgEditCoordinatesDegDeg::SetCoordinates()
{
    double x = 0.0, y = 0.0;
    ProjectOwnerPosition(x, y);
    // With five decimals, a latitude of -33.856784 becomes 33.85678, while m_bSouth already holds
    // the sign.
    m_dLatitude = RoundToDecimals(std::fabs(y), CoordinatePrecisionDD());
    m_dLongitude = RoundToDecimals(std::fabs(x), CoordinatePrecisionDD());
}

BOOL CDlgEditCoordinatesDegDeg::OnInitDialog()
{
    CDlgEditCoordinatesLatLon::OnInitDialog();
    // The hemisphere indexes are part of the text, so switching only from north to south counts as
    // an edit. The initial text must be stored after the base call has filled the combo boxes, or
    // the selection would be missing from it.
    m_strValueFormat = _T("%.6f %d %.6f %d");
    StoreInitialText();
    return TRUE;
}

void CDlgEditCoordinatesDegDeg::GetCoordinateText(CString& strText)
{
    strText.Format(m_strValueFormat, m_dLatitude, LatitudeHemisphere(), m_dLongitude, LongitudeHemisphere());
}

void CDlgEditCoordinatesDegDeg::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinatesLatLon::DoDataExchange(pDX);
    DDX_DlgTextDouble(N, pDX, 1412, m_dLatitude);
    // Both ends are allowed, so the pole and the 180th meridian can be entered. A minus sign is
    // refused for any value but zero; the hemisphere box carries the direction.
    DDV_DlgMinMaxDouble(N, pDX, m_dLatitude, 0, 90.0);
    DDX_DlgTextDouble(N, pDX, 1414, m_dLongitude);
    DDV_DlgMinMaxDouble(N, pDX, m_dLongitude, 0, 180.0);
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesDegDeg::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    // A latitude of 33.85678 with hemisphere index 1 goes to the projection as -33.85678.
    return ToWGS84(Signed(m_dLatitude, LatitudeHemisphere()), Signed(m_dLongitude, LongitudeHemisphere()), dLatitude,
                   dLongitude, strError);
}

// Degrees and minutes

CDlgEditCoordinatesDegMinMin::CDlgEditCoordinatesDegMinMin(double* pLatitude, double* pLongitude,
                                                           CProjectionEquirectangular* pProjection)
    : CDlgEditCoordinatesLatLon(pLatitude, pLongitude, pProjection, 2328)
{
    SetCoordinates();
}

void CDlgEditCoordinatesDegMinMin::SetCoordinates()
{
    double x = 0.0, y = 0.0;
    ProjectOwnerPosition(x, y);
    const int p = CoordinatePrecisionDMM();
    // The split works on the magnitude, so 33.5 and -33.5 both give 33 degrees and 30 minutes.
    DegreesToDM(std::fabs(y), m_nLatitudeDegrees, m_dLatitudeMinutes, static_cast<unsigned>(p));
    DegreesToDM(std::fabs(x), m_nLongitudeDegrees, m_dLongitudeMinutes, static_cast<unsigned>(p));
    // Cutting off extra decimals cannot raise the minutes to 60, which the exchange would refuse:
    // to three decimals, 59.9996 would round to 60.000 but is cut to 59.999.
    m_dLatitudeMinutes = TruncateToDecimals(m_dLatitudeMinutes, p);
    m_dLongitudeMinutes = TruncateToDecimals(m_dLongitudeMinutes, p);
}

BOOL CDlgEditCoordinatesDegMinMin::OnInitDialog()
{
    CDlgEditCoordinatesLatLon::OnInitDialog();
    // The placeholders must match the arguments in GetCoordinateText in order and type, as Format
    // cannot check them: integers for hemisphere and degrees, a double for the minutes.
    m_strValueFormat = _T("%d %02d %08.3f, %d %03d %08.3f");
    StoreInitialText();
    return TRUE;
}

void CDlgEditCoordinatesDegMinMin::GetCoordinateText(CString& strText)
{
    strText.Format(m_strValueFormat, LatitudeHemisphere(), m_nLatitudeDegrees, m_dLatitudeMinutes,
                   LongitudeHemisphere(), m_nLongitudeDegrees, m_dLongitudeMinutes);
}

void CDlgEditCoordinatesDegMinMin::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinatesLatLon::DoDataExchange(pDX);
    DDX_DlgTextInt(N, pDX, 1416, m_nLatitudeDegrees);
    DDV_DlgMinMaxInt(N, pDX, m_nLatitudeDegrees, 0, 90);
    DDX_DlgTextInt(N, pDX, 1420, m_nLongitudeDegrees);
    DDV_DlgMinMaxInt(N, pDX, m_nLongitudeDegrees, 0, 180);
    DDX_DlgTextDouble(N, pDX, 1418, m_dLatitudeMinutes);
    // The upper limit itself is excluded: 60 minutes has to be entered as one more degree.
    DDV_DlgMinBelowDouble(N, pDX, m_dLatitudeMinutes, 0, 60.0);
    DDX_DlgTextDouble(N, pDX, 1422, m_dLongitudeMinutes);
    DDV_DlgMinBelowDouble(N, pDX, m_dLongitudeMinutes, 0, 60.0);
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesDegMinMin::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    // 33 degrees and 30 minutes give 33 + 30 / 60 = 33.5. The sign is applied to the finished sum,
    // so in the south this is -33.5; negating the degrees alone would give -32.5.
    const double dLat = m_nLatitudeDegrees + m_dLatitudeMinutes / 60.0;
    const double dLon = m_nLongitudeDegrees + m_dLongitudeMinutes / 60.0;
    return ToWGS84(Signed(dLat, LatitudeHemisphere()), Signed(dLon, LongitudeHemisphere()), dLatitude, dLongitude,
                   strError);
}

// Degrees, minutes and seconds

CDlgEditCoordinatesDegMinSec::CDlgEditCoordinatesDegMinSec(double* pLatitude, double* pLongitude,
                                                           CProjectionEquirectangular* pProjection)
    : CDlgEditCoordinatesLatLon(pLatitude, pLongitude, pProjection, 2330)
{
    SetCoordinates();
}

void CDlgEditCoordinatesDegMinSec::SetCoordinates()
{
    double x = 0.0, y = 0.0;
    ProjectOwnerPosition(x, y);
    const int p = CoordinatePrecisionDMS();
    // For 33.51 degrees the fraction gives 30.6 minutes, and its remaining 0.6 gives 36 seconds.
    DegreesToDMS(std::fabs(y), m_nLatitudeDegrees, m_nLatitudeMinutes, m_dLatitudeSeconds, static_cast<unsigned>(p));
    DegreesToDMS(std::fabs(x), m_nLongitudeDegrees, m_nLongitudeMinutes, m_dLongitudeSeconds, static_cast<unsigned>(p));
    // As with the minutes of the pane above, cutting keeps the seconds below 60: at one decimal,
    // 59.96 becomes 59.9 and not 60.0.
    m_dLatitudeSeconds = TruncateToDecimals(m_dLatitudeSeconds, p);
    m_dLongitudeSeconds = TruncateToDecimals(m_dLongitudeSeconds, p);
}

BOOL CDlgEditCoordinatesDegMinSec::OnInitDialog()
{
    CDlgEditCoordinatesLatLon::OnInitDialog();
    // Seconds are compared to three decimals, finer than the default display of one, so editing
    // the digit shown is noticed.
    m_strValueFormat = _T("%d %02d %02d %05.3f, %d %03d %02d %05.3f");
    StoreInitialText();
    return TRUE;
}

void CDlgEditCoordinatesDegMinSec::GetCoordinateText(CString& strText)
{
    strText.Format(m_strValueFormat, LatitudeHemisphere(), m_nLatitudeDegrees, m_nLatitudeMinutes, m_dLatitudeSeconds,
                   LongitudeHemisphere(), m_nLongitudeDegrees, m_nLongitudeMinutes, m_dLongitudeSeconds);
}

void CDlgEditCoordinatesDegMinSec::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinatesLatLon::DoDataExchange(pDX);
    DDX_DlgTextInt(N, pDX, 1424, m_nLatitudeDegrees);
    DDV_DlgMinMaxInt(N, pDX, m_nLatitudeDegrees, 0, 90);
    DDX_DlgTextInt(N, pDX, 1430, m_nLongitudeDegrees);
    DDV_DlgMinMaxInt(N, pDX, m_nLongitudeDegrees, 0, 180);
    DDX_DlgTextInt(N, pDX, 1426, m_nLatitudeMinutes);
    // Minutes are whole numbers here, so 59 is the highest value; the seconds below may have a
    // fraction and so get an excluded limit of 60.
    DDV_DlgMinMaxInt(N, pDX, m_nLatitudeMinutes, 0, 59);
    DDX_DlgTextInt(N, pDX, 1432, m_nLongitudeMinutes);
    DDV_DlgMinMaxInt(N, pDX, m_nLongitudeMinutes, 0, 59);
    DDX_DlgTextDouble(N, pDX, 1428, m_dLatitudeSeconds);
    DDV_DlgMinBelowDouble(N, pDX, m_dLatitudeSeconds, 0, 60.0);
    DDX_DlgTextDouble(N, pDX, 1434, m_dLongitudeSeconds);
    DDV_DlgMinBelowDouble(N, pDX, m_dLongitudeSeconds, 0, 60.0);
    // By now all six numbers have been read and checked. A failed check throws before this line,
    // so the owner's position is not touched.
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesDegMinSec::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    // The inner division turns seconds into minutes, the outer one minutes into degrees: 33, 30
    // and 36 give 33 + (30 + 0.6) / 60 = 33.51.
    const double dLat = m_nLatitudeDegrees + (m_nLatitudeMinutes + m_dLatitudeSeconds / 60.0) / 60.0;
    const double dLon = m_nLongitudeDegrees + (m_nLongitudeMinutes + m_dLongitudeSeconds / 60.0) / 60.0;
    return ToWGS84(Signed(dLat, LatitudeHemisphere()), Signed(dLon, LongitudeHemisphere()), dLatitude, dLongitude,
                   strError);
}
