/*
 * Checks what LaunchLink does with links to files, web hosts, mail addresses and other schemes,
 * and what ShellOpen does with a target named by the program itself. Launch queues the answers to
 * coming questions, follows the link and returns the result with the dialogs shown, while
 * OpenedPaths and OpenedUrls tell what was opened. An OK to a question is stored in the settings
 * as a 1 for that folder or host, and later links in the same test are judged by it. The order of
 * the launches within a test therefore matters.
 */
#include "shell/services/ServicesTestApp.h"

#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "shell/ShellSite.h"
#include "win/WinShellLink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;

// ShellExecute reports success with a value above 32, so 42 cannot be mistaken for one of the
// SE_ERR codes.
constexpr INT_PTR kOpened = 42;

CString W(const std::string& text)
{
    return AfxUtf8ToString(text);
}

// Holds a copy of the dialogs, so an outcome can still be checked after the next launch.
struct Outcome
{
    INT_PTR nResult;
    std::vector<ShownDialog> shown;
};

// documentPath is the file that contains the link, and an empty one stands for a document not yet
// saved. The answers replace any left over from an earlier launch, and the tests expect each
// outcome to hold only its own dialogs.
Outcome Launch(const std::string& link, const std::string& documentPath, std::vector<INT_PTR> answers = {})
{
    CServicesTestApp& app = ServicesApp();
    app.answers.assign(answers.begin(), answers.end());
    const INT_PTR nResult = ShellResultCode(app.LaunchLink(W(link), W(documentPath)));
    return {nResult, app.shown};
}

// Documents, a sub-folder and the kinds of file that would run rather than be shown.
class FileLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The path is resolved first, because the tests compare it as text with the paths reported
        // as opened and named in questions.
        root = fs::canonical(AfxTestFreshFolder()).string();
        docs = root + "/docs";
        fs::create_directories(docs + "/sub");
        AfxTestWriteFile(docs + "/a.txt", "notes");
        AfxTestWriteFile(docs + "/sub/b.txt", "more notes");
        AfxTestWriteFile(root + "/c.txt", "outside");
        AfxTestWriteFile(docs + "/run.sh", "echo hi\n");
        // Has no extension and no execute permission, so only its first line marks it as a script.
        AfxTestWriteFile(docs + "/notes", "#!/bin/sh\necho hi\n");
        AfxTestWriteFile(docs + "/tool", "binary");
        // The content says nothing here; the execute permission alone makes this file a program.
        fs::permissions(docs + "/tool", fs::perms::owner_exec, fs::perm_options::add);
        AfxTestWriteFile(docs + "/app.desktop", "[Desktop Entry]\nExec=sh\n");
        // A link with the name of a picture that leads to the program, so judging by the name
        // alone would open it.
        fs::create_symlink(docs + "/tool", docs + "/pic.jpg");
        trip = docs + "/trip.gpx";
        AfxTestWriteFile(trip, "<gpx/>");
    }

    std::string root, docs, trip;
};

TEST_F(FileLinksTest, AllowingAFolderOpensItsFilesAndSubFoldersButNotItsParent)
{
    // The relative link is resolved against the document's folder: "docs\a.txt" beside
    // root/trip.gpx gives docs/a.txt, and the question names the folder that holds the file.
    Outcome first = Launch("docs\\a.txt", root + "/trip.gpx", {IDOK});
    ASSERT_EQ(first.shown.size(), 1u);
    EXPECT_EQ(first.shown[0].kind, "question");
    EXPECT_EQ(first.shown[0].text, "Do you want to allow Quorvel to access files in " + docs + "?");
    EXPECT_EQ(first.shown[0].helpPage, "permissions.asp");
    EXPECT_EQ(first.nResult, kOpened);
    EXPECT_EQ(OpenedPaths(), std::vector<std::string>{docs + "/a.txt"});
    EXPECT_EQ(GetSettingInt(_T("Whitelisted Directories"), W(docs), 0), 1);

    struct Row
    {
        std::string link;
        std::string opened;
    };
    // None of these may ask again: a file in a sub-folder, a path whose ".." is resolved before
    // opening, and the allowed folder itself.
    const Row quiet[] = {
        {docs + "/sub/b.txt", docs + "/sub/b.txt"},
        {docs + "/sub/../a.txt", docs + "/a.txt"},
        {docs, docs},
    };
    for (const Row& row : quiet) {
        Outcome outcome = Launch(row.link, trip);
        EXPECT_TRUE(outcome.shown.empty()) << row.link;
        EXPECT_EQ(outcome.nResult, kOpened) << row.link;
        EXPECT_EQ(OpenedPaths(), std::vector<std::string>{row.opened}) << row.link;
    }

    // Permission for docs does not reach upwards, so a file directly in root raises a new
    // question.
    Outcome parent = Launch(root + "/c.txt", trip, {IDCANCEL});
    ASSERT_EQ(parent.shown.size(), 1u) << "Deny shows nothing more";
    EXPECT_EQ(parent.shown[0].text, "Do you want to allow Quorvel to access files in " + root + "?");
    EXPECT_EQ(parent.nResult, SE_ERR_ACCESSDENIED);
    EXPECT_TRUE(OpenedPaths().empty());
    // A refusal is not stored as a permission, so the setting still gives its default of 0.
    EXPECT_EQ(GetSettingInt(_T("Whitelisted Directories"), W(root), 0), 0);
}

