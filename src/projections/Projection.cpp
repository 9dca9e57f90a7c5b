// The projection base: conversions with their error texts, grid value texts and the array rule on the datum.

#include "projections/Projection.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr UINT kFormatSouthOriented = LocationCode("nglo");
constexpr UINT kExceptionTextLimit = 4000;

std::atomic<EditPaneFactory> g_editPaneFactory{nullptr};

// Metres per unit of the linear units, in the order in which a factor is matched.
struct LinearUnit
{
    int nCode;
    double dLowest;
    double dHighest;
    LPCTSTR pszName;
};

const LinearUnit kLinearUnits[] = {
    {0, 1.0, 1.0, _T("Meters")},
    {105, 0.3048, 0.3048, _T("Feet")},
    {13, 69.0, 69.0, _T("Degrees")},
    {115, 0.304800609601219, 0.30480060960122, _T("US Survey Feet")},
    {6, 0.3047972654, 0.3047972655, _T("Feet (Clarke)")},
    {7, 0.3047994715, 0.3047994716, _T("Feet (Sears)")},
    {8, 0.304799710181508, 0.3047997101815089, _T("Feet (Gold Coast)")},
    {12, 0.9143984146, 0.9143984147, _T("Yards (Sears)")},
    {10, 0.9143985307, 0.9143985308, _T("Yards (Indian)")},
    {11, 0.91439523, 0.91439524, _T("Yards (Indian 1937)")},
    {9, 0.2011661952, 0.2011661953, _T("Links (Clarke)")},
    {5, 20.116756, 20.116756, _T("Chains (Sears 1922 Truncated)")},
    {3, 20.1167824944, 20.1167824945, _T("Chains (Benoit 1895 B)")},
    {4, 20.1167651215526, 20.1167651215527, _T("Chains (Sears)")},
};

int Truncate(double dValue)
{
    return static_cast<int>(std::min(dValue, 2147483647.0));
}

// The whole and decimal parts of a grid value shown with p decimals, rounded half up.
struct GridDigits
{
    int nWhole;
    int nDecimals; // -1 when none are shown
    int nDecimalCount;
};

GridDigits SplitGridValue(double dMagnitude, int nPrecision)
{
    if (nPrecision < 1 || nPrecision > 3)
        return {Truncate(dMagnitude + 0.5), -1, 0};
    const double dScale = std::pow(10.0, nPrecision);
    const double dRounded = dMagnitude + 0.5 / dScale;
    const int nWhole = Truncate(dRounded);
    return {nWhole, Truncate((dRounded - nWhole) * dScale), nPrecision};
}

CString DecimalsText(const GridDigits& digits)
{
    if (digits.nDecimals < 0)
        return CString();
    static const LPCTSTR kFormats[] = {_T("%s%01d"), _T("%s%02d"), _T("%s%03d")};
    CString strText;
    CStringUtils::Format(strText, kFormats[digits.nDecimalCount - 1], GetDecimalSymbol(), digits.nDecimals);
    return strText;
}

void FormatGridPart(CString& strText, double dValue, bool bForDisplay, int nPrecision, TCHAR chLetter)
{
    if (!bForDisplay) {
        CStringUtils::Format(strText, _T("%09.3f"), dValue);
        return;
    }
    const GridDigits digits = SplitGridValue(std::fabs(dValue), nPrecision);
    CStringUtils::Format(strText, _T("%s%03d %03d%s%c"), dValue < 0 ? _T("-") : _T(""), digits.nWhole / 1000,
                         digits.nWhole % 1000, DecimalsText(digits), chLetter);
}

CString ExceptionMessage(CException* e)
{
    TCHAR szMessage[kExceptionTextLimit + 1] = {};
    e->GetErrorMessage(szMessage, kExceptionTextLimit + 1);
    CString strText;
    CStringUtils::Format(strText, _T("CException: %s"), szMessage);
    return strText;
}

