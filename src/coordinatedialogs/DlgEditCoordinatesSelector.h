#pragma once
// Where a user types a position: the pane of the application's default coordinate format,
// a combo box of every configured format (choosing one makes it the default and replaces the
// pane, the position carrying over) and a button that adds a format.

#include "controls/IDCombo.h"
#include "controls/RHGenericChildDialog.h"

#include <memory>

class CCoordinateFormat;
class CDlgEditCoordinates;

class CDlgEditCoordinatesSelector : public CRHGenericChildDialog
{
public:
    CDlgEditCoordinatesSelector(double* pLatitude, double* pLongitude);
    ~CDlgEditCoordinatesSelector() override;

    static constexpr UINT IDD = 3020;
    UINT GetTemplateId() override { return IDD; }
    // The pane's exchange, then the selector's own; false when the pane refused its values
    // (it has shown why) and the owner's position is unchanged.
    virtual BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    CDlgEditCoordinates* GetPane() const { return m_pPane; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void FillFormatList();
    void PlacePane(CCoordinateFormat* pFormat);
    void SelectShownFormat();

    afx_msg void OnSelChangeFormat();
    afx_msg void OnAddFormat();
    DECLARE_MESSAGE_MAP()

    double* m_pLatitude;
    double* m_pLongitude;
    CDlgEditCoordinates* m_pPane = nullptr;
    int m_nTemplateId = IDD;
    CIDCombo m_formats;
    CCoordinateFormat* m_pShownFormat = nullptr;
    // Decimal degrees for a default format whose projection has no pane of its own.
    std::unique_ptr<CCoordinateFormat> m_pFallback;
};

// The Add Coordinate Format command's work: the dialog on the sample position, and on OK a
// new format of the chosen location, format and datum added to the application's list as its
// default. True when a format was added.
bool AddCoordinateFormatFromDialog(double dSampleLatitude, double dSampleLongitude, CWnd* pParent);
