// Replacing a file's content: only a complete new content takes the target's place, and a
// failure of any kind leaves the target and its folder as they were.

#include "foundation/FileReplace.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// A set makes the comparison independent of the order in which the folder is listed. Comparing the
// whole listing, not just the target, is what exposes a temporary file left behind.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Writes the content to the temporary file before it returns bSucceed, so false stands for a
// writer that fails with bytes already on disk, not for one that never started.
EFileReplaceResult Replace(const std::string& target, const std::string& content, bool bSucceed, DWORD& dwError)
{
    return ReplaceFileContents(
        AfxUtf8ToString(target),
        [&](const CString& strTemporary) {
            AfxTestWriteFile(AfxStringToUtf8(strTemporary), content);
            return bSucceed;
        },
        dwError);
}

TEST(FileReplace, OnlyACompleteContentReplacesTheTarget)
{
    const std::string folder = AfxTestFreshFolder();
    const std::string target = folder + "/data.gpx";
    AfxTestWriteFile(target, "old");
    DWORD dwError = 0;

    EXPECT_EQ(Replace(target, "half", false, dwError), EFileReplaceResult::NotWritten);
    EXPECT_EQ(AfxTestReadFile(target), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"data.gpx"});

    // The flag is needed because a swallowed exception would otherwise go unnoticed: the target
    // and the listing would look the same.
    bool bThrown = false;
    try {
        ReplaceFileContents(
            AfxUtf8ToString(target),
            [](const CString& strTemporary) -> bool {
                AfxTestWriteFile(AfxStringToUtf8(strTemporary), "half");
                throw 7;
            },
            dwError);
    } catch (int) {
        bThrown = true;
    }
    EXPECT_TRUE(bThrown) << "the writer's exception passes on";
    EXPECT_EQ(AfxTestReadFile(target), "old");
    EXPECT_EQ(Names(folder), std::set<std::string>{"data.gpx"});

    // Runs on the same target after both failures, so it also shows that neither leaves anything
    // that blocks a later replacement.
    EXPECT_EQ(Replace(target, "new", true, dwError), EFileReplaceResult::Replaced);
    EXPECT_EQ(AfxTestReadFile(target), "new");
    EXPECT_EQ(Names(folder), std::set<std::string>{"data.gpx"});
}

TEST(FileReplace, ANewFileGetsTheModeOfAnyNewFile)
{
    const std::string folder = AfxTestFreshFolder();
    // An ordinarily written file supplies the expected mode, which depends on the process's umask
    // and so cannot be a constant. A temporary file's tighter mode carried over to the target
    // would show here.
    AfxTestWriteFile(folder + "/plain", "x");
    DWORD dwError = 0;
    ASSERT_EQ(Replace(folder + "/new.gpx", "new", true, dwError), EFileReplaceResult::Replaced);
    EXPECT_EQ(AfxTestReadFile(folder + "/new.gpx"), "new");
    EXPECT_EQ(fs::status(folder + "/new.gpx").permissions(), fs::status(folder + "/plain").permissions());
}

TEST(FileReplace, WhatCannotBeReplacedIsRefusedBeforeWriting)
{
    const std::string folder = AfxTestFreshFolder();
    fs::create_directory(folder + "/folder.gpx");
    bool bCalled = false;
    DWORD dwError = 0;
    EXPECT_EQ(ReplaceFileContents(
                  AfxUtf8ToString(folder + "/folder.gpx"),
                  [&](const CString&) {
                      bCalled = true;
                      return true;
                  },
                  dwError),
              EFileReplaceResult::NotCreated);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(bCalled);
    EXPECT_TRUE(fs::is_directory(folder + "/folder.gpx"));

    // The missing parent folder is not created on the way: the listing below still holds only
    // folder.gpx.
    EXPECT_EQ(Replace(folder + "/missing/data.gpx", "new", true, dwError), EFileReplaceResult::NotCreated);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(Names(folder), std::set<std::string>{"folder.gpx"});
}

TEST(FileReplace, ALinkThatLeadsNowhereGetsItsFileMade)
{
    const std::string folder = AfxTestFreshFolder();
    fs::create_directory(folder + "/real");
    // The relative link is resolved from its own folder, so it points to real/data.gpx, which does
    // not exist yet.
    fs::create_symlink("real/data.gpx", folder + "/link.gpx");
    DWORD dwError = 0;
    ASSERT_EQ(Replace(folder + "/link.gpx", "new", true, dwError), EFileReplaceResult::Replaced);
    // is_symlink looks at the link itself, so this fails if the new file took the link's place
    // instead of going where it leads.
    EXPECT_TRUE(fs::is_symlink(folder + "/link.gpx"));
    EXPECT_EQ(AfxTestReadFile(folder + "/real/data.gpx"), "new");
}

} // namespace
