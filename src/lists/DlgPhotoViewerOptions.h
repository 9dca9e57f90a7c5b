#pragma once
// The Photo Viewer Options dialog: the slide-show interval and the caption's size and colour.

#include "controls/ColorButton.h"
#include "controls/SolvantricDialog.h"

class CDlgPhotoViewerOptions : public CSolvantricDialog
{
public:
    static constexpr UINT IDD = 3043;

    explicit CDlgPhotoViewerOptions(CWnd* pParent = nullptr);

    int m_nInterval;
    int m_nFontSize;
    CColorButton m_colorButton;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
