// What tracks and shapes share: segmented points, length, closure, elevation, area and style.
#include "objects/TrackShapeBase.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/Segment.h"
#include "objects/TrackpointBase.h"
#include "styles/RouteStyle.h"

#include <utility>

// Keeps a line's points in a segment storage it owns and works out values from them on demand.
// Length, area, closure and ascent are cached, each with a marker for "unknown": a getter computes
// the value when it finds the marker, so code that changes points has to put the marker back or
// update the value. LinkAppendedPoint keeps length and bounds current as points arrive, unless
// statistics are deferred. The column getters at the end offer the same values as text, doubles or
// integers, and return false for a column they do not handle.
const char kTrackShapeSourceFile[] = "src\\core\\Track";

CTrackShapeBase::CTrackShapeBase()
    : m_dLength(kNoValue), m_pSegments(new CSegmentManager), m_nColor(kNoOwnColor), m_nClosed(kClosedUnknown),
      m_dMinElevation(kNoMinElevation), m_dMaxElevation(kNoMaxElevation), m_dAscent(kNoValue), m_dDescent(kNoValue)
{}

// Points are not copied: the new line gets an empty storage of its own, so the two never delete
// the same points. The cached values start unknown to match, and the source's own color is not
// taken over.
CTrackShapeBase::CTrackShapeBase(const CTrackShapeBase& source, bool bCopyLineState)
    : CGeoLineObject(source, bCopyLineState), m_dLength(kNoValue), m_pSegments(new CSegmentManager),
      m_nColor(kNoOwnColor), m_nClosed(kClosedUnknown), m_dMinElevation(kNoMinElevation),
      m_dMaxElevation(kNoMaxElevation), m_dAscent(kNoValue), m_dDescent(kNoValue)
{}

CTrackShapeBase::~CTrackShapeBase()
{
    DeletePointsOf(m_pSegments);
    delete m_pSegments;
}

// Leaves the deleted points' pointers in the segments, so the storage must not be read afterwards.
// Both callers delete it straight away.
void CTrackShapeBase::DeletePointsOf(CSegmentManager* pStorage)
{
    // Through the storage rather than the next links: points appended with deferred
    // statistics, or a segment's removed last point, leave the links incomplete.
    if (!pStorage)
        return;
    for (int s = 0; s < pStorage->GetSegmentCount(); ++s) {
        CSegment* pSegment = pStorage->GetSegment(s);
        for (int i = 0; i < pSegment->GetCount(); ++i)
            delete pSegment->GetPoint(__LINE__, i);
    }
}

// Takes ownership of the new storage, which must not be the one already held, since that is
// deleted here. Cached length, area and closure are not reset, so this falls to the caller.
void CTrackShapeBase::ReplaceStorage(CSegmentManager* pNewStorage)
{
    // Null stands for an empty line. Allocating before the old storage is deleted means that a
    // failed allocation leaves the line intact.
    if (!pNewStorage)
        pNewStorage = new CSegmentManager;
    DeletePointsOf(m_pSegments);
    delete m_pSegments;
    m_pSegments = pNewStorage;
}

void CTrackShapeBase::SwapPoints(CTrackShapeBase& other)
{
    // Only the storage pointers change hands. Both lines adopt their new points before either
    // updates its statistics.
    std::swap(m_pSegments, other.m_pSegments);
    AdoptPoints();
    other.AdoptPoints();
    UpdateStatsEntireTrack(__LINE__, false);
    other.UpdateStatsEntireTrack(__LINE__, false);
}

double CTrackShapeBase::GetLength()
{
    if (IsNoValue(m_dLength))
        UpdateStatsEntireTrack(__LINE__, true);
    return m_dLength;
}

void CTrackShapeBase::GetAttributesText(CString& /*strText*/) {}

int CTrackShapeBase::GetSegmentCount() const
{
    return m_pSegments ? m_pSegments->GetSegmentCount() : 0;
}

CSegment* CTrackShapeBase::GetSegment(int nSegment) const
{
    if (!m_pSegments)
        AfxThrowInvalidArgException();
    return m_pSegments->GetSegment(nSegment);
}

