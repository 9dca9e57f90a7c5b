// The two GPX repairs: control characters removed into a "_fixed.gpx" copy, and bytes that
// are no text replaced by "FIXED" with a line break between tags.

#include "fileformats/GPXRepair.h"
#include "fileformats/DocumentReadSupport.h"

#include <filesystem>

namespace {

using namespace readtest;

// Runs the two repairs on small files written for each test and compares the repaired copy beside
// the input byte for byte. The repairs ask for their input through the file dialog, so a test
// queues an answer first and then calls FixGPX2 or FixGPX. Recorded message boxes show what the
// user would have been told.
class GPXRepairTest : public DocumentReadTest
{
protected:
    void Choose(const std::string& path) { FileDialogAnswers().push_back({{path}}); }
};

TEST_F(GPXRepairTest, ControlCharactersAreRemovedIntoACopy)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and B is one:
    // joined, \x0BB would be a single escape.
    const std::string path = Write("bad.gpx", "<gpx><name>A\x0B"
                                              "B\x01</name></gpx>");
    Choose(path);
    FixGPX2();
    const std::string fixed = m_folder + "/bad_fixed.gpx";
    // The copy begins with a UTF-8 byte order mark that the input lacked; the 2 bytes in the
    // message are the removed 0x0B and 0x01.
    EXPECT_EQ(AfxTestReadFile(fixed), "\xEF\xBB\xBF<gpx><name>AB</name></gpx>");
    ASSERT_EQ(1u, app.messageBoxes.size());
    EXPECT_EQ(app.messageBoxes[0], "Repaired 2 invalid bytes in " + path +
                                       ".  You should replace this file with the fixed version, " + fixed +
                                       ".  You should reset your GPS receiver to prevent this from happening again.");
    EXPECT_EQ(U8(FileDialogRequests()[0].strTitle), "Import");
}

TEST_F(GPXRepairTest, AFileWithoutErrorsGetsNoCopy)
{
    Choose(Write("good.gpx", "<gpx><name>A B</name></gpx>"));
    FixGPX2();
    EXPECT_EQ(app.messageBoxes, std::vector<std::string>{"No errors found!"});
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/good_fixed.gpx"));
}

TEST_F(GPXRepairTest, BytesThatAreNoTextBecomeFixedAndTagsGetTheirOwnLines)
{
    const struct
    {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"a Latin-1 byte", "<name>Caf\xE9!</name>", "<name>CafFIXED!</name>"},
        {"UTF-8 text stays", "<name>Caf\xC3\xA9</name>", "<name>Caf\xC3\xA9</name>"},
        {"a run of control bytes is one word",
         "<name>a\x01\x02"
         "b</name>",
         "<name>aFIXEDb</name>"},
        {"a cut sequence", "<name>x\xE2\x82</name>", "<name>xFIXED</name>"},
        {"adjacent tags", "<gpx><wpt/></gpx>", "<gpx>\r\n<wpt/>\r\n</gpx>"},
        {"a line feed after a tag", "<gpx>\n<wpt/></gpx>", "<gpx>\r\n<wpt/>\r\n</gpx>"},
        {"bytes inside a tag are copied", "<n a=\"\xE9\">t</n>", "<n a=\"\xE9\">t</n>"},
    };
    for (const auto& c : cases) {
        // The address difference gives the index, so the first case writes case0.gpx and expects
        // case0_fixed.gpx; substr below drops the four characters of the extension.
        const std::string name = std::string("case") + std::to_string(&c - cases) + ".gpx";
        Choose(Write(name, c.in));
        FixGPX();
        EXPECT_EQ(AfxTestReadFile(m_folder + "/" + name.substr(0, name.size() - 4) + "_fixed.gpx"), c.out) << c.name;
    }
    // Unlike FixGPX2, FixGPX shows no message here, whether or not bytes were replaced.
    EXPECT_TRUE(app.messageBoxes.empty());
}

TEST_F(GPXRepairTest, ACancelledDialogDoesNothing)
{
    FileDialogAnswers().push_back({{}, 1, true});
    FixGPX2();
    FixGPX();
    EXPECT_TRUE(app.messageBoxes.empty());
    EXPECT_TRUE(reports.empty());
}

} // namespace
