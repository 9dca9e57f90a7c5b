#pragma once
// The British National Grid pane: the two square letters and the easting and northing
// within the 100 km square, each shown with its five digits.

#include "coordinatedialogs/DlgEditCoordinates.h"

class CProjectionBNG;

class CDlgEditCoordinatesBNG : public CDlgEditCoordinates
{
public:
    CDlgEditCoordinatesBNG(double* pLatitude, double* pLongitude, CProjectionBNG* pProjection);
    void GetCoordinateText(CString& strText) override;
    void SetCoordinates() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError) override;

    CString m_strLetters;
    char m_szLetters[3] = {};
    int m_nEasting = 0;
    int m_nNorthing = 0;
    CProjectionBNG* m_pProjection;
};