TEST_F(FileLinksTest, ProgramsScriptsAndDesktopEntriesNeverOpenEvenInAnAllowedFolder)
{
    // The folder is allowed beforehand, so a refusal below can only come from the kind of file.
    // The user gets a notice, not a question that could be answered with OK.
    SetSettingInt(_T("Whitelisted Directories"), W(docs), 1);
    for (const char* name : {"run.sh", "notes", "tool", "app.desktop", "pic.jpg"}) {
        Outcome outcome = Launch(docs + "/" + name, trip);
        EXPECT_EQ(outcome.nResult, SE_ERR_ACCESSDENIED) << name;
        EXPECT_TRUE(OpenedPaths().empty()) << name;
        ASSERT_EQ(outcome.shown.size(), 1u) << name;
        EXPECT_EQ(outcome.shown[0].kind, "information") << name;
        EXPECT_NE(outcome.shown[0].text.find("does not open programs"), std::string::npos) << name;
    }
}

TEST_F(FileLinksTest, RelativeAndMissingFilesAreTold)
{
    // Without a document path there is no folder to start from, so the user is told to save first.
    Outcome unsaved = Launch("docs\\a.txt", "");
    EXPECT_EQ(unsaved.nResult, SE_ERR_ACCESSDENIED);
    ASSERT_EQ(unsaved.shown.size(), 1u);
    EXPECT_EQ(unsaved.shown[0].kind, "information");
    EXPECT_EQ(unsaved.shown[0].text, "You must save this GPX file before relative file paths can be used.");

    // The only dialog is the warning, so a missing file is noticed without first asking for access
    // to its folder.
    Outcome missing = Launch(docs + "/missing.txt", trip);
    EXPECT_EQ(missing.nResult, SE_ERR_FNF);
    ASSERT_EQ(missing.shown.size(), 1u);
    EXPECT_EQ(missing.shown[0].kind, "warning");
    EXPECT_EQ(missing.shown[0].text, docs + "/missing.txt could not be found.");
    EXPECT_EQ(missing.shown[0].helpPage, "err-file-not-found.asp?type=err");

    Outcome forwardSlashes = Launch("docs/a.txt", trip);
    EXPECT_EQ(forwardSlashes.nResult, SE_ERR_ACCESSDENIED);
    EXPECT_TRUE(forwardSlashes.shown.empty()) << "a relative link with only \"/\" is no address and no path";
    EXPECT_TRUE(OpenedPaths().empty());
}

// The host is compared without regard to case and opened in lower case, with the space in the path
// escaped as %20. Anything short of an exact match must ask like an unknown host.
TEST(WebLinksTest, BuiltInHostsMatchOnlyExactlyWhateverTheirCase)
{
    const CStringArray& hosts = GetBuiltInTrustedHosts();
    if (hosts.IsEmpty())
        GTEST_SKIP() << "this build trusts no host";
    const std::string host = U8(hosts[0]);
    // Every second character is raised, so "example.org" would become "ExAmPlE.OrG". The cast to
    // unsigned char matters because toupper is undefined for negative values.
    std::string mixed = host;
    for (size_t i = 0; i < mixed.size(); i += 2)
        mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));

    Outcome builtIn = Launch("https://" + mixed + "/a b", "");
    EXPECT_TRUE(builtIn.shown.empty());
    EXPECT_EQ(builtIn.nResult, kOpened);
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://" + host + "/a%20b"});

    // The host appears in turn as the end of a longer name, as the beginning of one, and as a user
    // name before "@"; a search for the text or a comparison of one end would accept some of
    // these.
    const std::string lookalikes[] = {"https://maps." + host + "/", "https://" + host + ".example.net/",
                                      "https://" + host + "@elsewhere.example/"};
    for (const std::string& link : lookalikes) {
        Outcome outcome = Launch(link, "", {IDCANCEL});
        ASSERT_EQ(outcome.shown.size(), 1u) << link;
        EXPECT_EQ(outcome.shown[0].kind, "question") << link;
        EXPECT_EQ(outcome.nResult, SE_ERR_ACCESSDENIED) << link;
        EXPECT_TRUE(OpenedUrls().empty()) << link;
    }
}

