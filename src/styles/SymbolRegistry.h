#pragma once
// The waypoint symbol table with its receiver codes, as the data objects use it. The
// application owns the one registry and installs it here at start-up.

#include "afx/afx.h"

#include <cstdint>

class CSymbolRegistry
{
public:
    virtual ~CSymbolRegistry() = default;

    // Makes the mask the current GPS family and returns the number of symbols in the table.
    virtual int32_t SetGPSFamily(uint32_t nFamilyMask) = 0;
    // Without regard to case, the current family's symbols first; -1 for an empty name; a
    // name with a comma is tried again with the part before it; else the default symbol.
    virtual int32_t GetSymbolIndexFromName(const CString& strName) = 0;
    // The name written to GPX "sym"; an invalid index gives the family's default symbol.
    virtual void GetSymbolName(int32_t nIndex, CString& strName) = 0;
    virtual int32_t GetSupportedSymbolCount() = 0;
    virtual int32_t GetSupportedSymbolIndex(int32_t i) = 0;
    virtual int32_t GetGPSCodeFromSymbolIndex(int32_t nIndex, bool bForce, uint32_t nFamilyMask) = 0;
    virtual int32_t GetImageIndex(int32_t nIndex) = 0;
};

// The registry of the application; null until one is installed. Returns the previous one.
CSymbolRegistry* GetSymbolRegistry();
CSymbolRegistry* SetSymbolRegistry(CSymbolRegistry* pRegistry);
