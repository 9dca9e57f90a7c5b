// The room a window is begun with: under an address-space limit, what is left of it is told
// apart from what is not, in a child process that sets the limit for itself alone.
#include "win/WinLargeMemory.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

size_t AddressSpaceInUse()
{
    unsigned long nPages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &nPages) != 1)
            nPages = 0;
        std::fclose(f);
    }
    return size_t(nPages) * size_t(sysconf(_SC_PAGESIZE));
}

constexpr size_t kMiB = size_t(1) << 20;

TEST(AddressSpaceTest, TheRoomLeftUnderTheLimitIsToldFromWhatIsNot)
{
    EXPECT_TRUE(AfxAddressSpaceLeft(size_t(1) << 40)) << "without a limit there is always room";
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any limit";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Bit by bit: which of the checks went wrong.
        int nResult = 0;
        rlimit limit{};
        limit.rlim_cur = AddressSpaceInUse() + 40 * kMiB;
        limit.rlim_max = RLIM_INFINITY;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(64);
        if (!AfxAddressSpaceLeft(8 * kMiB))
            nResult |= 1;
        if (AfxAddressSpaceLeft(64 * kMiB))
            nResult |= 2;
        // The check gives back what it looked at: the same room is found again.
        if (!AfxAddressSpaceLeft(8 * kMiB) || !AfxAddressSpaceLeft(8 * kMiB))
            nResult |= 4;
        _exit(nResult);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus));
    const int nResult = WEXITSTATUS(nStatus);
    ASSERT_NE(nResult, 64) << "the limit could not be set";
    EXPECT_EQ(nResult & 1, 0) << "8 MB under a limit 40 MB above what is used were not found";
    EXPECT_EQ(nResult & 2, 0) << "64 MB were found under a limit 40 MB above what is used";
    EXPECT_EQ(nResult & 4, 0) << "the check kept what it looked at";
}

} // namespace
