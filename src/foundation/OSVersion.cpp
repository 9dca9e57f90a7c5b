// The operating system's name and version, for error reports and the message log.
#include "foundation/OSVersion.h"

#include "foundation/StringUtils.h"
#include "win/WinSystemInfo.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// Describes an operating system as text, by two separate routes. For the running kernel, the
// release numbers and processor go into a record, and the description is built from them and the
// kernel's own strings. For Windows, GetWindowsVersion turns collected answers into version
// numbers, a product type and three bit masks, and GetWindowsDescription picks texts by testing
// those bits against ordered tables. A record has an emulated and an underlying half, which share
// the masks and the product type. Bits are only ever added, so a record must be zeroed before it
// is filled.
constexpr DWORD Bit(int n)
{
    // The unsigned 1 matters: bit 31 is in use in both the suite and the edition mask. n has to
    // stay within 0 to 31.
    return 1u << n;
}

// ---- Processors -------------------------------------------------------------------------

struct ProcessorRow
{
    WORD wArchitecture;
    int32_t nCode;
};

// Two architectures share the x86-32 code, so a 32-bit program on 64-bit Windows is described like
// one on a 32-bit system. An architecture without a row ends as OSPROCESSOR_UNKNOWN.
constexpr ProcessorRow kProcessorCodes[] = {
    {PROCESSOR_ARCHITECTURE_INTEL, OSPROCESSOR_X86_32}, {PROCESSOR_ARCHITECTURE_IA32_ON_WIN64, OSPROCESSOR_X86_32},
    {PROCESSOR_ARCHITECTURE_MIPS, OSPROCESSOR_MIPS},    {PROCESSOR_ARCHITECTURE_ALPHA, OSPROCESSOR_ALPHA},
    {PROCESSOR_ARCHITECTURE_PPC, OSPROCESSOR_PPC},      {PROCESSOR_ARCHITECTURE_IA64, OSPROCESSOR_IA64},
    {PROCESSOR_ARCHITECTURE_AMD64, OSPROCESSOR_X86_64}, {PROCESSOR_ARCHITECTURE_ALPHA64, OSPROCESSOR_ALPHA64},
    {PROCESSOR_ARCHITECTURE_MSIL, OSPROCESSOR_MSIL},    {PROCESSOR_ARCHITECTURE_ARM, OSPROCESSOR_ARM},
    {PROCESSOR_ARCHITECTURE_SHX, OSPROCESSOR_SHX},
};

int32_t ProcessorCodeOf(WORD wArchitecture)
{
    for (const ProcessorRow& row : kProcessorCodes) {
        if (row.wArchitecture == wArchitecture)
            return row.nCode;
    }
    return OSPROCESSOR_UNKNOWN;
}

const TCHAR* ProcessorText(int32_t nCode)
{
    // The code is the index into this table, so the texts have to stand in the order of the
    // OSPROCESSOR_ values. Codes below zero or past the end get the first text. Each text brings
    // its own leading comma and blank, because callers append it directly to a name.
    static constexpr const TCHAR* kTexts[] = {
        u", (Unknown Processor)", u", (x86-32 Processor)",  u", (MIPS Processor)",
        u", (Alpha Processor)",   u", (PPC Processor)",     u", (IA64 Itanium[2] Processor)",
        u", (x86-64 Processor)",  u", (Alpha64 Processor)", u", (MSIL Processor)",
        u", (ARM Processor)",     u", (SHX Processor)",
    };
    return nCode >= 0 && nCode < static_cast<int32_t>(std::size(kTexts)) ? kTexts[nCode] : kTexts[0];
}

// ---- Bits from the reported suite mask and product type ---------------------------------

struct SuiteMaskRow
{
    WORD wMask;
    int nSuiteBit;
};

// Windows' mask values and the record's bit numbers are two different numberings. For example
// 0x0110 sets bits 4 and 9 here, which kQualifiers words as Terminal Services and as Remote Admin
// Mode. Values without a row are dropped.
constexpr SuiteMaskRow kSuiteMaskBits[] = {
    {0x0001, 0}, {0x0002, 1},  {0x0010, 4},  {0x0080, 5},  {0x0200, 6},  {0x0400, 7},  {0x0040, 8},
    {0x0100, 9}, {0x4000, 18}, {0x2000, 19}, {0x1000, 20}, {0x0004, 21}, {0x8000, 28},
};

// Names the mask of the record that a row of kProductBits writes to; BitsOf turns it into the
// field.
enum class BitSet
{
    Suite,
    Edition,
    Extra
};

struct ProductRow
{
    BitSet set;
    int nBit;
    // The list only refers to its elements. They live as long as kProductBits because the rows are
    // written out in that namespace-scope table; a row built inside a function and kept would
    // refer to elements that are gone.
    std::initializer_list<DWORD> types;
};

// The product types of GetProductInfo and the bit each sets.
const ProductRow kProductBits[] = {
    {BitSet::Suite, 0, {9, 24, 25, 35, 63}},
    {BitSet::Suite, 1, {4, 10, 14, 15, 23, 27, 38, 41, 46, 70, 72, 84, 125, 126, 129, 130}},
    {BitSet::Suite, 5, {8, 12, 37, 39, 80}},
    {BitSet::Suite, 7, {17, 29}},
    {BitSet::Suite, 8, {56, 57, 58, 65, 85, 86, 88, 89, 90, 91, 92, 105, 106, 107, 108}},
    {BitSet::Suite, 14, {103}},
    {BitSet::Suite, 16, {11, 47, 66}},
    {BitSet::Suite, 19, {20, 21, 22, 23, 43, 44, 45, 46, 50, 54, 95, 96, 110}},
    {BitSet::Suite, 22, {1, 28, 71}},
    {BitSet::Suite, 23, {5, 16, 26, 27, 28, 47, 49, 82, 84, 98, 113, 114, 122, 126, 128, 130}},
    {BitSet::Suite, 24, {2, 5, 67}},
    {BitSet::Suite, 25, {3, 26, 68}},
    {BitSet::Suite, 26, {7, 8, 10, 12, 13, 14, 18, 24, 79, 80}},
    {BitSet::Suite, 27, {6, 16}},
    {BitSet::Suite, 28, {19, 34}},
    {BitSet::Suite, 29, {12, 13, 14, 29, 39, 40, 41, 43, 44, 45, 46, 57, 63, 96}},
    {BitSet::Suite, 30, {30, 59, 61}},
    {BitSet::Suite, 31, {32, 60, 62}},
    {BitSet::Edition, 0, {31}},
    {BitSet::Edition, 1, {18, 64}},
    {BitSet::Edition, 2, {25, 63}},
    {BitSet::Edition, 3, {20, 43}},
    {BitSet::Edition, 4, {22, 45, 95}},
    {BitSet::Edition, 5, {7, 13, 21, 36, 40, 44, 76, 79, 96}},
    {BitSet::Edition, 6, {66, 67, 68, 69, 70, 71, 106, 108}},
    {BitSet::Edition, 7, {48, 49, 58, 69, 93, 103, 112, 114, 127, 128}},
    {BitSet::Edition, 8, {33}},
    {BitSet::Edition, 9, {56, 57, 76, 77}},
    {BitSet::Edition, 10, {42}},
    {BitSet::Edition, 11, {34}},
    {BitSet::Edition, 12, {50, 54}},
    {BitSet::Edition, 13, {74, 81, 82}},
    {BitSet::Edition, 14, {72, 79, 80, 84, 95, 96, 105, 106, 107, 108, 129, 130}},
    {BitSet::Edition, 16, {77}},
    {BitSet::Edition, 17, {87}},
    {BitSet::Edition, 18, {85}},
    {BitSet::Edition, 19, {99, 116}},
    {BitSet::Edition, 20, {100, 115}},
    {BitSet::Edition, 23, {111, 113, 115, 116}},
    {BitSet::Edition, 24, {121, 122}},
    {BitSet::Edition, 25, {86, 89, 91, 92, 105, 106, 118}},
    {BitSet::Edition, 26, {53, 97, 98, 99, 100, 101, 104}},
    {BitSet::Edition, 27, {112, 114}},
    {BitSet::Edition, 28, {104}},
    {BitSet::Edition, 29, {123}},
    {BitSet::Edition, 30, {125, 126, 127, 128, 129, 130}},
    {BitSet::Edition, 31, {109}},
    {BitSet::Extra, 0, {110}},
    {BitSet::Extra, 1, {120}},
    {BitSet::Extra, 2, {119}},
    {BitSet::Extra, 3, {117}},
    {BitSet::Extra, 4, {118}},
    {BitSet::Extra, 5, {124}},
};

