// The geocache: its listing, the user's own state of the cache, its logs and travel bugs.
#include "geocaches/Geocache.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/GeocacheCodes.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "lists/EditDialogs.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"

#include <cmath>

namespace {
// AddLog acts on these two log types: on the user's own logs they set the found or the DNF date. A
// log of another type leaves both dates alone.
constexpr int kLogTypeFoundIt = 0;
constexpr int kLogTypeDidNotFind = 1;

// The values double as indexes into the table of GetStatusName, so the two must stay in the same
// order. A new cache starts with 3, not yet found.
enum GeocacheStatus : int
{
    STATUS_TODO = 0,
    STATUS_FOUND = 1,
    STATUS_DNF = 2,
    STATUS_NOT_YET_FOUND = 3,
    STATUS_UNAVAILABLE = 4,
    STATUS_ARCHIVED = 5,
};

// The table must hold one entry more than nCount: with nCount 6 the entries 0 to 5 are the names,
// and entry 6 is the fallback.
CString NameFromTable(const LPCTSTR* pTable, int nCount, int nCode)
{
    // Codes are tested unsigned: -1 and every code past the table take the last entry.
    return pTable[static_cast<unsigned>(nCode) < static_cast<unsigned>(nCount) ? nCode : nCount];
}

// Deletes a tag at each "<" found from the start, with what lies up to the next ">".
void RemoveTags(CString& strText)
{
    for (;;) {
        int nStart = strText.Find(_T('<'));
        if (nStart < 0)
            return;
        int nEnd = strText.Find(_T('>'), nStart);
        // An unclosed "<" stays in the text with all that follows it. Leaving here also ends the
        // loop, which would otherwise keep finding that same "<".
        if (nEnd < 0)
            return;
        strText.Delete(nStart, nEnd - nStart + 1);
    }
}

// The tag is passed without its ">", so that a body tag with attributes matches too. A text
// without that tag keeps its markup.
void RemoveBodyTags(CString& strText, LPCTSTR lpszTag)
{
    int nStart = strText.Find(lpszTag);
    if (nStart < 0)
        return;
    int nEnd = strText.Find(_T('>'), nStart);
    if (nEnd < 0)
        return;
    strText.Delete(nStart, nEnd - nStart + 1);
    RemoveTags(strText);
}

// Finder, type and time must be set before AddLog is called, since it reads them to place the log
// and to update the cache's dates and status. The new log gets no id here, so a later copy that
// has one can be matched to it.
void AddUserLog(CGeocache* pGeocache, CTerraDoc* pDoc, int nToken, const CString& strSuffix, int nType, double dTime)
{
    CGeocacheUser user = GetGeocachingUser();
    auto* pLog = new CGeocacheLog(pGeocache);
    pLog->SetStr(pDoc, nToken, 128, user.m_strName + strSuffix);
    pLog->SetFinder(user, pDoc, nToken);
    pLog->SetLogType(nType, pDoc, nToken);
    pLog->SetTimestamp(dTime, pDoc, nToken);
    // AddLog takes ownership only when it returns true; a refused log is still ours to free.
    if (!pGeocache->AddLog(pLog, true, pDoc, nToken))
        delete pLog;
}

// The travel bugs of a replaced listing. The document lists them too, so it frees them,
// without an undo record of its own; it is handed a copy of the list because it takes them
// out of the cache's list while it walks.
void DropTravelBugs(CTravelBugList& travelBugs, CTerraDoc* pDoc, int nToken)
{
    // With no document there is no second list that could still point to the bugs, so they are
    // freed directly.
    if (pDoc == nullptr) {
        DeleteTravelBugList(travelBugs);
        return;
    }
    if (travelBugs.IsEmpty())
        return;
    CTravelBugList old;
    old.AddTail(&travelBugs);
    pDoc->TravelBugDeleteList(old, nToken, true);
    // Empties the list whatever the document has already taken out, so that no pointer to a freed
    // bug stays behind.
    travelBugs.RemoveAll();
}
} // namespace

