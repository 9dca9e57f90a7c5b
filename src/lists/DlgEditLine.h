#pragma once
// The base of the line edit dialog: the type list with New and Delete and the style of the
// type (pattern, colour, width) with its sample. The style is stored among the application's
// types on OK; New and Delete act on the type list at once.

#include "controls/ColorButton.h"
#include "controls/ComboCompletion.h"
#include "controls/RouteStyleSampleButton.h"
#include "controls/SolvantricDialog.h"

#include <memory>

class CTerraDoc;
class CRoute;
class CTrack;
class CShape;
class CRouteStyle;
class CGeoLineObject;

class CDlgEditLine : public CSolvantricDialog
{
public:
    CDlgEditLine(const CString& strHelpPage, CRoute* pRoute, CTrack* pTrack, CShape* pShape, UINT nTemplateId,
                 int nNameStringId, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent);
    ~CDlgEditLine() override;

    virtual void UpdateControls() {}
    virtual void UpdateSample();
    virtual void OnStyleChanged();

    // The object edited (the one of the three that is given).
    CGeoLineObject* m_pLine;
    UINT m_nTemplateId;
    CTerraDoc* m_pDoc;
    int m_nCommandHint;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // False when the dialog stays open (missing type) or the controls refused their values.
    bool OnOKLine();

    void LoadStyleControls();
    void FillTypeList();
    void RefreshFromStyle();
    // The kind's word, examples, proposal, fallback type and settings section.
    const struct LineKindTexts& Kind() const;

    afx_msg void OnDeleteStyle();
    afx_msg void OnNewStyle();
    afx_msg void OnSelchangeStyle();
    afx_msg void OnKillfocusStyle();
    afx_msg void OnSelchangeLineStyle();
    afx_msg LRESULT OnColorSelected(WPARAM wParam, LPARAM lParam);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

    bool m_bStyleChanged = false;
    CString m_strGroupCaption;
    CSliderCtrl m_width;
    CComboBox m_patterns;
    CColorButton m_color;
    CRouteStyleSampleButton m_sample;
    CComboCompletion m_types;
    uint8_t m_nTextSize = 3;
    int m_bDistanceLabel = 0;
    int m_bBearingLabel = 0;
    int m_bBackBearingLabel = 0;
    std::unique_ptr<CRouteStyle> m_pStyle;
    CRoute* m_pRoute;
    CTrack* m_pTrack;
    CShape* m_pShape;
    CString m_strType;
    uint32_t m_nObjectColor = 0xF1F0F1;
    CString m_strLabel;
};
