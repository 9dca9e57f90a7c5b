// Saving a document: choosing between its own path and the save dialog, and writing the
// document or chosen lists of it as GPX.
#include "document/TerraDoc.h"

#include "afx/AfxFileDialog.h"
#include "document/TerraDocPrivate.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinFile.h"
#include "win/WinPath.h"
#include "win/WinShell.h"

using namespace MSXML2;

namespace {

// Saves a document as GPX, either to the path it already has or to one picked in the save dialog.
// DoSave makes that choice from the path's state. SaveDocument and SaveDocumentAs then share the
// same tail: WriteGPXFile passes the document's own lists to WriteGPXLists, which hands them to
// the application's StoreGPX. Failures travel back as a text in strError, and the callers report
// it. The modified flag is cleared and the path changed only after a successful write, so a failed
// or cancelled save leaves the document marked as it was.
const char kSaveSourceFile[] = "TerraDocSave";
constexpr int kCommandSave = 5593;
constexpr UINT IDS_GPX_FILTER = 1360;
constexpr UINT IDS_FILTER_END = 1392;

void NoteSaveCommand()
{
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->GetMessageLog().AddLastCommandHelp(_T("The Save command"), _T("cmd-save.asp"));
}

// The closing separator keeps a later prefix test from matching a sibling folder whose name merely
// begins the same way. An empty folder stays empty, so callers can still recognise a failed
// lookup.
CString FolderWithSeparator(CString strFolder)
{
    if (!strFolder.IsEmpty() && strFolder.Right(1) != _T("/"))
        strFolder += _T("/");
    return strFolder;
}

CString ProgramFolder()
{
    TCHAR szPath[MAX_PATH] = {};
    if (GetModuleFileName(nullptr, szPath, MAX_PATH) == 0)
        return CString();
    return FolderWithSeparator(CStringUtils::GetFolder(szPath));
}

// Where the program lives, or a folder of the system that the user may not write: a file
// there is saved elsewhere.
bool IsInProtectedFolder(const CString& strPath)
{
    const CString strProgram = ProgramFolder();
    // An empty program folder has to be ruled out first: Left(0) of a path equals the empty
    // string, so every path would count as protected.
    if (!strProgram.IsEmpty() && strPath.Left(strProgram.GetLength()) == strProgram)
        return true;
    const DWORD dwFolder = GetFileAttributes(CStringUtils::GetFolder(strPath));
    return dwFolder != INVALID_FILE_ATTRIBUTES && (dwFolder & FILE_ATTRIBUTE_READONLY) != 0;
}

// Gives a proposal for the dialog, not a finished path. The documents folder is created if it is
// absent, and when it can't be found or the joined path doesn't fit the buffer, the bare title is
// returned.
CString InDocumentsFolder(const CString& strTitle)
{
    TCHAR szFolder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, szFolder)) ||
        !PathAppend(szFolder, strTitle))
        return strTitle;
    return szFolder;
}

} // namespace

BOOL CTerraDoc::DoSave(LPCTSTR lpszPathName, BOOL bReplace)
{
    // A null path becomes an empty string here, which is how a request without a path reaches the
    // dialog branch below.
    const CString strPath = lpszPathName;
    LogValueA("Saving File", static_cast<DWORD>(bReplace));
    LogValue(strPath, static_cast<DWORD>(bReplace));
    if (!bReplace)
        return FALSE;
    // With no path given, the dialog starts from the document's current path, or from its title if
    // it has never had one.
    if (strPath.IsEmpty())
        return SaveDocumentAs(GetPathName().IsEmpty() ? GetTitle() : GetPathName());
    // Also the answer for a file that is gone: every bit is set.
    if (GetFileAttributes(strPath) & FILE_ATTRIBUTE_READONLY)
        return SaveDocumentAs(GetTitle());
    if (IsInProtectedFolder(strPath))
        return SaveDocumentAs(InDocumentsFolder(GetTitle()));
    CString strExtension = CStringUtils::GetFileExtension(strPath);
    strExtension.MakeLower();
    // Only GPX is written, so a document opened from another format goes through the dialog
    // instead of having its source file overwritten. Lower-casing first lets ".GPX" count as GPX.
    return strExtension == _T(".gpx") ? SaveDocument(strPath) : SaveDocumentAs(strPath);
}

bool CTerraDoc::SaveDocument(const CString& strPath)
{
    NoteSaveCommand();
    CString strError;
    if (!WriteGPXFile(strPath, strError)) {
        if (CSolvantricApp* pApp = GetDocumentApp())
            pApp->ReportCommandError(kCommandSave, strError, CString());
        return false;
    }
    // These follow the write because a failure must leave the document modified and under its old
    // path. TRUE also puts the path in the recent file list.
    SetModified(false);
    SetPathName(strPath, TRUE);
    IncrementUsageCounter(_T("Save"));
    return true;
}

