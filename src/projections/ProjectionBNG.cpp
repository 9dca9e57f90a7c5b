// Great Britain's national grid and its lettered 100 km square references.

#include "projections/ProjectionBNG.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Units.h"
#include "projections/ProjectionMGRS.h"
#include "projections/ProjectionTM.h"

#include <cmath>
#include <cstring>

namespace {

constexpr UINT kCodeBNG = LocationCode("bng");

// Limits of the grid, ends included: latitude and longitude on OSGB 1936 in radians,
// eastings and northings in metres.
// Rounded as 49.5 * pi / 180, a last bit above DegreesToRadians(49.5): 49.5 degrees lies outside.
constexpr double kMinLatitude = 49.5 * kPi / 180.0;
constexpr double kMaxLatitude = DegreesToRadians(61.5);
constexpr double kMinLongitude = DegreesToRadians(-10.0);
constexpr double kMaxLongitude = DegreesToRadians(3.5);
constexpr double kMinEasting = -133134.0;
constexpr double kMaxEasting = 759961.0;
constexpr double kMinNorthing = -14829.0;
constexpr double kMaxNorthing = 1257875.0;

// The 500 km squares as they are read, and the 5 x 5 block of squares from the south-west.
const char kFirstLetters[] = "STNOHJ";
const char kSquareLetters[] = "VWXYZQRSTULMNOPFGHJKABCDE";

bool IsEastingOutside(double dEasting)
{
    return dEasting < kMinEasting || dEasting > kMaxEasting;
}

bool IsNorthingOutside(double dNorthing)
{
    return dNorthing < kMinNorthing || dNorthing > kMaxNorthing;
}

} // namespace

CProjectionBNG::CProjectionBNG() : CProjection(GetDatumOSGB36(), kCodeBNG, kCodeBNG, 1.0)
{
    m_nEPSGCode = 27700;
    CString strError;
    if (!SetDatum(m_pDatum, strError))
        ReportFatalError(0, __FILE__, __LINE__, strError);
}

CProjectionBNG::~CProjectionBNG() = default;

