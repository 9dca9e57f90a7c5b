#pragma once
// Editors that an ordinary report list lays over one of its cells: a one-line edit for free
// text and a drop-down list of given texts. Each reports the result to the list's parent as
// LVN_ENDLABELEDITW when it loses the focus, then goes away by itself.

#include "afx/afxwin.h"

class CInPlaceEdit : public CEdit
{
public:
    CInPlaceEdit(int iItem, int iSubItem, const CString& sInitText);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChange();
    DECLARE_MESSAGE_MAP()

private:
    int m_iItem;
    int m_iSubItem;
    CString m_sInitText;
    BOOL m_bESC = FALSE;
    bool m_bCreated = false;
};

class CInPlaceList : public CComboBox
{
public:
    CInPlaceList(int iItem, int iSubItem, const CStringList* plstItems, int nSel);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnCloseup();
    DECLARE_MESSAGE_MAP()

private:
    int m_iItem;
    int m_iSubItem;
    CStringList m_lstItems;
    int m_nSel;
    BOOL m_bESC = FALSE;
};

// The end notification both editors send: to the list's parent, from the list.
void AfxSendInPlaceEnd(CWnd* pEditor, int iItem, int iSubItem, const CString& strText, BOOL bCancelled);
