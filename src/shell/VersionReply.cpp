// Reading the maker's version page: the latest version, its note and the comparison.
#include "shell/VersionReply.h"

#include <vector>

namespace {

// Plain text searches pick the version and the note out of an HTML page, without parsing it.
// Versions are compared as lists of numbers, not as text.
const TCHAR kVersionMarker[] = _T("<h3>Latest Version: ");
// The length of kVersionMarker without its terminator; change both together.
constexpr int kVersionMarkerLength = 20;

// The runs of digits of the text, in order; anything else only separates them.
std::vector<long long> VersionNumbers(const CString& strVersion)
{
    std::vector<long long> numbers;
    bool bInNumber = false;
    for (int i = 0; i < strVersion.GetLength(); ++i) {
        const TCHAR ch = strVersion[i];
        if (ch >= _T('0') && ch <= _T('9')) {
            if (!bInNumber)
                numbers.push_back(0);
            bInNumber = true;
            long long& n = numbers.back();
            // Further digits are dropped once the value reaches this limit, so it stays below
            // 1,000,000,000,000 and can't overflow.
            if (n < 100000000000LL)
                n = n * 10 + (ch - _T('0'));
        } else {
            bInNumber = false;
        }
    }
    return numbers;
}

} // namespace

bool ParseVersionReply(const CString& strReply, CVersionReply& reply)
{
    const int nMarker = strReply.Find(kVersionMarker);
    if (nMarker < 0)
        return false;
    const int nDash = strReply.Find(_T(" - "), nMarker + 1);
    const int nStart = nMarker + kVersionMarkerLength;
    // Also covers a missing dash (-1) and one that starts at the marker's own last space.
    if (nDash < nStart)
        return false;
    CString strLatest = strReply.Mid(nStart, nDash - nStart);
    strLatest.Remove(_T('\r'));
    strLatest.Remove(_T('\n'));
    if (strLatest.IsEmpty())
        return false;
    // The reply is written only from here on, so a false return leaves the caller's values alone.
    reply.m_strLatest = strLatest;
    reply.m_strNote.Empty();
    const int nRecent = strReply.Find(_T("<p>Recent"));
    if (nRecent >= 0) {
        const int nEnd = strReply.Find(_T("</p>"), nRecent);
        // Adding 3 skips "<p>", so the note begins with "Recent".
        if (nEnd >= 0)
            reply.m_strNote = strReply.Mid(nRecent + 3, nEnd - nRecent - 3);
    }
    return true;
}

// "5.10" is newer than "5.9" because 10 > 9, and "5.1" equals "5.1.0".
int CompareVersionTexts(const CString& strA, const CString& strB)
{
    const std::vector<long long> a = VersionNumbers(strA);
    const std::vector<long long> b = VersionNumbers(strB);
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const long long nA = i < a.size() ? a[i] : 0;
        const long long nB = i < b.size() ? b[i] : 0;
        if (nA != nB)
            return nA < nB ? -1 : 1;
    }
    return 0;
}