bool CTerraDoc::SaveDocumentAs(const CString& strProposed)
{
    // Declared outside the try so that the handler can name the file. It is still empty if the
    // exception comes before a file is chosen.
    CString strChosen;
    try {
        NoteSaveCommand();
        // The extension is cut off, and the dialog's default extension supplies it again. For
        // "trips/day.gpx" nName is 6 and nDot is 9, so the proposal is "trips/day".
        const int nName = strProposed.ReverseFind(_T('/')) + 1;
        const int nDot = strProposed.ReverseFind(_T('.'));
        const CString strFileName = nDot >= nName ? strProposed.Left(nDot) : CString();
        // The dialog counts its filters from 1, hence the default. The choice is stored again only
        // after the user confirms.
        const int nFilterIndex = GetSettingInt(_T("Save"), _T("Filetype"), 1);
        CString strFilter, strEnd;
        CStringUtils::LoadString(__LINE__, strFilter, IDS_GPX_FILTER);
        CStringUtils::LoadString(__LINE__, strEnd, IDS_FILTER_END);
        strFilter += strEnd;
        CFileDialog dialog(FALSE, _T(".gpx"), strFileName, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, strFilter, nullptr,
                           0, TRUE);
        dialog.m_ofn.nFilterIndex = static_cast<DWORD>(nFilterIndex);
        if (dialog.DoModal() != IDOK)
            return false;
        strChosen = dialog.GetPathName();
        SetSettingInt(_T("Save"), _T("Filetype"), static_cast<int>(dialog.m_ofn.nFilterIndex));
        CString strError;
        if (!WriteGPXFile(strChosen, strError)) {
            ReportCommandError(kCommandSave, strError, CString());
            return false;
        }
        SetModified(false);
        SetPathName(strChosen, TRUE);
        return true;
    } catch (CException* e) {
        // Read before anything else in the handler, since the formatting calls below could replace
        // the thread's last error.
        const DWORD dwError = GetLastErrorCode();
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while saving %s.  Error %d"), strChosen,
                             static_cast<int>(dwError));
        ReportException(dwError, kSaveSourceFile, __LINE__, strMessage, e);
        e->Delete();
        return false;
    }
}

bool CTerraDoc::WriteGPXFile(const CString& strPath, CString& strError)
{
    return WriteGPXLists(false, strPath, m_pWaypointList, m_pRouteList, m_pTrackList, m_pShapeList, m_pNoteList,
                         m_pPhotoList, m_pGeocacheList, strError);
}

// Each list is a separate argument so that a caller can write a selection instead of the whole
// document. Exceptions don't leave this method: both handlers turn them into strError and a false
// result.
bool CTerraDoc::WriteGPXLists(bool bGPX10, const CString& strPath, CWaypointList* pWaypoints, CRouteList* pRoutes,
                              CTrackList* pTracks, CShapeList* pShapes, CNoteList* pNotes, CPhotoList* pPhotos,
                              CGeocacheList* pGeocaches, CString& strError)
{
    bool bOk = false;
    try {
        const CString strFolder = CStringUtils::GetFolder(strPath);
        if (!CFileUtils::FolderExists(strFolder)) {
            CStringUtils::Format(strError,
                                 _T("Could not save %s. Could not locate the parent directory or drive.  Error %d."),
                                 strPath, static_cast<int>(GetLastErrorCode()));
            return false;
        }
        CString strBaseFolder, strBaseUrl;
        // By default the writer gets the target folder and the document's base URL. With the
        // "Absolute Path" setting on, both strings stay empty.
        if (GetSettingInt(_T("GPX"), _T("Absolute Path"), 0) == 0) {
            strBaseFolder = strFolder;
            strBaseUrl = m_fileInfo.m_strBaseUrl;
        }
        CSolvantricApp* pApp = GetDocumentApp();
        // The writer belongs to the application object, which every run makes first.
        if (!pApp && ReportAssertion(0, 0, kSaveSourceFile, __LINE__))
            return false;
        IXMLDOMDocument2Ptr pXmlDoc;
        bOk = pApp->StoreGPX(strPath, pXmlDoc, strBaseFolder, strBaseUrl, bGPX10, &m_fileInfo, pWaypoints, pRoutes,
                             pTracks, pShapes, pNotes, pPhotos, pGeocaches, this, false, strError);
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bOk, strError, kSaveSourceFile, __LINE__);
        bOk = false;
    } catch (CException* e) {
        FormatExceptionText(e, bOk, strError, kSaveSourceFile, __LINE__);
        e->Delete();
        bOk = false;
    }
    return bOk;
}

void CTerraDoc::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    // Save stays available even for an unmodified document.
    pCmdUI->Enable(TRUE);
}
