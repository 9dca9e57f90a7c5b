// The process-wide fault handlers: what ends the program names itself in the message log
// and on the standard error stream before the process goes.
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// Calls a pure virtual function while the object is still being built. Outside the anonymous
// namespace, so the compiler cannot see every caller and drop the call as unreachable.
class CHalfBuilt
{
public:
    CHalfBuilt();
    virtual ~CHalfBuilt() = default;
    virtual void Pure() = 0;
};

[[gnu::noinline]] void CallPureOfHalfBuilt(CHalfBuilt* pObject)
{
    pObject->Pure();
}

CHalfBuilt::CHalfBuilt()
{
    CallPureOfHalfBuilt(this);
}

class CWholeAfterHalfBuilt : public CHalfBuilt
{
public:
    void Pure() override {}
};

namespace {

// The program as far as its faults need it: the handlers and this run's message log.
void StartAndFail(const std::function<void()>& fail)
{
    CSolvantricApp app;
    g_pApp = &app;
    OpenMessageLog(_T("Quorvel"));
    fail();
}

// How many message logs of this test run's home hold the text (the logs are UTF-16LE).
int LogsHolding(const std::string& strText)
{
    std::string strWide;
    for (char ch : strText) {
        strWide += ch;
        strWide += '\0';
    }
    const std::filesystem::path folder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Solvantric";
    int nFound = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file() && AfxTestReadFile(entry.path().string()).find(strWide) != std::string::npos)
            ++nFound;
    return nFound;
}

TEST(FaultHandlerDeathTest, AFaultNamesItselfInTheLogAndOnStandardErrorBeforeTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* pszWhat;
        std::function<void()> fail;
        const char* pszText;
    };
    const Case cases[] = {
        {"terminate", [] { std::terminate(); }, "Terminate error!"},
        {"an exception that leaves a thread", [] { std::thread([] { throw 42; }).join(); }, "Terminate error!"},
        {"abort", [] { std::abort(); }, "Signal error 6"},
        {"a pure virtual call", [] { CWholeAfterHalfBuilt whole; }, "Purecall error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const int nBefore = LogsHolding(c.pszText);
        EXPECT_EXIT(StartAndFail(c.fail), ::testing::ExitedWithCode(128 + SIGSEGV), c.pszText);
        EXPECT_EQ(LogsHolding(c.pszText), nBefore + 1) << "the child's log names the fault";
        EXPECT_GE(LogsHolding(std::string("Fatal Exception!")), 1);
    }
}

} // namespace
