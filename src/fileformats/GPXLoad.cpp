// Reading GPX into a document: from a file, merged into the document with moved photos
// looked for, or from text into the caller's lists.
#include "fileformats/GPXLoad.h"

#include "afx/AfxFileDialog.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxUiThread.h"
#include "controls/DlgGenericMessage.h"
#include "fileformats/GPXReadAhead.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/Errors.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/SegmentGuard.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"
#include "win/WinFile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
// LoadGPXFromText passes this with the line number to RunFormattingExceptions.
const char kGPXLoadSourceFile[] = "GPXLoad.cpp";

constexpr UINT IDS_PHOTO_NOT_FOUND = 1673;
constexpr UINT IDS_FIND = 2497;
constexpr UINT IDS_CANCEL = 1104;
constexpr UINT IDS_JPEG_FILTER = 6036;
constexpr UINT IDS_FILTER_END = 1392;

enum LoadStage
{
    STAGE_ENTRY = 1,
    STAGE_CHECKS = 2,
    STAGE_READER = 3,
    STAGE_PARSE = 4,
    STAGE_MERGE_WAYPOINTS = 5,
    STAGE_MERGE_LINES = 6,
    STAGE_MERGE_NOTES = 7,
    STAGE_MERGE_PHOTOS = 8,
    STAGE_RELINK_PHOTOS = 9,
    STAGE_MERGE_GEOCACHES = 10,
    STAGE_TEXT_LOAD = 11,
    STAGE_TEXT_TCX = 12,
};

// The part of a path from its last separator on ("\" in paths written on Windows).
CString PathTail(const CString& strPath)
{
    // Both separators are searched and the later one wins, since a path may mix them. For
    // "C:\Photos\a.jpg" the results are -1 and 9, so the tail starts at 9 and becomes "/a.jpg".
    const int nSlash = std::max(strPath.ReverseFind(_T('/')), strPath.ReverseFind(_T('\\')));
    // A bare file name gets a leading separator too, so callers can append the result to a folder,
    // or cut its first character off, without checking.
    if (nSlash < 0)
        return _T("/") + strPath;
    CString strTail = strPath.Mid(nSlash);
    strTail.SetAt(0, _T('/'));
    return strTail;
}

// The folder comes back without its closing separator, because PathTail supplies the one between
// folder and name. A path with no separator gives an empty string.
CString FolderOf(const CString& strPath)
{
    const int nSlash = std::max(strPath.ReverseFind(_T('/')), strPath.ReverseFind(_T('\\')));
    return nSlash < 0 ? CString() : strPath.Left(nSlash);
}

bool IsWebAddress(const CString& strPath)
{
    return strPath.Left(7).CompareNoCase(_T("http://")) == 0 || strPath.Left(8).CompareNoCase(_T("https://")) == 0;
}

// Only a regular file is read: a folder, device or pipe of a photo's name must not make the
// read hang.
bool LoadPhotoFile(CPhoto* pPhoto, CTerraDoc* pDoc, const CString& strBaseFolder)
{
    const CString strLocal = pPhoto->GetLocalPath(pDoc, strBaseFolder);
    AfxStatBuf status{};
    // The file's type is looked up before LoadPhoto gets to open anything. An empty local path
    // counts as not found.
    if (strLocal.IsEmpty() || AfxStat(strLocal, &status) != 0 || (status.mode & AFX_S_IFMT) != AFX_S_IFREG)
        return false;
    CString strIgnored;
    return pPhoto->LoadPhoto(pDoc, strBaseFolder, strIgnored);
}

// Photos whose files are not where the GPX file says: the user may point to the folder
// they moved to, which is then tried first for the others of the same file.
class CPhotoRelinker
{
public:
    // strFolder is the folder of the GPX file; photos are first looked for relative to it.
    CPhotoRelinker(CTerraDoc* pDoc, const CString& strFolder) : m_pDoc(pDoc), m_strFolder(strFolder) {}

