// What every sort comparator shares: the column check and the number, text and bearing orders.
#include "document/Sort.h"

#include "afx/AfxCaseFold.h"
#include "document/SortRulesPrivate.h"
#include "foundation/Errors.h"
#include "objects/GeoLineObject.h"
#include "objects/Note.h"

#include <algorithm>
#include <cmath>

namespace {
// Numbers compare as plain doubles (no value sorts last); a comparison with a NaN is false.
bool IsAtLeast(double a, double b)
{
    // Equal values give true, so this is "not before" rather than a strict order. It does not meet
    // the strict ordering that std::sort requires.
    return !std::isnan(a) && !std::isnan(b) && a >= b;
}

bool IsTextAfter(const CString& a, const CString& b)
{
    // Equal texts give false, unlike equal numbers: 5 against 5 is true, "Oak" against "oak" is
    // false.
    return a.CompareNoCase(b) > 0;
}
} // namespace

// The caller passes its own line so that the report points to the place of the check.
void CheckSortColumn(int nColumn, UINT nLine)
{
    if (nColumn == COLUMN_NONE && ReportAssertion(nColumn, COLUMN_NONE, __FILE__, nLine))
        ExitCurrentThread(-1);
}

// True means that a belongs after b or, for numbers, ties with it. Only the text rule leaves the
// switch and reaches the column check.
bool ComparePointsByRule(SortRule rule, const CGeoPointObject& a, const CGeoPointObject& b, CTerraDoc* pDoc,
                         int nColumn, double dRefLat, double dRefLon)
{
    switch (rule) {
    case SortRule::Number:
    case SortRule::Integer:
        return IsAtLeast(a.GetDouble(nColumn), b.GetDouble(nColumn));
    case SortRule::ReversedNumber:
        // Swapping the operands reverses the order while ties still give true and a NaN still
        // gives false.
        return IsAtLeast(b.GetDouble(nColumn), a.GetDouble(nColumn));
    case SortRule::Distance:
        return IsAtLeast(a.GetDistanceFrom(dRefLat, dRefLon), b.GetDistanceFrom(dRefLat, dRefLon));
    case SortRule::Bearing:
        return IsAtLeast(a.GetBearingFrom(dRefLat, dRefLon), b.GetBearingFrom(dRefLat, dRefLon));
    case SortRule::Text:
        break;
    }
    CheckSortColumn(nColumn, __LINE__);
    CString strA, strB;
    a.GetStr(pDoc, nColumn, strA, dRefLat, dRefLon, false);
    b.GetStr(pDoc, nColumn, strB, dRefLat, dRefLon, false);
    return IsTextAfter(strA, strB);
}

// Fetches a point's value once, so that sorting need not fetch two values for each comparison. The
// cases must stay in step with ComparePointsByRule, or the two ways of comparing would disagree.
PointSortKey PointSortKey::Make(SortRule rule, const CGeoPointObject& point, CTerraDoc* pDoc, int nColumn,
                                double dRefLat, double dRefLon)
{
    PointSortKey key;
    key.rule = rule;
    switch (rule) {
    case SortRule::Number:
    case SortRule::Integer:
    case SortRule::ReversedNumber:
        key.dValue = point.GetDouble(nColumn);
        break;
    case SortRule::Distance:
        key.dValue = point.GetDistanceFrom(dRefLat, dRefLon);
        break;
    case SortRule::Bearing:
        key.dValue = point.GetBearingFrom(dRefLat, dRefLon);
        break;
    case SortRule::Text:
        CheckSortColumn(nColumn, __LINE__);
        point.GetStr(pDoc, nColumn, key.strText, dRefLat, dRefLon, false);
        break;
    }
    return key;
}

// Both keys must be made with the same rule, because Make fills either the number or the text and
// only this key's rule is looked at.
bool PointSortKey::After(const PointSortKey& other) const
{
    switch (rule) {
    case SortRule::ReversedNumber:
        return IsAtLeast(other.dValue, dValue);
    case SortRule::Text:
        return IsTextAfter(strText, other.strText);
    default:
        return IsAtLeast(dValue, other.dValue);
    }
}

