#pragma once
// A static control that lays out a row of small flat image buttons along its right edge,
// the first added on the right, each with an icon from an image list and a tool tip; their
// clicks reach the control's parent as if they came from the parent's own controls.

#include "controls/ButtonST.h"

#include <memory>
#include <vector>

class CButtonGroupCtl : public CStatic
{
public:
    struct FLATBUTTON
    {
        int nCommand;
        int nImage;
        CString strTip;
        CButtonST button;
    };

    CButtonGroupCtl() = default;
    ~CButtonGroupCtl() override;

    // The buttons get their windows when the control is taken over, so add them before.
    void AddButton(int nCommand, int nImage, LPCTSTR lpszTip);
    // Borrowed: it must live until the control is taken over.
    void SetImageList(CImageList* pImageList) { m_imageList = pImageList; }
    void EnableButton(int nCommand, BOOL bEnable);
    BOOL DestroyWindow() override;
    size_t GetButtonCount() const { return m_buttons.size(); }
    CButtonST* GetButton(size_t nIndex) { return &m_buttons[nIndex]->button; }

protected:
    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::vector<std::unique_ptr<FLATBUTTON>> m_buttons;
    CImageList* m_imageList = nullptr;
};
