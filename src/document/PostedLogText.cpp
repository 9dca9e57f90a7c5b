// Decoding what the geocache page's online log form posts.
#include "document/PostedLogText.h"

#include <string>

namespace {
struct FormLogType
{
    int nFormNumber;
    int32_t nLogType;
};

constexpr FormLogType kFormLogTypes[] = {
    {2, 0},   // Found It
    {3, 1},   // Didn't Find It
    {4, 2},   // Write Note
    {7, 6},   // Needs Archived
    {9, 11},  // Will Attend
    {10, 12}, // Attended
    {18, 8},  // Post Reviewer Note
    {22, 3},  // Temporarily Disable Listing
    {23, 4},  // Enable Listing
    {45, 5},  // Needs Maintenance
    {46, 10}, // Owner Maintenance
    {47, 9},  // Update Coordinates
};

int HexDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    return -1;
}
} // namespace

int32_t GetLogTypeFromFormNumber(int nFormNumber)
{
    for (const FormLogType& row : kFormLogTypes) {
        if (row.nFormNumber == nFormNumber)
            return row.nLogType;
    }
    return -1;
}

CString DecodePostedFormText(const CString& strPosted)
{
    const std::string strBytes = AfxStringToUtf8(strPosted);
    std::string strDecoded;
    strDecoded.reserve(strBytes.size());
    for (size_t i = 0; i < strBytes.size(); ++i) {
        const char ch = strBytes[i];
        if (ch == '+') {
            strDecoded += ' ';
            continue;
        }
        if (ch == '%' && i + 2 < strBytes.size() && HexDigitValue(strBytes[i + 1]) >= 0 &&
            HexDigitValue(strBytes[i + 2]) >= 0) {
            strDecoded += static_cast<char>(HexDigitValue(strBytes[i + 1]) * 16 + HexDigitValue(strBytes[i + 2]));
            i += 2;
            continue;
        }
        strDecoded += ch;
    }
    return AfxUtf8ToString(strDecoded);
}
