// Photos in the document: Add Photos, adding JPEG files with geotagging by the tracks' times,
// files dropped on the map, the quick edit of a photo column and the photo viewer's actions.

#include "afx/AfxFile.h"
#include "afx/AfxFileDialog.h"
#include "controls/DlgGenericGetText.h"
#include "controls/ProgressBar.h"
#include "document/TerraDoc.h"
#include "document/TerraDocPrivate.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/TimeUtils.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/WinError.h"
#include "win/WinFile.h"
#include "win/WinSystem.h"
#include "win/WinTime.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Serves as the transaction's command, as the command errors are reported under, and as the string
// resource that labels the progress bar.
constexpr int kCommandAddPhotos = 5720;
constexpr int kCommandImport = 4729;
constexpr int kCommandQuickEditPhoto = 5667;
constexpr int kCommandEditPhoto = 4808;
constexpr int kCommandDeletePhoto = 4807;
// Posted to the main frame once photos have been handled; no transaction is opened under it.
constexpr UINT kCommandPhotoList = 4593;
constexpr UINT kMessageSendCommand = 0x8002;
const TCHAR kGeotagStatusTimestamp[] = _T("GPS Timestamp\nTimestamp match with GPS tracklog.");

// Judges by the extension alone, without opening the file. Lowering the case lets "A.JPG" pass
// like "a.jpg".
bool IsJpegPath(const CString& strPath)
{
    CString strExtension = CStringUtils::GetFileExtension(strPath);
    strExtension.MakeLower();
    return strExtension == _T(".jpg") || strExtension == _T(".jpeg");
}

// Both paths return the dialog's result, so a caller can compare it with IDOK whether or not there
// is an application object.
INT_PTR ShowDocumentDialog(CDialog& dlg)
{
    CSolvantricApp* pApp = GetDocumentApp();
    return pApp != nullptr ? pApp->DoServiceDialog(dlg) : dlg.DoModal();
}

// The typed list: a carriage return (with the line feed after it) or a lone line feed ends a
// line; a line in double quotes is taken without them; empty lines stay.
void SplitTypedLines(const CString& strText, CStringArray& lines)
{
    lines.RemoveAll();
    CString strLine;
    const int nLength = strText.GetLength();
    // Runs one step past the last character, so the final line is added even without a line end.
    // "a\r\nb" gives "a" and "b"; "a\n" gives "a" and an empty line.
    for (int i = 0; i <= nLength; ++i) {
        const TCHAR c = i < nLength ? strText[i] : 0;
        if (i < nLength && c != _T('\r') && c != _T('\n')) {
            strLine += c;
            continue;
        }
        // The length test keeps a line holding a single quote mark from being taken as both the
        // opening and the closing one.
        if (strLine.GetLength() >= 2 && strLine[0] == _T('"') && strLine[strLine.GetLength() - 1] == _T('"'))
            strLine = strLine.Mid(1, strLine.GetLength() - 2);
        lines.Add(strLine);
        strLine.Empty();
        // Skips the line feed of a pair, which would otherwise add an empty line after each typed
        // one.
        if (c == _T('\r') && i + 1 < nLength && strText[i + 1] == _T('\n'))
            ++i;
    }
}

bool CopyToFreeName(const CString& strSource, CString& strTarget, CString& strError)
{
    // strTarget goes in as the wanted name and comes out as the name used, so the wanted one is
    // kept for the error text. When the failure is that the file exists, the message names the
    // path first asked for.
    const CString strFirst = strTarget;
    DWORD dwError = 0;
    if (CPhoto::CopyToFreeName(strSource, strTarget, dwError))
        return true;
    CStringUtils::Format(strError, _T("Failed to copy %s to %s. Error %d"), strSource,
                         dwError == ERROR_FILE_EXISTS ? strFirst : strTarget, static_cast<int>(dwError));
    return false;
}

