// A shape: a line or area drawn on the map or read from a file's overlay extension.
#include "objects/Shape.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/ValueTexts.h"
#include "objects/ObjectCommands.h"
#include "objects/Segment.h"
#include "objects/SegmentGuard.h"
#include "objects/Shapepoint.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMenu.h"

#include <memory>

// Gives a shape its colour, description and key/value attributes on top of the column, point and
// statistics handling it inherits. Points enter through AddPoint, which stores them in the
// segments and links them; UpdateStatsEntireTrack walks the segments to renumber and chain them
// and to write distances, and GetInterpolatedPoint relies on that chain and those distances. The
// column setters store the value first and then go through SetModified, which tells the document
// only for a nonzero command hint. Failed internal checks are rethrown, while other MFC exceptions
// are mostly reported here and answered with a failure value.
const char kShapeSourceFile[] = "src\\core\\Shape";

namespace {
constexpr UINT IDS_DELETE_SHAPES = 4891;
constexpr UINT IDS_EDIT_SHAPE = 1253;
// The fixed size a shape object reports in its "Bytes" column.
constexpr int kShapeObjectBytes = 280;
// The notice of a closed shape: every view redraws it.
constexpr WPARAM kShapeClosedHint = 127;

// Replaces rather than merges: keys that only the target had disappear. Source and target must be
// different maps, because the target is emptied before the source is read.
void CopyAttributes(const CMapStringToString& source, CMapStringToString& target)
{
    target.RemoveAll();
    POSITION pos = source.GetStartPosition();
    while (pos) {
        CString strKey, strValue;
        source.GetNextAssoc(pos, strKey, strValue);
        target.SetAt(strKey, strValue);
    }
}
} // namespace

CShape::CShape(const CString& strType, const CString& strLabel, const CString& strDescription, int32_t nColor)
{
    // The defaults go in first so that they cannot overwrite the values passed in.
    InitDefaults();
    m_strType = strType;
    m_strLabel = strLabel;
    m_strDescription = strDescription;
    m_nColor = nColor;
    m_nUndoMark = 0;
}

CShape::CShape(const CShape& source, bool bKeepIdentity, bool bCopyLineState) : CTrackShapeBase(source, bCopyLineState)
{
    // Runs after the base class has been copied, so CopyFrom has to follow to bring the source's
    // values in over the defaults.
    InitDefaults();
    CopyFrom(&source, bKeepIdentity, bCopyLineState);
}

CShape::~CShape() = default;

void CShape::InitDefaults()
{
    InitLineDefaults();
    m_attributes.RemoveAll();
}

void CShape::CopyFrom(const CShape* pSource, bool bKeepIdentity, bool bCopyLineState)
{
    // The self check also protects the attributes, which CopyAttributes would otherwise empty
    // before reading.
    if (!pSource || pSource == this)
        return;
    CGeoLineObject::CopyFrom(pSource, bKeepIdentity, bCopyLineState);
    m_nColor = pSource->m_nColor;
    m_strDescription = pSource->m_strDescription;
    CopyAttributes(pSource->m_attributes, m_attributes);
}

// Does nothing without a document or with hint 0; CopyPoints uses both to add points without a
// notice for each.
void CShape::SetModified(CTerraDoc* pDoc, int nCommandHint)
{
    if (pDoc && nCommandHint)
        pDoc->ShapesChanged(this, nCommandHint);
}

void CShape::GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    GetStr(pDoc, nColumn, strText, bWithUnits);
}

void CShape::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits)
{
    strText.Empty();
    try {
        if (nColumn == COLUMN_NAME)
            return;
        if (nColumn == COLUMN_BYTES) {
            strText.Format(_T("%8d"), kShapeObjectBytes);
            return;
        }
        // An unknown column becomes an exception so that it takes the same reporting path as a
        // real failure; the handler empties the text again in case part of it was already written.
        if (!GetCommonStr(pDoc, nColumn, strText, bWithUnits))
            AfxThrowNotSupportedException();
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        strText.Empty();
        ReportColumnException(nColumn, kShapeSourceFile, __LINE__, "CShape::GetStr", e);
    }
}

int32_t CShape::GetInt(CTerraDoc*, int nColumn)
{
    return GetCommonIntOrReport(nColumn, kShapeSourceFile, "CShape::GetInt");
}

