// Opening a document: the reader chosen by the file's extension, and XML files read by
// their root element, a damaged one cleaned and read again from memory.
#include "fileformats/GPXLoad.h"

#include "afx/AfxFile.h"
#include "afx/AfxMsgBox.h"
#include "controls/DlgMessages.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/ObjectListCopies.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "shell/ShellSite.h"
#include "shell/SolvantricApp.h"

namespace {
const char kDocumentOpenSourceFile[] = "DocumentOpen.cpp";

constexpr int kCommandOpen = 5594;
constexpr int kCommandOpenZippedFiles = 5064;
constexpr UINT IDS_FORMAT_NOT_SUPPORTED = 2613;
constexpr UINT IDS_FILE_NOT_OPENED = 2787;

enum OpenStage
{
    STAGE_ENTRY = 21,
    STAGE_CHECKS = 22,
    STAGE_DOM_LOAD = 23,
    STAGE_ROOT = 24,
    STAGE_SAX = 25,
    STAGE_TCX = 26,
    STAGE_LOC = 27,
    STAGE_WRONG_ROOT = 28,
    STAGE_REPAIR = 29,
};

CString ProgramName()
{
    if (g_pApp != nullptr && !g_pApp->m_strProgramName.IsEmpty())
        return g_pApp->m_strProgramName;
    CString strName;
    CStringUtils::LoadString(__LINE__, strName, 1000);
    return strName;
}

// The encoding a Unicode signature names, UTF-8 without one.
int TextEncodingOf(const CString& strPath)
{
    CFile file;
    BYTE mark[3] = {};
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        return CTextFileBase::ENCODING_UTF8;
    const UINT nRead = file.Read(mark, 3);
    file.Close();
    if (nRead >= 2 && mark[0] == 0xFF && mark[1] == 0xFE)
        return CTextFileBase::ENCODING_UTF16_LE;
    if (nRead >= 2 && mark[0] == 0xFE && mark[1] == 0xFF)
        return CTextFileBase::ENCODING_UTF16_BE;
    return CTextFileBase::ENCODING_UTF8;
}

void ShowFormatRefusal()
{
    const CString strSite = GetSiblingProductAddress();
    CString strText = _T("The file you have selected can only be opened with HalvistorGPS.\r\n");
    if (!strSite.IsEmpty())
        strText += _T("Please visit ") + strSite + _T(" to download a free trial.\r\n");
    CDlgMessageBox dlg(IDS_FORMAT_NOT_SUPPORTED, strText, strSite, nullptr);
    if (g_pApp != nullptr)
        g_pApp->DoServiceDialog(dlg);
    else
        LogMessage(strText);
}

} // namespace

