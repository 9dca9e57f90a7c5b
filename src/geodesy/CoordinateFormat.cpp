// Coordinate formats: a catalogue row with its projection, and the user's list of formats.
#include "geodesy/CoordinateFormat.h"

#include "afx/afxwin.h"
#include "catalogue/DynamicFormats.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Locations.h"
#include "projections/ProjectionFactory.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

#include <iterator>

// Keeps the user's coordinate formats in memory and in the registry, where the long name of a
// format is both its identity and the name of its subkey. RefreshCoordinateFormatList reads the
// subkeys once, lets each format rebuild its projection through Load, sorts them by short name and
// restores the stored default. AddToFormatList and RemoveCoordinateFormat change list and registry
// together and post a hint to the main window. The default is a pointer to a format owned
// elsewhere, with a fallback built on demand. Projections point to datums, so the fallback and the
// module's list are dropped when the datum list generation changes.
const TCHAR kCoordinateFormatsSection[] = u"Coordinate Formats Quorvel";

namespace {

// A format is usable only while both its guard words hold this value. The constructor sets the
// other one when it gets no datum, and Load puts that right.
constexpr UINT kGuardWord = 0x12345678;
constexpr UINT kUnusableWord = 0xDEADBEEF;
constexpr TCHAR kFormatsKeyPath[] = u"Software\\Solvantric\\Common\\Coordinate Formats Quorvel";
constexpr TCHAR kDefaultValue[] = u"Default Coordinate Format";
constexpr TCHAR kItemKind[] = u"coordinate format";

// Not owned: the object belongs to a list, and whoever deletes it must clear this pointer first.
// Null means that the fallback is used.
CCoordinateFormat* g_pDefaultFormat = nullptr;
// Owned here, made by GetDefaultCoordinateFormat when first needed.
CCoordinateFormat* g_pFallbackFormat = nullptr;
// The datum list generation at which the fallback was built; a different current value means that
// its datum is gone.
unsigned g_nFallbackGeneration = 0;

// Used while no application object exists.
CCoordinateFormatList g_moduleFormatList;
bool g_bModuleListLoaded = false;
unsigned g_nModuleListGeneration = 0;

// The fallback format and the module's list outlive an application object, whose end
// deletes the datums their projections point to.
void DropFormatsOfDeletedDatums()
{
    const unsigned nGeneration = GetDatumListGeneration();
    if (g_pFallbackFormat && g_nFallbackGeneration != nGeneration) {
        // The default may have been set to the fallback itself, and would then point to a deleted
        // object.
        if (g_pDefaultFormat == g_pFallbackFormat)
            g_pDefaultFormat = nullptr;
        delete g_pFallbackFormat;
        g_pFallbackFormat = nullptr;
    }
    // This also clears the loaded flag, so the next GetCoordinateFormatList reads the registry
    // again with the new datums.
    if (g_bModuleListLoaded && g_nModuleListGeneration != nGeneration)
        DeleteCoordinateFormatList(g_moduleFormatList);
}

// Grid bearings and convergence follow the default format; no fallback is made for them.
CProjection* DefaultFormatProjection()
{
    // Has to come first, or the projection returned could point to a deleted datum.
    DropFormatsOfDeletedDatums();
    // The result is null when no default is set and no fallback has been built yet.
    CCoordinateFormat* pFormat = g_pDefaultFormat ? g_pDefaultFormat : g_pFallbackFormat;
    return pFormat ? pFormat->GetProjection() : nullptr;
}

// The message is posted and not sent, so the main window handles it only after the caller's change
// is complete. Without a main window the hint is dropped.
void PostToMainFrame(WPARAM wParam)
{
    if (CWnd* pMainWnd = AfxGetMainWnd())
        pMainWnd->PostMessage(kMessageUpdateAllDocuments, wParam, 0);
}

CString IntText(int nValue)
{
    CString strText;
    CStringUtils::Format(strText, u"%d", nValue);
    return strText;
}

} // namespace

