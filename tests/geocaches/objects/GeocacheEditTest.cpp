#include "GeocacheTestSupport.h"

#include "lists/EditDialogs.h"

namespace {
// Answers the geocache dialog with a chosen result, after an edit of its own, as a user
// would; the other dialogs are not expected.
class CGeocachePresenter : public CEditDialogPresenter
{
public:
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDABORT; }
    INT_PTR ShowEditTrack(CDlgEditTrack&) override { return IDABORT; }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDABORT; }
    INT_PTR ShowEditGeocache(CDlgEditGeocache& dialog) override
    {
        pGeocache = dialog.m_pGeocache;
        pDoc = dialog.m_pDoc;
        nCommandHint = dialog.m_nCommandHint;
        dialog.m_pGeocache->m_strNotes = _T("edited");
        return nResult;
    }

    INT_PTR nResult = IDOK;
    CGeocache* pGeocache = nullptr;
    CTerraDoc* pDoc = nullptr;
    int nCommandHint = 0;
};

// A presenter written before geocaches could be edited.
class COlderPresenter : public CEditDialogPresenter
{
public:
    INT_PTR ShowEditWaypoint(CDlgEditWaypoint&) override { return IDOK; }
    INT_PTR ShowEditTrack(CDlgEditTrack&) override { return IDOK; }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDOK; }
};

class GeocacheEditTest : public GeocacheTest
{
protected:
    void TearDown() override { SetEditDialogPresenter(pPrevious); }
    void Install(CEditDialogPresenter* pPresenter) { pPrevious = SetEditDialogPresenter(pPresenter); }

    CEditDialogPresenter* pPrevious = nullptr;
    CGeocache cache{1.0, 2.0, 1e25, 1e25, nullptr};
};
} // namespace

TEST_F(GeocacheEditTest, OkAndCancelOfTheDialog)
{
    CGeocachePresenter presenter;
    Install(&presenter);
    EXPECT_TRUE(cache.Edit(&doc, token));
    EXPECT_EQ(&cache, presenter.pGeocache);
    EXPECT_EQ(&doc, presenter.pDoc);
    EXPECT_EQ(token, presenter.nCommandHint);
    EXPECT_EQ("edited", U8(cache.m_strNotes));

    presenter.nResult = IDCANCEL;
    EXPECT_FALSE(cache.Edit(&doc, token));
    // Any other way of closing counts as done.
    presenter.nResult = IDYES;
    EXPECT_TRUE(cache.Edit(&doc, token));
}

TEST_F(GeocacheEditTest, APresenterWithoutAGeocacheAnswerCancelsTheEdit)
{
    COlderPresenter older;
    Install(&older);
    EXPECT_FALSE(cache.Edit(&doc, token));
    EXPECT_TRUE(cache.m_strNotes.IsEmpty());
}
