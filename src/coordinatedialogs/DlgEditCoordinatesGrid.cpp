// The entry panes of the national grids: easting and northing, or southing and westing.
#include "coordinatedialogs/DlgEditCoordinatesGrid.h"

#include "controls/DlgDataExchange.h"
#include "geodesy/Locations.h"
#include "geodesy/Units.h"
#include "projections/Projection.h"

namespace {
constexpr int N = CDlgEditCoordinates::IDS_COORDINATES;
constexpr UINT IDC_EASTING = 1380;
constexpr UINT IDC_NORTHING = 1826;
} // namespace

CDlgEditCoordinatesGrid::CDlgEditCoordinatesGrid(double* pLatitude, double* pLongitude, CProjection* pProjection)
    : CDlgEditCoordinatesGrid(pLatitude, pLongitude, pProjection, 2332)
{}

CDlgEditCoordinatesGrid::CDlgEditCoordinatesGrid(double* pLatitude, double* pLongitude, CProjection* pProjection,
                                                 int nTemplateId)
    : CDlgEditCoordinates(pLatitude, pLongitude, nTemplateId), m_pProjection(pProjection)
{
    // The call sits in the constructor that both grid panes go through, so m_x and m_y are filled
    // before the window exists.
    SetCoordinates();
}

void CDlgEditCoordinatesGrid::SetCoordinates()
{
    m_pProjection->FromLatLonCode(*m_pLatitude, *m_pLongitude, m_x, m_y);
    // With two decimals, 123456.789 is shown as 123456.79. The rounded number is also what the
    // initial text records, so rounding alone never counts as an edit.
    m_x = RoundToDecimals(m_x, CoordinatePrecisionXY());
    m_y = RoundToDecimals(m_y, CoordinatePrecisionXY());
}

BOOL CDlgEditCoordinatesGrid::OnInitDialog()
{
    CDlgEditCoordinates::OnInitDialog();
    // Nine decimals are finer than the default two of the display, so a change to any digit shown
    // by default is noticed.
    m_strValueFormat = _T("%.9f %.9f");
    StoreInitialText();
    return TRUE;
}

void CDlgEditCoordinatesGrid::GetCoordinateText(CString& strText)
{
    strText.Format(m_strValueFormat, m_x, m_y);
}

// The projection code and the format code are tested separately; either match turns the range
// checks off for both panes.
bool CDlgEditCoordinatesGrid::ChecksRanges()
{
    return m_pProjection->GetProjectionCode() != LocationCode("albr") &&
           m_pProjection->GetFormatCode() != LocationCode("merw");
}

void CDlgEditCoordinatesGrid::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinates::DoDataExchange(pDX);
    DDX_DlgTextDouble(N, pDX, IDC_EASTING, m_x);
    DDX_DlgTextDouble(N, pDX, IDC_NORTHING, m_y);
    // Ranges are checked only for edited values. A position that projects to a negative number can
    // therefore be shown and left alone without blocking OK.
    if (ChecksRanges() && pDX->m_bSaveAndValidate && ValuesChanged()) {
        DDV_DlgMinMaxDouble(N, pDX, m_x, 0, 99999999.99);
        DDV_DlgMinMaxDouble(N, pDX, m_y, 0, 999999999.99);
    }
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesGrid::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    // The members go in as m_x, m_y whichever box they came from, so the Lo pane inherits this
    // conversion unchanged.
    return m_pProjection->ToLatLon(m_x, m_y, dLatitude, dLongitude, strError);
}

CDlgEditCoordinatesLo::CDlgEditCoordinatesLo(double* pLatitude, double* pLongitude, CProjection* pProjection)
    : CDlgEditCoordinatesGrid(pLatitude, pLongitude, pProjection, 3329)
{}

void CDlgEditCoordinatesLo::GetCoordinateText(CString& strText)
{
    // The order is y before x, as in this pane's exchange. The initial text and the later one both
    // pass through this override, so the swap does not affect the comparison.
    strText.Format(m_strValueFormat, m_y, m_x);
}

void CDlgEditCoordinatesLo::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinates::DoDataExchange(pDX);
    // The boxes keep the ids of the grid pane and the same members behind them; what differs is
    // the order of exchange and the limits below.
    DDX_DlgTextDouble(N, pDX, IDC_NORTHING, m_y);
    DDX_DlgTextDouble(N, pDX, IDC_EASTING, m_x);
    if (ChecksRanges() && pDX->m_bSaveAndValidate && ValuesChanged()) {
        DDV_DlgMinMaxDouble(N, pDX, m_y, 0, 99999999.99);
        DDV_DlgMinMaxDouble(N, pDX, m_x, -999999999.99, 999999999.99);
    }
    FinishExchange(pDX);
}