// The camera's clock runs in this computer's zone, with the daylight saving of the day the
// photo was taken.
double CameraTimeToUTC(double dLocalTime)
{
    FILETIME ftLocal{};
    UnixTimeToFileTime(dLocalTime, ftLocal);
    SYSTEMTIME stLocal{}, stUtc{};
    // A null zone means the computer's current one. In a zone one hour ahead of UTC with summer
    // time, 14:00 in July becomes 12:00 and 14:00 in January becomes 13:00. If a conversion fails,
    // 1e25 is returned, and AddPhotoFiles tests the result with IsNoValue before it searches the
    // tracks.
    if (!FileTimeToSystemTime(&ftLocal, &stLocal) || !TzSpecificLocalTimeToSystemTime(nullptr, &stLocal, &stUtc))
        return 1e25;
    return SystemTimeToUnixTime(stUtc);
}

// The folder picker starts here. Without a HOME variable it starts at the root.
CString HomeFolder()
{
    const char* pszHome = std::getenv("HOME");
    return pszHome != nullptr ? AfxUtf8ToString(pszHome) : CString(_T("/"));
}

} // namespace

// Gathers paths in one of two ways, from a typed list when Shift is held or else from the file
// dialog, and hands them to AddPhotoFiles. Photos on removable media can first be copied to a
// folder the user picks.
void CTerraDoc::OnAddPhotos()
{
    bool bSuccess = true;
    CString strError;
    try {
        CStringList paths;
        if (GetKeyState(VK_SHIFT) < 0) {
            CString strPrompt;
            strPrompt.LoadString(2971);
            CString strText;
            CDlgGenericGetTextBig dlg(2972, &strPrompt, &strText, _T("photos.asp?type=dlg&anchor=add"), nullptr);
            if (ShowDocumentDialog(dlg) == IDOK && !strText.IsEmpty()) {
                CStringArray lines;
                SplitTypedLines(strText, lines);
                for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
                    CString strLine = lines[i];
                    // Relative names are completed from the document's base. Empty lines go into
                    // the list unchanged, and AddPhotoFiles passes over them because they have no
                    // JPEG extension.
                    if (!strLine.IsEmpty() && strLine[0] != _T('/'))
                        strLine = CStringUtils::MakeAbsolutePath(strLine, m_fileInfo.m_strBaseUrl);
                    paths.AddTail(strLine);
                }
                // True doesn't mean success here: it says that at least one photo came without a
                // position of its own.
                if (AddPhotoFiles(paths))
                    if (CSolvantricApp* pApp = GetDocumentApp())
                        pApp->ShowPhotoViewer(true);
            }
        } else {
            CString strFilter, strEnd;
            strFilter.LoadString(6036);
            strEnd.LoadString(1392);
            strFilter += strEnd;
            CString strTitle;
            strTitle.LoadString(1671);
            // The string carries an ampersand, which a window title would show as a plain
            // character.
            strTitle.Remove(_T('&'));
            CFileDialog dlg(TRUE, nullptr, nullptr,
                            OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                                OFN_ENABLESIZING,
                            strFilter, nullptr, 0, TRUE);
            dlg.m_ofn.lpstrTitle = strTitle;
            dlg.m_ofn.nFilterIndex = 1;
            if (dlg.DoModal() == IDOK) {
                // Once a folder has been chosen, it serves for the rest of the selection. If the
                // picker is cancelled the flag stays false, so the next photo on removable media
                // asks again.
                bool bHaveFolder = false;
                CString strFolder;
                for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) {
                    const CString strPath = dlg.GetNextPathName(pos);
                    if (IsOnRemovableMedia(strPath)) {
                        if (!bHaveFolder) {
                            const CString strHome = HomeFolder();
                            CFolderPickerDialog picker(strHome);
                            picker.m_ofn.lpstrTitle = _T("Select a folder on your hard drive to store your photos");
                            if (picker.DoModal() == IDOK) {
                                strFolder = picker.GetFolderPath();
                                bHaveFolder = true;
                            }
                        }
                        if (bHaveFolder) {
                            bSuccess = bSuccess && CStringUtils::ValidateFolder(strFolder);
                            CString strTarget;
                            if (bSuccess)
                                bSuccess = CStringUtils::BuildFilePath(strFolder, CStringUtils::GetFileName(strPath),
                                                                       strTarget, strError);
                            if (!bSuccess) {
                                ReportFatalError(GetLastError(), __FILE__, __LINE__, strError);
                                continue;
                            }
                            if (!CopyToFreeName(strPath, strTarget, strError)) {
                                bSuccess = false;
                                continue;
                            }
                            // The copy may have ended under another name than the one built above,
                            // so the list takes strTarget as CopyToFreeName left it.
                            paths.AddTail(strTarget);
                            continue;
                        }
                    }
                    // Reached by files that aren't on removable media, and by those that are when
                    // the user picked no folder: these are added from where they lie.
                    paths.AddTail(strPath);
                }
            }
            AddPhotoFiles(paths);
        }
        if (!bSuccess)
            ReportCommandError(kCommandAddPhotos, strError, CString());
    } catch (CInternalErrorException*) {
        // Caught ahead of the general handler so that an internal error travels on to the caller
        // instead of being reported and dropped here.
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, "src/document/TerraDocPhotos", __LINE__, "CTerraDoc::OnAddPhotos", e);
        // MFC exceptions caught by pointer must be deleted by the handler that ends them.
        e->Delete();
    }
}