DWORD& BitsOf(WindowsVersionRecord& rec, BitSet set)
{
    switch (set) {
    case BitSet::Suite:
        return rec.dwSuiteMask;
    case BitSet::Edition:
        return rec.dwEditionMask;
    case BitSet::Extra:
        // Leaves the switch for the return below it, so the function has a result on every path.
        // The result is a reference because ApplyProductType sets bits through it.
        break;
    }
    return rec.dwExtraEditionMask;
}

void ApplyProductType(WindowsVersionRecord& rec, DWORD dwType)
{
    // The search goes on after a match, since one type may stand in several rows. Type 46 sets
    // suite bits 1, 19 and 29, which later read as Storage Server Enterprise and Server Core. Type
    // 0 stands in no row, so it can serve as the value for no answer.
    for (const ProductRow& row : kProductBits) {
        if (std::find(row.types.begin(), row.types.end(), dwType) != row.types.end())
            BitsOf(rec, row.set) |= Bit(row.nBit);
    }
}

// ---- Filling a record from Windows' answers ---------------------------------------------

WORD ServicePackNumberOf(const CString& strText)
{
    const int n = strText.GetLength();
    int i = 0;
    // Skips to the first digit, so the words before the number do not matter: "Service Pack 3"
    // gives 3. A text without digits, or an empty one, gives 0.
    while (i < n && (strText[i] < u'0' || strText[i] > u'9'))
        ++i;
    DWORD value = 0;
    // Stops at the first character that is no digit, so later numbers in the text are not mixed
    // in: "Service Pack 6, v.2" gives 6.
    for (; i < n && strText[i] >= u'0' && strText[i] <= u'9'; ++i)
        value = value * 10 + static_cast<DWORD>(strText[i] - u'0');
    return static_cast<WORD>(value);
}

// The C runtime's integer reading: blanks, an optional sign, then digits; 0 for no number.
DWORD IntegerOf(const CString& strText)
{
    const int n = strText.GetLength();
    int i = 0;
    while (i < n && (strText[i] == u' ' || strText[i] == u'\t'))
        ++i;
    const bool bNegative = i < n && strText[i] == u'-';
    if (i < n && (strText[i] == u'-' || strText[i] == u'+'))
        ++i;
    DWORD value = 0;
    for (; i < n && strText[i] >= u'0' && strText[i] <= u'9'; ++i)
        value = value * 10 + static_cast<DWORD>(strText[i] - u'0');
    // The negation is unsigned and wraps, so "-1" gives 0xFFFFFFFF, of which FillRecord keeps the
    // low 16 bits.
    return bNegative ? 0u - value : value;
}

bool EqualsNoCase(const std::optional<CString>& value, LPCTSTR psz)
{
    // A value that was not found equals nothing, so callers need not test for its presence first.
    return value && value->CompareNoCase(psz) == 0;
}

int32_t PlatformCodeOf(DWORD dwPlatformId)
{
    switch (dwPlatformId) {
    case 1:
        return OSPLATFORM_WIN9X;
    case 2:
        return OSPLATFORM_NT;
    case 3:
        return OSPLATFORM_CE;
    // Platform 0 also comes through here; FillRecord replaces both platform codes for it
    // afterwards.
    default:
        return OSPLATFORM_UNKNOWN;
    }
}

void CopyText(TCHAR (&dest)[128], const CString& strText)
{
    // Leaves room for the closing zero: a text of 128 characters or more is cut to 127. Elements
    // after the zero keep their old content.
    const int n = std::min(strText.GetLength(), 127);
    std::copy_n(strText.GetString(), n, dest);
    dest[n] = 0;
}

// The version answers in one shape, whichever source they came from. GetWindowsVersion fills it by
// position, so a change in the order of the fields has to be repeated in its three calls.
struct FillArgs
{
    DWORD dwMajor;
    DWORD dwMinor;
    DWORD dwBuild;
    CString strCSDVersion;
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    DWORD dwPlatformId;
    // True when the product type was already taken from the extended structure; the registry's
    // word then must not replace it.
    bool bExtended;
};

void ReadProductTypeValue(const WindowsVersionSource& src, WindowsVersionRecord& rec, bool bExtended)
{
    const auto& value = src.strProductType;
    if (EqualsNoCase(value, u"LANMANNT")) {
        // The two controller names set different bits even when the product type is already known,
        // because ProductType alone cannot tell a primary from a backup controller. kNT4Roles
        // needs both pieces of information.
        rec.dwSuiteMask |= Bit(2);
        if (!bExtended)
            rec.ProductType = OSPRODUCT_DOMAIN_CONTROLLER;
    } else if (EqualsNoCase(value, u"LANSECNT")) {
        rec.dwSuiteMask |= Bit(3);
        if (!bExtended)
            rec.ProductType = OSPRODUCT_DOMAIN_CONTROLLER;
    } else if (!bExtended && EqualsNoCase(value, u"SERVERNT")) {
        rec.ProductType = OSPRODUCT_SERVER;
    } else if (!bExtended && EqualsNoCase(value, u"WinNT")) {
        rec.ProductType = OSPRODUCT_WORKSTATION;
    }
}

