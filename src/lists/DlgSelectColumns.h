#pragma once
// Select Columns: the offered columns of one list's column set with check boxes (the
// coordinate and camera families folded into one row each); OK shows the checked ones,
// stores the choice and matches the coordinate columns again.

#include "controls/QuickList.h"
#include "controls/ResizableSolvantricDialog.h"

#include <functional>
#include <vector>

class CColumn;
class CTerraDoc;

class CDlgSelectColumns : public CResizableSolvantricDialog
{
public:
    static constexpr UINT IDD = 2557;

    CDlgSelectColumns(CColumn* pSet, CTerraDoc* pDoc, CWnd* pParent);

    // The rows: the offered ids that have one, and whether each is checked.
    const std::vector<int>& GetRowIds() const { return m_rowIds; }
    const std::vector<bool>& GetChecks() const { return m_checks; }
    void SetCheck(int nRow, bool bCheck);
    virtual void OnAll();
    virtual void OnNone();
    CQuickList& GetList() { return m_wndList; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg LRESULT OnCellInfo(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCellClick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnListKeyDown(NMHDR* pNotify, LRESULT* pResult);
    afx_msg void OnAllButton() { OnAll(); }
    afx_msg void OnNoneButton() { OnNone(); }
    DECLARE_MESSAGE_MAP()

private:
    CColumn* m_pSet;
    CTerraDoc* m_pDoc;
    CQuickList m_wndList;
    std::vector<int> m_rowIds;
    std::vector<bool> m_checks;
};

// Runs the dialog modally; IDOK when the choice was stored. Tests replace the runner.
using SelectColumnsRunner = std::function<INT_PTR(CColumn* pSet, CTerraDoc* pDoc, CWnd* pParent)>;
SelectColumnsRunner SetSelectColumnsRunner(SelectColumnsRunner runner);
INT_PTR RunSelectColumnsDialog(CColumn* pSet, CTerraDoc* pDoc, CWnd* pParent);