    // Empties photos: a located photo moves to found, one that is given up is deleted. The order
    // is kept.
    void operator()(CPhotoList& photos, CPhotoList& found)
    {
        while (!photos.IsEmpty()) {
            CPhoto* pPhoto = photos.GetHead();
            if (Locate(pPhoto)) {
                // Added to the new list before it leaves the old one, so that if adding throws,
                // the photo still has an owner that frees it.
                found.AddTail(pPhoto);
                photos.RemoveHead();
            } else {
                photos.RemoveHead();
                delete pPhoto;
            }
        }
    }

private:
    // True means the photo is kept, false that the caller deletes it.
    bool Locate(CPhoto* pPhoto)
    {
        // A photo on the web is fetched in the background; it is no file to look for.
        if (IsWebAddress(pPhoto->m_strPath)) {
            CString strIgnored;
            pPhoto->LoadPhoto(m_pDoc, m_strFolder, strIgnored);
            // The photo is kept whatever LoadPhoto returned, because its result says nothing yet
            // about a background fetch.
            return true;
        }
        if (LoadPhotoFile(pPhoto, m_pDoc, m_strFolder))
            return true;
        // After the user has declined once, a photo that is not at its own path is given up
        // without another question.
        if (!m_bAsk)
            return false;
        // Each round tries the chosen folder, if there is one, and then asks. A newly picked
        // folder is therefore tested at the top of the next round, and the question returns if the
        // photo is not there either.
        for (;;) {
            if (!m_strChosenFolder.IsEmpty()) {
                // Only the folder of the picked file counts, not its name. With "C:\Photos\a.jpg"
                // looked for and "/home/u/Pics/b.jpg" picked, the path becomes
                // "/home/u/Pics/a.jpg". The file name survives a failed try, so the next round can
                // build on the changed path.
                pPhoto->m_strPath = m_strChosenFolder + PathTail(pPhoto->m_strPath);
                if (LoadPhotoFile(pPhoto, m_pDoc, m_pDoc->GetFileInfo()->m_strBaseDirectory))
                    return true;
            }
            // Declining the question ends the asking for the rest of the file, whereas cancelling
            // the file dialog below gives up this one photo and leaves the question open for the
            // next.
            if (!AskToLocate(pPhoto)) {
                m_bAsk = false;
                return false;
            }
            CString strChosen;
            if (!ChooseFile(pPhoto, strChosen))
                return false;
            m_strChosenFolder = FolderOf(strChosen);
        }
    }

    static bool AskToLocate(CPhoto* pPhoto)
    {
        CSolvantricApp* pApp = g_pApp;
        // Without an application object no dialog can be shown; Locate takes this as a refusal and
        // stops asking.
        if (pApp == nullptr)
            return false;
        CDlgGenericQuestion dlg(SIID_WARNING, IDS_PHOTO_NOT_FOUND,
                                pPhoto->m_strPath + _T(" could not be found.  Do you want to locate it?"), IDS_FIND,
                                IDS_CANCEL, _T("photos.asp"), nullptr);
        return pApp->DoServiceDialog(dlg) == IDOK;
    }

    static bool ChooseFile(CPhoto* pPhoto, CString& strChosen)
    {
        CString strFilter;
        CString strEnd;
        CStringUtils::LoadString(__LINE__, strFilter, IDS_JPEG_FILTER);
        CStringUtils::LoadString(__LINE__, strEnd, IDS_FILTER_END);
        strFilter += strEnd;
        CFileDialog dlg(TRUE, nullptr, nullptr,
                        OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST |
                            OFN_ENABLESIZING,
                        strFilter, nullptr, 0, TRUE);
        // Mid(1) drops the separator PathTail puts in front. The title needs a variable of its own
        // because lpstrTitle keeps just a pointer, which must stay valid until DoModal returns.
        const CString strTitle = _T("Browse for ") + PathTail(pPhoto->m_strPath).Mid(1);
        dlg.m_ofn.lpstrTitle = strTitle;
        dlg.m_ofn.nFilterIndex = 1;
        if (dlg.DoModal() != IDOK)
            return false;
        strChosen = dlg.GetPathName();
        return !strChosen.IsEmpty();
    }

    CTerraDoc* m_pDoc;
    CString m_strFolder;
    bool m_bAsk = true;
    // Empty until the user has picked a file; kept from photo to photo so that one answer can
    // serve several.
    CString m_strChosenFolder;
};

} // namespace