bool CProjectionBNG::SetDatum(CDatum* pDatum, CString& strError)
{
    CProjection::SetDatum(pDatum, strError);
    const int nCode = SetParameters();
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

int CProjectionBNG::SetParameters()
{
    // The series always run on Airy 1830, whatever ellipsoid the datum has.
    m_pGrid =
        std::make_unique<CProjectionTransverseMercator>(m_pDatum, 1.0, 49.0, -2.0, 400000.0, -100000.0, 0.9996012717);
    m_pGrid->SetParameters(6377563.396, 1.0 / 299.3249646, DegreesToRadians(49.0), DegreesToRadians(-2.0), 400000.0,
                           -100000.0, 0.9996012717);
    return 0;
}

void CProjectionBNG::ShiftToGrid(double dLat, double dLon, double& dGridLat, double& dGridLon) const
{
    double dHeight = 0;
    dGridLat = DegreesToRadians(dLat);
    dGridLon = DegreesToRadians(dLon);
    m_pDatum->ShiftFromWGS84(dGridLat, dGridLon, 0.0, &dGridLat, &dGridLon, &dHeight);
}

int CProjectionBNG::LatLonLimitFlags(double dLat, double dLon) const
{
    int nFlags = 0;
    if (dLat < kMinLatitude || dLat > kMaxLatitude)
        nFlags |= BNG_LATITUDE_ERROR;
    if (dLon < kMinLongitude || dLon > kMaxLongitude)
        nFlags |= BNG_LONGITUDE_ERROR;
    return nFlags;
}

int CProjectionBNG::RoundGridValue(double dValue)
{
    return RoundHalfEven(dValue);
}

int CProjectionBNG::FindGridLetter(char chLetter, const char* pszTable, int& nIndex)
{
    const char* pFound = chLetter ? std::strchr(pszTable, chLetter) : nullptr;
    if (!pFound)
        return BNG_LETTER_ERROR;
    nIndex = static_cast<int>(pFound - pszTable);
    return 0;
}

int CProjectionBNG::CheckGridSquare(char chFirst, char chSecond)
{
    const auto isOneOf = [chSecond](const char* pszLetters) { return std::strchr(pszLetters, chSecond) != nullptr; };
    bool bInGrid = false;
    switch (chFirst) {
    case 'H':
        bInGrid = chSecond >= 'L' && chSecond <= 'Z';
        break;
    case 'J':
        bInGrid = isOneOf("LMQRVW");
        break;
    case 'N':
        bInGrid = chSecond != 'V';
        break;
    case 'O':
        bInGrid = !isOneOf("CDEJKOPTUYZ");
        break;
    case 'S':
        bInGrid = !isOneOf("AFL");
        break;
    case 'T':
        bInGrid = !isOneOf("DEJKOPTUXYZ");
        break;
    default:
        break;
    }
    return bInGrid ? 0 : BNG_OUTSIDE_AREA_ERROR;
}

int CProjectionBNG::GeodeticToEastingNorthing(double dLat, double dLon, double& dEasting, double& dNorthing)
{
    int nFlags = LatLonLimitFlags(dLat, dLon);
    if (nFlags != 0)
        return nFlags;
    double dE = 0, dN = 0;
    nFlags |= m_pGrid->ProjectCore(dLat, dLon, dE, dN);
    // Rounding just west or south of the false origin is not a position outside the grid.
    if (dE > -2.0 && dE < 0.0)
        dE = 0.0;
    if (dN > -2.0 && dN < 0.0)
        dN = 0.0;
    if (IsEastingOutside(dE) || IsNorthingOutside(dN))
        nFlags |= BNG_OUTSIDE_AREA_ERROR;
    dEasting = dE;
    dNorthing = dN;
    return nFlags;
}

int CProjectionBNG::GeodeticToGridReference(double dLat, double dLon, int nPrecision, char szLetters[3], int& nEasting,
                                            int& nNorthing)
{
    double dEasting = 0, dNorthing = 0;
    int nFlags = GeodeticToEastingNorthing(dLat, dLon, dEasting, dNorthing);
    if (nFlags == 0)
        nFlags |= EastingNorthingToGridReference(dEasting, dNorthing, nPrecision, szLetters, nEasting, nNorthing);
    return nFlags;
}

int CProjectionBNG::EastingNorthingToGridReference(double dEasting, double dNorthing, int /*nPrecision*/,
                                                   char szLetters[3], int& nSquareEasting, int& nSquareNorthing)
{
    int nFlags = 0;
    if (IsEastingOutside(dEasting))
        nFlags |= BNG_EASTING_ERROR;
    if (IsNorthingOutside(dNorthing))
        nFlags |= BNG_NORTHING_ERROR;
    if (nFlags != 0)
        return nFlags;
    // The false origin moved 1000 km west and 500 km south lets the same 5 x 5 table name the
    // 500 km squares.
    int nEasting = RoundGridValue(dEasting) + 1000000;
    int nNorthing = RoundGridValue(dNorthing) + 500000;
    const char chFirst = kSquareLetters[(nNorthing / 500000) * 5 + nEasting / 500000];
    nEasting %= 500000;
    nNorthing %= 500000;
    const char chSecond = kSquareLetters[(nNorthing / 100000) * 5 + nEasting / 100000];
    nFlags |= CheckGridSquare(chFirst, chSecond);
    if (nFlags != 0)
        return nFlags;
    nSquareEasting = nEasting % 100000;
    nSquareNorthing = nNorthing % 100000;
    szLetters[0] = chFirst;
    szLetters[1] = chSecond;
    szLetters[2] = 0;
    return 0;
}

int CProjectionBNG::GridReferenceToEastingNorthing(const char* pszLetters, int nSquareEasting, int nSquareNorthing,
                                                   double& dEasting, double& dNorthing)
{
    int nFirst = 0, nSecond = 0;
    if (FindGridLetter(pszLetters[0], kFirstLetters, nFirst) != 0)
        return BNG_LETTER_ERROR;
    if (FindGridLetter(pszLetters[1], kSquareLetters, nSecond) != 0)
        return BNG_LETTER_ERROR;
    dEasting = nSquareEasting + (nFirst % 2) * 500000.0 + (nSecond % 5) * 100000.0;
    dNorthing = nSquareNorthing + (nFirst / 2) * 500000.0 + (nSecond / 5) * 100000.0;
    return 0;
}

int CProjectionBNG::GridReferenceToGeodetic(const char* pszLetters, int nSquareEasting, int nSquareNorthing,
                                            double& dLat, double& dLon)
{
    double dEasting = 0, dNorthing = 0;
    int nFlags = GridReferenceToEastingNorthing(pszLetters, nSquareEasting, nSquareNorthing, dEasting, dNorthing);
    if (nFlags != 0)
        return nFlags;
    if (IsEastingOutside(dEasting) || IsNorthingOutside(dNorthing))
        return BNG_OUTSIDE_AREA_ERROR;
    return EastingNorthingToGeodetic(dEasting, dNorthing, dLat, dLon);
}

int CProjectionBNG::EastingNorthingToGeodetic(double dEasting, double dNorthing, double& dLat, double& dLon)
{
    int nFlags = 0;
    const int nInverse = m_pGrid->UnprojectCore(dEasting, dNorthing, dLat, dLon);
    if ((nInverse & CProjectionTransverseMercator::TM_EASTING_ERROR) == CProjectionTransverseMercator::TM_EASTING_ERROR)
        nFlags |= BNG_EASTING_ERROR;
    if ((nInverse & CProjectionTransverseMercator::TM_NORTHING_ERROR) ==
        CProjectionTransverseMercator::TM_NORTHING_ERROR)
        nFlags |= BNG_NORTHING_ERROR;
    if (nFlags == 0 && LatLonLimitFlags(dLat, dLon) != 0)
        nFlags |= BNG_OUTSIDE_AREA_ERROR;
    return nFlags;
}

int CProjectionBNG::LatLonToGridReference(double dLat, double dLon, char szLetters[3], int& nEasting, int& nNorthing)
{
    double dGridLat = 0, dGridLon = 0;
    ShiftToGrid(dLat, dLon, dGridLat, dGridLon);
    return GeodeticToGridReference(dGridLat, dGridLon, GetPrecisionPreference(_T("BNG")), szLetters, nEasting,
                                   nNorthing);
}

bool CProjectionBNG::GridReferenceToLatLon(const char* pszLetters, int nEasting, int nNorthing, double& dLat,
                                           double& dLon, CString& strError)
{
    const CString strLetters = AfxAnsiToString(pszLetters);
    if (std::strlen(pszLetters) != 2) {
        CStringUtils::FormatResource(strError, 2622, strLetters);
        return false;
    }
    int nIndex = 0;
    if (FindGridLetter(pszLetters[0], kFirstLetters, nIndex) != 0) {
        CStringUtils::FormatResource(strError, 2623, strLetters);
        return false;
    }
    if (FindGridLetter(pszLetters[1], kSquareLetters, nIndex) != 0) {
        CStringUtils::FormatResource(strError, 2624, strLetters);
        return false;
    }
    double dGridLat = 0, dGridLon = 0;
    const int nFlags = GridReferenceToGeodetic(pszLetters, nEasting, nNorthing, dGridLat, dGridLon);
    if (nFlags != 0) {
        CStringUtils::Format(strError, _T("Could not convert these BNG coordinates: %s, %d, %d.  Error %d"), strLetters,
                             nEasting, nNorthing, nFlags);
        return false;
    }
    double dHeight = 0;
    const int nShift = m_pDatum->ShiftToWGS84(dGridLat, dGridLon, 0.0, &dGridLat, &dGridLon, &dHeight);
    if (nShift != 0) {
        CStringUtils::Format(strError, _T("Could not convert these BNG coordinates: %s, %d, %d.  Error 2-%d"),
                             strLetters, nEasting, nNorthing, nShift);
        return false;
    }
    dLat = RadiansToDegrees(dGridLat);
    dLon = RadiansToDegrees(dGridLon);
    return true;
}

int CProjectionBNG::FormatGridReference(const char* pszLetters, int nSquareEasting, int nSquareNorthing,
                                        CString& strText, int nDigits, bool bWithLetters, bool bWithEasting,
                                        bool bWithNorthing)
{
    strText = bWithLetters ? AfxAnsiToString(pszLetters) : CString();
    const double dDivisor = std::pow(10.0, 5 - nDigits);
    const int nLimit = static_cast<int>(std::pow(10.0, nDigits));
    const struct
    {
        bool bWanted;
        int nValue;
    } parts[] = {{bWithEasting, nSquareEasting}, {bWithNorthing, nSquareNorthing}};
    for (const auto& part : parts) {
        if (!part.bWanted)
            continue;
        int nValue = RoundGridValue(part.nValue / dDivisor);
        if (nValue == nLimit)
            nValue = nLimit - 1;
        if (nDigits == 0 && nValue == 1)
            nValue = 0;
        CString strPart;
        CStringUtils::Format(strPart, _T(" %*.*ld"), nDigits, nDigits, nValue);
        strText += strPart;
    }
    return 0;
}

int CProjectionBNG::ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY)
{
    return ForwardArrayOnDatum(
        *m_pDatum, nCount, pLat, pLon, pX, pY,
        [this](double dLat, double dLon, double& x, double& y) { return GeodeticToEastingNorthing(dLat, dLon, x, y); });
}

