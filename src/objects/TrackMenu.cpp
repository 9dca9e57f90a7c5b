// A track's edit dialog call and shortcut menu.
#include "foundation/Errors.h"
#include "objects/ObjectCommands.h"
#include "objects/Track.h"
#include "shell/SolvantricMenu.h"

namespace {
constexpr UINT IDS_EDIT_TRACK_TITLE = 1254;
constexpr UINT IDS_RECEIVE_TRACKS = 4732;
constexpr UINT IDS_SEND_TRACK = 4740;
constexpr UINT IDS_SEND_TRACKS = 4742;
constexpr UINT IDS_VIEW_TRACK_ONLINE = 4941;
constexpr UINT IDS_CUT_TRACKS = 4964;
constexpr UINT IDS_COPY_TRACKS = 4965;
constexpr UINT IDS_DELETE_TRACKS = 4970;
constexpr UINT IDS_EDIT_TRACKS = 4972;
constexpr UINT IDS_PASTE = 4699;
constexpr UINT IDS_SHOW_ALL = 5569;
} // namespace

// Hands back the dialog's own result. False also covers a failure, which is reported here and its
// exception deleted, whereas an internal error passes on to the caller undeleted.
bool CTrack::Edit(CTerraDoc* pDoc, int nCommandHint)
{
    try {
        return RunLineEditDialog(pDoc, nCommandHint, _T("cmd-edit-track.asp"), IDS_EDIT_TRACK_TITLE);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CTrack::Edit", e);
        e->Delete();
        return false;
    }
}

// The number of selected tracks picks the menu: entries for one track, entries for many, or
// receive, paste and show all when nothing is selected. The unnamed int and document parameters
// play no part.
void CTrack::DoContextMenu(CPoint ptScreen, int, const CTypedPtrList<CPtrList, CTrack*>& selected,
                           bool bAddCancelUndoRedo, bool bWithoutClipboard, CTerraDoc*)
{
    try {
        CSolvantricMenu menu;
        if (bAddCancelUndoRedo)
            menu.AppendCancelUndoRedo();
        const INT_PTR nCount = selected.GetCount();
        if (nCount == 1) {
            // The ampersand marks the mnemonic letter. The text after the tab only displays a
            // shortcut key and does not bind it.
            menu.AppendMenuText(ID_EDIT_OBJECTS, _T("&Edit Track\tEnter"));
            menu.AppendMenuText(ID_EDIT_DELETE_OBJECTS, _T("&Delete Track\tDelete"));
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenuString(ID_GPS_SEND_SELECTED, IDS_SEND_TRACK);
            menu.AppendMenu(MF_SEPARATOR);
            if (!bWithoutClipboard) {
                menu.AppendMenuText(ID_EDIT_CUT, _T("Cu&t Track\tCtrl+X"));
                menu.AppendMenuText(ID_EDIT_COPY, _T("&Copy Track\tCtrl+C"));
            }
            // GetHead needs a list that is not empty, which the count of one guarantees. The
            // online entry appears only if this track has links.
            if (!selected.GetHead()->GetLinks().IsEmpty())
                menu.AppendMenuString(ID_VIEW_ONLINE, IDS_VIEW_TRACK_ONLINE);
        } else if (nCount > 1) {
            menu.AppendMenuString(ID_EDIT_OBJECTS, IDS_EDIT_TRACKS);
            menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, IDS_DELETE_TRACKS);
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenuString(ID_GPS_SEND_SELECTED, IDS_SEND_TRACKS);
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenuString(ID_EDIT_CUT, IDS_CUT_TRACKS);
            menu.AppendMenuString(ID_EDIT_COPY, IDS_COPY_TRACKS);
        } else {
            menu.AppendMenuString(ID_GPS_RECEIVE_TRACKS, IDS_RECEIVE_TRACKS);
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenuString(ID_EDIT_PASTE, IDS_PASTE);
            menu.AppendMenuString(ID_VIEW_SHOW_ALL, IDS_SHOW_ALL);
        }
        // Shown once the entries are in place, so an exception while building them skips the popup
        // altogether.
        menu.DoPopupMenu(ptScreen);
    } catch (CInternalErrorException*) {
        throw;
    } catch (CException* e) {
        ReportExceptionA(0, kTrackShapeSourceFile, __LINE__, "CTrack::DoContextMenu", e);
        e->Delete();
    }
}
