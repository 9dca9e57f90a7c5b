// CString: a copy-cheap string of UTF-16 code units with MFC's members.
#include "afx/AfxString.h"

#include "afx/AfxCaseFold.h"
#include "afx/AfxConv.h"
#include "afx/AfxException.h"
#include "afx/AfxFixedAlloc.h"
#include "res/Resources.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// Implements a reference-counted string whose text is copied on the first write. m_pszData points
// at the characters of a buffer that also holds the count, the length and the room; copies share
// that buffer, and empty strings can use one static buffer that is not counted. A method that
// edits in place calls PrepareWrite for an unshared buffer, writes, and calls SetLength if the
// length changes; others build a new value and assign it. Code that writes through m_pszData
// without PrepareWrite would change other strings too.
constexpr int kNilRefs = INT_MAX / 2;

// The shared empty string: never freed, never written.
struct alignas(8) NilString
{
    std::atomic<int> nRefs{kNilRefs};
    int nDataLength = 0;
    int nAllocLength = 0;
    char16_t terminator[2] = {0, 0};
};
// NilData passes g_nil off as a CString::Data, so its fields must lie where that type expects
// them; a wider atomic would move them.
static_assert(sizeof(std::atomic<int>) == sizeof(int));
// constinit sets it up at compile time, so strings made while other static objects are built
// already find it.
constinit NilString g_nil;

// Short texts (a name, a description, a number's digits) are made by the hundred thousand:
// their buffers come from fixed allocators of 16-byte steps, as MFC's do.
constexpr size_t kTextStep = 16;
constexpr size_t kLongestPooledText = 128;

// Rounds up to a slot size: 33 bytes give 48, and 48 stays 48.
size_t PooledBytes(size_t nBytes)
{
    return (nBytes + kTextStep - 1) / kTextStep * kTextStep;
}

// Never destroyed: texts may still be freed while the process ends.
CFixedAlloc& TextAlloc(size_t nPooledBytes)
{
    static CFixedAlloc* const* ppAllocs = [] {
        // Entry n serves slots of n * 16 bytes, for n from 1 to 8. Entry 0 stays null and is not
        // asked for, as a buffer has at least its header and terminator.
        auto** pp = new CFixedAlloc*[kLongestPooledText / kTextStep + 1]();
        for (size_t n = 1; n <= kLongestPooledText / kTextStep; ++n)
            pp[n] = new CFixedAlloc(n * kTextStep, alignof(std::max_align_t));
        return pp;
    }();
    return *ppAllocs[nPooledBytes / kTextStep];
}

// Half of INT_MAX leaves headroom: PrepareWrite can add half again to a buffer's room within an
// int. A negative int cast to size_t is huge and throws here as well.
int CheckedLength(size_t n)
{
    if (n > static_cast<size_t>(INT_MAX / 2))
        AfxThrowMemoryException();
    return static_cast<int>(n);
}

bool IsSpace(char16_t ch)
{
    return QChar::isSpace(static_cast<char32_t>(ch));
}

bool InSet(char16_t ch, LPCTSTR pszSet)
{
    if (!pszSet)
        return false;
    for (LPCTSTR p = pszSet; *p; ++p) {
        if (*p == ch)
            return true;
    }
    return false;
}

// Applies a per-code-point mapping, keeping surrogate pairs together.
template <typename Map>
void MapCodePoints(char16_t* p, int n, Map map)
{
    for (int i = 0; i < n; ++i) {
        char32_t cp = p[i];
        bool pair = QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]);
        if (pair)
            cp = QChar::surrogateToUcs4(p[i], p[i + 1]);
        char32_t mapped = map(cp);
        // The text cannot change length here, so where a mapping would need a unit more or fewer
        // the original is kept.
        if (pair) {
            if (QChar::requiresSurrogates(mapped)) {
                p[i] = QChar::highSurrogate(mapped);
                p[i + 1] = QChar::lowSurrogate(mapped);
            }
            ++i;
        } else if (!QChar::requiresSurrogates(mapped)) {
            p[i] = static_cast<char16_t>(mapped);
        }
    }
}

