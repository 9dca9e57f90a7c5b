#pragma once
// The UTM pane (zone, hemisphere, easting and northing) and the MGRS/USNG pane (one grid
// reference as typed).

#include "coordinatedialogs/DlgEditCoordinates.h"

class CProjectionUTM;

class CDlgEditCoordinatesUTM : public CDlgEditCoordinates
{
public:
    CDlgEditCoordinatesUTM(double* pLatitude, double* pLongitude, CProjectionUTM* pProjection);
    void GetCoordinateText(CString& strText) override;
    void SetCoordinates() override;
    // True when the position had no zone; the pane then shows no values and, left alone,
    // leaves the position where it was.
    bool HasNoZone() const { return m_bNoZone; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;
    int Hemisphere();

    long m_nZone = 0;
    double m_dEasting = 0.0;
    double m_dNorthing = 0.0;
    CComboBox m_hemisphere;
    CProjectionUTM* m_pProjection;
    bool m_bSouth = false;
    bool m_bNoZone = false;
};

class CDlgEditCoordinatesMGRS : public CDlgEditCoordinates
{
public:
    CDlgEditCoordinatesMGRS(double* pLatitude, double* pLongitude, CProjectionUTM* pProjection);
    void GetCoordinateText(CString& strText) override { strText = m_strGridReference; }
    void SetCoordinates() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;

    CString m_strCaption;
    CString m_strGridReference;
    CProjectionUTM* m_pProjection;
};
