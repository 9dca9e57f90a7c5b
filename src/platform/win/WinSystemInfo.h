#pragma once
// Probes of the machine for reports: the processor (GetSystemInfo), the user's rights
// (IsUserAnAdmin) and, where Windows has no counterpart, the kernel, the distribution and
// the machine maker and model from the firmware's DMI table.

#include "afx/AfxString.h"
#include "win/WinTypes.h"

#include <string_view>

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_MIPS 1
#define PROCESSOR_ARCHITECTURE_ALPHA 2
#define PROCESSOR_ARCHITECTURE_PPC 3
#define PROCESSOR_ARCHITECTURE_SHX 4
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_ALPHA64 7
#define PROCESSOR_ARCHITECTURE_MSIL 8
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_IA32_ON_WIN64 10
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

#ifndef QUORVEL_SYSTEM_INFO_DEFINED
#define QUORVEL_SYSTEM_INFO_DEFINED
struct SYSTEM_INFO
{
    WORD wProcessorArchitecture;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;
#endif

// The machine's processor. The program runs natively, so both calls answer the same.
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// The processors this process may run on (its affinity, as a container or taskset narrows
// it), at least 1: the number of threads worth starting for work shared between them.
unsigned AfxUsableProcessorCount();

// The processor architecture of a kernel machine name ("x86_64", "i686", "aarch64" ...).
WORD AfxProcessorArchitectureOf(std::u16string_view machine);

// TRUE when the effective user is root.
BOOL IsUserAnAdmin();

// The running kernel, as uname reports it.
struct AFX_KERNEL_INFO
{
    CString strSystemName; // "Linux"
    CString strRelease;    // "6.1.0-18-amd64"
    CString strVersion;    // "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    CString strMachine;    // "x86_64"
};
BOOL AfxGetKernelInfo(AFX_KERNEL_INFO* pInfo);

// The distribution's name from /etc/os-release (or /usr/lib/os-release); empty when neither
// can be read.
CString AfxGetDistributionName();
// The name an os-release text gives: PRETTY_NAME, else NAME and VERSION; quotes and
// backslash escapes removed. Empty when it names none.
CString AfxOsReleaseName(std::string_view osRelease);

// A field of /sys/class/dmi/id ("sys_vendor", "product_name"), without its line end; empty
// when the machine has no such table or the field cannot be read.
CString AfxGetMachineIdentity(LPCTSTR pszField);
