// A route's hover text and shortcut menu.
#include "foundation/StringUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/GeoBase.h"
#include "objects/ObjectCommands.h"
#include "objects/Route.h"
#include "shell/SolvantricMenu.h"

#include <cmath>

namespace {

// Builds the text shown when the cursor rests on a route, and the shortcut menu for the selected
// routes. The hover text is appended line by line, each line closed by CR LF, and the last line
// end is cut off at the end. The menu depends on how many routes are selected: none, one or
// several.
constexpr UINT IDS_HOVER_AREA = 1052;
constexpr UINT IDS_HOVER_DISTANCE_FROM_START = 1230;
constexpr UINT IDS_HOVER_ELEVATION = 1264;
constexpr UINT IDS_HOVER_PERIMETER = 2547;
constexpr UINT IDS_HOVER_LENGTH = 2548;
constexpr UINT IDS_HOVER_DISTANCE_FROM_MARKER = 2549;
constexpr UINT IDS_HOVER_DISTANCE_TO_MARKER = 2550;

CString Caption(UINT nId)
{
    CString strCaption;
    CStringUtils::LoadString(__LINE__, strCaption, nId);
    return strCaption + _T(": ");
}

// The CR LF at the end is relied on by GetHoverText, which removes exactly two characters when it
// is done.
void AppendLine(CString& strText, UINT nCaptionId, const CString& strValue)
{
    strText += Caption(nCaptionId);
    strText += strValue;
    strText += _T("\r\n");
}
} // namespace

// Only detail 2 gives type, elevation and distances; any other value leaves just the description.
// The text is appended to what strText already holds.
void CRoute::GetHoverText(CTerraDoc*, int nDetail, double dDistance, CString& strText)
{
    if (nDetail == 2) {
        if (!m_strType.IsEmpty()) {
            strText += m_strType;
            strText += _T("\r\n");
        }
        // Stays at kNoValue when the waypoints around the cursor have no elevation, and the line
        // is then left out.
        double dElevation = kNoValue;
        GetInterpolatedPoint(dDistance, nullptr, nullptr, &dElevation, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr);
        CString strValue;
        if (!IsNoValue(dElevation)) {
            FormatElevation(strValue, dElevation, true, -1);
            AppendLine(strText, IDS_HOVER_ELEVATION, strValue);
        }
        CString strLength;
        FormatDistance(strLength, m_dLength, true, -1);
        // For a closed route the length is shown as a perimeter beside the area, on one line,
        // which is why AppendLine is not used here. Distances from the start and the marker are
        // given for open routes only.
        if (IsClosed()) {
            FormatArea(strValue, GetArea(), true, -1);
            strText +=
                Caption(IDS_HOVER_AREA) + strValue + _T(" ") + Caption(IDS_HOVER_PERIMETER) + strLength + _T("\r\n");
        } else {
            FormatDistance(strValue, dDistance, true, -1);
            AppendLine(strText, IDS_HOVER_DISTANCE_FROM_START, strValue);
            if (m_dMarkerDistance > 0.0) {
                // The sign chooses the caption and the value is shown without it. With the cursor
                // at 3 and the marker at 5, d is -2, so the text reads 2 to the marker.
                const double d = dDistance - m_dMarkerDistance;
                FormatDistance(strValue, std::fabs(d), true, -1);
                AppendLine(strText, d < 0.0 ? IDS_HOVER_DISTANCE_TO_MARKER : IDS_HOVER_DISTANCE_FROM_MARKER, strValue);
            }
            AppendLine(strText, IDS_HOVER_LENGTH, strLength);
        }
    }
    if (!m_strDescription.IsEmpty()) {
        strText += m_strDescription;
        strText += _T("\r\n");
    }
    // Drops the last CR LF: "Loop\r\n", six characters, becomes "Loop".
    if (strText.GetLength() >= 2)
        strText.Truncate(strText.GetLength() - 2);
}

void CRoute::DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CRoute*>& selected, bool bAddCancelUndoRedo)
{
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    const INT_PTR nCount = selected.GetCount();
    // With nothing selected, only commands that need no route are offered.
    if (nCount == 0) {
        menu.AppendMenuString(ID_GPS_RECEIVE_ROUTES, 4731);
        menu.AppendMenuText(ID_ROUTE_TOOL, _T("Draw Route on Map"));
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(ID_EDIT_PASTE, 4699);
        menu.AppendMenuString(ID_VIEW_SHOW_ALL, 5569);
    } else if (nCount == 1) {
        menu.AppendMenuString(ID_EDIT_OBJECTS, 4802);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, 4798);
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(ID_GPS_SEND_SELECTED, 4736);
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(ID_EDIT_CUT, 4792);
        menu.AppendMenuString(ID_EDIT_COPY, 4793);
        // Offered for a single route with at least one link; GetHead is valid because the count is
        // 1 here. The menu for several routes has no such entry.
        if (!selected.GetHead()->GetWebLinks().IsEmpty())
            menu.AppendMenuString(ID_VIEW_ONLINE, 4818);
    } else {
        // The commands are those of the single route, but with string ids of their own.
        menu.AppendMenuString(ID_EDIT_OBJECTS, 4832);
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, 4830);
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(ID_GPS_SEND_SELECTED, 4738);
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(ID_EDIT_CUT, 4824);
        menu.AppendMenuString(ID_EDIT_COPY, 4825);
    }
    menu.DoPopupMenu(ptScreen);
}
