// One log entry of a geocache: its fields, list columns and GPX form.
#include "geocaches/GeocacheLog.h"

#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "foundation/Tokenizer.h"
#include "foundation/XMLElementWriter.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "projections/Projection.h"
#include "shell/QuorvelApp.h"

#include <atomic>

// Holds one geocache log entry and turns it into list-column text, GPX elements and an HTML
// fragment. Setters that take a document store the value and then go through SetModified, which
// tells the document about the log and its cache. The numeric log type indexes one table that
// supplies name, symbol, icon and action digit, and ParseLogType leads from a name back to that
// number. Both GPX forms share WriteElement and differ in the namespace and the item lists.
// GetHTML appends its fragment unfiltered; the cache's page builder filters it afterwards.
const LPCTSTR kGeocacheDecryptLogPrefix = _T("quorvel://page/decrypt_log?id=");

// The counter starts at 1 and the atomic post-increment returns the old value, so the first item
// gets 1, the next 2, and threads creating items at the same time get different keys. It restarts
// with each run, so a key must not be kept in a file.
int64_t MakeGeocacheItemKey()
{
    // Drawn keys collide after a few hundred items; the document tells items apart by key.
    static std::atomic<int64_t> s_nNextKey{1};
    return s_nNextKey++;
}

CString GetGeocachingSiteAddress()
{
    CString strSite =
        GetPreferenceProfile()->GetProfileString(_T("Geocaching"), _T("Site"), _T("https://www.geocaching.com"));
    // Every trailing slash goes, not just one, because the callers append paths that begin with a
    // slash.
    strSite.TrimRight(_T('/'));
    return strSite;
}

CString GetGeocacheUserProfileLink(const CGeocacheUser& user)
{
    CString strLink;
    // The name is escaped before it enters the markup, so the result is finished HTML. Callers
    // insert it as it stands; escaping it again would show the tags as text.
    strLink.Format(_T("<a href=\"%s/profile/?id=%d\">%s</a>"), (LPCTSTR)GetGeocachingSiteAddress(), user.m_nId,
                   (LPCTSTR)CStringUtils::EscapeMarkup(user.m_strName));
    return strLink;
}