// NaN is out of every range: converting it would report success with no position.
bool IsLatLonInRange(double dLat, double dLon)
{
    return dLat >= -90.0 && dLat <= 90.0 && dLon >= -180.0 && dLon <= 180.0;
}

} // namespace

double SafeAsin(double x)
{
    if (x <= -1.0)
        return -kPi / 2.0;
    if (x >= 1.0)
        return kPi / 2.0;
    return std::asin(x);
}

int GetLinearUnitCode(double dMetersPerUnit)
{
    for (const LinearUnit& unit : kLinearUnits) {
        if (dMetersPerUnit >= unit.dLowest && dMetersPerUnit <= unit.dHighest)
            return unit.nCode;
    }
    return 0;
}

CString GetLinearUnitName(int nUnitCode)
{
    for (const LinearUnit& unit : kLinearUnits) {
        if (unit.nCode == nUnitCode)
            return unit.pszName;
    }
    return CString();
}

void FormatEasting(CString& strText, double dValue, bool bForDisplay, int nPrecision)
{
    FormatGridPart(strText, dValue, bForDisplay, nPrecision, _T('E'));
}

void FormatNorthing(CString& strText, double dValue, bool bForDisplay, int nPrecision)
{
    FormatGridPart(strText, dValue, bForDisplay, nPrecision, _T('N'));
}

void FormatSignedGridValue(CString& strText, double dValue, bool bForDisplay, int nPrecision)
{
    if (!bForDisplay) {
        CStringUtils::Format(strText, _T("%09.3f"), dValue);
        return;
    }
    // The sign stays on the thousands even when they are 0: -00 500.25.
    const GridDigits digits = SplitGridValue(std::fabs(dValue), nPrecision);
    CStringUtils::Format(strText, _T("%s%02d %03d%s"), dValue < 0 ? _T("-") : _T("+"), digits.nWhole / 1000,
                         digits.nWhole % 1000, DecimalsText(digits));
}

EditPaneFactory SetEditPaneFactory(EditPaneFactory factory)
{
    return g_editPaneFactory.exchange(factory);
}

// ---- CProjection -----------------------------------------------------------------------

CProjection::CProjection(CDatum* pDatum, UINT nFormatCode, UINT nProjectionCode, double dUnitFactor)
    : m_pDatum(pDatum), m_nFormatCode(nFormatCode), m_nProjectionCode(nProjectionCode), m_dUnitFactor(dUnitFactor)
{}

CProjection::~CProjection() = default;

bool CProjection::FromLatLon(double dLat, double dLon, double& x, double& y, CString& strError)
{
    if (!IsLatLonInRange(dLat, dLon)) {
        CStringUtils::Format(strError,
                             _T("An error occurred while converting %09.2f, %09.2f from lat-lon.\r\nInvalid lat-lon.")
                             _T("\r\nProjection details: %s"),
                             dLat, dLon, GetDescription());
        return false;
    }
    try {
        const int nCode = ForwardArray(1, &dLat, &dLon, &x, &y);
        if (nCode == 0)
            return true;
        x = 0;
        y = 0;
        CStringUtils::Format(strError,
                             _T("An error occurred while converting %08.5f, %09.5f.\r\n%s\r\nProjection details: %s"),
                             dLat, dLon, GetErrorText(static_cast<UINT>(nCode)), GetDescription());
    } catch (CException* e) {
        strError = ExceptionMessage(e);
        e->Delete();
    } catch (...) {
        CStringUtils::Format(strError, _T("An error occurred converting %08.5f, %09.5f.\r\nProjection details: %s"),
                             dLat, dLon, GetDescription());
    }
    return false;
}