// Sorts each JPEG three ways: with its own position it is added as it is; without one it is placed
// by a track that covers its time; failing that it is left out and named in a message. Paths of
// other types are skipped without a word. The result is true if any loaded photo lacked its own
// position, even if a track then placed it.
bool CTerraDoc::AddPhotoFiles(CStringList& paths, CPoint, int)
{
    CString strLabel;
    strLabel.LoadString(kCommandAddPhotos);
    auto pProgress = std::make_unique<CProgressBar>(strLabel, 100, 100, FALSE, 0);
    const int nPaths = static_cast<int>(paths.GetCount());
    bool bResult = true;
    bool bAnyWithoutPosition = false;
    CString strError;
    CStringList uncovered;
    {
        // The inner block ends the transaction before errors are reported and the photo list
        // command is posted.
        CCommandTransaction transaction(this, kCommandAddPhotos, true);
        const int nToken = transaction.GetToken();
        CString strProgressFormat, strKind;
        strProgressFormat.LoadString(2723);
        strKind.LoadString(2085);
        int n = 0;
        for (POSITION pos = paths.GetHeadPosition(); pos != nullptr; ++n) {
            const CString strPath = paths.GetNext(pos);
            if (IsJpegPath(strPath)) {
                // The photo is owned here until release() hands it to PhotoAdd. One that fails to
                // load or can't be placed is deleted at the end of its turn.
                auto pPhoto = std::make_unique<CPhoto>(strPath);
                if (!pPhoto->LoadPhoto(this, m_fileInfo.m_strBaseDirectory, strError)) {
                    // A file that can't be loaded makes the result of the run a failure, but the
                    // remaining files are still tried.
                    bResult = false;
                } else if (pPhoto->m_bHasLocation) {
                    PhotoAdd(__LINE__, pPhoto.release(), nToken);
                } else {
                    bAnyWithoutPosition = true;
                    bool bPlaced = false;
                    double dLatitude = 0.0, dLongitude = 0.0;
                    // A photo with no time taken can't be matched to a track and goes straight to
                    // the uncovered ones.
                    if (!IsNoValue(pPhoto->m_dTakenTime)) {
                        const double dUtc = CameraTimeToUTC(pPhoto->m_dTakenTime);
                        // Tracks are tried in list order and the first that covers the time wins.
                        // If two tracks both cover 10:15, the photo gets its point from the
                        // earlier one in the list. A time that couldn't be converted ends the loop
                        // before the first track.
                        for (POSITION posTrack = m_pTrackList->GetHeadPosition();
                             posTrack != nullptr && !bPlaced && !IsNoValue(dUtc);)
                            bPlaced = m_pTrackList->GetNext(posTrack)->GetTimestampInterpolatedPoint(
                                dUtc, &dLatitude, &dLongitude, nullptr, nullptr, nullptr);
                    }
                    if (bPlaced) {
                        if (!pPhoto->SetLocation(this, 0, dLatitude, dLongitude, strError))
                            bResult = false;
                        pPhoto->m_bHasLocation = true;
                        pPhoto->m_strGeotagStatus = kGeotagStatusTimestamp;
                        pPhoto->m_nChanged = 1;
                        PhotoAdd(__LINE__, pPhoto.release(), nToken);
                    } else {
                        // Only the file name is kept, for the message below; the photo itself
                        // isn't added.
                        uncovered.AddTail(CStringUtils::GetFileName(strPath));
                    }
                }
            }
            CString strProgress;
            CStringUtils::Format(strProgress, strProgressFormat, strKind, n, nPaths);
            pProgress->SetText(strProgress);
            pProgress->SetPos(n);
        }
    }
    if (!bResult)
        ReportCommandError(kCommandAddPhotos, strError, CString());
    // Uncovered photos don't count as failures and leave bResult alone, so they get a message of
    // their own. It gives their number, then one file name per line.
    if (!uncovered.IsEmpty()) {
        CString strMessage;
        CStringUtils::Format(strMessage,
                             uncovered.GetCount() == 1
                                 ? _T("%d photo was not added: it has no position, and no track covers the time it ")
                                   _T("was taken.")
                                 : _T("%d photos were not added: they have no position, and no track covers the time ")
                                   _T("they were taken."),
                             static_cast<int>(uncovered.GetCount()));
        for (POSITION pos = uncovered.GetHeadPosition(); pos != nullptr;)
            strMessage += _T("\r\n") + uncovered.GetNext(pos);
        ReportCommandError(kCommandAddPhotos, strMessage, CString());
    }
    // Done whatever the outcome above, even when no photo was added.
    if (CShellServices* pServices = GetShellServices())
        pServices->PostToMainFrame(kMessageSendCommand, kCommandPhotoList, 0);
    return bAnyWithoutPosition;
}