namespace {
// The position of a row in kLogTypes is the numeric log type. Moving or inserting a row changes
// what existing m_nLogType values mean and puts ParseLogType and the constants below out of step.
struct LogTypeRow
{
    LPCTSTR pszName;
    LPCTSTR pszSymbol;
    LPCTSTR pszIcon;
    // Returned by GetActionRank, except for Post Reviewer Note, which is ranked by its text.
    int nActionDigit;
};

// The last row stands for every unknown type.
const LogTypeRow kLogTypes[] = {
    {_T("Found It"), _T("+"), _T("found.gif"), 8},
    {_T("Didn't Find It"), _T("\u2013 "), _T("dnf.gif"), 3},
    {_T("Write Note"), _T(".."), _T("note.png"), 0},
    {_T("Temporarily Disable Listing"), _T("D"), _T("disable.png"), 1},
    {_T("Enable Listing"), _T("E"), _T("enable.png"), 7},
    {_T("Needs Maintenance"), _T("M"), _T("needs_maintenance.gif"), 1},
    {_T("Needs Archived"), _T("A"), _T("needs_maintenance.gif"), 1},
    {_T("Needs Attention"), _T("!"), _T("needs_maintenance.gif"), 1},
    {_T("Post Reviewer Note"), _T("P"), _T("needs_maintenance.gif"), 1},
    {_T("Update Coordinates"), _T("U"), _T("needs_maintenance.gif"), 7},
    {_T("Owner Maintenance"), _T("O"), _T("needs_maintenance.gif"), 1},
    {_T("Will Attend"), _T("W"), _T("will_attend.png"), 1},
    {_T("Attended"), _T("T"), _T("attended.png"), 1},
    {_T("Unknown"), _T("?"), _T("unknown.gif"), 1},
};
// Counts the known rows 0 to 12 but not the closing Unknown row, and so doubles as that row's
// index, 13. A new type goes before Unknown and raises this by one.
constexpr int kLogTypeCount = 13;
constexpr int kLogTypePostReviewerNote = 8;

// Maps any integer to a valid row: 0 to 12 select themselves, while -1, the type of a new log, and
// 13 or more select Unknown.
const LogTypeRow& GetLogTypeRow(int nType)
{
    return kLogTypes[(nType >= 0 && nType < kLogTypeCount) ? nType : kLogTypeCount];
}

// The two must be different lists, since clearing the target first would also empty the source.
// CopyFrom rules this out by returning early when given itself.
void CopyStringList(CStringList& target, const CStringList& source)
{
    target.RemoveAll();
    POSITION pos = source.GetHeadPosition();
    while (pos != nullptr)
        target.AddTail(source.GetNext(pos));
}

// Appends the entries with a comma and a blank between them, so "coin" and "key" add "coin, key".
// What strText already holds stays in front, so a caller that wants the list alone passes an empty
// string.
void JoinStringList(CString& strText, const CStringList& list)
{
    POSITION pos = list.GetHeadPosition();
    bool bFirst = true;
    while (pos != nullptr) {
        if (!bFirst)
            strText += _T(", ");
        strText += list.GetNext(pos);
        bFirst = false;
    }
}

void SplitStringList(CStringList& list, const CString& strText)
{
    list.RemoveAll();
    if (strText.IsEmpty())
        return;
    CStringArray arFields;
    // One semicolon anywhere makes the semicolon the sole separator, so entries may then hold
    // commas: "red, small coin; key" gives "red, small coin" and "key", whereas "coin, key" is
    // split at the comma.
    TokenizeString(strText, strText.Find(_T(';')) >= 0 ? _T(";") : _T(","), arFields, 0, false, false, false, false);
    for (INT_PTR i = 0; i < arFields.GetSize(); i++) {
        CString strField = arFields[i];
        // Also removes the blank that JoinStringList puts after each comma, so text shown in a
        // column can be edited and read back.
        strField.Trim(_T(" ,;"));
        list.AddTail(strField);
    }
}

// An empty list writes nothing, not even its container; otherwise the entries follow one another
// in list order inside a single container.
void WriteItemList(CXMLElementWriter& out, DWORD* pdwNamespaces, LPCTSTR lpszContainer, LPCTSTR lpszEntry,
                   const CStringList& list)
{
    if (list.IsEmpty())
        return;
    out.BeginElement(pdwNamespaces, GPX_NS_BRENMARROW, lpszContainer);
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr)
        out.AddElementString(pdwNamespaces, GPX_NS_BRENMARROW, lpszEntry, list.GetNext(pos));
    out.EndElement();
}
} // namespace

CGeocacheLog::CGeocacheLog(CGeocache* pGeocache) : m_pGeocache(pGeocache), m_nKey(MakeGeocacheItemKey()) {}

// Delegates to CopyFrom, so a new member has to be added to the copying in one place. CopyFrom
// replaces the null cache pointer and draws a key again, which leaves the key drawn here unused.
CGeocacheLog::CGeocacheLog(const CGeocacheLog& other) : m_pGeocache(nullptr), m_nKey(MakeGeocacheItemKey())
{
    CopyFrom(&other);
}

CGeocacheLog::~CGeocacheLog() = default;

// Returns this, or null for a null source, in which case the object keeps its values. The cache
// pointer is shared, not cloned: the copy refers to the same cache as its source.
CGeocacheLog* CGeocacheLog::CopyFrom(const CGeocacheLog* pOther)
{
    if (pOther == this)
        return this;
    if (pOther == nullptr)
        return nullptr;
    m_pGeocache = pOther->m_pGeocache;
    m_nLogId = pOther->m_nLogId;
    m_dTimestamp = pOther->m_dTimestamp;
    m_nLogType = pOther->m_nLogType;
    m_strPlainText = pOther->m_strPlainText;
    m_strText = pOther->m_strText;
    m_bEncoded = pOther->m_bEncoded;
    CopyStringList(m_tookItems, pOther->m_tookItems);
    CopyStringList(m_leftItems, pOther->m_leftItems);
    CopyStringList(m_companions, pOther->m_companions);
    m_nFinderId = pOther->m_nFinderId;
    m_strFinderName = pOther->m_strFinderName;
    m_dLogLatitude = pOther->m_dLogLatitude;
    m_dLogLongitude = pOther->m_dLogLongitude;
    m_bDeleted = pOther->m_bDeleted;
    // The copy is an item of its own. With the source's key the document would take the two for
    // one, and the source's array index does not apply to it either.
    m_nKey = MakeGeocacheItemKey();
    m_nArrayIndex = -1;
    return this;
}