// An unsupported column is reported and answered with -1.0.
double CShape::GetDouble(int nColumn)
{
    try {
        double dValue = 0;
        if (!GetCommonDouble(nColumn, dValue))
            AfxThrowNotSupportedException();
        return dValue;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, kShapeSourceFile, __LINE__, "CShape::GetDouble", e);
        return -1.0;
    }
}

void CShape::SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText)
{
    try {
        // Shapes have no name; its column is accepted and dropped.
        if (!StoreTextColumn(nColumn, strText, m_strDescription, nullptr))
            AfxThrowNotSupportedException();
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        // Returning here skips CheckRecorded and SetModified, so the document is not told of a
        // change that was not made.
        ReportColumnException(nColumn, kShapeSourceFile, __LINE__, "CShape::SetStr", e);
        return;
    }
    CheckRecorded(nCommandHint, kShapeSourceFile, __LINE__);
    SetModified(pDoc, nCommandHint);
}

void CShape::SetInt(CTerraDoc* pDoc, int nCommandHint, int nColumn, int32_t nValue)
{
    try {
        // Colour is the one integer column that can be set; any other is reported and leaves the
        // shape as it was.
        if (nColumn != COLUMN_COLOR)
            AfxThrowNotSupportedException();
        m_nColor = nValue;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportColumnException(nColumn, kShapeSourceFile, __LINE__, "CShape::SetInt", e);
        return;
    }
    CheckRecorded(nCommandHint, kShapeSourceFile, __LINE__);
    SetModified(pDoc, nCommandHint);
}

void CShape::GetIdentifierText(CString& strText, int nChoice) const
{
    // A shape has no name: choosing it falls back like an empty one.
    GetLineIdentifierText(strText, nChoice, CString(), kShapeSourceFile, "CShape::GetIdentifierText");
}

void CShape::PostObjectMessage(int nWhat)
{
    PostLineMessage(kKindShape, nWhat);
}

// Appends to strText without clearing it, one "key = value" line for each attribute. The order is
// that of the hash map, not the order in which the attributes were set.
void CShape::GetAttributesText(CString& strText)
{
    POSITION pos = m_attributes.GetStartPosition();
    while (pos) {
        CString strKey, strValue;
        m_attributes.GetNextAssoc(pos, strKey, strValue);
        strText.AppendFormat(_T("%s = %s\r\n"), strKey, strValue);
    }
}

// The answer says whether the shape has a link, not whether it was opened: it is true even without
// shell services. A "website" entry wins over "osm_url", which is looked up only when the first
// key is absent.
bool CShape::ViewOnline(CTerraDoc* pDoc) const
{
    CString strLink;
    if (!m_attributes.Lookup(_T("website"), strLink) && !m_attributes.Lookup(_T("osm_url"), strLink))
        return false;
    if (CShellServices* pServices = GetShellServices())
        pServices->LaunchLink(strLink, pDoc);
    return true;
}

void CShape::DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CShape*>& selected, bool bAddCancelUndoRedo)
{
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    // An empty selection adds no delete command.
    if (selected.GetCount() == 1)
        menu.AppendMenuText(ID_EDIT_DELETE_OBJECTS, _T("&Delete Shape\tDelete"));
    else if (selected.GetCount() > 1)
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, IDS_DELETE_SHAPES);
    menu.DoPopupMenu(ptScreen);
}

bool CShape::Edit(CTerraDoc* pDoc, int nCommandHint)
{
    try {
        return RunLineEditDialog(pDoc, nCommandHint, _T("cmd-edit-shape.asp"), IDS_EDIT_SHAPE);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kShapeSourceFile, __LINE__, "CShape::Edit", e);
        e->Delete();
        return false;
    }
}

