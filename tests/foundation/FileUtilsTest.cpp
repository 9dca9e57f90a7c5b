/*
 * Checks the file helpers against real files: binary reading and writing, existence tests,
 * temporary paths, the report of a failed open, and picture loading. Writers are compared with
 * literal bytes and readers are fed literal bytes, so a mistake shared by both sides cannot cancel
 * out; one round trip then joins them. The error report is watched at two levels: a fixture swaps
 * in a presenter that records the arguments, while a later test leaves the presenter unset and
 * answers the real dialog through a hook. The presenter belongs to CFileUtils rather than to a
 * test, so the fixture must clear it when it ends.
 */
#include "foundation/FileUtils.h"

#include "MessageLogFiles.h"
#include "TestFiles.h"
#include "afx/AfxDialog.h"
#include "afx/AfxFile.h"
#include "common/Utf8Text.h"
#include "gdiplus/Gdiplus.h"
#include "win/WinFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The bytes that one write leaves in a new file.
std::string BytesWrittenBy(const std::string& name, const std::function<void(CFile*)>& write)
{
    const std::string path = TestFilePath(name);
    {
        // The inner scope closes the file before it is read back, so everything written has
        // reached it.
        CFile file(ToCString(path), CFile::modeCreate | CFile::modeWrite);
        write(&file);
    }
    return AfxTestReadFile(path);
}

// One call of a writer and the exact bytes it must leave. The name also forms the file name, so it
// should differ from case to case.
struct BinaryWriteCase
{
    const char* name;
    std::function<void(CFile*)> write;
    std::string expected;
};

TEST(BinaryStream, WritersStoreLittleEndianBytes)
{
    // The two string formats count differently: the Unicode length is in bytes, so "abc" gives 6,
    // while the ANSI length is in characters and gives 3. U+1F600 takes two UTF-16 units but
    // becomes a single '?', hence length 1. An empty string is still four zero bytes. Integers too
    // wide for their field keep their low bits: 0x12345 is stored as 45 23. Expected values
    // containing zero bytes need an explicit size, as std::string would otherwise stop at the
    // first zero.
    const BinaryWriteCase cases[] = {
        {"unicode_abc", [](CFile* f) { CFileUtils::WriteUnicodeString(f, u"abc"); },
         std::string("\x06\0\0\0a\0b\0c\0", 10)},
        {"ansi_abc", [](CFile* f) { CFileUtils::WriteAnsiString(f, u"abc"); },
         std::string("\x03\0\0\0"
                     "abc",
                     7)},
        {"ansi_latin", [](CFile* f) { CFileUtils::WriteAnsiString(f, u"caf\u00E9"); },
         std::string("\x04\0\0\0"
                     "caf\xE9",
                     8)},
        {"ansi_beyond_bmp", [](CFile* f) { CFileUtils::WriteAnsiString(f, u"\U0001F600"); },
         std::string("\x01\0\0\0?", 5)},
        {"unicode_empty", [](CFile* f) { CFileUtils::WriteUnicodeString(f, u""); }, std::string(4, '\0')},
        {"ansi_empty", [](CFile* f) { CFileUtils::WriteAnsiString(f, u""); }, std::string(4, '\0')},
        {"byte_low_bits", [](CFile* f) { CFileUtils::WriteByte(f, 0x1FF); }, "\xFF"},
        {"int16_low_bits", [](CFile* f) { CFileUtils::WriteInt16(f, 0x12345); }, "\x45\x23"},
        {"int32_negative", [](CFile* f) { CFileUtils::WriteInt32(f, -2); }, "\xFE\xFF\xFF\xFF"},
        {"uint32", [](CFile* f) { CFileUtils::WriteUInt32(f, 0x89ABCDEFu); }, "\xEF\xCD\xAB\x89"},
        {"int64", [](CFile* f) { CFileUtils::WriteInt64(f, 0x0102030405060708LL); },
         "\x08\x07\x06\x05\x04\x03\x02\x01"},
        {"float_one", [](CFile* f) { CFileUtils::WriteFloat(f, 1.0f); }, std::string("\0\0\x80\x3F", 4)},
        {"double_minus_two", [](CFile* f) { CFileUtils::WriteDouble(f, -2.0); }, std::string("\0\0\0\0\0\0\0\xC0", 8)},
    };
    for (const BinaryWriteCase& c : cases)
        EXPECT_EQ(BytesWrittenBy(std::string("bin_") + c.name, c.write), c.expected) << c.name;
}