namespace {

// For lists that own their objects. Each object leaves the list before it is deleted, so the list
// holds no dangling pointer.
template <class TList>
void DeleteAll(TList& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

} // namespace

// Whatever is still in the lists is deleted here. Code that hands an object to the document must
// therefore take it off its list, or it would be freed while the document uses it.
CReadLists::~CReadLists()
{
    // A read made ahead of its document that was never taken has no document.
    if (m_pDoc) {
        m_pDoc->DeleteRouteList(&routes);
    } else {
        while (!routes.IsEmpty()) {
            CRoute* pRoute = routes.RemoveHead();
            pRoute->UnlinkWaypoints(nullptr, 0);
            delete pRoute;
        }
    }
    DeleteAll(waypoints);
    DeleteAll(tracks);
    DeleteAll(shapes);
    DeleteAll(notes);
    DeleteAll(photos);
    DeleteAll(geocaches);
}

namespace {

// The file's waypoints: one that repeats a point of the file's routes (read after the route)
// is that waypoint; the others merge into the document, never into a waypoint the file's
// routes placed. The stand-ins say which document waypoint took which read waypoint.
void MergeFileWaypoints(CTerraDoc* pDoc, CReadLists& read, CWaypointList& pending, int nCommandId,
                        std::unordered_map<int64_t, CWaypoint*>& standIns)
{
    // Opening a file, the document holds only what the read placed: nothing to merge with,
    // every waypoint is its own result, and no copy of the list is made for that.
    const bool bNothingToMergeWith =
        pDoc->m_pWaypointList->GetCount() == static_cast<INT_PTR>(read.routeWaypoints.Placed().size());
    while (!read.waypoints.IsEmpty()) {
        CWaypoint* pWaypoint = read.waypoints.GetHead();
        // The id from the file is the key of standIns. It is noted first because the read waypoint
        // may be deleted, or another may take its place, further down.
        const int64_t nId = pWaypoint->GetId();
        if (CWaypoint* pPlaced = read.routeWaypoints.Find(*pWaypoint)) {
            // The placed waypoint stays in the document and takes over the data of the read one,
            // which is then no longer needed and is deleted.
            pPlaced->UpdateFromNewer(pWaypoint, pDoc, nCommandId);
            standIns[nId] = pPlaced;
            read.waypoints.RemoveHead();
            delete pWaypoint;
            continue;
        }
        // The flag was worked out once, before the loop, since adding waypoints here raises the
        // document's count. With 3 route points placed, a count of 3 means nothing else is there;
        // a count of 5 means 2 others to merge with.
        if (bNothingToMergeWith) {
            pDoc->WaypointAdd(__LINE__, pWaypoint, nCommandId);
            read.waypoints.RemoveHead();
            continue;
        }
        // Merging one waypoint at a time ties the single entry in results to the id it was read
        // with.
        CWaypointList one;
        one.AddTail(pWaypoint);
        CWaypointList results;
        pDoc->WaypointMerge(&one, &results, &pending, nCommandId, &read.routeWaypoints.Placed());
        read.waypoints.RemoveHead();
        // An unchanged id means the waypoint stands for itself and needs no entry. If read
        // waypoint 12 ends up as document waypoint 4, standIns[12] points to waypoint 4.
        if (CWaypoint* pResult = results.GetHead(); pResult->GetId() != nId)
            standIns[nId] = pResult;
    }
    TakeEachRead(pending, [&](CWaypointList* pOne) { pDoc->WaypointAddList(__LINE__, pOne, nCommandId); });
}

// A photo the document shows already takes the read one's place in its waypoint.
void MergeFilePhotos(CTerraDoc* pDoc, CPhotoList& photos, CPhotoList& pending, int nCommandId)
{
    std::vector<std::pair<int64_t, CPhoto*>> taken;
    // Reserved up front so that emplace_back in the loop needs no memory after a photo has already
    // been merged and taken off its list.
    taken.reserve(static_cast<size_t>(photos.GetCount()));
    while (!photos.IsEmpty()) {
        CPhoto* pPhoto = photos.GetHead();
        const int64_t nId = pPhoto->GetId();
        CPhotoList one;
        one.AddTail(pPhoto);
        CPhotoList results;
        pDoc->PhotoMerge(&one, &results, &pending, nCommandId);
        photos.RemoveHead();
        taken.emplace_back(nId, results.GetHead());
    }
    TakeEachRead(pending, [&](CPhotoList* pOne) { pDoc->PhotoAddList(pOne, nCommandId); });
    // References are corrected after the new photos have been added. A photo that kept its id
    // needs nothing; for one that merged into another, the waypoint of the resulting photo is
    // searched for the id that was read.
    for (const auto& [nId, pResult] : taken) {
        CWaypoint* pWaypoint = pResult->GetId() != nId ? pDoc->WaypointGetById(pResult->m_nWaypointId) : nullptr;
        if (pWaypoint == nullptr)
            continue;
        std::vector<int64_t>& references = pWaypoint->ChangePhotoReferences();
        if (std::find(references.begin(), references.end(), nId) == references.end())
            continue;
        // The undo point has to be taken before the references change, and is taken just for a
        // waypoint that carries no undo mark yet.
        if (pWaypoint->GetUndoMark() == 0)
            pDoc->UndoPointModifyWaypoint(__LINE__, pWaypoint, nCommandId);
        // Keeps a photo from being listed twice. If read photo 21 became photo 7, references {7,
        // 21} shrink to {7}, while {3, 21} become {3, 7}.
        const bool bNamed = std::find(references.begin(), references.end(), pResult->GetId()) != references.end();
        if (bNamed)
            references.erase(std::remove(references.begin(), references.end(), nId), references.end());
        else
            std::replace(references.begin(), references.end(), nId, pResult->GetId());
    }
}

} // namespace

// Waypoints come first because their merge fills standIns, which the photo step needs. nStage is
// the caller's variable and moves along, so that after an exception the caller still knows how far
// the merge got.
void MergeReadLists(CTerraDoc* pDoc, CReadLists& read, bool bMergeLines, int nCommandId, int& nStage,
                    const PhotoCheck& checkPhotos)
{
    // What the merge holds between the read's lists and the document, freed as the read's are.
    CReadLists pending(pDoc);
    nStage = STAGE_MERGE_WAYPOINTS;
    std::unordered_map<int64_t, CWaypoint*> standIns;
    MergeFileWaypoints(pDoc, read, pending.waypoints, nCommandId, standIns);

    nStage = STAGE_MERGE_LINES;
    // The flag covers routes, tracks and shapes alone. Without it they are added as they are, even
    // beside equal ones in the document; waypoints, notes, photos and geocaches go through a merge
    // either way.
    if (bMergeLines) {
        MergeReadKind(
            read.routes, pending.routes,
            [&](CRouteList* pIn, CRouteList* pNew) { pDoc->RouteMerge(pIn, nullptr, pNew, nCommandId); },
            [&](CRouteList* pNew) { pDoc->RouteAddList(pNew, nCommandId); });
        MergeReadKind(
            read.tracks, pending.tracks,
            [&](CTrackList* pIn, CTrackList* pNew) { pDoc->TrackMerge(pIn, nullptr, pNew, nCommandId); },
            [&](CTrackList* pNew) { pDoc->TrackAddList(pNew, nCommandId); });
        MergeReadKind(
            read.shapes, pending.shapes,
            [&](CShapeList* pIn, CShapeList* pNew) { pDoc->ShapeMerge(pIn, nullptr, pNew, nCommandId); },
            [&](CShapeList* pNew) { pDoc->ShapeAddList(pNew, nCommandId); });
    } else {
        TakeEachRead(read.routes, [&](CRouteList* pOne) { pDoc->RouteAddList(pOne, nCommandId); });
        TakeEachRead(read.tracks, [&](CTrackList* pOne) { pDoc->TrackAddList(pOne, nCommandId); });
        TakeEachRead(read.shapes, [&](CShapeList* pOne) { pDoc->ShapeAddList(pOne, nCommandId); });
    }

    nStage = STAGE_MERGE_NOTES;
    MergeReadKind(
        read.notes, pending.notes,
        [&](CNoteList* pIn, CNoteList* pNew) { pDoc->NoteMerge(pIn, nullptr, pNew, nCommandId); },
        [&](CNoteList* pNew) { pDoc->NoteAddList(pNew, nCommandId); });

    // Has to follow the waypoint merge, which completes standIns, and comes before the photo
    // check, which may delete photos.
    HandPhotosOn(&read.photos, standIns, pDoc, nCommandId);
    CPhotoList* pPhotos = &read.photos;
    CPhotoList* pNewPhotos = &pending.photos;
    if (checkPhotos) {
        nStage = STAGE_RELINK_PHOTOS;
        checkPhotos(read.photos, pending.photos);
        // The check moves the photos it keeps from read.photos to pending.photos. The two lists
        // then change roles: the filled one is merged, and the emptied one collects the new
        // photos.
        std::swap(pPhotos, pNewPhotos);
    }
    nStage = STAGE_MERGE_PHOTOS;
    MergeFilePhotos(pDoc, *pPhotos, *pNewPhotos, nCommandId);

    nStage = STAGE_MERGE_GEOCACHES;
    MergeReadKind(
        read.geocaches, pending.geocaches,
        [&](CGeocacheList* pIn, CGeocacheList* pNew) { pDoc->GeocacheMerge(pIn, nullptr, pNew, nCommandId); },
        [&](CGeocacheList* pNew) { pDoc->GeocacheAddList(pNew, nCommandId); });
}

// Puts a reason already known above a general text. A leading line break of the text is dropped so
// that no blank line appears between them: "Bad tag" and "\r\nAn exception" give "Bad tag\r\nAn
// exception". Without a reason the text is returned unchanged.
CString ReasonFirst(const CString& strReason, const CString& strText)
{
    if (strReason.IsEmpty())
        return strText;
    CString strRest = strText;
    if (strRest.Left(2) == _T("\r\n"))
        strRest = strRest.Mid(2);
    return strReason + _T("\r\n") + strRest;
}

CString ReaderExceptionMessage(CException* e)
{
    // Room for 1000 characters and the terminator. The buffer starts zeroed, so an exception that
    // supplies no text gives an empty message. The exception is not deleted here; that is left to
    // the caller.
    TCHAR szMessage[1001] = {};
    e->GetErrorMessage(szMessage, 1001);
    CString strMessage = szMessage;
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

CString ReaderMemoryText(const CString& strPath)
{
    CString strSize;
    AfxStatBuf status{};
    // The size is an extra: if the file cannot be looked up any more, the message goes without it.
    if (AfxStat(strPath, &status) == 0)
        strSize = _T(" (") + CNumberText::Int(status.size) + _T(" bytes)");
    CString strText;
    CStringUtils::Format(strText,
                         _T("The file %s%s needs more memory than there is to read it.  Close other documents or ")
                         _T("programs and try again."),
                         strPath, strSize);
    return strText;
}

namespace {

bool HoldsNothing(CTerraDoc& doc)
{
    return doc.m_pWaypointList->IsEmpty() && doc.m_pRouteList->IsEmpty() && doc.m_pTrackList->IsEmpty() &&
           doc.m_pShapeList->IsEmpty() && doc.m_pNoteList->IsEmpty() && doc.m_pPhotoList->IsEmpty() &&
           doc.m_pGeocacheList->IsEmpty();
}

} // namespace

// On success nSize is set and strError is left alone; on failure it is the other way round.
bool CheckReaderFile(const CString& strPath, LONGLONG& nSize, CString& strError)
{
    AfxStatBuf status{};
    if (strPath.IsEmpty() || AfxStat(strPath, &status) != 0) {
        CStringUtils::Format(strError, _T("Could not locate %s. XML file not found."), strPath);
        return false;
    }
    // A device or a pipe has no size to check and may never end.
    if ((status.mode & AFX_S_IFMT) != AFX_S_IFREG) {
        CStringUtils::Format(strError, _T("%s is not a regular file."), strPath);
        return false;
    }
    nSize = status.size;
    return true;
}

CString FormatWrongRootText(const CString& strRoot)
{
    CString strText;
    CStringUtils::Format(strText, _T("This is not a valid file.  Found <%s> at the beginning of the file"), strRoot);
    return strText;
}

// Reads a GPX file and merges it into this document. On false, strError normally holds the reason.
// True does not prove that anything was added: a nearly empty file from a receiver also returns
// it.
bool CTerraDoc::LoadGPXFile(bool bGeocaches, bool bWaypoints, bool bRoutes, bool bTracks, bool bFromReceiver,
                            CString strPath, bool /*bUnused*/, bool bPrivateFileInfo, bool bMergeLines, int nCommandId,
                            CString& strError, CString& strHelpPage)
{
    // A receiver reads on the progress runner's worker: the document changes, and the photo
    // questions show, only on the user-interface thread, while the worker waits for them.
    if (!AfxIsUserInterfaceThread()) {
        bool bResult = false;
        AfxRunOnUserInterfaceThread([&] {
            // This second call runs on the user-interface thread, so it passes the check above and
            // does the work. The strings and the result can be captured by reference because the
            // worker waits for it to end.
            bResult = LoadGPXFile(bGeocaches, bWaypoints, bRoutes, bTracks, bFromReceiver, strPath, true,
                                  bPrivateFileInfo, bMergeLines, nCommandId, strError, strHelpPage);
        });
        return bResult;
    }
    int nStage = STAGE_ENTRY;
    LogMessage(strPath);
    CString strProgress;
    CStringUtils::Format(strProgress, _T("Opening %s"), CStringUtils::GetFileName(strPath));
    ShowCommandProgress(nCommandId, 0, strProgress);

    const CString strFolder = CStringUtils::GetFolder(strPath);

    nStage = STAGE_CHECKS;
    LONGLONG nSize = 0;
    // The path is looked up as it is, never as a pattern: "a*.gpx" is a file name here.
    if (!CheckReaderFile(strPath, nSize, strError))
        return false;
    // Files of 0 to 9 bytes are not parsed. For a receiver or private file information this counts
    // as a success with nothing loaded, otherwise as an error.
    if (nSize < 10) {
        if (bPrivateFileInfo || bFromReceiver)
            return true;
        CStringUtils::Format(strError, _T("The file is empty!  %s"), strPath);
        return false;
    }

    // The handlers get the address of this flag and of strError, and can report a failure through
    // them without throwing.
    bool bSuccess = true;
    CString strCreator = _T("unknown");
    CString strWarnings;
    // The read's lists go with the step, before anything of it is taken back.
    const auto ReadAndMerge = [&]() -> bool {
        CReadLists read(this);
        // Points to whichever lists were filled, those of this read or those made ahead, so that
        // one merge call below serves both.
        CReadLists* pRead = &read;
        nStage = STAGE_READER;
        // A read made ahead is what this read would have made, but for the steps it kept for
        // this turn; it went into a file information of its own, which stands for the
        // document's only while the document holds nothing yet (as one opened for a file does).
        const bool bWholeRead = bGeocaches && bWaypoints && bRoutes && bTracks && !bFromReceiver && !bPrivateFileInfo;
        std::unique_ptr<CPreparedGPXRead> pPrepared;
        // Take stands last in the condition, so a prepared read is asked for only when it could be
        // used: all kinds wanted, no receiver, no private file information and an empty document.
        if (bWholeRead && HoldsNothing(*this) && CGPXReadAhead::Take(strPath, pPrepared)) {
            nStage = STAGE_PARSE;
            // Set before any step that may throw, so that the destructor of the lists deletes
            // leftover routes through the document.
            pPrepared->lists.m_pDoc = this;
            pRead = &pPrepared->lists;
            strCreator = pPrepared->strCreator;
            for (const CUnknownSchemaReport& report : pPrepared->unknownSchemas)
                QueueUnknownSchemaReport(report.strNamespace, report.strSchema, report.strCreator);
            pPrepared->pHandler->FinishDetachedRead(this, nCommandId, &strError, &bSuccess);
        } else {
            MSXML2::ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strError);
            if (!pReader)
                return false;
            auto* pHandler = new CSAXLoadGPX(&strError, &bSuccess, &strCreator, &strWarnings);
            // Holds a reference for the whole parse, since pHandler is a plain pointer and is used
            // before the reader is given the handler.
            MSXML2::ISAXContentHandlerPtr pHandlerRef(pHandler);
            pHandler->Initialize(this, nCommandId, bGeocaches, bWaypoints, bRoutes, bTracks, &read.waypoints,
                                 &read.routes, &read.tracks, &read.shapes, &read.notes, &read.photos, &read.geocaches,
                                 strFolder, CString(), bPrivateFileInfo, bFromReceiver);
            // MergeFileWaypoints later uses this record to recognise waypoints that the file's
            // routes have already placed.
            pHandler->KeepRouteWaypointsIn(&read.routeWaypoints);
            pHandler->NameSourceFile(strPath);
            pReader->putContentHandler(pHandler);
            pReader->putErrorHandler(new CSAXErrorHandler(&strError, &bSuccess));
            nStage = STAGE_PARSE;
            pReader->parseURL(strPath);
        }
        ShowCommandProgress(nCommandId, 90, strProgress);

        CPhotoRelinker relinker(this, strFolder);
        // std::ref passes the relinker itself rather than a copy; it outlives the call.
        MergeReadLists(this, *pRead, bMergeLines, nCommandId, nStage, std::ref(relinker));
        return true;
    };
    try {
        CStorageMemoryToReader memoryToReader;
        bool bReader = true;
        // Nothing of a file that has not the memory enters the document: the route points
        // placed while it was parsed go back with what its merge had handed over.
        const bool bHanded = HandOverOrTakeBack(nCommandId, [&] {
            try {
                bReader = ReadAndMerge();
            } catch (const _com_error& e) {
                if (e.Error() != E_OUTOFMEMORY)
                    throw;
                // Turns the parser's lack of memory into the same exception as any other shortage,
                // so that HandOverOrTakeBack meets one kind. Other COM errors pass on to the outer
                // handler.
                AfxThrowMemoryException();
            }
        });
        if (!bHanded) {
            strError = ReaderMemoryText(strPath);
            return false;
        }
        // Separate from bHanded: here memory was sufficient but no reader could be created, and
        // strError was passed to CreateSAXReader for the reason.
        if (!bReader)
            return false;
    } catch (const _com_error& e) {
        // The parser could not have the memory it needed: the file is not at fault.
        if (e.Error() == E_OUTOFMEMORY) {
            strError = ReaderMemoryText(strPath);
            return false;
        }
        if (RefuseNoMarkup(strPath, strError))
            return false;
        CString strText;
        // Built in a second string because strError, with what the handlers reported, is itself
        // one of the arguments.
        CStringUtils::Format(strText, _T("%s\r\n%s\r\nCreated By: %s\r\n%s\r\nCOM Exception %X"), strError, strPath,
                             strCreator, CString(e.ErrorMessage()), static_cast<unsigned>(e.Error()));
        strError = strText;
        return false;
    } catch (CMemoryException* e) {
        // What was read is given back before the report is shown.
        e->Delete();
        // CMemoryException derives from CException, so this handler must stay ahead of the general
        // one below.
        strError = ReaderMemoryText(strPath);
        return false;
    } catch (const std::bad_alloc&) {
        strError = ReaderMemoryText(strPath);
        return false;
    } catch (CException* e) {
        CString strText;
        CStringUtils::Format(strText,
                             _T("\r\nAn exception occurred when trying to open the GPX file.\r\n%s, Created By: %s, ")
                             _T("Line %d\r\n%s"),
                             strPath, strCreator, nStage, ReaderExceptionMessage(e));
        e->Delete();
        strError = ReasonFirst(strError, strText);
        return false;
    }
    // Reaching this point means nothing was thrown; the handlers may still have cleared the flag.
    return bSuccess;
}

// Fills the caller's lists and merges nothing into the document. The text is first loaded as a DOM
// to learn its root element: GPX is then parsed again with SAX, while TCX is read from the DOM
// already built.
bool CTerraDoc::LoadGPXFromText(CString strText, CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks,
                                CShapeList* pShapes, CNoteList* pNotes, CPhotoList* pPhotos, CGeocacheList* pGeocaches,
                                void* /*pUnused*/, int nCommandId, CString& strError, CString& /*strHelpPage*/,
                                const CString& strSourcePath, int nLinesBefore)
{
    bool bSuccess = true;
    const bool bRan = RunFormattingExceptions(bSuccess, strError, kGPXLoadSourceFile, __LINE__, [&]() -> bool {
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        if (!CXMLUtils::LoadXMLDocument(strText, CString(), pXml, pRoot, strError))
            return false;
        // The base name leaves out a namespace prefix, so a root written as <x:gpx> is recognised
        // too.
        const CString strRoot = static_cast<LPCTSTR>(pRoot->GetbaseName());
        if (strRoot == _T("gpx")) {
            ShowCommandProgress(nCommandId, 0, _T("Loading GPX"));
            CString strCreator = _T("unknown");
            CString strWarnings;
            try {
                MSXML2::ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strError);
                if (!pReader)
                    return false;
                auto* pHandler = new CSAXLoadGPX(&strError, &bSuccess, &strCreator, &strWarnings);
                MSXML2::ISAXContentHandlerPtr pHandlerRef(pHandler);
                pHandler->Initialize(this, nCommandId, true, true, true, true, pWaypoints, pRoutes, pTracks, pShapes,
                                     pNotes, pPhotos, pGeocaches, CString(), CString(), true, false);
                // nLinesBefore is the number of source lines ahead of this text, needed to report
                // positions in the source and not in the excerpt.
                pHandler->NameSourceFile(strSourcePath, nLinesBefore);
                pReader->putContentHandler(pHandler);
                pReader->putErrorHandler(new CSAXErrorHandler(&strError, &bSuccess));
                pReader->parse(_variant_t(static_cast<LPCTSTR>(strText)));
            } catch (CException* e) {
                CString strMessage;
                CStringUtils::Format(strMessage,
                                     _T("\r\nAn exception occurred when trying to read the GPX data.\r\n%s"),
                                     ReaderExceptionMessage(e));
                e->Delete();
                strError = ReasonFirst(strError, strMessage);
                return false;
            }
            ShowCommandProgress(nCommandId, 90, _T("Loading GPX"));
            return bSuccess;
        }
        // TCX data yields waypoints and tracks; the other lists stay as the caller passed them.
        if (strRoot == _T("TrainingCenterDatabase"))
            return LoadTCX(this, pXml, pWaypoints, pTracks, nCommandId, strError, strSourcePath) && bSuccess;
        strError = FormatWrongRootText(strRoot);
        return false;
    });
    // bRan alone is not enough, as a handler may have cleared bSuccess without an exception.
    return bRan && bSuccess;
}

