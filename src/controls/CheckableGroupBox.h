#pragma once
// A group box whose caption is a check box (or a radio button): the controls that lie inside
// the box are enabled while the caption is checked, nested boxes included; radio-style boxes
// of one group number uncheck each other.

#include "afx/afxwin.h"

class CCheckableGroupBox : public CButton
{
    DECLARE_DYNAMIC(CCheckableGroupBox)
public:
    CCheckableGroupBox() = default;

    // Only BS_AUTOCHECKBOX and BS_AUTORADIOBUTTON make a caption box.
    void CreateTitleBox(UINT nStyle);
    // -1 while there is no caption box.
    int GetCheck() const;
    void SetCheck(int nCheck);
    void SetGroupNumber(int nNumber) { m_groupNumber = nNumber; }
    int GetGroupNumber() const { return m_groupNumber; }

    static constexpr UINT kTitleBoxId = 0xFFFF;

protected:
    void UpdateEnclosedControls();

    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnTitleBoxClicked();
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CButton m_titleBox;
    // 0 until SetGroupNumber: boxes that were never given a number form one group.
    int m_groupNumber = 0;
};
