// A waypoint's hover text and shortcut menu, and the waypoint sort node.
#include "document/Sort.h"
#include "document/TerraDoc.h"
#include "foundation/StringUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/LinkSort.h"
#include "objects/ObjectCommands.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricMenu.h"

namespace {
// Builds the shortcut menu and the hover text of waypoints and implements the node used to sort
// them. The number of selected waypoints picks one of three menus: none, one or several. The hover
// text is collected in lines that end in CR LF, and the last two characters are cut off at the
// end, so a new line added there needs the same ending. Sorting and merging are handed to shared
// link-list functions.
constexpr UINT ID_ATTACH_PHOTOS = 5730;
constexpr UINT ID_DETACH_PHOTOS = 5732;

constexpr UINT IDS_HOVER_ELEVATION = 1264;
constexpr UINT IDS_HOVER_DEPTH = 1221;
constexpr UINT IDS_HOVER_PROXIMITY = 2251;
constexpr UINT IDS_HOVER_TEMPERATURE = 2367;

void AppendSeparator(CSolvantricMenu& menu)
{
    menu.AppendMenu(MF_SEPARATOR);
}

// Appends "caption: value" and the CR LF that GetHoverText counts on when it cuts the last two
// characters.
void AppendCaptionLine(CString& strText, UINT nCaptionId, const CString& strValue)
{
    CString strCaption;
    CStringUtils::LoadString(__LINE__, strCaption, nCaptionId);
    strText += strCaption;
    strText += _T(": ");
    strText += strValue;
    strText += _T("\r\n");
}
} // namespace

void CWaypoint::DoContextMenu(CPoint ptScreen, int, const CTypedPtrList<CPtrList, CWaypoint*>& selected,
                              bool bAddCancelUndoRedo, bool bCanAttachPhotos, CTerraDoc*)
{
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    const INT_PTR nCount = selected.GetCount();
    if (nCount == 0) {
        menu.AppendMenuText(ID_WAYPOINT_NEW_FROM_COORDINATES, _T("New &Waypoint from Coordinates...\tF3"));
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GPS_RECEIVE_WAYPOINTS, 4734);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_EDIT_PASTE, 4699);
        menu.AppendMenuString(ID_VIEW_SHOW_ALL, 5569);
    } else if (nCount == 1) {
        menu.AppendMenuString(ID_EDIT_OBJECTS, 4990);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, 4989);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GPS_SEND_SELECTED, 4744);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_EDIT_CUT, 5007);
        menu.AppendMenuString(ID_EDIT_COPY, 5008);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_VIEW_ONLINE, 4984);
        if (bCanAttachPhotos) {
            AppendSeparator(menu);
            menu.AppendMenuString(ID_ATTACH_PHOTOS, 5731);
        }
        // GetHead needs a list that is not empty, which this branch guarantees: exactly one
        // waypoint is selected.
        if (!selected.GetHead()->GetPhotoReferences().empty()) {
            // The attach item has already brought its separator when it is shown; a second one
            // would split the two photo items.
            if (!bCanAttachPhotos)
                AppendSeparator(menu);
            menu.AppendMenuString(ID_DETACH_PHOTOS, 5733);
        }
    } else {
        // The same commands as for one waypoint with other caption ids; the online view and the
        // photo items are offered for a single waypoint only.
        menu.AppendMenuString(ID_EDIT_OBJECTS, 5004);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, 5002);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_GPS_SEND_SELECTED, 4746);
        AppendSeparator(menu);
        menu.AppendMenuString(ID_EDIT_CUT, 5010);
        menu.AppendMenuString(ID_EDIT_COPY, 5011);
    }
    menu.DoPopupMenu(ptScreen);
}

// Appends to strText rather than replacing it. Only mode 2 adds the long name and the measured
// values, each left out when it is unset; the description and the attributes come in every mode,
// and the active point's text whenever there is a document.
void CWaypoint::GetHoverText(CTerraDoc* pDoc, int nMode, CString& strText) const
{
    if (nMode == 2) {
        const CString strLongName = GetLongName();
        if (!strLongName.IsEmpty()) {
            strText += strLongName;
            strText += _T("\r\n");
        }
        CString strValue;
        if (!IsNoValue(m_fElevation)) {
            FormatElevation(strValue, m_fElevation, true, -1);
            AppendCaptionLine(strText, IDS_HOVER_ELEVATION, strValue);
        }
        if (!IsNoValue(m_dDepth)) {
            FormatDepth(strValue, m_dDepth, true, -1);
            AppendCaptionLine(strText, IDS_HOVER_DEPTH, strValue);
        }
        if (!IsNoValue(m_dProximity)) {
            FormatDistance(strValue, m_dProximity, true, -1);
            AppendCaptionLine(strText, IDS_HOVER_PROXIMITY, strValue);
        }
        if (!IsNoValue(m_dTemperature)) {
            FormatTemperature(strValue, m_dTemperature, true);
            AppendCaptionLine(strText, IDS_HOVER_TEMPERATURE, strValue);
        }
    }
    // The description and the attributes form one block with breaks only between entries, so an
    // empty description leaves no blank line before the first attribute.
    CString strBlock = m_strDescription;
    POSITION pos = m_attributes.GetStartPosition();
    while (pos) {
        CString strName, strValue, strLine;
        // GetNextAssoc moves pos on and sets it to null after the last entry, which ends the loop.
        // The order is the map's own, not that of insertion.
        m_attributes.GetNextAssoc(pos, strName, strValue);
        CStringUtils::Format(strLine, _T("%s = %s"), strName, strValue);
        if (!strBlock.IsEmpty())
            strBlock += _T("\r\n");
        strBlock += strLine;
    }
    if (!strBlock.IsEmpty()) {
        strText += strBlock;
        strText += _T("\r\n");
    }
    if (pDoc) {
        CString strFromActive;
        pDoc->GetFromActivePointText(strFromActive, m_dLatitude, m_dLongitude, m_fElevation);
        strText += strFromActive;
    }
    // The last line's CR LF.
    if (strText.GetLength() < 2)
        strText.Empty();
    else
        strText.Truncate(strText.GetLength() - 2);
}

// Without a payload the node points to itself, a ring of one; a node made for a payload starts
// with a null next pointer until it is linked.
CWaypointLink::CWaypointLink() : m_pPayload(nullptr), m_pNext(this) {}

CWaypointLink::CWaypointLink(CSortWaypoint* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CWaypointLink* CWaypointLink::Sort()
{
    return SortLinkList(this);
}

CWaypointLink* CWaypointLink::Merge(CWaypointLink* pFirst, CWaypointLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