bool IsNT5x(const WindowsVersionRecord& rec)
{
    // Reads the underlying fields, which are zero until FillRecord has copied the emulated half
    // into them. A call before that copy would give false.
    return rec.UnderlyingPlatform == OSPLATFORM_NT && rec.dwUnderlyingMajorVersion == 5;
}

void ApplyProfessionalRule(WindowsVersionRecord& rec)
{
    if (!IsNT5x(rec) || rec.ProductType != OSPRODUCT_WORKSTATION)
        return;
    // A 5.0 workstation counts as Professional in any case, later 5.x ones only without the
    // Personal bit 6. So 5.1 with bit 6 stays without edition bit 7, and 5.1 without it gets the
    // bit and is named "Windows XP (Professional)".
    if (rec.dwUnderlyingMinorVersion == 0 || !(rec.dwSuiteMask & Bit(6)))
        rec.dwEditionMask |= Bit(7);
}

void SetServicePackMinor(WindowsVersionRecord& rec, WORD wMinor)
{
    // Both halves are written because they still hold the same version when this is called.
    rec.wEmulatedServicePackMinor = wMinor;
    rec.wUnderlyingServicePackMinor = wMinor;
}

void FillRecord(const WindowsVersionSource& src, const FillArgs& args, WindowsVersionRecord& rec)
{
    rec.dwEmulatedMajorVersion = args.dwMajor;
    rec.dwEmulatedMinorVersion = args.dwMinor;
    // Windows 95 and 98 put the version into the high word of the build number, so only the low
    // word is kept: 0x040A08AE becomes 2222, which Windows9xName knows as Windows 98 Second
    // Edition.
    rec.dwEmulatedBuildNumber = args.dwBuild & 0xFFFF;
    CopyText(rec.szEmulatedCSDVersion, args.strCSDVersion);
    rec.wEmulatedServicePackMajor = args.wServicePackMajor;
    rec.wEmulatedServicePackMinor = args.wServicePackMinor;

    ReadProductTypeValue(src, rec, args.bExtended);
    if (src.strEditionID) {
        // Upper case is made in a copy, as the source is const, and lets Find match any spelling
        // of case. Both orders of the two words are accepted.
        CString edition = *src.strEditionID;
        edition.MakeUpper();
        if (edition.Find(u"CORECONNECTED") >= 0 || edition.Find(u"CONNECTEDCORE") >= 0)
            rec.dwEditionMask |= Bit(23);
    }
    // Either sign is enough, the system metric or the registry value; a missing registry value
    // counts as 0. The tablet test below works the same way.
    if (src.nMediaCenterMetric != 0 || src.dwMediaCenterInstalled.value_or(0) != 0)
        rec.dwSuiteMask |= Bit(14);
    if (src.nTabletPCMetric != 0 || src.dwTabletPCInstalled.value_or(0) != 0)
        rec.dwSuiteMask |= Bit(15);
    if (src.nStarterMetric != 0)
        rec.dwSuiteMask |= Bit(16);
    if (src.nServerR2Metric != 0)
        rec.dwSuiteMask |= Bit(17);

    // The underlying half starts as a copy of the emulated one. The steps further down then
    // overwrite just the parts that are known better, so the copy must come before them and before
    // the rules that read the underlying version.
    rec.EmulatedPlatform = PlatformCodeOf(args.dwPlatformId);
    rec.dwUnderlyingMajorVersion = rec.dwEmulatedMajorVersion;
    rec.dwUnderlyingMinorVersion = rec.dwEmulatedMinorVersion;
    rec.dwUnderlyingBuildNumber = rec.dwEmulatedBuildNumber;
    rec.UnderlyingPlatform = rec.EmulatedPlatform;
    std::copy(std::begin(rec.szEmulatedCSDVersion), std::end(rec.szEmulatedCSDVersion), rec.szUnderlyingCSDVersion);
    rec.wUnderlyingServicePackMajor = rec.wEmulatedServicePackMajor;
    rec.wUnderlyingServicePackMinor = rec.wEmulatedServicePackMinor;

    // Without an answer the type is 0, which sets no bit.
    ApplyProductType(rec, src.dwProductInfoType.value_or(0));
    ApplyProfessionalRule(rec);

    // The minor number 1 is how the record marks the "a" releases: service pack 6 with the hotfix
    // becomes 6.1, which ServicePackPart writes as "6a" for NT 4.0. The next test does the same
    // for service pack 1 of 5.1 and later 5.x versions.
    if (rec.dwUnderlyingMajorVersion == 4 && rec.wUnderlyingServicePackMajor == 6 && src.bHotfixQ246009)
        SetServicePackMinor(rec, 1);
    if (rec.dwUnderlyingMajorVersion == 5 && rec.dwUnderlyingMinorVersion != 0 &&
        rec.wUnderlyingServicePackMajor == 1 && EqualsNoCase(src.strSubVersionNumber, u"a"))
        SetServicePackMinor(rec, 1);

    static constexpr const TCHAR* kCurrentTypes[] = {u"Uniprocessor Free", u"Uniprocessor Checked",
                                                     u"Multiprocessor Free", u"Multiprocessor Checked"};
    // The position in kCurrentTypes chooses the bit, so the order has to follow bits 10 to 13 in
    // kQualifiers: "Multiprocessor Free" is at index 2 and sets bit 12.
    for (int i = 0; i < 4; ++i) {
        if (EqualsNoCase(src.strCurrentType, kCurrentTypes[i]))
            rec.dwSuiteMask |= Bit(10 + i);
    }

    // Platform 0 is Win32s: the program sees an NT-like system while Windows 3.1 runs below it.
    // The minor version is 10 because VersionPart writes 10 as "1", giving "v3.1", and a build of
    // 0 leaves the build out of the text.
    if (args.dwPlatformId == 0) {
        rec.EmulatedPlatform = OSPLATFORM_NT;
        rec.dwEditionMask |= Bit(21);
        rec.dwUnderlyingMajorVersion = 3;
        rec.dwUnderlyingMinorVersion = 10;
        rec.dwUnderlyingBuildNumber = 0;
        rec.UnderlyingPlatform = OSPLATFORM_WIN3X;
    }

    rec.EmulatedProcessor = ProcessorCodeOf(src.wProcessorArchitecture);
    // Without a native architecture the program's own one is taken, so both halves show the same
    // processor.
    rec.UnderlyingProcessor = ProcessorCodeOf(src.wNativeProcessorArchitecture.value_or(src.wProcessorArchitecture));

    // Only the underlying half is replaced, so a program that is told 6.2 on a 10.0 system gets
    // two different halves. The service pack number is read from the text and its minor part
    // cleared, so an "a" mark set above remains in the emulated half alone.
    if (src.bRtlVersion) {
        rec.dwUnderlyingMajorVersion = src.dwRtlMajorVersion;
        rec.dwUnderlyingMinorVersion = src.dwRtlMinorVersion;
        rec.dwUnderlyingBuildNumber = src.dwRtlBuildNumber;
        CopyText(rec.szUnderlyingCSDVersion, src.strRtlCSDVersion);
        rec.wUnderlyingServicePackMajor = ServicePackNumberOf(src.strRtlCSDVersion);
        rec.wUnderlyingServicePackMinor = 0;
    }

    // HAL.DLL newer than 6.3.9600.17030 has the Windows 8.1 update.
    constexpr DWORD kWindows81UpdateHal = (9600u << 16) | 17030u;
    // Tests the underlying version and therefore has to follow the replacement above: a program
    // told 6.2 on a 6.3 system qualifies only after it. A missing file version counts as 0 and
    // never passes.
    if (rec.UnderlyingPlatform == OSPLATFORM_NT && rec.dwUnderlyingMajorVersion == 6 &&
        rec.dwUnderlyingMinorVersion == 3 && src.dwHalFileVersionLS.value_or(0) > kWindows81UpdateHal)
        rec.dwEditionMask |= Bit(22);
}

