// Garmin units and phone apps over MTP: files found on the device are copied into a private
// work folder and read from there; GPX files are written there and copied onto the device.
#include "receivers/GarminMTP.h"

#include "controls/DlgSelect.h"
#include "controls/ProgressBar.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "receivers/GarminMassStorage.h"
#include "win/WinFile.h"
#include "wpd/PortableDevices.h"

namespace {

constexpr char kSource[] = "src/receivers/GarminMTP";
// WPD gives the root object of a device this id; both recursive searches start from it.
constexpr TCHAR kDeviceObject[] = _T("DEVICE");
constexpr TCHAR kBusyText[] = _T("Your MTP device is busy: another program, such as the desktop's MTP service, holds "
                                 "it. Unmount the device in the file manager and try again.");

// The static is created at first use. While it holds no function, MTP_OpenDevice shows its own
// dialog.
MTPDeviceChooser& Chooser()
{
    static MTPDeviceChooser chooser;
    return chooser;
}

CString Lower(CString strText)
{
    strText.MakeLower();
    return strText;
}

// The first component of a "\"-separated path, lower-cased; the rest stays in strPath.
CString TakeFirstComponent(CString& strPath)
{
    // "MyTracks\gpx" returns "mytracks" and leaves "gpx"; a second call returns "gpx" and leaves
    // an empty path. The searches take that empty rest as the sign that the last component has
    // been matched.
    const int nAt = strPath.Find(_T('\\'));
    CString strFirst = nAt < 0 ? strPath : strPath.Left(nAt);
    strPath = nAt < 0 ? CString() : strPath.Mid(nAt + 1);
    return Lower(strFirst);
}

// The name must already be lower-cased, as the comparison is exact. The list has to name each
// level on the way down, storages included, because the scan enters a folder only if its own name
// passes.
bool InGarminFilter(const CString& strLowerName, bool bIncludeArchive)
{
    for (LPCTSTR pszName : {_T("internal storage"), _T("primary"), _T("garmin"), _T("gpx"), _T("activity"),
                            _T("courses"), _T("location")})
        if (strLowerName == pszName)
            return true;
    return bIncludeArchive && strLowerName == _T("archive");
}

bool IsPhone(CGPSReceiver* pReceiver)
{
    const uint32_t nFamily = pReceiver ? pReceiver->GetModelFamily() : 0;
    return nFamily == GPS_FAMILY_ANDROID || nFamily == GPS_FAMILY_APPLE;
}

// The fixed folders of the phone apps; the first that the device has is used.
std::vector<CString> AppFolders(const CString& strName, bool bSending)
{
    // The order matters: a later folder is tried only when the earlier one was not found on the
    // device.
    if (strName == _T("Android OsmAnd"))
        return {_T("Android\\data\\net.osmand.plus\\files\\tracks\\rec"),
                _T("Android\\data\\net.osmand\\files\\tracks\\rec")};
    if (strName == _T("Android MyTracks"))
        return {_T("MyTracks\\gpx")};
    if (strName == _T("Android GPSLogger"))
        return {_T("Android\\data\\com.mendhak.gpslogger\\files")};
    // For an app without a fixed folder, "*" lets the scan enter every folder, while sending needs
    // one definite target.
    return {bSending ? _T("Download") : _T("*")};
}

CString FolderMessage(CGPSReceiver* pReceiver, const CString& strFolder)
{
    CString strText;
    if (IsPhone(pReceiver))
        CStringUtils::Format(strText,
                             _T("Could not locate folder %s on your phone. %s may not be installed on this phone."),
                             strFolder, pReceiver->GetDisplayName());
    else
        CStringUtils::Format(strText, _T("Could not locate folder %s on your MTP device."), strFolder);
    return strText;
}

void ProgressText(CProgressBar* pProgress, const CString& strText)
{
    if (pProgress)
        pProgress->SetText(strText);
}

} // namespace

