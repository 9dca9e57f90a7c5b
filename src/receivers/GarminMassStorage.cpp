// Garmin units in mass-storage mode: the device description, the volume search, and the GPX,
// TCX and FIT files read from and written to the unit's folders.
#include "receivers/GarminMassStorage.h"

#include "controls/DlgGenericGetText.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/FileReplace.h"
#include "foundation/FileUtils.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "foundation/XMLUtils.h"
#include "geodesy/TimeUtils.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "shell/SolvantricApp.h"
#include "win/WinFile.h"
#include "win/WinShellLink.h"
#include "win/WinTime.h"
#include "win/WinVolumes.h"

#include <sys/stat.h>

#ifndef QUORVEL_SUPPORT_EMAIL
#define QUORVEL_SUPPORT_EMAIL ""
#endif

namespace {

constexpr char kSource[] = "src/receivers/GarminMassStorage";
constexpr TCHAR kDescriptionFile[] = _T("Garmin/GarminDevice.xml");
constexpr TCHAR kInternalStorage[] = _T("Internal Storage");
constexpr TCHAR kNamespaceV2[] = _T("http://www.garmin.com/xmlschemas/GarminDevice/v2");
constexpr TCHAR kNamespaceStem[] = _T("www.garmin.com/xmlschemas/garmindevice/");
constexpr int kColumnGPSName = 3;

GarminDrivePrompt& DrivePrompt()
{
    static GarminDrivePrompt prompt;
    return prompt;
}

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

CString ProgramName()
{
    CWinApp* pApp = AfxGetApp();
    return pApp && pApp->m_pszAppName ? CString(pApp->m_pszAppName) : CString(_T("Quorvel"));
}

CString SupportAddress()
{
    const CString strAddress = AfxUtf8ToString(QUORVEL_SUPPORT_EMAIL);
    return strAddress.IsEmpty() ? CString(_T("the program's support")) : strAddress;
}

CString ReceiverName(CGPSReceiver* pReceiver)
{
    return pReceiver ? pReceiver->GetDisplayName() : CString();
}

bool IsFile(const CString& strPath)
{
    return !strPath.IsEmpty() && CFileUtils::FileExists(strPath);
}

bool IsFolder(const CString& strPath)
{
    return !strPath.IsEmpty() && CFileUtils::FolderExists(strPath);
}

// The description on one volume: at its root, else under "Internal Storage".
CString DescriptionOnVolume(const CString& strRoot)
{
    CString strPath = AfxResolvePathNoCase(strRoot, kDescriptionFile);
    if (IsFile(strPath))
        return strPath;
    strPath = AfxResolvePathNoCase(strRoot, CString(kInternalStorage) + _T("/") + kDescriptionFile);
    return IsFile(strPath) ? strPath : CString();
}

CString FormatByteCount(unsigned long long nBytes)
{
    CString strCount;
    strCount.Format(_T("%llu"), nBytes);
    return strCount;
}

CString WithSlash(const CString& strPath)
{
    return strPath.Right(1) == _T("/") ? strPath : strPath + _T("/");
}

// Where the reader places a path of the description.
struct PathPlacer
{
    CString strRoot;        // empty for a unit on MTP
    bool bInternal = false; // the description lay under "Internal Storage"
    bool bEscaped = false;  // a path left the unit