int CProjection::FromLatLonCode(double dLat, double dLon, double& x, double& y)
{
    if (!IsLatLonInRange(dLat, dLon)) {
        CString strError;
        CStringUtils::Format(strError,
                             _T("An error occurred while converting %09.2f, %09.2f from lat-lon.\r\nInvalid lat-lon.")
                             _T("\r\nProjection details: %s"),
                             dLat, dLon, GetDescription());
        LogValue(strError, static_cast<DWORD>(-1));
        return -1;
    }
    try {
        const int nCode = ForwardArray(1, &dLat, &dLon, &x, &y);
        if (nCode != 0) {
            x = 0;
            y = 0;
        }
        return nCode;
    } catch (CException* e) {
        ReportException(0, __FILE__, __LINE__, ExceptionMessage(e), e);
        e->Delete();
    } catch (...) {
        CString strError;
        CStringUtils::Format(strError, _T("An error occurred converting %08.5f, %09.5f.\r\nProjection details: %s"),
                             dLat, dLon, GetDescription());
        ReportFatalError(0, __FILE__, __LINE__, strError);
    }
    return -1;
}

bool CProjection::ToLatLon(double x, double y, double& dLat, double& dLon, CString& strError)
{
    dLat = 0;
    dLon = 0;
    if (std::isnan(x) || std::isnan(y)) {
        CStringUtils::Format(strError,
                             _T("An error occurred while converting to lat-lon.\r\nThe %s value is not a valid number.")
                             _T("\r\nProjection details: %s"),
                             std::isnan(x) ? _T("Easting") : _T("Northing"), GetDescription());
        return false;
    }
    try {
        double dNewLat = 0, dNewLon = 0;
        const int nCode = InverseArray(1, &x, &y, &dNewLat, &dNewLon);
        if (nCode != 0) {
            CStringUtils::Format(
                strError,
                _T("An error occurred while converting %09.2f, %09.2f to lat-lon.\r\n%s\r\nProjection details: %s"), x,
                y, GetErrorText(static_cast<UINT>(nCode)), GetDescription());
            return false;
        }
        if (dNewLat < -90.0 || dNewLat > 90.0 || dNewLon < -180.0 || dNewLon > 180.0) {
            CStringUtils::Format(
                strError, _T("An error occurred while converting %09.2f, %09.2f to lat-lon.\r\nProjection details: %s"),
                x, y, GetDescription());
            return false;
        }
        CString strInvalid;
        if (!ValidateLatLon(dNewLat, dNewLon, strInvalid, __FILE__, __LINE__)) {
            CStringUtils::Format(
                strError,
                _T("An error occurred while converting %09.2f, %09.2f to lat-lon.  Invalid coordinates.")
                _T("\r\nProjection details: %s"),
                x, y, GetDescription());
            return false;
        }
        dLat = dNewLat;
        dLon = dNewLon;
        return true;
    } catch (CException* e) {
        strError = ExceptionMessage(e);
        e->Delete();
    } catch (...) {
        CStringUtils::Format(strError,
                             _T("An error occurred converting %09.2f, %09.2f to lat/lon.\r\nProjection details: %s"), x,
                             y, GetDescription());
        ReportFatalError(m_nFormatCode, __FILE__, __LINE__, strError);
    }
    return false;
}

CString CProjection::GetErrorText(UINT nCode) const
{
    CString strText;
    CStringUtils::Format(strText, _T("Error %04X."), nCode);
    return strText;
}

CString CProjection::GetDescription() const
{
    return _T("CProjection");
}