void ReadProductSuite(const WindowsVersionSource& src, WindowsVersionRecord& rec)
{
    if (!src.ProductSuite)
        return;
    // Every entry adds its bit, so several can apply at once, and unknown names are skipped. The
    // bits are those kSuiteMaskBits gives for the same suites, so the tables that read them need
    // not know the source.
    for (const CString& suite : *src.ProductSuite) {
        if (suite.CompareNoCase(u"Terminal Server") == 0)
            rec.dwSuiteMask |= Bit(4);
        else if (suite.CompareNoCase(u"SBS") == 0 || suite.CompareNoCase(u"Small Business") == 0)
            rec.dwSuiteMask |= Bit(0);
        else if (suite.CompareNoCase(u"Enterprise") == 0)
            rec.dwSuiteMask |= Bit(1);
        else if (suite.CompareNoCase(u"Personal") == 0)
            rec.dwSuiteMask |= Bit(6);
    }
}

void ApplyStandardRule(WindowsVersionRecord& rec, WORD wSuiteMask)
{
    // This tests Windows' own mask values, not the record's bit numbers: 0x80 here is what the
    // record keeps as bit 5. A caller without a mask passes 0, and then everything that is no
    // workstation is marked Standard.
    if (rec.ProductType != OSPRODUCT_WORKSTATION && !(wSuiteMask & (0x2 | 0x20 | 0x80)))
        rec.dwEditionMask |= Bit(5);
}

// What the registry adds where no extended structure reported the suite mask.
void FinishWithoutSuiteMask(const WindowsVersionSource& src, WindowsVersionRecord& rec)
{
    ReadProductSuite(src, rec);
    ApplyStandardRule(rec, 0);
    // The value has to be present and 0; a missing one says nothing and sets no bit.
    if (src.dwTSAppCompat && *src.dwTSAppCompat == 0)
        rec.dwSuiteMask |= Bit(9);
}

void Windows95ServicePack(const WindowsVersionSource& src, WORD& wMajor, WORD& wMinor)
{
    const DWORD major = src.dwMajorVersion, minor = src.dwMinorVersion, build = src.dwBuildNumber;
    // Both start at zero, so a version outside all the ranges reports no service pack.
    wMajor = 0;
    wMinor = 0;
    if (major == 4 && build > 950 && build <= 1080)
        wMajor = 1;
    else if (major == 4 && minor < 10 && build >= 1081 && build <= 1213)
        wMajor = 2;
    else if (major == 4 && minor < 10 && build > 1213) {
        wMajor = 2;
        wMinor = 5;
    } else if (major == 4 && minor == 10 && build >= 1999 && build <= 2182)
        wMajor = 1;
}

// ---- Describing a record ---------------------------------------------------------------

struct Half
{
    DWORD dwMajor;
    DWORD dwMinor;
    DWORD dwBuild;
    int32_t nPlatform;
    int32_t nProcessor;
    WORD wServicePackMajor;
    WORD wServicePackMinor;
};

Half EmulatedHalf(const WindowsVersionRecord& r)
{
    return {r.dwEmulatedMajorVersion, r.dwEmulatedMinorVersion,    r.dwEmulatedBuildNumber,    r.EmulatedPlatform,
            r.EmulatedProcessor,      r.wEmulatedServicePackMajor, r.wEmulatedServicePackMinor};
}

Half UnderlyingHalf(const WindowsVersionRecord& r)
{
    return {r.dwUnderlyingMajorVersion,   r.dwUnderlyingMinorVersion, r.dwUnderlyingBuildNumber,
            r.UnderlyingPlatform,         r.UnderlyingProcessor,      r.wUnderlyingServicePackMajor,
            r.wUnderlyingServicePackMinor};
}

// The bits a name or a qualifier asks for: all of the required ones, none of the excluded.
struct Condition
{
    DWORD suite = 0;
    DWORD edition = 0;
    DWORD extra = 0;
    // Any negative value switches the test off, so the OSPRODUCT_ values have to be 0 or more.
    int32_t productType = -1;  // -1: any
    bool armProcessor = false; // the underlying processor is ARM
    DWORD notSuite = 0;
};

bool Holds(const WindowsVersionRecord& r, const Condition& c)
{
    // A required mask of 0 passes every record, so a condition written as {} holds for all.
    // Required bits must all be present, while a single excluded bit is enough to fail. The
    // processor test looks at the underlying half even when the emulated one is being named.
    return (r.dwSuiteMask & c.suite) == c.suite && (r.dwEditionMask & c.edition) == c.edition &&
           (r.dwExtraEditionMask & c.extra) == c.extra && (c.productType < 0 || r.ProductType == c.productType) &&
           (!c.armProcessor || r.UnderlyingProcessor == OSPROCESSOR_ARM) && !(r.dwSuiteMask & c.notSuite);
}

struct Text
{
    Condition when;
    const TCHAR* pszText;
};

// The first text whose condition holds, or null.
template <size_t N>
const TCHAR* FirstOf(const WindowsVersionRecord& r, const Text (&texts)[N])
{
    // The order of the rows decides, so special cases have to stand before general ones. The name
    // tables end with an empty condition and always give a text; the tables for additions may give
    // null, which AppendFirst accepts.
    for (const Text& t : texts) {
        if (Holds(r, t.when))
            return t.pszText;
    }
    return nullptr;
}

