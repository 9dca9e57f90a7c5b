#pragma once
// The constant table of waypoint symbols. A row's position is its symbol index; every search
// takes the first matching row, so the order of the rows decides between equal names and codes.

#include <cstdint>

struct SymbolTableEntry
{
    uint32_t nCell;       // cell of the symbol strip; rows naming the same thing may share one
    int32_t nUID;         // stable id, stored by receiver settings
    uint16_t nGPSCode;    // the receiver code of the row's family
    int32_t nUSR45Code;   // icon code of USR files of versions 4 and 5
    const char* pszType;  // the waypoint type a point with this symbol gets by default
    const char* pszName;  // the name written to GPX "sym"
    uint32_t nFamilyMask; // the families (SYMBOL_FAMILY_*) that have this symbol
};

constexpr uint32_t SYMBOL_FAMILY_MAGELLAN = 0x00010000;
constexpr uint32_t SYMBOL_FAMILY_LOWRANCE_28 = 0x00080000;
constexpr uint32_t SYMBOL_FAMILY_LOWRANCE_HDS_SUBSET = 0x00100000;
constexpr uint32_t SYMBOL_FAMILY_GARMIN_OLDER = 0x00400000;
constexpr uint32_t SYMBOL_FAMILY_GARMIN_MARINE = 0x02000000;
constexpr uint32_t SYMBOL_FAMILY_GARMIN_AVIATION = 0x04000000;
constexpr uint32_t SYMBOL_FAMILY_LOWRANCE_HDS = 0x10000000;
constexpr uint32_t SYMBOL_FAMILY_LOWRANCE = 0x20000000;
constexpr uint32_t SYMBOL_FAMILY_GARMIN_NEWER = 0x40000000;
constexpr uint32_t SYMBOL_FAMILY_GARMIN_RINO = 0x80000000;

// 404 rows; the last, "Active Waypoint", lies outside every search.
constexpr int32_t kSymbolTableRowCount = 404;
constexpr int32_t kSearchableSymbolCount = kSymbolTableRowCount - 1;

extern const SymbolTableEntry g_SymbolTable[kSymbolTableRowCount];
