// A track: its points, name, time and speed statistics and web links.
#include "objects/Track.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "lists/EditDialogs.h"
#include "objects/Segment.h"
#include "objects/SegmentGuard.h"
#include "objects/Trackpoint.h"
#include "receivers/GPS.h"

namespace {
// Holds a track's texts, colour, links and time and speed statistics, answers list columns by
// number and appends points to the segmented storage. A text or double query tries the shared
// columns first and then its own switch; an unsupported column is thrown, caught in the same
// method and reported. CopyPoints sends its copies through BuildStorage, which feeds them to
// AddPoint with statistics deferred, and then runs UpdateStatsEntireTrack once. The setters change
// a field and then call SetModified, which tells the document only when it gets one and a nonzero
// command.
constexpr UINT kEditTrackTemplate = 3321;
} // namespace

CTrack::CTrack(CString strName, CString strDescription, CString strType, CString strLabel, int32_t nColor)
{
    InitDefaults();
    m_strDescription = strDescription;
    m_strType = strType;
    m_strLabel = strLabel;
    m_nColor = nColor;
    m_strName = strName;
}

// InitDefaults has to come before CopyFrom, which does not set the time and speed statistics; they
// keep the unset values because the points are not copied here.
CTrack::CTrack(const CTrack& source, bool bKeepIdentity, bool bCopyLineState) : CTrackShapeBase(source, bCopyLineState)
{
    InitDefaults();
    CopyFrom(&source, bKeepIdentity, bCopyLineState);
}

CTrack::~CTrack()
{
    CWebLink::DeleteAll(m_links);
}

void CTrack::InitDefaults()
{
    InitLineDefaults();
    m_dTotalTime = kNoValue;
    // The limits start at opposite extremes: a real speed such as 3.5 lies below kNoMinSpeed and
    // above kNoMaxSpeed, which is how GetStr tells that there is a speed to show.
    m_dMinSpeed = kNoMinSpeed;
    m_dMaxSpeed = kNoMaxSpeed;
    m_dAverageSpeed = kNoValue;
}

void CTrack::CopyFrom(const CTrack* pSource, bool bKeepIdentity, bool bCopyLineState)
{
    if (!pSource || pSource == this)
        return;
    CGeoLineObject::CopyFrom(pSource, bKeepIdentity, bCopyLineState);
    m_nColor = pSource->m_nColor;
    m_strDescription = pSource->m_strDescription;
    m_strName = pSource->m_strName;
    CWebLink::CopyAll(m_links, pSource->m_links);
}

// Points the owner of each stored point back at this track. AddPoint checks that owner, and the
// cast relies on a track's storage holding CTrackpoint objects.
void CTrack::AdoptPoints()
{
    for (int i = 0; i < GetSegmentCount(); ++i) {
        const CSegment* pSegment = GetSegment(i);
        for (int j = 0; j < pSegment->GetCount(); ++j)
            static_cast<CTrackpoint*>(pSegment->GetPoint(__LINE__, j))->SetTrack(this);
    }
}

bool CTrack::CopyPoints(const CTrack* pSource, CString& strError)
{
    // The identity is taken before any point is copied, so it stays changed even when the copy
    // fails.
    SetId(pSource->GetId());
    SetIndex(pSource->GetIndex());
    std::vector<PendingPoint> points;
    points.reserve(static_cast<size_t>(pSource->GetPointCount()));
    for (int i = 0; i < pSource->GetSegmentCount(); ++i) {
        const CSegment* pSegment = pSource->GetSegment(i);
        for (int j = 0; j < pSegment->GetCount(); ++j) {
            auto* pCopy = new CTrackpoint(*static_cast<const CTrackpoint*>(pSegment->GetPoint(__LINE__, j)));
            pCopy->SetTrack(this);
            // The flag marks the first point of each segment after the first. Segments of 3 and 2
            // points give the flags false, false, false, true, false with capacities 3, 3, 3, 2,
            // 2. An empty segment adds no entry and so vanishes from the copy.
            points.push_back({pCopy, j == 0 && i > 0, pSegment->GetCount()});
        }
    }
    CSegmentManager* pNew = BuildStorage(nullptr, 0, points, strError);
    if (!pNew) {
        // BuildStorage has put the old storage back by now, but it is dropped here as well: after
        // a failed copy the track does not keep its earlier points.
        ReplaceStorage(nullptr);
        UpdateStatsEntireTrack(__LINE__, false);
        return false;
    }
    ReplaceStorage(pNew);
    UpdateStatsEntireTrack(__LINE__, false);
    return true;
}

