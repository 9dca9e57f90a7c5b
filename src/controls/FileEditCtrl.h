#pragma once
// An edit for file or folder paths with a browse button inside its border: the button (or
// Ctrl with the period key) opens the folder or file dialog; dropped files are written in;
// the text may hold several paths separated by ';'.

#include "afx/AfxFileDialog.h"
#include "afx/afxwin.h"
#include "win/WinShell.h"

#include <memory>
#include <vector>

class CDataExchange;

// The file dialog of the control: its confirming button reads "OK".
class CFECFileDialog : public CFileDialog
{
public:
    CFECFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags, LPCTSTR lpszFilter,
                   CWnd* pParentWnd);
    INT_PTR DoModal() override;
};

class CFileEditCtrl : public CEdit
{
    DECLARE_DYNAMIC(CFileEditCtrl)
public:
    explicit CFileEditCtrl(BOOL bAutoDelete = FALSE);
    ~CFileEditCtrl() override;

    // Mode 0 browses for files, any other for folders.
    virtual BOOL Create(int nMode, DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // FALSE (the old mode kept) when the new mode's settings cannot be made.
    BOOL SetMode(int nMode);
    int GetMode() const { return m_nMode; }

    // Null when the text holds no path.
    POSITION GetFirstPathPosition();
    // The full path at pos; pos moves on, to null after the last.
    CString GetPathAt(POSITION& pos) const;

    // Null in file mode.
    BROWSEINFO* GetBrowseInfoRecord() { return m_pBrowseInfo.get(); }
    // Null in folder mode.
    OPENFILENAME* GetFileDialogSettings() { return m_pFileDialog ? &m_pFileDialog->GetOFN() : nullptr; }

    // Opens the folder or file dialog as the button does; the parent hears of a choice.
    void RunBrowse();
    // The state last drawn: 0 up, 1 pressed, 2 disabled.
    int GetButtonState() const { return m_nButtonState; }
    // Relative to the window.
    CRect GetButtonRect() const { return m_rcButton; }

    void ParseText();

protected:
    void PostNcDestroy() override;

    BOOL PickFolder();
    BOOL PickFiles();
    void PaintButton(int nState);
    void PaintDots(CDC* pDC, COLORREF crDots, int nShift);
    BOOL PointInButton(CPoint ptClient) const;

    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnNcPaint();
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnChange();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

    BOOL m_bAutoDelete;
    int m_nMode = 0;
    BOOL m_bButtonCaptured = FALSE;
    BOOL m_bTextChanged = TRUE;
    // The parsed entries; empty when the text holds no path.
    std::vector<CString> m_paths;
    int m_nButtonState = 0;
    std::unique_ptr<BROWSEINFO> m_pBrowseInfo;
    std::unique_ptr<CFECFileDialog> m_pFileDialog;
    CRect m_rcButton;
    // The folder of the first entry of a multiple selection, which the others are in.
    CString m_strFolder;
};

void DDX_FileEditCtrl(CDataExchange* pDX, int nIDC, CString& rStr, int nMode);
void DDV_FileEditCtrl(CDataExchange* pDX, int nIDC);
void DDX_FileEditCtrlMember(CDataExchange* pDX, int nIDC, CFileEditCtrl& rCFEC, int nMode);