TEST(WebLinksTest, AnAllowedHostIsRememberedInLowerCaseAndAskedAsWritten)
{
    Outcome first = Launch("https://Trails.Example.ORG/map?q=a%20b", "", {IDOK});
    ASSERT_EQ(first.shown.size(), 1u);
    EXPECT_EQ(first.shown[0].text, "Do you want to allow Quorvel to launch URLs from Trails.Example.ORG?");
    EXPECT_EQ(first.nResult, kOpened);
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://trails.example.org/map?q=a%20b"})
        << "an escape already in the link is kept as it is";
    EXPECT_EQ(GetSettingInt(_T("Whitelisted URLs"), _T("trails.example.org"), 0), 1);

    // The permission belongs to the host alone, so another scheme, path and spelling pass without
    // a question.
    Outcome again = Launch("http://TRAILS.example.org/other", "");
    EXPECT_TRUE(again.shown.empty());
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"http://trails.example.org/other"});

    // The allowed name stands before the "@", so it is only a user name, and the question must
    // name unknown.example.
    Outcome user = Launch("https://trails.example.org@unknown.example/", "", {IDCANCEL});
    ASSERT_EQ(user.shown.size(), 1u) << "the host is what follows the user name";
    EXPECT_EQ(user.shown[0].text, "Do you want to allow Quorvel to launch URLs from unknown.example?");
}

// These schemes get a notice with a number instead of a question, so the user has no way to allow
// them.
TEST(WebLinksTest, OtherSchemesAreRefusedWithTheirServiceNumber)
{
    struct Row
    {
        const char* link;
        const char* message;
    };
    const Row rows[] = {
        {"telnet://example.org", "Unsupported link type (4104)."},
        {"javascript:alert(1)", "Unsupported link type (4096)."},
    };
    for (const Row& row : rows) {
        Outcome outcome = Launch(row.link, "");
        EXPECT_EQ(outcome.nResult, SE_ERR_ACCESSDENIED) << row.link;
        ASSERT_EQ(outcome.shown.size(), 1u) << row.link;
        EXPECT_EQ(outcome.shown[0].kind, "information") << row.link;
        EXPECT_EQ(outcome.shown[0].text, row.message) << row.link;
        EXPECT_TRUE(OpenedUrls().empty()) << row.link;
    }
}

// The address reaches the desktop with its subject unchanged, and no host permission is needed.
TEST(WebLinksTest, AMailAddressOpensTheDesktopsMailProgramWithoutAQuestion)
{
    Outcome outcome = Launch("mailto:someone@example.org?subject=Trip", "");
    EXPECT_EQ(outcome.nResult, kOpened);
    EXPECT_TRUE(outcome.shown.empty());
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"mailto:someone@example.org?subject=Trip"});
}

// Unlike LaunchLink, ShellOpen asks for no permission: neither the folder nor the host was allowed
// before. It still escapes spaces in an address and still tells the user of a missing file.
TEST(ShellOpenTest, OpensWhatTheProgramNamesAndTellsAMissingFile)
{
    const std::string folder = fs::canonical(AfxTestFreshFolder()).string();
    CServicesTestApp& app = ServicesApp();
    EXPECT_EQ(ShellResultCode(app.ShellOpen(W(folder), SW_SHOW)), kOpened);
    EXPECT_EQ(OpenedPaths(), std::vector<std::string>{folder});
    EXPECT_EQ(ShellResultCode(app.ShellOpen(_T("https://example.org/a b"), SW_SHOW)), kOpened);
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://example.org/a%20b"});
    EXPECT_TRUE(app.shown.empty());

    EXPECT_EQ(ShellResultCode(app.ShellOpen(W(folder + "/gone.txt"), SW_SHOW)), SE_ERR_FNF);
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0].text, folder + "/gone.txt could not be found.");
}

} // namespace