// The settings are read at each call rather than kept in a variable, so an id that AddLog finds
// out and stores is there for the next log.
CGeocacheUser GetGeocachingUser()
{
    CGeocacheUser user;
    user.m_nId = GetSettingInt(_T("Geocaching"), _T("UserID"), 0);
    user.m_strName = GetPreferenceProfile()->GetProfileString(_T("Geocaching"), _T("Username"), _T(""));
    return user;
}

CGeocache::CGeocache(double dLatitude, double dLongitude, double dPlacedTime, double dLastPocketQueryDate,
                     const CWebLinkList* pLinks)
    : CWaypoint(dLatitude, dLongitude, 0.0f, dPlacedTime, -1, CString(), CString(), CString(), CString(), CString()),
      m_dLastPocketQueryDate(dLastPocketQueryDate)
{
    // The links are copied, so the caller keeps its own list; null means a cache without links.
    if (pLinks != nullptr)
        CWebLink::CopyAll(m_links, *pLinks);
    m_nSymbolIndex = -1;
    // Zero means that no undo record is marked yet; UndoPointModify records only in that state.
    m_nUndoMark = 0;
}

// The query date has no default in the class, so it gets a defined value first; CopyFrom then
// overwrites it along with the other fields. Logs and travel bugs are duplicated, not shared,
// because each cache frees its own.
CGeocache::CGeocache(const CGeocache& source) : CWaypoint(source), m_dLastPocketQueryDate(kNoValue)
{
    CopyFrom(&source, false);
}

// Frees the logs and bugs still listed. An object that must outlive the cache has to be taken out
// of its list first.
CGeocache::~CGeocache()
{
    DeleteGeocacheLogList(m_logs);
    DeleteTravelBugList(m_travelBugs);
}

// A null document or a token of 0 makes a change silent: the fields are set, but no document is
// told. The setters below pass both values through, so the caller decides.
void CGeocache::SetModified(CTerraDoc* pDoc, int nToken)
{
    if (pDoc != nullptr && nToken != 0)
        pDoc->GeocachesChanged(this, nToken);
}

// Call this before the first field is changed, as Merge does, since the record is meant to hold
// the old state. While the undo mark is set, no further record is made.
void CGeocache::UndoPointModify(CTerraDoc* pDoc, int nToken)
{
    if (pDoc != nullptr && nToken != 0 && m_nUndoMark == 0)
        pDoc->UndoPointModifyGeocache(__LINE__, this, nToken);
}

CString CGeocache::GetCacheCode() const
{
    return GeocacheIdToCode(_T("GC"), m_nCacheId);
}

void CGeocache::GetWaypointStr(CString& strText) const
{
    if (!m_strGPSName.IsEmpty()) {
        strText = m_strGPSName;
        return;
    }
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    // The listing's name is used only when the receiver's setting is 1. Any other setting, or no
    // current receiver, gives the cache code.
    strText = pReceiver != nullptr && pReceiver->GetGeocacheNameSource() == 1 ? m_strName : GetCacheCode();
}

void CGeocache::GetGPSComment(CString& strText) const
{
    if (!m_strGPSComment.IsEmpty()) {
        strText = m_strGPSComment;
        return;
    }
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    if (pReceiver == nullptr)
        return;
    // With a setting other than 1 or 2 the caller's text is left as it was, so it should be
    // initialised before the call.
    if (pReceiver->GetGeocacheCommentSource() == 1)
        strText = m_strName;
    else if (pReceiver->GetGeocacheCommentSource() == 2)
        strText = m_strHint;
}

int32_t CGeocache::GetSymbolIndex(CTerraDoc* /*pDoc*/, bool /*bUseStyle*/)
{
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    if (pReceiver == nullptr || pRegistry == nullptr)
        return -1;
    // The choice rests on the stored status, so UpdateStatus must have run after a change of the
    // dates or flags. Each status other than found shares the ordinary symbol.
    return pRegistry->GetSymbolIndexFromUID(m_nStatus == STATUS_FOUND ? pReceiver->GetGeocacheFoundSymbol()
                                                                      : pReceiver->GetGeocacheSymbol());
}