// A file of the given bytes, opened for reading.
class BinaryRead : public ::testing::Test
{
protected:
    // The file is named after the running test and the returned reference is m_file itself. A
    // second call in the same test reuses both, so m_file has to be closed in between.
    CFile& Open(const std::string& bytes)
    {
        const std::string path = WriteTestFile(
            std::string("binread_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin", bytes);
        m_file.Open(ToCString(path), CFile::modeRead);
        return m_file;
    }

    CFile m_file;
};

TEST_F(BinaryRead, FixedWidthValuesComeBackAndAShortReadFails)
{
    // The values lie back to back with no padding: 1 + 2 + 4 + 4 + 8 + 4 + 8 = 31 bytes, then 0x11
    // as the lone leftover. The reads below must keep this order and these widths.
    CFile& file = Open(std::string("\xFF\x45\x23\xFE\xFF\xFF\xFF\xEF\xCD\xAB\x89"
                                   "\x08\x07\x06\x05\x04\x03\x02\x01\0\0\x80\x3F\0\0\0\0\0\0\0\xC0\x11",
                                   32));
    BYTE b = 0;
    short s = 0;
    int i = 0;
    DWORD u = 0;
    LONGLONG l = 0;
    float f = 0;
    double d = 0;
    ASSERT_TRUE(CFileUtils::ReadByte(&file, &b));
    ASSERT_TRUE(CFileUtils::ReadInt16(&file, &s));
    ASSERT_TRUE(CFileUtils::ReadInt32(&file, &i));
    ASSERT_TRUE(CFileUtils::ReadUInt32(&file, &u));
    ASSERT_TRUE(CFileUtils::ReadInt64(&file, &l));
    ASSERT_TRUE(CFileUtils::ReadFloat(&file, &f));
    ASSERT_TRUE(CFileUtils::ReadDouble(&file, &d));
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(s, 0x2345);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x89ABCDEFu);
    EXPECT_EQ(l, 0x0102030405060708LL);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, -2.0);

    // One byte is left: a 32-bit read fails and overwrites only that byte.
    int partial = 0x7F7F7F7F;
    EXPECT_FALSE(CFileUtils::ReadInt32(&file, &partial));
    // The leftover 0x11 lands in the lowest byte, and the 0x7F filler shows the other three
    // untouched. After a failed read the variable may therefore hold a mix of old and new bytes.
    EXPECT_EQ(partial, 0x7F7F7F11);
    EXPECT_FALSE(CFileUtils::ReadByte(&file, &b));
}