void CTerraDoc::Serialize(CArchive& ar)
{
    CFile* pFile = ar.GetFile();
    const CString strName = pFile != nullptr ? pFile->GetFileName() : CString();
    const CString strPath = pFile != nullptr ? pFile->GetFilePath() : CString();
    int nCommandId = kCommandOpen;
    if (ar.IsStoring()) {
        ReportFatalError(0, __FILE__, __LINE__, _T("Error serializing ") + strName);
        return;
    }

    bool bSuccess = true;
    CString strError;
    CString strHelpPage;
    try {
        if (g_pApp != nullptr)
            g_pApp->GetMessageLog().AddLastCommand('_', strName);
        const int nDot = strName.ReverseFind(_T('.'));
        CString strExtension = nDot < 0 ? strName : strName.Mid(nDot + 1);
        strExtension.MakeLower();

        int nOpenCommand = 0;
        if (strExtension == _T("loc"))
            nOpenCommand = kCommandOpenLOCFile;
        else if (strExtension == _T("xml") || strExtension == _T("gpx"))
            nOpenCommand = kCommandOpenGPXFile;
        else if (strExtension == _T("zip"))
            nOpenCommand = kCommandOpenZippedFiles;
        if (nOpenCommand == 0) {
            ShowFormatRefusal();
            // The user has been told; the open fails so that no window is bound to the file.
            AfxThrowUserException();
        }

        {
            // Closed as soon as the reader returns, also when it throws.
            CCommandTransaction transaction(this, nOpenCommand, true);
            nCommandId = transaction.GetToken();
            bool bRead = false;
            if (strExtension == _T("loc"))
                bRead = OpenXMLFile(true, true, true, true, false, strPath, true, true, false, nCommandId, strError,
                                    strHelpPage);
            else if (strExtension == _T("xml"))
                bRead = OpenXMLFile(true, true, true, true, false, strPath, true, false, false, nCommandId, strError,
                                    strHelpPage);
            else if (strExtension == _T("gpx"))
                bRead = LoadGPXFile(true, true, true, true, false, strPath, true, false, false, nCommandId, strError,
                                    strHelpPage);
            else {
                CString strProgress;
                CStringUtils::Format(strProgress, _T("Opening Zip File: %s"), strPath);
                ShowCommandProgress(nCommandId, 0, strProgress);
                bRead = ImportArchive(strPath, true, false, nCommandId, strError, strHelpPage);
            }
            bSuccess = bSuccess && bRead;
        }

        CWaypointArray waypoints;
        CopyWaypointListToArray(*m_pWaypointList, waypoints);
        WaypointCreateFilteredArray(waypoints);
        CRouteArray routes;
        CopyRouteListToArray(*m_pRouteList, routes);
        RouteCreateFilteredArray(routes);
        CTrackArray tracks;
        CopyTrackListToArray(*m_pTrackList, tracks);
        TrackCreateFilteredArray(tracks);
        CShapeArray shapes;
        CopyShapeListToArray(*m_pShapeList, shapes);
        ShapeCreateFilteredArray(shapes);
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bSuccess, strError, kDocumentOpenSourceFile, __LINE__);
    } catch (CUserException*) {
        throw;
    } catch (CException* e) {
        FormatExceptionText(e, bSuccess, strError, kDocumentOpenSourceFile, __LINE__);
        e->Delete();
    }

    if (bSuccess) {
        IncrementUsageCounter(_T("Open"));
        CString strFirstTask;
        if (g_pApp != nullptr)
            g_pApp->GetPreferences().GetSettingString(_T("Stats"), _T("First Task"), strFirstTask);
        else
            strFirstTask = GetPreferenceProfile()->GetProfileString(_T("Stats"), _T("First Task"), _T(""));
        if (strFirstTask == _T("open_gpx"))
            IncrementUsageCounter(_T("First Task Complete"));
        return;
    }
    CString strExtension = CStringUtils::GetFileExtension(strName);
    strExtension.MakeLower();
    CString strMessage;
    CStringUtils::FormatResource(strMessage, IDS_FILE_NOT_OPENED, strExtension, strName, strError);
    ReportCommandError(nCommandId, strMessage, strHelpPage);
    // A document whose file could not be read must never be saved over that file.
    AfxThrowUserException();
}