// No device: a unit on a volume switches the receiver to files, else the not-connected text.
static bool ReportNoMTPDevice(CGarmin* pGarmin, LPCTSTR pszCommand, CString& strError, CString& strHelpPage)
{
    // The result is false either way, so the callers can return it directly. When the unit is
    // found on a volume, strError keeps what that check put there.
    if (!pGarmin->MTPCheckIfInMassStorageMode(strError)) {
        CGPSReceiver* pReceiver = pGarmin->GetGPSReceiver();
        CStringUtils::Format(strHelpPage, _T("garmin-mtp-not-connected.asp?type=err&gps=%s&cmd=%s"),
                             pReceiver ? pReceiver->GetDisplayName() : CString(), CString(pszCommand));
        // The old text is copied first, because Format writes to the same string it would
        // otherwise be reading from.
        const CString strBefore = strError;
        CStringUtils::Format(strError, _T("No Garmin GPS devices appear to be connected to your computer.\r\n%s"),
                             strBefore);
    }
    return false;
}

// The previous chooser comes back through the swap, so a caller can put it back afterwards.
MTPDeviceChooser SetMTPDeviceChooser(MTPDeviceChooser chooser)
{
    std::swap(Chooser(), chooser);
    return chooser;
}

// Hands out the folder the copies go to, making it if needed. strFolder stays empty on failure,
// and strError then holds the reason.
bool MTP_WorkFolder(CString& strFolder, CString& strError)
{
    strFolder.Empty();
    TCHAR szTemp[MAX_PATH + 1] = {};
    // Without the per-user temporary folder the copies would land wherever the program was
    // started: the transfer fails instead.
    if (GetTempPath(MAX_PATH, szTemp) == 0 || szTemp[0] == 0) {
        CStringUtils::FormatResource(strError, 3714, GetWindowsErrorText(GetLastErrorCode()));
        return false;
    }
    const CString strWork = CString(szTemp) + _T("Solvantric MTP");
    if (!CFileUtils::FolderExists(strWork) && !CreateDirectory(strWork, nullptr)) {
        // The error code is fetched at once, since the folder check that follows may overwrite it.
        const DWORD dwError = GetLastErrorCode();
        // Another transfer may have made it meanwhile.
        if (!CFileUtils::FolderExists(strWork)) {
            CStringUtils::FormatResource(strError, 3714, strWork + _T(": ") + GetWindowsErrorText(dwError));
            return false;
        }
    }
    strFolder = strWork;
    return true;
}

// The object id in front keeps files of the same name from different device folders apart. Object
// "o1:2.3" named "track.gpx" becomes "o123_track.gpx": without dots in the id, the only extension
// is that of the name.
CString MTP_LocalName(const CString& strObjectId, const CString& strName)
{
    CString strId = strObjectId;
    strId.Remove(_T(':'));
    strId.Remove(_T('\\'));
    strId.Remove(_T('.'));
    CString strValid = CStringUtils::MakeValidFileName(strName);
    strValid.Replace(_T("/"), _T(""));
    // A name that is empty or means a folder is replaced by the id alone.
    if (strValid.IsEmpty() || strValid == _T(".") || strValid == _T(".."))
        return strId;
    return strId + _T("_") + strValid;
}

