#pragma once
// The virtual list control: a report list that holds no rows and asks its parent for each
// cell it needs (message 3003 with a cell record), then draws the cell itself.

#include "afx/AfxCtrlList.h"
#include "afx/afxwin.h"

class CImageList;
class CQuickEdit;

#define WM_QUICKLIST_GETCELLINFO 3003
#define WM_QUICKLIST_NAVIGATIONTEST 3004
#define WM_QUICKLIST_CLICK 3005
#define WM_QUICKLIST_HEADERRIGHTCLICK 3006
#define WM_QUICKLIST_EDITINGLOSTFOCUS 3007

// A COLORREF field that the parent left alone.
constexpr COLORREF kQuickListColorNotSet = 0xFF000000u;

class CQuickListCellInfo
{
public:
    CQuickListCellInfo() { Reset(); }
    void Reset();

    CString m_strText;
    CString m_strTooltip;
    bool m_bNoSelection;
    bool m_bEditable;
    bool m_bBold;
    bool m_bItalic;
    UINT m_nTextFormat;
    int m_nImage;
    CImageList* m_pImageList;
    bool m_bImageNoSelection;
    bool m_bImageCenter;
    UINT m_nImageBlend;
    UINT m_nCheckState;
    bool m_bHasCheckBox;
    bool m_bCheckCenter;
    bool m_bCheckNoSelection;
    int m_nProgressMax;
    int m_nProgressValue;
    COLORREF m_clrProgressBar;
    COLORREF m_clrProgressText;
    UINT m_nProgressEdge;
    COLORREF m_clrText;
    COLORREF m_clrBack;
    COLORREF m_clrHotText;
    COLORREF m_clrSelectedText;
    COLORREF m_clrSelectedBack;
    COLORREF m_clrSelectedBackNoFocus;
    COLORREF m_clrNavigationText;
    COLORREF m_clrNavigationBack;
    int m_nItem;
    int m_nSubItem;
    bool m_bSelected;
    bool m_bHot;
};

// Second parameter of 3004.
struct CQuickListNavigationTest
{
    int m_nPreviousColumn;
    int m_nNewColumn;
    BYTE m_bAllowChange;
};

// Second parameter of 3005.
struct CQuickListClick
{
    int m_nItem;
    int m_nSubItem;
    BYTE m_bOnImage;
    BYTE m_bOnCheckBox;
};

// Second parameter of 3006.
struct CQuickListHeaderRightClick
{
    int m_nColumn;
    POINT m_ptScreen;
};

class CQuickList : public CListCtrl
{
    DECLARE_DYNAMIC(CQuickList)
    friend class CQuickEdit;

public:
    CQuickList();
    ~CQuickList() override;

    // Resets the record, fills what the control knows, asks the parent. Valid until the
    // next request.
    virtual CQuickListCellInfo* GetCellInfo(int nItem, int nSubItem);

    void SetNavigationColumn(int nColumn);
    int GetNavigationColumn() const { return m_nNavigationColumn; }
    void EnableNavigation(bool bEnable) { m_bNavigation = bEnable; }
    bool IsNavigationEnabled() const { return m_bNavigation; }

    void SetEditOnEnter(bool bEdit) { m_bEditOnEnter = bEdit; }
    void SetEditOnF2(bool bEdit) { m_bEditOnF2 = bEdit; }
    void SetEditOnDblClick(bool bEdit) { m_bEditOnDblClick = bEdit; }
    void SetEditOnTyping(bool bEdit) { m_bEditOnTyping = bEdit; }
    void SetEndEditOnLostFocus(bool bEnd);
    bool GetEndEditOnLostFocus() const { return m_bEndEditOnLostFocus; }

    // A column, -1 for the navigation column, -2 to leave type-ahead to the parent.
    void SetFindColumn(int nColumn) { m_nFindColumn = nColumn; }
    void SetEmptyListText(LPCTSTR lpszText) { m_strEmptyText = lpszText; }
    void SetEmptyListText(UINT nStringId);