// Without a datum the object is only a shell for Load to fill, and its guard words make any
// earlier use show up. With a datum the projection is built at once, and a failure is reported as
// a failed assertion.
CCoordinateFormat::CCoordinateFormat(const CString& strLocation, int nFormatIndex, CDatum* pDatum)
    : m_nGuard1(kGuardWord), m_strLocation(strLocation), m_nFormatIndex(nFormatIndex), m_nGuard2(kGuardWord)
{
    if (pDatum) {
        CreateProjectionFor(pDatum);
        if (!m_pProjection && ReportAssertion(0, m_nFormatIndex, __FILE__, __LINE__))
            ExitCurrentThread(-1);
    } else {
        m_nGuard1 = m_nGuard2 = kUnusableWord;
    }
}

CCoordinateFormat::~CCoordinateFormat()
{
    delete m_pProjection;
}

// Overwrites m_pProjection without deleting it, so a caller that may already have a projection
// must free it first, as Load does. The pointer is null if no projection could be made.
void CCoordinateFormat::CreateProjectionFor(CDatum* pDatum)
{
    m_pProjection = CreateProjection(GetDynamicFormatKind(m_nFormatIndex),
                                     static_cast<int>(GetDynamicFormatCode(m_nFormatIndex)), pDatum);
}

// Reports the value found next to the one expected, for each word separately. The thread ends only
// if ReportAssertion returns true.
void CCoordinateFormat::CheckGuardWords() const
{
    if (m_nGuard1 != kGuardWord &&
        ReportAssertion(static_cast<int>(m_nGuard1), static_cast<int>(kGuardWord), __FILE__, __LINE__))
        ExitCurrentThread(-1);
    if (m_nGuard2 != kGuardWord &&
        ReportAssertion(static_cast<int>(m_nGuard2), static_cast<int>(kGuardWord), __FILE__, __LINE__))
        ExitCurrentThread(-1);
}

const CString& CCoordinateFormat::GetLocation()
{
    CheckGuardWords();
    return m_strLocation;
}

int CCoordinateFormat::GetFormatIndex()
{
    CheckGuardWords();
    return m_nFormatIndex;
}

bool CCoordinateFormat::GetShowLocation()
{
    CheckGuardWords();
    return m_bShowLocation;
}

void CCoordinateFormat::SetShowLocation(bool bShow)
{
    CheckGuardWords();
    m_bShowLocation = bShow;
}

// The kind and code of the catalogue row are what Save writes and Load looks up. The row index
// itself is not stored, so rows may move in the catalogue.
UINT CCoordinateFormat::GetFormatCode()
{
    CheckGuardWords();
    return GetDynamicFormatKind(m_nFormatIndex);
}

UINT CCoordinateFormat::GetFormatSubcode()
{
    CheckGuardWords();
    return GetDynamicFormatCode(m_nFormatIndex);
}

