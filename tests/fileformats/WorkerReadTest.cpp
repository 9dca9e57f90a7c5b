// A GPX file read on the progress runner's worker, as a receiver reads its storage: the
// photo question and file dialog show on the user-interface thread, and the document is
// changed there while the worker waits.

#include "fileformats/DocumentReadSupport.h"

#include "FitWriter.h"
#include "controls/ProgressRunner.h"
#include "platform/imaging/JpegFixtures.h"

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace readtest;

struct WorkerRead
{
    CTerraDoc* pDoc = nullptr;
    CString strPath;
    int nToken = 0;
    bool bResult = false;
    CString strError;
    std::thread::id worker;
};

int ReadOnWorker(void* pData, CDlgProgress*)
{
    auto* pRead = static_cast<WorkerRead*>(pData);
    pRead->worker = std::this_thread::get_id();
    CString strHelp;
    pRead->bResult = pRead->pDoc->LoadGPXFile(true, true, true, true, true, pRead->strPath, true, true, true,
                                              pRead->nToken, pRead->strError, strHelp);
    return 0;
}

class CThreadRecordingApp : public CReadTestApp
{
public:
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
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

    const std::string moved = AfxTestFreshFolder("moved");
    jpegfixtures::MakeJpeg(moved + "/a.jpg");
    const std::string path = Write(
        "device.gpx", Gpx(Wpt("Home", 1, 1) +
                          "<wpt lat=\"2\" lon=\"2\"><link href=\"/gone/a.jpg\"><type>image/jpeg</type></link></wpt>"
                          "<rte><rtept lat=\"3\" lon=\"3\"/><rtept lat=\"4\" lon=\"4\"/></rte>"));
    recordingApp.questionAnswers = {IDOK};
    FileDialogAnswers().push_back({{moved + "/a.jpg"}});

    WorkerRead read;
    read.pDoc = &doc;
    read.strPath = W(path);
    {
        CCommandTransaction transaction(&doc, 4729);
        read.nToken = transaction.GetToken();
        RunWithProgress(&ReadOnWorker, 2246, &read, 0, CString(), 0, nullptr);
    }
    AfxSetFileDialogHook(previousHook);
    g_pApp = &app;

    EXPECT_TRUE(read.bResult) << U8(read.strError);
    const std::thread::id ui = std::this_thread::get_id();
    ASSERT_NE(read.worker, ui) << "the read was asked for on a worker";
    EXPECT_EQ(recordingApp.questionThread, ui);
    EXPECT_EQ(g_fileDialogThread, ui);
    EXPECT_EQ(4, recordingApp.waypointsAtQuestion) << "merged before the photos, in the same call on this thread";
    EXPECT_EQ(1, recordingApp.routesAtQuestion);
    EXPECT_EQ(1, doc.PhotoGetCount());
    EXPECT_EQ(4, doc.WaypointGetCount());
}

// Every change of the document marks it modified: the threads that did so.
class CModifiedThreadDoc : public CTerraDoc
{
public:
    void SetModifiedFlag(BOOL bModified) override
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_threads.push_back(std::this_thread::get_id());
        }
        CTerraDoc::SetModifiedFlag(bModified);
    }
    std::vector<std::thread::id> Threads()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread::id> m_threads;
};

struct WorkerImport
{
    CTerraDoc* pDoc = nullptr;
    CString strPath;
    int nToken = 0;
    bool bResult = false;
    CString strError;
    std::thread::id worker;
    int nTracksOnReturn = -1;
    int nWaypointsOnReturn = -1;
};

int ImportOnWorker(void* pData, CDlgProgress*)
{
    auto* pImport = static_cast<WorkerImport*>(pData);
    pImport->worker = std::this_thread::get_id();
    pImport->bResult = CTerraDoc::ImportFITFile(pImport->pDoc, true, true, true, true, pImport->strPath,
                                                pImport->nToken, pImport->strError);
    pImport->nTracksOnReturn = pImport->pDoc->TrackGetCount();
    pImport->nWaypointsOnReturn = pImport->pDoc->WaypointGetCount();
    return 0;
}

std::string ThreePointActivity()
{
    using namespace fit_test;
    constexpr uint32_t kCreated = 1000000000;
    auto semicircles = [](double dDegrees) {
        return static_cast<uint32_t>(static_cast<int32_t>(std::lround(dDegrees * 2147483648.0 / 180.0)));
    };
    FitWriter writer;
    writer.Definition(0, 0, {{4, 4, FIT_BASE_UINT32}, {0, 1, FIT_BASE_ENUM}});
    writer.Data(0, Join({Le(kCreated, 4), {4}}));
    writer.Definition(1, 20, {{253, 4, FIT_BASE_UINT32}, {0, 4, FIT_BASE_SINT32}, {1, 4, FIT_BASE_SINT32}});
    for (int i = 0; i < 3; ++i)
        writer.Data(1, Join({Le(kCreated + 60 * i, 4), Le(semicircles(50.0 + 0.001 * i), 4), Le(semicircles(7.0), 4)}));
    const Bytes bytes = writer.File();
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(DocumentReadTest, AFITImportOnTheWorkerChangesTheDocumentOnTheUserInterfaceThread)
{
    CModifiedThreadDoc target;
    WorkerImport import;
    import.pDoc = &target;
    import.strPath = W(Write("activity.fit", ThreePointActivity()));
    {
        CCommandTransaction transaction(&target, kTestCommand);
        import.nToken = transaction.GetToken();
        RunWithProgress(&ImportOnWorker, 2246, &import, 0, CString(), 0, nullptr);
    }

    EXPECT_TRUE(import.bResult) << U8(import.strError);
    const std::thread::id ui = std::this_thread::get_id();
    ASSERT_NE(import.worker, ui) << "the import was asked for on a worker";
    EXPECT_EQ(1, import.nTracksOnReturn) << "the worker waits until the merge has run";
    EXPECT_EQ(2, import.nWaypointsOnReturn) << "start and end";
    const std::vector<std::thread::id> threads = target.Threads();
    ASSERT_FALSE(threads.empty()) << "the merge changes the document";
    for (const std::thread::id& thread : threads)
        EXPECT_EQ(thread, ui) << "the document changed on the worker";
    EXPECT_EQ(1, target.TrackGetCount());
}

} // namespace
