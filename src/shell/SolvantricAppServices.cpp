// Application services: program data folder, window placement, cursors, memory and symbol folders.
#include "shell/SolvantricApp.h"

#include "afx/AfxBars.h"
#include "afx/AfxClipboard.h"
#include "afx/AfxCursor.h"
#include "afx/AfxFrame.h"
#include "afx/afxwin.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "gdiplus/GdiplusImage.h"
#include "objects/GeoObject.h"
#include "win/WinFile.h"
#include "win/WinMonitor.h"
#include "win/WinShell.h"

#include <fstream>
#include <memory>
#include <string>

namespace {

// Supplies the application with services that sit between the window system and the rest of the
// program. Rectangles are pushed back inside a monitor's work area before windows and floating
// bars are placed. The user's local data folder is the root both of the folder opened for the user
// and of the custom symbol folders, whose two maps are filled together on the first request and
// then kept. Pictures are loaded once for each path and come from a cache after that.
CString LocalAppDataFolder()
{
    TCHAR szPath[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szPath);
    return CString(szPath);
}

} // namespace

// Moves the rectangle into the work area and keeps its size. Left and top are corrected last, so a
// rectangle larger than the work area ends with its top left corner visible. With a work area from
// 0 to 1000, a rectangle from 900 to 1200 is 300 wide and moves to 700 to 1000.
void FitRectToWorkArea(RECT& rect, const RECT& rcWork)
{
    const LONG nWidth = rect.right - rect.left;
    const LONG nHeight = rect.bottom - rect.top;
    if (rect.right > rcWork.right)
        rect.left = rcWork.right - nWidth;
    if (rect.top + nHeight > rcWork.bottom)
        rect.top = rcWork.bottom - nHeight;
    if (rect.left < rcWork.left)
        rect.left = rcWork.left;
    if (rect.top < rcWork.top)
        rect.top = rcWork.top;
    rect.right = rect.left + nWidth;
    rect.bottom = rect.top + nHeight;
}

// A failed monitor query leaves the rectangle as it was and still returns TRUE; FALSE means only
// that no rectangle was passed.
BOOL FitRectToMonitor(LPRECT lpRect)
{
    if (!lpRect)
        return FALSE;
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromRect(lpRect, MONITOR_DEFAULTTONEAREST), &info))
        FitRectToWorkArea(*lpRect, info.rcWork);
    return TRUE;
}

CString GetClipboardText()
{
    return AfxGetClipboardText();
}

void WriteXmlDeclaration(CFile& file)
{
    static const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>";
    // One less than the array size leaves out the terminating zero, which has no place in an XML
    // file.
    file.Write(kDeclaration, sizeof(kDeclaration) - 1);
}

void CSolvantricApp::ShowWindowOnMonitor(CWnd* pWnd, bool bShow)
{
    if (!pWnd || !pWnd->GetSafeHwnd())
        return;
    // Shown before it is measured, so a minimised or maximised window is back at its normal size
    // when its rectangle is read.
    pWnd->ShowWindow(bShow ? SW_SHOWNORMAL : SW_HIDE);
    CRect rect;
    pWnd->GetWindowRect(&rect);
    FitRectToMonitor(&rect);
    pWnd->MoveWindow(&rect, TRUE);
}

void CSolvantricApp::ShowDialogBar(CControlBar* pBar, bool bShow, bool bFloat)
{
    try {
        if (!pBar)
            return;
        CFrameWnd* pFrame = pBar->GetParentFrame();
        if (!pFrame)
            return;
        // FALSE asks for no delay: the bar must be laid out before its rectangle is read below.
        pFrame->ShowControlBar(pBar, bShow, FALSE);
        if (bShow && bFloat) {
            CRect rect;
            pBar->GetWindowRect(&rect);
            rect.OffsetRect(-2, -20);
            FitRectToMonitor(&rect);
            pFrame->FloatControlBar(pBar, rect.TopLeft(), CBRS_ALIGN_TOP);
        }
    } catch (CException* e) {
        ReportExceptionA(0, "src/shell/SolvantricAppServices", __LINE__, "CSolvantricApp::ShowDialogBar", e);
        e->Delete();
    }
}

void CSolvantricApp::OnOpenProgramDataFolder()
{
    const CString strLocal = LocalAppDataFolder();
    if (strLocal.IsEmpty() || CFileUtils::PathIsMissing(strLocal)) {
        ShowFileNotFound(strLocal);
        return;
    }
    const CString strFolder = strLocal + _T("/Solvantric");
    if (CFileUtils::PathIsMissing(strFolder))
        CreateDirectoryW(strFolder, nullptr);
    // This second test stands in for the result of CreateDirectoryW: a folder that could not be
    // made is reported and not opened.
    if (CFileUtils::PathIsMissing(strFolder)) {
        ShowFileNotFound(strFolder);
        return;
    }
    ShellOpen(strFolder, SW_SHOW);
}

