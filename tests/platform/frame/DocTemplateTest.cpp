/*
 * Checks how a document template cuts its resource string into fields, numbers untitled documents
 * and rates a path against the documents it holds. No application or main frame is made here, and
 * the templates get null frame and view classes, so the tests stay with strings and documents.
 * Menu resources are not registered either; the strings come from the string resource whose id the
 * template is given.
 */
#include "FrameTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A template with the program's document string (string 1001) and no windows of its own.
class StringsTemplate : public CMultiDocTemplate
{
public:
    StringsTemplate() : CMultiDocTemplate(kTemplateResource, RUNTIME_CLASS(CTestDoc), nullptr, nullptr) {}
};

struct DocStringCase
{
    CDocTemplate::DocStringIndex index;
    const TCHAR* expected;
    BOOL found;
};

TEST(DocTemplateStrings, EachFieldOfTheDocumentStringIsFound)
{
    StringsTemplate docTemplate;
    const DocStringCase cases[] = {
        {CDocTemplate::windowTitle, u"", FALSE},
        {CDocTemplate::docName, u"Untitled", TRUE},
        {CDocTemplate::fileNewName, u"GPS Exchange File", TRUE},
        {CDocTemplate::filterName, u"GPS Exchange Files (*.gpx)", TRUE},
        {CDocTemplate::filterExt, u".gpx", TRUE},
        {CDocTemplate::regFileTypeId, u"GPX.Document", TRUE},
        {CDocTemplate::regFileTypeName, u"GPS Exchange File", TRUE},
    };
    for (const DocStringCase& c : cases) {
        // The string starts filled so that the windowTitle case proves something: the call returns
        // FALSE for the empty field and still has to clear the old text.
        CString strField = _T("stale");
        EXPECT_EQ(docTemplate.GetDocString(strField, c.index), c.found) << int(c.index);
        EXPECT_EQ(strField, CString(c.expected)) << int(c.index);
    }
}

TEST(DocTemplateStrings, AMissingStringGivesNoFields)
{
    CMultiDocTemplate docTemplate(9999, RUNTIME_CLASS(CTestDoc), nullptr, nullptr);
    CString strField;
    EXPECT_FALSE(docTemplate.GetDocString(strField, CDocTemplate::docName));
    EXPECT_TRUE(strField.IsEmpty());
}

TEST(DocTemplateStrings, NewDocumentsAreNumberedAfterTheDocumentName)
{
    StringsTemplate docTemplate;
    CTestDoc first;
    docTemplate.SetDefaultTitle(&first);
    EXPECT_EQ(first.GetTitle(), CString(u"Untitled1"));
    // The count is raised before it is used, so 4 gives "Untitled5", just as 0 gave "Untitled1"
    // above. The same document is titled twice, which shows that the number follows the count and
    // not the number of documents.
    docTemplate.m_nUntitledCount = 4;
    docTemplate.SetDefaultTitle(&first);
    EXPECT_EQ(first.GetTitle(), CString(u"Untitled5"));
}

TEST(DocTemplateStrings, MatchingGoesByOpenPathThenByExtension)
{
    StringsTemplate docTemplate;
    CDocument* pDoc = docTemplate.CreateNewDocument();
    ASSERT_NE(pDoc, nullptr);
    pDoc->SetPathName(u"/data/trips/../trips/alps.gpx", FALSE);
    EXPECT_EQ(pDoc->GetPathName(), CString(u"/data/trips/alps.gpx"));
    EXPECT_EQ(pDoc->GetTitle(), CString(u"alps.gpx"));

    // Names are compared with case but extensions without: "Alps.gpx" is not the open "alps.gpx"
    // yet still native, and "coast.GPX" is native too. A path without an extension counts as
    // foreign.
    struct
    {
        const TCHAR* path;
        CDocTemplate::Confidence expected;
    } cases[] = {
        {u"/data/trips/alps.gpx", CDocTemplate::yesAlreadyOpen},
        {u"/data/./trips/alps.gpx", CDocTemplate::yesAlreadyOpen},
        {u"/data/trips/Alps.gpx", CDocTemplate::yesAttemptNative}, // names keep their case here
        {u"/data/trips/coast.GPX", CDocTemplate::yesAttemptNative},
        {u"/data/trips/caches.loc", CDocTemplate::yesAttemptForeign},
        {u"/data/trips/README", CDocTemplate::yesAttemptForeign},
    };
    for (const auto& c : cases) {
        CDocument* pMatch = nullptr;
        EXPECT_EQ(docTemplate.MatchDocType(c.path, pMatch), c.expected) << AfxStringToUtf8(c.path);
        EXPECT_EQ(pMatch, c.expected == CDocTemplate::yesAlreadyOpen ? pDoc : nullptr);
    }
    // The document takes itself off the template's list as it is deleted, so the list is empty
    // before the template goes.
    delete pDoc;
    EXPECT_EQ(docTemplate.GetFirstDocPosition(), nullptr);
}

} // namespace