constexpr int32_t kWorkstation = OSPRODUCT_WORKSTATION;
constexpr int32_t kServer = OSPRODUCT_SERVER;
constexpr int32_t kDomainController = OSPRODUCT_DOMAIN_CONTROLLER;

// Only the first match is used, and the order matters: a server whose registry lists Enterprise
// has both suite bit 1 and the Standard bit, as ApplyStandardRule was given no mask. It is
// reported as Enterprise because that row comes first.
const Text kEditionChain[] = {
    {{.suite = Bit(5)}, u", (Datacenter Edition)"},
    {{.suite = Bit(1), .productType = kServer}, u", (Enterprise Edition)"},
    {{.suite = Bit(7)}, u", (Web Edition)"},
    {{.edition = Bit(5)}, u", (Standard Edition)"},
};

// The Personal row must stay above the Professional one. When the suites come from the registry,
// bit 6 is set after ApplyProfessionalRule has run, so both bits may be present.
const Text kNamesXP[] = {
    {{.suite = Bit(16)}, u"Windows XP (Starter Edition)"},
    {{.suite = Bit(6)}, u"Windows XP (Personal)"},
    {{.edition = Bit(7)}, u"Windows XP (Professional)"},
    {{.productType = kServer, .notSuite = Bit(17)}, u"Windows Server 2003"},
    {{.productType = kDomainController, .notSuite = Bit(17)}, u"Windows Server 2003 (Domain Controller)"},
    {{.suite = Bit(17), .productType = kServer}, u"Windows Server 2003 R2"},
    {{.suite = Bit(17), .productType = kDomainController}, u"Windows Server 2003 R2 (Domain Controller)"},
    {{}, u"Windows XP"},
};

// The N variants have no rows of their own. Product type 16 sets suite bits 23 and 27, so the name
// becomes "Windows Vista (Business)" and Qualifiers adds ", (N Edition)" to the underlying line.
const Text kNamesVista[] = {
    {{.suite = Bit(16)}, u"Windows Vista (Starter Edition)"},
    {{.suite = Bit(24)}, u"Windows Vista (Home Basic)"},
    {{.suite = Bit(25)}, u"Windows Vista (Home Premium)"},
    {{.suite = Bit(27)}, u"Windows Vista (Business)"},
    {{.suite = Bit(1)}, u"Windows Vista (Enterprise)"},
    {{.suite = Bit(22)}, u"Windows Vista (Ultimate)"},
    {{.productType = kServer}, u"Windows Server 2008"},
    {{.productType = kDomainController}, u"Windows Server 2008 (Domain Controller)"},
    {{}, u"Windows Vista"},
};

const Text kNames7[] = {
    {{.edition = Bit(17)}, u"Windows 7 Thin PC"},
    {{.suite = Bit(16)}, u"Windows 7 (Starter Edition)"},
    {{.suite = Bit(24)}, u"Windows 7 (Home Basic)"},
    {{.suite = Bit(25)}, u"Windows 7 (Home Premium)"},
    {{.edition = Bit(7)}, u"Windows 7 (Professional)"},
    {{.suite = Bit(1)}, u"Windows 7 (Enterprise)"},
    {{.suite = Bit(22)}, u"Windows 7 (Ultimate)"},
    {{.productType = kServer}, u"Windows Server 2008 R2"},
    {{.productType = kDomainController}, u"Windows Server 2008 R2 (Domain Controller)"},
    {{}, u"Windows 7"},
};

// The ARM row stands above the edition rows, so an ARM workstation is named RT whatever Pro or
// Enterprise bits it has. The tables for 8.1 and 10 keep the same order.
const Text kNames8[] = {
    {{.edition = Bit(17)}, u"Windows 8 Thin PC"},
    {{.productType = kWorkstation, .armProcessor = true}, u"Windows 8 RT"},
    {{.suite = Bit(16)}, u"Windows 8 (Starter Edition)"},
    {{.edition = Bit(7)}, u"Windows 8 (Pro)"},
    {{.suite = Bit(1)}, u"Windows 8 (Enterprise)"},
    {{.productType = kServer}, u"Windows Server 2012"},
    {{.productType = kDomainController}, u"Windows Server 2012 (Domain Controller)"},
    {{}, u"Windows 8"},
};

const Text kNames81[] = {
    {{.edition = Bit(17)}, u"Windows 8.1 Thin PC"},
    {{.productType = kWorkstation, .armProcessor = true}, u"Windows 8.1 RT"},
    {{.suite = Bit(16)}, u"Windows 8.1 (Starter Edition)"},
    {{.edition = Bit(7)}, u"Windows 8.1 (Pro)"},
    {{.suite = Bit(1)}, u"Windows 8.1 (Enterprise)"},
    {{.productType = kServer}, u"Windows Server 2012 R2"},
    {{.productType = kDomainController}, u"Windows Server 2012 R2 (Domain Controller)"},
    {{}, u"Windows 8.1"},
};

// The Nano and ARM64 rows have to precede the plain server row, which would otherwise take every
// server. Product type 100 sets edition bits 20 and 26, giving "Windows 10 (Home)" here and ",
// (Single Language)" from kQualifiers.
const Text kNames10[] = {
    {{.edition = Bit(17)}, u"Windows 10 Thin PC"},
    {{.productType = kWorkstation, .armProcessor = true}, u"Windows 10 RT"},
    {{.suite = Bit(16)}, u"Windows 10 (Starter Edition)"},
    {{.edition = Bit(26)}, u"Windows 10 (Home)"},
    {{.edition = Bit(7)}, u"Windows 10 (Pro)"},
    {{.suite = Bit(1)}, u"Windows 10 (Enterprise)"},
    {{.edition = Bit(31)}, u"Windows 10 Nano Server"},
    {{.extra = Bit(1)}, u"Windows 10 ARM64 Server"},
    {{.productType = kServer}, u"Windows Server 2016"},
    {{.productType = kDomainController}, u"Windows Server 2016 (Domain Controller)"},
    {{}, u"Windows 10"},
};

// ApplyProfessionalRule sets edition bit 7 for each 5.0 workstation, so the first row covers them.
const Text kNames2000[] = {
    {{.edition = Bit(7)}, u"Windows 2000 (Professional)"},
    {{.productType = kServer}, u"Windows 2000 Server"},
    {{.productType = kDomainController}, u"Windows 2000 (Domain Controller)"},
    {{}, u"Windows 2000"},
};

const Text kAfter2000[] = {
    {{.suite = Bit(5)}, u", (Datacenter)"},
    {{.suite = Bit(1), .productType = kServer}, u", (Advanced Server)"},
};

const Text kAfterNT4[] = {
    {{.suite = Bit(5)}, u", (Datacenter)"},
    {{.suite = Bit(1)}, u", (Enterprise)"},
};

