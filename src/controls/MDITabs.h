#pragma once
// A strip of tabs along the top or bottom edge of an MDI frame, one per child window, titled
// with the child's window text and optionally showing its small icon. A click brings the
// child to the top, a double click maximises it and the right button opens the child's own
// shortcut menu, or its system menu, on the tab. The frame's owner calls Update after every
// change of its child windows.

#include "afx/afxwin.h"

class CMDITabs : public CTabCtrl
{
public:
    // Creation flags.
    static constexpr DWORD MT_TOP = 1;
    static constexpr DWORD MT_IMAGES = 2;
    static constexpr DWORD MT_HIDEWLT2VIEWS = 4; // shown only from two child windows on
    // Sent to a child's view for its shortcut menu on the tab; it answers an HMENU or 0.
    static constexpr UINT WM_GETTABSYSMENU = WM_APP + 916;
    static constexpr UINT kControlId = 42;

    CMDITabs();

    BOOL Create(CWnd* pMainFrame, DWORD dwFlags);
    void Update();

    int GetMinViews() const { return m_minViews; }
    int GetStripHeight() const { return m_height; }
    CImageList& GetTabImages() { return m_images; }

protected:
    // Shows the menu at the screen point and returns the chosen command, 0 for none.
    virtual UINT TrackTabMenu(CMenu& menu, CPoint ptScreen);
    // The strip's place along the frame's edge, or hidden below the minimum count.
    void Place();
    CWnd* ChildOfTab(int nTab) const;

    afx_msg void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

    HWND m_mdiClient = nullptr;
    CImageList m_images;
    int m_height = 0;
    int m_width = 0;
    int m_minViews = 1;
    bool m_bImages = false;
    bool m_bTop = false;
    CWnd* m_pFrame = nullptr;

    DECLARE_MESSAGE_MAP()
};
