// The map folder that holds the tile cache: made when missing, another one chosen when it
// cannot be used.
#include "afx/AfxPropSheet.h"
#include "afx/AfxWnd.h"
#include "controls/DlgGenericMessage.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricPropertyPage.h"
#include "win/WinError.h"
#include "win/WinFile.h"
#include "win/WinShell.h"

#include <memory>

namespace {

constexpr UINT kMsgUpdateAllDocuments = 0x800B;
constexpr DWORD kNoApplyNow = 0x80;
// Filled by SetMapFolderPageFactory. While it is null, ChooseMapFolder logs a message and fails,
// so the factory must be registered before a folder can be chosen.
CPropertyPage* (*g_pfnCreateMapFolderPage)() = nullptr;

CString ReadMapFolderSetting()
{
    return GetPreferenceProfile()->GetProfileString(_T("Storage"), _T("Map Folder"), CString());
}

// Every missing level is made, as mkdir -p does; an existing folder is success.
bool CreateFolderPath(const CString& strFolder)
{
    // Makes each level in turn, then the whole path: "/a/b" gives "/a" at i = 2 and "/a/b" at i =
    // 4. Starting at 1 passes over the leading slash. A failure on an upper level is ignored,
    // since the last level and the final existence test decide the result.
    for (int i = 1; i <= strFolder.GetLength(); ++i) {
        if (i < strFolder.GetLength() && strFolder[i] != _T('/'))
            continue;
        const CString strLevel = strFolder.Left(i);
        if (!CreateDirectoryW(strLevel, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            i == strFolder.GetLength())
            return false;
    }
    return CFileUtils::FileExists(strFolder);
}

enum class FolderCheck
{
    Usable,
    AccessDenied
};

// Usable means no more than that access was not denied. The result of making a missing folder is
// dropped here; EnsureMapFolder learns of a failure when it tests the image folder afterwards.
FolderCheck CheckFolder(const CString& strFolder)
{
    if (CFileUtils::PathIsMissing(strFolder)) {
        // The error code belongs to the PathIsMissing call just above, so no other call may come
        // between the two.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return FolderCheck::AccessDenied;
        CreateFolderPath(strFolder);
    }
    return FolderCheck::Usable;
}

} // namespace

CString GetDefaultMapFolder()
{
    TCHAR szFolder[MAX_PATH] = {};
    SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, szFolder);
    return CString(szFolder) + _T("/Solvantric/Map Folder");
}

void CSolvantricApp::SetMapFolderPageFactory(CPropertyPage* (*pfnCreatePage)())
{
    g_pfnCreateMapFolderPage = pfnCreatePage;
}

// Loops until the map folder and its image subfolder are both there. After a new choice the loop
// starts over, so the setting is read again and passes the same checks.
bool CSolvantricApp::EnsureMapFolder()
{
    for (;;) {
        CString strFolder = ReadMapFolderSetting();
        if (strFolder.IsEmpty()) {
            strFolder = GetDefaultMapFolder();
            GetPreferences().SetSettingString(_T("Storage"), _T("Map Folder"), strFolder);
            if (!CreateFolderPath(strFolder)) {
                ChooseMapFolder();
                continue;
            }
        }
        // Drops one trailing slash, so "/maps/" becomes "/maps" and the image path gets no double
        // slash; a lone "/" is kept.
        if (strFolder.GetLength() > 1 && strFolder[strFolder.GetLength() - 1] == _T('/'))
            strFolder = strFolder.Left(strFolder.GetLength() - 1);

        bool bAgain = false;
        const CString strImages = strFolder + _T("/Solvantric Image Files");
        for (const CString& strCheck : {strFolder, strImages}) {
            if (CheckFolder(strCheck) != FolderCheck::AccessDenied)
                continue;
            CString strText;
            CStringUtils::LoadString(__LINE__, strText, 1324);
            strText.Replace(_T("%1"), strCheck);
            CDlgGenericError dlg(2590, strText, 34, _T("err-map-retrieval.asp?type=err&anchor=access_denied"), nullptr,
                                 2404);
            DoServiceDialog(dlg);
            if (!ChooseMapFolder())
                return false;
            bAgain = true;
            break;
        }
        if (bAgain)
            continue;
        if (!CFileUtils::PathIsMissing(strImages))
            return true;
        if (!ChooseMapFolder())
            return false;
    }
}

bool CSolvantricApp::ChooseMapFolder()
{
    const CString strBefore = ReadMapFolderSetting();
    if (!g_pfnCreateMapFolderPage) {
        LogMessage(_T("The Map Folder page is not available."));
        return false;
    }
    INT_PTR nResult = IDCANCEL;
    {
        CSolvantricPropertySheet sheet(2116);
        sheet.m_psh.dwFlags |= kNoApplyNow;
        // The page stays owned here, as AddPage gets only a raw pointer, so it has to live until
        // DoModal returns. The block destroys page and sheet before EnsureMapFolder can open
        // another sheet.
        std::unique_ptr<CPropertyPage> pPage(g_pfnCreateMapFolderPage());
        sheet.AddPage(pPage.get());
        nResult = sheet.DoModal();
    }
    if (nResult == IDOK) {
        if (CWnd* pMainWnd = m_pMainWnd)
            pMainWnd->PostMessage(kMsgUpdateAllDocuments, 1, 0);
        // A changed setting is checked at once through EnsureMapFolder, which may call back into
        // this method; an unchanged one counts as success.
        return ReadMapFolderSetting() != strBefore ? EnsureMapFolder() : true;
    }
    return nResult != IDCANCEL;
}

bool CSolvantricApp::EnsureMapFolderSetting()
{
    if (ReadMapFolderSetting().IsEmpty() && !ChooseMapFolder())
        return false;
    // Read again because the page can be confirmed with the setting still empty.
    return !ReadMapFolderSetting().IsEmpty();
}
