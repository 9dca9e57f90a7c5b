#include "receivers/GPSReceiver.h"

#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"

CGPSReceiver::CGPSReceiver(uint32_t nSymbolSet)
    : m_nSymbolSet(nSymbolSet),
      m_nGeocacheSymbol(CSymbolRegistry::GetDefaultGeocacheSymbolUID(nSymbolSet)),
      m_nGeocacheFoundSymbol(CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(nSymbolSet))
{
}

CGPSReceiver* GetCurrentGPSReceiver()
{
    return g_pApp ? g_pApp->GetGPSReceiver() : nullptr;
}
