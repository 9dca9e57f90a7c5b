#pragma once
// Latitude and longitude as a coordinate system: x is the longitude and y the latitude in
// degrees on the object's datum. Every latitude/longitude text of the program is written
// here, in the style the object was made with.

#include "projections/Projection.h"

// The text styles.
constexpr UINT kLatLonStyleDD = LocationCode("dd");     // N41.24313
constexpr UINT kLatLonStyleDMM = LocationCode("dmm");   // N41 59.243
constexpr UINT kLatLonStyleDMS = LocationCode("dms");   // N41 59 12.2
constexpr UINT kLatLonStyleDMNW = LocationCode("dmnw"); // 4159.243, no hemisphere

class CProjectionEquirectangular : public CProjection
{
public:
    // A style that is none of the above behaves as decimal degrees.
    CProjectionEquirectangular(CDatum* pDatum, UINT nStyle);

    // 1 for a position outside the latitude/longitude ranges, else the datum shift's flags.
    int ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY) override;
    // x may be given as 180 ... 360 for -180 ... 0.
    int InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon) override;

    CString GetDescription() const override;
    bool FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision) override;
    // Columns other than coordinates, latitude and longitude leave the text as it is.
    void FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision) override;
    void GetExampleText(CString& strText, int nPrecision, int nColumn) override;
    CDlgEditCoordinates* CreateEditDialog(double* pLatitude, double* pLongitude) override;
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;

    // The key under "Precision" that governs the style: "DD", "DMM" or "DMS".
    virtual CString GetPrecisionKey() const;

private:
    void FormatPart(CString& strText, double dValue, bool bLatitude, bool bForDisplay, int nPrecision) const;

    UINT m_nStyle;
};
