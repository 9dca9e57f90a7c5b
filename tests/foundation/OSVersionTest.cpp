/*
 * Checks how raw version answers become a WindowsVersionRecord and how that record becomes report
 * text. Tests of the first step fill a WindowsVersionSource by hand, often through NT(), run it
 * through RecordOf() and compare masks and numbers. Tests of the text build a record directly,
 * mainly with NTRecord(), so that a chosen bit reaches the description without passing the
 * collecting rules. Neither group needs a real Windows, because the answers of the system calls
 * and the registry are plain fields of the source. The last test instead asks the running system
 * and compares the result with its kernel information. Each test builds its own data, so their
 * order does not matter.
 */
#include "foundation/OSVersion.h"

#include "common/Utf8Text.h"
#include "win/WinSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include <string>

namespace {

// Gives the mask with bit n set, for n from 0 to 31. The tables write masks as bit numbers of the
// record, which differ from the bit positions Windows reports.
constexpr DWORD Bit(int n)
{
    // The unsigned 1 matters for Bit(31), which the tables use: it gives 0x80000000 without
    // shifting into a sign bit.
    return 1u << n;
}

// What a 64-bit NT answers through the extended structure.
WindowsVersionSource NT(DWORD major, DWORD minor, DWORD build, BYTE productType = 1)
{
    WindowsVersionSource src;
    // Selects the road through the extended structure. Tests of the plain structure set
    // bVersionInfo instead, and the GetVersion test sets neither flag.
    src.bVersionInfoEx = true;
    src.dwMajorVersion = major;
    src.dwMinorVersion = minor;
    src.dwBuildNumber = build;
    src.dwPlatformId = 2;
    // The reported numbers are 1 for a workstation, 2 for a domain controller and 3 for a server,
    // so a source built without this argument is a workstation.
    src.wProductType = productType;
    src.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    // Both processors are the same here, so the two halves of the description differ in processor
    // just where a test changes one of these fields.
    src.wNativeProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    return src;
}

// Runs the collecting step and hands back the record. A value-returning function cannot use
// ASSERT_TRUE, so a failed call is noted and the test goes on with whatever the record holds.
WindowsVersionRecord RecordOf(const WindowsVersionSource& src)
{
    WindowsVersionRecord record;
    EXPECT_TRUE(CWindowsVersion::GetWindowsVersion(src, &record));
    return record;
}

// Goes the whole way from source to text, both lines included, for tests that care about how the
// two steps fit together.
std::string DescriptionOf(const WindowsVersionSource& src)
{
    return U8(CWindowsVersion::GetWindowsDescription(RecordOf(src)));
}

// The underlying line without its "Underlying OS: " and line end.
std::string UnderlyingLine(const WindowsVersionRecord& record)
{
    const std::string text = U8(CWindowsVersion::GetWindowsDescription(record));
    // The marker starts with the line end of the emulated line, so it matches the start of the
    // second line and nothing inside the first.
    const std::string marker = "\r\nUnderlying OS: ";
    const size_t at = text.find(marker);
    // If the marker is missing, the failure is recorded here and the whole text is returned, so
    // that the caller's own comparison shows what was written.
    EXPECT_NE(at, std::string::npos) << text;
    // The final 2 takes off the closing line end. For "Emulated OS: A", a line end, "Underlying
    // OS: B" and a line end, at is 14, the marker has 17 characters and the text 34, which leaves
    // 34 - 14 - 17 - 2 = 1 character, the B.
    return at == std::string::npos ? text : text.substr(at + marker.size(), text.size() - at - marker.size() - 2);
}

// A record prepared directly: one NT half, bits as given.
WindowsVersionRecord NTRecord(DWORD major, DWORD minor, int32_t productType, DWORD suite = 0, DWORD edition = 0,
                              DWORD extra = 0, int32_t processor = OSPROCESSOR_X86_64)
{
    // Zeroing matters: build and service pack stay 0 and are then left out of the text, so a test
    // sees just the parts it sets.
    WindowsVersionRecord r{};
    r.dwEmulatedMajorVersion = r.dwUnderlyingMajorVersion = major;
    r.dwEmulatedMinorVersion = r.dwUnderlyingMinorVersion = minor;
    r.EmulatedPlatform = r.UnderlyingPlatform = OSPLATFORM_NT;
    r.EmulatedProcessor = r.UnderlyingProcessor = processor;
    // The masks and the product type exist once in a record and serve both halves, unlike version,
    // platform and processor.
    r.dwSuiteMask = suite;
    r.dwEditionMask = edition;
    r.dwExtraEditionMask = extra;
    r.ProductType = productType;
    return r;
}

// The name part of the underlying line: what stands before the processor text.
std::string NameOf(const WindowsVersionRecord& record)
{
    const std::string line = UnderlyingLine(record);
    // Works for records with the default x86-64 processor. With another processor the search finds
    // nothing and the whole line comes back, so tests with other processors cut the line
    // themselves.
    return line.substr(0, line.find(", (x86-64 Processor)"));
}

TEST(WindowsVersionTest, DescribesTheCompatibilityExample)
{
    // Windows 10 Pro tells an application without a manifest that it is Windows 8.
    WindowsVersionSource src = NT(6, 2, 9200);
    // This product type sets edition Bit(7), as the product type table below shows. The mask is
    // shared by both halves, so both lines say (Pro).
    src.dwProductInfoType = 48;
    // Makes the following three values count. They replace version and build of the underlying
    // half and leave the emulated half at 6.2 build 9200.
    src.bRtlVersion = true;
    src.dwRtlMajorVersion = 10;
    src.dwRtlMinorVersion = 0;
    src.dwRtlBuildNumber = 19045;
    // Becomes the last qualifier. Qualifiers stand on the underlying line alone, so the first line
    // must end after the build.
    src.strCurrentType = CString(u"Multiprocessor Free");
    EXPECT_EQ(DescriptionOf(src), "Emulated OS: Windows 8 (Pro), (x86-64 Processor) v6.2 Build:9200\r\n"
                                  "Underlying OS: Windows 10 (Pro), (x86-64 Processor) v10.0 Build:19045, "
                                  "(64 Bit Edition), (Multiprocessor Free)\r\n");
}

TEST(WindowsVersionTest, FailsOnlyWithoutAnyVersionCall)
{
    WindowsVersionRecord record;
    // Fills the record with a pattern first, so the comparison below proves that a failed call
    // clears the record and does not just leave it alone.
    std::memset(&record, 0xAB, sizeof(record));
    EXPECT_FALSE(CWindowsVersion::GetWindowsVersion(WindowsVersionSource{}, &record));
    const WindowsVersionRecord zero{};
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof(record)), 0);
}