// Appends the case-folded text to one shared buffer and returns where it lies. The buffer starts
// narrow and turns wide for good at the first text the narrow form refuses. Offsets count
// characters, not bytes, so earlier entries stay valid: after a text of 3 characters at offset 0,
// a refused text of 2 gets offset 3 in the wide buffer. The length is taken before folding, so
// folding must not change it.
PointTextEntry FoldedTextPool::Add(const PointSortKey& key, int nPosition)
{
    const size_t nOffset = m_bWide ? m_wide.size() : m_narrow.size();
    const size_t nLength = static_cast<size_t>(key.strText.GetLength());
    // Entries hold 32-bit offsets and lengths, so the sum is checked before the casts below could
    // cut it.
    if (nOffset + nLength > UINT32_MAX)
        AfxThrowMemoryException();
    // A refusal must leave m_narrow as it was, since all of it is copied and the refused text is
    // then added in full.
    if (!m_bWide && !AfxAppendCaseFoldedNarrow(m_narrow, key.strText.View())) {
        m_wide.reserve(std::max(m_narrow.capacity(), nOffset + nLength));
        // Going through unsigned char keeps a byte such as 0xE9 at 233; a signed char would be
        // sign-extended to another character.
        for (const char c : m_narrow)
            m_wide.push_back(static_cast<unsigned char>(c));
        // Swapping with an empty string releases the memory, which clear() need not do.
        std::string().swap(m_narrow);
        m_bWide = true;
    }
    if (m_bWide)
        AfxAppendCaseFolded(m_wide, key.strText.View());
    return PointTextEntry{static_cast<uint32_t>(nOffset), static_cast<uint32_t>(nLength), nPosition};
}

bool CompareLinesByRule(SortRule rule, CGeoLineObject& a, CGeoLineObject& b, CTerraDoc* pDoc, int nColumn)
{
    switch (rule) {
    case SortRule::Number:
        return IsAtLeast(a.GetDouble(nColumn), b.GetDouble(nColumn));
    case SortRule::ReversedNumber:
        return IsAtLeast(b.GetDouble(nColumn), a.GetDouble(nColumn));
    case SortRule::Integer:
        return a.GetInt(pDoc, nColumn) >= b.GetInt(pDoc, nColumn);
    // No reference position is passed for lines, so these two rules are compared as text.
    case SortRule::Distance:
    case SortRule::Bearing:
    case SortRule::Text:
        break;
    }
    CheckSortColumn(nColumn, __LINE__);
    CString strA, strB;
    a.GetStr(pDoc, nColumn, strA, false);
    b.GetStr(pDoc, nColumn, strB, false);
    return IsTextAfter(strA, strB);
}

SortRule GetPointSortRule(int nColumn)
{
    switch (nColumn) {
    case COLUMN_DISTANCE_TO_ACTIVE_POINT:
        return SortRule::Distance;
    case COLUMN_BEARING:
        return SortRule::Bearing;
    case COLUMN_LATITUDE:
    case COLUMN_LONGITUDE:
    case COLUMN_EASTING:
    case COLUMN_NORTHING:
    case COLUMN_X:
    case COLUMN_Y:
        return SortRule::Number;
    default:
        return SortRule::Text;
    }
}

SortRule GetTrackShapeSortRule(int nColumn)
{
    switch (nColumn) {
    case COLUMN_ROUTE_DISTANCE:
    case COLUMN_AREA:
    case COLUMN_CREATED:
    case COLUMN_MODIFIED:
        return SortRule::Number;
    case COLUMN_SEGMENTS:
    case COLUMN_POINTS_PER_SEGMENT:
    // Column 47 is compared as an integer, 48 to 58 as doubles, and 59 would fall through to text.
    case 47: // Track Num Trackpoints
        return SortRule::Integer;
    default:
        // 48 Track Duration to 58 Track Average Pace.
        return (nColumn >= 48 && nColumn <= 58) ? SortRule::Number : SortRule::Text;
    }
}

CSortNote::CSortNote(CNote* pNote, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pNote(pNote), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{
    CheckSortColumn(nColumn, __LINE__);
}

BOOL CSortNote::Compare(const CSortNote& other) const
{
    // Only this note's column and reference position are used, so both comparators must have been
    // made with the same ones.
    const SortRule rule = m_nColumn == COLUMN_ROTATION ? SortRule::Number : GetPointSortRule(m_nColumn);
    return ComparePointsByRule(rule, *m_pNote, *other.m_pNote, m_pDoc, m_nColumn, m_dRefLat, m_dRefLon);
}
