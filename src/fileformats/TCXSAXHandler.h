#pragma once
// Training Center files read as a stream: the tracks, course points and texts that the
// reader of the loaded document gives, without the document's tree, which takes many times
// the file's size.

#include "document/TerraDoc.h"
#include "msxml/SaxReader.h"

#include <memory>
#include <vector>

class CTrack;
class CWaypoint;

// Statistics once all points are in; a track without points is deleted.
void KeepTCXTrack(std::unique_ptr<CTrack> pTrack, CTypedPtrList<CPtrList, CTrack*>& tracks);
// A course point before its elements are read.
std::unique_ptr<CWaypoint> NewTCXCoursePoint();

class CSAXLoadTCX : public AfxComObject<MSXML2::ISAXContentHandler>
{
public:
    // Without a track list nothing is read; without a waypoint list no course point.
    CSAXLoadTCX(CTerraDoc* pDoc, bool bWaypoints, bool bTracks);
    ~CSAXLoadTCX() override;
    CSAXLoadTCX(const CSAXLoadTCX&) = delete;
    CSAXLoadTCX& operator=(const CSAXLoadTCX&) = delete;

    // After a whole parse: what was read goes to the lists, activities before courses; the
    // result, and the error text of the last track that failed, as CTerraDoc::LoadTCX gives.
    bool Finish(CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                CString& strError);

    // The file being read, which the reader's messages name.
    void NameSourceFile(const CString& strPath) { m_strSourcePath = strPath; }

    HRESULT putDocumentLocator(MSXML2::ISAXLocator* pLocator) override
    {
        m_pLocator = pLocator;
        return S_OK;
    }
    HRESULT startDocument() override { return S_OK; }
    HRESULT endDocument() override { return S_OK; }
    HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
    HRESULT startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                         int cchLocalName, const WCHAR* pwchQName, int cchQName,
                         MSXML2::ISAXAttributes* pAttributes) override;
    HRESULT endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName, int cchLocalName,
                       const WCHAR* pwchQName, int cchQName) override;
    HRESULT characters(const WCHAR* pwchChars, int cchChars) override;
    HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
    HRESULT processingInstruction(const WCHAR* pwchTarget, int cchTarget, const WCHAR* pwchData, int cchData) override;
    HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    // What a track point or course point holds.
    struct PointValues
    {
        bool bTime = false;
        double dTime = 0.0;
        bool bPosition = false;
        bool bLatitude = false;
        bool bLongitude = false;
        double dLatitude = 0.0;
        double dLongitude = 0.0;
        bool bAltitude = false;
        float fAltitude = 0.0f;
        bool bHeartRate = false;
        int nHeartRate = 0;
        bool bCadence = false;
        int nCadence = 0;
        bool bName = false;
        CString strName;
        bool bPointType = false;
        CString strPointType;
        bool bNotes = false;
        CString strNotes;
        // The fields whose first element has been met.
        unsigned nSeen = 0;
        unsigned nPositionSeen = 0;
    };

    enum Kind : uint8_t
    {
        KIND_IGNORED,
        KIND_ROOT,
        KIND_ACTIVITIES,
        KIND_ACTIVITY,
        KIND_LAP,
        KIND_COURSES,
        KIND_COURSE,
        KIND_TRACK,
        KIND_TRACKPOINT,
        KIND_COURSEPOINT,
        KIND_POSITION,
        KIND_HEARTRATE,
        KIND_LEAF,
    };
    // The value a leaf element gives.
    enum Field : uint8_t
    {
        FIELD_ID,
        FIELD_NOTES,
        FIELD_NAME,
        FIELD_TIME,
        FIELD_LATITUDE,
        FIELD_LONGITUDE,
        FIELD_ALTITUDE,
        FIELD_HEARTRATE,
        FIELD_CADENCE,
        FIELD_POINTTYPE,
    };

    // An open line object: an activity or course and whether a read of its points failed.
    struct OpenTrack
    {
        std::unique_ptr<CTrack> pTrack;
        unsigned nSeen = 0;
        CString strName;
        CString strNotes;
        bool bFailed = false;
        CString strReason;
    };

    Kind ChildKind(Kind parent, std::u16string_view local, Field& field);
    void StartKind(Kind kind, Field field, MSXML2::ISAXAttributes* pAttributes);
    void EndKind(Kind kind);
    void StartLeaf(Field field);
    void EndLeaf();
    // A tag or instruction inside the leaf being read ends a run of its text.
    void MarkupInLeaf();
    void EndTrackpoint();
    void EndCoursePoint();
    void EndLine(bool bCourse);

    CTerraDoc* m_pDoc;
    // The reader's own, valid while it parses: the line of a time that is told.
    MSXML2::ISAXLocator* m_pLocator = nullptr;
    CString m_strSourcePath;
    bool m_bBadTimeTold = false;
    bool m_bWaypoints;
    bool m_bTracks;
    bool m_bRootSeen = false;
    bool m_bRootFound = false;
    bool m_bResult = true;

    std::vector<Kind> m_stack;
    // Only the first of a kind counts where the reader of the document selects one.
    bool m_bActivitiesSeen = false;
    bool m_bCoursesSeen = false;
    OpenTrack m_line;
    bool m_bNewSegment = true;
    PointValues m_point;

    // The leaf whose text is read: a number or time takes its first text only, a name or
    // note all its text; runs of blanks between tags are no text.
    size_t m_nLeafDepth = 0;
    Field m_leafField = FIELD_ID;
    bool m_bLeafFirstOnly = false;
    bool m_bLeafMarkup = false;
    CString m_strRun;
    CString m_strLeafText;

    CTypedPtrList<CPtrList, CWaypoint*> m_waypoints;
    CTypedPtrList<CPtrList, CTrack*> m_activityTracks;
    CTypedPtrList<CPtrList, CTrack*> m_courseTracks;
    bool m_bActivityFailed = false;
    CString m_strActivityError;
    bool m_bCourseFailed = false;
    CString m_strCourseError;
};

// The local name and namespace of the file's root element, read no further than its tag;
// false when the file cannot be read up to there.
bool ReadXMLRootName(const CString& strPath, CString& strLocalName, CString& strNamespace);

// Whether a file whose root is a Training Center database reads as a stream with the values
// of its loaded tree: a text in an encoding that keeps ASCII as it is, with no comment or
// CDATA section after the prolog (a stream does not see where they break a text).
bool CanStreamTCX(const CString& strPath);

// Reads a Training Center file as a stream into the lists, as CTerraDoc::LoadTCX reads its
// loaded tree. bWellFormed is cleared, with the lists left as they were, for a file that is no
// well-formed XML: strError then holds the parser's reason and place as a load of the tree
// gives them (or why the file could not be read).
bool LoadTCXFile(CTerraDoc* pDoc, const CString& strPath, CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                 CTypedPtrList<CPtrList, CTrack*>* pTracks, CString& strError, bool& bWellFormed);
