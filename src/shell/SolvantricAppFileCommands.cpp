// File New and File Open.
#include "afx/AfxDocTemplate.h"
#include "afx/AfxFileDialog.h"
#include "afx/AfxMsgBox.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXLoad.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <vector>

namespace {

constexpr LPCSTR kSourceFile = "src/shell/SolvantricAppFileCommands";
constexpr int kImportCommand = 4729;
constexpr DWORD kOpenFlags =
    OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING;
// Beside GPX files, the other files File Open reads (a .gpz file it refuses), and every file,
// for a file whose name does not say what it holds.
constexpr LPCTSTR kOtherFilesFilter = _T("GPS Files (*.gpx;*.loc;*.zip;*.xml)|*.gpx;*.loc;*.zip;*.xml|All Files|*|");

CString OpenFilter()
{
    CString strGpx;
    strGpx.LoadString(1360);
    CString strEnd;
    strEnd.LoadString(1392);
    return strGpx + kOtherFilesFilter + strEnd;
}

} // namespace

CDocument* CSolvantricApp::CreateNewDocument()
{
    int nStep = 1;
    try {
        POSITION pos = GetFirstDocTemplatePosition();
        CDocTemplate* pTemplate = pos ? GetNextDocTemplate(pos) : nullptr;
        nStep = 2;
        return pTemplate ? pTemplate->OpenDocumentFile(nullptr, TRUE) : nullptr;
    } catch (CMemoryException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__,
                         "An error occurred while creating a new document.", e);
        e->Delete();
    }
    return nullptr;
}

CDocument* CSolvantricApp::DoFileNew()
{
    GetMessageLog().AddLastCommandHelp(_T("The New File command"), _T("cmd-new.asp"));
    POSITION pos = GetFirstDocTemplatePosition();
    CDocTemplate* pTemplate = pos ? GetNextDocTemplate(pos) : nullptr;
    try {
        return pTemplate ? pTemplate->OpenDocumentFile(nullptr, TRUE) : nullptr;
    } catch (CMemoryException* e) {
        // The template has taken the half-made document and window away; the box itself needs
        // memory.
        e->Delete();
        FreeMemoryReserve();
        ReleaseMemoryReserveFor(_T("memory"));
        CString strText;
        strText.LoadString(3718);
        LogMessage(strText);
        AfxMessageBox(strText, MB_OK | MB_ICONEXCLAMATION);
    }
    return nullptr;
}

void CSolvantricApp::DoFileOpen()
{
    GetMessageLog().AddLastCommandHelp(_T("The Open File command"), _T("cmd-open.asp"));
    CFileDialog dlg(TRUE, nullptr, nullptr, kOpenFlags, OpenFilter(), nullptr, 0, TRUE);
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(GetSettingInt(_T("Filetype"), _T("Open"), 1));
    if (dlg.DoModal() != IDOK)
        return;
    const auto nFilterIndex = static_cast<DWORD>(dlg.m_ofn.nFilterIndex);
    SetSettingInt(_T("Filetype"), _T("Open"), static_cast<int>(nFilterIndex));

    std::vector<CString> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos;) {
        const CString strPath = dlg.GetNextPathName(pos);
        if (!strPath.IsEmpty())
            paths.push_back(strPath);
    }
    if (paths.size() == 1) {
        LogValue(_T("Opening File ") + paths.front(), nFilterIndex);
        OpenDocumentFile(paths.front());
    } else if (!paths.empty())
        ImportFiles(paths, nFilterIndex);
}

void CSolvantricApp::ImportFiles(const std::vector<CString>& paths, DWORD nFilterIndex)
{
    CTerraDoc* pDoc = nullptr;
    try {
        pDoc = DYNAMIC_DOWNCAST(CTerraDoc, CreateNewDocument());
    } catch (CMemoryException* e) {
        e->Delete();
        TellFilesNotOpened(paths);
        return;
    }
    if (!pDoc)
        return;
    CString strFailures;
    std::vector<CString> notRead;
    {
        CCommandTransaction command(pDoc, kImportCommand, true);
        for (auto it = paths.begin(); it != paths.end(); ++it) {
            const CString& strPath = *it;
            LogValue(_T("Opening (Importing) File ") + strPath, nFilterIndex);
            std::vector<CString> errors;
            m_pHeldCommandErrors = &errors;
            try {
                CTerraDoc::ImportDroppedFile(pDoc, strPath, command.GetToken());
            } catch (...) {
                m_pHeldCommandErrors = nullptr;
                throw;
            }
            m_pHeldCommandErrors = nullptr;
            // A file without the memory for it left nothing in the document; the files after
            // it would take what the document still needs.
            if (std::find(errors.begin(), errors.end(), ReaderMemoryText(strPath)) != errors.end()) {
                notRead.assign(it, paths.end());
                break;
            }
            for (const CString& strError : errors)
                strFailures += CStringUtils::GetFileName(strPath) + _T(": ") + strError + _T("\r\n");
        }
    }
    if (!strFailures.IsEmpty())
        ReportCommandError(kImportCommand, _T("These files could not be read:\r\n") + strFailures, CString());
    if (!notRead.empty())
        TellFilesNotRead(notRead);
}