// The zone is added only for a UTM projection; for others bWithZone has no effect.
void CCoordinateFormat::GetFormatName(CString& strName, bool bWithZone)
{
    CheckGuardWords();
    if (!GetDynamicFormatLongName(m_nFormatIndex, strName) && ReportAssertion(0, m_nFormatIndex, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    if (bWithZone)
        if (const auto* pUTM = dynamic_cast<const CProjectionUTM*>(m_pProjection)) {
            const int nZone = pUTM->GetZone();
            // The sign of the zone carries the hemisphere: -33 is written as "33S" and 17 as
            // "17N". strName is source and target at once, hence the copy.
            CStringUtils::Format(strName, nZone < 0 ? u"%s %dS" : u"%s %dN", CString(strName),
                                 nZone < 0 ? -nZone : nZone);
        }
}

// Save uses this text as the name of the subkey, and Load deletes a subkey whose name differs from
// it. Any change to the patterns, the row names or the datum names therefore discards formats that
// users have stored.
void CCoordinateFormat::GetLongName(CString& strName)
{
    CheckGuardWords();
    CString strRowName;
    if (!GetDynamicFormatLongName(m_nFormatIndex, strRowName) && ReportAssertion(0, m_nFormatIndex, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    const CDatum* pDatum = m_pProjection ? m_pProjection->GetDatum() : nullptr;
    if (!pDatum && ReportAssertion(0, m_nFormatIndex, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    CString strDatum;
    pDatum->GetDisplayName(strDatum);
    LPCTSTR pattern = u"%s %s %s";
    // The unit keeps two formats apart that differ only in the kind of feet. Other units add
    // nothing to the name.
    switch (m_pProjection->GetUnitCode()) {
    case 's':
        pattern = u"%s %s %s (US Survey Feet)";
        break;
    case 'i':
        pattern = u"%s %s %s (International Feet)";
        break;
    default:
        break;
    }
    CStringUtils::Format(strName, pattern, m_strLocation, strRowName, strDatum);
}

// Never lets a CException out: it is reported and the name comes back empty, which
// RefreshCoordinateFormatList takes as a sign to skip the format.
void CCoordinateFormat::GetShortName(CString& strName, bool bWithZone, bool bWithoutLocation)
{
    try {
        CheckGuardWords();
        const CDatum* pDatum = m_pProjection ? m_pProjection->GetDatum() : nullptr;
        if (!pDatum && ReportAssertion(0, m_nFormatIndex, __FILE__, __LINE__))
            ExitCurrentThread(-1);
        const CString strDatum = pDatum->GetShortName();
        CString strRow;
        GetDynamicFormatShortName(m_nFormatIndex, strRow);
        const UINT nFamily = m_pProjection->GetProjectionCode();
        // These families are told apart by datum and row name, and UTM below may add its zone.
        // Every other family shows the row name with its unit and leaves out the datum.
        if (nFamily == LocationCode("bng") || nFamily == LocationCode("equi") || nFamily == LocationCode("merc") ||
            nFamily == LocationCode("webm")) {
            CStringUtils::Format(strName, u"%s %s", strDatum, strRow);
        } else if (nFamily == LocationCode("utm")) {
            const auto* pUTM = dynamic_cast<const CProjectionUTM*>(m_pProjection);
            if (bWithZone && pUTM) {
                const int nZone = pUTM->GetZone();
                CString strZone;
                CStringUtils::Format(strZone, nZone < 0 ? u"%dS" : u"%dN", nZone < 0 ? -nZone : nZone);
                CStringUtils::Format(strName, u"%s %s %s", strDatum, strRow, strZone);
            } else {
                CStringUtils::Format(strName, u"%s %s", strDatum, strRow);
            }
        } else {
            const char cUnit = m_pProjection->GetUnitCode();
            CStringUtils::Format(strName,
                                 cUnit == 's'   ? u"%s (US ft)"
                                 : cUnit == 'i' ? u"%s (Int ft)"
                                                : u"%s (meters)",
                                 strRow);
        }
        // bWithoutLocation overrides the flag, which lets RefreshCoordinateFormatList compare bare
        // names even after the flag has been set.
        if (m_bShowLocation && !bWithoutLocation) {
            CString strSuffix;
            CStringUtils::Format(strSuffix, u" (%s)", m_strLocation);
            strName += strSuffix;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nFormatIndex), __FILE__, __LINE__, "CCoordinateFormat::GetShortName", e);
        e->Delete();
        strName.Empty();
    }
}

// The target has no usable guard words yet, so Load does not check them.
int CCoordinateFormat::Load(const CString& strKeyName)
{
    // Returns 1 when the format is ready. 0 means that its projection could not be built, and the
    // subkey is kept. 2 means that the row is unknown or the name does not match, and the subkey
    // has been deleted.
    GetCommonSettingString(kCoordinateFormatsSection, strKeyName, u"Location", m_strLocation);
    const UINT nFormatCode =
        static_cast<UINT>(GetCommonSettingInt(kCoordinateFormatsSection, strKeyName, u"Format Code"));
    const UINT nFormatSubcode =
        static_cast<UINT>(GetCommonSettingInt(kCoordinateFormatsSection, strKeyName, u"Format Subcode"));
    CString strDatumName = u"WGE";
    GetCommonSettingString(kCoordinateFormatsSection, strKeyName, u"Datum", strDatumName);
    const int nDatumCode = GetCommonSettingInt(kCoordinateFormatsSection, strKeyName, u"Datum EPSG");

    CDatum* pDatum = nullptr;
    // The datum code is tried first, together with the location. The name serves when the code is
    // 0 or finds nothing.
    if (nDatumCode != 0)
        pDatum = FindDatumByCode(nDatumCode, static_cast<int>(GetLocationCodeFromName(m_strLocation)));
    if (!pDatum)
        pDatum = FindDatumByName(strDatumName);

    m_nFormatIndex = FindDynamicFormat(nFormatCode, nFormatSubcode);
    if (m_nFormatIndex != -1) {
        // The pointer is cleared as well, because without a datum no new projection is made and
        // the test below would see the deleted one.
        delete m_pProjection;
        m_pProjection = nullptr;
        if (pDatum)
            CreateProjectionFor(pDatum);
        if (m_pProjection) {
            // Must come before GetLongName, which checks the guard words.
            m_nGuard1 = m_nGuard2 = kGuardWord;
            CString strLongName;
            GetLongName(strLongName);
            // The name built from the loaded values has to match the subkey exactly, including
            // upper and lower case; otherwise a later Save or DeleteFromRegistry would work on a
            // different subkey.
            if (strLongName.Compare(strKeyName) == 0)
                return 1;
            LogMessage(u"Loading Coordinate Formats.  Skipping " + strKeyName);
            LogMessage(u"Expected " + strLongName);
        } else {
            return 0;
        }
    }
    DeleteRegistryKey(kFormatsKeyPath, strKeyName, kItemKind);
    return 2;
}

// Needs a format with a projection and a datum. The values are written under the current long
// name, so an existing subkey of that name is overwritten.
void CCoordinateFormat::Save()
{
    CString strKey;
    GetLongName(strKey);
    CreateCommonSettingKey(kCoordinateFormatsSection, strKey);
    SetCommonSettingString(kCoordinateFormatsSection, strKey, u"Location", m_strLocation);
    SetCommonSettingString(kCoordinateFormatsSection, strKey, u"Format Code",
                           IntText(static_cast<int>(GetFormatCode())));
    SetCommonSettingString(kCoordinateFormatsSection, strKey, u"Format Subcode",
                           IntText(static_cast<int>(GetFormatSubcode())));
    const char cUnit = m_pProjection->GetUnitCode();
    if (cUnit == 's' || cUnit == 'i')
        SetCommonSettingString(kCoordinateFormatsSection, strKey, u"Format Feet", cUnit == 's' ? u"1" : u"2");
    const CDatum* pDatum = m_pProjection->GetDatum();
    CString strDatum;
    pDatum->GetDisplayName(strDatum);
    SetCommonSettingString(kCoordinateFormatsSection, strKey, u"Datum", strDatum);
    SetCommonSettingString(kCoordinateFormatsSection, strKey, u"Datum EPSG", IntText(pDatum->GetDatumCode()));
}

bool CCoordinateFormat::DeleteFromRegistry()
{
    CheckGuardWords();
    // The default has to go first, so that neither the pointer nor the stored default name still
    // refers to a format without a subkey. The object and its place in the list are left alone.
    if (g_pDefaultFormat == this)
        SetDefaultCoordinateFormat(nullptr, false);
    CString strKey;
    GetLongName(strKey);
    return DeleteRegistryKey(kFormatsKeyPath, strKey, kItemKind);
}

// Hands this object over to the list, so it must be on the heap and not listed yet. It goes to the
// end; the order by name is made only when the list is loaded.
int CCoordinateFormat::AddToFormatList()
{
    CString strName;
    GetLongName(strName);
    CCoordinateFormatList& list = GetCoordinateFormatList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CCoordinateFormat* pListed = list.GetNext(pos);
        CString strListed;
        pListed->GetLongName(strListed);
        // Registry key names ignore case, so two long names that differ only in case would share
        // one subkey.
        if (strListed.CompareNoCase(strName) == 0) {
            RemoveCoordinateFormat(pListed);
            delete pListed;
            break;
        }
    }
    list.AddTail(this);
    // Saving has to follow the removal above, which deletes the subkey of the same name.
    Save();
    PostToMainFrame(kHintCoordinateFormatListChanged);
    return 1;
}

// ---- The list ----------------------------------------------------------------------------

CCoordinateFormatList& GetCoordinateFormatList()
{
    if (g_pApp)
        return g_pApp->GetCoordinateFormatList();
    DropFormatsOfDeletedDatums();
    // The generation is noted before loading, because the load calls this function again through
    // FindCoordinateFormatByName. With an old number, DropFormatsOfDeletedDatums would then delete
    // the list while it is being filled.
    if (!g_bModuleListLoaded)
        g_nModuleListGeneration = GetDatumListGeneration();
    RefreshCoordinateFormatList(g_moduleFormatList, g_bModuleListLoaded);
    return g_moduleFormatList;
}

void RefreshCoordinateFormatList(CCoordinateFormatList& list, bool& bLoaded)
{
    if (!bLoaded) {
        // Set before the load, so that a nested call does not start a second one. It stays set
        // after a failure too: the load is not tried again, and the formats read so far remain.
        bLoaded = true;
        try {
            CStringList keys;
            // The names are collected first, because Load may delete a subkey, which would disturb
            // an enumeration still under way.
            EnumRegistrySubkeys(kFormatsKeyPath, keys);
            for (POSITION keyPos = keys.GetHeadPosition(); keyPos;) {
                const CString strKey = keys.GetNext(keyPos);
                auto* pFormat = new CCoordinateFormat(u"Dummy", 0, nullptr);
                CString strShort;
                // One stored format whose projection cannot be built costs only that format.
                try {
                    if (pFormat->Load(strKey) == 1)
                        pFormat->GetShortName(strShort, false, false);
                } catch (CInternalErrorException*) {
                    delete pFormat;
                    throw; // a failed check, reported already: the load is abandoned
                } catch (CException* e) {
                    TCHAR szMessage[512] = {};
                    e->GetErrorMessage(szMessage, static_cast<UINT>(std::size(szMessage)), nullptr);
                    e->Delete();
                    LogMessage(u"Loading Coordinate Formats.  Skipping " + strKey);
                    LogMessage(szMessage);
                    strShort.Empty();
                }
                // The name is empty when Load did not return 1 or something failed. Only the
                // object is dropped here, not its subkey.
                if (strShort.IsEmpty() || strShort.Find(u"Unknown Format") >= 0) {
                    delete pFormat;
                    continue;
                }
                // Looks for the first listed name that sorts after the new one: with "A" and "C"
                // listed, "B" stops at "C" and goes in before it. Equal names keep the order in
                // which they were read.
                POSITION pos = list.GetHeadPosition();
                while (pos) {
                    const POSITION here = pos;
                    CString strListed;
                    list.GetNext(pos)->GetShortName(strListed, false, false);
                    if (strListed.Compare(strShort) > 0) {
                        // GetNext has already moved pos past the format that was found.
                        pos = here;
                        break;
                    }
                }
                if (pos)
                    list.InsertBefore(pos, pFormat);
                else
                    list.AddTail(pFormat);
            }
            CString strDefault;
            // Has to wait until the list is full. If no format has the stored name any more, null
            // is passed on and the stored name is emptied.
            if (GetCommonSettingString(kCoordinateFormatsSection, nullptr, kDefaultValue, strDefault) &&
                !strDefault.IsEmpty())
                SetDefaultCoordinateFormat(FindCoordinateFormatByName(strDefault), false);
        } catch (CException* e) {
            ReportExceptionA(0, __FILE__, __LINE__,
                             "An error occurred while initializing the list of coordinate formats", e);
            e->Delete();
        }
    }
    // Runs on every call, also when nothing was loaded, so formats added since then are covered.
    // If two formats share a short name without location, each gets the flag when its turn comes
    // in the outer loop. The flag is never taken back here.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CCoordinateFormat* pFormat = list.GetNext(pos);
        CString strName;
        pFormat->GetShortName(strName, false, true);
        for (POSITION other = list.GetHeadPosition(); other;) {
            CCoordinateFormat* pOther = list.GetNext(other);
            CString strOther;
            if (pOther != pFormat && (pOther->GetShortName(strOther, false, true), strOther == strName)) {
                pFormat->SetShowLocation(true);
                break;
            }
        }
    }
}

void DeleteCoordinateFormatList(CCoordinateFormatList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CCoordinateFormat* pFormat = list.GetNext(pos);
        // Clears only the pointer. The stored default name stays, so that the next load can find
        // the format again.
        if (pFormat == g_pDefaultFormat)
            g_pDefaultFormat = nullptr;
        delete pFormat;
    }
    list.RemoveAll();
    // The module's flag belongs to the module's list alone; the owner of another list keeps its
    // own.
    if (&list == &g_moduleFormatList)
        g_bModuleListLoaded = false;
}

// Case counts here, unlike in AddToFormatList. The result still belongs to the list.
CCoordinateFormat* FindCoordinateFormatByName(const CString& strLongName)
{
    CCoordinateFormatList& list = GetCoordinateFormatList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CCoordinateFormat* pFormat = list.GetNext(pos);
        CString strName;
        pFormat->GetLongName(strName);
        if (strName.Compare(strLongName) == 0)
            return pFormat;
    }
    return nullptr;
}

// Takes the format out of list and registry but does not delete it; that is left to the caller.
// Returns false, with nothing changed, if it is not listed.
bool RemoveCoordinateFormat(CCoordinateFormat* pFormat)
{
    CCoordinateFormatList& list = GetCoordinateFormatList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        CCoordinateFormat* pListed = list.GetNext(pos);
        pListed->GetFormatIndex(); // checks the guard words
        if (pListed != pFormat)
            continue;
        // Has to be asked before DeleteFromRegistry, which clears the default.
        const bool bWasDefault = GetDefaultCoordinateFormat() == pFormat;
        list.RemoveAt(here);
        pFormat->DeleteFromRegistry();
        // The format has left the list by now, so the head is a different one. With an empty list
        // the fallback takes over.
        if (bWasDefault)
            SetDefaultCoordinateFormat(list.IsEmpty() ? nullptr : list.GetHead(), true);
        PostToMainFrame(kHintCoordinateFormatListChanged);
        return true;
    }
    return false;
}

