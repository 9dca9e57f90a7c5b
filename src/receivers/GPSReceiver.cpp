// One configured receiver as the geocache transfer sees it.
#include "receivers/GPSReceiver.h"

#include "styles/SymbolRegistry.h"

CGPSReceiver::CGPSReceiver(uint32_t nSymbolSet)
    : m_nSymbolSet(nSymbolSet), m_nGeocacheSymbol(CSymbolRegistry::GetDefaultGeocacheSymbolUID(nSymbolSet)),
      m_nGeocacheFoundSymbol(CSymbolRegistry::GetDefaultFoundGeocacheSymbolUID(nSymbolSet))
{}

namespace {
CGPSReceiver* g_pCurrentReceiver = nullptr;
}

CGPSReceiver* GetCurrentGPSReceiver()
{
    return g_pCurrentReceiver;
}

CGPSReceiver* SetCurrentGPSReceiver(CGPSReceiver* pReceiver)
{
    CGPSReceiver* pPrevious = g_pCurrentReceiver;
    g_pCurrentReceiver = pReceiver;
    return pPrevious;
}
