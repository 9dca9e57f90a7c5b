/*
 * Exercises the message log at two levels. The fixture tests call OpenMessageLog in a fresh data
 * home and examine the file it makes: its name, its header, and what happens when its folder
 * cannot be made. The writer tests skip that step; most aim the writers at a ready-made log and
 * compare its decoded text. Both share one global, the current log path: an empty path turns
 * logging off, and each test puts back the path it found.
 */
#include "foundation/Errors.h"

#include "MessageLogFiles.h"
#include "shell/SolvantricApp.h"
#include "win/WinError.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

std::u16string U16(const CString& text)
{
    return std::u16string(text.View());
}

// directory_iterator leaves the order of the entries open, so callers use just the count or a
// folder's only file.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    return files;
}

// The log started by OpenMessageLog lives under the data home of the test; each of these
// tests gets a data home of its own so that it sees only its own logs.
class OpenedLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedPath = GetMessageLogPath();
        m_savedDataHome = std::getenv("XDG_DATA_HOME");
        dataHome = AfxTestFreshFolder("data-");
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        // With no path set the log is off, so a path found later in a test must come from
        // OpenMessageLog.
        SetMessageLogPath(CString());
        app.m_strProgramName = _T("Quorvel");
        app.m_strSupportPage = _T("https://support.example/quorvel");
        g_pApp = &app;
    }
    void TearDown() override
    {
        // The application object dies with the fixture, so the global pointer must not outlive it.
        g_pApp = nullptr;
        setenv("XDG_DATA_HOME", m_savedDataHome.c_str(), 1);
        SetMessageLogPath(m_savedPath);
    }

    std::string LogFolder() const { return dataHome + "/Solvantric/Error Logs"; }

    CSolvantricApp app;
    std::string dataHome;

private:
    CString m_savedPath;
    std::string m_savedDataHome;
};

TEST_F(OpenedLogTest, StartsTheRunsLogWithItsHeader)
{
    OpenMessageLog(_T("Quorvel"));

    const std::vector<std::string> files = FilesIn(LogFolder());
    ASSERT_EQ(files.size(), 1u);
    const std::string path = files[0];
    EXPECT_EQ(AfxUtf8ToString(path), GetMessageLogPath());
    EXPECT_EQ(app.m_strMessageLogPath, GetMessageLogPath());

    // FF FE is the UTF-16 byte-order mark for low byte first. ReadUtf16LogFile below returns an
    // empty text without it.
    const std::string bytes = AfxTestReadFile(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);

    const std::u16string text = ReadUtf16LogFile(path);
    const size_t firstEnd = text.find(u"\r\n");
    ASSERT_NE(firstEnd, std::u16string::npos);
    const std::u16string timeText = text.substr(0, firstEnd);
    EXPECT_NE(timeText.find(u' '), std::u16string::npos) << "date, a blank, then the time";

    // The file is named after the time line with "/", ":" and blanks made "_".
    std::u16string nameTime = timeText;
    // A time line of 1/2/2024 10:05:03, for example, would become 1_2_2024_10_05_03.
    for (char16_t& ch : nameTime) {
        if (ch == u'/' || ch == u':' || ch == u' ')
            ch = u'_';
    }
    EXPECT_EQ(std::filesystem::path(path).filename().u16string(), u"Quorvel_Message_Log_" + nameTime + u".txt");

    // Adding 2 steps over the CR LF of the time line. Comparing all the rest also proves that
    // nothing follows the two blank lines at the end.
    EXPECT_EQ(text.substr(firstEnd + 2),
              u"Quorvel Message Log\r\n"
              u"This file is automatically created when Quorvel runs.\r\n"
              u"If you experience errors with this program,\r\n"
              u"please visit our website at https://support.example/quorvel to report the problem.\r\n\r\n\r\n");
}

TEST_F(OpenedLogTest, ASecondRunNeverReplacesTheFirstRunsLog)
{
    OpenMessageLog(_T("Quorvel"));
    const CString strFirst = GetMessageLogPath();
    LogMessage(_T("first run"));
    // Read before the second start, so that the later comparison catches a first log that was
    // either overwritten or added to.
    const std::u16string firstText = ReadUtf16LogFile(AfxStringToUtf8(strFirst));

    // Started within the same second the second log would get the same name.
    OpenMessageLog(_T("Quorvel"));
    const CString strSecond = GetMessageLogPath();

    EXPECT_NE(strFirst, strSecond);
    EXPECT_EQ(ReadUtf16LogFile(AfxStringToUtf8(strFirst)), firstText);
    EXPECT_EQ(FilesIn(LogFolder()).size(), 2u);
    EXPECT_EQ(ReadUtf16LogFile(AfxStringToUtf8(strSecond)).find(u"first run"), std::u16string::npos);
}

TEST_F(OpenedLogTest, AFolderThatCannotBeMadeLeavesTheLogOff)
{
    // A file where the maker's folder should be, so the log folder cannot be made in it.
    AfxTestWriteFile(dataHome + "/Solvantric", "not a folder");
    CString strShown;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        strShown = strMessage;
        return false;
    });

    OpenMessageLog(_T("Quorvel"));
    // The lambda refers to the local strShown, so it must be taken out before this test ends.
    SetErrorReportPresenter(previous);

    EXPECT_TRUE(GetMessageLogPath().IsEmpty());
    EXPECT_FALSE(LogMessage(_T("lost")));
    const CString strExpectedStart = _T("A program error occurred in ");
    EXPECT_EQ(strShown.Find(strExpectedStart), 0) << AfxStringToUtf8(strShown);
    const CString strExpectedDetails =
        AfxUtf8ToString("Errors, line 99 Failed to create directory " + dataHome + "/Solvantric/Error Logs. Error ");
    // The message must begin with the first text, but the details may stand anywhere in it. What
    // follows "Error " is not compared.
    EXPECT_GE(strShown.Find(strExpectedDetails), 0) << AfxStringToUtf8(strShown);
}