// Returns null when there is no device, when none is accepted and when the choice is cancelled;
// the callers treat all of these as no device connected.
std::unique_ptr<CWpdDevice> MTP_OpenDevice(bool bGarminOnly)
{
    const std::vector<WpdDeviceInfo> devices = WpdListDevices();
    if (devices.empty())
        return nullptr;
    std::vector<size_t> accepted;
    CStringList items;
    for (size_t i = 0; i < devices.size(); ++i) {
        const WpdDeviceInfo& device = devices[i];
        CString strLine;
        CStringUtils::Format(strLine, _T("USB device %d: %s %s using %s protocol. %s"), static_cast<int>(i),
                             device.strManufacturer, device.strFriendlyName, device.strProtocol, device.strId);
        LogMessage(strLine);
        if (device.strProtocol.Find(_T("MTP")) < 0)
            continue;
        const CString strItem = device.strManufacturer + _T(" ") + device.strFriendlyName;
        // accepted and items grow together, so that a position in the list shown to the user is
        // also a position in accepted.
        if (!bGarminOnly || device.strId.Find(_T("vid_091e")) >= 0) {
            accepted.push_back(i);
            items.AddTail(strItem);
        } else {
            CStringUtils::Format(strLine,
                                 _T("Found MTP device %s, but this does not appear to be a Garmin device (USB vid is "
                                    "different)"),
                                 strItem);
            LogMessage(strLine);
        }
    }
    if (accepted.empty()) {
        LogMessage(_T("No matching MTP devices found!"));
        return nullptr;
    }
    size_t nChosen = accepted.front();
    // With a single accepted device nobody is asked.
    if (accepted.size() > 1) {
        int nIndex = 0;
        if (Chooser())
            nIndex = Chooser()(items);
        else {
            CDlgSelect dlg(&items, 2312, &nIndex, _T("cmd-receive-from-gps.asp"), nullptr);
            if (dlg.DoModal() != IDOK)
                nIndex = -1;
        }
        // Catches the -1 of a cancelled dialog as well as any index a chooser returns beyond the
        // list.
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= accepted.size()) {
            LogMessage(_T("Multiple MTP devices found, user cancelled selection!"));
            return nullptr;
        }
        // Turns the list position back into a device index: if devices 1 and 2 were accepted,
        // choosing position 1 opens device 2.
        nChosen = accepted[static_cast<size_t>(nIndex)];
    }
    CString strLine;
    CStringUtils::Format(strLine, _T("Opening USB device %d using MTP... %s"), static_cast<int>(nChosen),
                         devices[nChosen].strId);
    LogMessage(strLine);
    std::unique_ptr<CWpdDevice> pDevice;
    const HRESULT hr = WpdOpenDevice(devices[nChosen].strId, pDevice);
    if (FAILED(hr))
        ReportFailedHResult(hr, kSource, __LINE__);
    return pDevice;
}

// Walks the tree depth first and appends each match to objectIds and localPaths, which stay
// parallel. The result is false only when the device is busy, and the lists may then be partly
// filled; other errors just end that branch. strFolderPath is passed by value, so every level uses
// up its own component and siblings start from the same rest.
bool MTP_RecursiveScanDevice(bool bIncludeArchive, CProgressBar* pProgress, CString strIndent,
                             const CString& strFragment, const CString& strLocalFolder, CStringArray& objectIds,
                             CStringArray& localPaths, const CString& strObjectId, CWpdDevice& device, bool bGarminMode,
                             CString strFolderPath, double dNewerThan, bool& bFolderReached, int nDepth)
{
    strIndent += _T(" ");
    WpdObjectInfo info;
    const HRESULT hrInfo = device.GetInfo(strObjectId, info);
    if (hrInfo == WPD_E_BUSY)
        return false;
    // An object without a name or without readable info is still entered; otherwise a nameless
    // root would end the scan at once.
    bool bEnter = true;
    if (SUCCEEDED(hrInfo) && !info.strName.IsEmpty()) {
        if (info.bFolder) {
            bEnter = false;
            const CString strLower = Lower(info.strName);
            if (bGarminMode)
                bEnter = InGarminFilter(strLower, bIncludeArchive);
            else if (info.bStorage)
                bEnter = true; // the phone's storages lie above the app's folders
            else if (strFolderPath == _T("*")) {
                bEnter = true;
                bFolderReached = true;
            } else {
                // For "MyTracks\gpx" the folder MyTracks leaves "gpx" for its children, and the
                // folder gpx leaves nothing, so the target is reached. Subfolders of the target
                // are compared with an empty component and therefore not entered.
                const CString strFirst = TakeFirstComponent(strFolderPath);
                if (strLower == strFirst) {
                    bEnter = true;
                    if (strFolderPath.IsEmpty())
                        bFolderReached = true;
                }
            }
            if (bEnter) {
                CString strLine;
                CStringUtils::Format(strLine, _T("%s%s"), strIndent, info.strName);
                LogMessage(strLine);
            }
            ProgressText(pProgress, _T("Scanning ") + info.strName + _T("..."));
        }
        // The match is case-sensitive and does not ask whether the target folder has been reached,
        // so files lying on the way down are listed too. The receive code clears the lists when
        // the folder was not found.
        if (info.strName.Find(strFragment) >= 0) {
            CString strLocalPath, strError;
            if (!CStringUtils::BuildFilePath(strLocalFolder, MTP_LocalName(strObjectId, info.strName), strLocalPath,
                                             strError))
                LogMessage(_T("Passed over a device file whose name gives no local file: ") + info.strName);
            else if (dNewerThan == 0 || info.dModified > dNewerThan) {
                ProgressText(pProgress, _T("Found ") + info.strName);
                objectIds.Add(strObjectId);
                localPaths.Add(strLocalPath);
            } else
                ProgressText(pProgress, _T("Skipping old file ") + info.strName);
        }
    }
    // The object itself has been dealt with by now; the depth limit only stops the descent below
    // it.
    if (!bEnter || nDepth >= kMTPMaxDepth)
        return true;
    std::vector<CString> children;
    const HRESULT hr = device.GetChildren(strObjectId, children);
    if (hr == WPD_E_BUSY)
        return false;
    // A folder that cannot be listed counts as empty, so that one failing folder does not end the
    // whole scan.
    if (FAILED(hr))
        return true;
    for (const CString& strChild : children)
        if (!MTP_RecursiveScanDevice(bIncludeArchive, pProgress, strIndent, strFragment, strLocalFolder, objectIds,
                                     localPaths, strChild, device, bGarminMode, strFolderPath, dNewerThan,
                                     bFolderReached, nDepth + 1))
            return false;
    return true;
}

