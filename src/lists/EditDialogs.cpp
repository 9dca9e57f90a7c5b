// The calling forms of the edit dialogs that the data objects open.
#include "lists/EditDialogs.h"

#include "lists/DlgFileInformation.h"

#include <atomic>

namespace {
// Null until one is installed. The pointer is not owned, so a presenter must live as long as it is
// set here.
std::atomic<CEditDialogPresenter*> g_pPresenter{nullptr};
}

CEditDialogPresenter* SetEditDialogPresenter(CEditDialogPresenter* pPresenter)
{
    // Swaps in one step and hands back the old pointer, so a caller can restore it later.
    return g_pPresenter.exchange(pPresenter);
}

CEditDialogPresenter* GetEditDialogPresenter()
{
    return g_pPresenter.load();
}

CDlgEditFileInfo::CDlgEditFileInfo(CFileInfo* pFileInfo, CTerraDoc* pDoc) : m_pFileInfo(pFileInfo), m_pDoc(pDoc) {}

INT_PTR CDlgEditFileInfo::DoModal()
{
    CEditDialogPresenter* pPresenter = GetEditDialogPresenter();
    if (pPresenter)
        return pPresenter->ShowEditFileInfo(*this);
    // Checked only on the direct path, since a presenter gets the dialog even with null file
    // information.
    if (!m_pFileInfo)
        return IDCANCEL;
    CDlgFileInformation dlg(m_pFileInfo, m_pDoc);
    return dlg.DoModal();
}
