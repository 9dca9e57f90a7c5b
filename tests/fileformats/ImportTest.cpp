// Importing into an open document: dropped files by their extension, and Import Geocaches
// with its files read in order as one command up to the first that fails.

#include "fileformats/DocumentReadSupport.h"

#include "afx/AfxDialog.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "objects/FileInfo.h"

#include <cstdio>

namespace {

using namespace readtest;

// One geocache as a LOC document, shared by both test classes below. The title holds " by " twice,
// and the code GC1A2B3 is what makes a second import of the same text recognisable as the same
// cache.
const std::string kLoc = "<?xml version=\"1.0\"?><loc version=\"1.0\" src=\"Geocaching\"><waypoint>"
                         "<name id=\"GC1A2B3\">Walk by the river by Joe</name><coord lat=\"51.5\" lon=\"-0.125\"/>"
                         "</waypoint></loc>";

class DroppedFileTest : public DocumentReadTest
{
protected:
    // Runs the import as one command: the transaction is opened first because the import needs its
    // token, and it closes when this method returns. Checks made after Drop therefore see the
    // finished command.
    void Drop(const std::string& path)
    {
        CCommandTransaction transaction(&doc, 4729);
        CTerraDoc::ImportDroppedFile(&doc, W(path), transaction.GetToken());
    }
};

TEST_F(DroppedFileTest, TheExtensionChoosesTheReader)
{
    // Name and bytes are set against each other on purpose. An upper-case extension still counts,
    // and a .loc holding GPX gives a waypoint instead of a geocache. bImported stands for a
    // command that ended without an error, not for objects that arrived: binary.loc and earth.kmz
    // bring nothing and still count as imported.
    const struct
    {
        const char* name;
        std::string bytes;
        int nWaypoints, nGeocaches;
        bool bImported; // hint 8 sent
    } cases[] = {
        {"data.GPX", Gpx("<metadata><name>Theirs</name></metadata>" + Wpt("A", 1, 2)), 1, 0, true},
        {"caches.loc", kLoc, 0, 1, true},
        {"gpx-inside.loc", Gpx(Wpt("B", 3, 4)), 1, 0, true},
        {"binary.loc", "x" + kLoc, 0, 0, true},
        {"earth.kmz", "PK\x03\x04 whatever", 0, 0, true},
        {"broken.gpx", Gpx(Wpt("A", 1, 2)).substr(0, 80), 0, 0, false},
        {"junk.gpz", "not an archive, though long enough", 0, 0, false},
    };
    for (const auto& c : cases) {
        // One document serves the whole table, so objects, hints and errors of the case before are
        // cleared first. Otherwise the waypoint of data.GPX would still be counted when caches.loc
        // expects 0 waypoints.
        doc.DeleteContents();
        doc.GetFileInfo()->m_strName = _T("Mine");
        view.hints.clear();
        app.commandErrors.clear();
        Drop(Write(c.name, c.bytes));
        EXPECT_EQ(c.nWaypoints, doc.WaypointGetCount()) << c.name;
        EXPECT_EQ(c.nGeocaches, doc.GeocacheGetCount()) << c.name;
        EXPECT_EQ(U8(doc.GetFileInfo()->m_strName), "Mine") << c.name << ": the file's own information stays apart";
        // Hint 8 may stand anywhere in the list, since other hints may be sent around it.
        const bool bHint8 = std::find(view.hints.begin(), view.hints.end(), 8) != view.hints.end();
        EXPECT_EQ(c.bImported, bHint8) << c.name;
        if (c.bImported) {
            // The streamed text is evaluated only when the check fails, which means the list has
            // an entry, so index 0 exists whenever it is read.
            EXPECT_TRUE(app.commandErrors.empty()) << c.name << ": " << app.commandErrors[0];
        } else {
            ASSERT_EQ(1u, app.commandErrors.size()) << c.name;
            // rfind with position 0 can match only at the very start, so this asks whether the
            // message begins with the sentence; what follows it may differ from case to case.
            EXPECT_EQ(app.commandErrors[0].rfind("The Import command could not be completed.  ", 0), 0u)
                << app.commandErrors[0];
        }
    }
}

// Template id and text of the boxes the hook has closed. It is a global because the hook is a
// plain function that receives nothing but the dialog.
std::vector<std::pair<UINT, std::string>> g_errorBoxes;

// Answers a modal box in place of the user. The text has to be read before IDCANCEL is sent, as
// that ends the dialog, and without an answer the modal box would keep the test waiting.
void CancelErrorBox(CDialog& dlg)
{
    CString strText;
    dlg.GetDlgItemText(1568, strText);
    g_errorBoxes.emplace_back(dlg.m_nIDTemplate, U8(strText));
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
}

// A .loc gone before it is read: the program's box says why, with Cancel only, and nothing else
// is reported or imported.
TEST_F(DroppedFileTest, ALocFileThatCannotBeOpenedIsExplainedInTheImportFileBox)
{
    g_errorBoxes.clear();
    const AfxModalDialogHook previous = AfxSetModalDialogHook(CancelErrorBox);
    const std::string path = Write("gone.loc", kLoc);
    // Writing the file and then removing it gives a well-formed path in an existing folder, so the
    // lack of the file itself is the sole reason for the failure.
    std::remove(path.c_str());
    app.commandErrors.clear();
    Drop(path);
    // The former hook is put back before the first ASSERT, because a failed ASSERT leaves the test
    // at once and would keep this hook in place for later tests.
    AfxSetModalDialogHook(previous);
    ASSERT_EQ(g_errorBoxes.size(), 1u);
    EXPECT_EQ(g_errorBoxes[0].first, 3022u);
    EXPECT_EQ(g_errorBoxes[0].second.rfind("Could not import " + path + ".", 0), 0u) << g_errorBoxes[0].second;
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_EQ(doc.GeocacheGetCount(), 0);
}

class ImportGeocachesTest : public DocumentReadTest
{
protected:
    // Queues the answer for the next file dialog, so it has to be called before Run.
    void Choose(std::vector<std::string> paths, int nFilterIndex = 1)
    {
        FileDialogAnswers().push_back({std::move(paths), nFilterIndex});
    }
    // Sends the command through OnCmdMsg, the way a menu choice arrives. Hints and errors are
    // cleared so that a second Run in one test is judged on its own, while the document keeps what
    // earlier runs imported.
    void Run()
    {
        view.hints.clear();
        app.commandErrors.clear();
        doc.OnCmdMsg(5797, CN_COMMAND, nullptr, nullptr);
    }
};

TEST_F(ImportGeocachesTest, TheFilesUpToTheFirstFailureAreOneUndoableCommand)
{
    const std::string first = Write("first.gpx", Gpx(Wpt("One", 1, 2)));
    // Cut after 90 bytes, the second file ends in the middle of its XML and fails to parse.
    const std::string second = Write("second.gpx", Gpx(Wpt("Two", 3, 4)).substr(0, 90));
    const std::string third = Write("third.loc", kLoc);
    Choose({first, second, third});
    Run();
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"One"});
    EXPECT_EQ(0, doc.GeocacheGetCount()) << "the third file is not read";
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_EQ(app.commandErrors[0].rfind("The Import command could not be completed.  ", 0), 0u)
        << app.commandErrors[0];
    EXPECT_NE(std::string::npos, app.commandErrors[0].find(second)) << app.commandErrors[0];
    // An ASSERT, because GetHead below needs an entry in the list.
    ASSERT_EQ(1, doc.GetUndoList().GetCount());
    EXPECT_EQ(U8(doc.GetUndoList().GetHead()->m_strCommandName), "Import");
    EXPECT_EQ(view.hints.back(), 8);

    doc.OnUndo();
    EXPECT_EQ(0, doc.WaypointGetCount());
}

