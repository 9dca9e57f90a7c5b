#pragma once
// What tracks and shapes share: the points in segmented storage, the total length computed
// on demand, a description, an own colour, the closed and filled rule, the elevation range,
// ascent and descent, the enclosed area with holes and the style looked up by the type.
// Every cache holds its stale value until asked for; each change of the points marks the
// caches it affects stale.

#include "objects/GeoLineObject.h"
#include "objects/SegmentManager.h"

#include <cstdint>

class CSegment;
class CTrackpointBase;
class CTrackStyle;

// The colour of an object without a colour of its own (the style's colour applies).
constexpr int32_t kNoOwnColor = 0xF1F0F1;
// The elevation range before any point with an elevation has been seen.
constexpr double kNoMinElevation = 999999.9;
constexpr double kNoMaxElevation = -999999.9;
// Closed cache values.
constexpr int8_t kClosedUnknown = -1;
constexpr int8_t kClosedNo = 0;
constexpr int8_t kClosedYes = 1;
// The list columns of tracks and shapes that both kinds answer.
constexpr int COLUMN_TRACK_NUM_TRACKPOINTS = 47;
constexpr int COLUMN_TRACK_MINIMUM_ELEVATION = 49;
constexpr int COLUMN_TRACK_MAXIMUM_ELEVATION = 50;
// With more rings than this the area is not computed (0).
constexpr int kMaxAreaRings = 300;

class CTrackShapeBase : public CGeoLineObject
{
public:
    // An empty storage and every statistic stale; the kinds then set their own defaults.
    CTrackShapeBase();
    // The line copy with or without the line state; an empty storage, no points, stale
    // statistics, empty description. The kind's copy constructor copies the rest.
    CTrackShapeBase(const CTrackShapeBase& source, bool bCopyLineState);
    CTrackShapeBase(const CTrackShapeBase&) = delete;
    CTrackShapeBase& operator=(const CTrackShapeBase&) = delete;
    // Deletes every point held by the storage (each once, through its virtual destructor),
    // then the storage; the kinds do not delete their points themselves.
    ~CTrackShapeBase() override;

    // Runs the kind's UpdateStatsEntireTrack with distances first when the length is stale.
    double GetLength() override;
    // Relinks and renumbers every point and rebuilds the length (with distances), the
    // elevation range and the box; marks area and closed state stale. The call-site number
    // only goes into internal checks.
    virtual bool UpdateStatsEntireTrack(int nCallSite, bool bWithDistances) = 0;
    // Every segment has at least 3 points and ends where it begins (exact comparison); an
    // object without a segment counts as closed. Cached until the points change.
    virtual bool IsClosed();
    // Appends nothing here; shapes append their attributes.
    virtual void GetAttributesText(CString& strText);

    // The stored length, possibly stale (1e25): for callers that must not recompute.
    double GetCachedLength() const { return m_dLength; }

    int GetSegmentCount() const;
    // Throws CInvalidArgException* for an index outside 0 ... count - 1.
    CSegment* GetSegment(int nSegment) const;
    int GetPointCount() const;
    CTrackpointBase* GetPoint(int nCallSite, int nIndex, int* pSegmentIndex = nullptr) const;
    // Null for an object without points; callers walk on through the next links.
    CTrackpointBase* GetFirstPoint(int nCallSite) const;
    CSegmentManager* GetSegmentManager() const { return m_pSegments; }
    // Exchanges the points with another line of the same kind without copying one; both then
    // rebuild their statistics over their new points (lengths stay stale until asked for).
    void SwapPoints(CTrackShapeBase& other);

    // The style named by the type, or null.
    CTrackStyle* FindStyle(CTerraDoc* pDoc) const;
    // FindStyle, else the document's default track style; never null.
    CTrackStyle* GetStyle(CTerraDoc* pDoc) const;
    int GetStyleColor(CTerraDoc* pDoc) const;
    // Closed, and its style has a fill pattern.
    bool IsFilled(CTerraDoc* pDoc);