    CString Place(CString strRelative)
    {
        if (strRoot.IsEmpty()) {
            strRelative.Replace(_T('/'), _T('\\'));
            if (strRelative.Find(_T("..")) >= 0 || strRelative.Left(1) == _T("\\")) {
                bEscaped = true;
                return CString();
            }
            return strRelative;
        }
        CString strPath = AfxResolvePathNoCase(strRoot, strRelative);
        if (strPath.IsEmpty()) {
            bEscaped = true;
            return CString();
        }
        // A unit whose description lies under "Internal Storage" may name its folders from
        // there: a path whose first folder is not at the root is taken from inside.
        AfxStatBuf existing{};
        if (bInternal && AfxStat(strPath, &existing) != 0) {
            CString strFirst = strRelative;
            strFirst.Replace(_T('\\'), _T('/'));
            strFirst.Trim(_T('/'));
            if (strFirst.Find(_T('/')) >= 0)
                strFirst = strFirst.Left(strFirst.Find(_T('/')));
            const CString strAtRoot = AfxResolvePathNoCase(strRoot, strFirst);
            const CString strInside = AfxResolvePathNoCase(strRoot, CString(kInternalStorage) + _T("/") + strRelative);
            const CString strFirstInside =
                AfxResolvePathNoCase(strRoot, CString(kInternalStorage) + _T("/") + strFirst);
            if (AfxStat(strAtRoot, &existing) != 0 && AfxStat(strFirstInside, &existing) == 0)
                strPath = strInside;
        }
        // A folder of the unit that is a link may lead anywhere.
        if (!PathStaysUnder(strRoot, strPath)) {
            bEscaped = true;
            return CString();
        }
        return strPath;
    }
};

bool IsOut(const CString& strDirection)
{
    return strDirection.CompareNoCase(_T("outputfromunit")) == 0 || strDirection.CompareNoCase(_T("inputoutput")) == 0;
}

bool IsIn(const CString& strDirection)
{
    return strDirection.CompareNoCase(_T("inputtounit")) == 0 || strDirection.CompareNoCase(_T("inputoutput")) == 0;
}

CString StampNow()
{
    CString strStamp;
    FormatDateTime(strStamp, GetCurrentUnixTime(), true);
    strStamp.Replace(_T('/'), _T('_'));
    strStamp.Replace(_T(' '), _T('_'));
    strStamp.Replace(_T(':'), _T('_'));
    return strStamp;
}

// Writes the complete file under the first free name: "<title>.<ext>", "<title> (2).<ext>",
// ... The unit's folder may hold anything, links included: nothing there is written through or
// replaced, and the folder must lie within strRoot.
bool WriteUnderFreeName(CTerraDoc* pDoc, const CString& strRoot, const CString& strFolder, const CString& strTitle,
                        const CString& strExtension, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                        CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strPath, CString& strError)
{
    if (!CStringUtils::BuildFilePath(strFolder, strTitle + _T(".") + strExtension, strPath, strError))
        return false;
    CSolvantricApp* pApp = g_pApp;
    if (!pApp) {
        strError = _T("There is no program to write the file.");
        return false;
    }
    CString strBaseFolder, strBaseUrl;
    if (GetSettingInt(_T("GPX"), _T("Absolute Path"), 0) == 0) {
        strBaseFolder = strFolder;
        strBaseUrl = pDoc->GetFileInfo()->m_strBaseUrl;
    }
    std::string bytes;
    {
        MSXML2::IXMLDOMDocument2Ptr pXml;
        if (!pApp->StoreGPX(strPath, pXml, strBaseFolder, strBaseUrl, false, pDoc->GetFileInfo(), pWaypoints, pRoutes,
                            pTracks, nullptr, nullptr, nullptr, pGeocaches, pDoc, false, strError, &bytes))
            return false;
    }
    DWORD dwError = 0;
    const auto name = [&](int nAttempt) {
        CString strName = strTitle + _T(".") + strExtension;
        if (nAttempt > 1)
            strName.Format(_T("%s (%d).%s"), static_cast<LPCTSTR>(strTitle), nAttempt,
                           static_cast<LPCTSTR>(strExtension));
        return strName;
    };
    if (WriteNewFileInFolder(strRoot, strFolder, name, bytes, strPath, dwError))
        return true;
    if (dwError == ERROR_ACCESS_DENIED && !PathStaysUnder(strRoot, strFolder))
        CStringUtils::Format(strError, _T("The path %s leads outside the unit."), strFolder);
    else
        CStringUtils::Format(strError, _T("The file could not be written. %s"), GetWindowsErrorText(dwError));
    return false;
}

CString LineTitle(const CString& strGPSName, const CString& strIdentifier, LPCTSTR pszFallback)
{
    CString strName = CStringUtils::MakeValidFileName(strGPSName.IsEmpty() ? strIdentifier : strGPSName);
    if (strName.IsEmpty())
        strName.Format(_T("%s_%llu"), pszFallback, static_cast<unsigned long long>(GetTickCount64()));
    return strName;
}

// The last-write time of a file in seconds since 1970; 1e25 when it cannot be read, which
// never counts as old.
double FileTime(const CString& strPath)
{
    AfxStatBuf info{};
    if (AfxStat(strPath, &info) != 0)
        return 1e25;
    return static_cast<double>(info.mtime);
}

} // namespace

CString GarminExceptionText(CException* e)
{
    TCHAR szText[1001] = {};
    e->GetErrorMessage(szText, 1000);
    CString strText(szText);
    strText.Replace(_T('_'), _T(' '));
    return strText;
}

GarminDrivePrompt SetGarminDrivePrompt(GarminDrivePrompt prompt)
{
    std::swap(DrivePrompt(), prompt);
    return prompt;
}

// ---- The description and the search ---------------------------------------------------