// Returns the id of the first match, or an empty string. Two things match: an object whose name is
// strTargetName, at any level the search enters, and the folder at the end of strFolderPath.
CString MTP_RecursiveFindFileOnDevice(CString strIndent, CString& strTargetName, const CString& strObjectId,
                                      CWpdDevice& device, bool bGarminMode, CString strFolderPath, int nDepth)
{
    WpdObjectInfo info;
    bool bEnter = true;
    if (SUCCEEDED(device.GetInfo(strObjectId, info)) && !info.strName.IsEmpty()) {
        if (info.strName.CompareNoCase(strTargetName) == 0)
            return strObjectId;
        bEnter = false;
        const CString strLower = Lower(info.strName);
        // Storages are entered without using up a path component, since the folder path begins
        // below them.
        if ((bGarminMode && (strLower == _T("internal storage") || strLower == _T("primary"))) ||
            (!bGarminMode && info.bStorage))
            bEnter = true;
        else {
            const CString strFirst = TakeFirstComponent(strFolderPath);
            if (strLower == strFirst) {
                // The last component has been matched, so this folder is the one looked for.
                if (strFolderPath.IsEmpty())
                    return strObjectId;
                bEnter = true;
                // From here on the target is the rest of the path: for "Garmin\GPX" it is "GPX"
                // once Garmin is entered. strTargetName is a reference, so the change also reaches
                // the caller and the siblings searched later.
                strTargetName = strFolderPath;
            }
        }
    }
    if (!bEnter || nDepth >= kMTPMaxDepth)
        return CString();
    std::vector<CString> children;
    const HRESULT hr = device.GetChildren(strObjectId, children);
    if (hr == WPD_E_BUSY) {
        ReportFatalError(static_cast<DWORD>(hr), kSource, __LINE__,
                         CString(_T("MTP_RecursiveFindFileOnDevice: EnumObjects ERROR_BUSY\r\n")) + kBusyText);
        return CString();
    }
    if (FAILED(hr))
        return CString();
    strIndent += _T(" ");
    for (const CString& strChild : children) {
        const CString strFound = MTP_RecursiveFindFileOnDevice(strIndent, strTargetName, strChild, device, bGarminMode,
                                                               strFolderPath, nDepth + 1);
        if (!strFound.IsEmpty())
            return strFound;
    }
    return CString();
}