TEST_F(BinaryRead, UnicodeStringsAreCutAtAnOddByteAndAnEmbeddedZero)
{
    // Five records. The first counts 5 bytes, two whole characters and half of a third, which is
    // dropped. The second counts 6 bytes but its text ends at the zero after "x". In both cases
    // all counted bytes are consumed, or the next length would be read from the wrong place.
    CFile& file = Open(std::string("\x05\0\0\0a\0b\0c"
                                   "\x06\0\0\0x\0\0\0y\0"
                                   "\0\0\0\0"
                                   "\xFF\xFF\xFF\xFF"
                                   "\x02\0\0\0z\0",
                                   33));
    CString text = u"stale";
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_EQ(U8(text), "ab");
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_EQ(U8(text), "x");
    text = u"stale";
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_TRUE(text.IsEmpty());
    text = u"stale";
    // A length of FF FF FF FF counts as an empty string and succeeds, taking only its own four
    // bytes, so "z" follows correctly. The ANSI reader refuses the same length.
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_EQ(U8(text), "z");
    // The file ends where the next length would be.
    text = u"stale";
    EXPECT_FALSE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(BinaryRead, UnicodeCountsBeyondTheLimitOrTheFileFail)
{
    // All 80,000 bytes are present, so the failure can only come from the limit and not from a
    // short file.
    std::string bytes("\x80\x38\x01\0", 4); // 80,000
    bytes += std::string(80000, 'a');
    CFile& file = Open(bytes);
    CString text = u"stale";
    EXPECT_FALSE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_TRUE(text.IsEmpty());

    m_file.Close();
    // The length promises 8 bytes but only 4 follow. The half that was there is not handed out:
    // the text comes back empty.
    CFile& shortFile = Open(std::string("\x08\0\0\0a\0b\0", 8));
    text = u"stale";
    EXPECT_FALSE(CFileUtils::ReadUnicodeString(&shortFile, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(BinaryRead, TheLongestUnicodeStringIsRead)
{
    // The largest accepted count, one below the refused 80,000. It is odd: 39,999 characters take
    // 79,998 bytes, and the final 'r' is half a character that gets dropped.
    std::string bytes("\x7F\x38\x01\0", 4); // 79,999
    for (int i = 0; i < 39999; ++i)
        bytes += std::string("q\0", 2);
    bytes += 'r';
    CFile& file = Open(bytes);
    CString text;
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_EQ(text.GetLength(), 39999);
}

TEST_F(BinaryRead, AnsiStringsNeverWriteBeyondTheCallersBuffer)
{
    CFile& file = Open(std::string("\x03\0\0\0"
                                   "abc"
                                   "\x07\0\0\0"
                                   "toolong"
                                   "\xFF\xFF\xFF\xFF"
                                   "\x05\0\0\0"
                                   "ab",
                                   29));
    // The array is larger than the size passed to the reader, so that a write past byte 7 hits a
    // 'Z' and is seen instead of damaging unrelated memory.
    char guarded[16];
    std::memset(guarded, 'Z', sizeof(guarded));
    char* buffer = guarded; // the caller's buffer is the first 7 bytes
    ASSERT_TRUE(CFileUtils::ReadAnsiString(&file, buffer, 7));
    EXPECT_STREQ(buffer, "abc");

    // 7 characters and the terminator need 8 bytes.
    EXPECT_FALSE(CFileUtils::ReadAnsiString(&file, buffer, 7));
    // The refused text leaves an empty, terminated string, so no trace of "abc" or a part of
    // "toolong" remains.
    EXPECT_STREQ(buffer, "");
    for (size_t i = 7; i < sizeof(guarded); ++i)
        EXPECT_EQ(guarded[i], 'Z') << i;

    // Goes to the third record: 7 bytes of the first, then the length (4) and text (7) of the
    // second. This way the test does not depend on where a refused read leaves the file.
    file.Seek(7 + 4 + 7, CFile::begin);
    EXPECT_FALSE(CFileUtils::ReadAnsiString(&file, buffer, 7)); // negative length
    char wide[4000];
    // No seek is needed here: the refused negative length took just its own four bytes, so the
    // next length, 5, is read from the right place.
    EXPECT_FALSE(CFileUtils::ReadAnsiString(&file, wide)); // the file ends inside the text
    EXPECT_STREQ(wide, "");
    EXPECT_FALSE(CFileUtils::ReadAnsiString(&file, wide)); // and then inside the length
}

TEST(BinaryStream, AnsiTextRoundTripsThroughTheCodePage)
{
    const std::string path = TestFilePath("ansi_roundtrip.bin");
    {
        CFile file(ToCString(path), CFile::modeCreate | CFile::modeWrite);
        // The euro sign and the accented letter each have a place in the code page and survive.
        // The emoji has none, so it goes through the Unicode writer.
        CFileUtils::WriteAnsiString(&file, u"Caf\u00E9 \u20AC");
        CFileUtils::WriteUnicodeString(&file, u"\u00FCber \U0001F600");
    }
    CFile file(ToCString(path), CFile::modeRead);
    char buffer[4000];
    ASSERT_TRUE(CFileUtils::ReadAnsiString(&file, buffer));
    EXPECT_EQ(U8(AfxAnsiToString(buffer)), "Caf\xC3\xA9 \xE2\x82\xAC");
    CString text;
    ASSERT_TRUE(CFileUtils::ReadUnicodeString(&file, text));
    EXPECT_EQ(std::u16string(text.View()), u"\u00FCber \U0001F600");
}

TEST(FileChecks, ExistenceCoversFilesAndFolders)
{
    const std::string file = WriteTestFile("exists.txt", "x");
    const std::string folder = TestFilePath("exists folder");
    std::filesystem::create_directories(folder);
    const struct
    {
        std::string path;
        bool exists;
    } cases[] = {
        {file, true},
        {folder, true},
        {TestFilePath("missing.txt"), false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Neither check tells a file from a folder: FileExists is true for a folder and
        // FolderExists is true for a file. A caller that needs the kind must find it out in
        // another way. An empty path counts as missing.
        EXPECT_EQ(CFileUtils::FileExists(ToCString(c.path)), c.exists) << c.path;
        EXPECT_EQ(CFileUtils::FolderExists(ToCString(c.path)), c.exists) << c.path;
        EXPECT_EQ(CFileUtils::PathIsMissing(ToCString(c.path)), !c.exists) << c.path;
    }
}

TEST(TempFiles, PathsLieInThePrivateFolderAndAnOldFileGoesOnlyWhenAsked)
{
    TCHAR folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(MAX_PATH, folder), 0u);

    // The name is used as given, not made unique, so repeated calls return the same path. The
    // second argument asks for an existing file there to be deleted, and asking is harmless when
    // there is none.
    const CString path = CFileUtils::GetTempFilePath(u"clip.gpx", false);
    EXPECT_EQ(U8(path), U8(CString(folder)) + "clip.gpx");
    EXPECT_FALSE(CFileUtils::FileExists(path));
    EXPECT_EQ(CFileUtils::GetTempFilePath(u"clip.gpx", true), path);

    {
        // The unnamed CFile is destroyed at the end of this statement, so the file is closed
        // before the calls below look at it or delete it.
        CFile(path, CFile::modeCreate | CFile::modeWrite).Write("old", 3);
    }
    EXPECT_EQ(CFileUtils::GetTempFilePath(u"clip.gpx", false), path);
    EXPECT_TRUE(CFileUtils::FileExists(path));
    EXPECT_EQ(CFileUtils::GetTempFilePath(u"clip.gpx", true), path);
    EXPECT_FALSE(CFileUtils::FileExists(path));
}

// What the presenter was given for one error box, with the texts in UTF-8 for easy comparison.
struct ShownBox
{
    UINT nTitleID;
    std::string message;
    std::string helpPage;
    bool bOfferRetry;
};

// Records the error boxes instead of showing them, answering Retry as told.
class OpenFileReportErrorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda captures the fixture, so it must not outlive it; TearDown removes it. It
        // reads pressRetry when a box is shown, which lets a test set the answer after SetUp.
        CFileUtils::SetErrorBoxPresenter(
            [this](UINT nTitleID, const CString& strMessage, const CString& strHelpPage, bool bOfferRetry) {
                shown.push_back({nTitleID, U8(strMessage), U8(strHelpPage), bOfferRetry});
                return pressRetry;
            });
    }
    void TearDown() override { CFileUtils::SetErrorBoxPresenter(nullptr); }

    std::vector<ShownBox> shown;
    bool pressRetry = false;
};

TEST_F(OpenFileReportErrorTest, AFileThatOpensShowsNothing)
{
    const std::string path = WriteTestFile("import me.gpx", "<gpx/>");
    CFile reader;
    bool retry = true;
    CString error = u"untouched";
    ASSERT_TRUE(CFileUtils::OpenFileReportError(reader, ToCString(path), false, &retry, error));
    char bytes[6];
    EXPECT_EQ(reader.Read(bytes, 6), 6u);
    reader.Close();

    CFile writer;
    // Opening for writing empties the existing file at once, even though nothing is written before
    // Close.
    ASSERT_TRUE(CFileUtils::OpenFileReportError(writer, ToCString(path), true, nullptr, error));
    writer.Close();
    EXPECT_EQ(AfxTestReadFile(path), "");
    EXPECT_TRUE(shown.empty());
    // Success leaves the retry flag as it was, here still true. A caller must look at the return
    // value first, or a loop on the flag would never end.
    EXPECT_TRUE(retry);
    EXPECT_EQ(U8(error), "untouched");
}

TEST_F(OpenFileReportErrorTest, AMissingImportFileIsExplainedAndMayBeRetried)
{
    const std::string path = TestFilePath("folder/missing.gpx");
    CFile file;
    bool retry = true;
    // The retry flag works both ways: on entry it asks for a Retry button, on return after a
    // failure it tells whether Retry was chosen.
    pressRetry = true;
    CString error;
    EXPECT_FALSE(CFileUtils::OpenFileReportError(file, ToCString(path), false, &retry, error));
    EXPECT_TRUE(retry);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].nTitleID, 2026u);
    EXPECT_TRUE(shown[0].bOfferRetry);
    EXPECT_EQ(shown[0].message, U8(error));
    // The folder is missing too, hence error 3 and not 2. This cause has no hint, which leaves the
    // empty line in the middle.
    EXPECT_EQ(shown[0].message, "Could not import " + path + ".\r\n\r\nThe path could not be found. (Error 3).");
    // With no hint, the page's message is the system's reason. The file parameter carries the bare
    // name without its folder.
    EXPECT_EQ(shown[0].helpPage,
              "err-import-file.asp?type=err&err=3&message=The path could not be found.&file=missing.gpx");

    // Without a retry flag, or with it clear, the box offers Cancel only.
    EXPECT_FALSE(CFileUtils::OpenFileReportError(file, ToCString(path), false, nullptr, error));
    retry = false;
    EXPECT_FALSE(CFileUtils::OpenFileReportError(file, ToCString(path), false, &retry, error));
    EXPECT_FALSE(retry);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[1].bOfferRetry);
    EXPECT_FALSE(shown[2].bOfferRetry);
}