// Stores without telling the document, unlike the setters that take a token, so a caller changing
// a log that is already on show has to call SetModified itself.
void CGeocacheLog::SetTexts(const CString& strText, const CString& strPlainText)
{
    m_strText = strText;
    m_strPlainText = strPlainText;
}

// The range is not checked here; the GPX writers report a bad value when they set the attributes.
// Passing 0, 0 removes the position, because HasPosition reads that pair as none.
void CGeocacheLog::SetLogPosition(double dLatitude, double dLongitude)
{
    m_dLogLatitude = dLatitude;
    m_dLogLongitude = dLongitude;
}

void CGeocacheLog::SetTimestamp(double dTimestamp, CTerraDoc* pDoc, int nToken)
{
    m_dTimestamp = dTimestamp;
    SetModified(pDoc, nToken);
}

void CGeocacheLog::SetFinder(const CGeocacheUser& finder, CTerraDoc* pDoc, int nToken)
{
    m_nFinderId = finder.m_nId;
    m_strFinderName = finder.m_strName;
    SetModified(pDoc, nToken);
}

void CGeocacheLog::SetLogType(int32_t nType, CTerraDoc* pDoc, int nToken)
{
    m_nLogType = nType;
    SetModified(pDoc, nToken);
}

// Needs both a document and a nonzero token. With either missing, the value the setter has just
// stored stays, but no one is told.
void CGeocacheLog::SetModified(CTerraDoc* pDoc, int nToken)
{
    if (pDoc == nullptr || nToken == 0)
        return;
    pDoc->GeocacheLogsChanged(this, nToken);
    // The cache's columns and page show its logs, so its views change too.
    if (m_pGeocache != nullptr)
        pDoc->GeocachesChanged(m_pGeocache, nToken);
}

void CGeocacheLog::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                          bool bWithUnits) const
{
    switch (nColumn) {
    case 125:
        strText = GetLogTypeName(m_nLogType);
        break;
    case 126:
        strText = m_strFinderName;
        break;
    case 127:
        FormatDate(strText, m_dTimestamp);
        break;
    case 128:
        strText = m_strPlainText;
        break;
    case 129:
        JoinStringList(strText, m_tookItems);
        break;
    case 130:
        JoinStringList(strText, m_leftItems);
        break;
    case 131:
        JoinStringList(strText, m_companions);
        break;
    default:
        // Without a cache, strText keeps whatever the caller passed in.
        if (m_pGeocache != nullptr)
            m_pGeocache->GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bWithUnits);
        break;
    }
}

// The date, 127, and the cache's columns fall to the default branch and leave the fields alone.
// SetModified runs last in every case, so the document is told after the new value is in place.
void CGeocacheLog::SetStr(CTerraDoc* pDoc, int nToken, int nColumn, const CString& strText)
{
    switch (nColumn) {
    case 125:
        m_nLogType = ParseLogType(strText);
        break;
    case 126:
        m_strFinderName = strText;
        // The old id belongs to the previous finder; keeping it would make the profile link in
        // GetHTML lead to that account under the new name.
        m_nFinderId = -1;
        break;
    case 128:
        // Typed text has no separate HTML form, so both members get it and the list column agrees
        // with the page.
        m_strText = strText;
        m_strPlainText = strText;
        break;
    case 129:
        SplitStringList(m_tookItems, strText);
        break;
    case 130:
        SplitStringList(m_leftItems, strText);
        break;
    case 131:
        SplitStringList(m_companions, strText);
        break;
    default:
        break;
    }
    SetModified(pDoc, nToken);
}

// The column is checked before any projection is done, so an unsupported one throws at once.
// pGeocache must not be null. The first group of columns selects y; the second leaves bY false and
// so selects x.
double GetGeocacheProjectedValue(const CGeocache* pGeocache, int nColumn)
{
    bool bY = false;
    switch (nColumn) {
    case 24:
    case 27:
    case 29:
        bY = true;
        break;
    case 25:
    case 26:
    case 30:
        break;
    default:
        AfxThrowNotSupportedException();
    }
    double x = 0.0;
    double y = 0.0;
    GetDefaultCoordinateFormat()->GetProjection()->FromLatLonCode(pGeocache->GetLatitude(), pGeocache->GetLongitude(),
                                                                  x, y);
    return bY ? y : x;
}

