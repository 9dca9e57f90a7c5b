#pragma once
// A recorded or drawn track: its points are CTrackpoint objects in the segmented storage of
// CTrackShapeBase; the track adds a name, the time and speed statistics and its web links.

#include "msxml/MsXml.h"
#include "objects/TrackShapeBase.h"
#include "objects/WebLink.h"

#include <vector>

class CGPXOutput;
class CTrackpoint;

// The track list columns only tracks answer.
constexpr int COLUMN_TRACK_DURATION = 48;
constexpr int COLUMN_TRACK_MINIMUM_SPEED = 53;
constexpr int COLUMN_TRACK_MAXIMUM_SPEED = 54;
constexpr int COLUMN_TRACK_AVERAGE_SPEED = 55;
constexpr int COLUMN_TRACK_MINIMUM_PACE = 56;
constexpr int COLUMN_TRACK_MAXIMUM_PACE = 57;
constexpr int COLUMN_TRACK_AVERAGE_PACE = 58;

// The speed range before any leg has been seen.
constexpr double kNoMinSpeed = 999999.9;
constexpr double kNoMaxSpeed = -999999.9;
// What a redraw notice of changed points says (OR the track's kind code).
constexpr int kTrackPointsChanged = 122;

class CTrack : public CTrackShapeBase
{
public:
    CTrack(CString strName, CString strDescription, CString strType, CString strLabel, int32_t nColor);
    // The fields and links of the source; no points, stale statistics.
    CTrack(const CTrack& source, bool bKeepIdentity, bool bCopyLineState);
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;
    ~CTrack() override;

    void CopyFrom(const CTrack* pSource, bool bKeepIdentity, bool bCopyLineState);
    // This track takes the source's identity and copies of its points (deferred statistics:
    // the length stays stale until asked for). False when an append failed.
    bool CopyPoints(const CTrack* pSource, CString& strError);
    // The fields of a newer copy from a merged file; the points stay. False, nothing
    // changed, when the source is not newer.
    bool UpdateFromNewer(const CTrack* pSource, CTerraDoc* pDoc, int nCommandHint);

    void SetModified(CTerraDoc* pDoc, int nCommandHint) override;
    void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits) override;
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits) override;
    int32_t GetInt(CTerraDoc* pDoc, int nColumn) override;
    double GetDouble(int nColumn) override;
    void SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, CString strText);
    void SetInt(CTerraDoc* pDoc, int nCommandHint, int nColumn, int32_t nValue);
    static bool CanSetStr(int nColumn);
    // Choice 1 description, 2 name, else the label; -1 takes "Track"\"Select Column".
    void GetIdentifierText(CString& strText, int nChoice);

    // Appends a point owned by this track. With bNewSegment and no point, the new segment
    // starts with a copy of the last point. With bDeferStatistics the point is not linked
    // and the caller runs UpdateStatsEntireTrack once after the last one.
    bool AddPoint(CTerraDoc* pDoc, int nCommandHint, CTrackpoint* pPoint, bool bNewSegment, int nCapacityHint,
                  bool bDeferStatistics, CString& strError);

    // The "trk" element under the parent, with a "trkseg" per segment; null, with nothing left
    // in the parent, when the track or one of its points could not be written. A track for
    // a receiver gets a name whatever it holds, its nearest display colour and no links.
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                       const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, bool bForReceiver, CString& strError);
    MSXML2::IXMLDOMElementPtr StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                         const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                         DWORD* pdwNamespaces, CString& strError);
    // The same element written straight to the output, GPX 1.1 or (bGPX10) 1.0: the head as a
    // fragment, then its segments and points as text, the bytes its fragment serializes to,
    // without the line break after it. False, with the error text the fragment writers give,
    // when the track or a point could not be written; what was written by then stays written.
    bool WriteGPX(CGPXOutput& out, MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                  const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                  bool bGPX10, bool bForReceiver, CString& strError);
    // The stored name, else the Name column, the label or "TRK" and a number of this track.
    void GetGPXName(CTerraDoc* pDoc, CString& strName);
    // The line (a track or a shape) as an SVG "path" under the parent, drawn through the
    // projection, which refuses a point by returning false; nothing calls it.
    typedef bool (*SVGProjection)(void* pUserData, double dLatitude, double dLongitude, double* pX, double* pY);
    static bool StoreSVG(CTrackShapeBase* pLine, MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                         SVGProjection pProject, void* pUserData, const CString& strId, const CString& strClass,
                         DWORD* pdwNamespaces);

    // The points of each "tcx:Track" child of a lap or course element, a segment per track
    // and a new one after a point without a position.
    bool ReadTCX(MSXML2::IXMLDOMNode* pElement, CTerraDoc* pDoc, CString& strError);
    // One point read from a "tcx:Track": appended, or refused with its reason when it lies off
    // the globe or cannot be added, and then deleted. A point taken clears bNewSegment.
    bool AddTCXPoint(CTerraDoc* pDoc, CTrackpoint* pPoint, bool& bNewSegment, int nExpected, CString& strError);
    // The reason a read of the track's points failed for, wrapped in the text that names it.
    void DescribeTCXError(CString& strError);
    // Name and label, and description, of an activity or course read after its points.
    void SetTCXIdentity(const CString& strName, const CString& strDescription);

    void AddWebLink(CTerraDoc* pDoc, int nCommandHint, CWebLink* pLink);
    bool ViewOnline(CTerraDoc* pDoc);
    const CWebLinkList& GetLinks() const { return m_links; }

    void PostObjectMessage(int nWhat) override;

    // The line edit dialog on this track within the command; false when cancelled.
    bool Edit(CTerraDoc* pDoc, int nCommandHint);
    // The track shortcut menu for the selection, shown at the point; the chosen command goes
    // through the command routing. The map view asks for the undo entries; the clipboard
    // entries of a single track can be left out.
    static void DoContextMenu(CPoint ptScreen, int nUnused, const CTypedPtrList<CPtrList, CTrack*>& selected,
                              bool bAddCancelUndoRedo, bool bWithoutClipboard, CTerraDoc* pDoc);

    // Statistics and interpolation.
    bool UpdateStatsEntireTrack(int nCallSite, bool bWithDistances) override;
    int32_t GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                 double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime, double* pBearing,
                                 double* pDepth) override;
    // The same values as GetInterpolatedPoint, found by walking the points.
    virtual int32_t GetInterpolatedPointLinearSearch(double dDistance, double* pLatitude, double* pLongitude,
                                                     double* pElevation, double* pTime, bool* pExact, double* pSpeed,
                                                     double* pCumulativeTime, double* pBearing, double* pDepth);
    // The position at a time inside a segment whose first and last times enclose it.
    bool GetTimestampInterpolatedPoint(double dTime, double* pLatitude, double* pLongitude, double* pElevation,
                                       double* pSpeed, double* pCumulativeDistance);

    // Editing: each rebuilds the storage from copies of the points; a failure leaves the
    // track as it was.
    bool Close(CTerraDoc* pDoc, int nCommandHint, CString& strError);
    bool Reverse(CTerraDoc* pDoc, int nCommandHint, CString& strError);
    bool SplitAt(CTerraDoc* pDoc, int nCommandHint, CTrack* pOther, double dDistance, bool bRotate, CString& strError);
    bool Simplify(CTerraDoc* pDoc, int nCommandHint, double dTolerance, bool bRetry, int nFirst, int nLast,
                  CString& strError);

    CString m_strName;
    double m_dTotalTime;
    double m_dMinSpeed;
    double m_dMaxSpeed;
    double m_dAverageSpeed;
    CWebLinkList m_links;

