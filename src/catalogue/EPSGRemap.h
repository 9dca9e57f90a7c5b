#pragma once
// Codes that name a projected system already listed under another number, each with that
// number; generated from PROJ's database by tools/gen-epsg-remap.py.

#include "win/WinTypes.h"

struct EPSGRemapPair
{
    UINT nFrom;
    UINT nTo;
};

// Ascending by nFrom; no nTo is also an nFrom.
extern const EPSGRemapPair g_EPSGRemapTable[];
extern const int g_nEPSGRemapCount;

// The equivalent code, or the code itself when the table does not hold it.
UINT RemapEPSGCode(UINT nCode);