bool CGarmin::GetPathToGarminDeviceXML(CString& strPath, CString& strDrivesSearched, CString& strRoot)
{
    strPath.Empty();
    strDrivesSearched.Empty();
    strRoot.Empty();
    try {
        for (const AfxVolume& volume : AfxListVolumes()) {
            if (!volume.bRemovable)
                continue;
            if (!strDrivesSearched.IsEmpty())
                strDrivesSearched += _T(", ");
            strDrivesSearched += volume.strRoot + _T(" ") + volume.strLabel;
            const CString strFound = DescriptionOnVolume(volume.strRoot);
            if (!strFound.IsEmpty()) {
                strPath = strFound;
                strRoot = volume.strRoot;
                return true;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSource, __LINE__, "CGarmin::GetPathToGarminDeviceXML", e);
        e->Delete();
    }
    return false;
}

bool CGarmin::ParseGarminDeviceXML(CString strDriveRoot, CString strDescriptionPath,
                                   GarminDeviceDescription& description, CString& strError)
{
    PathPlacer placer;
    placer.strRoot = strDriveRoot;
    if (!strDriveRoot.IsEmpty()) {
        const CString strInside = AfxResolvePathNoCase(strDriveRoot, CString(kInternalStorage) + _T("/"));
        placer.bInternal =
            !strInside.IsEmpty() && strDescriptionPath.Left(strInside.GetLength()).CompareNoCase(strInside) == 0;
    }
    description.GPXCurrent.Empty();
    description.GPXSaved.Empty();
    description.TCX.Empty();
    description.ADM.Empty();
    description.GPXInputFolder.Empty();
    description.FITActivity = placer.Place(_T("GARMIN/ACTIVITY"));
    description.FITCourses = placer.Place(_T("GARMIN/COURSES"));
    description.FITLocations = placer.Place(_T("GARMIN/LOCATION"));
    description.GPXInputExtension = _T("GPX");
    if (placer.bEscaped || (!strDriveRoot.IsEmpty() && !PathStaysUnder(strDriveRoot, strDescriptionPath))) {
        CStringUtils::Format(strError, _T("%s\r\nThe path %s leads outside the unit."), LoadText(2788),
                             placer.bEscaped ? CString(_T("GARMIN")) : strDescriptionPath);
        return false;
    }
    // A unit's own description is a few kilobytes; a device, a pipe or a huge file is damage.
    struct stat info;
    if (::stat(AfxStringToUtf8(strDescriptionPath).c_str(), &info) == 0 &&
        (!S_ISREG(info.st_mode) || info.st_size > kMostDescriptionBytes)) {
        if (S_ISREG(info.st_mode))
            CStringUtils::Format(strError, _T("The file %s is %s bytes long, more than any unit's description."),
                                 strDescriptionPath, FormatByteCount(static_cast<unsigned long long>(info.st_size)));
        else
            CStringUtils::Format(strError, _T("%s is not a file."), strDescriptionPath);
        return false;
    }
    try {
        CString strText;
        {
            CTextFileRead file(strDescriptionPath, CTextFileBase::ENCODING_UTF8);
            file.ReadAll(strText);
        }
        strText.TrimLeft();
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        // A description that cannot be read is a failure, so a receive never reports success
        // after reading nothing of the unit's own folders.
        if (strText.IsEmpty()) {
            strError = LoadText(2788);
            return false;
        }
        if (!CXMLUtils::LoadXMLDocument(strText, strDescriptionPath, pXml, pRoot, strError))
            return false;

        CString strNamespace = kNamespaceV2;
        MSXML2::IXMLDOMSchemaCollectionPtr pNamespaces = pXml->Getnamespaces();
        for (LONG i = 0; pNamespaces && i < pNamespaces->Getlength(); ++i) {
            const CString strURI(pNamespaces->GetnamespaceURI(i).View());
            CString strLower = strURI;
            strLower.MakeLower();
            if (strLower.Find(kNamespaceStem) >= 0)
                strNamespace = strURI;
        }
        const CString strSelection = _T(" xmlns:gd='") + strNamespace + _T("'");
        pXml->setProperty(_T("SelectionNamespaces"), _variant_t(static_cast<LPCTSTR>(strSelection)));

        MSXML2::IXMLDOMNodePtr pDevice = pXml->selectSingleNode(_T("gd:Device"));
        MSXML2::IXMLDOMNodePtr pModel = pDevice ? pDevice->selectSingleNode(_T("gd:Model")) : nullptr;
        if (pModel) {
            CXMLUtils::GetElementString(pModel, _T("gd:Description"), description.Description);
            CXMLUtils::GetElementString(pModel, _T("gd:SoftwareVersion"), description.SoftwareVersion);
        }
        MSXML2::IXMLDOMNodePtr pStorage = pModel ? pDevice->selectSingleNode(_T("gd:MassStorageMode")) : nullptr;
        if (!pStorage) {
            strError = LoadText(2788);
            return false;
        }

        MSXML2::IXMLDOMNodeListPtr pTypes = pStorage->selectNodes(_T("gd:DataType"));
        for (LONG i = 0; i < pTypes->Getlength(); ++i) {
            MSXML2::IXMLDOMNodePtr pType = pTypes->Getitem(i);
            CString strName;
            CXMLUtils::GetElementString(pType, _T("gd:Name"), strName);
            strName.MakeLower();
            const bool bUserData = strName == _T("userdatasync");
            const bool bGPSData = strName == _T("gpsdata");
            const bool bHistory = strName == _T("fitnesshistory");
            const bool bFit4 = strName == _T("fit_type_4");
            const bool bFit6 = strName == _T("fit_type_6");
            const bool bFit8 = strName == _T("fit_type_8");
            if (!bUserData && !bGPSData && !bHistory && !bFit4 && !bFit6 && !bFit8)
                continue;
            MSXML2::IXMLDOMNodeListPtr pFiles = pType->selectNodes(_T("gd:File"));
            for (LONG j = 0; j < pFiles->Getlength(); ++j) {
                MSXML2::IXMLDOMNodePtr pFile = pFiles->Getitem(j);
                CString strDirection;
                CXMLUtils::GetElementString(pFile, _T("gd:TransferDirection"), strDirection);
                MSXML2::IXMLDOMNodePtr pLocation = pFile->selectSingleNode(_T("gd:Location"));
                if (!pLocation)
                    continue;
                CString strPath, strBase, strExtension;
                CXMLUtils::GetElementString(pLocation, _T("gd:Path"), strPath);
                CXMLUtils::GetElementString(pLocation, _T("gd:BaseName"), strBase);
                CXMLUtils::GetElementString(pLocation, _T("gd:FileExtension"), strExtension);
                const CString strFolder = placer.Place(strPath);
                const CString strFile =
                    strBase.IsEmpty() ? strFolder : placer.Place(strPath + _T("/") + strBase + _T(".") + strExtension);
                if (placer.bEscaped) {
                    CStringUtils::Format(strError, _T("%s\r\nThe path %s leads outside the unit."), LoadText(2788),
                                         strPath);
                    return false;
                }
                const bool bGPX = strExtension.CompareNoCase(_T("gpx")) == 0;
                if (IsOut(strDirection)) {
                    if (bUserData && bGPX)
                        description.GPXSaved = strFolder;
                    else if (bGPSData && bGPX)
                        description.GPXCurrent = strFile;
                    else if (bGPSData && strExtension.CompareNoCase(_T("adm")) == 0)
                        description.ADM = strFile;
                    else if (bHistory && strExtension.CompareNoCase(_T("tcx")) == 0)
                        description.TCX = strFile;
                    else if (strExtension.CompareNoCase(_T("fit")) == 0) {
                        if (bFit4)
                            description.FITActivity = strFolder;
                        else if (bFit6)
                            description.FITCourses = strFolder;
                        else if (bFit8)
                            description.FITLocations = strFolder;
                    }
                }
                if (IsIn(strDirection) && bGPX && (bUserData || bGPSData)) {
                    if (bGPSData && description.GPXSaved.IsEmpty())
                        description.GPXSaved = strFolder;
                    description.GPXInputFolder = strFolder;
                    description.GPXInputExtension = strExtension;
                }
            }
        }
        LogMessage(_T("Parsed GarminDevice.xml at ") + strDescriptionPath);
        LogMessage(_T("GPX Current:") + description.GPXCurrent);
        LogMessage(_T("GPX Saved:") + description.GPXSaved);
        LogMessage(_T("TCX:") + description.TCX);
        LogMessage(_T("ADM:") + description.ADM);
        return true;
    } catch (CException* e) {
        CStringUtils::Format(strError, _T("An exception occurred while reading GarminDevice.xml at %s.\r\n%s"),
                             strDescriptionPath, GarminExceptionText(e));
        e->Delete();
    } catch (const _com_error&) {
        strError = LoadText(2788);
    }
    return false;
}

bool CGarmin::ReportNotConnected(const CString& strDrivesSearched, LPCTSTR pszHelpPattern, CString& strError,
                                 CString& strHelpPage, CString& strPath, CString& strRoot)
{
    const CString strName = ReceiverName(m_pReceiver);
    // In place of the Computer folder: the file manager on the folder removable media appear in.
    for (const CString& strMediaRoot : AfxGetRemovableRoots()) {
        if (IsFolder(strMediaRoot)) {
            ShellOpenLink(CShellLink::FromLocalPath(strMediaRoot), SW_SHOWNORMAL);
            break;
        }
    }
    CStringUtils::Format(strHelpPage, pszHelpPattern, strName, strDrivesSearched, CString());
    CString strAnswer;
    bool bOK = false;
    if (DrivePrompt())
        bOK = DrivePrompt()(strHelpPage, strAnswer);
    else {
        CString strPrompt = _T("Enter the drive letter or name that Windows has assigned to your GPS in My Computer. "
                               "If it isn't listed, press Cancel.");
        CDlgGenericGetText dlg(1474, &strPrompt, &strAnswer, strHelpPage, nullptr);
        bOK = dlg.DoModal() == IDOK;
    }
    if (!bOK)
        strAnswer = _T("Cancel");
    strAnswer.Trim();
    if (bOK && !strAnswer.IsEmpty()) {
        // The answer names a folder, or the label of a mounted volume.
        std::vector<CString> roots;
        if (strAnswer.Left(1) == _T("/"))
            roots.push_back(WithSlash(strAnswer));
        for (const AfxVolume& volume : AfxListVolumes())
            if (volume.strLabel.CompareNoCase(strAnswer) == 0)
                roots.push_back(volume.strRoot);
        for (const CString& strCandidate : roots) {
            const CString strFound = DescriptionOnVolume(strCandidate);
            if (!strFound.IsEmpty()) {
                strPath = strFound;
                strRoot = strCandidate;
                LogValue(_T("Unit named at the prompt: ") + strFound, 0);
                return true;
            }
        }
    }
    CStringUtils::Format(strError, _T("%s could not connect to your %s."), ProgramName(), strName);
    strError += _T("  Plug it into your computer's USB cable, turn it on, and enable Mass Storage Mode on the GPS.  "
                   "Wait for your GPS to appear as a removable drive on your computer before retrying.");
    strError += _T("\r\nYou should be able to view the files on your GPS using Windows File Explorer.");
    if (!strDrivesSearched.IsEmpty())
        strError += _T("\r\nDrives searched: ") + strDrivesSearched;
    CStringUtils::Format(strHelpPage, pszHelpPattern, strName, strDrivesSearched, strAnswer);
    return false;
}

bool CGarmin::FindDescription(LPCTSTR pszHelpPattern, CString& strError, CString& strHelpPage, CString& strPath,
                              CString& strRoot)
{
    CString strDrivesSearched;
    if (GetPathToGarminDeviceXML(strPath, strDrivesSearched, strRoot))
        return true;
    if (ReportNotConnected(strDrivesSearched, pszHelpPattern, strError, strHelpPage, strPath, strRoot))
        return true;
    LogMessage(strError);
    return false;
}

// ---- Sending ------------------------------------------------------------------------------

bool CGarmin::GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                             CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError,
                             CString& strHelpPage)
{
    m_bCancelled = false;
    if (m_pReceiver && m_pReceiver->ConnectsViaMTP())
        return GPSSendViaMTP(pDoc, pWaypoints, pRoutes, pTracks, pGeocaches, strError, strHelpPage);
    int nStep = 3667;
    try {
        CString strPath, strRoot;
        if (!FindDescription(_T("garmin-gpx-not-connected.asp?type=err&gps=%s&drives=%s&loc=%s&g=2"), strError,
                             strHelpPage, strPath, strRoot))
            return false;
        LogValue(strPath, 0);
        nStep = 3683;
        GarminDeviceDescription description;
        if (!ParseGarminDeviceXML(strRoot, strPath, description, strError))
            return false;
        if (description.GPXInputFolder.IsEmpty()) {
            CStringUtils::Format(strError,
                                 _T("Your %s is only capable of sending data to your computer. Data cannot be sent "
                                    "back to your GPS."),
                                 description.Description);
            return false;
        }
        nStep = 3696;
        LogMessage(_T("Writing file to ") + description.Description + _T(", version ") + description.SoftwareVersion);
        LogValue(description.GPXInputFolder, 1);
        LogValue(description.GPXInputExtension, 1);
        if (!IsFolder(description.GPXInputFolder)) {
            const CString strName = ReceiverName(m_pReceiver);
            if (!IsFolder(strRoot)) {
                CStringUtils::Format(strError, _T("%s could not connect to your %s on drive %s.\r\nError %d"),
                                     ProgramName(), strName, strRoot, static_cast<int>(ERROR_PATH_NOT_FOUND));
                return false;
            }
            if (!CreateDirectory(description.GPXInputFolder, nullptr)) {
                CStringUtils::Format(strError,
                                     _T("%s could not connect to your %s, because %s does not exist.  Create this "
                                        "folder, or reset your GPS receiver.\r\nError %d"),
                                     ProgramName(), strName, description.GPXInputFolder,
                                     static_cast<int>(GetLastError()));
                return false;
            }
        }
        nStep = 3764;
        const bool bResult = WriteGPXFiles(description.GPXInputFolder, description.GPXInputExtension, pDoc, pWaypoints,
                                           pRoutes, pTracks, pGeocaches, strError, nullptr, strRoot);
        nStep = 3768;
        return bResult;
    } catch (CException* e) {
        CStringUtils::Format(strError, _T("An exception occurred on line %d. %s"), nStep, GarminExceptionText(e));
        e->Delete();
    }
    return false;
}