int CProjectionBNG::InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon)
{
    return InverseArrayOnDatum(
        *m_pDatum, nCount, pX, pY, pLat, pLon,
        [this](double x, double y, double& dLat, double& dLon) { return EastingNorthingToGeodetic(x, y, dLat, dLon); });
}

CString CProjectionBNG::GetDescription() const
{
    return _T("BNG\r\n");
}

bool CProjectionBNG::FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int /*nPrecision*/)
{
    char szLetters[3] = {};
    int nEasting = 0, nNorthing = 0;
    if (LatLonToGridReference(dLat, dLon, szLetters, nEasting, nNorthing) != 0)
        return CProjection::FormatXY(strText, dLat, dLon, bForDisplay, -1);
    if (bForDisplay) {
        FormatGridReference(szLetters, nEasting, nNorthing, strText, 5, true, true, true);
        return true;
    }
    double dGridLat = 0, dGridLon = 0, dEasting = 0, dNorthing = 0;
    ShiftToGrid(dLat, dLon, dGridLat, dGridLon);
    GeodeticToEastingNorthing(dGridLat, dGridLon, dEasting, dNorthing);
    CStringUtils::Format(strText, _T("%s %d %d\t%09.3f\t%09.3f"), AfxAnsiToString(szLetters), nEasting, nNorthing,
                         dEasting, dNorthing);
    return true;
}