int CTrackShapeBase::GetPointCount() const
{
    if (!m_pSegments && ReportAssertion(0, 1, kTrackShapeSourceFile, __LINE__))
        ExitCurrentThread(-1);
    return m_pSegments->GetPointCount();
}

CTrackpointBase* CTrackShapeBase::GetPoint(int nCallSite, int nIndex, int* pSegmentIndex) const
{
    if (!m_pSegments && ReportAssertion(0, nCallSite, kTrackShapeSourceFile, __LINE__))
        ExitCurrentThread(-1);
    return m_pSegments->GetPoint(nCallSite, nIndex, pSegmentIndex);
}

CTrackpointBase* CTrackShapeBase::GetFirstPoint(int nCallSite) const
{
    return GetPoint(nCallSite, 0);
}

CTrackStyle* CTrackShapeBase::FindStyle(CTerraDoc* pDoc) const
{
    if (!pDoc)
        return nullptr;
    return pDoc->GetTrackStyle(CString(m_strType), true);
}

CTrackStyle* CTrackShapeBase::GetStyle(CTerraDoc* pDoc) const
{
    // A type without a style falls back to the document's default. Without a document the result
    // is null, which callers must expect.
    CTrackStyle* pStyle = FindStyle(pDoc);
    if (!pStyle && pDoc)
        pStyle = pDoc->GetDefaultTrackStyle();
    return pStyle;
}

int CTrackShapeBase::GetStyleColor(CTerraDoc* pDoc) const
{
    const CTrackStyle* pStyle = GetStyle(pDoc);
    return pStyle ? static_cast<int>(pStyle->GetColor()) : kNoOwnColor;
}

bool CTrackShapeBase::IsClosed()
{
    if (m_nClosed == kClosedNo || m_nClosed == kClosedYes)
        return m_nClosed == kClosedYes;
    try {
        for (int s = 0; s < GetSegmentCount(); ++s) {
            const CSegment* pSegment = GetSegment(s);
            const int n = pSegment->GetCount();
            if (n < 3) {
                m_nClosed = kClosedNo;
                return false;
            }
            const CTrackpointBase* pFirst = pSegment->GetPoint(__LINE__, 0);
            const CTrackpointBase* pLast = pSegment->GetPoint(__LINE__, n - 1);
            if (pFirst->m_dLatitude != pLast->m_dLatitude || pFirst->m_dLongitude != pLast->m_dLongitude) {
                m_nClosed = kClosedNo;
                return false;
            }
        }
        m_nClosed = kClosedYes;
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        // The cached state is still unknown after a failure, so the next call tries again.
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CShape::IsClosed", e);
        e->Delete();
        return false;
    }
}

bool CTrackShapeBase::IsFilled(CTerraDoc* pDoc)
{
    if (!IsClosed())
        return false;
    const CTrackStyle* pStyle = GetStyle(pDoc);
    return pStyle && pStyle->GetFillPattern() != 0;
}

void CTrackShapeBase::GetElevationStats(double& dTotal, double& dAscent, double& dDescent)
{
    try {
        // A line without elevations stores 0 for both, so it is not walked again until
        // ResetElevationStats.
        if (m_dAscent == kNoValue && m_dDescent == kNoValue) {
            // Summed apart and stored at the end, so an interrupted pass leaves them stale.
            double dUp = 0.0;
            double dDown = 0.0;
            // Elevations of 100, 130 and 120 give an ascent of 30, a descent of 10 and a total of
            // 40. Segments are walked separately, so the jump from one segment's end to the next
            // one's start does not count.
            for (int s = 0; s < GetSegmentCount(); ++s) {
                const CSegment* pSegment = GetSegment(s);
                if (pSegment->GetCount() < 2)
                    continue;
                const CTrackpointBase* p = pSegment->GetPoint(__LINE__, 0);
                for (int i = 1; i < pSegment->GetCount(); ++i) {
                    const CTrackpointBase* q = pSegment->GetPoint(__LINE__, i);
                    const double dFrom = p->GetElevation();
                    const double dTo = q->GetElevation();
                    if (!IsNoValue(dFrom) && !IsNoValue(dTo)) {
                        const double d = dTo - dFrom;
                        if (d > 0)
                            dUp += d;
                        else
                            dDown -= d;
                    }
                    // Moves on even to a point without an elevation, so a gap breaks the chain:
                    // 100, none, 150 adds nothing, because neither pair has both values.
                    p = q;
                }
            }
            m_dAscent = dUp;
            m_dDescent = dDown;
        }
        dTotal = m_dAscent + m_dDescent;
        dAscent = m_dAscent;
        dDescent = m_dDescent;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CTrackShapeBase::GetElevationStats", e);
        e->Delete();
    }
}

