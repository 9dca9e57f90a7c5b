#pragma once
// Control bars of a frame: the toolbar (buttons from a toolbar resource, images from image
// lists, tooltips and prompts from the string table "prompt\ntip"), the rebar that holds
// bars as bands, and the status bar with its panes. Each bar updates its buttons or panes
// through CCmdUI handlers of its frame at idle time.

#include "afx/AfxCtrlStyles.h"
#include "afx/AfxImageList.h"
#include "afx/AfxWnd.h"

#include <memory>
#include <vector>

class CBitmap;
class CFrameWnd;
class CImageList;

// Bar styles.
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0040;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// Toolbar, rebar and status-bar control styles and messages.
constexpr DWORD TBSTYLE_FLAT = 0x0800;
constexpr DWORD RBS_BANDBORDERS = 0x0400;
constexpr DWORD RBBS_FIXEDBMP = 0x0020;
constexpr DWORD RBBS_GRIPPERALWAYS = 0x0080;
constexpr UINT TB_SETIMAGELIST = 0x0430;
constexpr UINT TB_SETHOTIMAGELIST = 0x0434;
constexpr UINT TB_SETDISABLEDIMAGELIST = 0x0436;
constexpr UINT SB_GETPARTS = 0x0406;
constexpr UINT SB_GETRECT = 0x040A;
constexpr UINT SB_SETTEXTW = 0x040B;
constexpr UINT SB_GETTEXTW = 0x040D;

// Status-bar pane styles.
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CControlBar : public CWnd
{
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    virtual void SetBarStyle(DWORD dwStyle);
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    CFrameWnd* GetDockingFrame() const;
    BOOL IsFloating() const { return FALSE; }
    virtual int GetCount() const = 0;

    // Updates the bar's buttons or panes through pTarget's command routing.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;

    BOOL m_bAutoDelete;

protected:
    // Makes the bar's window and registers the bar with its frame.
    BOOL CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    // A toolbar of the parent's main window; the status bar makes its own kind.
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* pParent) override;
    void PostNcDestroy() override;

    afx_msg void OnDestroy();
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    DWORD m_dwStyle;
    DWORD m_dwDockStyle;
    CFrameWnd* m_pDockSite;

    DECLARE_MESSAGE_MAP()
};

class CToolBar;

// The toolbar's control calls, on the toolbar that owns it.
class CToolBarCtrl
{
public:
    explicit CToolBarCtrl(CToolBar* pToolBar) : m_pToolBar(pToolBar) {}

    CImageList* SetImageList(CImageList* pImageList);
    CImageList* SetDisabledImageList(CImageList* pImageList);
    CImageList* SetHotImageList(CImageList* pImageList);
    BOOL EnableButton(int nID, BOOL bEnable = TRUE);
    BOOL CheckButton(int nID, BOOL bCheck = TRUE);
    BOOL IsButtonEnabled(int nID) const;
    BOOL IsButtonChecked(int nID) const;
    int GetButtonCount() const;

private:
    CImageList* SetList(UINT nMessage, CImageList* pImageList);

    CToolBar* m_pToolBar;
};

class CToolBar : public CControlBar
{
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar();
    ~CToolBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                          DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                          UINT nID = AFX_IDW_TOOLBAR);
    // Buttons and sizes from the toolbar resource, and its strip bitmap when it names one.
    BOOL LoadToolBar(UINT nIDResource);
    // One button per id; ID_SEPARATOR (0) makes a separator.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    int GetCount() const override;
    CToolBarCtrl& GetToolBarCtrl() { return m_ctrl; }
    void SetBarStyle(DWORD dwStyle) override;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Each button's icon from the image lists, or from the resource's own strip.
    void RefreshIcons();

    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
    CToolBarCtrl m_ctrl;

    friend class CToolBarCtrl;
    friend class CToolCmdUI;
};

class CReBar : public CControlBar
{
    DECLARE_DYNAMIC(CReBar)
public:
    CReBar();
    ~CReBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                        UINT nID = AFX_IDW_REBAR);
    // Moves pBar into a new band at the end of the rebar.
    BOOL AddBar(CWnd* pBar, LPCTSTR pszText = nullptr, CBitmap* pbmp = nullptr,
                DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    int GetCount() const override { return int(m_bands.size()); }

    // The bands are bars of their own and are updated by the frame.
    void OnUpdateCmdUI(CFrameWnd* /*pTarget*/, BOOL /*bDisableIfNoHndler*/) override {}

private:
    std::vector<CWnd*> m_bands;
};

class CStatusBar : public CControlBar
{
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                        UINT nID = AFX_IDW_STATUS_BAR);
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = 0, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                          UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id. A pane's width is that of its id's string-table text (none: 0); a
    // separator (0) as the first pane stretches over the room the others leave.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const;
    // Stores the text; with bUpdate it goes to the control at once (SB_SETTEXTW).
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    int GetCount() const override;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

protected:
    QWidget* CreateWidget(CREATESTRUCT& cs, QWidget* pParent) override;
    // The control's own messages: SB_SETTEXTW (pane in the low byte of wParam), SB_GETTEXTW,
    // SB_GETPARTS, SB_GETRECT, and WM_SETTEXT for the first pane.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;

    friend class CStatusCmdUI;
};
