/*
 * Checks the text file reader and writer against exact bytes on disk. The table tests write bytes
 * and read them as text, or write text and compare the stored bytes, for UTF-8, both UTF-16 orders
 * and ANSI. The other tests cover what a single conversion cannot show: buffer boundaries, files
 * that cannot be opened, who closes a borrowed file, and text still held in the writer's buffer. A
 * writer must be closed or destroyed before its file is compared, which is why many of them live
 * in a block of their own.
 */
#include "foundation/TextFile.h"

#include "TestFiles.h"
#include "afx/AfxFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kUtf8 = CTextFileBase::ENCODING_UTF8;
constexpr int kUtf16Le = CTextFileBase::ENCODING_UTF16_LE;
constexpr int kUtf16Be = CTextFileBase::ENCODING_UTF16_BE;
constexpr int kAnsi = CTextFileBase::ENCODING_ANSI;

std::u16string U16(const CString& text)
{
    return std::u16string(text.View());
}

// One file content and the text that ReadAll must make of it. The bytes are a std::string because
// UTF-16 content holds zero bytes, which would end a plain literal early.
struct ReadCase
{
    const char* name;
    std::string bytes;
    int encoding;
    std::u16string expected; // ReadAll with CR LF
    bool damaged = false;    // some bytes were no text in the encoding
};