// ---- The default -------------------------------------------------------------------------

CCoordinateFormat* GetDefaultCoordinateFormat()
{
    DropFormatsOfDeletedDatums();
    if (g_pDefaultFormat)
        return g_pDefaultFormat;
    // The fallback is not entered as the default, so the stored default name stays as it is.
    if (!g_pFallbackFormat) {
        CDatum* pDatum = GetDatumWGS84();
        auto* pFallback = pDatum ? new CCoordinateFormat(u"World", 0, pDatum) : nullptr;
        // Null is returned only when there is no WGS84 datum or no projection for it, so callers
        // get a format in the normal case.
        if (!pFallback || !pFallback->GetProjection()) {
            delete pFallback;
            if (ReportAssertion(0, 1, __FILE__, __LINE__))
                ExitCurrentThread(-1);
            return nullptr;
        }
        g_pFallbackFormat = pFallback;
        g_nFallbackGeneration = GetDatumListGeneration();
    }
    return g_pFallbackFormat;
}

// Takes no ownership, so pFormat must stay alive until it is replaced or its list is deleted. Null
// is allowed: it empties the stored name and brings back the fallback.
void SetDefaultCoordinateFormat(CCoordinateFormat* pFormat, bool bCountTask)
{
    g_pDefaultFormat = pFormat;
    // From here on, code that asks for the default projection reaches DefaultFormatProjection,
    // which looks up the current format on each call.
    SetDefaultProjectionSource(&DefaultFormatProjection);
    CString strName;
    if (pFormat)
        pFormat->GetLongName(strName);
    SetCommonSettingString(kCoordinateFormatsSection, nullptr, kDefaultValue, strName);
    PostToMainFrame(kHintCoordinateFormatChanged);
    // Loading the list and deleting a subkey pass false, so that only a change of default made as
    // a task is counted.
    if (bCountTask) {
        IncrementUsageCounter(u"Convert Coordinates");
        const CString strFirstTask = GetPreferenceProfile()->GetProfileString(u"Stats", u"First Task", u"");
        if (strFirstTask.Compare(u"convert_coords") == 0)
            IncrementUsageCounter(u"First Task Complete");
    }
}

// Clearing the pointer lets GetDefaultCoordinateFormat build a new fallback later and makes a
// second call harmless.
void DeleteFallbackCoordinateFormat()
{
    delete g_pFallbackFormat;
    g_pFallbackFormat = nullptr;
}