// Imports other files as it meets them but holds the JPEGs back for a single AddPhotoFiles call at
// the end. A track file dropped together with photos is thus imported first, and its times can
// place them.
void CTerraDoc::AddDroppedPhotos(HDROP hDrop, CPoint, int)
{
    CStringList photoPaths;
    // The index 0xFFFFFFFF asks for the number of dropped items instead of a name.
    const UINT nItems = DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < nItems; ++i) {
        // With no buffer the call returns the length without the closing null, hence the extra
        // character in the buffer and in the size passed next.
        const UINT nLength = DragQueryFile(hDrop, i, nullptr, 0);
        std::u16string buffer(static_cast<size_t>(nLength) + 1, u'\0');
        DragQueryFile(hDrop, i, buffer.data(), nLength + 1);
        const CString strPath(buffer.c_str());
        const DWORD dwAttributes = GetFileAttributes(strPath);
        // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a failed lookup
        // would pass for a folder. Such a path is treated as a file.
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            CFileFind finder;
            // A folder is read one level deep and only for its JPEGs: subfolders aren't entered,
            // and other files in it aren't imported.
            BOOL bMore = finder.FindFile(strPath + _T("/*.*"));
            while (bMore) {
                // CFileFind needs this call before the details of a file can be read, the first
                // one included. It returns false on the last file, which is still handled in this
                // turn.
                bMore = finder.FindNextFile();
                if (!finder.IsDirectory() && IsJpegPath(finder.GetFileName()))
                    AddDroppedFile(finder.GetFilePath(), photoPaths);
            }
            finder.Close();
        } else {
            AddDroppedFile(strPath, photoPaths);
        }
    }
    // Frees the drop handle, so it has to follow the last DragQueryFile.
    DragFinish(hDrop);
    if (!photoPaths.IsEmpty())
        AddPhotoFiles(photoPaths);
}

// Either queues a photo for later or imports the file at once in its own transaction. An ordinary
// exception is reported with the path and ends here, so the caller goes on with the next dropped
// file.
void CTerraDoc::AddDroppedFile(const CString& strPath, CStringList& photoPaths)
{
    try {
        if (IsJpegPath(strPath)) {
            photoPaths.AddTail(strPath);
            return;
        }
        if (!CSolvantricMDIFrameWnd::ValidatePathname(strPath))
            return;
        // The import reports its own failures, under the Import command.
        CCommandTransaction transaction(this, kCommandImport);
        ImportDroppedFile(this, strPath, transaction.GetToken());
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("An error occurred while opening the dropped files.\r\n%s"), strPath);
        ReportException(0, "src/document/TerraDocPhotos", __LINE__, strMessage, e);
        e->Delete();
    }
}

void CTerraDoc::OnShowPhotoViewer()
{
    // The setting is written even if there is no application object to show the viewer.
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 1);
    if (CSolvantricApp* pApp = GetDocumentApp())
        pApp->ShowPhotoViewer(true);
}