bool CProjection::FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int /*nPrecision*/)
{
    try {
        double dShiftedLat = DegreesToRadians(dLat), dShiftedLon = DegreesToRadians(dLon), dHeight = 0;
        m_pDatum->ShiftFromWGS84(dShiftedLat, dShiftedLon, 0.0, &dShiftedLat, &dShiftedLon, &dHeight);
        double dLatOnDatum = RadiansToDegrees(dShiftedLat);
        double dLonOnDatum = RadiansToDegrees(dShiftedLon);
        if (!bForDisplay) {
            CStringUtils::Format(strText, _T("%08.5f\t%09.5f"), dLatOnDatum, dLonOnDatum);
            return false;
        }
        const TCHAR chLat = dLatOnDatum < 0 ? _T('S') : _T('N');
        const TCHAR chLon = dLonOnDatum < 0 ? _T('W') : _T('E');
        const double dLatValue = std::fabs(dLatOnDatum) + 0.000005;
        const double dLonValue = std::fabs(dLonOnDatum) + 0.000005;
        const int nLatWhole = Truncate(dLatValue);
        const int nLonWhole = Truncate(dLonValue);
        const CString strSymbol = GetDecimalSymbol();
        CStringUtils::Format(strText, _T("%c%02d%s%05d  %c%03d%s%05d"), chLat, nLatWhole, strSymbol,
                             Truncate((dLatValue - nLatWhole) * 100000), chLon, nLonWhole, strSymbol,
                             Truncate((dLonValue - nLonWhole) * 100000));
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred converting %09.2f, %09.2f.\r\nProjection details: %s"),
                             dLat, dLon, GetDescription());
        ReportException(0, __FILE__, __LINE__, strMessage, e);
        e->Delete();
    }
    return false;
}

void CProjection::FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision)
{
    if (nColumn == kColumnCoordinates)
        FormatXY(strText, dLat, dLon, bForDisplay, nPrecision);
    else
        strText = bForDisplay ? _T("") : _T("0.0");
}

void CProjection::GetExampleText(CString& /*strText*/, int /*nPrecision*/, int /*nColumn*/) {}

CDlgEditCoordinates* CProjection::CreateEditDialog(double* /*pLatitude*/, double* /*pLongitude*/)
{
    return nullptr;
}

bool CProjection::IsGridNorthUp() const
{
    return true;
}

bool CProjection::CheckLatLon(double dLat, double dLon, CString& strError)
{
    double x = 0, y = 0;
    return FromLatLon(dLat, dLon, x, y, strError);
}

bool CProjection::SetDatum(CDatum* pDatum, CString& /*strError*/)
{
    m_pDatum = pDatum;
    return true;
}

char CProjection::GetUnitCode() const
{
    if (std::fabs(m_dUnitFactor - 0.3048006096012192) <= 1e-7)
        return 's';
    if (std::fabs(m_dUnitFactor - 0.3048) <= 1e-7)
        return 'i';
    return 0;
}

bool CProjection::IsEqualBase(const CProjection* pOther) const
{
    return pOther && m_pDatum == pOther->m_pDatum && m_nFormatCode == pOther->m_nFormatCode;
}

CDlgEditCoordinates* CProjection::CreateEditPane(EditPaneKind kind, double* pLatitude, double* pLongitude)
{
    const EditPaneFactory factory = g_editPaneFactory.load();
    return factory ? factory(kind, pLatitude, pLongitude, this) : nullptr;
}

// ---- CProjectionXY ---------------------------------------------------------------------

int ForwardArrayOnDatum(const CDatum& datum, int nCount, const double* pLat, const double* pLon, double* pX, double* pY,
                        const PointConversion& forward, bool bCountShiftFlags)
{
    int nFlags = 0;
    for (int i = 0; i < nCount; ++i) {
        double dLat = DegreesToRadians(pLat[i]), dLon = DegreesToRadians(pLon[i]), dHeight = 0;
        const int nShift = datum.ShiftFromWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
        if (bCountShiftFlags)
            nFlags |= nShift;
        nFlags |= forward(dLat, dLon, pX[i], pY[i]);
    }
    return nFlags;
}

int InverseArrayOnDatum(const CDatum& datum, int nCount, const double* pX, const double* pY, double* pLat, double* pLon,
                        const PointConversion& inverse)
{
    int nFlags = 0;
    for (int i = 0; i < nCount; ++i) {
        double dLat = 0, dLon = 0, dHeight = 0;
        int nCode = inverse(pX[i], pY[i], dLat, dLon);
        if (nCode == 0)
            nCode = datum.ShiftToWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
        if (nCode == 0) {
            pLat[i] = RadiansToDegrees(dLat);
            pLon[i] = RadiansToDegrees(dLon);
        }
        nFlags |= nCode;
    }
    return nFlags;
}