CDocument* CSolvantricApp::OpenDocumentFile(LPCTSTR lpszFileName, BOOL bAddToMRU)
{
    // Once memory has run out, the rest of a run are not tried: each window would take some
    // of what the open windows still need.
    if (m_pFilesNotOpened && !m_pFilesNotOpened->empty()) {
        m_pFilesNotOpened->push_back(lpszFileName);
        return nullptr;
    }
    try {
        return CWinApp::OpenDocumentFile(lpszFileName, bAddToMRU);
    } catch (CMemoryException* e) {
        e->Delete();
        if (m_pFilesNotOpened)
            m_pFilesNotOpened->push_back(lpszFileName);
        else
            TellFilesNotOpened({CString(lpszFileName)});
    }
    return nullptr;
}

bool CSolvantricApp::HoldReadOutOfMemory(const CString& strPath)
{
    if (!m_pFilesNotOpened)
        return false;
    m_pFilesNotOpened->push_back(strPath);
    return true;
}

void CSolvantricApp::OpenDocumentFiles(const std::vector<CString>& files)
{
    OpenAsOneRun(
        [&] {
            for (const CString& strPath : files)
                OpenDocumentFile(strPath);
        },
        files.size() > 1);
}

void CSolvantricApp::OpenAsOneRun(const std::function<void()>& body, bool bSeveral)
{
    if (m_pFilesNotOpened) {
        body();
        return;
    }
    std::vector<CString> notOpened;
    m_pFilesNotOpened = &notOpened;
    // The windows of several files are drawn once the run has ended, where only the one in front
    // is seen: a progress pane painted on the way paints the whole frame, each new child in it
    // again. (Drawn again at the end, a single window would be drawn twice.)
    auto* pFrame = bSeveral ? DYNAMIC_DOWNCAST(CMDIFrameWnd, m_pMainWnd) : nullptr;
    const HWND hClient = pFrame ? pFrame->m_hWndMDIClient : nullptr;
    if (CWnd* pClient = hClient ? CWnd::FromHandlePermanent(hClient) : nullptr)
        pClient->SetRedraw(FALSE);
    const auto endRun = [&] {
        m_pFilesNotOpened = nullptr;
        if (CWnd* pClient = hClient && ::IsWindow(hClient) ? CWnd::FromHandlePermanent(hClient) : nullptr)
            pClient->SetRedraw(TRUE);
    };
    try {
        body();
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
    if (!notOpened.empty())
        TellFilesNotOpened(notOpened);
}

void CSolvantricApp::TellFilesNotOpened(const std::vector<CString>& files)
{
    TellFilesLeft(files, 3715);
}

void CSolvantricApp::TellFilesNotRead(const std::vector<CString>& files)
{
    TellFilesLeft(files, 3717);
}

void CSolvantricApp::TellFilesLeft(const std::vector<CString>& files, UINT nTextId)
{
    // The box itself needs memory.
    FreeMemoryReserve();
    ReleaseMemoryReserveFor(_T("memory"));
    constexpr size_t kMostNamed = 10;
    CString strNames;
    CString strAll;
    for (size_t i = 0; i < files.size(); ++i) {
        const CString strBreak = i > 0 ? _T("\r\n") : _T("");
        strAll += strBreak + files[i];
        if (i < kMostNamed)
            strNames += strBreak + files[i];
    }
    if (files.size() > kMostNamed)
        strNames.AppendFormat(_T("\r\nand %d more"), static_cast<int>(files.size() - kMostNamed));
    CString strText;
    CStringUtils::FormatResource(strText, nTextId, strAll);
    LogMessage(strText);
    CStringUtils::FormatResource(strText, nTextId, strNames);
    AfxMessageBox(strText, MB_OK | MB_ICONEXCLAMATION);
}