CWaypoint* CGeocache::MakeGPSWaypoint()
{
    // Copying through the base class gives a plain CWaypoint without listing, logs or bugs. The
    // caller owns the result.
    CWaypoint* pWaypoint = new CWaypoint(static_cast<const CWaypoint&>(*this));
    pWaypoint->SetType(CString());
    // The plain copy can no longer work out the symbol and name from a geocache, so both are
    // resolved here, on the cache, and stored in the copy.
    pWaypoint->SetSymbolIndex(nullptr, 0, GetSymbolIndex(nullptr, true));
    CString strName;
    GetWaypointStr(strName);
    pWaypoint->m_strGPSName = strName;
    return pWaypoint;
}

bool CGeocache::Edit(CTerraDoc* pDoc, int nToken)
{
    CDlgEditGeocache dialog(this, pDoc, nToken, nullptr);
    return dialog.DoModal() != IDCANCEL;
}

void CGeocache::GetDisplayName(CString& strText, int nMode) const
{
    if (nMode == -1)
        nMode = GetSettingInt(_T("Select Column"), _T("Geocache"), 0);
    strText = nMode == 1 ? GetCacheCode() : m_strName;
}

void CGeocache::CopyFrom(const CGeocache* pSource, bool bKeepIdentity)
{
    if (pSource == nullptr) {
        ReportAssertion(0, 0, __FILE__, __LINE__);
        return;
    }
    // Copying goes on to delete this cache's logs and bugs before it reads the source's, so a copy
    // onto itself would lose them.
    if (pSource == this)
        return;
    // The base copy must come first: CopyFields leaves the position alone and relies on its being
    // set here.
    CWaypoint::CopyFrom(pSource, bKeepIdentity);
    CopyFields(*pSource);
    CopyLogsAndTravelBugs(*pSource);
}

// Copies the half of the fields that comes from the listing. It is kept apart from CopyUserFields
// because Merge decides on each half by a different date.
void CGeocache::CopyListing(const CGeocache& source, bool bKeepPosition)
{
    m_dLastPocketQueryDate = source.m_dLastPocketQueryDate;
    m_nCacheId = source.m_nCacheId;
    m_bArchived = source.m_bArchived;
    m_bAvailable = source.m_bAvailable;
    m_nStatus = source.m_nStatus;
    // The position is kept in two cases: when the waypoint copy has just set it, and when Merge
    // protects the coordinates of a cache with a puzzle state.
    if (!bKeepPosition) {
        m_dLatitude = source.m_dLatitude;
        m_dLongitude = source.m_dLongitude;
    }
    m_dCreatedTime = source.m_dCreatedTime;
    m_strGPSName = source.m_strGPSName;
    m_strName = source.m_strName;
    m_strPlacedBy = source.m_strPlacedBy;
    m_owner = source.m_owner;
    m_strCacheCountry = source.m_strCacheCountry;
    m_strCacheState = source.m_strCacheState;
    m_strShortDescriptionPlain = source.m_strShortDescriptionPlain;
    m_strLongDescriptionPlain = source.m_strLongDescriptionPlain;
    m_strShortDescription = source.m_strShortDescription;
    m_strLongDescription = source.m_strLongDescription;
    m_strHint = source.m_strHint;
    m_bShortDescriptionIsHTML = source.m_bShortDescriptionIsHTML;
    m_bLongDescriptionIsHTML = source.m_bLongDescriptionIsHTML;
    m_nDifficulty = source.m_nDifficulty;
    m_nTerrain = source.m_nTerrain;
    m_nCacheType = source.m_nCacheType;
    m_nContainer = source.m_nContainer;
}

// Copies the half that belongs to the user. The status is not among these fields; it travels with
// the listing.
void CGeocache::CopyUserFields(const CGeocache& source)
{
    m_dFoundDate = source.m_dFoundDate;
    m_dDNFDate = source.m_dDNFDate;
    m_nPuzzleState = source.m_nPuzzleState;
    m_strNotes = source.m_strNotes;
    m_strNearestLocation = source.m_strNearestLocation;
    m_nRating = source.m_nRating;
    m_bToDo = source.m_bToDo;
    m_nLastAction = source.m_nLastAction;
}

