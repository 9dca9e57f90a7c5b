// Opening a document: the reader chosen by the file's extension, and XML files read by
// their root element, a damaged one cleaned and read again from memory.
#include "fileformats/GPXLoad.h"

#include "afx/AfxConv.h"
#include "afx/AfxFile.h"
#include "afx/AfxMsgBox.h"
#include "controls/DlgMessages.h"
#include "fileformats/SAXHandlers.h"
#include "fileformats/TCXSAXHandler.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/NumberText.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/ObjectListCopies.h"
#include "geodesy/TimeUtils.h"
#include "objects/Route.h"
#include "objects/SegmentGuard.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "shell/ShellSite.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {
const char kDocumentOpenSourceFile[] = "DocumentOpen.cpp";

constexpr int kCommandOpen = 5594;
constexpr int kCommandOpenZippedFiles = 5064;
constexpr UINT IDS_FORMAT_NOT_SUPPORTED = 2613;
constexpr UINT IDS_FILE_NOT_OPENED = 2787;
constexpr UINT IDS_TEXT_NOT_XML = 2789;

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

// A damaged file is only read whole, for its repair, up to this size.
constexpr LONGLONG kRepairLimit = 128LL * 1024 * 1024;
LONGLONG g_nRepairLimit = kRepairLimit;
constexpr int kCreatorLimit = 1000;
// What is read of a damaged file to learn whether it is text at all.
constexpr ULONGLONG kRepairPiece = 64 * 1024;

// What the repair needs to know of a file, gathered in pieces so that a large damaged file
// is never held whole to learn that nothing can be done with it.
struct CRepairScan
{
    bool bRead = false;
    bool bWhole = false;      // the scan reached the end of the file
    bool bText = false;       // a character above the blank
    bool bBinary = false;     // a zero byte or a control character other than white space
    bool bZero = false;       // a zero byte, which the text read drops
    bool bRepairable = false; // a character the repair removes, or something to trim first
    // The first character that is no signature, blank, zero or character the repair
    // removes, 0 while there is none.
    char16_t chFirst = 0;
    CString strCreator; // from "creator" up to the next '>', when the file has one

    // Markup comes first in any text the repair can mend; anything else is binary data,
    // as is a first piece of nothing but zeros and control characters.
    bool IsNoText() const
    {
        if (chFirst != 0)
            return chFirst != u'<';
        return bBinary;
    }
};

bool IsRemovedByRepair(char16_t c)
{
    return (c >= 1 && c <= 9) || c == 11 || c == 12 || (c >= 14 && c <= 31);
}