// Case-folded comparison by code point, the order of _wcsicmp for the texts we meet.
int CompareFolded(std::u16string_view a, std::u16string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Each unit is folded alone, so halves of a surrogate pair compare as they stand. After a
        // common prefix the shorter text comes first: "ab" against "ABc" gives -1.
        char32_t ca = QChar::toCaseFolded(static_cast<char32_t>(a[i]));
        char32_t cb = QChar::toCaseFolded(static_cast<char32_t>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::u16string_view ViewOf(LPCTSTR psz)
{
    return psz ? std::u16string_view(psz) : std::u16string_view();
}

} // namespace

int AfxStrLen(LPCTSTR psz) noexcept
{
    if (!psz)
        return 0;
    return static_cast<int>(std::char_traits<char16_t>::length(psz));
}

CString::Data* CString::NilData() noexcept
{
    return reinterpret_cast<Data*>(&g_nil);
}

// Leaves the counts alone: the caller must already have given up or passed on the old buffer's
// reference.
void CString::Attach(Data* pData) noexcept
{
    m_pszData = pData->Chars();
}

// fetch_sub returns the count from before, so 1 means this was the last owner. The size is worked
// out again from nAllocLength; if that changed after PrepareWrite set it, the buffer could go back
// to the wrong allocator. The object ends as a valid empty string, which is all that Empty needs.
void CString::Release() noexcept
{
    Data* d = GetData();
    if (d != NilData() && d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const size_t nBytes = sizeof(Data) + (static_cast<size_t>(d->nAllocLength) + 1) * sizeof(TCHAR);
        if (nBytes <= kLongestPooledText)
            TextAlloc(PooledBytes(nBytes)).Free(d);
        else
            ::operator delete(d);
    }
    Attach(NilData());
}

// Returns an unshared buffer with room for nLength units. A sole owner with enough room writes in
// place; otherwise the text, cut to nLength, moves to a new buffer, and the shared empty buffer
// takes this way too. The new buffer is filled before Release, which may free the old one, and a
// failed allocation leaves the string as it was.
LPTSTR CString::PrepareWrite(int nLength)
{
    Data* d = GetData();
    bool shared = d == NilData() || d->nRefs.load(std::memory_order_acquire) > 1;
    if (!shared && d->nAllocLength >= nLength)
        return m_pszData;
    int nAlloc = nLength;
    // Growing an unshared buffer adds half its room, so repeated appends do not copy each time:
    // from 100, a need of 101 gives 150 and a need of 400 gives 400.
    if (!shared && nLength > d->nAllocLength)
        nAlloc = std::max<long long>(nLength, std::min<long long>(INT_MAX / 2, d->nAllocLength + d->nAllocLength / 2));
    CheckedLength(static_cast<size_t>(nAlloc));
    const size_t nBytes = sizeof(Data) + (static_cast<size_t>(nAlloc) + 1) * sizeof(TCHAR);
    void* raw = nullptr;
    if (nBytes <= kLongestPooledText) {
        // The whole slot is the buffer's room, so Release finds the same slot size from it.
        static_assert(sizeof(Data) % sizeof(TCHAR) == 0);
        const size_t nPooled = PooledBytes(nBytes);
        raw = TextAlloc(nPooled).Alloc();
        // A 48-byte slot has room for (48 - sizeof(Data)) / 2 - 1 units besides the terminator;
        // the formula in Release turns that back into 48.
        nAlloc = static_cast<int>((nPooled - sizeof(Data)) / sizeof(TCHAR)) - 1;
    } else
        raw = ::operator new(nBytes);
    Data* fresh = new (raw) Data;
    fresh->nRefs.store(1, std::memory_order_relaxed);
    fresh->nAllocLength = nAlloc;
    fresh->nDataLength = std::min(d->nDataLength, nLength);
    std::memcpy(fresh->Chars(), m_pszData, static_cast<size_t>(fresh->nDataLength) * sizeof(TCHAR));
    fresh->Chars()[fresh->nDataLength] = 0;
    Release();
    Attach(fresh);
    return m_pszData;
}

// Needs PrepareWrite first, since it writes the terminator into a buffer that other strings could
// share. The shared empty buffer is left alone.
void CString::SetLength(int nLength)
{
    Data* d = GetData();
    if (d == NilData())
        return;
    d->nDataLength = nLength;
    m_pszData[nLength] = 0;
}

void CString::Assign(LPCTSTR pch, int nLength)
{
    if (nLength <= 0 || !pch) {
        Empty();
        return;
    }
    // The source may lie in this string's own text, which Empty could free, so it is copied out
    // first. The copy starts on the shared empty buffer and does not come back to this branch.
    if (pch >= m_pszData && pch <= m_pszData + GetLength()) {
        CString copy(pch, nLength);
        *this = std::move(copy);
        return;
    }
    Empty();
    LPTSTR p = PrepareWrite(nLength);
    std::memcpy(p, pch, static_cast<size_t>(nLength) * sizeof(TCHAR));
    SetLength(nLength);
}

CString::CString() noexcept
{
    Attach(NilData());
}

// Shares the buffer. Relaxed order is enough, since other already holds a reference that keeps the
// buffer alive.
CString::CString(const CString& other) noexcept
{
    Data* d = other.GetData();
    if (d != NilData())
        d->nRefs.fetch_add(1, std::memory_order_relaxed);
    m_pszData = other.m_pszData;
}

// Takes over other's reference without touching the count and leaves other a valid empty string.
CString::CString(CString&& other) noexcept
{
    m_pszData = other.m_pszData;
    other.Attach(NilData());
}

CString::CString(LPCTSTR psz) : CString()
{
    Assign(psz, AfxStrLen(psz));
}

CString::CString(LPCTSTR pch, int nLength) : CString()
{
    if (nLength < 0)
        AfxThrowInvalidArgException();
    Assign(pch, nLength);
}

CString::CString(TCHAR ch, int nRepeat) : CString()
{
    if (nRepeat > 0) {
        LPTSTR p = PrepareWrite(nRepeat);
        std::fill(p, p + nRepeat, ch);
        SetLength(nRepeat);
    }
}

CString::CString(std::u16string_view text) : CString()
{
    Assign(text.data(), CheckedLength(text.size()));
}

CString::CString(const std::u16string& text) : CString(std::u16string_view(text)) {}

CString::CString(LPCSTR pszAnsi) : CString()
{
    if (pszAnsi)
        *this = AfxAnsiToString(pszAnsi);
}

CString::~CString()
{
    Release();
}

CString& CString::operator=(const CString& other) noexcept
{
    // Compares buffers, not objects, so it covers self-assignment and strings that already share.
    if (other.m_pszData != m_pszData) {
        Data* d = other.GetData();
        if (d != NilData())
            d->nRefs.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_pszData = other.m_pszData;
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pszData = other.m_pszData;
        other.Attach(NilData());
    }
    return *this;
}

CString& CString::operator=(LPCTSTR psz)
{
    Assign(psz, AfxStrLen(psz));
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    Assign(&ch, 1);
    return *this;
}

CString& CString::operator=(std::u16string_view text)
{
    Assign(text.data(), CheckedLength(text.size()));
    return *this;
}

void CString::Empty()
{
    Release();
}

TCHAR CString::GetAt(int nIndex) const
{
    // An index equal to the length is allowed and reads the terminating zero; SetAt refuses it.
    if (nIndex < 0 || nIndex > GetLength())
        AfxThrowInvalidArgException();
    return m_pszData[nIndex];
}

void CString::SetAt(int nIndex, TCHAR ch)
{
    if (nIndex < 0 || nIndex >= GetLength())
        AfxThrowInvalidArgException();
    PrepareWrite(GetLength())[nIndex] = ch;
}

void CString::Append(LPCTSTR pch, int nLength)
{
    if (nLength <= 0 || !pch)
        return;
    int nOld = GetLength();
    // For a string appended to itself, as in s += s: PrepareWrite could free the source, so it is
    // copied first.
    if (pch >= m_pszData && pch <= m_pszData + nOld) {
        std::u16string copy(pch, static_cast<size_t>(nLength));
        Append(copy.data(), nLength);
        return;
    }
    int nNew = CheckedLength(static_cast<size_t>(nOld) + static_cast<size_t>(nLength));
    LPTSTR p = PrepareWrite(nNew);
    std::memcpy(p + nOld, pch, static_cast<size_t>(nLength) * sizeof(TCHAR));
    SetLength(nNew);
}

void CString::Append(LPCTSTR psz)
{
    Append(psz, AfxStrLen(psz));
}

void CString::Append(const CString& str)
{
    if (IsEmpty()) {
        *this = str;
        return;
    }
    Append(str.m_pszData, str.GetLength());
}

void CString::AppendChar(TCHAR ch)
{
    int nOld = GetLength();
    LPTSTR p = PrepareWrite(CheckedLength(static_cast<size_t>(nOld) + 1));
    p[nOld] = ch;
    SetLength(nOld + 1);
}

CString& CString::operator+=(const CString& str)
{
    Append(str);
    return *this;
}

CString& CString::operator+=(LPCTSTR psz)
{
    Append(psz);
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    AppendChar(ch);
    return *this;
}

CString& CString::operator+=(std::u16string_view text)
{
    Append(text.data(), CheckedLength(text.size()));
    return *this;
}

int CString::Compare(LPCTSTR psz) const
{
    int r = View().compare(ViewOf(psz));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    return CompareFolded(View(), ViewOf(psz));
}

namespace {
// Simple case folding keeps a code point of the basic plane within it (surrogates stay as
// they are), so the folded units fit where they were.
char16_t CaseFoldedUnit(char16_t c)
{
    // ASCII folds A-Z alone; the table is asked only beyond it.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
}
} // namespace

// Folding keeps the length, so out grows once and is filled in place. text must not lie in out,
// since resize may move it.
void AfxAppendCaseFolded(std::u16string& out, std::u16string_view text)
{
    const size_t nStart = out.size();
    out.resize(nStart + text.size());
    char16_t* pOut = out.data() + nStart;
    for (const char16_t c : text)
        *pOut++ = CaseFoldedUnit(c);
}

// The test is on the folded unit: U+212A folds to k and passes, while U+00B5 folds to U+03BC and
// fails. On failure out gets its old length back.
bool AfxAppendCaseFoldedNarrow(std::string& out, std::u16string_view text)
{
    const size_t nStart = out.size();
    out.resize(nStart + text.size());
    char* pOut = out.data() + nStart;
    for (const char16_t c : text) {
        const char16_t folded = CaseFoldedUnit(c);
        if (folded > 0xFF) {
            out.resize(nStart);
            return false;
        }
        *pOut++ = static_cast<char>(static_cast<unsigned char>(folded));
    }
    return true;
}

// fromRawData wraps both texts without copying; the QStrings end with this call, before either
// text can go.
int CString::Collate(LPCTSTR psz) const
{
    QString a = QString::fromRawData(reinterpret_cast<const QChar*>(m_pszData), GetLength());
    std::u16string_view b = ViewOf(psz);
    QString qb = QString::fromRawData(reinterpret_cast<const QChar*>(b.data()), static_cast<qsizetype>(b.size()));
    int r = QString::localeAwareCompare(a, qb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CollateNoCase(LPCTSTR psz) const
{
    CString a(*this), b(psz);
    a.MakeLower();
    b.MakeLower();
    return a.Collate(b);
}

int CString::Find(TCHAR ch, int iStart) const
{
    if (iStart < 0 || iStart > GetLength())
        return -1;
    size_t pos = View().find(ch, static_cast<size_t>(iStart));
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCTSTR pszSub, int iStart) const
{
    // An empty or null pszSub is found at iStart itself, even at the end of the text.
    if (iStart < 0 || iStart > GetLength())
        return -1;
    size_t pos = View().find(ViewOf(pszSub), static_cast<size_t>(iStart));
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(TCHAR ch) const
{
    size_t pos = View().rfind(ch);
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const
{
    size_t pos = View().find_first_of(ViewOf(pszCharSet));
    return pos == std::u16string_view::npos ? -1 : static_cast<int>(pos);
}

// Asking for the whole text or more shares the buffer; a negative count gives an empty string.
CString CString::Left(int nCount) const
{
    if (nCount >= GetLength())
        return *this;
    return CString(m_pszData, std::max(nCount, 0));
}

CString CString::Mid(int iFirst) const
{
    return Mid(iFirst, GetLength());
}

CString CString::Mid(int iFirst, int nCount) const
{
    int nLength = GetLength();
    // From 5 units, Mid(3, 10) is cut to 2 and Mid(9, 1) to 0, so a range outside the text gives
    // less text, not an exception.
    iFirst = std::clamp(iFirst, 0, nLength);
    nCount = std::clamp(nCount, 0, nLength - iFirst);
    if (iFirst == 0 && nCount == nLength)
        return *this;
    return CString(m_pszData + iFirst, nCount);
}

CString CString::Right(int nCount) const
{
    int nLength = GetLength();
    if (nCount >= nLength)
        return *this;
    nCount = std::max(nCount, 0);
    return CString(m_pszData + nLength - nCount, nCount);
}

// An empty or null set contains no unit, so the result is empty; SpanExcluding then gives the
// whole text.
CString CString::SpanIncluding(LPCTSTR pszCharSet) const
{
    size_t n = View().find_first_not_of(ViewOf(pszCharSet));
    return Left(n == std::u16string_view::npos ? GetLength() : static_cast<int>(n));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const
{
    size_t n = View().find_first_of(ViewOf(pszCharSet));
    return Left(n == std::u16string_view::npos ? GetLength() : static_cast<int>(n));
}

// Start with iStart at 0 and stop once it is -1; a further call throws. On "a,,b" split at "," the
// first call returns "a" and sets 2, the second skips the comma there, returns "b" and sets 5, and
// the third sets -1. Leading and doubled separators thus give no empty tokens.
CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const
{
    if (iStart < 0)
        AfxThrowInvalidArgException();
    int nLength = GetLength();
    if (!pszTokens || !*pszTokens) {
        if (iStart < nLength)
            return Mid(iStart);
    } else if (iStart < nLength) {
        std::u16string_view tokens(pszTokens);
        size_t from = View().find_first_not_of(tokens, static_cast<size_t>(iStart));
        if (from != std::u16string_view::npos) {
            size_t until = View().find_first_of(tokens, from);
            if (until == std::u16string_view::npos)
                until = static_cast<size_t>(nLength);
            iStart = static_cast<int>(until) + 1;
            return Mid(static_cast<int>(from), static_cast<int>(until - from));
        }
    }
    iStart = -1;
    return CString();
}

int CString::Replace(TCHAR chOld, TCHAR chNew)
{
    // Counting first leaves the buffer shared when there is no match.
    int nCount = static_cast<int>(std::count(m_pszData, m_pszData + GetLength(), chOld));
    if (nCount > 0 && chOld != chNew) {
        LPTSTR p = PrepareWrite(GetLength());
        std::replace(p, p + GetLength(), chOld, chNew);
    }
    return nCount;
}

// Builds the result apart, so both arguments may point into this string. The search goes on behind
// each match in the original text, so inserted text is not searched: "aa" to "b" in "aaa" gives
// "ba" and returns 1.
int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    std::u16string_view oldText = ViewOf(pszOld), newText = ViewOf(pszNew);
    if (oldText.empty())
        return 0;
    std::u16string_view text = View();
    std::u16string result;
    int nCount = 0;
    size_t from = 0;
    for (size_t pos; (pos = text.find(oldText, from)) != std::u16string_view::npos; from = pos + oldText.size()) {
        result.append(text.substr(from, pos - from));
        result.append(newText);
        ++nCount;
    }
    if (nCount > 0) {
        result.append(text.substr(from));
        *this = std::u16string_view(result);
    }
    return nCount;
}

int CString::Remove(TCHAR ch)
{
    int nLength = GetLength();
    if (std::find(m_pszData, m_pszData + nLength, ch) == m_pszData + nLength)
        return 0;
    LPTSTR p = PrepareWrite(nLength);
    int nNew = static_cast<int>(std::remove(p, p + nLength, ch) - p);
    SetLength(nNew);
    return nLength - nNew;
}

int CString::Insert(int iIndex, TCHAR ch)
{
    return Insert(iIndex, std::u16string(1, ch).c_str());
}

// An index out of range moves to the nearer end. The text is put together in a copy, so psz may
// point into this string.
int CString::Insert(int iIndex, LPCTSTR psz)
{
    int nLength = GetLength();
    iIndex = std::clamp(iIndex, 0, nLength);
    std::u16string_view insert = ViewOf(psz);
    if (!insert.empty()) {
        std::u16string text(View());
        text.insert(static_cast<size_t>(iIndex), insert);
        *this = std::u16string_view(text);
    }
    return GetLength();
}

int CString::Delete(int iIndex, int nCount)
{
    int nLength = GetLength();
    iIndex = std::max(iIndex, 0);
    // An index past the end makes the count negative and nothing is deleted; from 5 units,
    // Delete(3, 10) removes 2.
    nCount = std::min(std::max(nCount, 0), nLength - iIndex);
    if (nCount > 0) {
        LPTSTR p = PrepareWrite(nLength);
        std::memmove(p + iIndex, p + iIndex + nCount, static_cast<size_t>(nLength - iIndex - nCount) * sizeof(TCHAR));
        SetLength(nLength - nCount);
    }
    return GetLength();
}

void CString::Truncate(int nNewLength)
{
    if (nNewLength < 0 || nNewLength > GetLength())
        AfxThrowInvalidArgException();
    if (nNewLength < GetLength()) {
        // Unshares the buffer before SetLength writes the terminator into it.
        PrepareWrite(GetLength());
        SetLength(nNewLength);
    }
}

CString& CString::MakeLower()
{
    if (!IsEmpty())
        MapCodePoints(PrepareWrite(GetLength()), GetLength(), [](char32_t c) { return QChar::toLower(c); });
    return *this;
}

CString& CString::MakeUpper()
{
    if (!IsEmpty())
        MapCodePoints(PrepareWrite(GetLength()), GetLength(), [](char32_t c) { return QChar::toUpper(c); });
    return *this;
}

CString& CString::MakeReverse()
{
    if (GetLength() > 1) {
        LPTSTR p = PrepareWrite(GetLength());
        std::reverse(p, p + GetLength());
    }
    return *this;
}

// Measures the run and cuts once; with nothing to trim the buffer stays shared.
void CString::TrimLeftWhere(const std::function<bool(TCHAR)>& isTarget)
{
    int n = 0;
    while (n < GetLength() && isTarget(m_pszData[n]))
        ++n;
    if (n > 0)
        Delete(0, n);
}

void CString::TrimRightWhere(const std::function<bool(TCHAR)>& isTarget)
{
    int n = GetLength();
    while (n > 0 && isTarget(m_pszData[n - 1]))
        --n;
    if (n < GetLength())
        Truncate(n);
}

CString& CString::TrimLeft()
{
    TrimLeftWhere(IsSpace);
    return *this;
}

CString& CString::TrimLeft(TCHAR chTarget)
{
    TrimLeftWhere([chTarget](TCHAR c) { return c == chTarget; });
    return *this;
}

CString& CString::TrimLeft(LPCTSTR pszTargets)
{
    TrimLeftWhere([pszTargets](TCHAR c) { return InSet(c, pszTargets); });
    return *this;
}

CString& CString::TrimRight()
{
    TrimRightWhere(IsSpace);
    return *this;
}

CString& CString::TrimRight(TCHAR chTarget)
{
    TrimRightWhere([chTarget](TCHAR c) { return c == chTarget; });
    return *this;
}

CString& CString::TrimRight(LPCTSTR pszTargets)
{
    TrimRightWhere([pszTargets](TCHAR c) { return InSet(c, pszTargets); });
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::Trim(TCHAR chTarget)
{
    return TrimRight(chTarget).TrimLeft(chTarget);
}

CString& CString::Trim(LPCTSTR pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}

LPTSTR CString::GetBuffer()
{
    return PrepareWrite(GetLength());
}

// The recorded length stays the old one until ReleaseBuffer, so text written past it is not yet
// part of the string.
LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        AfxThrowInvalidArgException();
    return PrepareWrite(std::max(nMinBufLength, GetLength()));
}

// Units beyond the old text are not filled in, so the caller must write them.
LPTSTR CString::GetBufferSetLength(int nLength)
{
    if (nLength < 0)
        AfxThrowInvalidArgException();
    LPTSTR p = PrepareWrite(nLength);
    SetLength(nLength);
    return p;
}

// A negative length looks for the first zero within the room, for callers that wrote a terminated
// text. A length beyond the room is cut, so the terminator stays inside the buffer.
void CString::ReleaseBuffer(int nNewLength)
{
    Data* d = GetData();
    if (d == NilData())
        return;
    if (nNewLength < 0) {
        LPTSTR end = std::find(m_pszData, m_pszData + d->nAllocLength, u'\0');
        nNewLength = static_cast<int>(end - m_pszData);
    }
    SetLength(std::min(nNewLength, d->nAllocLength));
}

void CString::ReleaseBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        AfxThrowInvalidArgException();
    ReleaseBuffer(nNewLength);
}

void CString::Preallocate(int nLength)
{
    PrepareWrite(std::max(nLength, GetLength()));
}

// A short text lands in a pooled slot again, so some room may remain.
void CString::FreeExtra()
{
    Data* d = GetData();
    if (d != NilData() && d->nAllocLength > d->nDataLength) {
        CString exact(m_pszData, d->nDataLength);
        *this = std::move(exact);
    }
}

// An unknown id returns FALSE and leaves the string unchanged.
BOOL CString::LoadString(UINT nID)
{
    const char16_t* text = res::FindString(nID);
    if (!text)
        return FALSE;
    *this = text;
    return TRUE;
}

// Formats into a separate string, so the format and the arguments may point into this one.
void CString::FormatV(LPCTSTR pszFormat, AfxFormatArgList args)
{
    std::u16string out;
    AfxFormatAppend(out, pszFormat, args);
    *this = std::u16string_view(out);
}

// Unlike LoadString, an unknown id throws, before this string is changed.
void CString::FormatV(UINT nFormatID, AfxFormatArgList args)
{
    CString format;
    if (!format.LoadString(nFormatID))
        AfxThrowResourceException();
    FormatV(format, args);
}

void CString::AppendFormatV(LPCTSTR pszFormat, AfxFormatArgList args)
{
    std::u16string out;
    AfxFormatAppend(out, pszFormat, args);
    *this += std::u16string_view(out);
}

void CString::AppendFormatV(UINT nFormatID, AfxFormatArgList args)
{
    CString format;
    if (!format.LoadString(nFormatID))
        AfxThrowResourceException();
    AppendFormatV(format, args);
}

// s shares a's buffer until the append, whose PrepareWrite finds it shared and allocates, so a
// stays unchanged. If one side is empty the result shares the other's buffer.
CString operator+(const CString& a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(const CString& a, TCHAR b)
{
    CString s(a);
    s += b;
    return s;
}

CString operator+(TCHAR a, const CString& b)
{
    CString s(a);
    s += b;
    return s;
}