// A field added to the class must join one of the two halves, or copies and merges will lose it.
void CGeocache::CopyFields(const CGeocache& source)
{
    // The waypoint copy has already set the position, time and GPS name.
    CopyListing(source, true);
    CopyUserFields(source);
}

// Replaces both lists by copies in the source's order. It goes round AddLog and AddTravelBug, so
// there is no duplicate check, no change of dates or status and no entry in a document.
void CGeocache::CopyLogsAndTravelBugs(const CGeocache& source)
{
    DeleteGeocacheLogList(m_logs);
    DeleteTravelBugList(m_travelBugs);
    POSITION pos = source.m_logs.GetHeadPosition();
    while (pos != nullptr) {
        auto* pLog = new CGeocacheLog(*source.m_logs.GetNext(pos));
        // The copied log must point to its new owner, not to the cache it was copied from.
        pLog->SetGeocache(this);
        m_logs.AddTail(pLog);
    }
    pos = source.m_travelBugs.GetHeadPosition();
    while (pos != nullptr) {
        auto* pTravelBug = new CTravelBug(*source.m_travelBugs.GetNext(pos));
        pTravelBug->SetGeocache(this);
        m_travelBugs.AddTail(pTravelBug);
    }
}

// Keeps the list sorted with the newest log first, and lets the user's own logs drive the found
// and DNF dates. After true the cache owns the log; after false the caller still does.
bool CGeocache::AddLog(CGeocacheLog* pLog, bool bAddToDocument, CTerraDoc* pDoc, int nToken)
{
    // A log whose id is known is a duplicate wherever it stands: a re-dated copy would
    // otherwise be inserted before the walk reaches the old one.
    if (pLog->GetLogId() != 0) {
        POSITION pos = m_logs.GetHeadPosition();
        while (pos != nullptr)
            if (m_logs.GetNext(pos)->GetLogId() == pLog->GetLogId())
                return false;
    }

    bool bInserted = false;
    POSITION pos = m_logs.GetHeadPosition();
    // Walks to the first log that is not newer and inserts before it. With logs at times 300, 200
    // and 100, a new one at 250 passes 300 and goes in before 200.
    while (pos != nullptr) {
        POSITION posExisting = pos;
        CGeocacheLog* pExisting = m_logs.GetNext(pos);
        if (pLog->GetTimestamp() == pExisting->GetTimestamp()) {
            const CGeocache* pExistingCache = pExisting->GetGeocache();
            const CGeocache* pNewCache = pLog->GetGeocache();
            // A listed log without an id that has the same time, cache and finder is taken to be
            // the same log. It receives the id and texts of the new one, and false tells the
            // caller to delete the now needless copy, although the list did change.
            if (pExisting->GetLogId() == 0 && pExistingCache != nullptr && pNewCache != nullptr &&
                pExistingCache->GetCacheID() == pNewCache->GetCacheID() &&
                pExisting->GetFinderId() == pLog->GetFinderId()) {
                pExisting->SetLogId(pLog->GetLogId());
                pExisting->SetTexts(pLog->GetText(), pLog->GetPlainText());
                pExisting->SetModified(pDoc, nToken);
                return false;
            }
            // At equal times a lower id goes further back: a new log 5 moves on past a listed log
            // 7.
            if (pLog->GetLogId() < pExisting->GetLogId())
                continue;
        }
        if (!IsGreaterOrUnset(pExisting->GetTimestamp(), pLog->GetTimestamp())) {
            m_logs.InsertBefore(posExisting, pLog);
            bInserted = true;
            break;
        }
    }
    // Reached with an empty list, or when each listed log ranks before the new one.
    if (!bInserted)
        m_logs.AddTail(pLog);

    CGeocacheUser user = GetGeocachingUser();
    // While only the user's name is known, a log whose finder text equals it, regardless of case,
    // reveals the user's id. The id is stored in the settings, so later logs are matched by id
    // alone.
    if (user.m_nId == 0 && !user.m_strName.IsEmpty()) {
        CString strFinder;
        pLog->GetStr(pDoc, 126, strFinder, 0.0, 0.0, false);
        if (strFinder.CompareNoCase(user.m_strName) == 0) {
            user.m_nId = pLog->GetFinderId();
            SetSettingInt(_T("Geocaching"), _T("UserID"), user.m_nId);
        }
    }
    // A log of the user changes the state of the cache itself. A found log at time t sets the
    // found date to t, and UpdateStatus then turns the status to found. An id of 0 means unknown
    // and must not match.
    if (user.m_nId != 0 && user.m_nId == pLog->GetFinderId()) {
        if (pLog->GetLogType() == kLogTypeFoundIt)
            m_dFoundDate = pLog->GetTimestamp();
        else if (pLog->GetLogType() == kLogTypeDidNotFind)
            m_dDNFDate = pLog->GetTimestamp();
        UpdateStatus(pDoc, nToken);
    }

    if (bAddToDocument) {
        // A refusal by the document is reported, but the log stays in the cache's list and the
        // result is still true, so the caller must not delete it.
        if (pDoc != nullptr && !pDoc->GeocacheLogAdd(pLog, nToken)) {
            CString strHTML;
            pLog->GetHTML(strHTML);
            LogMessage(_T("CGeocache::AddLog: the document refused the log ") + strHTML);
            ReportAssertion(0, 0, __FILE__, __LINE__);
        }
        pLog->SetModified(pDoc, nToken);
    }
    SetModified(pDoc, nToken);
    return true;
}

