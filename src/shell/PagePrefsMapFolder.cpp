// The Map Folder preference page.
#include "shell/PagePrefsMapFolder.h"

#include "shell/SolvantricApp.h"

namespace {

// Turns the folder chosen on the page into the one to store. On saving, DoDataExchange has
// ExchangeFolder read the choice, cuts it with MapFolderOf and then calls StoreFolder, in that
// order, so the uncut choice is not what gets stored.
constexpr LPCTSTR kImageFilesFolder = _T("Solvantric Image Files");

CPropertyPage* CreateMapFolderPage()
{
    return new CPagePrefsMapFolder;
}

} // namespace

CPagePrefsMapFolder::CPagePrefsMapFolder()
    : CPagePrefsGenericFolder(2116, 2116, 2222, _T("Storage"), _T("Map Folder"), _T("dlg-map-folder.asp"))
{}

CString CPagePrefsMapFolder::MapFolderOf(const CString& strChosen)
{
    // Only a whole folder name counts: "/data/MySolvantric Image Files" is a folder of its own.
    for (int nAt = strChosen.Find(kImageFilesFolder); nAt >= 0; nAt = strChosen.Find(kImageFilesFolder, nAt + 1)) {
        // "/data/Solvantric Image Files/a" matches at 6 with a slash at 5, so the first 6
        // characters, "/data/", are returned.
        if (nAt > 0 && strChosen[nAt - 1] == _T('/'))
            return strChosen.Left(nAt);
    }
    return strChosen;
}

void CPagePrefsMapFolder::Register()
{
    CSolvantricApp::SetMapFolderPageFactory(&CreateMapFolderPage);
}

void CPagePrefsMapFolder::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    ExchangeFolder(pDX);
    if (pDX->m_bSaveAndValidate) {
        m_strFolder = MapFolderOf(m_strFolder);
        StoreFolder();
    }
}
