#pragma once
// What every test may use: the fixtures folder and the run's private temporary folder.

#include <sys/types.h>

#include <string>
#include <vector>

// The path of a file under tests/fixtures/.
std::string AfxTestFixturePath(const std::string& name);

// The fresh folder this test run owns; HOME, XDG_* and TMPDIR point below it.
std::string AfxTestTempDir();

// The path of the running test executable (for tests that start a second process).
std::string AfxTestExecutablePath();

// The bytes of a file ("" when it cannot be read), and a file written with exactly these bytes.
std::string AfxTestReadFile(const std::string& path);
void AfxTestWriteFile(const std::string& path, const std::string& bytes);
// Starts a program (found on PATH) whose first line of output is the port it serves on; the
// process id (0 when it did not start) and that port (0 when none came). The caller ends it.
pid_t AfxTestStartServer(std::vector<std::string> args, int& nPort);

// Lets what is queued now, and what that queues in turn (activation, layout, posted
// messages), happen before the test looks.
void AfxTestProcessEvents();

// How the window system is asked to show the shown top-level window: "window", "tool",
// "tip" or "popup", with " frameless" and " unfocused" where it shows without a frame or
// without taking the focus.
class CWnd;
std::string AfxTestWindowKind(CWnd* pWnd);
// The screen rectangle of the modal window that is up (a message box too); false when none is.
struct RECT;
bool AfxTestModalWindowRect(RECT* pRect);
// Closes the modal window that is up as its close box would; false when none is.
bool AfxTestCloseModalWindow();

// Keeps Qt's warnings from its construction to its end (they still go where they went).
class AfxTestQtWarnings
{
public:
    AfxTestQtWarnings();
    ~AfxTestQtWarnings();
    AfxTestQtWarnings(const AfxTestQtWarnings&) = delete;
    AfxTestQtWarnings& operator=(const AfxTestQtWarnings&) = delete;
    // Whether a warning holds the text.
    bool Holds(const std::string& text) const;

private:
    std::vector<std::string> m_lines;
};

// A new empty folder for the running test, named after it, under the run's temporary folder.
std::string AfxTestFreshFolder(const std::string& prefix = "");

// EXPECT_THROW for exceptions thrown as pointers (CException* and its kin): the one caught is
// deleted, as the program's own catch blocks do, so a checked throw leaks nothing.
template <class Pointer, class Statement>
bool AfxTestThrowsPointer(Statement&& statement)
{
    try {
        statement();
    } catch (Pointer e) {
        e->Delete();
        return true;
    }
    return false;
}
#define EXPECT_AFX_THROW(statement, Pointer)                                                                           \
    EXPECT_TRUE(AfxTestThrowsPointer<Pointer>([&] { statement; })) << "expected " #statement " to throw " #Pointer

// True in a build with AddressSanitizer: its allocator ends the process on an impossible
// allocation where the C++ library would call the new handler.
#if defined(__SANITIZE_ADDRESS__)
#define AFX_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AFX_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(AFX_TEST_ADDRESS_SANITIZER)
constexpr bool kAfxTestAddressSanitizer = true;
#else
constexpr bool kAfxTestAddressSanitizer = false;
#endif

// An object a test abandons on purpose (a run that dies never frees what it holds): the leak
// check of a sanitized build does not count it or what hangs from it.
void AfxTestAbandon(const void* p);
