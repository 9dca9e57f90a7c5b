#pragma once
// The Manage Links dialog: the links of a list with Add, Edit, Delete and View. It changes the
// list it is given as it goes; the File Information dialog hands it a copy, so only that
// dialog's OK keeps the changes.

#include "afx/AfxCtrlList.h"
#include "controls/ResizableSolvantricDialog.h"
#include "objects/WebLink.h"

class CTerraDoc;

class CDlgManageLinks : public CResizableSolvantricDialog
{
public:
    CDlgManageLinks(CWebLinkList* pLinks, CTerraDoc* pDoc, CWnd* pParent);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void FillList();
    CWebLink* LinkOfRow(int nRow) const;

    afx_msg void OnAdd();
    afx_msg void OnEdit();
    afx_msg void OnDelete();
    afx_msg void OnView();
    afx_msg void UpdateButtons();
    afx_msg void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

    CListCtrl m_list;
    CWebLinkList* m_pLinks;
    CTerraDoc* m_pDoc;
};
