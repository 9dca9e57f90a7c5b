// A GPX file read on the progress runner's worker, as a receiver reads its storage: the
// photo question and file dialog show on the user-interface thread, and the document is
// changed there while the worker waits.

#include "fileformats/DocumentReadSupport.h"

#include "controls/ProgressRunner.h"
#include "platform/imaging/JpegFixtures.h"

#include <thread>

namespace {

using namespace readtest;

// Carries the arguments to the worker and the results back through the runner's void pointer. It
// lives on the test's stack, so it must outlast the run, and the results are read after the runner
// has returned.
struct WorkerRead
{
    CTerraDoc* pDoc = nullptr;
    CString strPath;
    int nToken = 0;
    bool bResult = false;
    CString strError;
    std::thread::id worker;
};

// The return value is a plain 0; success and error text travel in the struct.
int ReadOnWorker(void* pData, CDlgProgress*)
{
    auto* pRead = static_cast<WorkerRead*>(pData);
    pRead->worker = std::this_thread::get_id();
    CString strHelp;
    pRead->bResult = pRead->pDoc->LoadGPXFile(true, true, true, true, true, pRead->strPath, true, true, true,
                                              pRead->nToken, pRead->strError, strHelp);
    return 0;
}

// Notes the thread and the state of the document at the moment the photo question is asked. The
// counts of -1 would show that it never was.
class CThreadRecordingApp : public CReadTestApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        // Other dialogs come through here too, so the type is checked before anything is recorded.
        // The counts are taken before the base class answers, because the answer lets the read go
        // on.
        if (dynamic_cast<CDlgGenericQuestion*>(&dlg) != nullptr) {
            questionThread = std::this_thread::get_id();
            waypointsAtQuestion = pDoc->WaypointGetCount();
            routesAtQuestion = pDoc->RouteGetCount();
        }
        return CReadTestApp::DoServiceDialog(dlg);
    }
    CTerraDoc* pDoc = nullptr;
    std::thread::id questionThread;
    int waypointsAtQuestion = -1;
    int routesAtQuestion = -1;
};

// The hook is a plain function without user data, so the result has to be kept in a global.
std::thread::id g_fileDialogThread;

INT_PTR RecordFileDialogThread(AfxFileDialogRequest& request)
{
    g_fileDialogThread = std::this_thread::get_id();
    return AnswerFileDialog(request);
}

TEST_F(DocumentReadTest, AReadOnTheWorkerAsksAndMergesOnTheUserInterfaceThread)
{
    CThreadRecordingApp recordingApp;
    recordingApp.pDoc = &doc;
    g_pApp = &recordingApp;
    const AfxFileDialogHook previousHook = AfxSetFileDialogHook(&RecordFileDialogThread);

    // The photo lies in a new folder while the link in the file names /gone/a.jpg, which makes the
    // read ask where it is.
    const std::string moved = AfxTestFreshFolder("moved");
    jpegfixtures::MakeJpeg(moved + "/a.jpg");
    const std::string path = Write(
        "device.gpx", Gpx(Wpt("Home", 1, 1) +
                          "<wpt lat=\"2\" lon=\"2\"><link href=\"/gone/a.jpg\"><type>image/jpeg</type></link></wpt>"
                          "<rte><rtept lat=\"3\" lon=\"3\"/><rtept lat=\"4\" lon=\"4\"/></rte>"));
    // Both answers are queued before the read starts, since the worker waits for them.
    recordingApp.questionAnswers = {IDOK};
    FileDialogAnswers().push_back({{moved + "/a.jpg"}});

    WorkerRead read;
    read.pDoc = &doc;
    read.strPath = W(path);
    {
        // The token of the open transaction goes to the read, and the transaction ends with this
        // block, before the checks.
        CCommandTransaction transaction(&doc, 4729);
        read.nToken = transaction.GetToken();
        RunWithProgress(&ReadOnWorker, 2246, &read, 0, CString(), 0, nullptr);
    }
    AfxSetFileDialogHook(previousHook);
    // recordingApp is local to this test, so the global pointer must not keep its address.
    g_pApp = &app;

    EXPECT_TRUE(read.bResult) << U8(read.strError);
    const std::thread::id ui = std::this_thread::get_id();
    ASSERT_NE(read.worker, ui) << "the read was asked for on a worker";
    EXPECT_EQ(recordingApp.questionThread, ui);
    EXPECT_EQ(g_fileDialogThread, ui);
    // Home, the waypoint with the photo and the two points of the route make 4.
    EXPECT_EQ(4, recordingApp.waypointsAtQuestion) << "merged before the photos, in the same call on this thread";
    EXPECT_EQ(1, recordingApp.routesAtQuestion);
    EXPECT_EQ(1, doc.PhotoGetCount());
    EXPECT_EQ(4, doc.WaypointGetCount());
}

} // namespace
