/*
 * Exercises UrlCombineW with absolute, missing and relative bases, and with buffers at the edge of
 * what fits. Combine makes the call on a marked buffer and returns the HRESULT, text and length
 * together for the tests to compare. The null base case calls the function directly, since it
 * passes no buffer either.
 */
#include "afx/afx.h"
#include "win/WinUrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Combined
{
    HRESULT hr;
    std::string text;
    DWORD length;
};

// The text is read on S_OK alone, because length then counts the characters written without the
// terminator.
Combined Combine(LPCTSTR base, LPCTSTR relative, DWORD flags, DWORD size = INTERNET_MAX_URL_LENGTH)
{
    TCHAR buffer[INTERNET_MAX_URL_LENGTH + 8];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    DWORD length = size;
    HRESULT hr = UrlCombineW(base, relative, buffer, &length, flags);
    // The array is larger than the size told to the function, so a write beyond that size lands on
    // a '#' and shows here.
    EXPECT_TRUE(std::all_of(buffer + size, std::end(buffer), [](TCHAR c) { return c == u'#'; }));
    return {hr, hr == S_OK ? AfxStringToUtf8(CString(buffer, static_cast<int>(length))) : std::string(), length};
}

} // namespace

TEST(UrlCombine, ResolvesAsBrowsersDo)
{
    struct Row
    {
        const char16_t* base;
        const char16_t* relative;
        DWORD flags;
        const char* expected;
    };
    const Row rows[] = {
        {u"http://h.org/a/b/f.gpx", u"x.jpg", 0, "http://h.org/a/b/x.jpg"},
        {u"http://h.org/a/b/f.gpx", u"../../../x.jpg", 0, "http://h.org/x.jpg"},
        {u"http://h.org/a/b/f.gpx", u"./c/./d/../x.jpg", 0, "http://h.org/a/b/c/x.jpg"},
        {u"http://h.org/a/f.gpx?q=1", u"?r=2", 0, "http://h.org/a/f.gpx?r=2"},
        {u"http://h.org/a/f.gpx", u"//other.org/x", 0, "http://other.org/x"},
        {u"http://h.org/a/", u"my photo.jpg", 0, "http://h.org/a/my%20photo.jpg"},
        {u"http://h.org/a/", u"my photo%C3%A9.jpg", URL_UNESCAPE, "http://h.org/a/my photo\u00e9.jpg"},
        {u"file:///home/u/gpx/", u"../photos/a.jpg", 0, "file:///home/u/photos/a.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(AfxStringToUtf8(CString(row.relative)));
        Combined c = Combine(row.base, row.relative, row.flags);
        EXPECT_EQ(c.hr, S_OK);
        EXPECT_EQ(c.text, row.expected);
        // The length counts UTF-16 units, so the expected UTF-8 is converted first: é is two bytes
        // but one unit.
        EXPECT_EQ(c.length, static_cast<DWORD>(AfxUtf8ToString(row.expected).GetLength()));
    }
}

TEST(UrlCombine, FailsWithoutAnAbsoluteBase)
{
    EXPECT_EQ(Combine(u"", u"a.jpg", 0).hr, E_INVALIDARG);
    EXPECT_EQ(Combine(u"g/f.gpx", u"a.jpg", 0).hr, E_INVALIDARG);
    DWORD length = 10;
    EXPECT_EQ(UrlCombineW(nullptr, u"a", nullptr, &length, 0), E_INVALIDARG);
}

TEST(UrlCombine, AShortBufferTellsTheSizeNeeded)
{
    const char* expected = "http://h.org/x.jpg";
    // 18 characters and a terminator make 19. Told 18, the call fails and reports 19, terminator
    // included.
    const DWORD needed = static_cast<DWORD>(std::string(expected).size()) + 1;
    Combined shortBy1 = Combine(u"http://h.org/", u"x.jpg", 0, needed - 1);
    EXPECT_EQ(shortBy1.hr, E_POINTER);
    EXPECT_EQ(shortBy1.length, needed);
    Combined exact = Combine(u"http://h.org/", u"x.jpg", 0, needed);
    EXPECT_EQ(exact.hr, S_OK);
    EXPECT_EQ(exact.text, expected);
}
