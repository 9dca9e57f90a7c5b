#pragma once
// The projection family's base: conversion between WGS 84 latitude/longitude (degrees) and
// the x/y of one coordinate system, its texts, and the angle helpers every projection uses.

#include "afx/afx.h"
#include "foundation/MathConstants.h"
#include "geodesy/Locations.h"

#include <functional>

class CDatum;
class CDlgEditCoordinates;
class CProjection;

// asin with its argument limited to -1 ... 1, so rounding just past 1 gives pi/2, not NaN.
double SafeAsin(double x);

// List column ids with which a projection formats one field of a position.
constexpr int kColumnCoordinates = 23;
constexpr int kColumnLatitude = 24;
constexpr int kColumnLongitude = 25;
constexpr int kColumnEasting = 26;
constexpr int kColumnNorthing = 27;
constexpr int kColumnZone = 28;
constexpr int kColumnX = 29;
constexpr int kColumnY = 30;

// The array rule of every grid: each point is shifted between WGS 84 degrees and radians on
// the datum around the grid's own conversion. A failed point keeps its outputs, and the
// result ORs the codes of all points, so that no failure hides behind a later success. The
// inverse counts the datum shift's code; the forward shift's flags count only when asked.
using PointConversion = std::function<int(double, double, double&, double&)>;
int ForwardArrayOnDatum(const CDatum& datum, int nCount, const double* pLat, const double* pLon, double* pX, double* pY,
                        const PointConversion& forward, bool bCountShiftFlags = false);
int InverseArrayOnDatum(const CDatum& datum, int nCount, const double* pX, const double* pY, double* pLat, double* pLon,
                        const PointConversion& inverse);

// Linear units of a grid: the code of a factor in metres per unit, and the unit's name.
int GetLinearUnitCode(double dMetersPerUnit);
CString GetLinearUnitName(int nUnitCode);

// The parts of a grid position text: "123 456.79E" when shown, "123456.789" when copied.
void FormatEasting(CString& strText, double dValue, bool bForDisplay, int nPrecision);
void FormatNorthing(CString& strText, double dValue, bool bForDisplay, int nPrecision);
// The signed form of south-oriented grids: "-00 500.25", "+12 346".
void FormatSignedGridValue(CString& strText, double dValue, bool bForDisplay, int nPrecision);

// The coordinate entry panes belong to the dialogs, which register how a pane is made; a
// projection only names the kind it wants.
enum class EditPaneKind
{
    DegDeg,
    DegMinMin,
    DegMinSec,
    UTM,
    MGRS,
    BNG,
    Grid,
    Lo
};
typedef CDlgEditCoordinates* (*EditPaneFactory)(EditPaneKind kind, double* pLatitude, double* pLongitude,
                                                CProjection* pProjection);
// Returns the factory registered before; null unregisters.
EditPaneFactory SetEditPaneFactory(EditPaneFactory factory);

class CProjection
{
public:
    virtual ~CProjection();
    CProjection(const CProjection&) = delete;
    CProjection& operator=(const CProjection&) = delete;

    // Conversions of one position. They catch every exception themselves.
    virtual bool FromLatLon(double dLat, double dLon, double& x, double& y, CString& strError);
    // 0 on success, -1 for an invalid position or a caught failure, else the class's flags.
    virtual int FromLatLonCode(double dLat, double dLon, double& x, double& y);
    virtual bool ToLatLon(double x, double y, double& dLat, double& dLon, CString& strError);
    // The result is that of the last point: 0 or the class's error flags.
    virtual int ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY) = 0;
    virtual int InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon) = 0;

    virtual CString GetErrorText(UINT nCode) const;
    // Names the coordinate system after "Projection details:" in error texts.
    virtual CString GetDescription() const;

    // True when the text is in this coordinate system, false when the latitude/longitude
    // fallback was written. A precision of -1 means the user's preference.
    virtual bool FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision);
    virtual void FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision);
    virtual void GetExampleText(CString& strText, int nPrecision, int nColumn);
    // The entry pane of this coordinate system, not yet shown and owned by the caller; null
    // when the class has none or no pane maker is registered.
    virtual CDlgEditCoordinates* CreateEditDialog(double* pLatitude, double* pLongitude);
    virtual bool IsGridNorthUp() const;
    virtual CProjection* Clone() const = 0;
    virtual bool CheckLatLon(double dLat, double dLon, CString& strError);
    virtual bool IsEqual(const CProjection* pOther) const = 0;
    // Never takes ownership of the datum.
    virtual bool SetDatum(CDatum* pDatum, CString& strError);

    CDatum* GetDatum() const { return m_pDatum; }
    UINT GetFormatCode() const { return m_nFormatCode; }
    UINT GetProjectionCode() const { return m_nProjectionCode; }
    double GetUnitFactor() const { return m_dUnitFactor; }
    // 's' for US survey feet, 'i' for international feet, else 0.
    char GetUnitCode() const;
    // Same datum object and same format code.
    bool IsEqualBase(const CProjection* pOther) const;

    // Reads the catalogue's ESRI WKT layout of a projected system (src/projections/ProjectionWKT.cpp).
    // The DATUM name and the azimuth keep the caller's values unless the text sets them.
    static bool BreakWKT(CString strWKT, CString& strProjCSName, CString& strGeoGCSName, CString& strProjectionName,
                         CString& strDatumName, double& dFalseEasting, double& dFalseNorthing, double& dCentralMeridian,
                         double& dScaleFactor, double& dLatitudeOfOrigin, double& dStandardParallel1,
                         double& dStandardParallel2, double& dAzimuth, double& dUnitFactor);

protected:
    CProjection(CDatum* pDatum, UINT nFormatCode, UINT nProjectionCode, double dUnitFactor = 1.0);

    CDlgEditCoordinates* CreateEditPane(EditPaneKind kind, double* pLatitude, double* pLongitude);

    CDatum* m_pDatum;
    UINT m_nFormatCode;
    int m_nEPSGCode = 0;
    UINT m_nProjectionCode;
    double m_dUnitFactor;
};

// Grids on easting/northing formulae. Each concrete class gives the core formulae on its own
// datum; the array operations add the datum shifts around them.
class CProjectionXY : public CProjection
{
public:
    int ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY) override;
    int InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon) override;

    bool FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision) override;
    void FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn, int nPrecision) override;
    void GetExampleText(CString& strText, int nPrecision, int nColumn) override;
    CDlgEditCoordinates* CreateEditDialog(double* pLatitude, double* pLongitude) override;

    // Radians on the projection's datum to grid units (metres divided by the unit factor).
    virtual int ProjectCore(double dLat, double dLon, double& x, double& y) = 0;
    virtual int UnprojectCore(double x, double y, double& dLat, double& dLon) = 0;

protected:
    using CProjection::CProjection;

    // Whether the forward datum shift's own flags join the array's result.
    virtual bool CountsForwardShiftFlags() const { return false; }
};