namespace {

HRESULT CopyFromDevice(const CString& strObjectId, CWpdDevice& device, const CString& strLocalPath, LONGLONG nMostBytes)
{
    // A copy left by an earlier run in the private work folder goes first; the new one is
    // then created exclusively.
    DeleteFile(strLocalPath);
    const HRESULT hr = device.ReadToFile(strObjectId, strLocalPath, nMostBytes);
    if (hr == WPD_E_BUSY) {
        ReportFatalError(static_cast<DWORD>(hr), kSource, __LINE__,
                         CString(_T("MTP_TransferFromDevice: Read ERROR_BUSY\r\n")) + kBusyText);
        return hr;
    }
    if (FAILED(hr)) {
        LogMessage(_T("MTP_TransferFromDevice: GetStream Failed"));
        // A partial copy must not stay behind under the name of a complete one.
        DeleteFile(strLocalPath);
    }
    return hr;
}

// The unit's description into the work folder. One larger than any unit's is refused by the
// size the device gives, before a byte is copied, and the copy stops at that bound, as a
// mounted unit's is refused unread.
HRESULT CopyDescription(const CString& strObjectId, CWpdDevice& device, const CString& strLocalPath,
                        const CString& strUnit, CString& strError)
{
    WpdObjectInfo info;
    // If the info cannot be read this check is passed over, and the bound given to the copy below
    // still holds.
    if (SUCCEEDED(device.GetInfo(strObjectId, info)) && info.nSize > kMostDescriptionBytes) {
        CString strSize;
        strSize.Format(_T("%lld"), static_cast<long long>(info.nSize));
        CStringUtils::FormatResource(strError, 3712, strUnit, strSize);
        LogMessage(strError);
        return WPD_E_TOO_LARGE;
    }
    const HRESULT hr = CopyFromDevice(strObjectId, device, strLocalPath, kMostDescriptionBytes);
    // strError is filled only for a description that is too large. Callers return at once on
    // WPD_E_TOO_LARGE and word other failures themselves.
    if (hr == WPD_E_TOO_LARGE) {
        CString strSize;
        strSize.Format(_T("%lld"), kMostDescriptionBytes);
        CStringUtils::FormatResource(strError, 3713, strUnit, strSize);
        LogMessage(strError);
    }
    return hr;
}

} // namespace

bool MTP_TransferFromDevice(const CString& strObjectId, CWpdDevice& device, const CString& strLocalPath)
{
    return SUCCEEDED(CopyFromDevice(strObjectId, device, strLocalPath, -1));
}

// Copies the files one by one and goes on after a failure. Afterwards both arrays hold only the
// files that arrived: if the second of three fails, the first and third remain, strFailed names
// the second and the result is false. The caller can then import whatever is left in localPaths.
bool MTP_TransferFilesFromDevice(CStringArray& objectIds, CStringArray& localPaths, CProgressBar* pProgress,
                                 CWpdDevice& device, CString& strFailed)
{
    CString strLine;
    CStringUtils::Format(strLine, _T("Found %d files to read..."), static_cast<int>(localPaths.GetSize()));
    LogMessage(strLine);
    ProgressText(pProgress, strLine);
    if (pProgress)
        pProgress->SetRange(0, static_cast<int>(localPaths.GetSize()), 1);
    bool bAll = true;
    CStringArray keptIds, keptPaths;
    for (INT_PTR i = 0; i < localPaths.GetSize(); ++i) {
        try {
            CStringUtils::Format(strLine, _T("Transferring %s to %s..."), objectIds[i], localPaths[i]);
            LogMessage(strLine);
            if (pProgress) {
                pProgress->SetText(strLine);
                pProgress->SetPos(static_cast<int>(i));
            }
            if (MTP_TransferFromDevice(objectIds[i], device, localPaths[i])) {
                keptIds.Add(objectIds[i]);
                keptPaths.Add(localPaths[i]);
            } else {
                bAll = false;
                if (!strFailed.IsEmpty())
                    strFailed += _T(", ");
                strFailed += CStringUtils::GetFileName(localPaths[i]);
            }
        } catch (CException* e) {
            ReportExceptionA(0, kSource, __LINE__, "MTP_TransferFilesFromDevice", e);
            e->Delete();
            bAll = false;
            break;
        }
    }
    // The arrays are replaced only after the loop, which still needs the original indexes.
    objectIds.Copy(keptIds);
    localPaths.Copy(keptPaths);
    return bAll;
}