const Text kNT4Roles[] = {
    {{.productType = kWorkstation}, u" (Workstation)"},
    {{.productType = kServer}, u" (Server)"},
    {{.suite = Bit(2), .productType = kDomainController}, u" (Primary Domain Controller)"},
    {{.suite = Bit(3), .productType = kDomainController}, u" (Backup Domain Controller)"},
};

// A table of one row, like the next, so that FirstOf and AppendFirst work on it as on the longer
// ones.
const Text kCoreConnected[] = {{{.edition = Bit(23)}, u", (with Bing / CoreConnected)"}};
const Text kUpdate[] = {{{.edition = Bit(22)}, u", (Update)"}};

// Qualifiers of the underlying half. Rows of one chain (chain > 0) give at most one text:
// the first that holds.
struct Qualifier
{
    int chain;
    Text text;
};

// In a chain the special rows come first: product type 34 sets suite bit 28 and edition bit 11,
// and only the Premium text is given. The rows of one chain must stay next to each other, because
// Qualifiers remembers just the chain of the last row that held.
const Qualifier kQualifiers[] = {
    {1, {{.suite = Bit(19) | Bit(1)}, u", (Storage Server Enterprise)"}},
    {1, {{.edition = Bit(3)}, u", (Storage Server Express)"}},
    {1, {{.suite = Bit(19), .edition = Bit(5)}, u", (Storage Server Standard)"}},
    {1, {{.edition = Bit(4)}, u", (Storage Server Workgroup)"}},
    {1, {{.edition = Bit(12)}, u", (Storage Server Essentials)"}},
    {1, {{.suite = Bit(19)}, u", (Storage Server)"}},
    {2, {{.edition = Bit(11)}, u", (Home Server Premium Edition)"}},
    {2, {{.suite = Bit(28)}, u", (Home Server Edition)"}},
    {0, {{.suite = Bit(4)}, u", (Terminal Services)"}},
    {0, {{.suite = Bit(8)}, u", (Embedded)"}},
    {0, {{.suite = Bit(9)}, u", (Terminal Services in Remote Admin Mode)"}},
    {0, {{}, u", (64 Bit Edition)"}}, // Is64BitWindows: always
    {0, {{.suite = Bit(14)}, u", (Media Center Edition)"}},
    {0, {{.suite = Bit(15)}, u", (Tablet PC Edition)"}},
    {0, {{.suite = Bit(18)}, u", (Compute Cluster Edition)"}},
    {0, {{.edition = Bit(8)}, u", (Foundation Edition)"}},
    {3, {{.edition = Bit(16)}, u", (MultiPoint Premium Edition)"}},
    {3, {{.edition = Bit(9)}, u", (MultiPoint Edition)"}},
    {0, {{.suite = Bit(20)}, u", (Security Appliance)"}},
    {0, {{.suite = Bit(21)}, u", (BackOffice)"}},
    {0, {{.suite = Bit(23)}, u", (N Edition)"}},
    {0, {{.edition = Bit(6)}, u", (E Edition)"}},
    {0, {{.suite = Bit(26)}, u", (Hyper-V Tools)"}},
    {0, {{.edition = Bit(10)}, u", (Hyper-V Server)"}},
    {0, {{.suite = Bit(29)}, u", (Server Core)"}},
    {0, {{.suite = Bit(10)}, u", (Uniprocessor Free)"}},
    {0, {{.suite = Bit(11)}, u", (Uniprocessor Checked)"}},
    {0, {{.suite = Bit(12)}, u", (Multiprocessor Free)"}},
    {0, {{.suite = Bit(13)}, u", (Multiprocessor Checked)"}},
    {0, {{.suite = Bit(30)}, u", (Windows Essential Business Server Manangement Server)"}},
    {0, {{.suite = Bit(31)}, u", (Windows Essential Business Server Messaging Server)"}},
    {0, {{.edition = Bit(0)}, u", (Windows Essential Business Server Security Server)"}},
    {0, {{.edition = Bit(1)}, u", (Cluster Server)"}},
    {0, {{.suite = Bit(0)}, u", (Small Business Server)"}},
    {0, {{.edition = Bit(2)}, u", (Small Business Server Premium)"}},
    {0, {{.edition = Bit(13)}, u", (Prerelease)"}},
    {0, {{.edition = Bit(14)}, u", (Evaluation)"}},
    {0, {{.edition = Bit(18)}, u", (Automotive)"}},
    {0, {{.edition = Bit(19)}, u", (China)"}},
    {0, {{.edition = Bit(20)}, u", (Single Language)"}},
    {0, {{.edition = Bit(21)}, u", (Win32s)"}},
    {0, {{.edition = Bit(24)}, u", (Education)"}},
    {0, {{.edition = Bit(25)}, u", (Industry)"}},
    {0, {{.edition = Bit(27)}, u", (Student)"}},
    {0, {{.edition = Bit(28)}, u", (Mobile)"}},
    {0, {{.edition = Bit(29)}, u", (IoT Core)"}},
    {0, {{.extra = Bit(5)}, u", (Cloud Host Infrastructure Server)"}},
    {0, {{.edition = Bit(30)}, u", (S Edition)"}},
    {0, {{.extra = Bit(0)}, u", (Cloud Storage Server)"}},
    {0, {{.extra = Bit(2)}, u", (PPI Pro)"}},
    {0, {{.extra = Bit(3)}, u", (Connected Car)"}},
    {0, {{.extra = Bit(4)}, u", (Handheld)"}},
};

void AppendFirst(CString& text, const TCHAR* psz)
{
    if (psz)
        text += psz;
}

// Unlike FirstOf, this adds the text of each row that holds, in table order, so rows that exclude
// one another have to do so by their conditions.
template <size_t N>
void AppendAll(CString& text, const WindowsVersionRecord& r, const Text (&texts)[N])
{
    for (const Text& t : texts) {
        if (Holds(r, t.when))
            text += t.pszText;
    }
}