// The reported bits are mapped one by one and not copied: 0x0080 is bit 7 in the report but
// becomes Bit(5) in the record. The last three rows are reported bits that have no suite bit.
TEST(WindowsVersionTest, SuiteMaskBitsMoveToTheirSuiteBits)
{
    struct Case
    {
        WORD wMask;
        DWORD dwSuite;
    };
    const Case cases[] = {
        {0x0001, Bit(0)},  {0x0002, Bit(1)}, {0x0010, Bit(4)},  {0x0080, Bit(5)},  {0x0200, Bit(6)},  {0x0400, Bit(7)},
        {0x0040, Bit(8)},  {0x0100, Bit(9)}, {0x4000, Bit(18)}, {0x2000, Bit(19)}, {0x1000, Bit(20)}, {0x0004, Bit(21)},
        {0x8000, Bit(28)}, {0x0008, 0},      {0x0020, 0},       {0x0800, 0},
    };
    for (const Case& c : cases) {
        // A 10.0 workstation without a product type brings no bits of its own, so the suite mask
        // holds just what the tested bit gives.
        WindowsVersionSource src = NT(10, 0, 19045);
        src.wSuiteMask = c.wMask;
        EXPECT_EQ(RecordOf(src).dwSuiteMask, c.dwSuite) << std::hex << c.wMask;
    }
}

// One product type can set several bits and spread them over the three masks. Type 106, for
// example, gives suite Bit(8) together with edition bits 6, 14 and 25.
TEST(WindowsVersionTest, ProductTypesSetTheirBits)
{
    struct Case
    {
        DWORD dwType;
        DWORD dwSuite;
        DWORD dwEdition;
        DWORD dwExtra;
    };
    const Case cases[] = {
        {1, Bit(22), 0, 0},
        {4, Bit(1), 0, 0},
        {5, Bit(23) | Bit(24), 0, 0},
        {12, Bit(5) | Bit(26) | Bit(29), 0, 0},
        {23, Bit(1) | Bit(19), 0, 0},
        {25, Bit(0), Bit(2), 0},
        {48, 0, Bit(7), 0},
        {63, Bit(0) | Bit(29), Bit(2), 0},
        {77, 0, Bit(9) | Bit(16), 0},
        {87, 0, Bit(17), 0},
        {101, 0, Bit(26), 0},
        {104, 0, Bit(26) | Bit(28), 0},
        {106, Bit(8), Bit(6) | Bit(14) | Bit(25), 0},
        {109, 0, Bit(31), 0},
        {110, Bit(19), 0, Bit(0)},
        {118, 0, Bit(25), Bit(4)},
        {120, 0, 0, Bit(1)},
        {124, 0, 0, Bit(5)},
        {130, Bit(1) | Bit(23), Bit(14) | Bit(30), 0},
    };
    for (const Case& c : cases) {
        WindowsVersionSource src = NT(10, 0, 19045);
        src.dwProductInfoType = c.dwType;
        const WindowsVersionRecord r = RecordOf(src);
        // Whole masks are compared, so a bit too many fails the row just as a missing one does.
        EXPECT_EQ(r.dwSuiteMask, c.dwSuite) << c.dwType;
        EXPECT_EQ(r.dwEditionMask, c.dwEdition) << c.dwType;
        EXPECT_EQ(r.dwExtraEditionMask, c.dwExtra) << c.dwType;
    }
}

// Every product type sets a bit except the few that stand for nothing the reports name.
TEST(WindowsVersionTest, OnlyTheUnnamedProductTypesSetNoBit)
{
    // The types up to 130 that set nothing. The loop runs on to 135 to show that types past the
    // end of the known range set nothing either, which the test for type > 130 covers.
    const DWORD unnamed[] = {0, 51, 52, 55, 73, 75, 78, 83, 94, 102};
    for (DWORD type = 0; type <= 135; ++type) {
        WindowsVersionSource src = NT(10, 0, 19045);
        src.dwProductInfoType = type;
        const WindowsVersionRecord r = RecordOf(src);
        // The three masks joined are zero only if each of them is zero. That works because the
        // source itself adds no bit, as type 0 shows.
        const bool bNone = (r.dwSuiteMask | r.dwEditionMask | r.dwExtraEditionMask) == 0;
        const bool bUnnamed =
            type > 130 || std::find(std::begin(unnamed), std::end(unnamed), type) != std::end(unnamed);
        // Comparing the two flags checks both directions: a named type that sets nothing fails,
        // and so does an unnamed one that sets something.
        EXPECT_EQ(bNone, bUnnamed) << type;
    }
}