int CProjectionXY::ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY)
{
    return ForwardArrayOnDatum(
        *m_pDatum, nCount, pLat, pLon, pX, pY,
        [this](double dLat, double dLon, double& x, double& y) { return ProjectCore(dLat, dLon, x, y); },
        CountsForwardShiftFlags());
}

int CProjectionXY::InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon)
{
    return InverseArrayOnDatum(
        *m_pDatum, nCount, pX, pY, pLat, pLon,
        [this](double x, double y, double& dLat, double& dLon) { return UnprojectCore(x, y, dLat, dLon); });
}

bool CProjectionXY::FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision)
{
    if (nPrecision == -1)
        nPrecision = GetPrecisionPreference(_T("XY"));
    double x = 0, y = 0;
    if (FromLatLonCode(dLat, dLon, x, y) != 0) {
        CProjection::FormatXY(strText, dLat, dLon, bForDisplay, -1);
        return false;
    }
    CString strFirst, strSecond;
    if (m_nFormatCode == kFormatSouthOriented) {
        FormatSignedGridValue(strFirst, y, bForDisplay, nPrecision);
        FormatSignedGridValue(strSecond, x, bForDisplay, nPrecision);
        CStringUtils::Format(strText, bForDisplay ? _T("x=%s  y=%s") : _T("%s\t%s"), strFirst, strSecond);
    } else {
        FormatEasting(strFirst, x, bForDisplay, nPrecision);
        FormatNorthing(strSecond, y, bForDisplay, nPrecision);
        CStringUtils::Format(strText, bForDisplay ? _T("%s  %s") : _T("%s\t%s"), strFirst, strSecond);
    }
    return true;
}

void CProjectionXY::FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn,
                               int nPrecision)
{
    if (nPrecision == -1)
        nPrecision = GetPrecisionPreference(_T("XY"));
    double x = 0, y = 0;
    if (FromLatLonCode(dLat, dLon, x, y) != 0) {
        CProjection::FormatXYEx(strText, dLat, dLon, bForDisplay, nColumn, nPrecision);
        return;
    }
    switch (nColumn) {
    case kColumnEasting:
        FormatEasting(strText, x, bForDisplay, nPrecision);
        break;
    case kColumnNorthing:
        FormatNorthing(strText, y, bForDisplay, nPrecision);
        break;
    case kColumnX:
        FormatSignedGridValue(strText, y, bForDisplay, nPrecision);
        break;
    case kColumnY:
        FormatSignedGridValue(strText, x, bForDisplay, nPrecision);
        break;
    case kColumnCoordinates:
    case kColumnLatitude:
    case kColumnLongitude:
    case kColumnZone:
        strText.Empty();
        break;
    default:
        if (ReportAssertion(nColumn, kColumnY, __FILE__, __LINE__))
            ExitCurrentThread(-1);
    }
}

void CProjectionXY::GetExampleText(CString& strText, int nPrecision, int /*nColumn*/)
{
    switch (nPrecision) {
    case 0:
        strText = _T("123456,1234567");
        break;
    case 1:
        strText = _T("123456.9,1234567.9");
        break;
    case 3:
        strText = _T("123456.999,1234567.999");
        break;
    default:
        strText = _T("123456.99,1234567.99");
    }
}

CDlgEditCoordinates* CProjectionXY::CreateEditDialog(double* pLatitude, double* pLongitude)
{
    return CreateEditPane(m_nFormatCode == kFormatSouthOriented ? EditPaneKind::Lo : EditPaneKind::Grid, pLatitude,
                          pLongitude);
}