TEST_F(OpenFileReportErrorTest, AReadOnlyExportFileGetsTheAccessDeniedHint)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may write any file";
    const std::string path = WriteTestFile("read only.gpx", "keep");
    ASSERT_TRUE(SetFileAttributes(ToCString(path), FILE_ATTRIBUTE_READONLY));
    CFile file;
    CString error;
    EXPECT_FALSE(CFileUtils::OpenFileReportError(file, ToCString(path), true, nullptr, error));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].nTitleID, 2652u);
    EXPECT_EQ(shown[0].message, "Could not export " + path +
                                    ".\r\nClose the file in any open programs, and make sure the file is not "
                                    "marked Read-only.\r\nAccess was denied. (Error 5).");
    EXPECT_EQ(shown[0].helpPage, "err-export-file.asp?type=err&err=5&message=Close the file in any open programs, "
                                 "and make sure the file is not marked Read-only.&file=read only.gpx");
    // The refused open happens before any truncation, so the old content survives.
    EXPECT_EQ(AfxTestReadFile(path), "keep");
}

// The program's own box, as the user meets it: answered through the modal dialog hook.
struct ProgramBox
{
    UINT nTemplate = 0;
    std::string title;
    std::string text;
    bool bRetryButton = false;
    bool bHelpButton = false;
};
// Shared by AnswerProgramBox, which appends a box and reads the wanted answer, and the test that
// installs it, which resets both before each case.
std::vector<ProgramBox> g_programBoxes;
bool g_bPressRetry = false;

