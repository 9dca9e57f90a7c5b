// The document's geocache commands: the ROT13 hint and log conversions, the in-place edit of
// the geocache list, and the log the user posted through the page's online form.
#include "document/TerraDoc.h"

#include "document/PostedLogText.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/TimeUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinTime.h"

#include <memory>

namespace {
// Converts hints and logs, writes a column of several caches and records a log that the user
// posted. Each command opens a transaction and records a cache's undo point before it changes the
// cache. The conversions rely on ROT13 being its own inverse, so one routine serves both
// directions. GeocacheLogAddNew builds the log from the form's values, with PostedLogTime for the
// date, and hands it to the cache; the views are refreshed once the transaction is over.
constexpr int kColumnHint = 118;
constexpr int kColumnLogText = 128;
constexpr int kLogTypeFoundIt = 0;
constexpr int kLogTypeDidNotFind = 1;
constexpr int kLastActionLoggedFound = 3;
constexpr int kLastActionLoggedDNF = 4;

// 07:00 UTC of the posted day, so that the date reads the same around the world; no value
// for a day that does not exist.
double PostedLogTime(int nMonth, int nDay, int nYear)
{
    // The years are the range that SystemTimeToFileTime accepts. Checking before the casts
    // matters, since a month of 65537 would wrap to 1 as a WORD.
    if (nYear < 1601 || nYear > 30827 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31)
        return 1e25;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(nYear);
    st.wMonth = static_cast<WORD>(nMonth);
    st.wDay = static_cast<WORD>(nDay);
    st.wHour = 7;
    FILETIME ft{};
    // Catches days that pass the range check but are not in the calendar, such as 30 February.
    if (!SystemTimeToFileTime(&st, &ft))
        return 1e25;
    return FileTimeToUnixTime(ft);
}
} // namespace

BOOL CTerraDoc::GeocacheDecryptHints(CTypedPtrList<CPtrList, CGeocache*>* pGeocaches)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Decrypting and Encrypting Geocache Hints"),
                                                   _T("geocaching.asp"));
    CString strLastHint;
    INT_PTR nCount = 0;
    {
        // The inner block ends the transaction before the message box below opens, so the command
        // is not held open while the user reads.
        CCommandTransaction transaction(this, 5641, true);
        const int nToken = transaction.GetToken();
        for (POSITION pos = pGeocaches ? pGeocaches->GetHeadPosition() : nullptr; pos;) {
            CGeocache* pGeocache = pGeocaches->GetNext(pos);
            CString strHint;
            pGeocache->GetStr(this, kColumnHint, strHint, 0, 0, false);
            // "Haqre" becomes "Under", and running the command again turns it back into "Haqre".
            strLastHint = Rot13ExceptBrackets(strHint);
            UndoPointModifyGeocache(__LINE__, pGeocache, nToken);
            pGeocache->SetStr(this, nToken, kColumnHint, strLastHint);
            ++nCount;
        }
    }
    // Only the hint of a single cache is shown. Several caches, or an empty hint, are converted
    // without a box.
    if (nCount == 1 && !strLastHint.IsEmpty())
        AfxMessageBox(strLastHint, MB_OK);
    return TRUE;
}

// Call this for an encoded log only: the texts are converted without a look at the flag, which is
// cleared either way.
void CTerraDoc::GeocacheLogDecrypt(CGeocache* pGeocache, int nLogId)
{
    CCommandTransaction transaction(this, 5645, true);
    const int nToken = transaction.GetToken();
    UndoPointModifyGeocache(__LINE__, pGeocache, nToken);
    for (POSITION pos = pGeocache->GetLogs().GetHeadPosition(); pos;) {
        CGeocacheLog* pLog = pGeocache->GetLogs().GetNext(pos);
        // The loop does not stop at a match, so if several logs of the cache share the id, they
        // are all converted.
        if (pLog->GetLogId() != nLogId)
            continue;
        pLog->SetEncoded(false);
        // The log keeps two texts and both are converted. Tags must stay as they are in the first,
        // since ROT13 would turn a b tag into an o tag.
        pLog->SetTexts(Rot13ExceptBracketsAndTags(pLog->GetText()), Rot13ExceptBrackets(pLog->GetPlainText()));
        pGeocache->SetModified(this, nToken);
    }
}

// FALSE means that the list was null or empty; TRUE does not say that a text actually changed.
BOOL CTerraDoc::GeocacheQuickEditColumn(CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, int nColumn,
                                        const CString& strText)
{
    BOOL bAny = FALSE;
    CCommandTransaction transaction(this, 5554, true);
    const int nToken = transaction.GetToken();
    for (POSITION pos = pGeocaches ? pGeocaches->GetHeadPosition() : nullptr; pos;) {
        CGeocache* pGeocache = pGeocaches->GetNext(pos);
        UndoPointModifyGeocache(__LINE__, pGeocache, nToken);
        pGeocache->SetStr(this, nToken, nColumn, strText);
        bAny = TRUE;
    }
    return bAny;
}

// The site encrypts a log when asked; the copy kept here is the plain text, so it is never
// flagged encoded.
BOOL CTerraDoc::GeocacheLogAddNew(CGeocache* pGeocache, int nFormLogType, int nMonth, int nDay, int nYear,
                                  const CString& strPostedText, bool)
{
    BOOL bAdded = FALSE;
    try {
        CCommandTransaction transaction(this, 5676, true);
        const int nToken = transaction.GetToken();
        UndoPointModifyGeocache(__LINE__, pGeocache, nToken);
        auto pLog = std::make_unique<CGeocacheLog>(pGeocache);
        const int32_t nLogType = GetLogTypeFromFormNumber(nFormLogType);
        const double dTime = PostedLogTime(nMonth, nDay, nYear);
        const CString strText = DecodePostedFormText(strPostedText);
        // A find also takes the cache off the to-do list, while a failed search leaves it there.
        // Other log types change neither the last action nor the to-do flag.
        if (nLogType == kLogTypeDidNotFind) {
            pGeocache->SetLastAction(this, nToken, kLastActionLoggedDNF);
        } else if (nLogType == kLogTypeFoundIt) {
            pGeocache->SetLastAction(this, nToken, kLastActionLoggedFound);
            pGeocache->SetToDo(this, nToken, false);
        }
        pLog->SetStr(this, nToken, kColumnLogText, strText);
        pLog->SetLogType(nLogType, this, nToken);
        pLog->SetTimestamp(dTime, this, nToken);
        pLog->SetFinder(GetGeocachingUser(), this, nToken);
        // The unique_ptr owns the log until AddLog accepts it, so a refusal or an exception frees
        // it. Releasing it only afterwards leaves exactly one owner.
        if (pGeocache->AddLog(pLog.get(), true, this, nToken)) {
            pLog.release();
            bAdded = TRUE;
        }
    } catch (CException* e) {
        ReportExceptionA(0, "src/document/TerraDocGeocache", __LINE__, "CTerraDoc::GeocacheLogAddNew", e);
        e->Delete();
        bAdded = FALSE;
    }
    if (bAdded)
        UpdateAllViews(nullptr, 27, nullptr);
    return bAdded;
}