// Bugs are appended unsorted. False also comes back when the document refuses the bug, and in both
// cases the caller keeps ownership.
bool CGeocache::AddTravelBug(CTravelBug* pTravelBug, bool bAddToDocument, CTerraDoc* pDoc, int nToken)
{
    POSITION pos = m_travelBugs.GetHeadPosition();
    while (pos != nullptr)
        if (m_travelBugs.GetNext(pos)->GetId() == pTravelBug->GetId())
            return false;
    m_travelBugs.AddTail(pTravelBug);
    if (bAddToDocument) {
        if (pDoc != nullptr && !pDoc->TravelBugAdd(pTravelBug, nToken)) {
            // Not taken after all: the caller deletes it, so the cache must not keep it.
            m_travelBugs.RemoveAt(m_travelBugs.Find(pTravelBug));
            return false;
        }
        pTravelBug->SetModified(pDoc, nToken);
    }
    SetModified(pDoc, nToken);
    return true;
}

// Index 0 is the newest log. FindIndex walks the list from its head, so a loop over all logs is
// better served by GetLogs.
CGeocacheLog* CGeocache::GetLogAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_logs.GetCount())
        return nullptr;
    return m_logs.GetAt(m_logs.FindIndex(nIndex));
}

// Sets only the mark; the logs stay in the list and in memory, so the step can be reversed with
// false.
void CGeocache::SetLogsDeleted(bool bDeleted)
{
    POSITION pos = m_logs.GetHeadPosition();
    while (pos != nullptr)
        m_logs.GetNext(pos)->SetDeleted(bDeleted);
}

void CGeocache::SetTravelBugsDeleted(bool bDeleted)
{
    POSITION pos = m_travelBugs.GetHeadPosition();
    while (pos != nullptr)
        m_travelBugs.GetNext(pos)->SetDeleted(bDeleted);
}

// Takes the marked bugs out of the list without freeing them, so their memory must be in other
// hands.
void CGeocache::RemoveDeletedTravelBugs(CTerraDoc* pDoc, int nToken)
{
    POSITION pos = m_travelBugs.GetHeadPosition();
    while (pos != nullptr) {
        // GetNext moves pos on before the entry is removed, so the walk does not continue from a
        // deleted node.
        POSITION posCurrent = pos;
        CTravelBug* pTravelBug = m_travelBugs.GetNext(pos);
        if (pTravelBug->IsDeleted()) {
            m_travelBugs.RemoveAt(posCurrent);
            pTravelBug->SetModified(pDoc, nToken);
        }
    }
}

