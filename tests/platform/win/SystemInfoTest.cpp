/*
 * Checks what is reported about the running machine: distribution name, kernel, architecture,
 * hardware identity, usable processors and the libraries opened at run time. The parsers for
 * os-release text and machine names run on fixed tables, so their results do not depend on the
 * host. The probes are compared with what uname, geteuid and sched_getaffinity answer directly.
 */
#include "win/WinSystemInfo.h"

#include "afx/AfxConv.h"
#include "win/WinModule.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

TEST(SystemInfoTest, OsReleaseNamesTheDistribution)
{
    struct Case
    {
        const char* pszText;
        const char* pszName;
    };
    // PRETTY_NAME wins where it is given; otherwise NAME is joined with VERSION by a space, as in
    // "Fedora 39 (Workstation Edition)", or stands alone. Backslash escapes are resolved within
    // double quotes but kept within single quotes, and a commented line does not count. Blanks and
    // a carriage return after the closing quote are dropped.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n", "Fedora 39 (Workstation Edition)"},
        {"NAME='Arch Linux'\nID=arch\n", "Arch Linux"},
        {"# PRETTY_NAME=\"commented\"\nNAME=Alpine\n", "Alpine"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
        {"PRETTY_NAME='no \\escapes'\n", "no \\escapes"},
        {"PRETTY_NAME=\"Ubuntu 22.04 LTS\"  \r\nNAME=Ubuntu\r\n", "Ubuntu 22.04 LTS"},
        {"PRETTY_NAME=\"\"\nNAME=Void\n", "Void"},
        {"ID=void\nBROKEN LINE\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxStringToUtf8(AfxOsReleaseName(c.pszText)), c.pszName) << c.pszText;
}

TEST(SystemInfoTest, MachineNamesGiveTheirArchitecture)
{
    struct Case
    {
        std::u16string machine;
        WORD wArchitecture;
    };
    // Several spellings share one architecture. The i386 and i686 names count as Intel but i86
    // does not, so a loose match on the first and last characters would be wrong.
    const Case cases[] = {
        {u"x86_64", PROCESSOR_ARCHITECTURE_AMD64},  {u"amd64", PROCESSOR_ARCHITECTURE_AMD64},
        {u"i686", PROCESSOR_ARCHITECTURE_INTEL},    {u"i386", PROCESSOR_ARCHITECTURE_INTEL},
        {u"aarch64", PROCESSOR_ARCHITECTURE_ARM64}, {u"armv7l", PROCESSOR_ARCHITECTURE_ARM},
        {u"ia64", PROCESSOR_ARCHITECTURE_IA64},     {u"mips64", PROCESSOR_ARCHITECTURE_MIPS},
        {u"ppc64le", PROCESSOR_ARCHITECTURE_PPC},   {u"alpha", PROCESSOR_ARCHITECTURE_ALPHA},
        {u"sh4", PROCESSOR_ARCHITECTURE_SHX},       {u"riscv64", PROCESSOR_ARCHITECTURE_UNKNOWN},
        {u"i86", PROCESSOR_ARCHITECTURE_UNKNOWN},   {u"", PROCESSOR_ARCHITECTURE_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxProcessorArchitectureOf(c.machine), c.wArchitecture) << AfxStringToUtf8(CString(c.machine));
}

TEST(SystemInfoTest, ProbesTheRunningSystem)
{
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    AFX_KERNEL_INFO kernel;
    ASSERT_TRUE(AfxGetKernelInfo(&kernel));
    EXPECT_EQ(AfxStringToUtf8(kernel.strSystemName), name.sysname);
    EXPECT_EQ(AfxStringToUtf8(kernel.strRelease), name.release);
    EXPECT_EQ(AfxStringToUtf8(kernel.strMachine), name.machine);

    SYSTEM_INFO info{}, native{};
    GetSystemInfo(&info);
    GetNativeSystemInfo(&native);
    // The architecture must follow from the kernel's machine name, and the native call must give
    // the same answer.
    EXPECT_EQ(info.wProcessorArchitecture, AfxProcessorArchitectureOf(kernel.strMachine.View()));
    EXPECT_EQ(native.wProcessorArchitecture, info.wProcessorArchitecture);
    // The comparison is between a BOOL and a bool, so a true answer has to be exactly 1.
    EXPECT_EQ(IsUserAnAdmin(), geteuid() == 0);
}

TEST(SystemInfoTest, MachineIdentityReadsOnlyPlainFieldNames)
{
    // Names with slashes or dots could lead out of the directory of fields, and capitals are
    // refused too; the answer is an empty string.
    for (LPCTSTR field : {u"../../../etc/passwd", u"", u"sys_vendor/..", u"SYS_VENDOR"})
        EXPECT_TRUE(AfxGetMachineIdentity(field).IsEmpty()) << AfxStringToUtf8(field);
    // The vendor differs from host to host and may be empty, so only the absence of a line break
    // is checked.
    const CString vendor = AfxGetMachineIdentity(u"sys_vendor");
    EXPECT_EQ(vendor.Find(u'\n'), -1);
}

TEST(SystemInfoTest, UsableProcessorsFollowTheAffinity)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    // Counts the processors this thread may run on, which can be fewer than the machine has.
    EXPECT_EQ(AfxUsableProcessorCount(), static_cast<unsigned>(CPU_COUNT(&all)));
    // A thread of its own narrows only itself.
    unsigned nNarrowed = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int i = 0; i < CPU_SETSIZE; ++i)
            if (CPU_ISSET(i, &all)) {
                // Takes the first processor already allowed, since the kernel may refuse one
                // outside the present set.
                CPU_SET(i, &one);
                break;
            }
        if (sched_setaffinity(0, sizeof(one), &one) == 0)
            nNarrowed = AfxUsableProcessorCount();
    }).join();
    // The count stays 0 if the affinity could not be narrowed, so that case fails instead of
    // passing unnoticed.
    EXPECT_EQ(nNarrowed, 1u);
}

TEST(SystemInfoTest, EveryLibraryOpenedOnUseIsInstalledUnderItsName)
{
    for (const char* pszName : kAfxLibrariesOpenedOnUse) {
        SCOPED_TRACE(pszName);
        void* pLibrary = AfxOpenLibrary(pszName);
        ASSERT_NE(pLibrary, nullptr) << dlerror();
        void (*pMissing)() = nullptr;
        // A library that opens must still report an unknown function as missing and leave the
        // pointer null.
        EXPECT_FALSE(AfxFindFunction(pLibrary, "no_such_function_anywhere", pMissing));
        EXPECT_EQ(pMissing, nullptr);
    }
}

} // namespace
