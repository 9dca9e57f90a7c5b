// The datum object, the datum list built at start-up and the look-ups on it.

#include "geodesy/Datum.h"

#include "foundation/Errors.h"
#include "geodesy/Locations.h"

#include <atomic>
#include <mutex>

namespace {
// Datums live in one process-wide list that owns them, and look-ups walk it from the head with a
// predicate, the first match winning. Further rows can be handed over as a callback: a look-up
// that misses among the leading datums runs it and walks again, while asking for the whole list
// runs it at once. The look-up by code climbs from a location to its parents; the fixed getters
// rest on it, and the look-up by name uses three of them. Deleting the list raises a generation
// number, so holders of datum pointers can tell that these went stale.
class COwningDatumList : public CDatumList
{
public:
    ~COwningDatumList() { DeleteAll(); }

    // The list stores bare pointers, so removing an entry frees nothing by itself. On an empty
    // list this does nothing, so the destructor can follow an explicit deletion.
    void DeleteAll()
    {
        while (!IsEmpty())
            delete RemoveHead();
    }
};

COwningDatumList& DatumList()
{
    static COwningDatumList list;
    return list;
}

bool StartsWith(const CString& str, LPCTSTR pszPrefix)
{
    return str.Find(pszPrefix) == 0;
}

// The rows still to be appended; once they are, the list no longer changes and is read
// without the lock. Appending them may look datums up, which then see the list so far.
std::recursive_mutex g_deferredRowsMutex;
std::atomic<void (*)()> g_pDeferredRows{nullptr};
// Read and written only with the mutex held.
bool g_bAppendingDeferredRows = false;

void AppendDeferredRows()
{
    std::lock_guard<std::recursive_mutex> lock(g_deferredRowsMutex);
    void (*pAddRows)() = g_pDeferredRows.load();
    // Tested under the lock, since another thread may have appended the rows while this one
    // waited. The flag stops a look-up made by pAddRows itself from starting the callback again
    // without end.
    if (!pAddRows || g_bAppendingDeferredRows)
        return;
    struct Appending
    {
        Appending() { g_bAppendingDeferredRows = true; }
        ~Appending() { g_bAppendingDeferredRows = false; }
    } appending;
    pAddRows();
    // Cleared only once the rows are in: a thread that then reads null also sees the finished list
    // and may walk it unlocked.
    g_pDeferredRows.store(nullptr, std::memory_order_release);
}

template <class Match>
CDatum* WalkDatums(Match match)
{
    const CDatumList& list = DatumList();
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr) {
        CDatum* pDatum = list.GetNext(pos);
        if (match(*pDatum))
            return pDatum;
    }
    return nullptr;
}

template <class Match>
CDatum* FindFirstDatum(Match match)
{
    if (g_pDeferredRows.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> lock(g_deferredRowsMutex);
        // Walked under the lock because another thread may be appending.
        if (CDatum* pDatum = WalkDatums(match))
            return pDatum;
        AppendDeferredRows();
    }
    return WalkDatums(match);
}

CDatum* GetFixedDatum(int nDatumCode, int nLocation, UINT nLine)
{
    CDatum* pDatum = FindDatumByCode(nDatumCode, nLocation);
    // If the report returns zero, the caller gets the null pointer.
    if (pDatum == nullptr && ReportAssertion(0, 1, __FILE__, nLine))
        ExitCurrentThread(-1);
    return pDatum;
}

struct ShortNameRow
{
    LPCTSTR pszName;
    LPCTSTR pszShortName;
};

const ShortNameRow kShortNames[] = {
    {u"European_Libyan_Datum_1979", u"ELD_1979"},
    {u"Marco_Geodesico_Nacional", u"MARGEN"},
    {u"Ain_el_Abd_1970", u"Ain_el_Abd"},
    {u"European_1950", u"ED_1950"},
    {u"European_1950_ED77", u"ED_1950_ED77"},
    {u"Mexican_Datum_of_1993", u"Mexican_Datum_1993"},
    {u"North_American_1927", u"NAD_1927"},
    {u"NAD_1927_Definition_1976", u"NAD_1927_DEF_1976"},
    {u"North_American_1983", u"NAD_1983"},
    {u"North_American_1983_CSRS", u"NAD_1983_CSRS"},
    {u"North_American_1983_HARN", u"NAD_1983_HARN"},
    {u"New_Zealand_1949", u"NZGD_1949"},
    {u"Provisional_S_American_1956", u"PSAD_1956"},
    {u"South_American_1969", u"SAD_1969"},
    {u"Trucial_Coast_1948", u"TC_1948"},
    {u"Yoff", u"Yoff_1972"},
    {u"Zanderij", u"Zanderij_1972"},
};

struct ESRIAliasRow
{
    LPCTSTR pszPrefix;
    LPCTSTR pszSearchedAs;
};

// The first rule that applies wins, so the CSRS98 rule must stay ahead of the plain one.
const ESRIAliasRow kESRIAliases[] = {
    {u"D_North_American_1983_CSRS98", u"D_North_American_1983_CSRS"},
    {u"D_North_American_1983", u"D_North_American_1983"},
    {u"D_NAD_1983", u"D_North_American_1983"},
    {u"D_North_American_1927", u"D_North_American_1927"},
    {u"D_NAD_1927", u"D_North_American_1927"},
};
} // namespace