void CGeocache::Merge(const CGeocache* pIncoming, CTerraDoc* pDoc, int nToken)
{
    if (pIncoming == this) {
        ReportAssertion(0, 0, __FILE__, __LINE__);
        return;
    }
    // The undo record stamps the cache with the command's start, so the time test must see
    // the change time from before it, or no import would ever take the user's values.
    const double dOwnChange = GetModifiedTime();
    UndoPointModify(pDoc, nToken);
    // A null incoming cache copies nothing, but the undo point and the change notice still happen.
    if (pIncoming != nullptr) {
        // The user's own fields go only to a cache that carries a later change of its own.
        const double dIncomingChange = pIncoming->GetModifiedTime();
        // With an own change at 100, an incoming one at 150 wins and one at 80 does not. A cache
        // without a change time never replaces the user's values, but its values do replace those
        // of a cache that has none.
        if (!IsNoValue(dIncomingChange) && (IsNoValue(dOwnChange) || dIncomingChange > dOwnChange))
            CopyUserFields(*pIncoming);

        if (IsGreaterOrUnset(pIncoming->m_dLastPocketQueryDate, m_dLastPocketQueryDate)) {
            // Keeps the position if this cache has a puzzle state and the incoming one has none,
            // so a plain listing does not overwrite it. The user's fields may have been replaced
            // just above, and the test then goes by the new puzzle state.
            CopyListing(*pIncoming, HasPuzzleStatus() && !pIncoming->HasPuzzleStatus());
            m_dLabelLatitude = pIncoming->m_dLabelLatitude;
            m_dLabelLongitude = pIncoming->m_dLabelLongitude;
            CWebLink::CopyAll(m_links, pIncoming->m_links);

            // The old bugs must go first, since AddTravelBug would refuse an incoming one whose id
            // is still listed.
            DropTravelBugs(m_travelBugs, pDoc, nToken);
            POSITION pos = pIncoming->m_travelBugs.GetHeadPosition();
            while (pos != nullptr) {
                auto* pCopy = new CTravelBug(*pIncoming->m_travelBugs.GetNext(pos));
                pCopy->SetGeocache(this);
                // The bug is on the new listing, so the copy starts undeleted whatever mark the
                // incoming one bore.
                pCopy->SetDeleted(false);
                if (!AddTravelBug(pCopy, true, pDoc, nToken))
                    delete pCopy;
            }
        }

        // Logs are merged whatever the dates say, and existing ones are kept. This comes after the
        // field copies because a log of the user sets a date and recomputes the status from the
        // fields as they then stand.
        POSITION pos = pIncoming->m_logs.GetHeadPosition();
        while (pos != nullptr) {
            auto* pCopy = new CGeocacheLog(*pIncoming->m_logs.GetNext(pos));
            pCopy->SetGeocache(this);
            if (!AddLog(pCopy, true, pDoc, nToken))
                delete pCopy;
        }
    }
    SetModified(pDoc, nToken);
}

// The status is derived, and the order of the tests is its precedence: a found cache stays found
// even when archived, and a to-do mark hides an earlier DNF. Call it after changing either date or
// one of the three flags.
void CGeocache::UpdateStatus(CTerraDoc* pDoc, int nToken)
{
    if (!IsNoValue(m_dFoundDate))
        m_nStatus = STATUS_FOUND;
    else if (m_bArchived)
        m_nStatus = STATUS_ARCHIVED;
    else if (!m_bAvailable)
        m_nStatus = STATUS_UNAVAILABLE;
    else if (m_bToDo)
        m_nStatus = STATUS_TODO;
    else if (!IsNoValue(m_dDNFDate))
        m_nStatus = STATUS_DNF;
    else
        m_nStatus = STATUS_NOT_YET_FOUND;
    SetModified(pDoc, nToken);
}

