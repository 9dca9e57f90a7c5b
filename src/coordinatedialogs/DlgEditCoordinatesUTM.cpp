// The UTM entry pane and the MGRS/USNG grid reference pane.
#include "coordinatedialogs/DlgEditCoordinatesUTM.h"

#include "controls/DlgDataExchange.h"
#include "foundation/StringUtils.h"
#include "geodesy/Units.h"
#include "projections/ProjectionUTM.h"

namespace {
// Shows a latitude and longitude as UTM values or as one grid reference, and turns what was typed
// back into a position. SetCoordinates fills the members from the owner's position, DoDataExchange
// moves them to and from the controls, and ConvertValues passes them to the projection for the way
// back. Each OnInitDialog records the starting text once the members are filled, so later edits
// can be told from untouched values. The projection is a raw pointer and has to outlive the pane.
constexpr int N = CDlgEditCoordinates::IDS_COORDINATES;
constexpr UINT IDC_HEMISPHERE = 1614;
// UTM is defined from 80 degrees south to 84 degrees north. SetCoordinates limits a copy: latitude
// 85.5 is shown as if it were 84, while the owner's value stays 85.5.
constexpr double kNorthernmost = 84.0;
constexpr double kSouthernmost = -80.0;
} // namespace

CDlgEditCoordinatesUTM::CDlgEditCoordinatesUTM(double* pLatitude, double* pLongitude, CProjectionUTM* pProjection)
    : CDlgEditCoordinates(pLatitude, pLongitude, 2336), m_pProjection(pProjection)
{
    SetCoordinates();
}

void CDlgEditCoordinatesUTM::SetCoordinates()
{
    double dLat = *m_pLatitude;
    if (dLat > kNorthernmost)
        dLat = kNorthernmost;
    if (dLat < kSouthernmost)
        dLat = kSouthernmost;
    int nZone = 0;
    double dEasting = 0.0, dNorthing = 0.0;
    // A position without a zone shows nothing rather than a made-up place, so that OK with
    // the values left alone cannot move it.
    m_bNoZone = m_pProjection->LatLonToZone(dLat, *m_pLongitude, &nZone, &dEasting, &dNorthing) != 0;
    if (m_bNoZone) {
        nZone = 0;
        dEasting = dNorthing = 0.0;
    }
    m_dEasting = RoundToDecimals(dEasting, CoordinatePrecisionXY());
    m_dNorthing = RoundToDecimals(dNorthing, CoordinatePrecisionXY());
    // The sign of a zone carries the hemisphere. Zone -33 is shown as 33 with the southern entry
    // selected, and ConvertValues makes it -33 again.
    m_nZone = nZone < 0 ? -nZone : nZone;
    m_bSouth = dLat < 0;
    // The constructor also calls this method, before the combo has a window; OnInitDialog makes
    // the selection then.
    if (m_hemisphere.GetSafeHwnd())
        m_hemisphere.SetCurSel(m_bSouth ? 1 : 0);
}

BOOL CDlgEditCoordinatesUTM::OnInitDialog()
{
    CDlgEditCoordinates::OnInitDialog();
    // The order matters: index 0 is read as north and index 1 as south throughout this class.
    for (UINT nID : {5972u, 5973u}) {
        CString strText;
        CStringUtils::LoadString(__LINE__, strText, nID);
        m_hemisphere.AddString(strText);
    }
    // The unlimited latitude serves here because limiting it to -80 and 84 never changes its sign.
    m_hemisphere.SetCurSel(*m_pLatitude < 0 ? 1 : 0);
    // Must match the order and types of the arguments in GetCoordinateText and be set before the
    // text is stored. Zone 33, north, 500000 and 4649776.22 give "33 0 500000.00 4649776.22".
    m_strValueFormat = _T("%d %d %.2f %.2f");
    StoreInitialText();
    return TRUE;
}

int CDlgEditCoordinatesUTM::Hemisphere()
{
    return m_hemisphere.GetSafeHwnd() ? m_hemisphere.GetCurSel() : (m_bSouth ? 1 : 0);
}

void CDlgEditCoordinatesUTM::GetCoordinateText(CString& strText)
{
    strText.Format(m_strValueFormat, static_cast<int>(m_nZone), Hemisphere(), m_dEasting, m_dNorthing);
}

void CDlgEditCoordinatesUTM::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinates::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_HEMISPHERE, m_hemisphere);
    DDX_DlgTextLong(N, pDX, 2272, m_nZone);
    DDX_DlgTextDouble(N, pDX, 1380, m_dEasting);
    DDX_DlgTextDouble(N, pDX, 1826, m_dNorthing);
    // Values left as they were shown need no check: they are the position itself.
    if (pDX->m_bSaveAndValidate && !ValuesChanged())
        return;
    // A position without a zone has zone 0, which this range refuses; the return above lets such a
    // pane pass when left alone.
    DDV_DlgMinMaxInt(N, pDX, static_cast<int>(m_nZone), 1, 60);
    DDV_DlgMinMaxDouble(N, pDX, m_dEasting, 0, 9999999.99);
    DDV_DlgMinMaxDouble(N, pDX, m_dNorthing, 0, 99999999.99);
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesUTM::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    const int nZone = Hemisphere() == 1 ? -static_cast<int>(m_nZone) : static_cast<int>(m_nZone);
    return m_pProjection->ZoneToLatLon(nZone, m_dEasting, m_dNorthing, &dLatitude, &dLongitude, &strError);
}

CDlgEditCoordinatesMGRS::CDlgEditCoordinatesMGRS(double* pLatitude, double* pLongitude, CProjectionUTM* pProjection)
    : CDlgEditCoordinates(pLatitude, pLongitude, 2334), m_pProjection(pProjection)
{
    SetCoordinates();
    if (m_pProjection->IsUSNG())
        m_strCaption = _T("&USNG");
    else
        CStringUtils::LoadString(__LINE__, m_strCaption, 1116);
}

void CDlgEditCoordinatesMGRS::SetCoordinates()
{
    m_pProjection->FormatXY(m_strGridReference, *m_pLatitude, *m_pLongitude, true, -1);
}

BOOL CDlgEditCoordinatesMGRS::OnInitDialog()
{
    CDlgEditCoordinates::OnInitDialog();
    m_strInitialText = m_strGridReference;
    return TRUE;
}

void CDlgEditCoordinatesMGRS::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinates::DoDataExchange(pDX);
    DDX_DlgTextString(N, pDX, 1238, m_strCaption);
    DDX_DlgTextString(N, pDX, 1350, m_strGridReference);
    // A full reference has 15 characters, and 18 leaves room for three blanks, as in "33T WN 00000
    // 49776".
    DDV_DlgMaxChars(N, pDX, m_strGridReference, 18);
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesMGRS::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    // MGRSToLatLon reports success as 0, while the result of ZoneToLatLon is passed on unchanged.
    return m_pProjection->MGRSToLatLon(m_strGridReference, &dLatitude, &dLongitude, &strError) == 0;
}
