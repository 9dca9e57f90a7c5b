#pragma once
// One geodetic datum with the one transformation the program uses between it and WGS 84,
// the list of all datums built at start-up, the look-ups on that list and the shifts.

#include "afx/AfxColl.h"
#include "afx/AfxString.h"

// Values of CDatum::m_nKind.
enum : int
{
    kDatumThreeParameter = 0, // dx, dy, dz; rotations and scale are 0
    kDatumSevenParameter = 1, // dx, dy, dz, rx, ry, rz, scale
    kDatumIdentity = 2,       // the datum is WGS 84 itself
    kDatumWGS72 = 3,          // the fixed WGS 72 to WGS 84 formula, no stored parameters
};

// Error flags of the shifts and the geocentric steps, OR-ed; 0 is success.
enum : int
{
    kGeocentricLatitudeError = 0x1,
    kGeocentricLongitudeError = 0x2,
    kGeocentricAxisError = 0x4,       // semi-major axis not positive
    kGeocentricFlatteningError = 0x8, // inverse flattening outside 250 ... 350
    kDatumLatitudeError = 0x800,      // latitude outside -pi/2 ... pi/2
    kDatumLongitudeError = 0x1000,    // longitude outside -pi ... 2 pi
};

// A plain record: every number 0 and every text empty until the datum table sets it.
// Projections and coordinate formats hold datums by pointer and never change or delete them.
class CDatum
{
public:
    CDatum();
    ~CDatum();
    CDatum(const CDatum&) = delete;
    CDatum& operator=(const CDatum&) = delete;

    void GetDisplayName(CString& strName) const { strName = m_strDisplayName; }
    int GetDatumCode() const { return m_nDatumCode; }
    int GetLocation() const { return m_nLocation; }
    int GetGCSCode() const { return m_nGCSCode; }
    int GetKind() const { return m_nKind; }
    int GetTransformationCode() const { return m_nTransformationCode; }
    CString GetESRIDatumName() const { return m_strESRIDatumName; }
    CString GetESRIGCSName() const { return m_strESRIGCSName; }
    CString GetWKT() const { return m_strWKT; }

    // The name used in format names: the ESRI GCS name without "GCS_", a few long names
    // abbreviated, "_" shown as blanks; the display name when there is no GCS name.
    CString GetShortName() const;

    // Angles in radians, heights in metres; the result is the OR of the error flags above.
    // Both directions report a refused geocentric step, and then leave the outputs as they
    // were.
    int ShiftToWGS84(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight) const;
    int ShiftFromWGS84(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight) const;

    // Geocentric X, Y, Z in metres; always 0.
    int GeocentricShiftToWGS84(double dX, double dY, double dZ, double* pX, double* pY, double* pZ) const;
    int GeocentricShiftFromWGS84(double dX, double dY, double dZ, double* pX, double* pY, double* pZ) const;

    int m_nKind = 0;
    int m_nLocation = 0;           // four-character location code ('wrld', 'us' ...)
    int m_nTransformationCode = 0; // EPSG code of the transformation to WGS 84
    int m_nGCSCode = 0;            // EPSG code of the geographic coordinate system
    int m_nDatumCode = 0;          // EPSG code of the datum
    CString m_strDisplayName;
    CString m_strTransformationName;
    CString m_strESRIDatumName;
    CString m_strESRIGCSName;
    CString m_strWKT;                    // GEOGCS text
    CString m_strLocationText;           // area of use
    double m_a = 0;                      // semi-major axis, metres
    double m_f = 0;                      // flattening itself, not its inverse
    double m_dx = 0, m_dy = 0, m_dz = 0; // translations, metres
    double m_rx = 0, m_ry = 0, m_rz = 0; // rotations, radians, coordinate-frame convention
    double m_scale = 0;                  // scale difference as a plain factor
};

typedef CTypedPtrList<CPtrList, CDatum*> CDatumList;

// The list of all datums, filled once at start-up by BuildDatumTable and only read after.
// It owns its datums. A list whose rows were deferred (DeferDatumRows) gets them here first.
CDatumList& GetDatumList();
// Appends a datum to the list as it stands, for the code that builds it.
void AppendDatum(CDatum* pDatum);
// The list holds only its leading datums until a look-up finds no match among them or the
// whole list is asked for; then pAddRows appends the rest, once. The look-ups give what they
// give on the whole list, as the first match from the head wins. Safe from any thread.
void DeferDatumRows(void (*pAddRows)());
// Deletes every datum of the list (at the end of the run).
void DeleteDatumList();
// Changes at every DeleteDatumList: what keeps datum pointers beyond one run of the
// application object (the fallback formats) compares it to know they went stale.
unsigned GetDatumListGeneration();

// ---- Look-ups: the list is walked from its head and the first match wins ----------------
// By datum code and location, then by the location's parents up the regions tree.
CDatum* FindDatumByCode(int nDatumCode, int nLocation);
CDatum* FindDatumByGCSCode(int nGCSCode);
CDatum* FindDatumByName(const CString& strDisplayName);
CDatum* FindDatumByESRIName(const CString& strName, bool bUseAliases);

// The datums the program names directly; a missing one is a failed internal check.
CDatum* GetDatumWGS84();
CDatum* GetDatumNAD27();
CDatum* GetDatumNAD83();
CDatum* GetDatumOSGB36();
CDatum* GetDatumWebMercatorSphere();

// ---- Fixed ellipsoids (all return 0) -----------------------------------------------------
int SetEllipsoidWGS84(double& a, double& f);
int SetEllipsoidWGS72(double& a, double& f);
inline int GetWGS84Ellipsoid(double& a, double& f)
{
    return SetEllipsoidWGS84(a, f);
}
inline int GetWGS72Ellipsoid(double& a, double& f)
{
    return SetEllipsoidWGS72(a, f);
}

// ---- Geocentric conversions on the current ellipsoid of the calling thread ---------------
// Flags 0x4 / 0x8; the previous ellipsoid stays when the result is not 0.
int SetGeocentricEllipsoid(double a, double f);
// Flags 0x1 / 0x2; the outputs are not written when the result is not 0.
int GeodeticToGeocentric(double dLat, double dLon, double dHeight, double* pX, double* pY, double* pZ);
void GeocentricToGeodetic(double dX, double dY, double dZ, double* pLat, double* pLon, double* pHeight);

void MolodenskyShift(double a, double da, double f, double df, double dx, double dy, double dz, double dLat,
                     double dLon, double dHeight, double* pLat, double* pLon, double* pHeight);
void ShiftWGS72ToWGS84(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight);
void ShiftWGS84ToWGS72(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight);
