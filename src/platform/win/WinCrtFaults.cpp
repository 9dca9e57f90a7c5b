// The C run time's pure-call hook.
#include "win/WinCrtFaults.h"

#include <atomic>
#include <exception>

#include <unistd.h>

namespace {
std::atomic<_purecall_handler> g_pPureCallHandler{nullptr};
}

_purecall_handler _set_purecall_handler(_purecall_handler pHandler)
{
    return g_pPureCallHandler.exchange(pHandler);
}

_purecall_handler _get_purecall_handler()
{
    return g_pPureCallHandler.load();
}

// The C++ library calls this from the slot of every pure virtual function; ours comes first
// at link time.
extern "C" void __cxa_pure_virtual()
{
    if (_purecall_handler pHandler = g_pPureCallHandler.load())
        pHandler();
    static const char kText[] = "pure virtual method called\n";
    (void)!write(STDERR_FILENO, kText, sizeof(kText) - 1);
    std::terminate();
}