bool CGarmin::WriteGPXFiles(const CString& strFolder, const CString& strExtension, CTerraDoc* pDoc,
                            CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                            CGPSGeocacheList* pGeocaches, CString& strError, std::vector<CString>* pWritten,
                            const CString& strRoot)
{
    int nStep = 3785;
    if (strFolder.IsEmpty())
        return true;
    const CString strUnit = strRoot.IsEmpty() ? strFolder : strRoot;
    CString strPath;
    bool bOK = true;
    try {
        nStep = 3792;
        if ((pWaypoints && !pWaypoints->IsEmpty()) || (pGeocaches && !pGeocaches->IsEmpty())) {
            nStep = 3809;
            bOK = WriteUnderFreeName(pDoc, strUnit, strFolder, _T("SendToGPS_") + StampNow(), strExtension, pWaypoints,
                                     nullptr, nullptr, pGeocaches, strPath, strError);
            if (bOK && pWritten)
                pWritten->push_back(strPath);
        }
        nStep = 3817;
        // One file a route or track, named after it.
        auto writeLine = [&](CGeoLineObject* pLine, CString strIdentifier, LPCTSTR pszFallback,
                             CGPSRouteList* pOneRoute, CGPSTrackList* pOneTrack) {
            CString strName;
            pLine->GetStr(pDoc, kColumnGPSName, strName, false);
            bOK = WriteUnderFreeName(pDoc, strUnit, strFolder,
                                     LineTitle(strName, strIdentifier, pszFallback) + _T("_") + StampNow(),
                                     strExtension, nullptr, pOneRoute, pOneTrack, nullptr, strPath, strError);
            if (bOK && pWritten)
                pWritten->push_back(strPath);
        };
        for (POSITION pos = pRoutes ? pRoutes->GetHeadPosition() : nullptr; bOK && pos;) {
            nStep = 3826;
            CRoute* pRoute = pRoutes->GetNext(pos);
            CString strIdentifier;
            pRoute->GetIdentifierText(strIdentifier, -1);
            CGPSRouteList one;
            one.AddTail(pRoute);
            nStep = 3851;
            writeLine(pRoute, strIdentifier, _T("Route"), &one, nullptr);
            nStep = 3854;
        }
        nStep = 3862;
        if (pTracks) {
            nStep = 3865;
            for (POSITION pos = pTracks->GetHeadPosition(); bOK && pos;) {
                CTrack* pTrack = pTracks->GetNext(pos);
                CString strIdentifier;
                pTrack->GetIdentifierText(strIdentifier, -1);
                CGPSTrackList one;
                one.AddTail(pTrack);
                nStep = 3893;
                writeLine(pTrack, strIdentifier, _T("Track"), nullptr, &one);
                nStep = 3896;
            }
        }
    } catch (CException* e) {
        CStringUtils::Format(strError, _T("An exception occurred on line %d. %s"), nStep, GarminExceptionText(e));
        e->Delete();
        bOK = false;
    }
    if (!bOK) {
        const CString strReason = strError;
        CStringUtils::Format(strError, _T("An error occurred while writing the Garmin GPX file %s\r\n%s"), strPath,
                             strReason);
    }
    return bOK;
}

