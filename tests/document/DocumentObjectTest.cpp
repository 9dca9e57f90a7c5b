// The document object: its run-time classes, the file types it opens, closing the untouched
// documents after an open, and emptying it.

#include "DocumentTestSupport.h"

#include "afx/AfxDocTemplate.h"
#include "common/TestSupport.h"
#include "receivers/TerraDocGPS.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test runs a CTerraDoc, either made on the spot or the fixture's doc, and reads the outcome
// from the command errors, the reports and the document's own state. MakeFile writes the same
// content under whatever name it gets, so where two opens end differently, the name made the
// difference. The error list belongs to the application and grows from open to open, which is why
// the loops clear it before each file.
class DocumentObjectTest : public DocumentTest
{
protected:
    // A real file of that name in the test's own folder, an empty GPX document the readers accept.
    static CString MakeFile(const std::string& name)
    {
        const std::string path = AfxTestFreshFolder() + "/" + name;
        AfxTestWriteFile(path, "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                               "version=\"1.1\" creator=\"Test\"></gpx>");
        return AfxUtf8ToString(path);
    }
};

TEST_F(DocumentObjectTest, DocumentsAreMadeByTheirRunTimeClasses)
{
    const struct
    {
        const CRuntimeClass* pClass;
        const char* name;
        const CRuntimeClass* pBase;
    } classes[] = {{RUNTIME_CLASS(CTerraDoc), "CTerraDoc", RUNTIME_CLASS(CDocument)},
                   {RUNTIME_CLASS(CTerraDocGPS), "CTerraDocGPS", RUNTIME_CLASS(CTerraDoc)}};
    for (const auto& c : classes) {
        EXPECT_STREQ(c.name, c.pClass->m_lpszClassName);
        // CreateObject makes the object on the heap and the test owns it, hence the delete at the
        // end of each pass.
        CObject* pObject = c.pClass->CreateObject();
        ASSERT_NE(nullptr, pObject) << c.name;
        EXPECT_TRUE(pObject->IsKindOf(c.pBase));
        // The static cast checks nothing at run time. It holds for both rows because one makes a
        // CTerraDoc itself and the other a class that names CTerraDoc as its base.
        auto* pDoc = static_cast<CTerraDoc*>(pObject);
        // A new document has no command open, which GetOpenCommand tells by -1.
        EXPECT_EQ(-1, pDoc->GetOpenCommand());
        EXPECT_EQ(59, pDoc->m_nPhotoSortColumn);
        delete pDoc;
    }
}

TEST_F(DocumentObjectTest, OnlyTheDocumentsOwnFileTypesAreOpened)
{
    // The two spellings of trip.gpx show that the case of the extension does not matter. A name
    // without an extension is refused like an unknown type.
    const struct
    {
        const char* name;
        BOOL bOpened;
    } cases[] = {{"trip.gpx", TRUE},  {"TRIP.GPX", TRUE},   {"caches.loc", TRUE},  {"saved.xml", TRUE},
                 {"ride.fit", FALSE}, {"earth.kmz", FALSE}, {"noextension", FALSE}};
    for (const auto& c : cases) {
        app.commandErrors.clear();
        // A new document for each name, so that nothing read from the file before can affect the
        // result.
        CTerraDoc opened;
        EXPECT_EQ(c.bOpened, opened.OnOpenDocument(MakeFile(c.name))) << c.name;
        // A file that is not read is a refusal the user is told of, not an empty success.
        ASSERT_EQ(c.bOpened ? 0u : 1u, app.commandErrors.size()) << c.name;
        if (!c.bOpened) {
            // Index 0 exists here, since the assertion before it ends the test unless a refusal
            // left exactly one error.
            EXPECT_NE(std::string::npos, app.commandErrors[0].find(c.name)) << app.commandErrors[0];
        }
    }
}

