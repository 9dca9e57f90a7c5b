// The waypoint types a new profile gets, each with a symbol that the user's receiver shows.
// Receivers of the 0x20000000 symbol set name their symbols in their own lower-case way and
// get a marine list of their own.
#include "document/DefaultTypes.h"

#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "styles/SymbolTable.h"
#include "styles/WaypointStyle.h"

#include <iterator>
#include <memory>

namespace {

// Stores a starting set of waypoint types, each a type name paired with the name of a symbol. The
// current receiver's symbol set picks one of two tables; each row is then written into one reused
// style, its symbol name is looked up in the registry, and the style is saved. The two names of a
// row are independent: the type "Food" uses the symbol "Fast Food". The symbol name has to be
// spelled as the registry knows it, while the type name is what gets stored.
constexpr BuiltInWaypointType kGeneralTypes[] = {
    {_T("Airport"), _T("Airport")},
    {_T("Anchor"), _T("Anchor")},
    {_T("Boat Ramp"), _T("Boat Ramp")},
    {_T("Bridge"), _T("Bridge")},
    {_T("Building"), _T("Building")},
    {_T("Buoy"), _T("Buoy")},
    {_T("Campground"), _T("Campground")},
    {_T("Car"), _T("Car")},
    {_T("Food"), _T("Fast Food")},
    {_T("Fishing"), _T("Fishing Area")},
    {_T("Flag"), _T("Flag, Red")},
    {_T("Forest"), _T("Forest")},
    {_T("Gas"), _T("Gas Station")},
    {_T("Geocache"), _T("Geocache")},
    {_T("Geocache Found"), _T("Geocache Found")},
    {_T("Hunting"), _T("Hunting Area")},
    {_T("Information"), _T("Information")},
    {_T("Mine"), _T("Mine")},
    {_T("Oil Field"), _T("Oil Field")},
    {_T("Park"), _T("Park")},
    {_T("Parking"), _T("Parking Area")},
    {_T("Waypoint"), _T("Pin, Red")},
    {_T("House"), _T("Residence")},
    {_T("Restaurant"), _T("Restaurant")},
    {_T("Photo"), _T("Scenic Area")},
    {_T("Tower"), _T("Tall Tower")},
    {_T("Danger"), _T("Danger Area")},
    {_T("Summit"), _T("Summit")},
    {_T("Trailhead"), _T("Trail Head")},
};

// Shares many type names with the general table but pairs them with other symbols: "Airport" has
// "plane" here. A type found in just one table, such as "Geocache" or "Wreck", is stored only when
// that table is picked.
constexpr BuiltInWaypointType kMarineTypes[] = {
    {_T("Waypoint"), _T("diamond,blue")},
    {_T("Building"), _T("house")},
    {_T("Car"), _T("car")},
    {_T("Store"), _T("store")},
    {_T("Gas"), _T("gas")},
    {_T("Restaurant"), _T("forkandspoon")},
    {_T("Airport"), _T("plane")},
    {_T("Flag"), _T("flag")},
    {_T("Summit"), _T("mountains")},
    {_T("Campground"), _T("campsite")},
    {_T("Deer"), _T("deer")},
    {_T("Tracks"), _T("deertracks")},
    {_T("Tree Stand"), _T("treestand")},
    {_T("Bridge"), _T("bridge")},
    {_T("Danger"), _T("skullandcrossbones")},
    {_T("Fish"), _T("fish")},
    {_T("Dive Site"), _T("diveflag")},
    {_T("Wreck"), _T("wreck")},
    {_T("Marina"), _T("anchor")},
    {_T("Boat"), _T("boat")},
    {_T("Boat Ramp"), _T("boatramp")},
    {_T("Buoy"), _T("flagbuoy")},
    {_T("Dam"), _T("dam")},
    {_T("Dock"), _T("pier")},
};

} // namespace

// Returns a pointer to a static table that the caller must not free. The count comes from the
// array itself, so adding a row needs no other change.
const BuiltInWaypointType* GetBuiltInWaypointTypes(uint32_t nSymbolSet, int& nCount)
{
    if (nSymbolSet == SYMBOL_FAMILY_LOWRANCE) {
        nCount = static_cast<int>(std::size(kMarineTypes));
        return kMarineTypes;
    }
    nCount = static_cast<int>(std::size(kGeneralTypes));
    return kGeneralTypes;
}

void AddBuiltInWaypointType(CWaypointStyle* pStyle, CSymbolRegistry* pRegistry, const CString& strType,
                            const CString& strSymbol)
{
    if ((!pStyle || !pRegistry) && ReportPointerAssertion(pStyle, pRegistry, __FILE__, __LINE__))
        return;
    if (!g_pApp && ReportPointerAssertion(g_pApp, nullptr, __FILE__, __LINE__))
        return;
    // Only the name and the symbol index are set; whatever else a stored type holds comes from the
    // scratch style as the caller made it.
    pStyle->SetName(strType);
    pStyle->SetSymbolIndex(pRegistry->GetSupportedSymbolIndexFromName(strSymbol));
    // The caller reuses the same style for the next row, so the save has to take what it needs
    // before it returns.
    g_pApp->SaveWaypointType(pStyle);
}

void CreateDefaultWaypointTypes()
{
    CSolvantricApp* pApp = g_pApp;
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    if ((!pApp || !pRegistry) && ReportPointerAssertion(pApp, pRegistry, __FILE__, __LINE__))
        return;
    pApp->GetWaypointTypes();
    auto pStyle = std::make_unique<CWaypointStyle>();
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    // Without a receiver this set leads to the general table. The value picks the table only;
    // symbol indexes come from the registry.
    const uint32_t nSymbolSet = pReceiver ? pReceiver->GetSymbolSet() : SYMBOL_FAMILY_GARMIN_NEWER;
    int nCount = 0;
    const BuiltInWaypointType* pTypes = GetBuiltInWaypointTypes(nSymbolSet, nCount);
    // "Campground" is a row in both tables, so the preset names a stored type whichever one is
    // picked. Keep that row when editing either table.
    pApp->GetPreferences().SetSettingString(_T("LastWaypoint"), _T("Type"), _T("Campground"));
    for (int i = 0; i < nCount; ++i)
        AddBuiltInWaypointType(pStyle.get(), pRegistry, pTypes[i].pszType, pTypes[i].pszSymbol);
}