void CTrackShapeBase::ResetElevationStats()
{
    m_dAscent = kNoValue;
    m_dDescent = kNoValue;
}

// If PickIdentifierText yields nothing, the first of label, name and description that has text is
// used. The source file and function names serve only to label an error report.
void CTrackShapeBase::GetLineIdentifierText(CString& strText, int nChoice, const CString& strName, LPCSTR pszSourceFile,
                                            LPCSTR pszFunction) const
{
    try {
        PickIdentifierText(strText, nChoice, _T("Track"), m_strLabel, m_strDescription, strName);
        if (!strText.IsEmpty())
            return;
        if (!m_strLabel.IsEmpty())
            strText = CStringUtils::ReplaceLineBreaks(m_strLabel);
        else if (!strName.IsEmpty())
            strText = strName;
        else
            strText = m_strDescription;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nChoice), pszSourceFile, __LINE__, pszFunction, e);
        e->Delete();
    }
}

void CTrackShapeBase::InitLineDefaults()
{
    m_dModifiedTime = kNoValue;
    m_dArea = kNoValue;
    m_dLength = kNoValue;
    ResetElevationStats();
    ResetElevationRange();
    ResetBounds();
    m_nClosed = kClosedUnknown;
    // Distances along the line start at 0, so -1 can stand for "not set". ClampLineStateToLength
    // writes the same value when a position falls beyond the end.
    m_dMarkerDistance = -1.0;
    m_dLabelDistance = -1.0;
    m_dSelectionStart = -1.0;
    m_dSelectionEnd = -1.0;
    m_nMarkerIndex = -1;
    m_nSelectionStartIndex = -1;
    m_nSelectionEndIndex = -1;
    m_dFilledLabelLatitude = kNoValue;
    m_dFilledLabelLongitude = kNoValue;
    m_nImportance = 3;
    SetMarked(false);
}

void CTrackShapeBase::ResetElevationRange()
{
    // The minimum has to start high and the maximum low, so that the first elevation in
    // WidenElevationRange replaces both. The column texts compare with the same constants to tell
    // whether there was one.
    m_dMinElevation = kNoMinElevation;
    m_dMaxElevation = kNoMaxElevation;
}

// The first segment is the outer ring, and later rings are compared with it alone, not with each
// other. A ring of 30 wholly inside an outer area of 100 is a hole and gives 70; one with no point
// inside gives 130. With no segments, or more than kMaxAreaRings, the area is 0.
double CTrackShapeBase::GetArea()
{
    if (!IsNoValue(m_dArea))
        return m_dArea;
    int nStep = 1;
    double dArea = 0.0;
    try {
        const int nSegments = GetSegmentCount();
        const CSegment* pOuter = nSegments > 0 && nSegments <= kMaxAreaRings ? GetSegment(0) : nullptr;
        if (pOuter) {
            nStep = 2;
            dArea = pOuter->GetArea(true);
            double dSouth, dWest, dNorth, dEast;
            pOuter->GetBounds(dSouth, dWest, dNorth, dEast);
            for (int i = 1; i < nSegments; ++i) {
                nStep = 3;
                const CSegment* pRing = GetSegment(i);
                double dRingSouth, dRingWest, dRingNorth, dRingEast;
                pRing->GetBounds(dRingSouth, dRingWest, dRingNorth, dRingEast);
                const double dRingArea = pRing->GetArea(true);
                if (IsNoValue(dRingArea)) {
                    dArea = 0.0;
                    break;
                }
                // Bounds that reach beyond the outer ones rule out a hole, so the ring is added
                // without testing its points. Otherwise the points decide: all inside subtracts
                // the ring, none inside adds it, and a mixture sets the whole area to 0.
                if (!IsBoundsInside(dRingSouth, dRingWest, dRingNorth, dRingEast, dSouth, dWest, dNorth, dEast)) {
                    dArea += dRingArea;
                    continue;
                }
                nStep = 4;
                int nInside = 0;
                for (int j = 0; j < pRing->GetCount(); ++j) {
                    const CTrackpointBase* p = pRing->GetPoint(__LINE__, j);
                    if (pOuter->IsPointInside(p->m_dLatitude, p->m_dLongitude, true))
                        ++nInside;
                }
                if (nInside == pRing->GetCount())
                    dArea -= dRingArea;
                else if (nInside == 0)
                    dArea += dRingArea;
                else {
                    dArea = 0.0;
                    break;
                }
            }
        }
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kTrackShapeSourceFile, __LINE__, "CTrackShapeBase::GetArea", e);
        e->Delete();
        dArea = 0.0;
    }
    // A 0 from a failure or a mixture of points is cached too, and stays until m_dArea is set back
    // to unknown.
    m_dArea = dArea;
    return dArea;
}