CRepairScan ScanForRepair(const CString& strPath, int nEncoding, ULONGLONG nLimit)
{
    CRepairScan scan;
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
        return scan;
    scan.bRead = true;
    const bool bWide = nEncoding == CTextFileBase::ENCODING_UTF16_LE || nEncoding == CTextFileBase::ENCODING_UTF16_BE;
    const bool bBigEndian = nEncoding == CTextFileBase::ENCODING_UTF16_BE;
    static const char16_t kCreator[] = u"creator";
    int nMatched = 0;
    bool bCollecting = false;
    bool bCreatorDone = false;
    std::string creatorBytes;
    std::u16string creatorUnits;
    bool bAtStart = true;
    bool bHalf = false;
    BYTE firstHalf = 0;
    ULONGLONG nOffset = 0;
    std::vector<BYTE> buffer(static_cast<size_t>(kRepairPiece));
    auto unit = [&](char16_t c, BYTE byte) {
        if (c == 0) {
            scan.bBinary = true;
            scan.bZero = true;
            return;
        }
        if (bAtStart) {
            // The whole text decides later what leading white space is; here anything that
            // may be some is enough to try.
            bAtStart = false;
            if (c <= 0x20 || c >= 0x80)
                scan.bRepairable = true;
        }
        if (scan.chFirst == 0 && c != u' ' && c != u'\r' && c != u'\n' && !IsRemovedByRepair(c))
            scan.chFirst = c;
        if (c > 0x20)
            scan.bText = true;
        else if (IsRemovedByRepair(c)) {
            scan.bRepairable = true;
            if (c != u'\t')
                scan.bBinary = true;
        }
        if (bCreatorDone)
            return;
        if (bCollecting) {
            const size_t nCollected = bWide ? creatorUnits.size() : creatorBytes.size();
            if (c == u'>' || nCollected >= static_cast<size_t>(kCreatorLimit)) {
                bCreatorDone = true;
                return;
            }
            if (bWide)
                creatorUnits += c;
            else
                creatorBytes += static_cast<char>(byte);
            return;
        }
        nMatched = c == kCreator[nMatched] ? nMatched + 1 : (c == kCreator[0] ? 1 : 0);
        if (kCreator[nMatched] == 0) {
            bCollecting = true;
            creatorBytes = "creator";
            creatorUnits = u"creator";
        }
    };
    while (nOffset < nLimit) {
        const auto nWanted = static_cast<UINT>(std::min<ULONGLONG>(buffer.size(), nLimit - nOffset));
        const UINT nRead = file.Read(buffer.data(), nWanted);
        if (nRead == 0) {
            scan.bWhole = true;
            break;
        }
        for (UINT i = 0; i < nRead; ++i, ++nOffset) {
            const BYTE b = buffer[i];
            if (!bWide) {
                // A signature is no text; bytes of a longer UTF-8 character are all above 0x7F.
                static constexpr BYTE kSignature[] = {0xEF, 0xBB, 0xBF};
                if (nOffset < 3 && b == kSignature[nOffset] && bAtStart)
                    continue;
                unit(b, b);
                continue;
            }
            if (!bHalf) {
                firstHalf = b;
                bHalf = true;
                continue;
            }
            bHalf = false;
            const auto c = static_cast<char16_t>(bBigEndian ? (firstHalf << 8) | b : (b << 8) | firstHalf);
            if (nOffset == 1 && c == 0xFEFF)
                continue;
            unit(c, 0);
        }
    }
    if (!scan.bWhole && nOffset == static_cast<ULONGLONG>(file.GetLength()))
        scan.bWhole = true;
    if (bCollecting)
        scan.strCreator = bWide ? CString(creatorUnits) : AfxUtf8ToString(creatorBytes);
    return scan;
}

