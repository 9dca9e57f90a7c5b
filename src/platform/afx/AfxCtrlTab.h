#pragma once
// The tab strip and the tooltip control.

#include "afx/AfxCtrl.h"
#include "afx/AfxCtrlMessages.h"
#include "afx/AfxWnd.h"

#define TCIF_TEXT 0x0001u
#define TCIF_IMAGE 0x0002u
#define TCIF_PARAM 0x0008u
#define TCIF_STATE 0x0010u

struct TCITEM
{
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPTSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
typedef TCITEM* LPTCITEM;

#define TCHT_NOWHERE 0x0001u
#define TCHT_ONITEMICON 0x0002u
#define TCHT_ONITEMLABEL 0x0004u
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

struct TCHITTESTINFO
{
    POINT pt;
    UINT flags;
};
typedef TCHITTESTINFO* LPTCHITTESTINFO;

class CImageList;

// TCN_SELCHANGING comes before a click changes the tab (an answer of TRUE keeps the old
// one), TCN_SELCHANGE after; SetCurSel changes it without either.
class CTabCtrl : public CWnd
{
    DECLARE_DYNAMIC(CTabCtrl)
public:
    CTabCtrl();
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetItemCount() const;
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
    LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
    BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
    int GetCurSel() const;
    // The previous tab, or -1.
    int SetCurSel(int nItem);
    BOOL GetItemRect(int nItem, LPRECT lpRect) const;
    int GetRowCount() const;
    // bLarger FALSE: the page area inside a window rectangle; TRUE: the reverse.
    void AdjustRect(BOOL bLarger, LPRECT lpRect);
    // The tabs show images of the list by their TCIF_IMAGE index; the list stays the caller's.
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    // Removes the image from the list; tabs with a higher index move down one, a tab that
    // showed it shows none.
    void RemoveImage(int nImage);
    // The tab under the client point, or -1.
    int HitTest(TCHITTESTINFO* pHitTestInfo) const;

private:
    CImageList* m_pImageList = nullptr;
};

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_SUBCLASS 0x0010u
#define TTM_GETTEXTW (0x0400 + 56)
#define TTM_GETTOOLCOUNT (0x0400 + 13)

struct TOOLINFO
{
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPTSTR lpszText;
    LPARAM lParam;
};
typedef TOOLINFO* LPTOOLINFO;

struct NMTTDISPINFO
{
    NMHDR hdr;
    LPTSTR lpszText;
    TCHAR szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
};
typedef NMTTDISPINFO* LPNMTTDISPINFO;

// Tips for windows or rectangles of them. Mouse moves handed to RelayEvent show the tip of
// the tool under the mouse; a tool added with LPSTR_TEXTCALLBACK asks its window for the text
// each time (TTN_NEEDTEXT).
class CToolTipCtrl : public CWnd
{
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    CToolTipCtrl();
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = reinterpret_cast<LPCTSTR>(-1), LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
    // The text the tool would show now (asking its window when it has no text of its own).
    void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
    int GetToolCount() const;
    void RelayEvent(LPMSG lpMsg);
    void Activate(BOOL bActivate);
    // Lines longer than this many pixels wrap; -1 keeps each line whole.
    int SetMaxTipWidth(int iWidth);
    void SetDelayTime(UINT nDelay);
    void Pop();
};
