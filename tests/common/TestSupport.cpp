#include "common/TestSupport.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

std::string g_testTempDir;

std::string AfxTestFixturePath(const std::string& name)
{
    return std::string(QUORVEL_FIXTURES_DIR) + "/" + name;
}

std::string AfxTestTempDir()
{
    return g_testTempDir;
}

std::string AfxTestExecutablePath()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}
