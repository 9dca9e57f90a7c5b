// The colour common dialog over Qt's colour dialog.
#include "afx/AfxCtrlColorDialog.h"

#include "afx/AfxGdiPrivate.h"
#include "afx/AfxWndPrivate.h"

#include <QColorDialog>

#include <atomic>

namespace {
// A colour request is answered by the hook, when one is set, or else by Qt's dialog. DoModal
// leaves the choice in m_cc, where GetColor reads it; a cancelled dialog leaves the starting
// colour there.
std::atomic<AfxColorDialogHook> g_colorDialogHook{nullptr};
} // namespace

AfxColorDialogHook AfxSetColorDialogHook(AfxColorDialogHook pHook)
{
    return g_colorDialogHook.exchange(pHook);
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : m_pParent(pParentWnd)
{
    m_cc.rgbResult = clrInit;
    m_cc.Flags = dwFlags | CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    if (AfxColorDialogHook pHook = g_colorDialogHook.load())
        return pHook(m_cc);
    QColorDialog dialog(AfxColorFromRef(m_cc.rgbResult), m_pParent ? AfxGetWidget(m_pParent) : nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    // The mask keeps the low three bytes: red, green and blue.
    m_cc.rgbResult = AfxColorToRef(dialog.selectedColor()) & 0x00FFFFFFu;
    return IDOK;
}
