#pragma once
// The common file dialogs: choosing files to open (one or several) or a name to save under,
// and choosing a folder, over Qt's file dialog. Tests answer them through a hook instead.

#include "afx/afx.h"

#include <vector>

class CWnd;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

// The fields of the dialog that callers set before DoModal and read after it.
struct OPENFILENAME
{
    DWORD Flags = 0;
    DWORD nFilterIndex = 1; // 1-based, as the filter lists its pairs
    LPCTSTR lpstrTitle = nullptr;
    LPCTSTR lpstrInitialDir = nullptr;
    LPCTSTR lpstrDefExt = nullptr;
};

// What a file or folder dialog asks, and what its user answered.
struct AfxFileDialogRequest
{
    bool bOpen = true;
    bool bMultiple = false;
    bool bFolder = false;
    CString strTitle;
    // The filter as the caller wrote it: "description|patterns|" pairs, patterns split by ';'.
    CString strFilter;
    int nFilterIndex = 1;
    CString strInitialDir;
    CString strFileName;
    // The confirming button's text; empty for the desktop's own.
    CString strOkLabel;
    // A save dialog's extension for a name chosen without one (without the dot), and whether
    // choosing an existing file asks first.
    CString strDefExt;
    bool bOverwritePrompt = false;
    // The answer: the chosen paths in the dialog's order and the filter then chosen.
    std::vector<CString> paths;
};

// A hook answers every file and folder dialog in place of the user (IDOK or IDCANCEL); null
// shows the real dialog. Returns the previous hook.
using AfxFileDialogHook = INT_PTR (*)(AfxFileDialogRequest& request);
// The filter's entries as the dialog lists them: "description (patterns)", the patterns named
// once even where the description already ends with them.
std::vector<CString> AfxFileDialogFilterNames(const CString& strFilter);
AfxFileDialogHook AfxSetFileDialogHook(AfxFileDialogHook pHook);

class CFileDialog
{
public:
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    virtual ~CFileDialog() = default;

    // IDOK when the user chose; m_ofn.nFilterIndex then holds the filter that was chosen. A
    // save dialog's name chosen without an extension gets the default one.
    virtual INT_PTR DoModal();
    OPENFILENAME& GetOFN() { return m_ofn; }
    // The first chosen path; empty before DoModal or after Cancel.
    CString GetPathName() const;
    CString GetFileName() const;
    // Walks the chosen paths in the dialog's order.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;
    void SetOkLabel(LPCTSTR lpszLabel) { m_strOkLabel = lpszLabel; }

    OPENFILENAME m_ofn;

private:
    CString m_strOkLabel;
    bool m_bOpen;
    CString m_strFileName;
    CString m_strFilter;
    CWnd* m_pParent;
    std::vector<CString> m_paths;
};

class CFolderPickerDialog
{
public:
    explicit CFolderPickerDialog(LPCTSTR lpszFolder = nullptr, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr,
                                 DWORD dwSize = 0);
    virtual ~CFolderPickerDialog() = default;

    virtual INT_PTR DoModal();
    CString GetFolderPath() const { return m_strFolder; }

    OPENFILENAME m_ofn;

private:
    CString m_strInitialFolder;
    CString m_strFolder;
    CWnd* m_pParent;
};