// On success the point belongs to the shape and the caller must let go of it, as Close and
// CopyPoints do with release(). A null pPoint is allowed only together with bNewSegment, and then
// the shape needs an existing last point to repeat.
bool CShape::AddPoint(CTerraDoc* pDoc, int nCommandHint, CShapepoint* pPoint, bool bNewSegment, int nCapacity,
                      bool bDeferStatistics, CString& strError)
{
    int nStep = 1;
    std::unique_ptr<CShapepoint> pRepeated;
    // Serves both memory exhaustion and other MFC exceptions. nStep is captured by reference, so
    // the report shows the stage reached when the exception was thrown; the "Line" in the text is
    // this stage, not a source line.
    const auto onFailure = [&](CException* e) -> bool {
        const int nSegments = GetSegmentCount();
        const CSegment* pLast = nSegments > 0 ? GetSegment(nSegments - 1) : nullptr;
        strError.Format(_T("An error occurred while adding a point to the shape.\r\nLine: %d, Num Points: %d, Cmd: ")
                        _T("%d\r\nSegment: %d, Point: %d/%d, New: %d"),
                        nStep, GetPointCount(), nCommandHint, nSegments, pLast ? pLast->GetCount() : 0,
                        pLast ? pLast->GetCapacity() : 0, bNewSegment ? 1 : 0);
        ReportException(static_cast<DWORD>(nStep), kShapeSourceFile, __LINE__, strError, e);
        return false;
    };
    return GuardStorageStep(
        [&]() -> bool {
            if (bNewSegment) {
                if (!pPoint) {
                    nStep = 2;
                    const CTrackpointBase* pLast = GetPoint(__LINE__, GetPointCount() - 1);
                    if (!pLast && ReportAssertion(0, GetPointCount(), kShapeSourceFile, __LINE__))
                        ExitCurrentThread(-1);
                    // Repeating the last point lets the new segment begin exactly where the
                    // previous one ended. pRepeated owns the copy until it is stored, so the early
                    // returns below free it.
                    pRepeated = std::make_unique<CShapepoint>(pLast);
                    pPoint = pRepeated.get();
                }
                // Checked before the segment is begun, so a refused point leaves no empty one.
                nStep = 3;
                if (!ValidateLatLon(pPoint->m_dLatitude, pPoint->m_dLongitude, strError, kShapeSourceFile, __LINE__))
                    return false;
                if (!m_pSegments->NewSegment(nCapacity, strError))
                    return false;
            }
            nStep = 4;
            if (!m_pSegments->AddPoint(nCapacity, pPoint->m_dLatitude, pPoint->m_dLongitude, nCommandHint, pPoint,
                                       strError))
                return false;
            // The segment now holds this pointer; without the release the copy would be deleted on
            // return and leave it dangling. When the caller supplied the point, pRepeated is empty
            // and this does nothing.
            pRepeated.release();
            nStep = 5;
            LinkAppendedPoint(pPoint, bDeferStatistics);
            nStep = 6;
            // Comes after the linking, so that whatever reacts to the notice finds the point
            // already chained.
            SetModified(pDoc, nCommandHint);
            return true;
        },
        onFailure, onFailure);
}

// Rebuilds what depends on the order of the points. The result is true only when distances were
// asked for and written; false is also the normal answer of a run without them.
bool CShape::UpdateStatsEntireTrack(int nCallSite, bool bWithDistances)
{
    int nStep = 1;
    try {
        // Area and closed state are only marked as unknown here, not worked out.
        m_dArea = kNoValue;
        m_nClosed = kClosedUnknown;
        m_dLength = bWithDistances ? 0.0 : kNoValue;
        ResetElevationRange();
        ResetBounds();
        nStep = 2;
        CTrackpointBase* pPrevious = nullptr;
        int nIndex = 0;
        for (int s = 0; s < GetSegmentCount(); ++s) {
            const CSegment* pSegment = GetSegment(s);
            for (int j = 0; j < pSegment->GetCount(); ++j) {
                CTrackpointBase* p = pSegment->GetPoint(nCallSite, j);
                // Numbering runs on through the segments and so matches the manager's global
                // index; an empty segment uses up no number.
                p->m_nIndex = nIndex++;
                p->m_nSegmentIndex = s;
                // The chain crosses segment borders: the last point of one segment is linked to
                // the first of the next, and the gap between them counts towards the length.
                if (pPrevious) {
                    pPrevious->m_pNext = p;
                    if (bWithDistances) {
                        // Each point gets the length before its own leg is added. Legs of 100 and
                        // 50 give the first two points 0 and 100, and the last one 150 after the
                        // loop.
                        pPrevious->m_dCumulativeDistance = m_dLength;
                        m_dLength += pPrevious->GetDistanceToNext();
                    }
                }
                WidenBounds(p);
                WidenElevationRange(p);
                pPrevious = p;
            }
        }
        nStep = 3;
        // The loop completes a point only when its successor turns up, so the last one is finished
        // here. Clearing its link ends the chain even if a point that has since been removed used
        // to follow it.
        if (pPrevious) {
            pPrevious->m_pNext = nullptr;
            if (bWithDistances)
                pPrevious->m_dCumulativeDistance = m_dLength;
        }
        if (!bWithDistances)
            return false;
        nStep = 4;
        // Needs the final m_dLength, which is why the run without distances returns before it.
        ClampLineStateToLength();
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kShapeSourceFile, __LINE__, "CShape::UpdateStatsEntireTrack", e);
        e->Delete();
        return false;
    }
}

