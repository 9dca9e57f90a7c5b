#include "shell/ShellServices.h"

#include <atomic>

namespace
{
std::atomic<CShellServices*> g_pShellServices{nullptr};
}

CShellServices* SetShellServices(CShellServices* pServices)
{
    return g_pShellServices.exchange(pServices);
}

CShellServices* GetShellServices()
{
    return g_pShellServices.load();
}