// Reads the peak resident memory from the Linux process status file, which gives it in kilobytes:
// "VmHWM: 2048 kB" is logged as 2097152. Without the file or the line nothing is logged, not even
// the label.
void CSolvantricApp::LogMemoryStatistics(const CString& strLabel)
{
    std::ifstream status("/proc/self/status");
    std::string strLine;
    while (std::getline(status, strLine)) {
        if (strLine.rfind("VmHWM:", 0) != 0)
            continue;
        const long long nKilobytes = std::stoll(strLine.substr(6));
        LogMessage(strLabel);
        CString strText;
        CStringUtils::Format(strText, _T("PeakWorkingSetSize: %I64d"), nKilobytes * 1024);
        LogMessage(strText);
        return;
    }
}

HCURSOR CSolvantricApp::LoadAppCursor(UINT nId)
{
    return LoadCursorW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(nId));
}

// Rebuilds both maps from the subfolders of Symbols. The first line of readme.txt, the folder name
// and a slash form the address prefix: "abc/" in the folder Birds gives "abc/Birds/". One map
// leads from prefix to folder, the other back.
void CSolvantricApp::LoadCustomSymbolFolders(const CString& strDocumentPath)
{
    m_CustomSymbolFolderByAddress.RemoveAll();
    m_CustomSymbolAddressByFolder.RemoveAll();
    bool bToldMissingReadme = false;
    CFileFind finder;
    BOOL bMore = finder.FindFile(LocalAppDataFolder() + _T("/Solvantric/Symbols/*.*"));
    while (bMore) {
        // Loads the entry that the code below examines and tells whether another follows, so the
        // last entry is still handled after a FALSE.
        bMore = finder.FindNextFile();
        if (!finder.IsDirectory() || finder.GetFileName().Left(1) == _T("."))
            continue;
        const CString strFolder = finder.GetFilePath();
        CString strFirstLine;
        bool bRead = false;
        if (!CFileUtils::PathIsMissing(strFolder + _T("/readme.txt"))) {
            CTextFileRead readme(strFolder + _T("/readme.txt"), CTextFileBase::ENCODING_UTF8);
            bRead = readme.ReadLine(strFirstLine) && !strFirstLine.IsEmpty();
        }
        if (bRead) {
            const CString strPrefix = strFirstLine + finder.GetFileName() + _T("/");
            m_CustomSymbolFolderByAddress.SetAt(strPrefix, strFolder);
            m_CustomSymbolAddressByFolder.SetAt(strFolder, strPrefix);
            continue;
        }
        // One message is enough for a whole scan; further folders without a usable first line are
        // passed over.
        if (bToldMissingReadme)
            continue;
        bToldMissingReadme = true;
        CString strMessage;
        CStringUtils::Format(strMessage,
                             _T("The custom waypoint symbol folder \"%s\" is missing the readme.txt file, which is ")
                             _T("required.  Instructions for correcting this problem will appear in your Web browser ")
                             _T("after you click OK.  Restart this program once you have created readme.txt in the ")
                             _T("custom symbol folder."),
                             strFolder);
        LogValue(strMessage, 0);
        AfxMessageBox(strMessage, MB_OK);
        LaunchLink(strFolder, strDocumentPath);
        if (RequireWebSite())
            ShellOpen(GetWebSiteAddress() + _T("/tutorials/creating-custom-map-symbols-and-markers-with-halvistor.asp"),
                      SW_SHOW);
    }
    // Set even when no folder was found, so the two getters do not scan again and repeat the
    // message at each call.
    m_bCustomSymbolsLoaded = true;
}

CMapStringToString& CSolvantricApp::GetCustomSymbolAddressByFolder(const CString& strDocumentPath)
{
    if (!m_bCustomSymbolsLoaded)
        LoadCustomSymbolFolders(strDocumentPath);
    return m_CustomSymbolAddressByFolder;
}

CMapStringToString& CSolvantricApp::GetCustomSymbolFolderByAddress(const CString& strDocumentPath)
{
    if (!m_bCustomSymbolsLoaded)
        LoadCustomSymbolFolders(strDocumentPath);
    return m_CustomSymbolFolderByAddress;
}

// The cache keeps the returned pointer, so a caller must not delete it. A failed load is not
// remembered: the next request tries the file again.
Gdiplus::Bitmap* CSolvantricApp::GetCachedBitmap(const CString& strPath)
{
    void* pCached = nullptr;
    if (m_imageCache.Lookup(strPath, pCached))
        return static_cast<Gdiplus::Bitmap*>(pCached);
    // The loader reads the file and closes it again, so a cached picture never holds its file.
    std::unique_ptr<Gdiplus::Bitmap> pBitmap(CFileUtils::LoadBitmapFromFile(strPath));
    if (!pBitmap)
        return nullptr;
    // Ownership is given up only once the map holds the pointer; if SetAt throws, the bitmap is
    // still freed.
    m_imageCache.SetAt(strPath, pBitmap.get());
    return pBitmap.release();
}

void CSolvantricApp::SetActivePointRecord(double dLatitude, double dLongitude, double dElevation)
{
    m_dActivePointLatitude = dLatitude;
    m_dActivePointLongitude = dLongitude;
    m_dActivePointElevation = dElevation;
}

void CSolvantricApp::SetCurrentObject(CDocument* pDoc, const CGeoObject* pObject)
{
    m_pCurrentObjectDocument = pDoc;
    // The id is kept, not the address, so the object may be deleted later; 0 stands for no object.
    m_nCurrentObjectId = pObject ? pObject->GetId() : 0;
}