CString NTName(const WindowsVersionRecord& r, const Half& h)
{
    CString name;
    // The half gives the version that picks the table, while the record gives the bits that pick
    // the row. With edition bit 7 set, an x86-64 workstation that emulates 6.2 on 10.0 is thus
    // "Windows 8 (Pro)" in one line and "Windows 10 (Pro)" in the other.
    if (h.dwMajor <= 4) {
        name = u"Windows NT";
        AppendAll(name, r, kNT4Roles);
        AppendFirst(name, FirstOf(r, kAfterNT4));
    } else if (h.dwMajor == 5 && h.dwMinor == 0) {
        name = FirstOf(r, kNames2000);
        AppendFirst(name, FirstOf(r, kAfter2000));
    } else if (h.dwMajor == 5) {
        name = FirstOf(r, kNamesXP);
        AppendFirst(name, FirstOf(r, kEditionChain));
    } else if (h.dwMajor == 6 && h.dwMinor == 0) {
        name = FirstOf(r, kNamesVista);
        AppendFirst(name, FirstOf(r, kEditionChain));
    } else if (h.dwMajor == 6 && h.dwMinor == 1) {
        name = FirstOf(r, kNames7);
        AppendFirst(name, FirstOf(r, kEditionChain));
    } else if (h.dwMajor == 6 && h.dwMinor == 2) {
        name = FirstOf(r, kNames8);
        AppendFirst(name, FirstOf(r, kEditionChain));
    } else if (h.dwMajor == 6 && h.dwMinor == 3) {
        name = FirstOf(r, kNames81);
        AppendFirst(name, FirstOf(r, kCoreConnected));
        AppendFirst(name, FirstOf(r, kUpdate));
        AppendFirst(name, FirstOf(r, kEditionChain));
    } else {
        // Every version not taken above lands here, not only 10.0: a 6.x beyond 6.3 and any major
        // version from 7 on.
        name = FirstOf(r, kNames10);
        AppendFirst(name, FirstOf(r, kCoreConnected));
        AppendFirst(name, FirstOf(r, kEditionChain));
    }
    return name;
}

const TCHAR* Windows9xName(const Half& h)
{
    const DWORD major = h.dwMajor, minor = h.dwMinor, build = h.dwBuild;
    if (major == 4 && minor == 0 && build == 950)
        return u"Windows 95";
    if (major == 4 && build >= 951 && build <= 1080)
        return u"Windows 95 SP1";
    if (major == 4 && minor < 10 && build >= 1081 && build <= 1213)
        return u"Windows 95 B [aka OSR2]";
    if (major == 4 && minor < 10 && build > 1213)
        return u"Windows 95 C [aka OSR2.5]";
    if (major == 4 && minor == 10 && build == 1998)
        return u"Windows 98";
    if (major == 4 && minor == 10 && build >= 1999 && build <= 2182)
        return u"Windows 98 SP1";
    if (major == 4 && minor == 10 && build > 2182)
        return u"Windows 98 Second Edition";
    if (major == 4 && minor == 90)
        return u"Windows Millenium Edition";
    return u"Windows ??";
}

CString HalfName(const WindowsVersionRecord& r, const Half& h)
{
    switch (h.nPlatform) {
    case OSPLATFORM_WIN3X:
        return u"Windows";
    case OSPLATFORM_WIN9X:
        return Windows9xName(h);
    case OSPLATFORM_CE:
        // Versions above 6 have the Compact name. Of the rest, only 4.x with a minor number is
        // .NET: 4.10 gives "Windows CE .NET", 4.0 and 5.0 give "Windows CE".
        if (h.dwMajor > 6)
            return u"Windows Embedded Compact";
        return h.dwMajor == 4 && h.dwMinor != 0 ? u"Windows CE .NET" : u"Windows CE";
    case OSPLATFORM_NT:
        return NTName(r, h);
    default:
        return u"Unknown OS";
    }
}

CString ServicePackPart(const WindowsVersionRecord& r, const Half& h)
{
    const WORD major = h.wServicePackMajor, minor = h.wServicePackMinor;
    CString text;
    if (major != 0 && minor != 0) {
        const bool bNT = h.nPlatform == OSPLATFORM_NT;
        // The "a" spellings apply only where FillRecord sets the minor number as a mark; elsewhere
        // it is a real second part, as in "2.5" for the last Windows 95 release.
        const bool bNT4OrOlder = bNT && (h.dwMajor < 4 || (h.dwMajor == 4 && h.dwMinor == 0));
        const bool bNT5x = bNT && h.dwMajor == 5 && h.dwMinor != 0;
        if (bNT4OrOlder && major == 6 && minor == 1)
            text = u" Service Pack: 6a";
        else if (bNT5x && ((r.dwSuiteMask & Bit(6)) || r.ProductType == OSPRODUCT_WORKSTATION) && major == 1 &&
                 minor == 1)
            text = u" Service Pack: 1a";
        else
            CStringUtils::Format(text, u" Service Pack:%d.%d", major, minor);
    } else if (major != 0) {
        CStringUtils::Format(text, u" Service Pack:%d", major);
    } else if (minor != 0) {
        CStringUtils::Format(text, u" Service Pack:0.%d", minor);
    }
    return text;
}

CString VersionPart(const WindowsVersionRecord& r, const Half& h)
{
    CString text;
    CStringUtils::Format(text, u" v%d.", h.dwMajor);
    CString minor;
    // Minor versions that are multiples of ten lose the zero: 3.10 is written "v3.1" and 4.90
    // "v4.9", while 3.51 stays "v3.51". A minor version of 0 also takes this branch and gives "0".
    if (h.dwMinor % 10 == 0)
        CStringUtils::Format(minor, u"%d", h.dwMinor / 10);
    else
        CStringUtils::Format(minor, h.dwMinor >= 10 ? u"%02d" : u"%d", h.dwMinor);
    text += minor;
    // A build of 0 means unknown and is left out instead of being printed.
    if (h.dwBuild != 0) {
        CString build;
        CStringUtils::Format(build, u" Build:%d", h.dwBuild);
        text += build;
    }
    text += ServicePackPart(r, h);
    return text;
}

CString Qualifiers(const WindowsVersionRecord& r)
{
    CString text;
    // Matches no chain number, so the first row is always tested.
    int nChainDone = -1;
    for (const Qualifier& q : kQualifiers) {
        if (q.chain != 0 && q.chain == nChainDone)
            continue;
        if (Holds(r, q.text.when)) {
            text += q.text.pszText;
            // A row outside the chains stores 0 here and so ends the chain before it. With suite
            // bits 1 and 19 set, the first row gives Storage Server Enterprise and the other rows
            // of chain 1 are passed over, including the general Storage Server one.
            nChainDone = q.chain;
        }
    }
    return text;
}

CString HalfLine(const WindowsVersionRecord& r, const Half& h)
{
    // The parts carry their own separators, so they are simply joined: "Windows XP (Professional),
    // (x86-32 Processor) v5.1 Build:2600 Service Pack:3".
    return HalfName(r, h) + ProcessorText(h.nProcessor) + VersionPart(r, h);
}

// ---- The running kernel ----------------------------------------------------------------