    BOOL GetCellRect(int nItem, int nSubItem, int nArea, CRect& rect);
    BOOL GetCheckBoxRect(int nItem, int nSubItem, CRect& rect, bool bInner);
    BOOL GetCheckBoxRect(const CQuickListCellInfo& info, CRect& rect, bool bInner);
    BOOL GetImageRect(int nItem, int nSubItem, CRect& rect, bool bInner);
    BOOL GetImageRect(const CQuickListCellInfo& info, CRect& rect, bool bInner);
    BOOL GetProgressRect(int nItem, int nSubItem, CRect& rect, bool bInner);
    BOOL GetProgressRect(const CQuickListCellInfo& info, CRect& rect, bool bInner);
    BOOL GetTextRect(int nItem, int nSubItem, CRect& rect);
    BOOL GetTextRect(const CQuickListCellInfo& info, CRect& rect);
    BOOL HitTestCell(CPoint point, int& nItem, int& nSubItem, bool* pbOnCheck = nullptr, bool* pbOnImage = nullptr);

    void InvalidateCells(int nFirst, int nLast, int nSubItem, BOOL bErase = TRUE);
    void InvalidateCheckBoxes(int nFirst, int nLast, int nSubItem, BOOL bErase = TRUE);
    void InvalidateImages(int nFirst, int nLast, int nSubItem, BOOL bErase = TRUE);
    void InvalidateTexts(int nFirst, int nLast, int nSubItem, BOOL bErase = TRUE);

    bool IsFullRowSelect() const;
    bool IsCellSelected(int nItem, int nSubItem) const;
    COLORREF GetCellTextColor(const CQuickListCellInfo& info, bool bIgnoreSelection, bool bForceSelected) const;
    // -1 (0xFFFFFFFF): nothing is filled.
    COLORREF GetCellBackColor(const CQuickListCellInfo& info, bool bIgnoreSelection) const;

    // In-place editing.
    CQuickEdit* EditSubItem(int nItem, int nSubItem, LPCTSTR lpszAppend = nullptr);
    CQuickEdit* GetEditControl() const { return m_pEditor; }
    int GetEndEditKey() const { return m_nEndEditKey; }
    void StopEdit(bool bCancel = false);

    // Type-ahead: the first row from nStart on (wrapping) whose cell starts with the text.
    int FindRow(int nStart, const CString& strFind);
    // The characters of the key now being pressed are dropped (the parent took the key), so
    // they neither search nor start an edit.
    void RemovePendingChars() { m_bDropChars = true; }
    // In a dialog, Enter and Escape are the dialog's (its default button and Cancel) rather
    // than the list's own keys.
    void LeaveEnterAndEscapeToDialog(bool bLeave) { m_bDialogKeys = bLeave; }

    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    virtual void OnEndEdit(int nItem, int nSubItem, const CString& strText, bool bCancel, int nKey);

    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnFindItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnHotTrack(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg BOOL OnToolTipText(UINT nId, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    DECLARE_MESSAGE_MAP()

private:
    bool IsFocused() const;
    bool IsNavigationCell(const CQuickListCellInfo& info) const;
    int ColumnCount() const;
    UINT ColumnAlignment(int nSubItem) const;
    void TryNavigationColumn(int nColumn);
    void DrawCell(CDC* pDC, const CQuickListCellInfo& info);
    void DrawEmptyText(CDC* pDC);

    int m_nFindColumn;
    CQuickEdit* m_pEditor;
    bool m_bEditOnEnter;
    bool m_bEditOnF2;
    bool m_bEditOnDblClick;
    bool m_bEditOnTyping;
    bool m_bEndEditOnLostFocus;
    int m_nEndEditKey;
    bool m_bNavigation;
    int m_nNavigationColumn;
    CString m_strEmptyText;
    CQuickListCellInfo* m_pCellInfo;
    bool m_bDropChars = false;
    bool m_bDialogKeys = false;
};