// Sets one column to the same text in each photo of the list. A null list is nothing to do and
// returns true; a null entry is logged and makes the result false, while the other photos are
// still changed.
bool CTerraDoc::PhotoQuickEditColumn(CPhotoList* pPhotos, int nColumn, const CString& strText)
{
    bool bResult = true;
    CString strError;
    {
        CCommandTransaction transaction(this, kCommandQuickEditPhoto);
        const int nToken = transaction.GetToken();
        for (POSITION pos = pPhotos != nullptr ? pPhotos->GetHeadPosition() : nullptr; pos != nullptr;) {
            CPhoto* pPhoto = pPhotos->GetNext(pos);
            if (pPhoto == nullptr) {
                strError.LoadString(2779);
                LogErrorValue(strError, 0, "src/document/TerraDocPhotos", __LINE__);
                bResult = false;
                continue;
            }
            // Must come before SetStr, so that the undo point records the photo with its old text.
            UndoPointModifyPhoto(__LINE__, pPhoto, nToken);
            pPhoto->SetStr(this, nToken, nColumn, strText);
        }
    }
    if (!bResult)
        ReportCommandError(kCommandQuickEditPhoto, strError, CString());
    return bResult;
}

// Handles the viewer's buttons by number: 0 shows the photo, 1 goes to the previous one, 2 to the
// next, 4 edits and 5 deletes. Other numbers do nothing. Stepping ends in a call with action 0,
// and deleting begins with a call with action 2.
void CTerraDoc::PhotoViewerAction(CPhoto* pPhoto, int nAction)
{
    if (pPhoto == nullptr)
        return;
    switch (nAction) {
    case 0: {
        CPhotoList photos;
        photos.AddTail(pPhoto);
        CWaypointList waypoints;
        // A waypoint id of 0 means the photo isn't tied to one. A waypoint that is found is shown
        // on the map with the photo, but isn't passed to the list view.
        if (pPhoto->GetWaypointId() != 0)
            if (CWaypoint* pWaypoint = WaypointGetById(pPhoto->GetWaypointId()))
                waypoints.AddTail(pWaypoint);
        ViewInList(nullptr, nullptr, nullptr, nullptr, nullptr, &photos, nullptr, false);
        ViewOnMap(&waypoints, nullptr, nullptr, nullptr, nullptr, &photos, nullptr, false);
        if (CSolvantricApp* pApp = GetDocumentApp())
            pApp->ShowPhotoInViewer(this, pPhoto->GetId());
        break;
    }
    case 1:
    case 2: {
        // The photo is found by its path, ignoring case, and the first match counts. If it isn't
        // in the array, the step does nothing.
        int nRow = -1;
        for (int i = 0; i < m_nPhotoArrayCount && nRow < 0; ++i)
            if (m_photoArray[i]->m_strPath.CompareNoCase(pPhoto->m_strPath) == 0)
                nRow = i;
        if (nRow < 0)
            break;
        // Steps wrap around at both ends. With five photos in rows 0 to 4, previous from row 0
        // gives 4 and next from row 4 gives 0; with a single photo both lead back to it.
        const int nNext = nAction == 1 ? (nRow == 0 ? m_nPhotoArrayCount - 1 : nRow - 1)
                                       : (nRow == m_nPhotoArrayCount - 1 ? 0 : nRow + 1);
        PhotoViewerAction(m_photoArray[nNext], 0);
        break;
    }
    case 4: {
        CCommandTransaction transaction(this, kCommandEditPhoto);
        // Taken before the dialog opens, so the undo point holds the photo as it was before the
        // edit.
        UndoPointModifyPhoto(__LINE__, pPhoto, transaction.GetToken());
        pPhoto->Edit(this, transaction.GetToken());
        break;
    }
    case 5: {
        // The viewer has to move on while the photo is still in the array, because the next row is
        // found from its own. After the deletion there would be no row to start from.
        PhotoViewerAction(pPhoto, 2);
        CCommandTransaction transaction(this, kCommandDeletePhoto);
        CPhotoList photos;
        photos.AddTail(pPhoto);
        PhotoDeleteList(&photos, transaction.GetToken());
        break;
    }
    default:
        break;
    }
}