double CGeocacheLog::GetDouble(int nColumn) const
{
    return GetGeocacheProjectedValue(m_pGeocache, nColumn);
}

bool CGeocacheLog::Edit(CTerraDoc* /*pDoc*/, int /*nToken*/)
{
    return true;
}

CString CGeocacheLog::GetLogTypeName(int nType)
{
    return GetLogTypeRow(nType).pszName;
}

// The parts are joined without a separator, so the installation folder has to end with one.
CString CGeocacheLog::GetLogTypeIcon(int nType)
{
    return GetInstallationFolder() + _T("images/") + GetLogTypeRow(nType).pszIcon;
}

CString CGeocacheLog::GetLogTypeSymbol() const
{
    return GetLogTypeRow(m_nLogType).pszSymbol;
}

// A Post Reviewer Note whose plain text is exactly "Published" ranks 9, above the highest digit in
// the table, 8 for Found It; any other reviewer note ranks 1. The remaining types take their row's
// digit, which makes an unknown type 1.
int CGeocacheLog::GetActionRank() const
{
    if (m_nLogType == kLogTypePostReviewerNote)
        return m_strPlainText == _T("Published") ? 9 : 1;
    return GetLogTypeRow(m_nLogType).nActionDigit;
}

// Recognises a name by its first letter and, where names share it, by one later character. Case
// matters, but the rest of the word mostly does not: "Found" gives 0 just as "Found It" does. The
// results are row indices of kLogTypes and must follow its order; -1 stands for no type.
int CGeocacheLog::ParseLogType(const CString& strName)
{
    int nLength = strName.GetLength();
    if (nLength == 0)
        return -1;
    // Reads as 0 past the end, so the tests of later characters need no length checks of their
    // own.
    auto At = [&](int i) { return i < nLength ? strName[i] : TCHAR(0); };
    switch (strName[0]) {
    case _T('A'):
        return 12;
    case _T('D'):
        return 1;
    case _T('E'):
        return 4;
    case _T('F'):
        return 0;
    case _T('O'):
        return 10;
    case _T('P'):
        return 8;
    case _T('T'):
        return 3;
    case _T('U'):
        // The writer's text of every type outside the table, read back as no type; other
        // texts keep the letter's type.
        return strName == _T("Unknown") ? -1 : 9;
    case _T('W'):
        // The second letter separates "Will Attend", 11, from "Write Note", 2.
        return At(1) == _T('i') ? 11 : 2;
    case _T('N'):
        // Short names beginning with "N" fall through to "Needs Archived".
        if (At(1) == _T('o'))
            return 2;
        // After "Needs " the next word starts at index 6: "Needs Maintenance" has M there and
        // gives 5. The two words with A differ at index 7: "Needs Attention" has t and gives 7,
        // "Needs Archived" has r and ends at 6.
        if (At(6) == _T('M'))
            return 5;
        if (At(7) == _T('t'))
            return 7;
        return 6;
    default:
        return -1;
    }
}

bool CGeocacheLog::StoreGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                            DWORD* pdwNamespaces, CString& strError) const
{
    CXMLDomElementWriter out(pXMLDoc, pParent);
    return WriteGPX(out, pDoc, pdwNamespaces, strError);
}

bool CGeocacheLog::StoreGroundspeakGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, CString& strError) const
{
    CXMLDomElementWriter out(pXMLDoc, pParent);
    return WriteGroundspeakGPX(out, pDoc, pdwNamespaces, strError);
}

bool CGeocacheLog::WriteGPX(CXMLElementWriter& out, CTerraDoc* /*pDoc*/, DWORD* pdwNamespaces, CString& strError) const
{
    return WriteElement(out, pdwNamespaces, strError, false);
}

bool CGeocacheLog::WriteGroundspeakGPX(CXMLElementWriter& out, CTerraDoc* /*pDoc*/, DWORD* pdwNamespaces,
                                       CString& strError) const
{
    return WriteElement(out, pdwNamespaces, strError, true);
}

