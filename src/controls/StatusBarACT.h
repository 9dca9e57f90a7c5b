#pragma once
// The main frame's status bar: panes whose clicks become WM_COMMAND messages to the parent,
// with a tooltip each (also given after a line feed in the pane's text), a cursor or the hand
// cursor over them, and a width that follows their text.

#include "afx/afxwin.h"

#include <set>
#include <vector>

// Pane flags.
constexpr DWORD SBACTF_AUTOFIT = 0x0001;
constexpr DWORD SBACTF_COMMAND = 0x0002;
constexpr DWORD SBACTF_HANDCURSOR = 0x0004;
constexpr DWORD SBACTF_SINGLECLICK = 0x0100;
constexpr DWORD SBACTF_DOUBLECLICK = 0x0200;
constexpr DWORD SBACTF_CLICKMASK = 0x0F00;
constexpr DWORD SBACTF_LEFTBUTTON = 0x1000;
constexpr DWORD SBACTF_RIGHTBUTTON = 0x2000;
constexpr DWORD SBACTF_MIDDLEBUTTON = 0x4000;
constexpr DWORD SBACTF_BUTTONMASK = 0xF000;

struct StatusPaneDesc
{
    UINT nID;
    LPCTSTR lpszTip; // may be null
    DWORD dwFlags;
    LPCTSTR lpszCursor; // resource name or MAKEINTRESOURCE id; may be null
};

class CStatusBarACT : public CStatusBar
{
    DECLARE_DYNAMIC(CStatusBarACT)
public:
    CStatusBarACT() = default;
    ~CStatusBarACT() override;

    // The flags as stored: button-down clicks and the left button when none are named.
    static DWORD NormalizePaneFlags(DWORD dwFlags);

    BOOL SetIndicators(const StatusPaneDesc* pDescs, int nCount);
    using CStatusBar::SetIndicators;
    BOOL SetPaneDescription(const StatusPaneDesc& desc);

    BOOL SetPaneFlags(int nIndex, DWORD dwFlags);
    BOOL SetPaneFlagsByID(UINT nID, DWORD dwFlags) { return SetPaneFlags(CommandToIndex(nID), dwFlags); }
    DWORD GetPaneFlags(int nIndex) const;
    DWORD GetPaneFlagsByID(UINT nID) const { return GetPaneFlags(CommandToIndex(nID)); }
    BOOL SetPaneTooltip(int nIndex, LPCTSTR lpszText);
    BOOL SetPaneTooltip(int nIndex, UINT nIDText);
    BOOL SetPaneTooltipByID(UINT nID, LPCTSTR lpszText) { return SetPaneTooltip(CommandToIndex(nID), lpszText); }
    BOOL SetPaneCursor(int nIndex, HCURSOR hCursor);
    BOOL SetPaneCursor(int nIndex, LPCTSTR lpszCursor);
    BOOL SetPaneCursorByID(UINT nID, LPCTSTR lpszCursor) { return SetPaneCursor(CommandToIndex(nID), lpszCursor); }
    HCURSOR GetPaneCursor(int nIndex) const;
    HCURSOR GetPaneCursorByID(UINT nID) const { return GetPaneCursor(CommandToIndex(nID)); }
    BOOL SetHandCursor(LPCTSTR lpszCursor, BOOL bPreferSystem);

    // The text of the pane's tool, empty when it has none.
    CString GetPaneTooltip(int nIndex) const;
    // The pane under a point of the client area, or -1.
    int HitTestPane(CPoint point) const;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    bool ValidIndex(int nIndex) const;
    void FitPaneToText(int nIndex);
    void UpdateToolRects();
    // Whether this mouse message on this pane is to be reported.
    static bool Reports(DWORD dwFlags, UINT message);

    CToolTipCtrl m_tooltip;
    std::vector<DWORD> m_flags;
    std::vector<HCURSOR> m_cursors;
    std::set<int> m_tools;
    HCURSOR m_hHandCursor = nullptr;
    BOOL m_bPreferSystemHand = FALSE;
};