// Binary data is no text file; a text that does not open with markup is no XML, and the
// parser's reason follows. What the parser makes of binary data ("Document is empty") would
// only mislead, so that refusal ends with its own reason.
CString NotTextRefusal(const CString& strPath, const CRepairScan& scan, const CString& strParserError)
{
    CString strRefusal;
    if (scan.bBinary || !scan.bText) {
        CStringUtils::Format(strRefusal, _T("%s is not a text file."), strPath);
        if (!scan.strCreator.IsEmpty())
            strRefusal += _T("\r\nThis GPX file was created by: ") + scan.strCreator;
        return strRefusal;
    }
    CStringUtils::FormatResource(strRefusal, IDS_TEXT_NOT_XML, strPath);
    return strRefusal + _T("\r\n") + strParserError;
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

// The repair of a file that is not well-formed, whose reason strError holds: a text the
// repair can mend is read again from memory, cleaned; any other is refused with that reason.
// The scan decides before the file is read whole, or loaded as a tree.
bool ReadRepaired(CTerraDoc* pDoc, const CString& strPath, LONGLONG nSize, CReadLists& read, bool bMergeLines,
                  int nCommandId, int& nStage, CString& strError)
{
    const int nEncoding = TextEncodingOf(strPath);
    // The first piece tells binary data from text before the size or the whole file
    // is looked at.
    CRepairScan scan = ScanForRepair(strPath, nEncoding, kRepairPiece);
    const auto withCreator = [&] {
        if (!scan.strCreator.IsEmpty())
            strError += _T("\r\nThis GPX file was created by: ") + scan.strCreator;
    };
    if (scan.IsNoText()) {
        withCreator();
        strError = NotTextRefusal(strPath, scan, strError);
        return false;
    }
    // Above the bound the rest is scanned, not held, for whether a repair is the question at
    // all: a file with nothing a repair mends is refused for its own reason alone.
    if (scan.bRead && !scan.bWhole && nSize > g_nRepairLimit && !scan.bRepairable && !scan.bZero)
        scan = ScanForRepair(strPath, nEncoding, std::numeric_limits<ULONGLONG>::max());
    if (scan.bRead && nSize > g_nRepairLimit && (scan.bRepairable || scan.bZero || !scan.bWhole)) {
        withCreator();
        CString strRefusal;
        CStringUtils::Format(strRefusal, _T("%s holds %s bytes: a file above %s bytes is not repaired."), strPath,
                             CNumberText::Int(nSize), CNumberText::Int(g_nRepairLimit));
        strError = strRefusal + _T("\r\n") + strError;
        return false;
    }
    if (scan.bRead && !scan.bWhole)
        scan = ScanForRepair(strPath, nEncoding, std::numeric_limits<ULONGLONG>::max());
    withCreator();
    if (scan.bRead && !scan.bText && !scan.bBinary) {
        strError = _T("The GPX file is empty.");
        return false;
    }
    if (scan.IsNoText()) {
        strError = NotTextRefusal(strPath, scan, strError);
        return false;
    }
    // Zero bytes in text are dropped as the text is read.
    if (!scan.bRepairable && !scan.bZero)
        return false;
    const CString strParserError = strError;
    const auto refuse = [&] {
        // Markup and zero bytes that no repair makes a document of are binary data.
        if (scan.bZero)
            strError = NotTextRefusal(strPath, scan, strParserError);
        return false;
    };
    CString strText;
    CTextFileRead file(strPath, nEncoding);
    file.ReadAll(strText, _T("\r\n"));
    if (strText.IsEmpty()) {
        // An empty text is no document, not a success with nothing in it.
        strError = _T("The GPX file is empty.");
        return false;
    }
    const int nLength = strText.GetLength();
    // The lines the leading blanks hold, so that the readers' lines are the file's.
    int nLinesBefore = 0;
    for (int i = 0; i < nLength; ++i) {
        const TCHAR c = strText[i];
        if (c == _T('\n'))
            ++nLinesBefore;
        else if (c != _T(' ') && c != _T('\t') && c != _T('\r'))
            break;
    }
    strText.TrimLeft();
    const bool bTrimmed = strText.GetLength() != nLength;
    CString strClean;
    const int nRemoved = CStringUtils::RemoveInvalidXmlChars(strText, strClean);
    if (nRemoved == 0 && !bTrimmed && !scan.bZero)
        return false;
    try {
        CString strRetryError;
        CString strRetryHelp;
        if (!pDoc->LoadGPXFromText(strClean, &read.waypoints, &read.routes, &read.tracks, &read.shapes, &read.notes,
                                   &read.photos, &read.geocaches, nullptr, nCommandId, strRetryError, strRetryHelp,
                                   strPath, nLinesBefore))
            return refuse();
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
    MergeReadLists(pDoc, read, bMergeLines, nCommandId, nStage);
    return true;
}

} // namespace

bool RefuseNoMarkup(const CString& strPath, CString& strError)
{
    const CRepairScan scan = ScanForRepair(strPath, TextEncodingOf(strPath), kRepairPiece);
    if (!scan.IsNoText())
        return false;
    if (!scan.strCreator.IsEmpty())
        strError += _T("\r\nThis GPX file was created by: ") + scan.strCreator;
    strError = NotTextRefusal(strPath, scan, strError);
    return true;
}

void SetRepairLimitForTesting(LONGLONG nBytes)
{
    g_nRepairLimit = nBytes > 0 ? nBytes : kRepairLimit;
}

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
        // The file is what the document starts from: an Undo of its read would leave an empty
        // document that a Save writes over the file.
        ForgetUndoHistory();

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
        if (e.Error() == E_OUTOFMEMORY) {
            bSuccess = false;
            strError = ReaderMemoryText(strPath);
        } else {
            FormatComExceptionText(e, bSuccess, strError, kDocumentOpenSourceFile, __LINE__);
        }
    } catch (CUserException*) {
        throw;
    } catch (CMemoryException* e) {
        e->Delete();
        bSuccess = false;
        strError = ReaderMemoryText(strPath);
    } catch (const std::bad_alloc&) {
        bSuccess = false;
        strError = ReaderMemoryText(strPath);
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
    if (g_pApp && strError == ReaderMemoryText(strPath) && g_pApp->HoldReadOutOfMemory(strPath))
        AfxThrowUserException();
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
    const auto readFile = [&](CReadLists& read) -> bool {
        // A file read again from its repaired text tells a bad time once, as its first read.
        const CTimeReportScope timeReports;
        LogMessage(strPath);
        const CString strFolder = CStringUtils::GetFolder(strPath);

        nStage = STAGE_CHECKS;
        LONGLONG nSize = 0;
        if (!CheckReaderFile(strPath, nSize, strError))
            return false;
        if (nSize < 10) {
            if (bPrivateFileInfo || bFromReceiver)
                return true;
            CStringUtils::Format(strError, _T("The file is empty!  %s"), strPath);
            return false;
        }

        // Course points and tracks go to the document as read, without a merge.
        const auto addTrainingCenter = [&] {
            TakeEachRead(read.waypoints, [&](CWaypointList* pOne) { WaypointAddList(__LINE__, pOne, nCommandId); });
            TakeEachRead(read.tracks, [&](CTrackList* pOne) { TrackAddList(pOne, nCommandId); });
        };

        nStage = STAGE_DOM_LOAD;
        // A Training Center file is read as a stream, as its tree takes many times its size; one
        // that is not well-formed goes to the repair with the stream's reason, as after a load.
        CString strRootName;
        CString strRootNamespace;
        if (ReadXMLRootName(strPath, strRootName, strRootNamespace) && strRootName == _T("TrainingCenterDatabase") &&
            CanStreamTCX(strPath)) {
            nStage = STAGE_TCX;
            bool bWellFormed = true;
            const bool bRead = LoadTCXFile(this, strPath, &read.waypoints, &read.tracks, strError, bWellFormed);
            if (bWellFormed) {
                bSuccess = bRead && bSuccess;
                addTrainingCenter();
                return bSuccess;
            }
            nStage = STAGE_REPAIR;
            return ReadRepaired(this, strPath, nSize, read, bMergeLines, nCommandId, nStage, strError);
        }
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        if (!CXMLUtils::LoadXMLDocument(CString(), strPath, pXml, pRoot, strError)) {
            nStage = STAGE_REPAIR;
            return ReadRepaired(this, strPath, nSize, read, bMergeLines, nCommandId, nStage, strError);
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
                pHandler->KeepRouteWaypointsIn(&read.routeWaypoints);
                pHandler->NameSourceFile(strPath);
                pReader->putContentHandler(pHandler);
                pReader->putErrorHandler(new CSAXErrorHandler(&strError, &bSuccess));
                pReader->parseURL(strPath);
                ShowCommandProgress(nCommandId, 90, strProgress);
            } catch (CMemoryException*) {
                // Nothing is merged: the open fails as a whole, below.
                throw;
            } catch (CException* e) {
                CString strMessage;
                CStringUtils::Format(strMessage,
                                     _T("\r\nAn exception occurred when trying to read the GPX file.\r\n%s"),
                                     ReaderExceptionMessage(e));
                e->Delete();
                strError = ReasonFirst(strError, strMessage);
                bSuccess = false;
            }
            MergeReadLists(this, read, bMergeLines, nCommandId, nStage);
            return bSuccess;
        }
        if (strRoot == _T("TrainingCenterDatabase")) {
            nStage = STAGE_TCX;
            bSuccess = LoadTCX(this, pXml, &read.waypoints, &read.tracks, nCommandId, strError, strPath) && bSuccess;
            addTrainingCenter();
            return bSuccess;
        }
        if (strRoot == _T("loc")) {
            nStage = STAGE_LOC;
            bSuccess = ImportLOC(this, pXml, read.geocaches, strError) && bSuccess;
            CReadLists pending(this);
            MergeReadKind(
                read.geocaches, pending.geocaches,
                [&](CGeocacheList* pIn, CGeocacheList* pNew) { GeocacheMerge(pIn, nullptr, pNew, nCommandId); },
                [&](CGeocacheList* pNew) { GeocacheAddList(pNew, nCommandId); });
            return bSuccess;
        }
        nStage = STAGE_WRONG_ROOT;
        strError = FormatWrongRootText(strRoot);
        return false;
    };
    try {
        CStorageMemoryToReader memoryToReader;
        bool bFileRead = false;
        // Nothing of a file that has not the memory enters the document; the read's lists go
        // with the step, before anything of it is taken back.
        const bool bHanded = HandOverOrTakeBack(nCommandId, [&] {
            CReadLists read(this);
            bFileRead = readFile(read);
        });
        if (!bHanded) {
            strError = ReaderMemoryText(strPath);
            return false;
        }
        return bFileRead;
    } catch (CMemoryException* e) {
        // What was read is given back before the report is shown.
        e->Delete();
        strError = ReaderMemoryText(strPath);
        return false;
    } catch (const std::bad_alloc&) {
        strError = ReaderMemoryText(strPath);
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