// ---- Receiving ----------------------------------------------------------------------------

namespace {

enum class FolderReader
{
    GPX,
    TCX,
    FIT
};

struct FolderLoop
{
    CTerraDoc* pDoc;
    const GPSReadOptions* pOptions;
    double dNewerThan;
    bool* pReadNew;
    bool* pSkippedOld;
    CString* pError;
    CString* pHelpPage;

    // The skips of the saved folder itself: the current file, "._gpxfile" copies and the
    // unit's position file beside the current one.
    CString strCurrent;
    CString strPosition;
    bool bSavedSkips = false;

    bool Run(const CString& strFolder, LPCTSTR pszPattern, FolderReader reader, bool bTracks)
    {
        const std::vector<CString> files = AfxFindFilesNoCase(strFolder, pszPattern);
        const int nCount = static_cast<int>(files.size());
        for (int nPosition = 0; nPosition < nCount; ++nPosition) {
            const CString& strPath = files[static_cast<size_t>(nPosition)];
            const int nPercent = 100 * nPosition / nCount;
            bool bSkip = dNewerThan > FileTime(strPath);
            if (bSkip)
                *pSkippedOld = true;
            else {
                *pReadNew = true;
                bSkip = bSavedSkips && (strPath.CompareNoCase(strCurrent) == 0 || strPath.Find(_T("._gpxfile")) >= 0 ||
                                        (!strPosition.IsEmpty() && strPath.CompareNoCase(strPosition) == 0));
            }
            if (bSkip) {
                CString strLine;
                CStringUtils::Format(strLine, _T("Skipping old file %s"), strPath);
                LogValue(strLine, 0);
                pDoc->ShowCommandProgress(pOptions->nToken, nPercent, strLine);
                continue;
            }
            LogMessage(strPath);
            CString strProgress;
            CStringUtils::Format(strProgress,
                                 reader == FolderReader::GPX   ? _T("Reading GPX data from %s...")
                                 : reader == FolderReader::TCX ? _T("Reading TCX data from %s...")
                                                               : _T("Reading FIT data from %s..."),
                                 strPath);
            pDoc->ShowCommandProgress(pOptions->nToken, nPercent, strProgress);
            bool bRead = false;
            if (reader == FolderReader::GPX)
                bRead = pDoc->LoadGPXFile(pOptions->bGeocaches, pOptions->bWaypoints, pOptions->bRoutes, bTracks, true,
                                          strPath, false, true, true, pOptions->nToken, *pError, *pHelpPage);
            else if (reader == FolderReader::TCX)
                bRead = pDoc->OpenXMLFile(pOptions->bGeocaches, pOptions->bWaypoints, pOptions->bRoutes, bTracks, true,
                                          strPath, false, true, true, pOptions->nToken, *pError, *pHelpPage);
            else
                bRead = CTerraDoc::ImportFITFile(pDoc, pOptions->bGeocaches, pOptions->bWaypoints, pOptions->bRoutes,
                                                 bTracks, strPath, pOptions->nToken, *pError);
            if (!bRead)
                return false;
        }
        return true;
    }
};

} // namespace