// Any of LF, CR and CR LF ends a line, but LF CR is two breaks. Damaged bytes become U+FFFD and
// reading goes on: in the case of E9 before a line feed, the break survives and the A follows on
// its own line. Cases with zero bytes pass an explicit length. Some literals are split because a
// hex escape would otherwise take a following a or b as another digit.
const ReadCase kReadCases[] = {
    {"empty", "", kUtf8, u""},
    {"lines_final_lf", "a\nb\n", kUtf8, u"a\r\nb\r\n"},
    {"lines_no_final_break", "a\nb", kUtf8, u"a\r\nb"},
    {"only_crlf", "\r\n", kUtf8, u""},
    {"leading_crlf", "\r\na", kUtf8, u"\r\na"},
    {"leading_lf_twice", "\n\nb", kUtf8, u"\r\n\r\nb"},
    {"cr_lines", "a\rb\r", kUtf8, u"a\r\nb\r\n"},
    {"empty_line_between", "a\r\n\r\nb", kUtf8, u"a\r\n\r\nb"},
    {"lf_cr_is_two_breaks", "a\n\rb", kUtf8, u"a\r\n\r\nb"},
    {"nul_dropped", std::string("a\0b", 3), kUtf8, u"ab"},
    {"utf8_mark_skipped", "\xEF\xBB\xBFx\ny", kUtf8, u"x\r\ny"},
    {"half_utf8_mark_is_text", "\xEF\xBBx", kUtf8, u"\uFFFDx", true},
    {"two_byte_sequence", "\xC3\xA9", kUtf8, u"\u00E9"},
    {"three_byte_sequence", "\xE2\x82\xAC", kUtf8, u"\u20AC"},
    {"stray_continuation", "\x80z", kUtf8, u"\uFFFDz", true},
    {"four_byte_sequence", "\xF0\x9F\x98\x80!", kUtf8, u"\U0001F600!"},
    {"five_leading_ones", "\xF8z", kUtf8, u"\uFFFDz", true},
    // Windows-1252 text read as UTF-8: the lead byte does not eat the line break after it.
    {"lead_without_continuation", "caf\xE9\nA", kUtf8, u"caf\uFFFD\r\nA", true},
    // A file cut inside a character, and a surrogate written as a character of its own.
    {"utf8_cut_inside_a_character", "a\xE2\x82", kUtf8, u"a\uFFFD", true},
    {"utf8_cut_in_a_four_byte_sequence", "\xF0\x9F\x98", kUtf8, u"\uFFFD", true},
    {"utf8_encoded_surrogate", "\xED\xA0\x80z", kUtf8, u"\uFFFDz", true},
    {"utf16le_with_mark",
     std::string("\xFF\xFE"
                 "a\0\r\0\n\0b\0",
                 10),
     kUtf16Le, u"a\r\nb"},
    {"utf16le_odd_last_byte",
     std::string("\xFF\xFE"
                 "a\0b",
                 5),
     kUtf16Le, u"a\uFFFD", true},
    {"utf16le_pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), kUtf16Le, u"\U0001F600"},
    {"utf16le_first_half_last",
     std::string("\xFF\xFE"
                 "a\0\x3D\xD8",
                 6),
     kUtf16Le, u"a\uFFFD", true},
    {"utf16le_first_half_then_text",
     std::string("\xFF\xFE\x3D\xD8"
                 "b\0\n\0c\0",
                 10),
     kUtf16Le, u"\uFFFDb\r\nc", true},
    {"utf16le_second_half_alone",
     std::string("\xFF\xFE\x00\xDE"
                 "b\0",
                 6),
     kUtf16Le, u"\uFFFDb", true},
    {"utf16le_two_first_halves_then_second", std::string("\xFF\xFE\x3D\xD8\x3D\xD8\x00\xDE", 8), kUtf16Le,
     u"\uFFFD\U0001F600", true},
    {"utf16le_first_half_then_cut",
     std::string("\xFF\xFE\x3D\xD8"
                 "b",
                 5),
     kUtf16Le, u"\uFFFD\uFFFD", true},
    {"utf16be_cut_inside_a_unit", std::string("\xFE\xFF\0a\0", 5), kUtf16Be, u"a\uFFFD", true},
    {"utf16be_with_mark", std::string("\xFE\xFF\0a\0\n\0\xE9", 8), kUtf16Be, u"a\r\n\u00E9"},
    {"ansi_without_mark", "caf\xE9\r\n\x80", kAnsi, u"caf\u00E9\r\n\u20AC"},
    // The mark is skipped, but the constructor's encoding is the one the text is read in.
    {"utf16_mark_read_as_utf8", "\xFF\xFEok", kUtf8, u"ok"},
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of a dump of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextFileReadAll : public ::testing::TestWithParam<ReadCase>
{};

TEST_P(TextFileReadAll, JoinsTheLinesWithTheSeparator)
{
    const ReadCase& c = GetParam();
    // The case name is part of the file name, so the cases do not overwrite each other's files.
    const std::string path = WriteTestFile(std::string("read_") + c.name + ".txt", c.bytes);
    CTextFileRead reader(ToCString(path), c.encoding);
    ASSERT_TRUE(reader.IsOpen());
    // The old content shows that ReadAll replaces the string and does not append to it. In the
    // empty case the call still succeeds and must clear it.
    CString text = u"previous";
    ASSERT_TRUE(reader.ReadAll(text, u"\r\n"));
    EXPECT_EQ(U16(text), c.expected);
    EXPECT_TRUE(reader.IsEof());
    EXPECT_EQ(reader.IsDamaged(), c.damaged);
}

// The case names become test names, so they have to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TextFileReadAll, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Collects lines until ReadLine returns false. That last call must also leave the string empty, so
// a caller does not see the final line twice.
std::vector<std::u16string> ReadLines(const std::string& path, int encoding)
{
    CTextFileRead reader(ToCString(path), encoding);
    std::vector<std::u16string> lines;
    CString line;
    while (reader.ReadLine(line))
        lines.push_back(U16(line));
    EXPECT_TRUE(line.IsEmpty());
    return lines;
}

TEST(TextFileRead, ReadLineEndsLinesAtEachBreakAndGivesNoEmptyLastLine)
{
    EXPECT_EQ(ReadLines(WriteTestFile("lines1.txt", "a\r\n\r\nb\n"), kUtf8),
              (std::vector<std::u16string>{u"a", u"", u"b"}));
    EXPECT_EQ(ReadLines(WriteTestFile("lines2.txt", "\nx\ry"), kUtf8), (std::vector<std::u16string>{u"", u"x", u"y"}));
    EXPECT_EQ(ReadLines(WriteTestFile("lines3.txt", "a\n\rb"), kUtf8), (std::vector<std::u16string>{u"a", u"", u"b"}));
    // A file with nothing but a break gives no line at all, whereas the break at the start of
    // lines2.txt gives an empty first line because text follows it.
    EXPECT_TRUE(ReadLines(WriteTestFile("lines4.txt", "\r\n"), kUtf8).empty());
}

TEST(TextFileRead, LinesAndSequencesCrossTheBufferBoundary)
{
    // The mark takes 3 bytes, so the CR LF straddles bytes 1023 and 1024 of the file, and a
    // 3-byte character the second refill.
    std::string bytes = "\xEF\xBB\xBF";
    bytes.append(1020, 'x').append("\r\n");
    // The second line starts at byte 1025, after 3 + 1020 + 2 bytes. Its 1021 letters end at byte
    // 2045, so the character takes bytes 2046 to 2048 and its last byte lies beyond the 2048
    // boundary.
    bytes.append(1021, 'y').append("\xE2\x82\xAC"
                                   "z\n");
    // This line is longer than several buffers and has no break at its end, so it must be gathered
    // over many refills and still be returned.
    bytes.append(5000, 'w');
    const auto lines = ReadLines(WriteTestFile("boundary.txt", bytes), kUtf8);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::u16string(1020, u'x'));
    std::u16string second(1021, u'y');
    second.append(u"\u20ACz");
    EXPECT_EQ(lines[1], second);
    EXPECT_EQ(lines[2], std::u16string(5000, u'w'));
}

// The constructor reports the failure through IsOpen. IsEof is true from the start, so a loop that
// tests it ends at once.
TEST(TextFileRead, AMissingFileLeavesTheReaderClosedAtTheEnd)
{
    CTextFileRead reader(ToCString(TestFilePath("no such file.txt")), kUtf8);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_TRUE(reader.IsEof());
    CString text = u"kept";
    EXPECT_FALSE(reader.ReadLine(text));
    EXPECT_FALSE(reader.ReadAll(text));
}

TEST(TextFileRead, OnlyARegularFileIsOpened)
{
    // mkfifo fails if the name already exists, so the pipe needs a folder without leftovers.
    const std::string folder = AfxTestFreshFolder("text-not-files");
    const std::string fifo = folder + "/pipe.txt";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // /dev/zero would be read for ever, a pipe with no writer would hold the open.
    for (const std::string& path : {std::string("/dev/zero"), fifo, folder}) {
        SCOPED_TRACE(path);
        CTextFileRead reader(ToCString(path), kUtf8);
        EXPECT_FALSE(reader.IsOpen());
        CString text;
        EXPECT_FALSE(reader.ReadAll(text));

        // CFile itself must refuse the same paths, returning false with a system error code filled
        // in.
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(ToCString(path), CFile::modeRead, &error));
        EXPECT_NE(error.m_lOsError, 0);
    }
}