// A segment's last point has no step forward within it, so it takes the bearing of the step
// leading to it. With points 0, 1 and 2 in one segment and 3 alone in the next, point 3 steps back
// to 2, then to 1, and gets the bearing from 1 to 2. Running out of points gives 0.
double CTrackShapeBase::GetBearingAtPoint(const CTrackpointBase* pPoint) const
{
    // Back along the line until a point has a next point in its own segment.
    while (pPoint) {
        const CTrackpointBase* pNext = pPoint->m_pNext;
        if (pNext && pNext->m_nSegmentIndex == pPoint->m_nSegmentIndex)
            return GetBearing(pPoint->m_dLatitude, pPoint->m_dLongitude, pNext->m_dLatitude, pNext->m_dLongitude, 0);
        if (pPoint->m_nIndex <= 0)
            return 0.0;
        pPoint = GetPoint(__LINE__, pPoint->m_nIndex - 1);
    }
    return 0.0;
}

// The point must already be stored in the last segment, because its predecessor is looked up at
// count minus two: with 5 points, the new one is at index 4 and index 3 precedes it. Returns that
// predecessor, or null for a first point or when deferring.
CTrackpointBase* CTrackShapeBase::LinkAppendedPoint(CTrackpointBase* pPoint, bool bDeferStatistics)
{
    pPoint->m_pNext = nullptr;
    pPoint->m_nSegmentIndex = GetSegmentCount() - 1;
    // Deferring leaves the previous point's link, the length, the bounds and the cached area and
    // closure untouched, so they need a later update before use.
    if (bDeferStatistics)
        return nullptr;
    m_dArea = kNoValue;
    m_nClosed = kClosedUnknown;
    CTrackpointBase* pPrevious = nullptr;
    const int nCount = GetPointCount();
    if (nCount > 1) {
        pPrevious = GetPoint(__LINE__, nCount - 2);
        // Set before the distance to the next point is asked for. The link may cross into a new
        // segment, which is why GetBearingAtPoint compares segment indexes.
        pPrevious->m_pNext = pPoint;
        const double dStep = pPrevious->GetDistanceToNext();
        // An unknown length stays unknown rather than starting from this one step, and the point's
        // cumulative distance is then unknown too.
        if (!IsNoValue(m_dLength))
            m_dLength += dStep;
        pPoint->m_dCumulativeDistance = m_dLength;
    }
    WidenBounds(pPoint);
    return pPrevious;
}

void CTrackShapeBase::WidenBounds(const CTrackpointBase* pPoint)
{
    if (pPoint->m_dLatitude < m_dMinLatitude)
        m_dMinLatitude = pPoint->m_dLatitude;
    if (pPoint->m_dLatitude > m_dMaxLatitude)
        m_dMaxLatitude = pPoint->m_dLatitude;
    if (pPoint->m_dLongitude < m_dMinLongitude)
        m_dMinLongitude = pPoint->m_dLongitude;
    if (pPoint->m_dLongitude > m_dMaxLongitude)
        m_dMaxLongitude = pPoint->m_dLongitude;
}

