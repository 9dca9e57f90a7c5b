#pragma once
// Choosing from the caller's list of texts. The list box shows the texts sorted, but the
// answer is always a position in the caller's own list. The caller's data must outlive the
// dialog; Cancel leaves the answer as it was.

#include "afx/afxwin.h"
#include "controls/ResizableSolvantricDialog.h"

class CDlgSelect : public CResizableSolvantricDialog
{
public:
    // On entry *pChosen names the entry to preselect (-1 or no match: none).
    CDlgSelect(CStringList* pItems, int nNameStringId, int* pChosen, CString strHelpPage, CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSelChange();
    afx_msg void OnDblClk();

    CListBox m_list;
    CStringList* m_pItems;
    int* m_pChosen;

    DECLARE_MESSAGE_MAP()
};

class CDlgSelectMulti : public CResizableSolvantricDialog
{
public:
    // After OK the array holds the positions of the chosen rows in the rows' (sorted) order.
    CDlgSelectMulti(CStringArray* pItems, CArray<int, int>* pChosen, int nNameStringId, CString strHelpPage,
                    CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSelChange();

    CListBox m_list;
    CStringArray* m_pItems;
    CArray<int, int>* m_pChosen;

    DECLARE_MESSAGE_MAP()
};
