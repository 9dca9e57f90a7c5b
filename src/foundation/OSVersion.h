#pragma once
// Which operating system the program runs on, for error reports and the message log.
//
// Here the system is Linux: GetOSVersion fills the record with the kernel's version and
// GetOSDescription names the distribution and kernel. Reports and files from Windows users
// carry Windows names, so the Windows naming is kept too: GetWindowsVersion builds a record
// from what a Windows machine answers to its version calls, and GetWindowsDescription names
// the record exactly as Windows reports are worded.

#include "afx/afx.h"

#include <cstdint>
#include <optional>
#include <vector>

// Platform codes of a record half.
#define OSPLATFORM_UNKNOWN 0
#define OSPLATFORM_WIN3X 2 // only as the underlying half under Win32s
#define OSPLATFORM_WIN9X 3 // Windows 95, 98 and Me
#define OSPLATFORM_NT 4
#define OSPLATFORM_CE 5

// Processor codes of a record half.
#define OSPROCESSOR_UNKNOWN 0
#define OSPROCESSOR_X86_32 1
#define OSPROCESSOR_MIPS 2
#define OSPROCESSOR_ALPHA 3
#define OSPROCESSOR_PPC 4
#define OSPROCESSOR_IA64 5
#define OSPROCESSOR_X86_64 6
#define OSPROCESSOR_ALPHA64 7
#define OSPROCESSOR_MSIL 8
#define OSPROCESSOR_ARM 9
#define OSPROCESSOR_SHX 10

// Product types of a record.
#define OSPRODUCT_OTHER 0
#define OSPRODUCT_WORKSTATION 1
#define OSPRODUCT_SERVER 2
#define OSPRODUCT_DOMAIN_CONTROLLER 3

// Two halves: the emulated one is what the process is told (compatibility settings can make
// it older), the underlying one what the system really is. The suite, edition and extra
// edition bits and the product type belong to both halves.
struct WindowsVersionRecord
{
    DWORD dwEmulatedMajorVersion;
    DWORD dwEmulatedMinorVersion;
    DWORD dwEmulatedBuildNumber; // the low 16 bits of the build reported
    int32_t EmulatedPlatform;
    int32_t EmulatedProcessor;
    TCHAR szEmulatedCSDVersion[128]; // service-pack text, zero-terminated
    WORD wEmulatedServicePackMajor;
    WORD wEmulatedServicePackMinor;

    DWORD dwUnderlyingMajorVersion;
    DWORD dwUnderlyingMinorVersion;
    DWORD dwUnderlyingBuildNumber;
    int32_t UnderlyingPlatform;
    int32_t UnderlyingProcessor;
    TCHAR szUnderlyingCSDVersion[128];
    WORD wUnderlyingServicePackMajor;
    WORD wUnderlyingServicePackMinor;

    DWORD dwSuiteMask;
    DWORD dwEditionMask;
    DWORD dwExtraEditionMask;
    int32_t ProductType;
};

// What a Windows machine answers to the calls and registry values the version record is
// built from. A call that is missing or fails, and a value that cannot be read, is marked
// so; GetWindowsVersion then skips it as Windows would.
struct WindowsVersionSource
{
    // GetVersionExW with the extended structure; failing that, with the plain one.
    bool bVersionInfoEx = false;
    bool bVersionInfo = false;
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0; // 0 Win32s, 1 Windows 95 family, 2 NT, 3 CE
    CString strCSDVersion;
    WORD wServicePackMajor = 0; // the extended structure only
    WORD wServicePackMinor = 0;
    WORD wSuiteMask = 0;
    BYTE wProductType = 0; // 1 workstation, 2 domain controller, 3 server

    // GetVersion, used when neither structure could be had: the major version in the
    // lowest byte, the minor in the next.
    std::optional<DWORD> dwGetVersion;

    // GetProductInfo's product type; absent when the function is missing.
    std::optional<DWORD> dwProductInfoType;

    // Processor architectures of GetSystemInfo and (when available) GetNativeSystemInfo.
    WORD wProcessorArchitecture = 0;
    std::optional<WORD> wNativeProcessorArchitecture;

    // RtlGetVersion, when it returned 0.
    bool bRtlVersion = false;
    DWORD dwRtlMajorVersion = 0;
    DWORD dwRtlMinorVersion = 0;
    DWORD dwRtlBuildNumber = 0;
    CString strRtlCSDVersion;

    // GetSystemMetrics of SM_MEDIACENTER, SM_TABLETPC, SM_STARTER and SM_SERVERR2.
    int nMediaCenterMetric = 0;
    int nTabletPCMetric = 0;
    int nStarterMetric = 0;
    int nServerR2Metric = 0;

    // Values under HKEY_LOCAL_MACHINE.
    std::optional<CString> strProductType;            // ...\Control\ProductOptions "ProductType"
    std::optional<std::vector<CString>> ProductSuite; // ...\Control\ProductOptions "ProductSuite"
    std::optional<CString> strEditionID;              // ...\Windows NT\CurrentVersion "EditionID"
    std::optional<CString> strCurrentType;            // ...\Windows NT\CurrentVersion "CurrentType"
    std::optional<CString> strSubVersionNumber;       // ...\Windows NT\CurrentVersion "SubVersionNumber"
    std::optional<CString> strCurrentBuildNumber;     // ...\Windows NT\CurrentVersion "CurrentBuildNumber"
    std::optional<DWORD> dwMediaCenterInstalled;      // System\WPA\MediaCenter "Installed"
    std::optional<DWORD> dwTabletPCInstalled;         // System\WPA\TabletPC "Installed"
    std::optional<DWORD> dwTSAppCompat;               // ...\Control\Terminal Server "TSAppCompat"
    bool bHotfixQ246009 = false;                      // the key ...\CurrentVersion\Hotfix\Q246009 exists

    // The low 32 bits of HAL.DLL's file version (build above, revision below).
    std::optional<DWORD> dwHalFileVersionLS;
};

class CWindowsVersion
{
public:
    CWindowsVersion() = default;
    ~CWindowsVersion() = default;

    // Zeroes the record and fills both halves from the running kernel: major, minor and
    // patch level as major, minor and build, platform OSPLATFORM_UNKNOWN, the processor of
    // the machine. FALSE only when the kernel cannot be asked (the record stays zeroed).
    BOOL GetOSVersion(WindowsVersionRecord* pRecord) const;

    // Always TRUE: the program is built only as a 64-bit process.
    BOOL Is64BitWindows(const WindowsVersionRecord* pRecord, BOOL bUnderlying) const;

    // "OS: " with the distribution, the processor, the kernel and ", (64 Bit Edition)", then
    // "\r\n"; "Failed in call to GetOSVersion\n" when GetOSVersion fails.
    CString GetOSDescription() const;

    // The record a Windows machine with these answers gets; FALSE (and a zeroed record) only
    // when neither structure nor GetVersion could be had.
    static BOOL GetWindowsVersion(const WindowsVersionSource& source, WindowsVersionRecord* pRecord);

    // The "Emulated OS: ..." and "Underlying OS: ..." lines of a Windows record (one "OS: "
    // line for Windows CE), each ending in "\r\n".
    static CString GetWindowsDescription(const WindowsVersionRecord& record);
};
