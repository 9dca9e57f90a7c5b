#pragma once
// Choosing from the caller's list of texts. The list box shows the texts sorted, but the
// answer is always a position in the caller's own list. The caller's data must outlive the
// dialog; Cancel leaves the answer as it was.

#include "afx/afxwin.h"
#include "controls/ResizableSolvantricDialog.h"

// What both share: the list box 2084 and its anchors with the Select and Cancel buttons.
class CDlgSelectBase : public CResizableSolvantricDialog
{
protected:
    CDlgSelectBase(UINT nIDTemplate, int nNameStringId, CString strHelpPage, CWnd* pParentWnd);
    void DoDataExchange(CDataExchange* pDX) override;
    void AddListAnchors();

    CListBox m_list;
};

class CDlgSelect : public CDlgSelectBase
{
public:
    // On entry *pChosen names the entry to preselect (-1 or no match: none).
    CDlgSelect(CStringList* pItems, int nNameStringId, int* pChosen, CString strHelpPage, CWnd* pParentWnd);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSelChange();
    afx_msg void OnDblClk();

    CStringList* m_pItems;
    int* m_pChosen;

    DECLARE_MESSAGE_MAP()
};

class CDlgSelectMulti : public CDlgSelectBase
{
public:
    // After OK the array holds the positions of the chosen rows in the rows' (sorted) order.
    CDlgSelectMulti(CStringArray* pItems, CArray<int, int>* pChosen, int nNameStringId, CString strHelpPage,
                    CWnd* pParentWnd);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSelChange();

    CStringArray* m_pItems;
    CArray<int, int>* m_pChosen;

    DECLARE_MESSAGE_MAP()
};