// The texts accepted, in either case, are the names GetStatusName returns, so a renamed status
// must change in both places.
void CGeocache::SetStatusFromText(CTerraDoc* pDoc, int nToken, const CString& strText)
{
    // The flags are reset first so that the chosen text alone sets them. m_nStatus still holds the
    // old status here, which the tests below depend on.
    m_bArchived = false;
    m_bToDo = false;
    m_bAvailable = true;
    if (strText.CompareNoCase(_T("Found")) == 0) {
        // Choosing the status the cache already has adds no second log and keeps the date.
        if (m_nStatus != STATUS_FOUND) {
            // Cut to whole seconds, and the log gets the same value, so the date and the log's
            // time agree.
            m_dFoundDate = std::floor(GetCurrentUnixTime());
            SetToDo(pDoc, nToken, false);
            AddUserLog(this, pDoc, nToken, _T(" found it!"), kLogTypeFoundIt, m_dFoundDate);
        }
    } else if (strText.CompareNoCase(_T("DNF")) == 0) {
        if (m_nStatus != STATUS_DNF) {
            m_dDNFDate = std::floor(GetCurrentUnixTime());
            AddUserLog(this, pDoc, nToken, _T(" didn't find it."), kLogTypeDidNotFind, m_dDNFDate);
        }
    } else if (strText.CompareNoCase(_T("Archived")) == 0)
        m_bArchived = true;
    else if (strText.CompareNoCase(_T("Unavailable")) == 0)
        m_bAvailable = false;
    else if (strText.CompareNoCase(_T("To-Do")) == 0)
        m_bToDo = true;
    else if (strText.CompareNoCase(_T("Not Yet Found")) == 0) {
        // Without dates and with the flags reset, UpdateStatus falls through to its last branch.
        // The logs themselves are not removed.
        m_dFoundDate = kNoValue;
        m_dDNFDate = kNoValue;
    }
    UpdateStatus(pDoc, nToken);
}

// The mark is stored in any case, but it shows as the status only while the cache is available,
// not archived and not found.
void CGeocache::SetToDo(CTerraDoc* pDoc, int nToken, bool bToDo)
{
    m_bToDo = bToDo;
    UpdateStatus(pDoc, nToken);
    SetModified(pDoc, nToken);
}

void CGeocache::SetRating(CTerraDoc* pDoc, int nToken, int nRating)
{
    m_nRating = nRating;
    SetModified(pDoc, nToken);
}

void CGeocache::SetLastAction(CTerraDoc* pDoc, int nToken, int nAction)
{
    m_nLastAction = nAction;
    SetModified(pDoc, nToken);
}

void CGeocache::SetHint(CTerraDoc* pDoc, int nToken, const CString& strHint)
{
    m_strHint = strHint;
    SetModified(pDoc, nToken);
}

// The first letter decides, and the second where types share it; case matters. "Multi-cache" gives
// 1 and "Mega-Event Cache" 4. The codes index the table of GetCacheTypeName, and -1 shows there as
// the unknown type.
int CGeocache::ParseCacheType(const CString& strText)
{
    if (strText.IsEmpty())
        return -1;
    TCHAR chSecond = strText.GetLength() > 1 ? strText[1] : TCHAR(0);
    switch (strText[0]) {
    case _T('T'):
        return 0;
    case _T('M'):
        return chSecond == _T('u') ? 1 : 4;
    case _T('L'):
        return chSecond == _T('e') ? 2 : -1;
    case _T('E'):
        return chSecond == _T('v') ? 3 : 5;
    case _T('V'):
        return 5;
    default:
        return -1;
    }
}

// Accepts a name or a digit by its first character: "Regular" and "3" both give 2. The names from
// GetContainerName lead back to their codes, with "Not Chosen" giving -1.
int CGeocache::ParseContainer(const CString& strText)
{
    if (strText.IsEmpty())
        return -1;
    switch (strText[0]) {
    case _T('M'):
    case _T('2'):
        return 0;
    case _T('S'):
    case _T('8'):
        return 1;
    case _T('R'):
    case _T('3'):
        return 2;
    case _T('L'):
    case _T('4'):
        return 3;
    case _T('O'):
        return 4;
    case _T('V'):
        return 5;
    default:
        return -1;
    }
}

// Text that is not recognised sets the type to -1; the old type is not kept.
void CGeocache::SetCacheTypeFromText(const CString& strText, CTerraDoc* pDoc, int nToken)
{
    m_nCacheType = ParseCacheType(strText);
    SetModified(pDoc, nToken);
}

void CGeocache::SetContainerFromText(const CString& strText, CTerraDoc* pDoc, int nToken)
{
    m_nContainer = ParseContainer(strText);
    SetModified(pDoc, nToken);
}