TEST(TextFileRead, ABorrowedFileStaysOpenForItsOwner)
{
    const std::string path = WriteTestFile("borrowed.txt", "\xEF\xBB\xBFone\ntwo");
    CFile file;
    ASSERT_TRUE(file.Open(ToCString(path), CFile::modeRead));
    {
        // Given a CFile pointer, the reader does not own the file. Close and the destructor, which
        // runs at the end of this block, must both leave the handle open.
        CTextFileRead reader(&file, kUtf8);
        CString line;
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(U16(line), u"one");
        reader.Close();
        EXPECT_FALSE(reader.IsOpen());
    }
    EXPECT_NE(file.m_hFile, CFile::hFileNull);
    // The reader has moved the file position, so the owner seeks before reading again.
    file.SeekToBegin();
    char first = 0;
    EXPECT_EQ(file.Read(&first, 1), 1u);
}

struct WriteCase
{
    const char* name;
    int encoding;
    std::u16string text;
    std::string expected;
};

// The UTF encodings start with their mark, even for an empty text, while ANSI has none. Each lone
// surrogate is stored as U+FFFD (EF BF BD), and a character that the ANSI code page lacks as a
// question mark. Line breaks are stored as given.
const WriteCase kWriteCases[] = {
    {"utf8_empty", kUtf8, u"", "\xEF\xBB\xBF"},
    {"utf8_two_bytes", kUtf8, u"\u00E9", "\xEF\xBB\xBF\xC3\xA9"},
    {"utf8_three_bytes", kUtf8, u"\u20AC", "\xEF\xBB\xBF\xE2\x82\xAC"},
    {"utf8_beyond_bmp", kUtf8, u"\U0001F600", "\xEF\xBB\xBF\xF0\x9F\x98\x80"},
    {"utf8_lone_surrogates", kUtf8, std::u16string{0xD83D, u'a', 0xDE00},
     "\xEF\xBB\xBF\xEF\xBF\xBD"
     "a\xEF\xBF\xBD"},
    {"utf8_breaks_as_given", kUtf8, u"a\nb\r\n",
     "\xEF\xBB\xBF"
     "a\nb\r\n"},
    {"utf16le", kUtf16Le, u"\u00E9", std::string("\xFF\xFE\xE9\x00", 4)},
    {"utf16be", kUtf16Be, u"\u00E9", std::string("\xFE\xFF\x00\xE9", 4)},
    {"ansi", kAnsi, u"\u00E9\u20AC\u4E2D", "\xE9\x80?"},
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextFileWriteBytes : public ::testing::TestWithParam<WriteCase>
{};

TEST_P(TextFileWriteBytes, StoresTheMarkAndEachCharacter)
{
    const WriteCase& c = GetParam();
    const std::string path = TestFilePath(std::string("write_") + c.name + ".txt");
    {
        // The block ends the writer before the file is read back, because text can wait in its
        // buffer until then.
        CTextFileWrite writer(ToCString(path), c.encoding);
        ASSERT_TRUE(writer.IsOpen());
        writer.WriteWideString(CString(c.text));
    }
    EXPECT_EQ(AfxTestReadFile(path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFileWriteBytes, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(TextFileWrite, ALongStringArrivesCompleteAfterClose)
{
    std::u16string text;
    // The repeating alphabet makes a lost or repeated piece visible, since 26 does not divide the
    // usual buffer sizes.
    for (int i = 0; i < 3000; ++i)
        text += static_cast<char16_t>(u'a' + i % 26);
    const std::string path = TestFilePath("long.txt");
    CTextFileWrite writer(ToCString(path), kUtf8);
    writer.WriteWideString(CString(text));
    writer.Close();
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(AfxTestReadFile(path), "\xEF\xBB\xBF" + std::string(text.begin(), text.end()));
}

// The writer has to keep D83D back until the next call brings DE00. Encoding each call on its own
// would store two replacement characters instead of F0 9F 98 80.
TEST(TextFileWrite, APairSplitOverTwoWritesIsOneCharacter)
{
    const std::string path = TestFilePath("split_pair.txt");
    {
        CTextFileWrite writer(ToCString(path), kUtf8);
        writer.WriteWideString(CString(std::u16string{u'x', 0xD83D}));
        writer.WriteWideString(CString(std::u16string{0xDE00}));
    }
    EXPECT_EQ(AfxTestReadFile(path), "\xEF\xBB\xBFx\xF0\x9F\x98\x80");
}

TEST(TextFileWrite, TextWrittenInEachEncodingReadsBackUnchanged)
{
    // The text uses CR LF throughout because the reader drops the original breaks and joins the
    // lines with the separator it is given. ANSI is left out, as it has no place for the character
    // beyond the BMP.
    const std::u16string text = u"Caf\u00E9 \U0001F600 \u20AC\r\nsecond line\r\n\r\nlast";
    for (int encoding : {kUtf8, kUtf16Le, kUtf16Be}) {
        const std::string path = TestFilePath("roundtrip_" + std::to_string(encoding) + ".txt");
        {
            CTextFileWrite writer(ToCString(path), encoding);
            writer.WriteWideString(CString(text));
        }
        CTextFileRead reader(ToCString(path), encoding);
        CString read;
        ASSERT_TRUE(reader.ReadAll(read, u"\r\n"));
        EXPECT_EQ(U16(read), text) << "encoding " << encoding;
    }
}

// Five characters fit in the buffer, so neither the write nor Close reports anything. With 2000
// characters the buffer must be written out, and that throws.
TEST(TextFileWrite, AFileThatCannotBeCreatedWritesNothingUntilTheBufferOverflows)
{
    const std::string path = TestFilePath("no such folder/out.txt");
    {
        CTextFileWrite writer(ToCString(path), kUtf8);
        EXPECT_FALSE(writer.IsOpen());
        writer.WriteWideString(u"short");
        writer.Close();
    }
    CTextFileWrite writer(ToCString(path), kUtf8);
    // The exception is thrown as a pointer and checked after the try block. Whoever catches it
    // must release it with Delete, and the ASSERT before that stops the test if nothing was
    // thrown.
    CFileException* error = nullptr;
    try {
        writer.WriteWideString(CString(u'x', 2000));
    } catch (CFileException* e) {
        error = e;
    }
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->m_cause, CFileException::badPath);
    error->Delete();
}

} // namespace
