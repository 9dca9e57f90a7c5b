// The photo viewer's message to the main frame reaches the photo in the active document.

#include "afx/AfxDocTemplate.h"
#include "afx/AfxView.h"
#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds an application, a document template and a main frame by hand, opens a new document and
// puts two photos in it. The frame then gets a message whose WPARAM is a photo id and whose LPARAM
// is the action, and the active document's photos show the effect. The view draws nothing; it is
// there because the template needs a view class. The global application pointer is set before the
// template and frame are made and cleared at the end.
class CPhotoFrameTestView : public CView
{
    DECLARE_DYNCREATE(CPhotoFrameTestView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPhotoFrameTestView, CView)

TEST(PhotoFrameMessageTest, TheActiveDocumentCarriesOutTheActionOnThePhotoOfThatId)
{
    AfxTestEnsureDatumTable();
    auto pApp = std::make_unique<CSolvantricApp>();
    g_pApp = pApp.get();
    CRecordingShell shell;
    auto* pTemplate = new CMultiDocTemplate(1001, RUNTIME_CLASS(CTerraDoc), RUNTIME_CLASS(CMDIChildWnd),
                                            RUNTIME_CLASS(CPhotoFrameTestView));
    pApp->AddDocTemplate(pTemplate);
    auto* pFrame = new CSolvantricMDIFrameWnd;
    ASSERT_TRUE(pFrame->LoadFrame(1000));
    pApp->m_pMainWnd = pFrame;
    pFrame->ShowWindow(SW_SHOW);
    pApp->OnFileNew();
    AfxTestProcessEvents();
    CTerraDoc* pDoc = pFrame->GetActiveTerraDoc();
    ASSERT_NE(nullptr, pDoc);

    CPhoto* pPhotos[2] = {new CPhoto(_T("/a.jpg")), new CPhoto(_T("/b.jpg"))};
    {
        CCommandTransaction command(pDoc, kCommandOpenGPXFile);
        for (CPhoto* pPhoto : pPhotos)
            pDoc->PhotoAdd(__LINE__, pPhoto, command.GetToken());
    }
    const int64_t nFirst = pPhotos[0]->GetId();

    // An id 1000 above the first belongs to neither photo, so the call returns 0 and both photos
    // stay.
    EXPECT_EQ(0, pFrame->SendMessage(WM_ZOLX_PHOTO_COMMAND, static_cast<WPARAM>(nFirst + 1000), 5));
    EXPECT_EQ(2, pDoc->PhotoGetCount()) << "no photo of that id: nothing";

    // Posted, not sent: the photo goes only when the queued events are processed on the next line.
    pFrame->PostMessage(WM_ZOLX_PHOTO_COMMAND, static_cast<WPARAM>(nFirst), 5);
    AfxTestProcessEvents();
    EXPECT_EQ(nullptr, pDoc->PhotoGetById(nFirst));
    EXPECT_EQ(pPhotos[1], pDoc->PhotoGetById(pPhotos[1]->GetId()));

    pApp->CloseAllDocuments(FALSE);
    pApp.reset();
    g_pApp = nullptr;
}

} // namespace
