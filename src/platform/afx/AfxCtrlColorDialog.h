#pragma once
// The colour common dialog over the desktop's colour dialog. Tests answer it through a hook
// instead.

#include "afx/afx.h"
#include "win/WinGdi.h"

class CWnd;

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

struct CHOOSECOLOR
{
    DWORD lStructSize = sizeof(CHOOSECOLOR);
    COLORREF rgbResult = 0;
    DWORD Flags = 0;
};

// A hook answers every colour dialog in place of the user: it gets the starting colour in
// rgbResult, sets the chosen one there and returns IDOK or IDCANCEL. Null shows the real
// dialog. Returns the previous hook.
using AfxColorDialogHook = INT_PTR (*)(CHOOSECOLOR& request);
AfxColorDialogHook AfxSetColorDialogHook(AfxColorDialogHook pHook);

class CColorDialog
{
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    virtual ~CColorDialog() = default;

    // IDOK when the user chose a colour; GetColor then gives it.
    virtual INT_PTR DoModal();
    COLORREF GetColor() const { return m_cc.rgbResult; }

    CHOOSECOLOR m_cc;

private:
    CWnd* m_pParent;
};