void CGeocache::UpdatePlainDescriptions()
{
    // A plain description is kept as typed, so that a save writes it back as it is: made HTML
    // here, it held the smiley pictures of this installation's folder.
    auto update = [](CString& strDescription, bool bIsHTML, LPCTSTR lpszBreak, CString& strPlain) {
        if (!bIsHTML) {
            strPlain = strDescription;
            // Line ends are first brought to a single form. Replacing "\n" directly would turn
            // "\r\n" into "\r\r\n" when the break is "\r\n".
            strPlain.Replace(_T("\r\n"), _T("\n"));
            strPlain.Replace(_T("\n"), lpszBreak);
            return;
        }
        // Find is case-sensitive, hence both spellings. This works on the stored description
        // itself, not just on its plain form.
        RemoveBodyTags(strDescription, _T("<body"));
        RemoveBodyTags(strDescription, _T("<BODY"));
        strPlain = strDescription;
        // Breaks must be replaced before the tags go, or the words beside them would join: with a
        // blank as break, "one<br>two" becomes "one two".
        strPlain.Replace(_T("<br>"), lpszBreak);
        RemoveTags(strPlain);
    };
    // The short description keeps its line breaks, while in the long one each becomes a blank.
    update(m_strShortDescription, m_bShortDescriptionIsHTML, _T("\r\n"), m_strShortDescriptionPlain);
    update(m_strLongDescription, m_bLongDescriptionIsHTML, _T(" "), m_strLongDescriptionPlain);
}

int CGeocache::RatingToCode(double dValue)
{
    // Off the scale: the code of a new cache; callers that keep the old code ask IsRating.
    if (!IsRating(dValue))
        return 1;
    // The cast cuts off the fraction, which rounds to the nearest half star: 1.0 gives 1.5 and so
    // 1, 1.3 gives 2.1 and so 2, and 5.0 gives 9.5 and so 9.
    return static_cast<int>(2.0 * dValue - 0.5);
}

double CGeocache::CodeToRating(int nCode)
{
    // The divisor must be a floating-point number: code 4 gives 2.5, while an integer division
    // would lose the half of odd codes, turning code 3 from 2.0 into 1.5.
    return nCode / 2.0 + 0.5;
}

bool CGeocache::IsRating(double dValue)
{
    // Written as two positive tests, so that a value that is not a number fails them and is
    // refused.
    return dValue >= 1.0 && dValue <= 5.0;
}

CString CGeocache::GetCacheTypeName(int nCode)
{
    // The order must match the codes of ParseCacheType. The seventh name is the fallback and has
    // no code of its own.
    static const LPCTSTR kNames[] = {_T("Traditional Cache"), _T("Multi-cache"),      _T("Letterbox Hybrid"),
                                     _T("Event Cache"),       _T("Mega-Event Cache"), _T("Virtual Cache"),
                                     _T("Unknown Cache")};
    return NameFromTable(kNames, 6, nCode);
}

CString CGeocache::GetContainerName(int nCode)
{
    static const LPCTSTR kNames[] = {_T("Micro"), _T("Small"),   _T("Regular"),   _T("Large"),
                                     _T("Other"), _T("Virtual"), _T("Not Chosen")};
    return NameFromTable(kNames, 6, nCode);
}

CString CGeocache::GetStatusName(int nCode)
{
    // The order follows GeocacheStatus. "Not Yet Found" stands twice, as code 3 and as the
    // fallback.
    static const LPCTSTR kNames[] = {_T("To-Do"),       _T("Found"),    _T("DNF"),          _T("Not Yet Found"),
                                     _T("Unavailable"), _T("Archived"), _T("Not Yet Found")};
    return NameFromTable(kNames, 6, nCode);
}

CString CGeocache::GetLastActionName(int nCode)
{
    // "No Action" is both code 5 and the fallback, which also covers the -1 of a new cache.
    static const LPCTSTR kNames[] = {_T("Modified"),     _T("Marked Found on GPS"), _T("Marked DNF on GPS"),
                                     _T("Logged Found"), _T("Logged DNF"),          _T("No Action"),
                                     _T("No Action")};
    return NameFromTable(kNames, 6, nCode);
}