// Stands in for the user while the dialog is up. Everything is read from the controls before the
// command is sent, because that command ends the dialog.
void AnswerProgramBox(CDialog& dlg)
{
    ProgramBox box;
    box.nTemplate = dlg.m_nIDTemplate;
    CString strText;
    dlg.GetWindowText(strText);
    box.title = U8(strText);
    dlg.GetDlgItemText(1568, strText);
    box.text = U8(strText);
    CString strButton;
    // Without an IDOK button the text stays empty and the box counts as having no Retry.
    if (CWnd* pFirst = dlg.GetDlgItem(IDOK))
        pFirst->GetWindowText(strButton);
    box.bRetryButton = strButton == u"Retry";
    box.bHelpButton = dlg.GetDlgItem(57670) != nullptr;
    g_programBoxes.push_back(box);
    // Retry is pressed only if the box has it. Otherwise the answer is Cancel, so a case may ask
    // for Retry on a box that does not offer it.
    dlg.SendMessage(WM_COMMAND, g_bPressRetry && box.bRetryButton ? IDOK : IDCANCEL, 0);
}

TEST(OpenFileErrorBox, WithoutAPresenterTheProgramsBoxShowsTheReasonAndOffersRetryWhenAsked)
{
    ScopedMessageLog log("program-box");
    const AfxModalDialogHook previous = AfxSetModalDialogHook(AnswerProgramBox);
    const std::string missing = TestFilePath("absent.gpx");
    // The third and fourth cases want Retry pressed but enter with the flag clear: they must get
    // the template without that button, 3022, and the flag must stay false.
    const struct
    {
        const char* what;
        bool bForWriting;
        bool bRetryFlag; // given and set on entry
        bool bPressRetry;
        UINT nTemplate;
        const char* title;
        bool bRetried;
    } cases[] = {
        {"Retry pressed", false, true, true, 3021, "Import File Error", true},
        {"Cancel pressed", false, true, false, 3021, "Import File Error", false},
        {"no Retry asked for", false, false, true, 3022, "Import File Error", false},
        {"an export", true, false, true, 3022, "Export File Error", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_programBoxes.clear();
        g_bPressRetry = c.bPressRetry;
        // The export case relies on a missing folder, since a missing file alone is something an
        // open for writing may simply create.
        const std::string path = c.bForWriting ? TestFilePath("no folder/out.gpx") : missing;
        CFile file;
        bool retry = c.bRetryFlag;
        CString error;
        EXPECT_FALSE(CFileUtils::OpenFileReportError(file, ToCString(path), c.bForWriting, &retry, error));
        EXPECT_EQ(retry, c.bRetried);
        ASSERT_EQ(g_programBoxes.size(), 1u);
        const ProgramBox& box = g_programBoxes[0];
        EXPECT_EQ(box.nTemplate, c.nTemplate);
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.bRetryButton, c.nTemplate == 3021);
        EXPECT_TRUE(box.bHelpButton);
        // rfind with position 0 tests for a prefix: the box has to begin with the returned error
        // text but may add to it.
        EXPECT_EQ(box.text.rfind(U8(error), 0), 0u) << box.text;
        EXPECT_NE(box.text.find(c.bForWriting ? "Could not export " : "Could not import "), std::string::npos);
    }
    // The reason also stays in the message log.
    EXPECT_NE(log.Text().find(u"Could not import "), std::u16string::npos);
    AfxSetModalDialogHook(previous);
}