bool CGarmin::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError, CString& strHelpPage)
{
    m_bCancelled = false;
    if (m_pReceiver && m_pReceiver->ConnectsViaMTP())
        return GPSReceiveViaMTP(pDoc, options, strError, strHelpPage);
    double dNewerThan = options.dNewerThan;
    int nStep = 0;
    try {
        for (;;) {
            bool bReadNew = false;
            bool bSkippedOld = false;
            if (!ReadMassStoragePass(pDoc, options, dNewerThan, strError, strHelpPage, bReadNew, bSkippedOld, nStep))
                return false;
            if (bReadNew || !bSkippedOld || dNewerThan <= 0)
                return true;
            dNewerThan = 0;
            SetSettingInt(_T("GPS"), _T("ReceiveOnlyNew"), 0);
        }
    } catch (CException* e) {
        LogValueA("CGarmin::GPSReadFromFile", static_cast<DWORD>(nStep));
        ReportExceptionA(static_cast<DWORD>(nStep), kSource, __LINE__, "CGarmin::GPSReadFromFile", e);
        CStringUtils::Format(strError, _T("An exception occurred on line %d. %s"), nStep, GarminExceptionText(e));
        e->Delete();
    }
    // A receive cut short by an exception is no success: the caller must not store the time.
    return false;
}