bool CShape::Close(CTerraDoc* pDoc, int nCommandHint, CString& strError)
{
    try {
        if (IsClosed())
            return true;
        const int nCount = GetPointCount();
        const CTrackpointBase* pFirst = GetFirstPoint(__LINE__);
        const CTrackpointBase* pLast = nCount > 0 ? GetPoint(__LINE__, nCount - 1) : nullptr;
        if ((!pFirst || !pLast) && ReportAssertion(0, nCount, kShapeSourceFile, __LINE__))
            ExitCurrentThread(-1);
        // The coordinates are compared exactly, so even a tiny gap gets a closing point. It goes
        // into the last segment as a copy of the first point, because one object cannot hold two
        // places in the chain.
        if (pFirst->m_dLatitude != pLast->m_dLatitude || pFirst->m_dLongitude != pLast->m_dLongitude) {
            auto pRepeat = std::make_unique<CShapepoint>(pFirst);
            // Statistics are deferred because the full pass below does them once for all points.
            if (!AddPoint(pDoc, nCommandHint, pRepeat.get(), false, 0, true, strError))
                return false;
            pRepeat.release();
        }
        UpdateStatsEntireTrack(__LINE__, true);
        if (CShellServices* pServices = GetShellServices())
            pServices->PostToMainFrame(WM_ZOLX_UPDATEALLVIEWS, kShapeClosedHint, static_cast<LPARAM>(m_nId));
        SetModified(pDoc, nCommandHint);
        // Unsets the length, area and elevation figures of the shape again; the cumulative
        // distances just written into the points are not what it resets.
        ResetStatistics();
        return true;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kShapeSourceFile, __LINE__, "CShape::Close", e);
        e->Delete();
        return false;
    }
}

// Unsets the summary values without rebuilding anything. In contrast to UpdateStatsEntireTrack,
// the body does not renumber or relink points, nor does it set m_nClosed.
void CShape::ResetStatistics()
{
    m_dArea = kNoValue;
    m_dLength = kNoValue;
    ResetElevationStats();
    ResetElevationRange();
}

