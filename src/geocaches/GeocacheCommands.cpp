#include "geocaches/Geocache.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Tokenizer.h"
#include "win/WinCrt.h"
#include "objects/ObjectCommands.h"
#include "shell/SolvantricMenu.h"

namespace
{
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
    CString strDomain = strAddress;
    const int nScheme = strDomain.Find(_T("://"));
    if (nScheme >= 0)
        strDomain = strDomain.Mid(nScheme + 3);
    const int nEnd = strDomain.FindOneOf(_T("/:?#"));
    return nEnd >= 0 ? strDomain.Left(nEnd) : strDomain;
}

void AppendSeparator(CSolvantricMenu& menu)
{
    menu.AppendMenu(MF_SEPARATOR);
}
} // namespace

void CGeocache::DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CGeocache*>& selected,
                              bool bAddCancelUndoRedo, bool bNoClipboard)
{
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    const INT_PTR nCount = selected.GetCount();
    if (nCount == 0)
    {
        menu.AppendMenuString(ID_EDIT_PASTE, IDS_PASTE);
        menu.AppendMenuString(ID_VIEW_SHOW_ALL, IDS_SHOW_ALL);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GPS_RECEIVE_GEOCACHES, IDS_RECEIVE_GEOCACHES);
    }
    else if (nCount == 1)
    {
        if (!bNoClipboard)
        {
            menu.AppendMenuString(ID_EDIT_CUT, IDS_CUT_GEOCACHE);
            menu.AppendMenuString(ID_EDIT_COPY, IDS_COPY_GEOCACHE);
            AppendSeparator(menu);
        }
        menu.AppendMenuString(ID_EDIT_OBJECTS, IDS_EDIT_GEOCACHE);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, IDS_DELETE_GEOCACHE);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GEOCACHE_DECRYPT_HINT, IDS_DECRYPT_HINT);
        AppendSeparator(menu);
        menu.AppendMenuText(ID_GEOCACHE_VIEW_ONLINE, _T("View Geocache &Online at ") +
                                                         GetDomainName(GetGeocachingSiteAddress()) + _T("\tF5"));
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GPS_SEND_SELECTED, IDS_SEND_GEOCACHE);
    }
    else
    {
        menu.AppendMenuString(ID_EDIT_CUT, IDS_CUT_GEOCACHES);
        menu.AppendMenuString(ID_EDIT_COPY, IDS_COPY_GEOCACHES);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_EDIT_OBJECTS, IDS_EDIT_GEOCACHES);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, IDS_DELETE_GEOCACHES);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GPS_SEND_SELECTED, IDS_SEND_GEOCACHES);
    }
    menu.DoPopupMenu(ptScreen);
}

void CGeocache::ViewOnline(CTerraDoc* pDoc) const
{
    if (HasLinks())
    {
        CWebLink::OpenFirst(m_links, pDoc);
        return;
    }
    if (pDoc != nullptr)
        pDoc->ViewWaypointOnline(m_dLatitude, m_dLongitude, 0.0, GetCacheCode(), m_strName);
}

bool CGeocache::LogGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, const CString& strPostedData)
{
    try
    {
        CStringArray parts;
        TokenizeString(strPostedData, _T("&"), parts, 0, false, false, false, false);
        int nType = -1, nMonth = -1, nDay = -1, nYear = -1;
        CString strText;
        bool bEncrypt = false;
        for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        {
            const CString& strPart = parts[i];
            const int nEquals = strPart.Find(_T('='));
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
        if (nType == -1 || nMonth == -1 || nDay == -1 || nYear == -1 || strText.IsEmpty() || pGeocache == nullptr ||
            pDoc == nullptr)
            return false;
        return pDoc->GeocacheLogAddNew(pGeocache, nType, nMonth, nDay, nYear, strText, bEncrypt);
    }
    catch (CException* e)
    {
        ReportExceptionA(0, kGeocacheCommandsSourceFile, 2348, "CGeocache::LogGeocache", e);
        e->Delete();
    }
    return false;
}