CSegmentManager* CTrack::BuildStorage(CTerraDoc* pDoc, int nCommandHint, std::vector<PendingPoint>& points,
                                      CString& strError)
{
    CSegmentManager* pOld = m_pSegments;
    // AddPoint appends to m_pSegments, so the new storage takes its place during the loop while
    // pOld keeps the track's own.
    m_pSegments = new CSegmentManager;
    size_t nAppended = 0;
    bool bOk = true;
    try {
        for (; nAppended < points.size(); ++nAppended) {
            const PendingPoint& pending = points[nAppended];
            if (!AddPoint(pDoc, nCommandHint, pending.pPoint, pending.bNewSegment, pending.nCapacity, true, strError)) {
                bOk = false;
                break;
            }
        }
    } catch (...) {
        // nAppended divides ownership: entries below it belong to the new storage, the rest still
        // have to be deleted here. If the third of five points fails, nAppended is 2; entries 2, 3
        // and 4 are deleted here and the first two go with the new storage.
        for (size_t i = nAppended; i < points.size(); ++i)
            delete points[i].pPoint;
        ReplaceStorage(pOld);
        throw;
    }
    CSegmentManager* pNew = m_pSegments;
    if (!bOk) {
        for (size_t i = nAppended; i < points.size(); ++i)
            delete points[i].pPoint;
        // Deletes the points the new storage took, and puts the old storage back.
        ReplaceStorage(pOld);
        pNew = nullptr;
    } else {
        // The old storage goes back without being deleted. The caller now owns pNew and must
        // either install it with ReplaceStorage or discard it.
        m_pSegments = pOld;
    }
    points.clear();
    return pNew;
}

bool CTrack::UpdateFromNewer(const CTrack* pSource, CTerraDoc* pDoc, int nCommandHint)
{
    if (!pSource || pSource == this)
        return false;
    if (!IsGreaterOrUnset(pSource->m_dModifiedTime, m_dModifiedTime))
        return false;
    // The undo entry must be made before TakeNewerFields overwrites the state it is to bring back.
    if (m_nUndoMark == 0 && pDoc)
        pDoc->UndoPointModifyTrack(__LINE__, this, nCommandHint);
    TakeNewerFields(*pSource);
    m_strName = pSource->m_strName;
    CWebLink::MergeLinks(m_links, pSource->m_links);
    SetModified(pDoc, nCommandHint);
    ResetElevationStats();
    return true;
}

void CTrack::SetModified(CTerraDoc* pDoc, int nCommandHint)
{
    // A null document or command 0 makes this silent, which CopyPoints uses to append its copies
    // without a notice for each point.
    if (pDoc && nCommandHint != 0)
        pDoc->TracksChanged(this, nCommandHint);
}

void CTrack::PostObjectMessage(int nWhat)
{
    PostLineMessage(kKindTrack, nWhat);
}

void CTrack::GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    // Gives the name as stored, even when empty, where GetStr would put a converted label in its
    // place.
    if (nColumn == COLUMN_NAME)
        strText = m_strName;
    else
        GetStr(pDoc, nColumn, strText, bWithUnits);
}

