// A geocache's shortcut menu, its online page and the logging of a find.
#include "geocaches/Geocache.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Tokenizer.h"
#include "objects/ObjectCommands.h"
#include "shell/SolvantricMenu.h"
#include "win/WinCrt.h"

namespace {
const char kGeocacheCommandsSourceFile[] = "GeocacheCommands.cpp";

constexpr UINT ID_GPS_RECEIVE_GEOCACHES = 4057;
constexpr UINT ID_GEOCACHE_DECRYPT_HINT = 5643;
constexpr UINT ID_GEOCACHE_VIEW_ONLINE = 5926;

constexpr UINT IDS_PASTE = 4699;
constexpr UINT IDS_RECEIVE_GEOCACHES = 4735;
constexpr UINT IDS_SEND_GEOCACHE = 4745;
constexpr UINT IDS_SEND_GEOCACHES = 4747;
constexpr UINT IDS_CUT_GEOCACHES = 5536;
constexpr UINT IDS_COPY_GEOCACHES = 5537;
constexpr UINT IDS_CUT_GEOCACHE = 5538;
constexpr UINT IDS_COPY_GEOCACHE = 5539;
constexpr UINT IDS_EDIT_GEOCACHE = 5540;
constexpr UINT IDS_EDIT_GEOCACHES = 5541;
constexpr UINT IDS_DELETE_GEOCACHE = 5542;
constexpr UINT IDS_DELETE_GEOCACHES = 5548;
constexpr UINT IDS_SHOW_ALL = 5569;
constexpr UINT IDS_DECRYPT_HINT = 5641;

// The host part of an address: after the scheme, up to the port or path.
CString GetDomainName(const CString& strAddress)
{
    // The scheme has to go first, because its own colon and slashes would end the search for the
    // host at once. An address without a scheme is taken to start with the host, and one without a
    // port, path, query or fragment is returned whole.
    CString strDomain = strAddress;
    const int nScheme = strDomain.Find(_T("://"));
    if (nScheme >= 0)
        strDomain = strDomain.Mid(nScheme + 3);
    const int nEnd = strDomain.FindOneOf(_T("/:?#"));
    return nEnd >= 0 ? strDomain.Left(nEnd) : strDomain;
}

// A menu row: a string-table item, a separator (both ids 0), or the View Online item, whose
// text names the site (string id 0).
struct MenuRow
{
    // Zero is reserved in both fields, so no real command or string may use it in a table.
    UINT nCommandId;
    UINT nStringId;
};
constexpr MenuRow kSeparator = {0, 0};

constexpr MenuRow kNoCacheRows[] = {{ID_EDIT_PASTE, IDS_PASTE},
                                    {ID_VIEW_SHOW_ALL, IDS_SHOW_ALL},
                                    kSeparator,
                                    {ID_GPS_RECEIVE_GEOCACHES, IDS_RECEIVE_GEOCACHES}};
// Kept apart from the other single-cache rows so that DoContextMenu can leave them out. The
// closing separator belongs to this group and disappears with it.
constexpr MenuRow kOneCacheClipboardRows[] = {
    {ID_EDIT_CUT, IDS_CUT_GEOCACHE}, {ID_EDIT_COPY, IDS_COPY_GEOCACHE}, kSeparator};
constexpr MenuRow kOneCacheRows[] = {{ID_EDIT_OBJECTS, IDS_EDIT_GEOCACHE},
                                     {ID_EDIT_DELETE_OBJECTS, IDS_DELETE_GEOCACHE},
                                     kSeparator,
                                     {ID_GEOCACHE_DECRYPT_HINT, IDS_DECRYPT_HINT},
                                     kSeparator,
                                     {ID_GEOCACHE_VIEW_ONLINE, 0},
                                     kSeparator,
                                     {ID_GPS_SEND_SELECTED, IDS_SEND_GEOCACHE}};
// Leaves out the hint and View Online items, which are offered for a single geocache.
constexpr MenuRow kSeveralCacheRows[] = {{ID_EDIT_CUT, IDS_CUT_GEOCACHES},
                                         {ID_EDIT_COPY, IDS_COPY_GEOCACHES},
                                         kSeparator,
                                         {ID_EDIT_OBJECTS, IDS_EDIT_GEOCACHES},
                                         {ID_EDIT_DELETE_OBJECTS, IDS_DELETE_GEOCACHES},
                                         kSeparator,
                                         {ID_GPS_SEND_SELECTED, IDS_SEND_GEOCACHES}};

// The array size is deduced from the argument, so a table can grow or shrink without a count or an
// end marker.
template <size_t N>
void AppendRows(CSolvantricMenu& menu, const MenuRow (&rows)[N])
{
    for (const MenuRow& row : rows) {
        // The command id must be tested first: a separator also has string id 0 and would
        // otherwise become a View Online item. In that item's text the ampersand marks the access
        // key and the tab sets off the shortcut.
        if (row.nCommandId == 0)
            menu.AppendMenu(MF_SEPARATOR);
        else if (row.nStringId == 0)
            menu.AppendMenuText(row.nCommandId, _T("View Geocache &Online at ") +
                                                    GetDomainName(GetGeocachingSiteAddress()) + _T("\tF5"));
        else
            menu.AppendMenuString(row.nCommandId, row.nStringId);
    }
}
} // namespace