// The flag belongs to the caller, so one message appears for as long as the caller keeps the same
// flag, however many times are out of range.
void TellTimeOutsideCalendarOnce(bool& bTold, MSXML2::ISAXLocator* pLocator, int nLinesBefore, const CString& strPath,
                                 const CString& strTime)
{
    if (bTold)
        return;
    bTold = true;
    int nLine = 0;
    if (pLocator && SUCCEEDED(pLocator->getLineNumber(&nLine)) && nLine > 0)
        nLine += nLinesBefore;
    TellTimeOutsideCalendar(strPath, nLine, strTime);
}

void TellTimeOutsideCalendar(const CString& strPath, int nLine, const CString& strTime)
{
    CString strWhere;
    if (nLine > 0 && strPath.IsEmpty())
        CStringUtils::Format(strWhere, _T("Line %d: the"), nLine);
    else if (nLine > 0)
        CStringUtils::Format(strWhere, _T("Line %d of %s: the"), nLine, strPath);
    else if (!strPath.IsEmpty())
        CStringUtils::Format(strWhere, _T("%s: the"), strPath);
    else
        strWhere = _T("The");
    CString strMessage;
    CStringUtils::Format(strMessage, _T("%s time \"%s\" lies outside the years 1 to 9999 and is read as no time."),
                         strWhere, strTime);
    AfxMessageBox(strMessage, MB_OK | MB_ICONWARNING);
}
