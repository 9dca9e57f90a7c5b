#pragma once
// The print bar: a modeless dialog with the map title, the print scale 1 : N and the page
// orientation, and the buttons Print Setup, Preview and Print, which it sends to the main
// frame as commands. Closing it only hides it.

#include "controls/SolvantricDialog.h"

class CDlgPrintMap : public CSolvantricDialog
{
public:
    explicit CDlgPrintMap(CWnd* pParent);
    ~CDlgPrintMap() override = default;

    static constexpr UINT IDD = 2532;

    BOOL Create();
    // The text goes into the title field; the other fields show the members again.
    void SetTitle(const CString& strTitle);

    int GetScale() const { return m_nScale; }
    int GetOrientation() const { return m_nOrientation; }

    virtual void OnPrintSetup();
    virtual void OnPreview();
    virtual void OnPrint();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnChangeScale();
    afx_msg void OnChangeTitle();
    afx_msg void OnPortrait();
    afx_msg void OnLandscape();
    DECLARE_MESSAGE_MAP()

    int m_nScale;
    int m_nOrientation;
    CString m_strTitle;

private:
    void Hide();
    CWnd* m_pParent;
    // While the fields are being filled, their change notices are not the user's.
    bool m_bFilling = false;
};
