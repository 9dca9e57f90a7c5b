// The presenter that shows the program's own edit dialogs.
#include "lists/DlgFileInformation.h"
#include "lists/EditDialogs.h"

namespace {

// Answers the waypoint, track and link dialogs with IDCANCEL, so their callers see a cancelled
// edit, and runs a real dialog only for file information that is not null.
class CProgramEditDialogs : public CEditDialogPresenter
{
public:
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDCANCEL; }
    INT_PTR ShowEditTrack(CDlgEditTrack&) override { return IDCANCEL; }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDCANCEL; }
    INT_PTR ShowEditFileInfo(CDlgEditFileInfo& dialog) override
    {
        if (!dialog.m_pFileInfo)
            return IDCANCEL;
        CDlgFileInformation dlg(dialog.m_pFileInfo, dialog.m_pDoc);
        return dlg.DoModal();
    }
};

} // namespace

void InstallEditDialogPresenter()
{
    // Static because only its address is handed over, so it must outlive this call.
    static CProgramEditDialogs presenter;
    SetEditDialogPresenter(&presenter);
}