void CProjectionBNG::FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn,
                                int /*nPrecision*/)
{
    char szLetters[3] = {};
    int nEasting = 0, nNorthing = 0;
    if (LatLonToGridReference(dLat, dLon, szLetters, nEasting, nNorthing) != 0) {
        CProjection::FormatXY(strText, dLat, dLon, bForDisplay, -1);
        return;
    }
    const bool bLetters = nColumn != kColumnEasting && nColumn != kColumnNorthing;
    const bool bEasting = nColumn != kColumnNorthing && nColumn != kColumnZone;
    const bool bNorthing = nColumn != kColumnEasting && nColumn != kColumnZone;
    FormatGridReference(szLetters, nEasting, nNorthing, strText, 5, bLetters, bEasting, bNorthing);
}

void CProjectionBNG::GetExampleText(CString& strText, int /*nPrecision*/, int /*nColumn*/)
{
    strText = _T("SN1234512345");
}

CDlgEditCoordinates* CProjectionBNG::CreateEditDialog(double* pLatitude, double* pLongitude)
{
    return CreateEditPane(EditPaneKind::BNG, pLatitude, pLongitude);
}

CProjection* CProjectionBNG::Clone() const
{
    return new CProjectionBNG();
}

bool CProjectionBNG::IsEqual(const CProjection* pOther) const
{
    return IsEqualBase(pOther);
}