// Returns the index of the last point at or before the distance, or -1 for a negative distance, a
// shape without points or a reported exception. The points must carry the links and cumulative
// distances of UpdateStatsEntireTrack run with distances.
int32_t CShape::GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                     double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime,
                                     double* pBearing, double* pDepth)
{
    // Lets callers pass null for any output they do not want.
    const auto set = [](auto* pOut, auto value) {
        if (pOut)
            *pOut = value;
    };
    try {
        const int nCount = GetPointCount();
        if (dDistance < 0 || nCount == 0) {
            set(pLatitude, 0.0);
            set(pLongitude, 0.0);
            set(pElevation, kNoValue);
            set(pExact, false);
            set(pTime, kNoValue);
            set(pDepth, kNoValue);
            set(pCumulativeTime, 0.0);
            set(pBearing, 0.0);
            return -1;
        }
        set(pTime, kNoValue);
        set(pSpeed, kNoValue);
        set(pDepth, kNoValue);
        set(pCumulativeTime, 0.0);
        set(pBearing, 0.0);
        const auto atPoint = [&](const CTrackpointBase* p) {
            set(pLatitude, p->m_dLatitude);
            set(pLongitude, p->m_dLongitude);
            set(pElevation, static_cast<double>(p->m_fElevation));
            set(pExact, true);
        };
        const CTrackpointBase* pFirst = GetFirstPoint(__LINE__);
        // A single point answers every distance from 0 up, without looking at its cumulative
        // distance.
        if (nCount == 1) {
            atPoint(pFirst);
            return 0;
        }
        const CTrackpointBase* p = nullptr;
        const CTrackpointBase* q = pFirst;
        int nIndex = 0;
        // Looks for the first point q beyond the distance, with p trailing one behind. Since <=
        // steps past equality, a distance that falls exactly on a point ends with that point as p,
        // and of several points at the same distance the last is taken.
        for (; q; p = q, q = q->m_pNext, ++nIndex) {
            if (q->m_dCumulativeDistance <= dDistance)
                continue;
            // p is null only if the first point already lies beyond the distance, which its
            // cumulative distance of 0 rules out once the distances have been written.
            if (!p && ReportAssertion(0, nCount, kShapeSourceFile, __LINE__))
                ExitCurrentThread(-1);
            const double dSpan = q->m_dCumulativeDistance - p->m_dCumulativeDistance;
            // The fraction of the leg covered: with cumulative distances 0, 100 and 150, a
            // distance of 120 gives t = 20 / 50 = 0.4 and returns index 1. Latitude and longitude
            // are then blended linearly.
            const double t = dSpan == 0 ? 0.0 : (dDistance - p->m_dCumulativeDistance) / dSpan;
            set(pLatitude, p->m_dLatitude + t * (q->m_dLatitude - p->m_dLatitude));
            set(pLongitude, p->m_dLongitude + t * (q->m_dLongitude - p->m_dLongitude));
            // When one end has no elevation the other's is used unchanged; when both lack it, the
            // result has none either. Otherwise 100 and 110 with t = 0.4 give 104.
            const double dFrom = p->m_fElevation;
            const double dTo = q->m_fElevation;
            set(pElevation, IsNoValue(dTo) ? dFrom : IsNoValue(dFrom) ? dTo : dFrom + t * (dTo - dFrom));
            set(pExact, t == 0);
            return nIndex - 1;
        }
        // The chain ran out, so the distance is at or past the end of the line and is held at the
        // last point.
        atPoint(p);
        return nCount - 1;
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kShapeSourceFile, __LINE__, "CShape::GetInterpolatedPoint", e);
        e->Delete();
        return -1;
    }
}

// Takes over the identity and the points of the source. The source must be another object, because
// the own storage is replaced before the source is read.
bool CShape::CopyPoints(const CTrackShapeBase* pSource, CString& strError)
{
    SetId(pSource->GetId());
    SetIndex(pSource->GetIndex());
    ReplaceStorage(nullptr);
    bool bOk = true;
    for (int i = 0; i < pSource->GetSegmentCount(); ++i) {
        const CSegment* pSegment = pSource->GetSegment(i);
        for (int j = 0; j < pSegment->GetCount(); ++j) {
            auto pCopy = std::make_unique<CShapepoint>(pSegment->GetPoint(__LINE__, j));
            // The first point of each later segment begins a new one, while the first segment is
            // made by the storage itself. Empty source segments leave no trace: counts of 3, 0 and
            // 2 become two segments. The source's count as capacity avoids growing on the way.
            if (AddPoint(nullptr, 0, pCopy.get(), j == 0 && i > 0, pSegment->GetCount(), true, strError))
                pCopy.release();
            else
                bOk = false;
        }
    }
    // Makes up for the deferred statistics in one pass, but without distances, so
    // GetInterpolatedPoint needs a further run with them.
    UpdateStatsEntireTrack(__LINE__, false);
    return bOk;
}

bool CShape::UpdateFromNewer(const CShape* pSource, CTerraDoc* pDoc, int nCommandHint)
{
    if (!pSource || !IsGreaterOrUnset(pSource->m_dModifiedTime, m_dModifiedTime))
        return false;
    // Has to come before any field changes, so that the undo point is taken from the old state. It
    // is left out when the shape already carries an undo mark or there is no document.
    if (m_nUndoMark == 0 && pDoc)
        pDoc->UndoPointModifyShape(__LINE__, this, nCommandHint);
    TakeNewerFields(*pSource);
    CopyAttributes(pSource->m_attributes, m_attributes);
    SetModified(pDoc, nCommandHint);
    ResetStatistics();
    return true;
}