    // Metres; ascent and descent are computed once (pairs within a segment whose two
    // elevations are set) and cached until ResetElevationStats. dTotal = ascent + descent.
    void GetElevationStats(double& dTotal, double& dAscent, double& dDescent);
    void ResetElevationStats();
    // Square metres: the first segment is the outer ring; a further ring whose box lies
    // strictly inside the first ring's box and whose points all lie inside it is a hole,
    // one with no point inside adds, one that crosses makes the area 0. Cached.
    double GetArea();

    // The distance along the line between the two point indexes (-1: the first or the last
    // point) at which the position lies on the line, or -1. Defined with the track
    // statistics.
    double Intersect(double dLatitude, double dLongitude, int nFirst, int nLast);

    // Radians: the true bearing to the next point of the same segment, else that of the
    // point before it (so a segment's last point repeats its last leg); 0 for a lone point.
    double GetBearingAtPoint(const CTrackpointBase* pPoint) const;

    double m_dLength;
    CSegmentManager* m_pSegments;
    CString m_strDescription;
    int32_t m_nColor;
    int8_t m_nClosed;
    double m_dMinElevation;
    double m_dMaxElevation;
    double m_dAscent;
    double m_dDescent;

protected:
    // The columns both kinds answer alike: 0, 1, 2, 4, 10, 12, 16, 17, 18, 20, 21, 47, 49,
    // 50, 51, 52. False (text untouched) for any other column.
    bool GetCommonStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits);
    // 4 length, 10 area, 12 modified time, 49 and 50 the elevation range as stored, 51
    // ascent, 52 descent.
    bool GetCommonDouble(int nColumn, double& dValue);
    // 16 the own colour, 20 segments, 21 points of the first segment, 47 points.
    bool GetCommonInt(int nColumn, int32_t& nValue);
    // The kinds' GetInt: the common integers; any other column is reported under the
    // kind's function name and answers 0.
    int32_t GetCommonIntOrReport(int nColumn, LPCSTR pszSourceFile, LPCSTR pszFunction);
    // Reports an exception caught in a column getter or setter with the column as the code,
    // and deletes it.
    static void ReportColumnException(int nColumn, LPCSTR pszSourceFile, UINT nLine, LPCSTR pszFunction, CException* e);

    // The linking part of appending a point that the storage already holds: area and
    // closed state stale, the previous point linked to it, the length extended (a stale
    // length stays stale) and given to the point, the box widened. Returns the previous
    // point, or null for the first.
    // With bDeferStatistics only the point's own links are set (no next point, the last
    // segment's number) and null is returned.
    CTrackpointBase* LinkAppendedPoint(CTrackpointBase* pPoint, bool bDeferStatistics);
    // After a pass with distances: marker, label, selection start and end beyond the
    // length become -1 (the selection indexes with them). Nothing with a stale length.
    void ClampLineStateToLength();
    // Deletes the points and the storage and puts the given storage (a new empty one when
    // null) in its place.
    void ReplaceStorage(CSegmentManager* pNewStorage);
    void ResetElevationRange();
    // Strict comparisons; the elevation only when it is set.
    void WidenBounds(const CTrackpointBase* pPoint);
    void WidenElevationRange(const CTrackpointBase* pPoint);
    // The fields a merge takes from a newer copy of the same line: modified time, colour,
    // label, description, type, the line state (marker, label distance, selection and
    // their indexes, label location) and the importance.
    void TakeNewerFields(const CTrackShapeBase& source);
    // The state of a new line of either kind: nothing known of its statistics, box, closed
    // state or modified time, no line state, importance 3, not marked.
    void InitLineDefaults();
    // The kinds' GetIdentifierText: the chosen text, else the first one set of the label,
    // the name and the description; an exception is reported under the function's name.
    void GetLineIdentifierText(CString& strText, int nChoice, const CString& strName, LPCSTR pszSourceFile,
                               LPCSTR pszFunction) const;

protected:
    // Points that know their line are pointed back at this one.
    virtual void AdoptPoints() {}

private:
    // Every point the storage holds, each once, leaving the storage's pointers dangling.
    static void DeletePointsOf(CSegmentManager* pStorage);
};

// The source names the track and shape reports carry.
extern const char kTrackShapeSourceFile[];