// The refusal names the types File Open reads: a file of each one it names is read, or fails
// as a damaged file of that type, never as a type the program refuses.
TEST_F(DocumentObjectTest, TheRefusalNamesExactlyTheTypesThatOpen)
{
    app.commandErrors.clear();
    CTerraDoc refused;
    ASSERT_FALSE(refused.OnOpenDocument(MakeFile("notes.txt")));
    ASSERT_EQ(1u, app.commandErrors.size());
    const std::string strText = app.commandErrors[0];
    const size_t nFrom = strText.find("only ");
    const size_t nTo = strText.find(" files can be read");
    ASSERT_NE(std::string::npos, nFrom);
    ASSERT_NE(std::string::npos, nTo);
    std::vector<std::string> named;
    // Cuts the list of types out of the sentence; 5 is the length of "only ". From "only GPX, LOC
    // and XML files can be read" it would take "GPX, LOC and XML", and the loop below would turn
    // that into "GPX LOC XML".
    std::string strList = strText.substr(nFrom + 5, nTo - nFrom - 5);
    for (const char* separator : {", ", " and "})
        for (size_t n; (n = strList.find(separator)) != std::string::npos;)
            strList.replace(n, std::strlen(separator), " ");
    for (size_t nStart = 0; nStart < strList.size();) {
        // After the last word find gives npos, the largest size_t, so min falls back to the
        // length. For "GPX LOC" the first pass ends at 3 and goes on from 4, the second ends at 7
        // and sets nStart to 8, which ends the loop.
        const size_t nEnd = std::min(strList.find(' ', nStart), strList.size());
        named.push_back(strList.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    EXPECT_GE(named.size(), 4u) << strText;
    for (std::string type : named) {
        // The message may spell a type in capitals. The parameter is an unsigned char because
        // tolower is undefined for negative values.
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
        app.commandErrors.clear();
        CTerraDoc opened;
        const BOOL bOpened = opened.OnOpenDocument(MakeFile("named." + type));
        // The content is GPX under every extension, so a reader for another format may well fail
        // on it. That is accepted as long as an error is given and it is not the refusal itself.
        EXPECT_TRUE(bOpened || !app.commandErrors.empty()) << type << " is refused without a word";
        for (const std::string& error : app.commandErrors)
            EXPECT_EQ(std::string::npos, error.find("can be read")) << type << ": " << error;
    }
}

TEST_F(DocumentObjectTest, AReadOnlyFileOpensAndIsOnlyLogged)
{
    const CString strPath = MakeFile("locked.gpx");
    // Takes the write permission from everyone, the owner included; the last line gives it back to
    // the owner.
    chmod(AfxStringToUtf8(strPath).c_str(), 0444);
    CTerraDoc opened;
    EXPECT_TRUE(opened.OnOpenDocument(strPath));
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_TRUE(reports.empty());
    chmod(AfxStringToUtf8(strPath).c_str(), 0644);
}

TEST_F(DocumentObjectTest, AnOpenClosesUntitledUnmodifiedDocumentsOnly)
{
    auto* pTemplate = new CMultiDocTemplate(1001, RUNTIME_CLASS(CTerraDoc), nullptr, nullptr);
    app.AddDocTemplate(pTemplate);
    auto* pUntouched = new CTerraDoc;
    auto* pChanged = new CTerraDoc;
    auto* pOpened = new CTerraDoc;
    // All three join one template, whose list is walked after the open to see who is left.
    for (CTerraDoc* p : {pUntouched, pChanged, pOpened})
        pTemplate->AddDocument(p);
    // pChanged now differs from pUntouched in this flag alone, so the flag must be what keeps it.
    pChanged->SetModified(true);
    ASSERT_TRUE(pOpened->OnOpenDocument(MakeFile("second.gpx")));
    std::vector<CDocument*> left;
    for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;)
        left.push_back(pTemplate->GetNextDoc(pos));
    // pOpened was untitled and unmodified as well when the open began, yet it stays because it is
    // the one being opened. pUntouched must not be used any more.
    EXPECT_EQ((std::vector<CDocument*>{pChanged, pOpened}), left);
    // Closing takes a document out of the template's list, so the loop runs over the copy in left.
    for (CDocument* p : left)
        p->OnCloseDocument();
}

TEST_F(DocumentObjectTest, EmptyingUnlinksRoutesBeforeTheirWaypointsGo)
{
    // Both waypoints are also stops of the route, so the route has to let go of them before they
    // are destroyed.
    CWaypoint* a = NewWaypoint(_T("A"), 1, 2);
    CWaypoint* b = NewWaypoint(_T("B"), 1.5, 2.5);
    {
        // The block ends the command before the contents are deleted.
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, a, command.GetToken());
        doc.WaypointAdd(__LINE__, b, command.GetToken());
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {a, b}), command.GetToken(), FALSE);
        doc.TrackAdd(__LINE__, NewTrack(_T("T"), {0.0, 0.1}), command.GetToken(), FALSE);
    }
    doc.DeleteDocumentContents();
    EXPECT_EQ(0, doc.WaypointGetCount() + doc.RouteGetCount() + doc.TrackGetCount());
    EXPECT_EQ(0, doc.WaypointGetFilteredCount() + doc.RouteGetFilteredCount() + doc.TrackGetFilteredCount());
    EXPECT_FALSE(doc.IsAnyObjectHidden());
    EXPECT_TRUE(reports.empty());
}

TEST_F(DocumentObjectTest, TheModifiedStateRaisesTheTitleFlagOnlyOnItsFirstChange)
{
    doc.SetModified(false);
    EXPECT_FALSE(doc.m_bUpdateFrameTitle);
    doc.SetModified(true);
    EXPECT_TRUE(doc.m_bUpdateFrameTitle);
    // Lowered by hand, so that the next call would show if it raised the flag again. The document
    // is already modified, so it must not.
    doc.m_bUpdateFrameTitle = false;
    doc.SetModified(true);
    EXPECT_FALSE(doc.m_bUpdateFrameTitle);
    EXPECT_TRUE(doc.IsModified());
}

} // namespace