void CTrackShapeBase::WidenElevationRange(const CTrackpointBase* pPoint)
{
    const double dElevation = pPoint->m_fElevation;
    if (IsNoValue(dElevation))
        return;
    if (dElevation < m_dMinElevation)
        m_dMinElevation = dElevation;
    if (dElevation > m_dMaxElevation)
        m_dMaxElevation = dElevation;
}

// No times are compared here; the caller decides which line is newer. Points and cached values
// stay, so the distances taken over may exceed this line's length, which ClampLineStateToLength
// can correct.
void CTrackShapeBase::TakeNewerFields(const CTrackShapeBase& source)
{
    m_dModifiedTime = source.m_dModifiedTime;
    m_nColor = source.m_nColor;
    m_strLabel = source.m_strLabel;
    m_strDescription = source.m_strDescription;
    m_strType = source.m_strType;
    m_dMarkerDistance = source.m_dMarkerDistance;
    m_dLabelDistance = source.m_dLabelDistance;
    m_dSelectionStart = source.m_dSelectionStart;
    m_dSelectionEnd = source.m_dSelectionEnd;
    m_nMarkerIndex = source.m_nMarkerIndex;
    m_nSelectionStartIndex = source.m_nSelectionStartIndex;
    m_nSelectionEndIndex = source.m_nSelectionEndIndex;
    m_nImportance = source.m_nImportance;
    m_dFilledLabelLatitude = source.m_dFilledLabelLatitude;
    m_dFilledLabelLongitude = source.m_dFilledLabelLongitude;
}

void CTrackShapeBase::ClampLineStateToLength()
{
    // Read from the field, not through GetLength, so no update is started. While the length is
    // unknown, nothing is clamped.
    const double dLength = m_dLength;
    if (IsNoValue(dLength))
        return;
    // With a length of 1000, a marker at 1200 is dropped together with its index, and one at
    // exactly 1000 stays. Selection ends are judged separately: 400 to 1200 keeps its start and
    // loses its end.
    if (m_dMarkerDistance > dLength) {
        m_dMarkerDistance = -1.0;
        m_nMarkerIndex = -1;
    }
    if (m_dLabelDistance > dLength)
        m_dLabelDistance = -1.0;
    if (m_dSelectionStart > dLength) {
        m_dSelectionStart = -1.0;
        m_nSelectionStartIndex = -1;
    }
    if (m_dSelectionEnd > dLength) {
        m_dSelectionEnd = -1.0;
        m_nSelectionEndIndex = -1;
    }
}

bool CTrackShapeBase::GetCommonStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    switch (nColumn) {
    case COLUMN_LABEL:
        strText = m_strLabel;
        return true;
    case COLUMN_TYPE:
        strText = m_strType;
        return true;
    case COLUMN_DESCRIPTION:
        strText = m_strDescription;
        return true;
    case COLUMN_ROUTE_DISTANCE:
        FormatDistance(strText, GetLength(), bWithUnits, -1);
        return true;
    case COLUMN_AREA:
        FormatArea(strText, GetArea(), bWithUnits, -1);
        return true;
    case COLUMN_MODIFIED:
        FormatDateTime(strText, m_dModifiedTime, 1, false, true, -1);
        return true;
    case COLUMN_COLOR: {
        // The text falls back to the style's color, while GetCommonInt returns the line's own
        // value, which may be kNoOwnColor.
        const int nColor = m_nColor == kNoOwnColor ? GetStyleColor(pDoc) : m_nColor;
        strText.Empty();
        if (nColor != kNoOwnColor)
            strText.Format(_T("%08X"), static_cast<UINT>(nColor));
        return true;
    }
    case COLUMN_GUID:
        strText.Format(_T("%08X"), static_cast<UINT>(m_nId & 0xFFFFFFFF));
        return true;
    case COLUMN_MARKED:
        strText = IsMarked() ? CString(_T("Marked")) : CString();
        return true;
    case COLUMN_SEGMENTS:
        strText.Format(_T("%d"), GetSegmentCount());
        return true;
    case COLUMN_POINTS_PER_SEGMENT: {
        strText.Empty();
        for (int s = 0; s < GetSegmentCount(); ++s) {
            const CSegment* pSegment = GetSegment(s);
            // Segments of 12 and 5 points with capacities of 16 and 8 give "12/16,5/8" once the
            // last comma is trimmed.
            strText.AppendFormat(_T("%d/%d,"), pSegment->GetCount(), pSegment->GetCapacity());
        }
        strText.TrimRight(_T(','));
        return true;
    }
    case COLUMN_TRACK_NUM_TRACKPOINTS:
        strText.Format(bWithUnits ? _T("%d") : _T("%8d"), GetPointCount());
        return true;
    case COLUMN_TRACK_MINIMUM_ELEVATION:
        strText.Empty();
        if (m_dMinElevation < kNoMinElevation)
            FormatElevation(strText, m_dMinElevation, bWithUnits, -1);
        return true;
    case COLUMN_TRACK_MAXIMUM_ELEVATION:
        strText.Empty();
        if (m_dMaxElevation > kNoMaxElevation)
            FormatElevation(strText, m_dMaxElevation, bWithUnits, -1);
        return true;
    case COLUMN_TRACK_ASCENT:
    case COLUMN_TRACK_DESCENT: {
        double dTotal = 0, dAscent = 0, dDescent = 0;
        GetElevationStats(dTotal, dAscent, dDescent);
        FormatElevation(strText, nColumn == COLUMN_TRACK_ASCENT ? dAscent : dDescent, bWithUnits, -1);
        return true;
    }
    default:
        return false;
    }
}