TEST(OpenFileErrorText, TheCauseChoosesTheHintAndTheDirectionThePage)
{
    const std::string accessHint =
        "Close the file in any open programs, and make sure the file is not marked Read-only.";
    const std::string sharingHint = "Close the file in the other program before importing.";
    // The text is built from three lines: what failed, the hint, the system's reason. The query's
    // err is the exception's cause, not the system code: a sharing violation gives err=11 there
    // and "(Error 32)" in the text. For the other two causes both numbers are equal. The query's
    // message is the hint if there is one, otherwise the reason.
    const struct
    {
        int cause;
        LONG osError;
        bool forWriting;
        std::string text;
        std::string query;
    } cases[] = {
        {CFileException::accessDenied, ERROR_ACCESS_DENIED, false,
         "Could not import /data/a.gpx.\r\n" + accessHint + "\r\nAccess was denied. (Error 5).",
         "err-import-file.asp?type=err&err=5&message=" + accessHint + "&file=a.gpx"},
        {CFileException::sharingViolation, ERROR_SHARING_VIOLATION, true,
         "Could not export /data/a.gpx.\r\n" + sharingHint + "\r\n",
         "err-export-file.asp?type=err&err=11&message=" + sharingHint + "&file=a.gpx"},
        {CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, false,
         "Could not import /data/a.gpx.\r\n\r\nThe file could not be found. (Error 2).",
         "err-import-file.asp?type=err&err=2&message=The file could not be found.&file=a.gpx"},
    };
    for (const auto& c : cases) {
        const CFileException error(c.cause, c.osError, u"/data/a.gpx");
        CString text, query;
        CFileUtils::FormatOpenFileError(error, u"/data/a.gpx", c.forWriting, text, query);
        EXPECT_EQ(U8(query), c.query);
        // The system's own text of a sharing violation is whatever it is; the rest is ours.
        EXPECT_EQ(U8(text).substr(0, c.text.size()), c.text);
        if (c.cause == CFileException::sharingViolation) {
            EXPECT_NE(U8(text).find("(Error 32)."), std::string::npos);
        }
    }
}

} // namespace