// ---- The driver's MTP transfers -------------------------------------------------------------

bool CGarmin::GPSSendViaMTP(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                            CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError,
                            CString& strHelpPage)
{
    CWaitCursor wait;
    const CString strName = m_pReceiver ? m_pReceiver->GetDisplayName() : CString();
    const bool bGarmin = m_pReceiver && m_pReceiver->IsGarmin();
    try {
        // For a Garmin receiver only devices with the matching USB vendor id are accepted; for
        // phones any MTP device will do.
        std::unique_ptr<CWpdDevice> pDevice = MTP_OpenDevice(bGarmin);
        if (!pDevice)
            return ReportNoMTPDevice(this, _T("send-to-gps"), strError, strHelpPage);
        CString strWork;
        if (!MTP_WorkFolder(strWork, strError))
            return false;
        std::vector<CString> folders;
        if (bGarmin) {
            CStringArray ids, paths;
            bool bReached = false;
            // An age of 0 finds the description however old it is. The bool result only tells busy
            // from not busy; whether a description exists is seen from ids.
            if (!MTP_RecursiveScanDevice(false, nullptr, CString(), _T("GarminDevice.xml"), strWork, ids, paths,
                                         kDeviceObject, *pDevice, true, CString(), 0, bReached)) {
                strError = kBusyText;
                return false;
            }
            CString strFolder;
            if (!ids.IsEmpty()) {
                LogMessage(_T("Downloading GarminDevice.xml..."));
                const HRESULT hr = CopyDescription(ids[0], *pDevice, paths[0], strName, strError);
                // CopyDescription has already set strError for this case. Any other failed copy
                // leaves strFolder empty and the send goes on.
                if (hr == WPD_E_TOO_LARGE)
                    return false;
                if (SUCCEEDED(hr)) {
                    GarminDeviceDescription description;
                    ParseGarminDeviceXML(CString(), paths[0], description, strError);
                    strFolder = description.GPXInputFolder;
                    DeleteFile(paths[0]);
                }
            }
            // An empty folder is added too, so folders.front() below always exists. The search
            // then has only the name GPX to go by.
            folders.push_back(strFolder);
        } else
            folders = AppFolders(strName, true);
        CString strFolderId;
        for (const CString& strFolder : folders) {
            // Set afresh for each folder, because the search may overwrite it.
            CString strTarget = _T("GPX");
            strFolderId =
                MTP_RecursiveFindFileOnDevice(CString(), strTarget, kDeviceObject, *pDevice, bGarmin, strFolder);
            if (!strFolderId.IsEmpty())
                break;
        }
        if (strFolderId.IsEmpty()) {
            strError = FolderMessage(m_pReceiver, folders.front());
            return false;
        }
        CString strLine;
        CStringUtils::Format(strLine, _T("MTP writing to %s, object %s"), folders.front(), strFolderId);
        LogMessage(strLine);
        std::vector<CString> written;
        // The files are first written in full to the work folder, and written lists them so that
        // they can be removed on every path below.
        const bool bWritten =
            WriteGPXFiles(strWork, _T("gpx"), pDoc, pWaypoints, pRoutes, pTracks, pGeocaches, strError, &written);
        if (!bWritten) {
            // A send cut short part way puts nothing on the device.
            for (const CString& strLocal : written)
                DeleteFile(strLocal);
            return false;
        }
        bool bUploaded = true;
        for (const CString& strLocal : written) {
            LogMessage(_T("Writing ") + strLocal + _T("..."));
            // One failed upload does not stop the others. strError keeps the text of the last
            // failure, and the result is false if any file failed.
            const HRESULT hr = pDevice->CreateFromFile(strFolderId, CStringUtils::GetFileName(strLocal), strLocal);
            if (FAILED(hr)) {
                bUploaded = false;
                CStringUtils::Format(strError, _T("%s could not be written to your %s."),
                                     CStringUtils::GetFileName(strLocal), strName);
                if (hr == WPD_E_BUSY)
                    strError += CString(_T("\r\n")) + kBusyText;
            }
            // The local copy goes whether or not the upload succeeded.
            DeleteFile(strLocal);
        }
        LogValue(_T("Finished writing to MTP device. Number of files written:"), static_cast<DWORD>(written.size()));
        return bUploaded;
    } catch (CException* e) {
        CStringUtils::Format(strError, _T("An exception occurred while writing to your Garmin over MTP. %s"),
                             GarminExceptionText(e));
        // An MFC exception caught by pointer belongs to the handler and has to be deleted here.
        e->Delete();
    }
    return false;
}

