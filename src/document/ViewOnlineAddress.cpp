// The address of the maker's page that shows one point in several coordinate systems.
#include "document/ViewOnlineAddress.h"

#include "foundation/MakerIdentity.h"
#include "geodesy/Datum.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionUTM.h"

#include <cmath>
#include <memory>
#include <string>

namespace {
// Builds a web address that describes one point to a page. The position is first shifted to NAD27
// and located in a UTM grid cell, each with a fallback set beforehand, and then all values are
// joined into one query string. Numbers are written by FormatNumber, while the free texts pass
// through EncodeQueryValue, which uses IsUnreserved to decide byte by byte what must be escaped.
bool IsUnreserved(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' ||
           ch == '_' || ch == '~';
}

CString FormatNumber(double dValue)
{
    // Eight significant digits, not decimals: -122.3320708 becomes "-122.33207".
    CString strText;
    strText.Format(_T("%.8g"), dValue);
    return strText;
}
} // namespace

CString EncodeQueryValue(const CString& strText)
{
    CString strEncoded;
    // The bytes are unsigned, so one above 0x7F is not sign-extended when widened for the format:
    // "é" is C3 A9 in UTF-8 and gives "%C3%A9".
    for (const unsigned char ch : AfxStringToUtf8(strText)) {
        if (IsUnreserved(ch))
            strEncoded += static_cast<TCHAR>(ch);
        else
            strEncoded.AppendFormat(_T("%%%02X"), static_cast<unsigned>(ch));
    }
    return strEncoded;
}

CString BuildViewWaypointOnlineAddress(const CString& strSite, double dLatitude, double dLongitude,
                                       const CString& strName, const CString& strDescription)
{
    double dLatitude27 = dLatitude;
    double dLongitude27 = dLongitude;
    {
        auto pProjection = std::make_unique<CProjectionEquirectangular>(GetDatumNAD27(), kLatLonStyleDD);
        double x = 0;
        double y = 0;
        // Zero means success. The results come back as x for longitude and y for latitude, the
        // reverse of the argument order.
        if (pProjection->FromLatLonCode(dLatitude, dLongitude, x, y) == 0) {
            dLongitude27 = x;
            dLatitude27 = y;
        }
    }

    int nZone = 0;
    int nCellX = 0;
    int nCellY = 0;
    {
        auto pProjection = std::make_unique<CProjectionUTM>(GetDatumWGS84(), kUTMStyleMeters);
        int nFoundZone = 0;
        double dEasting = 0;
        double dNorthing = 0;
        if (pProjection->LatLonToZone(dLatitude, dLongitude, &nFoundZone, &dEasting, &dNorthing) == 0) {
            constexpr double kCellMetres = 800;
            nZone = nFoundZone;
            // Floor gives the index of the cell holding the point: an easting of 550000 / 800 =
            // 687.5 lies in cell 687.
            nCellX = static_cast<int>(std::floor(dEasting / kCellMetres));
            nCellY = static_cast<int>(std::floor(dNorthing / kCellMetres));
        }
    }

    char szReferenceCode[16] = {};
    GetUrlReferenceCode(szReferenceCode);

    CString strAddress = strSite + _T("/view_waypoint2.asp?lat=") + FormatNumber(dLatitude);
    strAddress += _T("&lon=") + FormatNumber(dLongitude);
    strAddress += _T("&lat27=") + FormatNumber(dLatitude27);
    strAddress += _T("&lon27=") + FormatNumber(dLongitude27);
    // Unencoded, an "&" in the name would end this value and start another parameter.
    strAddress += _T("&wpt=") + EncodeQueryValue(strName);
    strAddress += _T("&desc=") + EncodeQueryValue(strDescription);
    strAddress += _T("&rc=") + AfxUtf8ToString(szReferenceCode);
    strAddress.AppendFormat(_T("&x=%d&y=%d&z=%d"), nCellX, nCellY, nZone);
    return strAddress;
}
