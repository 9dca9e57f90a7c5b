#pragma once
// What the document's file readers share: the per-kind lists one read fills, their merge
// into the document, and the texts of exceptions caught while reading.

#include "document/TerraDoc.h"
#include "fileformats/FileWaypoints.h"

#include <functional>

namespace MSXML2 {
struct ISAXLocator;
}

// A reader's message of a time whose fields are valid but whose zone puts it outside the
// years 1 to 9999, which the reader reads as no time: the file (when it has a name) and the
// line (when the reader knows it, above 0).
void TellTimeOutsideCalendar(const CString& strPath, int nLine, const CString& strTime);
// The same for a SAX reader, once per file (bTold): the line is the locator's, after the lines
// of the file before the text parsed.
void TellTimeOutsideCalendarOnce(bool& bTold, MSXML2::ISAXLocator* pLocator, int nLinesBefore, const CString& strPath,
                                 const CString& strTime);

// For tests: the size above which a damaged file is not read whole for its repair; 0 restores
// the usual bound.
void SetRepairLimitForTesting(LONGLONG nBytes);

// The objects of one read, until they are merged. Whatever the merge has not taken when the
// read ends (a parse that stopped, an exception) is deleted, so nothing leaks.
struct CReadLists
{
    explicit CReadLists(CTerraDoc* pDoc) : m_pDoc(pDoc) {}
    CReadLists(const CReadLists&) = delete;
    CReadLists& operator=(const CReadLists&) = delete;
    ~CReadLists();

    CTerraDoc* m_pDoc;
    CWaypointList waypoints;
    CRouteList routes;
    CTrackList tracks;
    CShapeList shapes;
    CNoteList notes;
    CPhotoList photos;
    CGeocacheList geocaches;
    // The document waypoints the read's route points stand for, placed during the read.
    CFileWaypoints routeWaypoints;
};

// Each object leaves its list only once the step has taken it: the document holds it, the
// merge has deleted it or holds it among the new objects. When memory runs out in a step the
// object is still in the list, whose owner frees it.
template <class TList, class TStep>
void TakeEachRead(TList& from, TStep step)
{
    while (!from.IsEmpty()) {
        TList one;
        one.AddTail(from.GetHead());
        step(&one);
        from.RemoveHead();
    }
}

// The read list merges into the pending one (owned, as the read's are), which the document
// then takes.
template <class TList, class TMerge, class TAdd>
void MergeReadKind(TList& read, TList& pending, TMerge merge, TAdd add)
{
    TakeEachRead(read, [&](TList* pOne) { merge(pOne, &pending); });
    TakeEachRead(pending, add);
}

// Photos of a read that are kept for the merge; the others are deleted by it.
using PhotoCheck = std::function<void(CPhotoList& photos, CPhotoList& found)>;

// Waypoints (a waypoint that repeats a point of the same file's routes stands for it, and no
// other merges into those); routes, tracks and shapes (merged first only with bMergeLines); notes; photos
// (through the check when one is given); geocaches. Each object stays in the read's lists
// until the document or the merge has taken it, so that the read's lists free what memory
// running out in the merge left. The stage is updated at each step.
void MergeReadLists(CTerraDoc* pDoc, CReadLists& read, bool bMergeLines, int nCommandId, int& nStage,
                    const PhotoCheck& checkPhotos = nullptr);

// What the reader found wrong, when it says, before the text of the exception that ended
// the reading (without its leading line break): the user reads the cause first.
CString ReasonFirst(const CString& strReason, const CString& strText);

// The exception's own message, at most 1000 characters, with every "_" a blank.
CString ReaderExceptionMessage(CException* e);

// The reason of a read that ran out of memory (the program's memory exception, or a
// std::bad_alloc of the library): the file needs more memory than there is.
CString ReaderMemoryText(const CString& strPath);

// True when the path names a regular file; its size in bytes then. Otherwise strError says
// that it was not found or is not a regular file.
bool CheckReaderFile(const CString& strPath, LONGLONG& nSize, CString& strError);

// "This is not a valid file.  Found <%s> at the beginning of the file"
CString FormatWrongRootText(const CString& strRoot);

// For a file the parser refused: true when its first piece shows binary data or a text that
// does not open with markup, and strError then says so before the parser's reason it held.
bool RefuseNoMarkup(const CString& strPath, CString& strError);

// Whether the file's first byte opens markup; an unopenable file has shown its error box.
bool StartsWithMarkup(const CString& strPath);