// "6.1.0-18-amd64" gives 6, 1 and 0; a missing part is 0.
void ParseKernelRelease(const CString& strRelease, DWORD (&parts)[3])
{
    int i = 0;
    const int n = strRelease.GetLength();
    // The loop ends at the first part not followed by a dot, and parts after it are not touched.
    // The caller therefore has to pass zeroed parts: "6.1-rc2" sets 6 and 1 and leaves the third
    // as it was.
    for (DWORD& part : parts) {
        part = 0;
        while (i < n && strRelease[i] >= u'0' && strRelease[i] <= u'9')
            part = part * 10 + static_cast<DWORD>(strRelease[i++] - u'0');
        if (i < n && strRelease[i] == u'.')
            ++i;
        else
            break;
    }
}

constexpr const TCHAR* kFailedText = u"Failed in call to GetOSVersion\n";

} // namespace

BOOL CWindowsVersion::GetOSVersion(WindowsVersionRecord* pRecord) const
{
    // Clears first, so that on failure the caller holds an all-zero record. On success the masks,
    // the product type and the service packs stay zero too, as nothing here fills them. Clearing
    // by bytes requires the record to stay a plain structure.
    std::memset(pRecord, 0, sizeof(*pRecord));
    AFX_KERNEL_INFO kernel;
    if (!AfxGetKernelInfo(&kernel))
        return FALSE;
    DWORD parts[3] = {};
    ParseKernelRelease(kernel.strRelease, parts);
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    // Nothing is emulated here, so both halves get the same numbers, platform and processor.
    pRecord->dwEmulatedMajorVersion = pRecord->dwUnderlyingMajorVersion = parts[0];
    pRecord->dwEmulatedMinorVersion = pRecord->dwUnderlyingMinorVersion = parts[1];
    pRecord->dwEmulatedBuildNumber = pRecord->dwUnderlyingBuildNumber = parts[2];
    pRecord->EmulatedPlatform = pRecord->UnderlyingPlatform = OSPLATFORM_UNKNOWN;
    pRecord->EmulatedProcessor = pRecord->UnderlyingProcessor = ProcessorCodeOf(info.wProcessorArchitecture);
    return TRUE;
}

BOOL CWindowsVersion::Is64BitWindows(const WindowsVersionRecord* /*pRecord*/, BOOL /*bUnderlying*/) const
{
    // The answer does not depend on the record. The unconditional "64 Bit Edition" row in
    // kQualifiers and the fixed words in GetOSDescription say the same and have to change together
    // with it.
    return TRUE;
}

CString CWindowsVersion::GetOSDescription() const
{
    WindowsVersionRecord record;
    AFX_KERNEL_INFO kernel;
    // The kernel is asked again because the record keeps only the numbers of the release, while
    // the text below needs the strings.
    if (!GetOSVersion(&record) || !AfxGetKernelInfo(&kernel))
        return kFailedText;
    CString distribution = AfxGetDistributionName();
    if (distribution.IsEmpty())
        distribution = kernel.strSystemName;
    CString text;
    // There is no blank between the first two %s because the processor text starts with its own
    // comma and blank.
    CStringUtils::Format(text, u"OS: %s%s %s %s %s %s, (64 Bit Edition)\r\n", distribution,
                         ProcessorText(record.UnderlyingProcessor), kernel.strSystemName, kernel.strRelease,
                         kernel.strVersion, kernel.strMachine);
    return text;
}

BOOL CWindowsVersion::GetWindowsVersion(const WindowsVersionSource& src, WindowsVersionRecord* pRecord)
{
    WindowsVersionRecord& rec = *pRecord;
    std::memset(&rec, 0, sizeof(rec));

    // The sources are tried from the most detailed to the least, and the first one present is used
    // alone. When none is present the result is FALSE and the record stays zero.
    if (src.bVersionInfoEx) {
        // The suite bits and the product type have to be set before FillRecord, since the
        // Professional rule inside it reads both.
        for (const SuiteMaskRow& row : kSuiteMaskBits) {
            if (src.wSuiteMask & row.wMask)
                rec.dwSuiteMask |= Bit(row.nSuiteBit);
        }
        switch (src.wProductType) {
        case 1:
            rec.ProductType = OSPRODUCT_WORKSTATION;
            break;
        case 3:
            rec.ProductType = OSPRODUCT_SERVER;
            break;
        case 2:
            rec.ProductType = OSPRODUCT_DOMAIN_CONTROLLER;
            break;
        default:
            rec.ProductType = OSPRODUCT_OTHER;
            break;
        }
        FillRecord(src,
                   {src.dwMajorVersion, src.dwMinorVersion, src.dwBuildNumber, src.strCSDVersion, src.wServicePackMajor,
                    src.wServicePackMinor, src.dwPlatformId, true},
                   rec);
        ApplyStandardRule(rec, src.wSuiteMask);
        return TRUE;
    }

    if (src.bVersionInfo) {
        // The plain structure has no service pack numbers, so they are derived: from the text on
        // NT, from the build on Windows 95 and 98. Other platforms keep 0.
        WORD wMajor = 0, wMinor = 0;
        if (src.dwPlatformId == 2)
            wMajor = ServicePackNumberOf(src.strCSDVersion);
        else if (src.dwPlatformId == 1)
            Windows95ServicePack(src, wMajor, wMinor);
        FillRecord(src,
                   {src.dwMajorVersion, src.dwMinorVersion, src.dwBuildNumber, src.strCSDVersion, wMajor, wMinor,
                    src.dwPlatformId, false},
                   rec);
        // Runs after FillRecord because the Standard rule needs the product type that FillRecord
        // reads from the registry.
        if (src.dwPlatformId == 2)
            FinishWithoutSuiteMask(src, rec);
        return TRUE;
    }

    if (!src.dwGetVersion)
        return FALSE;
    const DWORD dwVersion = *src.dwGetVersion;
    const DWORD dwBuild = src.strCurrentBuildNumber ? IntegerOf(*src.strCurrentBuildNumber) : 0;
    // The low byte is the major version and the next one the minor: 0x0A280105 gives 5 and 1. The
    // build comes from the registry text instead, or is 0 without it. Platform 2 is passed as a
    // fixed value, so this path always describes an NT system.
    FillRecord(src, {dwVersion & 0xFF, (dwVersion >> 8) & 0xFF, dwBuild, CString(), 0, 0, 2, false}, rec);
    FinishWithoutSuiteMask(src, rec);
    return TRUE;
}

CString CWindowsVersion::GetWindowsDescription(const WindowsVersionRecord& record)
{
    CString text = u"Emulated OS: " + HalfLine(record, EmulatedHalf(record)) + u"\r\n";
    // Assigns instead of appending, so the emulated line is dropped and a CE system gets a single
    // line. Others get two lines, and the qualifiers stand only on the underlying one.
    if (record.UnderlyingPlatform == OSPLATFORM_CE)
        text = u"OS: ";
    else
        text += u"Underlying OS: ";
    text += HalfLine(record, UnderlyingHalf(record)) + Qualifiers(record) + u"\r\n";
    return text;
}
