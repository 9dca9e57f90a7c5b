// The waypoints one read's route points stand for, and the photos handed on to them.
#include "fileformats/FileWaypoints.h"

#include "document/TerraDoc.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "win/WinCountedFailure.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// It serves both as the match tolerance and as the edge length of a cell. Because the two are
// equal, points that match are at most one row and one column apart, which is what lets Lookup
// stop at the eight neighbours.
constexpr double kRepeatTolerance = 5e-5; // degrees

// Both bounds are exclusive. A difference that is NaN or infinite fails the comparison, so a point
// with a non-finite coordinate matches nothing, even though Cell gives it a number.
bool Within(double dFirst, double dSecond)
{
    const double d = dFirst - dSecond;
    return d > -kRepeatTolerance && d < kRepeatTolerance;
}

CString GPSNameOf(const CWaypoint& waypoint)
{
    CString strName;
    waypoint.GetWaypointStr(strName);
    return strName;
}

// The list of this read is searched first, so a photo not yet in the document is found too.
// pPhotos must not be null; pDoc may be, and then an id outside the list gives null.
CPhoto* FindPhoto(CTypedPtrList<CPtrList, CPhoto*>* pPhotos, CTerraDoc* pDoc, int64_t nId)
{
    for (POSITION pos = pPhotos->GetHeadPosition(); pos != nullptr;) {
        CPhoto* pPhoto = pPhotos->GetNext(pos);
        if (pPhoto->GetId() == nId)
            return pPhoto;
    }
    return pDoc ? pDoc->PhotoGetById(nId) : nullptr;
}

// Whether another photo the waypoint names shows the same file.
bool ShowsFileAlready(CWaypoint* pWaypoint, const CPhoto* pPhoto, CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                      CTerraDoc* pDoc)
{
    for (int64_t nId : pWaypoint->GetPhotoReferences()) {
        // The waypoint may already name this very photo. Without the skip the photo would count as
        // its own duplicate and HandPhotosOn would delete it.
        if (nId == pPhoto->GetId())
            continue;
        const CPhoto* pOther = FindPhoto(pPhotos, pDoc, nId);
        if (pOther && pOther->m_strPath.CompareNoCase(pPhoto->m_strPath) == 0)
            return true;
    }
    return false;
}

// Call this before the change, so that the state recorded is the old one. A waypoint that already
// bears an undo mark is not recorded again.
void RecordForUndo(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nToken)
{
    if (pDoc && nToken != 0 && pWaypoint->GetUndoMark() == 0)
        pDoc->UndoPointModifyWaypoint(__LINE__, pWaypoint, nToken);
}

// The id once, where it first stands, or at the end when it was not there.
void NameOnce(CWaypoint* pWaypoint, int64_t nId, CTerraDoc* pDoc, int nToken)
{
    std::vector<int64_t>& references = pWaypoint->ChangePhotoReferences();
    const auto first = std::find(references.begin(), references.end(), nId);
    // An id already named exactly once needs no change, and so leaves no undo record.
    if (first != references.end() && std::count(first, references.end(), nId) == 1)
        return;
    RecordForUndo(pWaypoint, pDoc, nToken);
    if (first == references.end()) {
        references.push_back(nId);
        return;
    }
    // Only the range behind the first occurrence is compacted, so the order of the others stays:
    // for id 7, the list 7, 3, 7, 5 becomes 7, 3, 5.
    references.erase(std::remove(first + 1, references.end(), nId), references.end());
}

void Unname(CWaypoint* pWaypoint, int64_t nId, CTerraDoc* pDoc, int nToken)
{
    std::vector<int64_t>& references = pWaypoint->ChangePhotoReferences();
    // Leaving here keeps an unchanged waypoint out of the undo record.
    if (std::find(references.begin(), references.end(), nId) == references.end())
        return;
    RecordForUndo(pWaypoint, pDoc, nToken);
    references.erase(std::remove(references.begin(), references.end(), nId), references.end());
}

} // namespace

int64_t CFileWaypoints::Cell(double dLatitude, double dLongitude)
{
    // Converting NaN or an infinity to an integer is undefined, so such points share cell 0.
    if (!std::isfinite(dLatitude) || !std::isfinite(dLongitude))
        return 0;
    // The clamp keeps the quotient within the integer's range. Rounding down rather than towards
    // zero matters for negative values: -0.00001 falls in row -1, not in row 0 with 0.00001.
    const auto nRow = static_cast<int64_t>(std::floor(std::clamp(dLatitude, -90.0, 90.0) / kRepeatTolerance));
    const auto nColumn = static_cast<int64_t>(std::floor(std::clamp(dLongitude, -180.0, 180.0) / kRepeatTolerance));
    // Columns run from -3600000 to 3600000. The row factor exceeds that span, so a step to a
    // neighbouring column cannot land in a cell of another row. Lookup uses the same factor for
    // its neighbours.
    return nRow * 16000000 + nColumn;
}

