#pragma once
// The easting/northing pane of the national grids and the X/Y pane of the south-oriented
// grids (X southing, Y westing).

#include "coordinatedialogs/DlgEditCoordinates.h"

class CProjection;

class CDlgEditCoordinatesGrid : public CDlgEditCoordinates
{
public:
    CDlgEditCoordinatesGrid(double* pLatitude, double* pLongitude, CProjection* pProjection);
    void GetCoordinateText(CString& strText) override;
    void SetCoordinates() override;

protected:
    CDlgEditCoordinatesGrid(double* pLatitude, double* pLongitude, CProjection* pProjection, int nTemplateId);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;
    // Albers grids and the web Mercator take any value.
    bool ChecksRanges();

    double m_x = 0.0;
    double m_y = 0.0;
    CProjection* m_pProjection;
};

class CDlgEditCoordinatesLo : public CDlgEditCoordinatesGrid
{
public:
    CDlgEditCoordinatesLo(double* pLatitude, double* pLongitude, CProjection* pProjection);
    void GetCoordinateText(CString& strText) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