CDatum::CDatum() = default;
CDatum::~CDatum() = default;

// For example, "GCS_European_1950" loses its prefix, becomes "ED_1950" through the table and is
// returned as "ED 1950". The table is matched on the whole name, so "European_1950_ED77" keeps its
// own row.
CString CDatum::GetShortName() const
{
    CString strName = m_strESRIGCSName;
    strName.Replace(u"GCS_", u"");
    for (const ShortNameRow& row : kShortNames) {
        if (strName.Compare(row.pszName) == 0) {
            strName = row.pszShortName;
            break;
        }
    }
    if (!strName.IsEmpty()) {
        strName.Replace(u'_', u' ');
        return strName;
    }
    return m_strESRIGCSName.IsEmpty() ? m_strDisplayName : m_strESRIGCSName;
}

CDatumList& GetDatumList()
{
    if (g_pDeferredRows.load(std::memory_order_acquire))
        AppendDeferredRows();
    return DatumList();
}

void AppendDatum(CDatum* pDatum)
{
    // Goes to the bare list, as GetDatumList would first append the deferred rows and change the
    // order that decides which match wins.
    DatumList().AddTail(pDatum);
}

void DeferDatumRows(void (*pAddRows)())
{
    std::lock_guard<std::recursive_mutex> lock(g_deferredRowsMutex);
    g_pDeferredRows.store(pAddRows, std::memory_order_release);
}

namespace {
unsigned g_nDatumListGeneration = 0;
}

void DeleteDatumList()
{
    // Pending rows are dropped first, or the next look-up would append them to the emptied list.
    DeferDatumRows(nullptr);
    DatumList().DeleteAll();
    ++g_nDatumListGeneration;
}

unsigned GetDatumListGeneration()
{
    return g_nDatumListGeneration;
}

// Each level searches the whole list, deferred rows included, before moving to the parent, so the
// nearest location wins. Location 0 ends the climb and finds nothing.
CDatum* FindDatumByCode(int nDatumCode, int nLocation)
{
    // A chain of parents is never longer than the location table, even if the table held a
    // cycle.
    for (int nStep = 0; nStep <= LOCATION_TABLE_COUNT && nLocation != 0; ++nStep) {
        CDatum* pDatum = FindFirstDatum(
            [&](const CDatum& datum) { return datum.m_nDatumCode == nDatumCode && datum.m_nLocation == nLocation; });
        if (pDatum != nullptr)
            return pDatum;
        nLocation = static_cast<int>(GetLocationParent(static_cast<UINT>(nLocation)));
    }
    return nullptr;
}

CDatum* FindDatumByGCSCode(int nGCSCode)
{
    return FindFirstDatum([&](const CDatum& datum) { return datum.m_nGCSCode == nGCSCode; });
}

CDatum* FindDatumByName(const CString& strDisplayName)
{
    // These prefixes are case-sensitive and ignore what follows, so "North American 1983 (CSRS)"
    // gives the NAD83 datum. Other names must match in full, apart from case.
    if (StartsWith(strDisplayName, u"World Geodetic System 1984"))
        return GetDatumWGS84();
    if (StartsWith(strDisplayName, u"North American 1983"))
        return GetDatumNAD83();
    if (StartsWith(strDisplayName, u"North American 1927"))
        return GetDatumNAD27();
    return FindFirstDatum(
        [&](const CDatum& datum) { return datum.m_strDisplayName.CompareNoCase(strDisplayName) == 0; });
}

CDatum* FindDatumByESRIName(const CString& strName, bool bUseAliases)
{
    // Datum names are tried on the whole list before GCS names, so a datum name further down beats
    // a GCS name near the head.
    CDatum* pDatum =
        FindFirstDatum([&](const CDatum& datum) { return datum.m_strESRIDatumName.CompareNoCase(strName) == 0; });
    if (pDatum == nullptr)
        pDatum =
            FindFirstDatum([&](const CDatum& datum) { return datum.m_strESRIGCSName.CompareNoCase(strName) == 0; });
    if (pDatum != nullptr || !bUseAliases)
        return pDatum;
    for (const ESRIAliasRow& alias : kESRIAliases) {
        // "D_NAD_1983_HARN", if not found as it stands, is searched as "D_North_American_1983".
        // Passing false keeps this to a single retry.
        if (StartsWith(strName, alias.pszPrefix))
            return FindDatumByESRIName(alias.pszSearchedAs, false);
    }
    return nullptr;
}

CDatum* GetDatumWGS84()
{
    return GetFixedDatum(6326, LocationCode("wrld"), __LINE__);
}

CDatum* GetDatumNAD27()
{
    // The climb only goes up, so a row with this code for a smaller area inside "us" is not
    // returned.
    return GetFixedDatum(6267, LocationCode("us"), __LINE__);
}

CDatum* GetDatumNAD83()
{
    return GetFixedDatum(6269, LocationCode("us"), __LINE__);
}

CDatum* GetDatumOSGB36()
{
    return GetFixedDatum(6277, LocationCode("uk"), __LINE__);
}

CDatum* GetDatumWebMercatorSphere()
{
    return GetFixedDatum(6055, LocationCode("wrld"), __LINE__);
}