TEST(MessageLogWriters, WriteNothingBeforeTheLogIsStarted)
{
    const CString strSaved = GetMessageLogPath();
    SetMessageLogPath(CString());

    EXPECT_FALSE(LogMessage(_T("a")));
    EXPECT_FALSE(LogText(_T("a")));
    EXPECT_FALSE(LogValue(_T("a"), 1));
    EXPECT_FALSE(LogValueA("a", 1));
    EXPECT_FALSE(LogValueDouble("a", 1.0));
    EXPECT_TRUE(ReadMessageLog().IsEmpty());

    // The EXPECT checks above let the test run on after a failure, so this line is still reached
    // and later tests get their log path back.
    SetMessageLogPath(strSaved);
}

TEST(MessageLogWriters, AppendTheirLineForms)
{
    const CString strAccessDenied = GetWindowsErrorText(ERROR_ACCESS_DENIED);
    struct Row
    {
        const char* name;
        std::function<bool()> write;
        std::u16string appended;
    };
    // 255 is FF in hex, and 4294967295 has the same 32 bits as -1, hence the signed number beside
    // #FFFFFFFF. The percent row shows that a message is not used as a format.
    const Row rows[] = {
        {"message", [] { return LogMessage(_T("def")); }, u"def\r\n"},
        {"text without line end", [] { return LogText(_T("abc")); }, u"abc"},
        {"value", [] { return LogValue(_T("Count"), 255); }, u"Msg: Count 255 (#FF)\r\n"},
        {"value printed signed", [] { return LogValue(_T("Count"), 4294967295u); }, u"Msg: Count -1 (#FFFFFFFF)\r\n"},
        {"percent signs stay", [] { return LogMessage(_T("100%d done %s")); }, u"100%d done %s\r\n"},
        {"narrow text from the ANSI code page", [] { return LogValueA("Caf\xE9", 3); }, u"Msg: Caf\u00E9 3 (#3)\r\n"},
        {"double", [] { return LogValueDouble("Speed", 1.5); }, u"Msg: Speed 1.500000\r\n"},
        {"characters beyond the BMP", [] { return LogMessage(_T("\U0001F600")); }, u"\U0001F600\r\n"},
    };
    for (const Row& row : rows) {
        // The pointer difference is the row's index, so the logs are named forms-0, forms-1 and so
        // on. With a new log for each row, Text() holds that row's output alone.
        ScopedMessageLog log(std::string("forms-") + std::to_string(&row - rows));
        EXPECT_TRUE(row.write()) << row.name;
        EXPECT_EQ(log.Text(), row.appended) << row.name;
    }

    ScopedMessageLog log("forms-windows-error");
    LogWindowsError(0);
    EXPECT_EQ(log.Text(), u"") << "no line for error 0";
    LogWindowsError(ERROR_ACCESS_DENIED);
    // Without this check an empty system text would let the next comparison pass.
    EXPECT_FALSE(strAccessDenied.IsEmpty());
    EXPECT_EQ(log.Text(), u"Msg: " + U16(strAccessDenied) + u" 5 (#5)\r\n");
}

TEST(MessageLogWriters, TextAndMessageMakeOneLine)
{
    ScopedMessageLog log("one-line");
    // LogText adds no line end, so LogMessage continues the same line and ends it.
    LogText(_T("abc"));
    LogMessage(_T("def"));
    EXPECT_EQ(log.Text(), u"abcdef\r\n");
}

TEST(MessageLogWriters, TheLogReadsBackLineByLine)
{
    ScopedMessageLog log("read-back");
    LogMessage(_T("first \u00E9"));
    LogValue(_T("Count"), 2);
    LogMessage(_T("\U0001F600 last"));

    EXPECT_EQ(U16(ReadMessageLog()), u"first \u00E9\r\nMsg: Count 2 (#2)\r\n\U0001F600 last\r\n");
    const std::string bytes = AfxTestReadFile(log.path);
    // Offset 2 skips the mark. The explicit length 4 keeps the zero bytes; without it the expected
    // string would end at the first one.
    EXPECT_EQ(bytes.substr(2, 4), std::string("f\0i\0", 4)) << "two bytes a character, low byte first";
}

TEST(MessageLogWriters, LinesOfTwoThreadsNeverMix)
{
    ScopedMessageLog log("threads");
    // Lines of one repeated letter show any interleaving, because a torn line is neither all a nor
    // all b. The two threads write 600 lines of 302 characters, line ends included, which gives
    // them many chances to meet.
    const CString strA(CString(_T('a'), 300));
    const CString strB(CString(_T('b'), 300));
    const int nLines = 300;
    auto writer = [nLines](const CString& line) {
        for (int i = 0; i < nLines; ++i)
            LogMessage(line);
    };
    std::thread first(writer, strA);
    std::thread second(writer, strB);
    // Both writers must be done before the file is read, or the counts would fall short.
    first.join();
    second.join();

    const std::u16string text = log.Text();
    int nA = 0;
    int nB = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u"\r\n", start);
        ASSERT_NE(end, std::u16string::npos);
        const std::u16string line = text.substr(start, end - start);
        if (line == U16(strA))
            ++nA;
        else if (line == U16(strB))
            ++nB;
        else
            FAIL() << "a mixed line at " << start;
        start = end + 2;
    }
    // Full counts for both letters show that no line was lost, which the mixing check alone would
    // miss.
    EXPECT_EQ(nA, nLines);
    EXPECT_EQ(nB, nLines);
}

} // namespace
