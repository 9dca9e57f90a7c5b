/*
 * Lets the user edit a position as degrees in three notations. Each pane's constructor projects
 * the owner's WGS 84 position onto the format's datum and splits it into magnitudes and two sign
 * flags. When the dialog opens, the flags choose the entries of the hemisphere boxes, and the text
 * of the values is stored for comparison. On saving, the boxes are read and checked; if the text
 * differs, the magnitudes are joined, signed by hemisphere and converted back to WGS 84.
 */
#pragma once
// The three degree panes (decimal degrees; degrees and minutes; degrees, minutes and
// seconds) on their common base: unsigned values with the hemispheres in two combo boxes.

#include "coordinatedialogs/DlgEditCoordinates.h"

class CProjectionEquirectangular;

class CDlgEditCoordinatesLatLon : public CDlgEditCoordinates
{
public:
    // Does not fill any values; a derived pane has to call its SetCoordinates itself.
    CDlgEditCoordinatesLatLon(double* pLatitude, double* pLongitude, CProjectionEquirectangular* pProjection,
                              int nTemplateId);

protected:
    // A derived pane calls this first and stores its initial text afterwards.
    BOOL OnInitDialog() override;
    // The latitude and longitude on the format's datum, x east and y north.
    void ProjectOwnerPosition(double& x, double& y);
    int LatitudeHemisphere();
    int LongitudeHemisphere();
    // Index 1 means south or west; any other index, including -1 for no selection, leaves the
    // value positive.
    double Signed(double dMagnitude, int nHemisphere) const { return nHemisphere == 1 ? -dMagnitude : dMagnitude; }
    bool ToWGS84(double dLatitude, double dLongitude, double& dOutLatitude, double& dOutLongitude, CString& strError);
    void DoDataExchange(CDataExchange* pDX) override;

    // These set the first selection of the hemisphere boxes and stand in for them until they have
    // windows.
    bool m_bSouth = false;
    bool m_bWest = false;
    CComboBox m_latitudeHemisphere;
    CComboBox m_longitudeHemisphere;
    CProjectionEquirectangular* m_pProjection;
};

class CDlgEditCoordinatesDegDeg : public CDlgEditCoordinatesLatLon
{
public:
    CDlgEditCoordinatesDegDeg(double* pLatitude, double* pLongitude, CProjectionEquirectangular* pProjection);
    void GetCoordinateText(CString& strText) override;
    void SetCoordinates() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;

    // Magnitudes in degrees on the format's datum, not WGS 84.
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
};

class CDlgEditCoordinatesDegMinMin : public CDlgEditCoordinatesLatLon
{
public:
    CDlgEditCoordinatesDegMinMin(double* pLatitude, double* pLongitude, CProjectionEquirectangular* pProjection);
    void GetCoordinateText(CString& strText) override;
    void SetCoordinates() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;

    int m_nLatitudeDegrees = 0;
    int m_nLongitudeDegrees = 0;
    // Minutes carry the fraction, from 0 up to but not including 60; the degrees are whole.
    double m_dLatitudeMinutes = 0.0;
    double m_dLongitudeMinutes = 0.0;
};

class CDlgEditCoordinatesDegMinSec : public CDlgEditCoordinatesLatLon
{
public:
    CDlgEditCoordinatesDegMinSec(double* pLatitude, double* pLongitude, CProjectionEquirectangular* pProjection);
    void GetCoordinateText(CString& strText) override;
    void SetCoordinates() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;

    int m_nLatitudeDegrees = 0;
    int m_nLongitudeDegrees = 0;
    int m_nLatitudeMinutes = 0;
    int m_nLongitudeMinutes = 0;
    // Only the seconds carry a fraction in this pane.
    double m_dLatitudeSeconds = 0.0;
    double m_dLongitudeSeconds = 0.0;
};