bool CTerraDoc::OpenXMLFile(bool bGeocaches, bool bWaypoints, bool bRoutes, bool bTracks, bool bFromReceiver,
                            CString strPath, bool /*bUnused*/, bool bPrivateFileInfo, bool bMergeLines, int nCommandId,
                            CString& strError, CString& /*strHelpPage*/)
{
    int nStage = STAGE_ENTRY;
    bool bSuccess = true;
    CReadLists read(this);
    try {
        LogMessage(strPath);
        const CString strFolder = CStringUtils::GetFolder(strPath);

        nStage = STAGE_CHECKS;
        LONGLONG nSize = 0;
        if (!GetReaderFileSize(strPath, nSize)) {
            CStringUtils::Format(strError, _T("Could not locate %s. XML file not found."), strPath);
            return false;
        }
        if (nSize < 10) {
            if (bPrivateFileInfo || bFromReceiver)
                return true;
            CStringUtils::Format(strError, _T("The file is empty!  %s"), strPath);
            return false;
        }

        nStage = STAGE_DOM_LOAD;
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        if (!CXMLUtils::LoadXMLDocument(CString(), strPath, pXml, pRoot, strError)) {
            nStage = STAGE_REPAIR;
            CString strText;
            CTextFileRead file(strPath, TextEncodingOf(strPath));
            file.ReadAll(strText, _T("\r\n"));
            if (strText.IsEmpty()) {
                // An empty text is no document, not a success with nothing in it.
                strError = _T("The GPX file is empty.");
                return false;
            }
            const int nCreator = strText.Find(_T("creator"));
            if (nCreator >= 0) {
                int nEnd = strText.Find(_T('>'), nCreator);
                if (nEnd < 0)
                    nEnd = strText.GetLength();
                strError += _T("\r\nThis GPX file was created by: ") + strText.Mid(nCreator, nEnd - nCreator);
            }
            bSuccess = false;
            const int nLength = strText.GetLength();
            strText.TrimLeft();
            const bool bTrimmed = strText.GetLength() != nLength;
            CString strClean;
            const int nRemoved = CStringUtils::RemoveInvalidXmlChars(strText, strClean);
            if (nRemoved == 0 && !bTrimmed)
                return false;
            try {
                CString strRetryError;
                CString strRetryHelp;
                if (!LoadGPXFromText(strClean, &read.waypoints, &read.routes, &read.tracks, &read.shapes, &read.notes,
                                     &read.photos, &read.geocaches, nullptr, nCommandId, strRetryError, strRetryHelp))
                    return false;
            } catch (CException* e) {
                CString strMessage;
                CStringUtils::Format(strMessage,
                                     _T("\r\nAn exception occurred when retrying to open the GPX file.\r\n%s, Line ")
                                     _T("%d\r\n%s\r\n%s"),
                                     strPath, nStage, strError, ReaderExceptionMessage(e));
                e->Delete();
                strError = strMessage;
                return false;
            }
            CString strNotice;
            CStringUtils::Format(strNotice,
                                 _T("%s detected and repaired problems with the GPX data in %s.  Check for errors or ")
                                 _T("bad data in the names and descriptions of your waypoints, routes, and tracks."),
                                 ProgramName(), strPath);
            AfxMessageBox(strNotice, MB_OK);
            bSuccess = true;
            MergeReadLists(this, read, bMergeLines, nCommandId, nStage);
            return bSuccess;
        }

        nStage = STAGE_ROOT;
        const CString strRoot = static_cast<LPCTSTR>(pRoot->GetbaseName());
        if (strRoot == _T("gpx")) {
            nStage = STAGE_SAX;
            CString strProgress;
            CStringUtils::Format(strProgress, _T("Opening %s"), CStringUtils::GetFileName(strPath));
            ShowCommandProgress(nCommandId, 0, strProgress);
            try {
                MSXML2::ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strError);
                if (!pReader)
                    return false;
                CString strCreator = _T("unknown");
                CString strWarnings;
                auto* pHandler = new CSAXLoadGPX(&strError, &bSuccess, &strCreator, &strWarnings);
                MSXML2::ISAXContentHandlerPtr pHandlerRef(pHandler);
                pHandler->Initialize(this, nCommandId, bGeocaches, bWaypoints, bRoutes, bTracks, &read.waypoints,
                                     &read.routes, &read.tracks, &read.shapes, &read.notes, &read.photos,
                                     &read.geocaches, strFolder, CString(), bPrivateFileInfo, bFromReceiver);
                pReader->putContentHandler(pHandler);
                pReader->putErrorHandler(new CSAXErrorHandler(&strError, &bSuccess));
                pReader->parseURL(strPath);
                ShowCommandProgress(nCommandId, 90, strProgress);
            } catch (CException* e) {
                CString strMessage;
                CStringUtils::Format(strMessage,
                                     _T("\r\nAn exception occurred when trying to read the GPX file.\r\n%s\r\n%s"),
                                     strError, ReaderExceptionMessage(e));
                e->Delete();
                strError = strMessage;
                bSuccess = false;
            }
            MergeReadLists(this, read, bMergeLines, nCommandId, nStage);
            return bSuccess;
        }
        if (strRoot == _T("TrainingCenterDatabase")) {
            nStage = STAGE_TCX;
            bSuccess = LoadTCX(this, pXml, &read.waypoints, &read.tracks, nCommandId, strError) && bSuccess;
            CWaypointList waypoints;
            waypoints.AddTail(&read.waypoints);
            read.waypoints.RemoveAll();
            WaypointAddList(__LINE__, &waypoints, nCommandId);
            CTrackList tracks;
            tracks.AddTail(&read.tracks);
            read.tracks.RemoveAll();
            TrackAddList(&tracks, nCommandId);
            return bSuccess;
        }
        if (strRoot == _T("loc")) {
            nStage = STAGE_LOC;
            bSuccess = ImportLOC(this, pXml, read.geocaches, strError) && bSuccess;
            CGeocacheList incoming;
            incoming.AddTail(&read.geocaches);
            read.geocaches.RemoveAll();
            CGeocacheList fresh;
            GeocacheMerge(&incoming, nullptr, &fresh, nCommandId);
            GeocacheAddList(&fresh, nCommandId);
            return bSuccess;
        }
        nStage = STAGE_WRONG_ROOT;
        strError = FormatWrongRootText(strRoot);
        return false;
    } catch (CException* e) {
        CString strMessage;
        CStringUtils::Format(
            strMessage, _T("\r\nAn exception occurred when trying to open the GPX file.\r\n%s, Line %d\r\n%s\r\n%s"),
            strPath, nStage, strError, ReaderExceptionMessage(e));
        e->Delete();
        strError = strMessage;
        return false;
    }
}