// Checks the name chosen from version, product type, masks and processor. Where several bits could
// give a name, the rows fix which one wins.
TEST(WindowsVersionTest, NamesEveryVersionRow)
{
    constexpr int32_t W = OSPRODUCT_WORKSTATION, S = OSPRODUCT_SERVER, DC = OSPRODUCT_DOMAIN_CONTROLLER;
    struct Case
    {
        DWORD major, minor;
        int32_t productType;
        DWORD suite, edition, extra;
        int32_t processor;
        const char* pszName;
    };
    // Several rows set competing bits on purpose. On 5.1, suite Bit(16) beats Bit(6), which beats
    // edition Bit(7): Starter, then Personal, then Professional. On 10.0, edition Bit(26) gives
    // Home on x86-64 even with Bit(7) set, but RT on ARM. On 6.2, RT needs a workstation, ARM and
    // suite Bit(16), while on 6.3 the ARM workstation row gets it without any bit. Edition Bit(22)
    // adds (Update) on 6.3 and nothing on 10.0. Version 6.4 takes the Windows 10 name.
    const Case cases[] = {
        {4, 0, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows NT (Workstation)"},
        {3, 51, S, Bit(5), 0, 0, OSPROCESSOR_X86_64, "Windows NT (Server), (Datacenter)"},
        {4, 0, DC, Bit(2) | Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows NT (Primary Domain Controller), (Enterprise)"},
        {4, 0, DC, Bit(3), 0, 0, OSPROCESSOR_X86_64, "Windows NT (Backup Domain Controller)"},
        {5, 0, W, 0, Bit(7), 0, OSPROCESSOR_X86_64, "Windows 2000 (Professional)"},
        {5, 0, S, Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows 2000 Server, (Advanced Server)"},
        {5, 0, DC, Bit(5) | Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows 2000 (Domain Controller), (Datacenter)"},
        {5, 0, OSPRODUCT_OTHER, 0, 0, 0, OSPROCESSOR_X86_64, "Windows 2000"},
        {5, 1, W, Bit(16) | Bit(6), Bit(7), 0, OSPROCESSOR_X86_64, "Windows XP (Starter Edition)"},
        {5, 1, W, Bit(6), Bit(7), 0, OSPROCESSOR_X86_64, "Windows XP (Personal)"},
        {5, 1, W, 0, Bit(7), 0, OSPROCESSOR_X86_64, "Windows XP (Professional)"},
        {5, 2, S, 0, Bit(5), 0, OSPROCESSOR_X86_64, "Windows Server 2003, (Standard Edition)"},
        {5, 2, DC, Bit(7), 0, 0, OSPROCESSOR_X86_64, "Windows Server 2003 (Domain Controller), (Web Edition)"},
        {5, 2, S, Bit(17) | Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows Server 2003 R2, (Enterprise Edition)"},
        {5, 2, DC, Bit(17) | Bit(5), 0, 0, OSPROCESSOR_X86_64,
         "Windows Server 2003 R2 (Domain Controller), (Datacenter Edition)"},
        {5, 1, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows XP"},
        {6, 0, W, Bit(16) | Bit(24), 0, 0, OSPROCESSOR_X86_64, "Windows Vista (Starter Edition)"},
        {6, 0, W, Bit(24), 0, 0, OSPROCESSOR_X86_64, "Windows Vista (Home Basic)"},
        {6, 0, W, Bit(25), 0, 0, OSPROCESSOR_X86_64, "Windows Vista (Home Premium)"},
        {6, 0, W, Bit(27), 0, 0, OSPROCESSOR_X86_64, "Windows Vista (Business)"},
        {6, 0, W, Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows Vista (Enterprise)"},
        {6, 0, W, Bit(22), 0, 0, OSPROCESSOR_X86_64, "Windows Vista (Ultimate)"},
        {6, 0, S, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2008"},
        {6, 0, DC, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2008 (Domain Controller)"},
        {6, 0, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Vista"},
        {6, 1, W, Bit(16), Bit(17), 0, OSPROCESSOR_X86_64, "Windows 7 Thin PC"},
        {6, 1, W, Bit(16), 0, 0, OSPROCESSOR_X86_64, "Windows 7 (Starter Edition)"},
        {6, 1, W, Bit(24), 0, 0, OSPROCESSOR_X86_64, "Windows 7 (Home Basic)"},
        {6, 1, W, Bit(25), Bit(7), 0, OSPROCESSOR_X86_64, "Windows 7 (Home Premium)"},
        {6, 1, W, Bit(1), Bit(7), 0, OSPROCESSOR_X86_64, "Windows 7 (Professional)"},
        {6, 1, S, Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows 7 (Enterprise), (Enterprise Edition)"},
        {6, 1, W, Bit(22), 0, 0, OSPROCESSOR_X86_64, "Windows 7 (Ultimate)"},
        {6, 1, S, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2008 R2"},
        {6, 1, DC, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2008 R2 (Domain Controller)"},
        {6, 1, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows 7"},
        {6, 2, W, 0, Bit(17), 0, OSPROCESSOR_ARM, "Windows 8 Thin PC"},
        {6, 2, W, Bit(16), 0, 0, OSPROCESSOR_ARM, "Windows 8 RT"},
        {6, 2, S, Bit(16), 0, 0, OSPROCESSOR_ARM, "Windows 8 (Starter Edition)"},
        {6, 2, W, 0, Bit(7), 0, OSPROCESSOR_X86_64, "Windows 8 (Pro)"},
        {6, 2, W, Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows 8 (Enterprise)"},
        {6, 2, S, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2012"},
        {6, 2, DC, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2012 (Domain Controller)"},
        {6, 2, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows 8"},
        {6, 3, W, 0, Bit(17), 0, OSPROCESSOR_X86_64, "Windows 8.1 Thin PC"},
        {6, 3, W, 0, 0, 0, OSPROCESSOR_ARM, "Windows 8.1 RT"},
        {6, 3, W, Bit(16), 0, 0, OSPROCESSOR_X86_64, "Windows 8.1 (Starter Edition)"},
        {6, 3, W, 0, Bit(7) | Bit(23) | Bit(22), 0, OSPROCESSOR_X86_64,
         "Windows 8.1 (Pro), (with Bing / CoreConnected), (Update)"},
        {6, 3, W, Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows 8.1 (Enterprise)"},
        {6, 3, S, 0, Bit(22) | Bit(5), 0, OSPROCESSOR_X86_64, "Windows Server 2012 R2, (Update), (Standard Edition)"},
        {6, 3, DC, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2012 R2 (Domain Controller)"},
        {6, 3, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows 8.1"},
        {10, 0, W, 0, Bit(17), 0, OSPROCESSOR_X86_64, "Windows 10 Thin PC"},
        {10, 0, W, 0, Bit(26), 0, OSPROCESSOR_ARM, "Windows 10 RT"},
        {10, 0, W, Bit(16), 0, 0, OSPROCESSOR_X86_64, "Windows 10 (Starter Edition)"},
        {10, 0, W, 0, Bit(26) | Bit(7), 0, OSPROCESSOR_X86_64, "Windows 10 (Home)"},
        {10, 0, W, 0, Bit(7) | Bit(23) | Bit(22), 0, OSPROCESSOR_X86_64,
         "Windows 10 (Pro), (with Bing / CoreConnected)"},
        {10, 0, W, Bit(1), 0, 0, OSPROCESSOR_X86_64, "Windows 10 (Enterprise)"},
        {10, 0, S, 0, Bit(31), 0, OSPROCESSOR_X86_64, "Windows 10 Nano Server"},
        {10, 0, S, 0, 0, Bit(1), OSPROCESSOR_X86_64, "Windows 10 ARM64 Server"},
        {10, 0, S, Bit(5), 0, 0, OSPROCESSOR_X86_64, "Windows Server 2016, (Datacenter Edition)"},
        {10, 0, DC, 0, 0, 0, OSPROCESSOR_X86_64, "Windows Server 2016 (Domain Controller)"},
        {6, 4, W, 0, 0, 0, OSPROCESSOR_X86_64, "Windows 10"},
    };
    for (const Case& c : cases) {
        const WindowsVersionRecord r =
            NTRecord(c.major, c.minor, c.productType, c.suite, c.edition, c.extra, c.processor);
        // The table holds just these two processors. Adding the processor text to the expected
        // name fixes where the name ends; without it "Windows 7" would also accept "Windows 7
        // (Ultimate)".
        const char* pszProcessor = c.processor == OSPROCESSOR_ARM ? ", (ARM Processor) v" : ", (x86-64 Processor) v";
        const std::string line = UnderlyingLine(r);
        // A reverse search from position 0 can match at the start alone, so a result of 0 means
        // the line starts with the expected text.
        EXPECT_EQ(line.rfind(std::string(c.pszName) + pszProcessor, 0), 0u) << line;
    }
}

TEST(WindowsVersionTest, NamesTheOtherPlatforms)
{
    struct Case
    {
        int32_t platform;
        DWORD major, minor, build;
        const char* pszName;
    };
    const Case cases[] = {
        {OSPLATFORM_WIN9X, 4, 0, 950, "Windows 95"},
        {OSPLATFORM_WIN9X, 4, 0, 951, "Windows 95 SP1"},
        {OSPLATFORM_WIN9X, 4, 10, 1080, "Windows 95 SP1"},
        {OSPLATFORM_WIN9X, 4, 0, 1081, "Windows 95 B [aka OSR2]"},
        {OSPLATFORM_WIN9X, 4, 3, 1213, "Windows 95 B [aka OSR2]"},
        {OSPLATFORM_WIN9X, 4, 3, 1214, "Windows 95 C [aka OSR2.5]"},
        {OSPLATFORM_WIN9X, 4, 10, 1998, "Windows 98"},
        {OSPLATFORM_WIN9X, 4, 10, 1999, "Windows 98 SP1"},
        {OSPLATFORM_WIN9X, 4, 10, 2182, "Windows 98 SP1"},
        {OSPLATFORM_WIN9X, 4, 10, 2222, "Windows 98 Second Edition"},
        {OSPLATFORM_WIN9X, 4, 90, 3000, "Windows Millenium Edition"},
        {OSPLATFORM_WIN9X, 4, 0, 900, "Windows ??"},
        {OSPLATFORM_WIN3X, 3, 10, 0, "Windows"},
        {OSPLATFORM_UNKNOWN, 6, 1, 0, "Unknown OS"},
        {17, 6, 1, 0, "Unknown OS"},
    };
    for (const Case& c : cases) {
        // Masks and emulated version stay zero. The name has to come from the underlying platform,
        // version and build, and the emulated line is not looked at.
        WindowsVersionRecord r{};
        r.UnderlyingPlatform = r.EmulatedPlatform = c.platform;
        r.dwUnderlyingMajorVersion = c.major;
        r.dwUnderlyingMinorVersion = c.minor;
        r.dwUnderlyingBuildNumber = c.build;
        r.UnderlyingProcessor = OSPROCESSOR_X86_32;
        const std::string line = UnderlyingLine(r);
        // NameOf() cuts at the x86-64 text and cannot serve here, so the cut is made at the x86-32
        // text that belongs to the processor set above.
        EXPECT_EQ(line.substr(0, line.find(", (x86-32 Processor)")), c.pszName) << c.build;
    }
}

// Windows CE gets a single "OS: " line in place of the emulated and underlying pair.
// UnderlyingLine() would find no marker, so the whole text is compared.
TEST(WindowsVersionTest, WindowsCEHasOneLine)
{
    struct Case
    {
        DWORD major, minor;
        const char* pszText;
    };
    // Version 7 and version 4.20 have names of their own, while 4.0 and 6.0 share the plain one.
    // Minor 20 is printed as 2, because a trailing zero of the minor version is dropped.
    const Case cases[] = {
        {7, 0, "OS: Windows Embedded Compact, (ARM Processor) v7.0, (64 Bit Edition)\r\n"},
        {4, 20, "OS: Windows CE .NET, (ARM Processor) v4.2, (64 Bit Edition)\r\n"},
        {4, 0, "OS: Windows CE, (ARM Processor) v4.0, (64 Bit Edition)\r\n"},
        {6, 0, "OS: Windows CE, (ARM Processor) v6.0, (64 Bit Edition)\r\n"},
    };
    for (const Case& c : cases) {
        WindowsVersionRecord r{};
        r.EmulatedPlatform = r.UnderlyingPlatform = OSPLATFORM_CE;
        r.dwUnderlyingMajorVersion = c.major;
        r.dwUnderlyingMinorVersion = c.minor;
        r.UnderlyingProcessor = OSPROCESSOR_ARM;
        EXPECT_EQ(U8(CWindowsVersion::GetWindowsDescription(r)), c.pszText);
    }
}

TEST(WindowsVersionTest, WritesVersionBuildAndServicePack)
{
    struct Case
    {
        DWORD major, minor, build;
        WORD spMajor, spMinor;
        int32_t productType;
        DWORD suite;
        const char* pszVersion;
    };
    // A build of 0 is left out, and so is a service pack of 0.0. Minor 10 prints as 1 and 90 as 9,
    // but 51 and 15 stay whole. A service pack minor of 1 turns into the letter form with a space
    // before it for 6.1 on NT 3.51 and 4.0, and for 1.1 on 5.1, where the rows have product type 1
    // or suite Bit(6). The same numbers on 5.0 or 5.2 stay in the form 6.1 or 1.1.
    const Case cases[] = {
        {6, 1, 7601, 0, 0, 1, 0, " v6.1 Build:7601"},
        {10, 0, 0, 0, 0, 1, 0, " v10.0"},
        {4, 10, 0, 0, 0, 1, 0, " v4.1"},
        {4, 90, 0, 0, 0, 1, 0, " v4.9"},
        {3, 51, 0, 0, 0, 1, 0, " v3.51"},
        {3, 5, 0, 0, 0, 1, 0, " v3.5"},
        {3, 15, 0, 0, 0, 1, 0, " v3.15"},
        {6, 0, 0, 0, 1, 1, 0, " v6.0 Service Pack:0.1"},
        {6, 0, 0, 2, 0, 1, 0, " v6.0 Service Pack:2"},
        {6, 0, 0, 3, 2, 1, 0, " v6.0 Service Pack:3.2"},
        {4, 0, 1381, 6, 1, 2, 0, " v4.0 Build:1381 Service Pack: 6a"},
        {3, 51, 0, 6, 1, 2, 0, " v3.51 Service Pack: 6a"},
        {5, 0, 0, 6, 1, 2, 0, " v5.0 Service Pack:6.1"},
        {5, 1, 2600, 1, 1, 1, 0, " v5.1 Build:2600 Service Pack: 1a"},
        {5, 1, 0, 1, 1, 0, Bit(6), " v5.1 Service Pack: 1a"},
        {5, 2, 0, 1, 1, 2, 0, " v5.2 Service Pack:1.1"},
        {5, 0, 0, 1, 1, 1, 0, " v5.0 Service Pack:1.1"},
    };
    for (const Case& c : cases) {
        WindowsVersionRecord r = NTRecord(c.major, c.minor, c.productType, c.suite);
        r.dwUnderlyingBuildNumber = c.build;
        r.wUnderlyingServicePackMajor = c.spMajor;
        r.wUnderlyingServicePackMinor = c.spMinor;
        const std::string line = UnderlyingLine(r);
        // The search depends on case, so the capital V in "Windows Vista" is passed over and the
        // version part is found.
        const size_t from = line.find(" v");
        // The version part ends where the first qualifier begins. A row must therefore not set a
        // bit whose text stands before (64 Bit Edition), such as suite Bit(4), or that text would
        // land in the cut.
        const size_t to = line.find(", (64 Bit Edition)");
        EXPECT_EQ(line.substr(from, to - from), c.pszVersion) << line;
    }
}

// Checks the texts after the version and their fixed order, which does not follow the bit numbers.
// Storage server, home server and terminal services texts come before (64 Bit Edition), the others
// after it.
TEST(WindowsVersionTest, QualifiersFollowTheUnderlyingVersionInOrder)
{
    struct Case
    {
        DWORD suite, edition, extra;
        const char* pszQualifiers;
    };
    // (64 Bit Edition) appears even with all masks zero. The storage server rows give one text
    // each: edition Bit(3) with Bit(4) is Express, Bit(4) alone is Workgroup, and suite Bit(19)
    // with no further match is the plain Storage Server. In the same way the premium texts for
    // Home Server and MultiPoint replace the plain ones and are not added to them.
    const Case cases[] = {
        {0, 0, 0, ", (64 Bit Edition)"},
        {Bit(19) | Bit(1), Bit(3), 0, ", (Storage Server Enterprise), (64 Bit Edition)"},
        {0, Bit(3) | Bit(4), 0, ", (Storage Server Express), (64 Bit Edition)"},
        {Bit(19), Bit(5), 0, ", (Storage Server Standard), (64 Bit Edition)"},
        {0, Bit(4), 0, ", (Storage Server Workgroup), (64 Bit Edition)"},
        {Bit(19), Bit(12), 0, ", (Storage Server Essentials), (64 Bit Edition)"},
        {Bit(19), 0, 0, ", (Storage Server), (64 Bit Edition)"},
        {Bit(28), Bit(11), 0, ", (Home Server Premium Edition), (64 Bit Edition)"},
        {Bit(28), 0, 0, ", (Home Server Edition), (64 Bit Edition)"},
        {Bit(4) | Bit(8) | Bit(9), 0, 0,
         ", (Terminal Services), (Embedded), (Terminal Services in Remote Admin Mode), (64 Bit Edition)"},
        {Bit(14) | Bit(15) | Bit(18), Bit(8), 0,
         ", (64 Bit Edition), (Media Center Edition), (Tablet PC Edition), (Compute Cluster Edition), "
         "(Foundation Edition)"},
        {0, Bit(16) | Bit(9), 0, ", (64 Bit Edition), (MultiPoint Premium Edition)"},
        {0, Bit(9), 0, ", (64 Bit Edition), (MultiPoint Edition)"},
        {Bit(20) | Bit(21) | Bit(23) | Bit(26) | Bit(29), Bit(6) | Bit(10), 0,
         ", (64 Bit Edition), (Security Appliance), (BackOffice), (N Edition), (E Edition), (Hyper-V Tools), "
         "(Hyper-V Server), (Server Core)"},
        {Bit(10) | Bit(11) | Bit(12) | Bit(13), 0, 0,
         ", (64 Bit Edition), (Uniprocessor Free), (Uniprocessor Checked), (Multiprocessor Free), "
         "(Multiprocessor Checked)"},
        {Bit(30) | Bit(31) | Bit(0), Bit(0) | Bit(1) | Bit(2), 0,
         ", (64 Bit Edition), (Windows Essential Business Server Manangement Server), (Windows Essential Business "
         "Server Messaging Server), (Windows Essential Business Server Security Server), (Cluster Server), (Small "
         "Business Server), (Small Business Server Premium)"},
        {0,
         Bit(13) | Bit(14) | Bit(18) | Bit(19) | Bit(20) | Bit(21) | Bit(24) | Bit(25) | Bit(27) | Bit(28) | Bit(29) |
             Bit(30),
         Bit(0) | Bit(2) | Bit(3) | Bit(4) | Bit(5),
         ", (64 Bit Edition), (Prerelease), (Evaluation), (Automotive), (China), (Single Language), (Win32s), "
         "(Education), (Industry), (Student), (Mobile), (IoT Core), (Cloud Host Infrastructure Server), (S "
         "Edition), (Cloud Storage Server), (PPI Pro), (Connected Car), (Handheld)"},
    };
    for (const Case& c : cases) {
        // The edition chain belongs to the name, before the version part.
        const WindowsVersionRecord r = NTRecord(6, 4, OSPRODUCT_OTHER, c.suite, c.edition, c.extra);
        const std::string line = UnderlyingLine(r);
        const std::string head = "Windows 10";
        // Just the start is compared, because an edition text may follow the name for rows whose
        // bits also feed the edition chain.
        EXPECT_EQ(line.compare(0, head.size(), head), 0) << line;
        // The 5 is the length of " v6.4". Build and service pack are zero, so the qualifiers
        // follow at once.
        const size_t at = line.find(" v6.4") + 5;
        EXPECT_EQ(line.substr(at), c.pszQualifiers) << line;
    }
}

TEST(WindowsVersionTest, EditionChainGivesOneText)
{
    struct Case
    {
        int32_t productType;
        DWORD suite, edition;
        const char* pszName;
    };
    // The first row sets the bits for Datacenter, Web and Standard, and Datacenter wins. Taking
    // away suite Bit(5) leaves Web, and taking away Bit(7) as well leaves Standard. Suite Bit(5)
    // and edition Bit(5) are different marks: the first means Datacenter, the second Standard.
    const Case cases[] = {
        {OSPRODUCT_SERVER, Bit(5) | Bit(7), Bit(5), "Windows Server 2008 R2, (Datacenter Edition)"},
        {OSPRODUCT_SERVER, Bit(7), Bit(5), "Windows Server 2008 R2, (Web Edition)"},
        {OSPRODUCT_SERVER, 0, Bit(5), "Windows Server 2008 R2, (Standard Edition)"},
        // The Enterprise row needs a server; a domain controller goes on down the chain.
        {OSPRODUCT_DOMAIN_CONTROLLER, 0, Bit(5), "Windows Server 2008 R2 (Domain Controller), (Standard Edition)"},
        {OSPRODUCT_SERVER, 0, 0, "Windows Server 2008 R2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOf(NTRecord(6, 1, c.productType, c.suite, c.edition)), c.pszName);
}

TEST(WindowsVersionTest, ProcessorsAreNamedFromTheirArchitecture)
{
    struct Case
    {
        WORD wArchitecture;
        const char* pszText;
    };
    // Two architectures share the x86-32 text. ARM64 has no name of its own here and reads as
    // unknown.
    const Case cases[] = {
        {PROCESSOR_ARCHITECTURE_INTEL, ", (x86-32 Processor)"},
        {PROCESSOR_ARCHITECTURE_IA32_ON_WIN64, ", (x86-32 Processor)"},
        {PROCESSOR_ARCHITECTURE_MIPS, ", (MIPS Processor)"},
        {PROCESSOR_ARCHITECTURE_ALPHA, ", (Alpha Processor)"},
        {PROCESSOR_ARCHITECTURE_PPC, ", (PPC Processor)"},
        {PROCESSOR_ARCHITECTURE_IA64, ", (IA64 Itanium[2] Processor)"},
        {PROCESSOR_ARCHITECTURE_AMD64, ", (x86-64 Processor)"},
        {PROCESSOR_ARCHITECTURE_ALPHA64, ", (Alpha64 Processor)"},
        {PROCESSOR_ARCHITECTURE_MSIL, ", (MSIL Processor)"},
        {PROCESSOR_ARCHITECTURE_ARM, ", (ARM Processor)"},
        {PROCESSOR_ARCHITECTURE_SHX, ", (SHX Processor)"},
        {PROCESSOR_ARCHITECTURE_ARM64, ", (Unknown Processor)"},
        {PROCESSOR_ARCHITECTURE_UNKNOWN, ", (Unknown Processor)"},
    };
    for (const Case& c : cases) {
        WindowsVersionSource src = NT(6, 1, 7601);
        // The emulated processor is held at x86-32 while the native one changes, so the checks
        // below show that the native value reaches the underlying half and leaves the emulated one
        // alone.
        src.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
        src.wNativeProcessorArchitecture = c.wArchitecture;
        const std::string text = DescriptionOf(src);
        EXPECT_EQ(text.rfind("Emulated OS: Windows 7, (x86-32 Processor) v6.1", 0), 0u) << text;
        // The text is searched with " v6.1" behind it, so the processor must stand directly
        // between the name and the version.
        EXPECT_NE(text.find(std::string("Underlying OS: Windows 7") + c.pszText + " v6.1"), std::string::npos) << text;
    }
    // Without the native call both halves take the emulated processor.
    WindowsVersionSource src = NT(6, 1, 7601);
    src.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    // NT() fills in a native architecture, so it has to be emptied here.
    src.wNativeProcessorArchitecture.reset();
    const WindowsVersionRecord r = RecordOf(src);
    EXPECT_EQ(r.UnderlyingProcessor, OSPROCESSOR_X86_32);
}

TEST(WindowsVersionTest, Windows81UpdateFollowsTheHalVersion)
{
    for (const auto& [revision, update] : {std::pair{17030u, false}, std::pair{17031u, true}}) {
        WindowsVersionSource src = NT(6, 3, 9600);
        // The low word of the file version holds the revision and the high word the build, so
        // revision 17031 gives 0x25804287. From that revision on, the 6.3 name carries (Update);
        // 17030 is the last without it.
        src.dwHalFileVersionLS = (9600u << 16) | revision;
        EXPECT_EQ(DescriptionOf(src).find(", (Update)") != std::string::npos, update) << revision;
    }
}

TEST(WindowsVersionTest, TheStandardRuleMarksServersWithoutEnterpriseOrDatacenter)
{
    struct Case
    {
        BYTE productType;
        WORD wSuiteMask;
        bool bStandard;
    };
    // Servers and domain controllers are marked unless the reported mask has 0x0002, 0x0020 or
    // 0x0080. The value 0x0020 sets no suite bit in the record, as the suite mask table shows, so
    // the rule has to look at the reported mask and not at the moved bits. Other bits, such as
    // 0x0010, do not stop it.
    const Case cases[] = {
        {3, 0, true}, {2, 0x0010, true}, {3, 0x0002, false}, {3, 0x0020, false}, {3, 0x0080, false}, {1, 0, false},
    };
    for (const Case& c : cases) {
        WindowsVersionSource src = NT(6, 1, 7601, c.productType);
        src.wSuiteMask = c.wSuiteMask;
        // The product type is turned into an int for the message, because a BYTE would be printed
        // as a character.
        EXPECT_EQ((RecordOf(src).dwEditionMask & Bit(5)) != 0, c.bStandard)
            << int(c.productType) << " " << c.wSuiteMask;
    }
}

// With the extended structure the registry and metric values add bits but do not replace the
// product type or suites the structure already reports.
TEST(WindowsVersionTest, RegistryValuesOfTheExtendedRoad)
{
    WindowsVersionSource src = NT(5, 2, 3790, 3);
    src.strProductType = CString(u"lanmannt"); // the product type stays as reported
    src.strEditionID = CString(u"ServerConnectedCoreN");
    src.dwMediaCenterInstalled = 1;
    src.nTabletPCMetric = 1;
    src.nStarterMetric = 1;
    src.nServerR2Metric = 1;
    src.strCurrentType = CString(u"UNIPROCESSOR CHECKED");
    src.ProductSuite = std::vector<CString>{u"Personal"}; // only the plain road reads it
    // A zero here sets no Bit(9) in this source. In the plain structure test below it does, where
    // the terminal server suite is present as well.
    src.dwTSAppCompat = 0;
    const WindowsVersionRecord r = RecordOf(src);
    EXPECT_EQ(r.ProductType, OSPRODUCT_SERVER);
    // Bit(2) comes from the registry product type, although ProductType itself stays a server.
    // Bits 14 to 17 come from the media center value and the tablet, starter and R2 metrics, and
    // Bit(11) from the current type. The lower case "lanmannt" and the upper case type text show
    // that case does not matter.
    EXPECT_EQ(r.dwSuiteMask, Bit(2) | Bit(14) | Bit(15) | Bit(16) | Bit(17) | Bit(11));
    // Bit(23) comes from the edition ID and Bit(5) from the standard rule, since the source is a
    // server with an empty reported suite mask.
    EXPECT_EQ(r.dwEditionMask, Bit(23) | Bit(5));
}

TEST(WindowsVersionTest, ThePlainStructureReadsTheRegistryForWhatItLacks)
{
    WindowsVersionSource src;
    src.bVersionInfo = true;
    src.dwMajorVersion = 4;
    src.dwMinorVersion = 0;
    src.dwBuildNumber = 1381;
    src.dwPlatformId = 2;
    // The plain structure has no service pack numbers. The 6 is read from this text, and the
    // hotfix flag adds the minor 1 that is printed as 6a.
    src.strCSDVersion = u"Service Pack 6";
    src.bHotfixQ246009 = true;
    src.strProductType = CString(u"LANMANNT");
    src.ProductSuite = std::vector<CString>{u"terminal server", u"Small Business", u"Enterprise"};
    // Together with the terminal server suite, zero means remote admin mode and sets Bit(9) next
    // to Bit(4).
    src.dwTSAppCompat = 0;
    src.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    const WindowsVersionRecord r = RecordOf(src);
    EXPECT_EQ(r.ProductType, OSPRODUCT_DOMAIN_CONTROLLER);
    // Small Business gives Bit(0), Enterprise Bit(1), the product type LANMANNT Bit(2) and
    // terminal server Bit(4).
    EXPECT_EQ(r.dwSuiteMask, Bit(0) | Bit(1) | Bit(2) | Bit(4) | Bit(9));
    // The standard mark is set although Enterprise is among the suites. With the extended
    // structure the reported bit 0x0002 would have prevented it.
    EXPECT_EQ(r.dwEditionMask, Bit(5));
    EXPECT_EQ(U8(CWindowsVersion::GetWindowsDescription(r)),
              "Emulated OS: Windows NT (Primary Domain Controller), (Enterprise), (x86-32 Processor) v4.0 "
              "Build:1381 Service Pack: 6a\r\n"
              "Underlying OS: Windows NT (Primary Domain Controller), (Enterprise), (x86-32 Processor) v4.0 "
              "Build:1381 Service Pack: 6a, (Terminal Services), (Terminal Services in Remote Admin Mode), (64 Bit "
              "Edition), (Small Business Server)\r\n");

    // The same source is used again with one value changed, so the remaining checks show what the
    // product type text alone decides. LanSecNT is a domain controller like LANMANNT but sets
    // Bit(3), which the report names a backup controller.
    src.strProductType = CString(u"ServerNT");
    EXPECT_EQ(RecordOf(src).ProductType, OSPRODUCT_SERVER);
    src.strProductType = CString(u"WINNT");
    EXPECT_EQ(RecordOf(src).ProductType, OSPRODUCT_WORKSTATION);
    EXPECT_EQ(RecordOf(src).dwEditionMask, 0u);
    src.strProductType = CString(u"LanSecNT");
    EXPECT_EQ(RecordOf(src).ProductType, OSPRODUCT_DOMAIN_CONTROLLER);
    EXPECT_NE(RecordOf(src).dwSuiteMask & Bit(3), 0u);
}

TEST(WindowsVersionTest, Windows95ServicePacksComeFromTheBuild)
{
    struct Case
    {
        DWORD minor, build;
        WORD spMajor, spMinor;
    };
    // For minor 0 the pack is 1.0 from build 951, 2.0 from 1081 and 2.5 from 1214. For minor 10 it
    // is 1.0 for 1999 to 2182, and 2183 goes back to none.
    const Case cases[] = {
        {0, 950, 0, 0},   {0, 951, 1, 0},   {0, 1080, 1, 0},  {0, 1081, 2, 0},  {0, 1213, 2, 0},  {0, 1214, 2, 5},
        {10, 1998, 0, 0}, {10, 1999, 1, 0}, {10, 2182, 1, 0}, {10, 2183, 0, 0}, {90, 3000, 0, 0},
    };
    for (const Case& c : cases) {
        WindowsVersionSource src;
        src.bVersionInfo = true;
        src.dwMajorVersion = 4;
        src.dwMinorVersion = c.minor;
        src.dwBuildNumber = c.build;
        src.dwPlatformId = 1;
        src.ProductSuite = std::vector<CString>{u"Enterprise"}; // not read outside NT
        const WindowsVersionRecord r = RecordOf(src);
        EXPECT_EQ(r.EmulatedPlatform, OSPLATFORM_WIN9X);
        EXPECT_EQ(r.wEmulatedServicePackMajor, c.spMajor) << c.build;
        EXPECT_EQ(r.wEmulatedServicePackMinor, c.spMinor) << c.build;
        // The Enterprise suite would show up as Bit(1) if the registry list were read for this
        // platform.
        EXPECT_EQ(r.dwSuiteMask | r.dwEditionMask, 0u) << c.build;
    }
}

TEST(WindowsVersionTest, GetVersionIsTheLastResort)
{
    WindowsVersionSource src;
    src.dwGetVersion = 0x0A280105; // 5.1 in the low bytes
    src.strCurrentBuildNumber = CString(u"2600");
    // Sets suite Bit(6), which makes the name (Personal) and keeps the 5.1 workstation from being
    // called Professional.
    src.ProductSuite = std::vector<CString>{u"Personal"};
    src.strProductType = CString(u"WinNT");
    src.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    EXPECT_EQ(DescriptionOf(src), "Emulated OS: Windows XP (Personal), (x86-32 Processor) v5.1 Build:2600\r\n"
                                  "Underlying OS: Windows XP (Personal), (x86-32 Processor) v5.1 Build:2600, "
                                  "(64 Bit Edition)\r\n");
    src.strCurrentBuildNumber.reset();
    // The high word 0x0A28 of the GetVersion value is 2600 as well, but it is not used: without
    // the registry text the build is 0.
    EXPECT_EQ(RecordOf(src).dwEmulatedBuildNumber, 0u);
}

TEST(WindowsVersionTest, ServicePackCorrections)
{
    // XP SP1a: the service-pack minor of both halves becomes 1.
    WindowsVersionSource src = NT(5, 1, 2600);
    src.wServicePackMajor = 1;
    src.strCSDVersion = u"Service Pack 1";
    // The letter is what tells SP1a from SP1 here. The structure itself reports pack 1.0 for the
    // source.
    src.strSubVersionNumber = CString(u"A");
    WindowsVersionRecord r = RecordOf(src);
    EXPECT_EQ(r.wEmulatedServicePackMinor, 1);
    EXPECT_EQ(r.wUnderlyingServicePackMinor, 1);
    EXPECT_NE(r.dwEditionMask & Bit(7), 0u); // the Professional rule
    EXPECT_EQ(NameOf(r), "Windows XP (Professional)");
    EXPECT_NE(UnderlyingLine(r).find(" Service Pack: 1a"), std::string::npos);
    // Without the hotfix key NT 4.0 SP6 stays 6.0.
    src = NT(4, 0, 1381);
    src.wServicePackMajor = 6;
    // The extended structure reports 6.0, and the minor changes to 1 once the hotfix flag is set
    // below.
    EXPECT_EQ(RecordOf(src).wUnderlyingServicePackMinor, 0);
    src.bHotfixQ246009 = true;
    EXPECT_EQ(RecordOf(src).wUnderlyingServicePackMinor, 1);
}

TEST(WindowsVersionTest, TheProfessionalRuleSparesPersonal)
{
    WindowsVersionSource src = NT(5, 1, 2600);
    // Personal on 5.1 must not also be marked Professional.
    src.wSuiteMask = 0x0200; // Personal
    EXPECT_EQ(RecordOf(src).dwEditionMask & Bit(7), 0u);
    src = NT(5, 0, 2195);
    // On 5.0 the same suite bit does not hold the mark back, so the exception belongs to 5.1.
    src.wSuiteMask = 0x0200;
    EXPECT_NE(RecordOf(src).dwEditionMask & Bit(7), 0u);
    src = NT(5, 1, 2600, 3);
    // Product type 3 is a server, which gets no Professional mark.
    EXPECT_EQ(RecordOf(src).dwEditionMask & Bit(7), 0u);
}

TEST(WindowsVersionTest, RtlGetVersionCorrectsOnlyTheUnderlyingHalf)
{
    WindowsVersionSource src = NT(6, 2, 9200);
    src.strCSDVersion = u"";
    src.bRtlVersion = true;
    src.dwRtlMajorVersion = 6;
    src.dwRtlMinorVersion = 1;
    // Needs more than 16 bits on purpose, so a cut in the underlying half would show up as 0x5678.
    src.dwRtlBuildNumber = 0x12345678; // the full build number
    src.strRtlCSDVersion = u"Service Pack 1";
    const WindowsVersionRecord r = RecordOf(src);
    EXPECT_EQ(r.dwEmulatedBuildNumber, 9200u);
    EXPECT_EQ(r.dwUnderlyingBuildNumber, 0x12345678u);
    // The pack number is read from strRtlCSDVersion. The emulated half keeps 0, since its own text
    // is empty.
    EXPECT_EQ(r.wUnderlyingServicePackMajor, 1);
    EXPECT_EQ(r.wEmulatedServicePackMajor, 0);
    EXPECT_EQ(U8(CString(r.szUnderlyingCSDVersion)), "Service Pack 1");
    // The reported build is cut to 16 bits in the emulated half.
    src.dwBuildNumber = 0x0A280105;
    // 0x0A280105 cut to its low 16 bits is 0x0105, or 261.
    EXPECT_EQ(RecordOf(src).dwEmulatedBuildNumber, 0x0105u);
}

// Platform 0 splits the halves: the emulated one keeps the reported 1.30 under the NT name, while
// the underlying one becomes Windows 3.10 without a build and gets the (Win32s) qualifier. The
// printed v1.3 and v3.1 have lost their trailing zeros.
TEST(WindowsVersionTest, Win32sRunsOverWindows3)
{
    WindowsVersionSource src;
    src.bVersionInfo = true;
    src.dwMajorVersion = 1;
    src.dwMinorVersion = 30;
    src.dwBuildNumber = 172;
    src.dwPlatformId = 0;
    src.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    const std::string text = DescriptionOf(src);
    EXPECT_EQ(text, "Emulated OS: Windows NT, (x86-32 Processor) v1.3 Build:172\r\n"
                    "Underlying OS: Windows, (x86-32 Processor) v3.1, (64 Bit Edition), (Win32s)\r\n");
}

TEST(WindowsVersionTest, ServicePackTextsAreCutAndNumbered)
{
    WindowsVersionSource src;
    src.bVersionInfo = true;
    src.dwMajorVersion = 5;
    src.dwMinorVersion = 0;
    src.dwPlatformId = 2;
    struct Case
    {
        std::u16string text;
        WORD wMajor;
    };
    // The first run of digits gives the number, so "SP12b" is 12, and a text without digits is 0.
    // The number is kept in a WORD, so 70000 wraps to 70000 - 65536 = 4464.
    const Case cases[] = {{u"", 0}, {u"Service Pack 3", 3}, {u"Service Pack", 0}, {u"SP12b", 12}, {u"70000", 4464}};
    for (const Case& c : cases) {
        src.strCSDVersion = CString(c.text);
        EXPECT_EQ(RecordOf(src).wEmulatedServicePackMajor, c.wMajor) << U8(CString(c.text));
    }
    src.strCSDVersion = CString(u'x', 300);
    const WindowsVersionRecord r = RecordOf(src);
    // The 300 characters are cut to 127 plus the terminating zero. No Rtl answer is set, so the
    // underlying half holds the same cut text.
    EXPECT_EQ(CString(r.szEmulatedCSDVersion).GetLength(), 127);
    EXPECT_EQ(CString(r.szUnderlyingCSDVersion).GetLength(), 127);
}

// ---- The running system ----------------------------------------------------------------

TEST(OSVersionTest, DescribesTheRunningKernel)
{
    AFX_KERNEL_INFO kernel;
    // The strings read further down come from this call, so the test stops if it fails.
    ASSERT_TRUE(AfxGetKernelInfo(&kernel));
    CWindowsVersion version;
    WindowsVersionRecord record;
    ASSERT_TRUE(version.GetOSVersion(&record));
    EXPECT_TRUE(version.Is64BitWindows(&record, TRUE));
    const std::string release = U8(kernel.strRelease);
    const std::string numbers =
        std::to_string(record.dwUnderlyingMajorVersion) + "." + std::to_string(record.dwUnderlyingMinorVersion) + ".";
    // The closing dot in numbers keeps "6.1." from matching a release such as 6.12.3.
    EXPECT_EQ(release.rfind(numbers, 0), 0u) << release;
    EXPECT_EQ(record.dwEmulatedMajorVersion, record.dwUnderlyingMajorVersion);
    // The running kernel is not one of the Windows platforms, so the description below has one
    // "OS: " line built from the system name and release.
    EXPECT_EQ(record.UnderlyingPlatform, OSPLATFORM_UNKNOWN);
    EXPECT_EQ(record.ProductType, OSPRODUCT_OTHER);

    const std::string text = U8(version.GetOSDescription());
    EXPECT_EQ(text.rfind("OS: ", 0), 0u) << text;
    const std::string kernelPart = U8(AfxFormatString(u" %s %s ", kernel.strSystemName, kernel.strRelease));
    // The blanks around the pair make sure the release is written in full and not as the start of
    // a longer word.
    EXPECT_NE(text.find(kernelPart), std::string::npos) << text;
    const std::string end = ", (64 Bit Edition)\r\n";
    // Guards the next line: with a shorter text the unsigned subtraction would wrap and substr
    // would throw.
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    // The first line end found is also the last two characters, so the description is a single
    // line.
    EXPECT_EQ(text.find("\r\n"), text.size() - 2);
}

} // namespace