namespace {

// True when some descriptor of this process is open on the file.
bool ProcessHoldsOpen(const std::string& path)
{
    // The links under /proc/self/fd show resolved paths, so the given path is resolved too before
    // comparing. canonical throws if the file does not exist, so call this while it is still
    // there.
    const std::filesystem::path target = std::filesystem::canonical(path);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code form keeps a descriptor that closes during the listing from throwing.
        // Links to pipes or sockets simply match nothing.
        const std::filesystem::path linked = std::filesystem::read_symlink(entry.path(), error);
        if (!error && linked == target)
            return true;
    }
    return false;
}

std::string FixtureBytes(const std::string& name)
{
    return AfxTestReadFile(std::string(QUORVEL_FIXTURES_DIR) + "/" + name);
}

} // namespace

TEST(LoadBitmapFromFile, APictureComesBackWithItsPixelsAndTheFileIsLetGo)
{
    // Works on a copy, because the test deletes the file later and the fixture must stay.
    const std::string path = WriteTestFile("red8.png", FixtureBytes("drawsymbol/red8.png"));
    // The caller owns the returned bitmap, here through the unique_ptr.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(CFileUtils::LoadBitmapFromFile(ToCString(path)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 8u);
    EXPECT_EQ(bitmap->GetHeight(), 8u);
    Gdiplus::Color color;
    // Pixel (7, 7) is the last one of the 8 by 8 picture, so the decoding has to reach the end.
    ASSERT_EQ(bitmap->GetPixel(7, 7, &color), Gdiplus::Ok);
    EXPECT_EQ(color.GetR(), 255);
    EXPECT_EQ(color.GetG(), 0);
    EXPECT_EQ(color.GetB(), 0);
    EXPECT_FALSE(ProcessHoldsOpen(path));
    // The bitmap keeps its pixels after the file is gone.
    std::filesystem::remove(path);
    ASSERT_EQ(bitmap->GetPixel(0, 0, &color), Gdiplus::Ok);
    EXPECT_EQ(color.GetR(), 255);
}

TEST(LoadBitmapFromFile, WhatIsNoReadablePictureGivesNone)
{
    const std::string png = FixtureBytes("drawsymbol/red8.png");
    // The cut-off case keeps 30 bytes: the 8-byte PNG signature and most of the header chunk,
    // which runs to byte 33. The size is thus already readable, but no pixel data follows.
    const struct
    {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing file", TestFilePath("no-such-picture.png")},
        {"empty path", ""},
        {"folder", AfxTestTempDir()},
        {"text file", WriteTestFile("not-a-picture.png", "just some text\n")},
        {"cut-off picture", WriteTestFile("cut-off.png", png.substr(0, 30))},
        {"empty file", WriteTestFile("empty.png", "")},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Gdiplus::Bitmap> bitmap(CFileUtils::LoadBitmapFromFile(ToCString(c.path)));
        // Failure has to be a null pointer; a bitmap object that merely carries an error status
        // would not pass.
        EXPECT_EQ(bitmap, nullptr) << c.what;
    }
}
