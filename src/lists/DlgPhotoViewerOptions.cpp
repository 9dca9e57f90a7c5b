// The Photo Viewer Options dialog.
#include "lists/DlgPhotoViewerOptions.h"

#include "controls/DlgDataExchange.h"
#include "foundation/Preferences.h"

namespace {
constexpr int kNameStringId = 1674;
} // namespace

CDlgPhotoViewerOptions::CDlgPhotoViewerOptions(CWnd* pParent)
    : CSolvantricDialog(IDD, kNameStringId, _T("dlg-photo-viewer-options.asp"), pParent),
      m_nInterval(GetSettingInt(_T("Photo"), _T("Slideshow Delay"), 3)),
      m_nFontSize(GetSettingInt(_T("Photo"), _T("Text Overlay Font Size"), 12))
{}

BOOL CDlgPhotoViewerOptions::OnInitDialog()
{
    const BOOL bResult = CSolvantricDialog::OnInitDialog();
    m_colorButton.SetDefaultText(_T(""));
    m_colorButton.SetColor(static_cast<COLORREF>(GetSettingInt(_T("Photo"), _T("Text Overlay Color"), -1)) & 0xFFFFFF);
    return bResult;
}

void CDlgPhotoViewerOptions::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    DDX_DlgTextInt(kNameStringId, pDX, 3169, m_nInterval);
    DDX_DlgTextInt(kNameStringId, pDX, 3170, m_nFontSize);
    DDX_Control(pDX, 3173, m_colorButton);
}

void CDlgPhotoViewerOptions::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    SetSettingInt(_T("Photo"), _T("Slideshow Delay"), m_nInterval);
    SetSettingInt(_T("Photo"), _T("Text Overlay Font Size"), m_nFontSize);
    SetSettingInt(_T("Photo"), _T("Text Overlay Color"), static_cast<int>(m_colorButton.GetColor()));
    EndDialog(IDOK);
}