// Points of a dense route share their cells by the dozen; keyed by cell and name, a look-up
// meets only the points of its own name.
int64_t CFileWaypoints::NameKey(const CString& strName)
{
    // The characters are folded in one by one by xor and multiplication, so their order counts.
    // Two names may still share a key, which is why Lookup compares the names themselves.
    uint64_t nHash = 14695981039346656037ull;
    const LPCTSTR pszName = strName.GetString();
    for (int i = 0; i < strName.GetLength(); ++i)
        nHash = (nHash ^ static_cast<uint16_t>(pszName[i])) * 1099511628211ull;
    nHash ^= nHash >> 29;
    return static_cast<int64_t>(nHash * 0xbf58476d1ce4e5b9ull);
}

CFileWaypoints::Cells::const_iterator CFileWaypoints::Lookup(const CWaypoint& point) const
{
    // A repeated point lies in the cell of the one it repeats or in one of its eight
    // neighbours.
    const int64_t nCentre = Cell(point.GetLatitude(), point.GetLongitude());
    const CString strName = GPSNameOf(point);
    const int64_t nName = NameKey(strName);
    auto found = m_cells.end();
    for (int64_t nRow = -1; nRow <= 1; ++nRow) {
        for (int64_t nColumn = -1; nColumn <= 1; ++nColumn) {
            // The neighbour's number is formed first and the name key is applied by xor
            // afterwards, exactly as Add builds its key. Changing one side alone would make
            // entries unfindable.
            const auto range = m_cells.equal_range((nCentre + nRow * 16000000 + nColumn) ^ nName);
            for (auto it = range.first; it != range.second; ++it) {
                const Entry& entry = it->second;
                // An equal key proves neither place nor name, so both are checked here. The lowest
                // nOrder wins, since neither the walk over the cells nor the multimap's hashing
                // follows the order of adding.
                if (Within(point.GetLongitude(), entry.dLongitude) && Within(point.GetLatitude(), entry.dLatitude) &&
                    strName == entry.strName && (found == m_cells.end() || entry.nOrder < found->second.nOrder))
                    found = it;
            }
        }
    }
    return found;
}

CWaypoint* CFileWaypoints::Find(const CWaypoint& point) const
{
    const auto found = Lookup(point);
    return found == m_cells.end() ? nullptr : found->second.pPlaced;
}

CWaypoint* CFileWaypoints::Take(const CWaypoint& point, POSITION& posInList)
{
    const auto found = Lookup(point);
    if (found == m_cells.end())
        return nullptr;
    // The pointer and the list position are copied out before the erase destroys the entry. When
    // nothing is found, posInList keeps the caller's value.
    CWaypoint* pWaypoint = found->second.pPlaced;
    posInList = found->second.posInList;
    m_cells.erase(found);
    m_placed.erase(pWaypoint);
    return pWaypoint;
}

void CFileWaypoints::Expect(size_t nMore)
{
    m_cells.reserve(m_cells.size() + nMore);
    m_placed.reserve(m_placed.size() + nMore);
}

namespace {

std::atomic<long long> g_nAddsAllowed{-1};

} // namespace

void CFileWaypoints::FailAddsAfterForTesting(long long nAllowed)
{
    g_nAddsAllowed = nAllowed;
}

void CFileWaypoints::Add(double dLatitude, double dLongitude, const CString& strName, CWaypoint* pPlaced,
                         POSITION posInList)
{
    // The check stands ahead of both insertions, so a failure provoked for a test leaves the index
    // as it was.
    if (AfxCountedFailureDue(g_nAddsAllowed))
        AfxThrowMemoryException();
    m_placed.insert(pPlaced);
    // m_nAdded only grows, also after Take has removed entries, so nOrder stays unique and keeps
    // telling which point came first.
    m_cells.emplace(Cell(dLatitude, dLongitude) ^ NameKey(strName),
                    Entry{dLatitude, dLongitude, strName, pPlaced, posInList, m_nAdded++});
}

void HandPhotosOn(CTypedPtrList<CPtrList, CPhoto*>* pPhotos, const std::unordered_map<int64_t, CWaypoint*>& standIns,
                  CTerraDoc* pDoc, int nToken)
{
    if (!pPhotos || standIns.empty())
        return;
    for (POSITION pos = pPhotos->GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the next element, so the current one can be removed through
        // posThis without breaking the walk.
        const POSITION posThis = pos;
        CPhoto* pPhoto = pPhotos->GetNext(pos);
        const auto found = standIns.find(pPhoto->m_nWaypointId);
        if (found == standIns.end())
            continue;
        CWaypoint* pWaypoint = found->second;
        if (ShowsFileAlready(pWaypoint, pPhoto, pPhotos, pDoc)) {
            // The id is taken off the waypoint while the photo still exists to supply it;
            // afterwards the waypoint would name a deleted photo.
            Unname(pWaypoint, pPhoto->GetId(), pDoc, nToken);
            pPhotos->RemoveAt(posThis);
            delete pPhoto;
            continue;
        }
        pPhoto->m_nWaypointId = pWaypoint->GetId();
        NameOnce(pWaypoint, pPhoto->GetId(), pDoc, nToken);
    }
}