void CTrack::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    strText.Empty();
    try {
        if (GetCommonStr(pDoc, nColumn, strText, bWithUnits))
            return;
        switch (nColumn) {
        case COLUMN_NAME:
            strText = m_strName;
            // An unnamed track shows a name the current receiver makes from the label; without a
            // receiver the text stays empty. The stored name is not changed.
            if (strText.IsEmpty()) {
                if (CGPS* pGPS = GetCurrentGPS())
                    pGPS->ConvertTrackName(strText, m_strLabel);
            }
            break;
        case COLUMN_CREATED:
            FormatDateTime(strText, GetDouble(COLUMN_CREATED), 0, false, true, -1);
            break;
        case COLUMN_TRACK_DURATION:
            FormatElapsedTime(strText, m_dTotalTime, bWithUnits);
            break;
        case COLUMN_TRACK_MINIMUM_SPEED:
            // At the starting value no leg has been seen, and the text stays empty instead of
            // showing 999999.9.
            if (m_dMinSpeed < kNoMinSpeed)
                FormatSpeed(strText, m_dMinSpeed, bWithUnits);
            break;
        case COLUMN_TRACK_MAXIMUM_SPEED:
            if (m_dMaxSpeed > kNoMaxSpeed)
                FormatSpeed(strText, m_dMaxSpeed, bWithUnits);
            break;
        case COLUMN_TRACK_AVERAGE_SPEED:
            FormatSpeed(strText, m_dAverageSpeed, bWithUnits);
            break;
        case COLUMN_TRACK_MINIMUM_PACE:
            if (m_dMinSpeed < kNoMinSpeed)
                FormatPace(strText, m_dMinSpeed, bWithUnits);
            break;
        case COLUMN_TRACK_MAXIMUM_PACE:
            if (m_dMaxSpeed > kNoMaxSpeed)
                FormatPace(strText, m_dMaxSpeed, bWithUnits);
            break;
        case COLUMN_TRACK_AVERAGE_PACE:
            FormatPace(strText, m_dAverageSpeed, bWithUnits);
            break;
        default:
            AfxThrowNotSupportedException();
        }
    } catch (CInternalErrorException*) {
        // A failed internal check must reach the outer handlers, so it is passed on before the
        // general handler can turn it into an empty text.
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, kTrackShapeSourceFile, __LINE__, "CTrack::GetStr", e);
        strText.Empty();
    }
}

int32_t CTrack::GetInt(CTerraDoc*, int nColumn)
{
    return GetCommonIntOrReport(nColumn, kTrackShapeSourceFile, "CTrack::GetInt");
}

double CTrack::GetDouble(int nColumn)
{
    try {
        double dValue = 0.0;
        if (GetCommonDouble(nColumn, dValue))
            return dValue;
        switch (nColumn) {
        case COLUMN_CREATED: {
            const CTrackpoint* pFirst = static_cast<const CTrackpoint*>(GetFirstPoint(__LINE__));
            // The creation time is that of the first point; a track without points has none.
            return pFirst ? pFirst->GetTime() : kNoValue;
        }
        case COLUMN_TRACK_DURATION:
            return m_dTotalTime;
        case COLUMN_TRACK_MINIMUM_SPEED:
            // Returned as stored: without any leg this is the starting value 999999.9, which
            // GetStr would show as an empty text.
            return m_dMinSpeed;
        case COLUMN_TRACK_MAXIMUM_SPEED:
            return m_dMaxSpeed;
        case COLUMN_TRACK_AVERAGE_SPEED:
            return m_dAverageSpeed;
        // Negated so that a numeric sort by pace runs opposite to the sort by speed.
        case COLUMN_TRACK_MINIMUM_PACE:
            return 0.0 - m_dMinSpeed;
        case COLUMN_TRACK_MAXIMUM_PACE:
            return 0.0 - m_dMaxSpeed;
        case COLUMN_TRACK_AVERAGE_PACE:
            return 0.0 - m_dAverageSpeed;
        default:
            AfxThrowNotSupportedException();
        }
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, kTrackShapeSourceFile, __LINE__, "CTrack::GetDouble", e);
        return -1.0;
    }
}

bool CTrack::CanSetStr(int nColumn)
{
    return nColumn == COLUMN_LABEL || nColumn == COLUMN_TYPE || nColumn == COLUMN_DESCRIPTION || nColumn == COLUMN_NAME;
}

void CTrack::SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, CString strText)
{
    try {
        // Nothing is announced for a column that was not stored, since the throw skips
        // SetModified.
        if (!StoreTextColumn(nColumn, strText, m_strDescription, &m_strName))
            AfxThrowNotSupportedException();
        SetModified(pDoc, nCommandHint);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, kTrackShapeSourceFile, __LINE__, "CTrack::SetStr", e);
    }
}

void CTrack::SetInt(CTerraDoc* pDoc, int nCommandHint, int nColumn, int32_t nValue)
{
    try {
        if (nColumn != COLUMN_COLOR)
            AfxThrowNotSupportedException();
        m_nColor = nValue;
        SetModified(pDoc, nCommandHint);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, kTrackShapeSourceFile, __LINE__, "CTrack::SetInt", e);
    }
}

