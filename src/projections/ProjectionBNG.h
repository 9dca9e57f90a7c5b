#pragma once
// Great Britain's national grid: OSGB 1936 positions on a transverse Mercator of the Airy
// 1830 ellipsoid, written as two square letters and the metres within the 100 km square
// ("SN 12345 12345").

#include "projections/Projection.h"

#include <memory>

class CProjectionTransverseMercator;

class CProjectionBNG : public CProjection
{
public:
    enum : int
    {
        BNG_LATITUDE_ERROR = 0x01,
        BNG_LONGITUDE_ERROR = 0x02,
        BNG_EASTING_ERROR = 0x04,
        BNG_NORTHING_ERROR = 0x08,
        BNG_OUTSIDE_AREA_ERROR = 0x10, // not a square of the grid, or outside its limits
        BNG_LETTER_ERROR = 0x20,
    };

    CProjectionBNG();
    ~CProjectionBNG() override;

    int ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY) override;
    int InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon) override;
    CString GetDescription() const override;
    bool FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision) override;
    void FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision) override;
    void GetExampleText(CString& strText, int nPrecision, int nColumn) override;
    CDlgEditCoordinates* CreateEditDialog(double* pLatitude, double* pLongitude) override;
    // Always on OSGB 1936, whatever datum this object holds.
    CProjection* Clone() const override;
    bool IsEqual(const CProjection* pOther) const override;
    bool SetDatum(CDatum* pDatum, CString& strError) override;

    // Rebuilds the grid's transverse Mercator; always 0.
    int SetParameters();

    // WGS 84 degrees; letters hold two letters and a terminating zero.
    int LatLonToGridReference(double dLat, double dLon, char szLetters[3], int& nEasting, int& nNorthing);
    // Upper-case letters only; the text tells what is wrong.
    bool GridReferenceToLatLon(const char* pszLetters, int nEasting, int nNorthing, double& dLat, double& dLon,
                               CString& strError);

    // Radians on OSGB 1936; eastings and northings in metres.
    int GeodeticToEastingNorthing(double dLat, double dLon, double& dEasting, double& dNorthing);
    // A grid reference is always made to the metre, whatever the precision.
    int GeodeticToGridReference(double dLat, double dLon, int nPrecision, char szLetters[3], int& nEasting,
                                int& nNorthing);
    int EastingNorthingToGridReference(double dEasting, double dNorthing, int nPrecision, char szLetters[3],
                                       int& nSquareEasting, int& nSquareNorthing);
    int GridReferenceToEastingNorthing(const char* pszLetters, int nSquareEasting, int nSquareNorthing,
                                       double& dEasting, double& dNorthing);
    int GridReferenceToGeodetic(const char* pszLetters, int nSquareEasting, int nSquareNorthing, double& dLat,
                                double& dLon);
    int EastingNorthingToGeodetic(double dEasting, double dNorthing, double& dLat, double& dLon);

    static int CheckGridSquare(char chFirst, char chSecond);
    static int FindGridLetter(char chLetter, const char* pszTable, int& nIndex);
    static int RoundGridValue(double dValue);
    // " %*.*ld" parts after the letters, each value rounded to the digits.
    static int FormatGridReference(const char* pszLetters, int nSquareEasting, int nSquareNorthing, CString& strText,
                                   int nDigits, bool bWithLetters, bool bWithEasting, bool bWithNorthing);

private:
    // Shifted to this object's datum, in radians.
    void ShiftToGrid(double dLat, double dLon, double& dGridLat, double& dGridLon) const;
    int LatLonLimitFlags(double dLat, double dLon) const;

    std::unique_ptr<CProjectionTransverseMercator> m_pGrid;
};
