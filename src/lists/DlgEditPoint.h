#pragma once
// The base of the point edit dialog: the type list with New and Delete, the working style,
// the symbol picker and the sample. The type's style is stored on OK, with the symbol the
// user picked.

#include "controls/ComboCompletion.h"
#include "controls/PickerGPSSymbol.h"
#include "controls/RouteStyleSampleButton.h"
#include "controls/SolvantricDialog.h"

#include <memory>

class CTerraDoc;
class CWaypoint;
class CWaypointStyle;

class CDlgEditPoint : public CSolvantricDialog
{
public:
    CDlgEditPoint(const CString& strHelpPage, CWaypoint* pWaypoint, CTerraDoc* pDoc, UINT nTemplateId,
                  int nNameStringId, int nCommandHint, CWnd* pParent);
    ~CDlgEditPoint() override;

    virtual void UpdateControls() {}
    virtual void RefreshSample();

    CWaypoint* m_pWaypoint;
    CTerraDoc* m_pDoc;
    UINT m_nTemplateId;
    int m_nCommandHint;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // False while the dialog stays open (missing type) or the controls refused their values.
    bool OnOKPoint();

    void FillSymbolPicker();
    void FillTypeList();
    void UpdateSample();
    void FreeSymbolBitmaps();

    afx_msg void OnSymbolPicked();
    afx_msg void OnSelchangeStyle();
    afx_msg void OnKillfocusStyle();
    afx_msg void OnNewStyle();
    afx_msg void OnDeleteStyle();
    DECLARE_MESSAGE_MAP()

    CRouteStyleSampleButton m_sample;
    std::unique_ptr<CWaypointStyle> m_pStyle;
    bool m_bSymbolChanged = false;
    CPickerGPSSymbol m_picker;
    CPtrArray m_symbolBitmaps;
    int32_t m_nSymbol = -1;
    int32_t m_nStartSymbol = -1;
    CString m_strType;
    CString m_strLabel;
    CComboCompletion m_types;
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
};