// The size of the selection picks the table: none gives paste and receive, several gives the group
// commands, and one gives the single-cache rows. The optional cancel, undo and redo items come
// before any of them.
void CGeocache::DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CGeocache*>& selected,
                              bool bAddCancelUndoRedo, bool bNoClipboard)
{
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    const INT_PTR nCount = selected.GetCount();
    if (nCount == 0)
        AppendRows(menu, kNoCacheRows);
    else if (nCount > 1)
        AppendRows(menu, kSeveralCacheRows);
    else {
        // The flag is consulted just for a single selected geocache.
        if (!bNoClipboard)
            AppendRows(menu, kOneCacheClipboardRows);
        AppendRows(menu, kOneCacheRows);
    }
    menu.DoPopupMenu(ptScreen);
}

// The geocache's own links come first; the document's online view by position, code and name is
// the fallback. Without links and without a document nothing happens.
void CGeocache::ViewOnline(CTerraDoc* pDoc) const
{
    if (HasLinks()) {
        CWebLink::OpenFirst(m_links, pDoc);
        return;
    }
    if (pDoc != nullptr)
        pDoc->ViewWaypointOnline(m_dLatitude, m_dLongitude, 0.0, GetCacheCode(), m_strName);
}

// Reads a posted form of name=value parts joined by "&" and has the document add the log. The
// fields may come in any order, unknown names are skipped, and a repeated name keeps its last
// value. It returns false if a needed field is missing or an MFC exception is thrown.
bool CGeocache::LogGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, const CString& strPostedData)
{
    try {
        CStringArray parts;
        TokenizeString(strPostedData, _T("&"), parts, 0, false, false, false, false);
        // -1 marks a number that the form did not send, which the check after the loop looks for.
        int nType = -1, nMonth = -1, nDay = -1, nYear = -1;
        CString strText;
        bool bEncrypt = false;
        for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
            const CString& strPart = parts[i];
            const int nEquals = strPart.Find(_T('='));
            // Skips a part with no equals sign and one with an empty name. The split is at the
            // first sign, so "a=b=c" gives name "a" and value "b=c".
            if (nEquals <= 0)
                continue;
            const CString strName = strPart.Left(nEquals);
            const CString strValue = strPart.Mid(nEquals + 1);
            // The site's field names, with the colon as the form encodes it.
            if (strName == _T("LogBookPanel1%3AddLogType"))
                nType = _wtoi(strValue);
            else if (strName == _T("LogBookPanel1%3ADateTimeLogged_month"))
                nMonth = _wtoi(strValue);
            else if (strName == _T("LogBookPanel1%3ADateTimeLogged_day"))
                nDay = _wtoi(strValue);
            else if (strName == _T("LogBookPanel1%3ADateTimeLogged_year"))
                nYear = _wtoi(strValue);
            else if (strName == _T("LogBookPanel1%3AtbLogInfo"))
                strText = strValue;
            else if (strName == _T("LogBookPanel1%3AchkEncrypt"))
                bEncrypt = strValue == _T("on");
        }
        // The encryption flag is not checked, because a browser sends nothing for an unticked box
        // and false is then the right value. The two pointers are not touched before this point,
        // so testing them here is early enough.
        if (nType == -1 || nMonth == -1 || nDay == -1 || nYear == -1 || strText.IsEmpty() || pGeocache == nullptr ||
            pDoc == nullptr)
            return false;
        return pDoc->GeocacheLogAddNew(pGeocache, nType, nMonth, nDay, nYear, strText, bEncrypt);
    } catch (CException* e) {
        // The report needs the exception object, so it comes before Delete, which MFC requires for
        // an exception caught by pointer. Control then falls through to the false result.
        ReportExceptionA(0, kGeocacheCommandsSourceFile, 2348, "CGeocache::LogGeocache", e);
        e->Delete();
    }
    return false;
}