protected:
    void AdoptPoints() override;

private:
    void InitDefaults();
    // Both GPX forms; with an output the segments go there as text after the head.
    MSXML2::IXMLDOMElementPtr StoreGPXElement(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                              const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                              DWORD* pdwNamespaces, bool bGPX10, bool bForReceiver, CGPXOutput* pStream,
                                              CString& strError);
    // The GPX 1.1 children of "trk" before its segments; false when the label failed.
    bool StoreGPXHead(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMElement* pTrack, const CString& strBaseFolder,
                      const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bForReceiver,
                      CString& strError);
    // The values of one point, as the interpolations give them at a point.
    static void GetPointValues(const CTrackpoint* p, double* pLatitude, double* pLongitude, double* pElevation,
                               double* pTime, double* pSpeed, double* pCumulativeTime, double* pBearing,
                               double* pDepth);
    // The values between a and its next point b at the distance.
    static void InterpolateLeg(const CTrackpoint* a, const CTrackpoint* b, double dDistance, double* pLatitude,
                               double* pLongitude, double* pElevation, double* pTime, bool* pExact, double* pSpeed,
                               double* pCumulativeTime, double* pBearing, double* pDepth);
    // What both distance searches share: no position before the start or on an empty track,
    // the last point's values past the end, and the report of an exception. findLeg(nCount,
    // a, b) gives the index of the leg's first point a, with its end b, or -1 past the last
    // leg; it is asked only when there are two points or more.
    template <typename FindLeg>
    int32_t InterpolateAlong(double dDistance, LPCSTR pszFunction, const FindLeg& findLeg, double* pLatitude,
                             double* pLongitude, double* pElevation, double* pTime, bool* pExact, double* pSpeed,
                             double* pCumulativeTime, double* pBearing, double* pDepth);
    struct PendingPoint
    {
        CTrackpoint* pPoint;
        bool bNewSegment;
        int nCapacity;
    };
    // Appends the points (owned by this track) with deferred statistics to a new storage and
    // returns it, leaving the track's own storage untouched; null, with every pending point
    // deleted, when an append failed.
    CSegmentManager* BuildStorage(CTerraDoc* pDoc, int nCommandHint, std::vector<PendingPoint>& points,
                                  CString& strError);
    // Deletes a storage BuildStorage made, with its points.
    void DiscardStorage(CSegmentManager* pStorage);
};