TEST_F(ImportGeocachesTest, TheFilterDecidesTheKindAndIsRemembered)
{
    // The stored filter 3 differs from the 1 chosen in the dialog, so the test can tell the value
    // offered on opening from the value stored afterwards.
    SetSettingInt(_T("Import Pocket Queries"), _T("Filetype"), 3);
    const std::string gpx = Write("data.GPX", Gpx(Wpt("One", 1, 2)));
    const std::string text = Write("notes.txt", Gpx(Wpt("Two", 3, 4)));
    const std::string loc = Write("caches.LOC", kLoc);
    Choose({gpx, text, loc, loc}, 1);
    Run();
    ASSERT_EQ(1u, FileDialogRequests().size());
    EXPECT_EQ(U8(FileDialogRequests()[0].strTitle), "Import Geocaches");
    EXPECT_EQ(3, FileDialogRequests()[0].nFilterIndex);
    EXPECT_TRUE(FileDialogRequests()[0].bMultiple);
    EXPECT_EQ(1, GetSettingInt(_T("Import Pocket Queries"), _T("Filetype"), 0));
    EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors[0];
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"One"}) << "a .txt file is skipped";
    EXPECT_EQ(1, doc.GeocacheGetCount()) << "the same codes imported twice stay one geocache";

    // Under the GPX filter every chosen file is read as GPX.
    Choose({text}, 2);
    Run();
    // "One" is still there from the first run, since Run does not empty the document.
    EXPECT_EQ(WaypointNames(), (std::vector<std::string>{"One", "Two"}));
}

TEST_F(ImportGeocachesTest, CancelStillUpdatesTheViewsAndReportsNothing)
{
    FileDialogAnswers().push_back({{}, 1, true});
    Run();
    // Comparing the whole list demands exactly one hint, not just that 8 is among them.
    EXPECT_EQ(view.hints, std::vector<int>{8});
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_TRUE(doc.GetUndoList().IsEmpty());
}

TEST(ImportGeocachesName, TheCommandHasItsName)
{
    EXPECT_EQ(U8(GetCommandName(5797)), "ImportGeocaches");
}

} // namespace