void CTrack::GetIdentifierText(CString& strText, int nChoice)
{
    GetLineIdentifierText(strText, nChoice, m_strName, kTrackShapeSourceFile, "CTrack::GetIdentifierText");
}

bool CTrack::AddPoint(CTerraDoc* pDoc, int nCommandHint, CTrackpoint* pPoint, bool bNewSegment, int nCapacityHint,
                      bool bDeferStatistics, CString& strError)
{
    // Counts the stages of the append. The handler puts it in the error text and the report, so
    // the numbers should keep following the order of the steps.
    int nStep = 1;
    CTrackpoint* pOwnCopy = nullptr;
    try {
        if (bNewSegment) {
            if (!pPoint) {
                const int nCount = GetPointCount();
                const CTrackpoint* pLast =
                    nCount > 0 ? static_cast<const CTrackpoint*>(GetPoint(__LINE__, nCount - 1)) : nullptr;
                if (!pLast && ReportAssertion(0, nCount, kTrackShapeSourceFile, __LINE__))
                    ExitCurrentThread(-1);
                // The copy has to belong to this track like any other point, or the owner check
                // below reports it. pOwnCopy remembers that it must be deleted here if the append
                // fails; a point from the caller is left to the caller.
                pOwnCopy = new CTrackpoint(*pLast);
                pPoint = pOwnCopy;
            }
            nStep = 2;
            if (!m_pSegments->NewSegment(nCapacityHint, strError)) {
                delete pOwnCopy;
                return false;
            }
        }
        nStep = 3;
        if (!pPoint || pPoint->GetTrack() != this) {
            if (ReportPointerAssertion(pPoint ? pPoint->GetTrack() : nullptr, this, kTrackShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
        }
        nStep = 4;
        if (!m_pSegments->AddPoint(nCapacityHint, pPoint->m_dLatitude, pPoint->m_dLongitude, nCommandHint, pPoint,
                                   strError)) {
            delete pOwnCopy;
            return false;
        }
        // The storage owns the copy from here on, so the handler below must not delete it.
        pOwnCopy = nullptr;
        nStep = 5;
        // The total grows only while it is known. With a total of 60 and a leg of 5 it becomes 65,
        // which is also the new point's cumulative time; with an unknown total the point gets that
        // no-value marker instead.
        const bool bTimesKnown = !IsNoValue(m_dTotalTime);
        auto* pPrevious = static_cast<CTrackpoint*>(LinkAppendedPoint(pPoint, bDeferStatistics));
        if (pPrevious) {
            if (bTimesKnown)
                m_dTotalTime += pPrevious->GetTimeToNext();
            pPoint->SetCumulativeTime(m_dTotalTime);
        }
        nStep = 6;
        SetModified(pDoc, nCommandHint);
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        delete pOwnCopy;
        // While the memory reader is active, running out of memory is passed on to the caller
        // instead of becoming an error text. BuildStorage then frees its pending points and
        // restores the old storage before passing it on too.
        if (CStorageMemoryToReader::IsActive() && e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
            throw;
        const int nSegments = GetSegmentCount();
        // The failure may have come before any segment existed, so the counts in the text fall
        // back to 0.
        const CSegment* pLastSegment = nSegments > 0 ? GetSegment(nSegments - 1) : nullptr;
        strError.Format(_T("An error occurred while adding a point to the track.\r\nLine: %d, Num Points: %d, ")
                        _T("Cmd: %d\r\nSegment: %d, Point: %d/%d, New: %d"),
                        nStep, GetPointCount(), nCommandHint, nSegments, pLastSegment ? pLastSegment->GetCount() : 0,
                        pLastSegment ? pLastSegment->GetCapacity() : 0, bNewSegment ? 1 : 0);
        ReportException(static_cast<DWORD>(nStep), kTrackShapeSourceFile, __LINE__, CString(_T("CTrack::AddPoint")), e);
        e->Delete();
        return false;
    }
}

void CTrack::AddWebLink(CTerraDoc* pDoc, int nCommandHint, CWebLink* pLink)
{
    // The track owns the link from here on and deletes it in its destructor.
    m_links.AddTail(pLink);
    SetModified(pDoc, nCommandHint);
}

bool CTrack::ViewOnline(CTerraDoc* pDoc)
{
    return CWebLink::OpenFirst(m_links, pDoc);
}