bool CGarmin::GPSReceiveViaMTP(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError, CString& strHelpPage)
{
    CWaitCursor wait;
    const CString strName = m_pReceiver ? m_pReceiver->GetDisplayName() : CString();
    const bool bGarmin = m_pReceiver && m_pReceiver->IsGarmin();
    try {
        std::unique_ptr<CWpdDevice> pDevice = MTP_OpenDevice(bGarmin);
        if (!pDevice)
            return ReportNoMTPDevice(this, _T("receive-from-gps"), strError, strHelpPage);
        std::unique_ptr<CProgressBar> pProgress;
        // Without a status bar the pointer stays null, which the scan and transfer functions
        // accept.
        if (CProgressBar::GetStatusBar())
            pProgress = std::make_unique<CProgressBar>(_T("Reading from your MTP device..."));
        CString strWork;
        if (!MTP_WorkFolder(strWork, strError))
            return false;
        bool bResult = true;
        CStringArray ids, paths;
        if (!bGarmin) {
            bool bReached = false;
            CString strReachedFolder;
            // The first folder that exists ends the search, even if it holds no GPX file.
            for (const CString& strFolder : AppFolders(strName, false)) {
                if (!MTP_RecursiveScanDevice(options.bSavedTracks, pProgress.get(), CString(), _T(".gpx"), strWork, ids,
                                             paths, kDeviceObject, *pDevice, false, strFolder, options.dNewerThan,
                                             bReached)) {
                    strError = kBusyText;
                    return false;
                }
                if (bReached)
                    break;
                // Matching files seen on the way to a missing folder are dropped before the next
                // folder is tried.
                ids.RemoveAll();
                paths.RemoveAll();
            }
            // Only a missing folder is an error; one that exists but is empty leads to an import
            // of no files.
            if (!bReached) {
                strError = FolderMessage(m_pReceiver, AppFolders(strName, false).front());
                return false;
            }
            CString strFailed;
            // A failed copy makes the result false but does not end the receive: the files that
            // did arrive are still imported below.
            bResult = MTP_TransferFilesFromDevice(ids, paths, pProgress.get(), *pDevice, strFailed);
            if (!bResult)
                CStringUtils::Format(strError, _T("These files could not be copied from your %s: %s"), strName,
                                     strFailed);
            LogMessage(_T("Finished reading from your MTP device."));
        } else {
            bool bReached = false;
            // The description is read whatever its age: only data files are skipped as old,
            // or "only new" would never find anything after the first receive.
            if (!MTP_RecursiveScanDevice(false, nullptr, CString(), _T("GarminDevice.xml"), strWork, ids, paths,
                                         kDeviceObject, *pDevice, true, CString(), 0, bReached)) {
                strError = kBusyText;
                return false;
            }
            if (!ids.IsEmpty()) {
                LogMessage(_T("Downloading GarminDevice.xml..."));
                CString strLine;
                CStringUtils::Format(strLine, _T("Transferring %s to %s..."), ids[0], paths[0]);
                LogMessage(strLine);
                // Copied out of the array because paths is emptied before the data files are
                // scanned.
                const CString strDescription = paths[0];
                GarminDeviceDescription description;
                const HRESULT hr = CopyDescription(ids[0], *pDevice, strDescription, strName, strError);
                if (hr == WPD_E_TOO_LARGE)
                    return false;
                if (FAILED(hr)) {
                    CStringUtils::Format(strError, _T("GarminDevice.xml could not be copied from your %s."), strName);
                    return false;
                }
                ParseGarminDeviceXML(CString(), strDescription, description, strError);
                DeleteFile(strDescription);
                // The scans below append to these lists, so the description has to leave them
                // first, or it would be transferred and imported like a track file.
                ids.RemoveAll();
                paths.RemoveAll();
                // The description only decides whether GPX files are looked for at all. Which
                // folders are entered is settled by the scan's built-in name list, where
                // options.bSavedTracks adds the archive folder. bReached plays no part here, as
                // the Garmin mode never sets it.
                if (!description.GPXSaved.IsEmpty() &&
                    !MTP_RecursiveScanDevice(options.bSavedTracks, pProgress.get(), CString(), _T(".gpx"), strWork, ids,
                                             paths, kDeviceObject, *pDevice, true, CString(), options.dNewerThan,
                                             bReached))
                    bResult = false;
                // The FIT files are added behind the GPX files in the same lists, so one transfer
                // and one import loop serve both kinds.
                if (bResult && !description.FITActivity.IsEmpty() &&
                    !MTP_RecursiveScanDevice(options.bSavedTracks, pProgress.get(), CString(), _T(".fit"), strWork, ids,
                                             paths, kDeviceObject, *pDevice, true, CString(), options.dNewerThan,
                                             bReached))
                    bResult = false;
                if (!bResult) {
                    strError = kBusyText;
                    return false;
                }
                LogMessage(_T("Finished reading from your Garmin MTP device."));
                CString strFailed;
                bResult = MTP_TransferFilesFromDevice(ids, paths, pProgress.get(), *pDevice, strFailed);
                if (!bResult)
                    CStringUtils::Format(strError, _T("These files could not be copied from your %s: %s"), strName,
                                         strFailed);
            }
        }
        pProgress.reset();
        CString strLine;
        CStringUtils::Format(strLine, _T("Importing %d files..."), static_cast<int>(paths.GetSize()));
        LogMessage(strLine);
        for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
            const CString& strLocal = paths[i];
            LogMessage(_T("Importing ") + strLocal + _T("..."));
            CString strImportError;
            bool bImported = false;
            // The kind is told from the local path, which keeps the device file's extension;
            // whatever is not FIT goes to the GPX loader.
            if (strLocal.Find(_T(".fit")) >= 0)
                bImported = CTerraDoc::ImportFITFile(pDoc, options.bGeocaches, options.bWaypoints, options.bRoutes,
                                                     options.bTracks, strLocal, options.nToken, strImportError);
            else
                bImported =
                    pDoc->LoadGPXFile(options.bGeocaches, options.bWaypoints, options.bRoutes, options.bTracks, true,
                                      strLocal, false, true, true, options.nToken, strImportError, strHelpPage);
            // A file that fails does not stop the rest. strError ends up with the last import
            // failure, replacing an earlier text about files that could not be copied.
            if (!bImported) {
                bResult = false;
                strError = strImportError;
            }
            // The copy is removed whether or not it could be imported, so nothing piles up in the
            // work folder.
            DeleteFile(strLocal);
        }
        LogValue(_T("Finished reading from MTP device. Number of files read:"), static_cast<DWORD>(paths.GetSize()));
        LogMessage(_T("Finished reading from your Garmin MTP device."));
        // False can therefore mean a partial receive: the document may already contain data from
        // the files that worked.
        return bResult;
    } catch (CException* e) {
        CStringUtils::Format(strError, _T("An exception occurred while reading from your Garmin over MTP. %s"),
                             GarminExceptionText(e));
        e->Delete();
    }
    return false;
}
