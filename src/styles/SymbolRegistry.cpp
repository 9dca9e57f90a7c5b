#include "styles/SymbolRegistry.h"

#include <atomic>

namespace
{
std::atomic<CSymbolRegistry*> g_pSymbolRegistry{nullptr};
}

CSymbolRegistry* GetSymbolRegistry()
{
    return g_pSymbolRegistry.load();
}

CSymbolRegistry* SetSymbolRegistry(CSymbolRegistry* pRegistry)
{
    return g_pSymbolRegistry.exchange(pRegistry);
}
