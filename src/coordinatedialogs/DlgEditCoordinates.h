#pragma once
// The coordinate entry panes: one child dialog per kind of coordinate text, showing the
// owner's WGS 84 position in the terms of a coordinate format and writing a new position
// back only when the user changed the values. The base keeps the owner's position and the
// text of the values as first shown.

#include "controls/RHGenericChildDialog.h"

class CDlgEditCoordinates : public CRHGenericChildDialog
{
public:
    CDlgEditCoordinates(double* pLatitude, double* pLongitude, int nTemplateId);

    UINT GetTemplateId() override { return static_cast<UINT>(m_nTemplateId); }
    virtual void GetCoordinateText(CString& strText);
    virtual void SetCoordinates();
    // Writes the new position to the owner when the values changed; false, writing nothing,
    // with a message when they do not convert.
    virtual bool GetCoordinates(CString& strError);

    // The message the pane posts to its parent when an easting or northing box loses the
    // focus (wParam: the placement value).
    static constexpr UINT WM_COORDINATES_EDITED = 0x0C38;
    // Dialog-name string of every exchange of the panes.
    static constexpr int IDS_COORDINATES = 1178;

protected:
    // The values converted to a WGS 84 latitude and longitude; writes nothing.
    virtual bool ConvertValues(double& dLatitude, double& dLongitude, CString& strError);
    // True when the values read back differ from those first shown.
    bool ValuesChanged();
    void StoreInitialText();
    // In the save direction, after the values were read: converts and writes the position,
    // or shows the error and fails the exchange.
    void FinishExchange(CDataExchange* pDX);

    afx_msg void OnKillFocusValue();
    DECLARE_MESSAGE_MAP()

    CString m_strInitialText;
    CString m_strValueFormat;
    double* m_pLatitude;
    double* m_pLongitude;
    int m_nTemplateId;
};

// The error box of a position that does not convert; always fails the exchange.
[[noreturn]] void ReportCoordinateEntryError(CDataExchange* pDX, const CString& strMessage);

// The decimals of a precision setting ("DD", "DMM", "DMS", "XY" of section "Precision").
int CoordinatePrecisionDD();
int CoordinatePrecisionDMM();
int CoordinatePrecisionDMS();
int CoordinatePrecisionXY();

// Lets the projections make their panes (CProjection::CreateEditDialog); safe to call again.
void RegisterCoordinateEntryPanes();
