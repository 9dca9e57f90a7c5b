/*
 * Checks the text getters of the maker's identity by letting them write into buffers filled with
 * 'x', so that a stray or absent write shows. The texts must be exact, end in a terminator and be
 * cut to fit a buffer that is too small.
 */
#include "foundation/MakerIdentity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MakerIdentity, WritesExactlyItsTextOverWhateverTheBufferHeld)
{
    struct Row
    {
        void (*get)(char*, size_t);
        const char* pszExpected;
    };
    const Row rows[] = {
        {GetCompanyName, "Solvantric"},
        {GetCompanyTagline, "Solvantric - GPS and Mapping Software."},
    };
    for (const Row& row : rows) {
        char szBuffer[512];
        std::memset(szBuffer, 'x', sizeof(szBuffer));
        row.get(szBuffer, sizeof(szBuffer));
        EXPECT_STREQ(szBuffer, row.pszExpected);
        // The 10 letters of "Solvantric" put the terminator at index 10, so index 11 must still
        // hold its 'x'.
        EXPECT_EQ(szBuffer[std::strlen(row.pszExpected) + 1], 'x') << "nothing written past the terminator";
    }
}

TEST(MakerIdentity, BuildSettingsHaveTheirForm)
{
    char szAddress[512];
    GetCompanyWebAddress(szAddress);
    EXPECT_EQ(std::string(szAddress).rfind("https://", 0), 0u);

    char szCode[512];
    GetUrlReferenceCode(szCode);
    ASSERT_EQ(std::strlen(szCode), 5u);
    for (const char* p = szCode; *p; ++p)
        EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) << szCode;

    EXPECT_EQ(GetCompanyLogoBitmapId(), 1138);
}

TEST(MakerIdentity, ASmallBufferGetsTheStartOfTheText)
{
    char szSmall[5];
    std::memset(szSmall, 'x', sizeof(szSmall));
    GetCompanyName(szSmall);
    EXPECT_STREQ(szSmall, "Solv");

    // A size of 0 leaves no room even for a terminator, so the byte must stay as it was.
    char cUntouched = 'x';
    GetCompanyTagline(&cUntouched, 0);
    EXPECT_EQ(cUntouched, 'x');
}

} // namespace