bool CGarmin::ReadMassStoragePass(CTerraDoc* pDoc, const GPSReadOptions& options, double dNewerThan, CString& strError,
                                  CString& strHelpPage, bool& bReadNew, bool& bSkippedOld, int& nStep)
{
    nStep = 1;
    const CString strName = ReceiverName(m_pReceiver);
    CString strPath, strRoot;
    GarminDeviceDescription description;
    strError.Empty();
    bool bFound = FindDescription(_T("garmin-gpx-not-connected.asp?type=err&gps=%s&drives=%s&loc=%s"), strError,
                                  strHelpPage, strPath, strRoot);
    if (!bFound)
        return false;
    LogValue(strPath, 0);
    nStep = 2;
    if (!ParseGarminDeviceXML(strRoot, strPath, description, strError)) {
        const CString strReason = strError;
        CStringUtils::Format(strError,
                             _T("An error occurred while reading the Garmin\\GarminDevice.xml configuration file on "
                                "your %s.  Please contact %s for assistance.\r\n%s"),
                             strName, SupportAddress(), strReason);
        LogMessage(strError);
        return false;
    }
    FolderLoop loop{pDoc,      &options,     dNewerThan, &bReadNew, &bSkippedOld,
                    &strError, &strHelpPage, CString(),  CString(), false};

    nStep = 4;
    if (!description.GPXCurrent.IsEmpty()) {
        if (IsFile(description.GPXCurrent) &&
            !pDoc->LoadGPXFile(options.bGeocaches, options.bWaypoints, options.bRoutes, options.bTracks, true,
                               description.GPXCurrent, false, true, true, options.nToken, strError, strHelpPage)) {
            const CString strReason = strError;
            CStringUtils::Format(strError,
                                 _T("An error occurred while reading the current GPX data from your %s.  Email %s to "
                                    "%s for assistance.\r\n%s"),
                                 strName, description.GPXCurrent, SupportAddress(), strReason);
            return false;
        }
        if (!description.GPXSaved.IsEmpty() && IsFolder(description.GPXSaved)) {
            nStep = 41;
            LogMessage(_T("Loading Saved Tracks from ") + description.GPXSaved + _T("/*.gpx"));
            loop.bSavedSkips = true;
            loop.strCurrent = description.GPXCurrent;
            const CString strCurrentFolder = CStringUtils::GetFolder(description.GPXCurrent);
            if (IsFolder(strCurrentFolder))
                loop.strPosition = AfxResolvePathNoCase(strCurrentFolder, _T("Position.gpx"));
            if (!loop.Run(description.GPXSaved, _T("*.gpx"), FolderReader::GPX, options.bSavedTracks))
                return false;
            loop.bSavedSkips = false;
            for (LPCTSTR pszSub : {_T("Archive"), _T("Dog Tracks"), _T("Contacts")}) {
                const CString strSub = AfxResolvePathNoCase(description.GPXSaved, pszSub);
                if (IsFolder(strSub) && !loop.Run(strSub, _T("*.gpx"), FolderReader::GPX, options.bSavedTracks))
                    return false;
            }
        }
    }

    nStep = 5;
    if (!description.TCX.IsEmpty() && IsFolder(description.TCX) && options.bSavedTracks) {
        LogMessage(_T("Loading TCX History from ") + description.TCX + _T("/*.tcx"));
        if (!loop.Run(description.TCX, _T("*.tcx"), FolderReader::TCX, options.bSavedTracks)) {
            const CString strReason = strError;
            CStringUtils::Format(strError, _T("An error occurred when reading TCX training data from your %s.\r\n%s"),
                                 strName, strReason);
            return false;
        }
    }

    nStep = 6;
    if (IsFolder(description.FITActivity)) {
        const struct
        {
            const CString* pFolder;
            bool bWanted;
            bool bTracks;
        } folders[] = {
            {&description.FITActivity, options.bTracks, options.bTracks},
            {&description.FITCourses, options.bSavedTracks, options.bSavedTracks},
            {&description.FITLocations, options.bWaypoints, options.bSavedTracks},
        };
        for (const auto& folder : folders) {
            if (!folder.bWanted || !IsFolder(*folder.pFolder))
                continue;
            LogMessage(_T("Loading FIT History from ") + *folder.pFolder + _T("/*.fit"));
            if (!loop.Run(*folder.pFolder, _T("*.fit"), FolderReader::FIT, folder.bTracks)) {
                const CString strReason = strError;
                CStringUtils::Format(strError, _T("An error occurred when reading FIT data from your %s.\r\n%s"),
                                     strName, strReason);
                return false;
            }
        }
    }
    nStep = 7;
    return true;
}

bool CGarmin::MTPCheckIfInMassStorageMode(CString& strMessage)
{
    try {
        CString strPath, strDrives, strRoot;
        if (!GetPathToGarminDeviceXML(strPath, strDrives, strRoot))
            return false;
        GarminDeviceDescription description;
        CString strError;
        if (!ParseGarminDeviceXML(strRoot, strPath, description, strError))
            return false;
        CStringUtils::Format(strMessage,
                             _T("%s could not find your %s attached to USB and correctly configured in Media Transfer "
                                "Protocol (MTP) mode. It did find, however, a %s ready to transfer data in Mass "
                                "Storage Mode. Your settings have been updated automatically. Try the command again."),
                             ProgramName(), ReceiverName(m_pReceiver), description.Description);
        if (m_pReceiver) {
            m_pReceiver->SetUseFile(true);
            m_pReceiver->SetUseMTP(false);
            m_pReceiver->SaveToRegistry();
        }
        return true;
    } catch (CException* e) {
        ReportExceptionA(0, kSource, __LINE__, "CGarmin::MTPCheckIfInMassStorageMode", e);
        e->Delete();
    }
    return false;
}
