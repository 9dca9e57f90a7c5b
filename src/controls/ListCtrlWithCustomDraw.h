/*
 * Answers a list control's custom-draw notices by asking virtual hooks at each stage. OnCustomDraw
 * hands the reflected notice to CustomDrawStage, which calls the hooks and builds the reply from
 * their answers. Work passes from control to row to cell only as far as QueryItemNotify and then
 * QuerySubItemNotify return true. With the defaults, the list draws itself.
 */
#pragma once
// A list control base that turns the custom-draw stages into hooks: a derived class changes
// the colours, fonts or drawing of the list, a row or a cell by overriding only what it needs.

#include "afx/AfxCtrlList.h"
#include "afx/afxwin.h"

class CListCtrlWithCustomDraw : public CListCtrl
{
    DECLARE_DYNAMIC(CListCtrlWithCustomDraw)
public:
    CListCtrlWithCustomDraw() = default;

    // The answer to one custom-draw stage.
    LRESULT CustomDrawStage(NMLVCUSTOMDRAW* pDraw);

protected:
    // Each Query hook gates the Draw hook of its stage; a Draw hook that runs before the default
    // drawing returns true to suppress it.
    virtual bool QueryDrawControl() { return false; }
    virtual bool DrawControl(CDC*) { return false; }
    virtual bool QueryItemNotify() { return false; }
    virtual bool QueryControlPostPaint() { return false; }
    virtual bool QueryDrawControlAfter() { return false; }
    virtual bool DrawControlAfter(CDC*) { return false; }
    // The arguments are row, item state and item data; the sub-item hooks take the column after
    // the row. A returned font stays the derived class's property and must live until the
    // post-paint stage.
    virtual CFont* GetItemFont(int, UINT, LPARAM) { return nullptr; }
    virtual COLORREF GetItemTextColor(int, UINT, LPARAM) { return CLR_DEFAULT; }
    virtual COLORREF GetItemBackColor(int, UINT, LPARAM) { return CLR_DEFAULT; }
    virtual bool QueryDrawItem(int, UINT, LPARAM) { return false; }
    virtual bool DrawItemCustom(CDC*, int, UINT, LPARAM) { return false; }
    virtual bool QuerySubItemNotify(int, UINT, LPARAM) { return false; }
    virtual bool QueryItemPostPaint(int, UINT, LPARAM) { return false; }
    virtual bool QueryDrawItemAfter() { return false; }
    virtual bool DrawItemAfter(CDC*, int, UINT, LPARAM) { return false; }
    virtual CFont* GetSubItemFont(int, int, UINT, LPARAM) { return nullptr; }
    virtual COLORREF GetSubItemTextColor(int, int, UINT, LPARAM) { return CLR_DEFAULT; }
    virtual COLORREF GetSubItemBackColor(int, int, UINT, LPARAM) { return CLR_DEFAULT; }
    virtual bool QueryDrawSubItem(int, int, UINT, LPARAM) { return false; }
    virtual bool DrawSubItemCustom(CDC*, int, int, UINT, LPARAM) { return false; }
    virtual bool QuerySubItemPostPaint(int, int, UINT, LPARAM) { return false; }
    virtual bool QueryDrawSubItemAfter() { return false; }
    virtual bool DrawSubItemAfter(CDC*, int, int, UINT, LPARAM) { return false; }

    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // Fonts displaced by a row's or cell's own font; null when there is nothing to put back.
    CFont* m_pOldItemFont = nullptr;
    CFont* m_pOldSubItemFont = nullptr;
};