// Each BeginElement needs its EndElement, so a coordinate that cannot be set properly is just
// recorded in bResult; an early return would leave elements open in the caller's output.
bool CGeocacheLog::WriteElement(CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError,
                                bool bGroundspeak) const
{
    const DWORD dwNamespace = bGroundspeak ? GPX_NS_GROUNDSPEAK : GPX_NS_BRENMARROW_CACHE;
    bool bResult = true;

    out.BeginElement(pdwNamespaces, dwNamespace, _T("log"));
    out.SetAttributeInt(_T("id"), m_nLogId);
    out.AddElementTime(pdwNamespaces, dwNamespace, _T("date"), m_dTimestamp);
    out.AddElementString(pdwNamespaces, dwNamespace, _T("type"), GetLogTypeName(m_nLogType));

    out.BeginElement(pdwNamespaces, dwNamespace, _T("finder"), true);
    out.SetAttributeInt(_T("id"), m_nFinderId);
    out.AppendText(m_strFinderName);
    out.EndElement();

    if (m_bEncoded) {
        out.BeginElement(pdwNamespaces, dwNamespace, _T("text"), true);
        out.SetAttribute(_T("encoded"), _T("True"));
        out.AppendText(Rot13ExceptBracketsAndTags(m_strText));
        out.EndElement();
    } else {
        out.AddElementString(pdwNamespaces, dwNamespace, _T("text"), m_strText);
    }

    if (HasPosition()) {
        out.BeginElement(pdwNamespaces, dwNamespace, _T("log_wpt"), true);
        if (!out.SetAttributeLatitude(_T("lat"), m_dLogLatitude, strError))
            bResult = false;
        if (!out.SetAttributeLongitude(_T("lon"), m_dLogLongitude, strError))
            bResult = false;
        out.EndElement();
    }

    // Opened when at least one of the three lists has entries; WriteItemList then leaves out the
    // empty ones by itself.
    if (!bGroundspeak && (!m_tookItems.IsEmpty() || !m_leftItems.IsEmpty() || !m_companions.IsEmpty())) {
        out.BeginElement(pdwNamespaces, GPX_NS_BRENMARROW_CACHE, _T("extensions"));
        WriteItemList(out, pdwNamespaces, _T("took_items"), _T("took"), m_tookItems);
        WriteItemList(out, pdwNamespaces, _T("left_items"), _T("left"), m_leftItems);
        WriteItemList(out, pdwNamespaces, _T("companions"), _T("companion"), m_companions);
        out.EndElement();
    }
    out.EndElement();
    return bResult;
}

void CGeocacheLog::GetHTML(CString& strPage) const
{
    CString strPart;
    // The log id is the anchor's name, the target of the "#id" links that BuildHTMLPage writes
    // above the logs.
    strPart.Format(_T("<a name=\"%d\">"), m_nLogId);
    strPage += strPart;

    CString strDate;
    FormatDate(strDate, m_dTimestamp);
    // A temporary user carries the finder's id and name, so the link is built by the same function
    // as the owner's.
    CGeocacheUser finder;
    finder.m_nId = m_nFinderId;
    finder.m_strName = m_strFinderName;
    strPart.Format(_T("<p><b><img src=\"%s\" alt=\"%s\"> %s by %s</b></p></a>\r\n"),
                   (LPCTSTR)GetLogTypeIcon(m_nLogType), (LPCTSTR)GetLogTypeName(m_nLogType), (LPCTSTR)strDate,
                   (LPCTSTR)GetGeocacheUserProfileLink(finder));
    strPage += strPart;

    if (HasPosition()) {
        CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
        CString strPosition;
        pFormat->GetProjection()->FormatXY(strPosition, m_dLogLatitude, m_dLogLongitude, true, -1);
        CString strFormatName;
        pFormat->GetShortName(strFormatName, false, false);
        strPart.Format(_T("<p>%s (%s)</p>\r\n"), (LPCTSTR)strPosition, (LPCTSTR)strFormatName);
        strPage += strPart;
    }

    strPage += _T("<p>");
    if (m_bEncoded) {
        // BuildHTMLPage composes the same prefix and id again and lets that one link through its
        // filter, so the two formats must change together.
        strPart.Format(_T("(<a href=\"%s%d\">Decrypt</a>) "), kGeocacheDecryptLogPrefix, m_nLogId);
        strPage += strPart;
    }
    strPage += LogTextToHTML(m_strText);
    strPage += _T("</p>\r\n");
}

// GetNext moves pos on before the log is deleted, so the walk does not depend on the freed object.
// Other lists holding the same pointers are not touched and must not use them afterwards.
void DeleteGeocacheLogList(CGeocacheLogList& list)
{
    POSITION pos = list.GetHeadPosition();
    while (pos != nullptr)
        delete list.GetNext(pos);
    list.RemoveAll();
}
