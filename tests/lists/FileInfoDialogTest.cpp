// The File Information dialog's calling form: answered by the installed presenter, Cancel
// without one.
#include "lists/EditDialogs.h"
#include "objects/FileInfo.h"

#include <gtest/gtest.h>

namespace {
// A presenter takes the place of the File Information window: its constructor installs it and
// keeps the one it replaced, and its destructor puts that one back, so nested presenters must go
// in reverse order.
class CFileInfoPresenter : public CEditDialogPresenter
{
public:
    CFileInfoPresenter() : m_pPrevious(SetEditDialogPresenter(this)) {}
    ~CFileInfoPresenter() override { SetEditDialogPresenter(m_pPrevious); }
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDCANCEL; }
    INT_PTR ShowEditTrack(CDlgEditTrack&) override { return IDCANCEL; }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDCANCEL; }
    INT_PTR ShowEditFileInfo(CDlgEditFileInfo& dialog) override
    {
        // Keeping the pointer lets the test check that the dialog carries the caller's own object.
        pShown = dialog.m_pFileInfo;
        return IDOK;
    }
    CFileInfo* pShown = nullptr;

private:
    CEditDialogPresenter* m_pPrevious;
};
} // namespace

TEST(FileInfoDialogTest, ThePresenterAnswersInPlaceOfTheDialog)
{
    CFileInfo info;
    {
        CFileInfoPresenter presenter;
        CDlgEditFileInfo dialog(&info, nullptr);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(presenter.pShown, &info);
    }
}