bool CTrackShapeBase::GetCommonDouble(int nColumn, double& dValue)
{
    switch (nColumn) {
    case COLUMN_ROUTE_DISTANCE:
        dValue = GetLength();
        return true;
    case COLUMN_AREA:
        dValue = GetArea();
        return true;
    case COLUMN_MODIFIED:
        dValue = m_dModifiedTime;
        return true;
    case COLUMN_TRACK_MINIMUM_ELEVATION:
        // Without any elevation this is the bare start constant, where the text form is empty.
        dValue = m_dMinElevation;
        return true;
    case COLUMN_TRACK_MAXIMUM_ELEVATION:
        dValue = m_dMaxElevation;
        return true;
    case COLUMN_TRACK_ASCENT:
    case COLUMN_TRACK_DESCENT: {
        double dTotal = 0, dAscent = 0, dDescent = 0;
        GetElevationStats(dTotal, dAscent, dDescent);
        dValue = nColumn == COLUMN_TRACK_ASCENT ? dAscent : dDescent;
        return true;
    }
    default:
        return false;
    }
}

bool CTrackShapeBase::GetCommonInt(int nColumn, int32_t& nValue)
{
    switch (nColumn) {
    case COLUMN_COLOR:
        nValue = m_nColor;
        return true;
    case COLUMN_SEGMENTS:
        nValue = GetSegmentCount();
        return true;
    case COLUMN_POINTS_PER_SEGMENT:
        // The integer form gives the first segment's count only; the text form lists each segment.
        nValue = GetSegmentCount() > 0 ? GetSegment(0)->GetCount() : 0;
        return true;
    case COLUMN_TRACK_NUM_TRACKPOINTS:
        nValue = GetPointCount();
        return true;
    default:
        return false;
    }
}

int32_t CTrackShapeBase::GetCommonIntOrReport(int nColumn, LPCSTR pszSourceFile, LPCSTR pszFunction)
{
    try {
        int32_t nValue = 0;
        // Caught just below, so an unhandled column is reported and yields 0, which the caller
        // cannot tell from a true 0.
        if (!GetCommonInt(nColumn, nValue))
            AfxThrowNotSupportedException();
        return nValue;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, pszSourceFile, __LINE__, pszFunction, e);
        return 0;
    }
}

// Deletes the exception, so the caller must not use it afterwards.
void CTrackShapeBase::ReportColumnException(int nColumn, LPCSTR pszSourceFile, UINT nLine, LPCSTR pszFunction,
                                            CException* e)
{
    ReportExceptionA(static_cast<DWORD>(nColumn), pszSourceFile, nLine, pszFunction, e);
    e->Delete();
}
