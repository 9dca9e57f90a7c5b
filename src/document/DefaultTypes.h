#pragma once
// The types a new user profile starts with: the route and track line types of the first run,
// and the waypoint types with symbols for the current receiver, written once on the first
// opening of a point's edit dialog.

#include "afx/afx.h"

#include <cstdint>

class CWaypointStyle;
class CSymbolRegistry;

// One built-in waypoint type: its name and the name of its symbol in the symbol table.
struct BuiltInWaypointType
{
    LPCTSTR pszType;
    LPCTSTR pszSymbol;
};

// The list for a receiver symbol set: the marine list for 0x20000000, the general list for
// every other set. nCount gets the number of rows.
const BuiltInWaypointType* GetBuiltInWaypointTypes(uint32_t nSymbolSet, int& nCount);

// Stores the twelve track types and two route types among the application's types,
// overwriting types of the same names.
void CreateDefaultLineTypes();

// Sets "LastWaypoint"\"Type" to "Campground" and stores the list of the current receiver
// (no receiver counts as symbol set 0x40000000) among the application's waypoint types.
void CreateDefaultWaypointTypes();
// Turns the scratch style into the type of that name with the symbol of that name in the
// registry's current family (the family's default symbol when it has none) and stores it.
void AddBuiltInWaypointType(CWaypointStyle* pStyle, CSymbolRegistry* pRegistry, const CString& strType,
                            const CString& strSymbol);
