#pragma once
// The one-line editor that the virtual list lays over a cell; it ends itself on Tab, Return,
// Escape or focus loss and hands the text back to the list.

#include "afx/afxwin.h"

class CQuickList;

class CQuickEdit : public CEdit
{
public:
    CQuickEdit(CQuickList* pList, int nItem, int nSubItem, const CString& strText, bool bEndOnLostFocus);

    void SetEndEditOnLostFocus(bool bEnd) { m_bEndOnLostFocus = bEnd; }
    // Ends the edit and deletes the editor.
    void StopEdit(bool bCancel, int nKey);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

private:
    CQuickList* m_pList;
    int m_nItem;
    int m_nSubItem;
    CString m_strInitText;
    bool m_bEndOnLostFocus;
    bool m_bEnding = false;
};
