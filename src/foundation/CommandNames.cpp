/*
 * Turns a command id into a short fixed text by a binary search in a constant table, and writes an
 * id that has no row as a number. The table is fixed at compile time, so lookups need no set-up
 * and share no state that changes. The search relies on strictly ascending ids, which a
 * compile-time check enforces. A row with an empty name still counts as found, so such a command
 * gives an empty text and not its number. Several ids can share one name, so a name does not lead
 * back to a single id.
 */
#include "foundation/MessageLog.h"

#include "foundation/StringUtils.h"

#include <algorithm>
#include <iterator>

namespace {

// Rows hold plain pointers to string literals, which lets the whole table be constexpr. A CString
// is made only for the name that is returned.
struct CommandName
{
    UINT nID;
    const TCHAR* pszName;
};

// Fixed English names, not resources: they must read the same in every language.
// Ascending id order (looked up by halves). The program's own menu and toolbar commands
// between 4011 and 5960 join as their ids are defined.
constexpr CommandName kCommandNames[] = {
    {0, u""},
    {1, u"OK"},
    {2, u"Cancel"},
    {1045, u"AnErrorOccurred"},
    {2318, u"SendToGPS"},
    {2918, u"BuildGrid"},
    {4011, u"ViewCameraOnMap"},
    {4016, u"ProjectWpt"},
    {4050, u"GPSReceiveAll"},
    {4083, u"ExportImg"},
    {4084, u"SendMap"},
    {4120, u"Delete"},
    {4144, u"ViewOnline"},
    {4168, u"MapLibrary"},
    {4256, u"Nav2MOB"},
    {4321, u"ProfileAddWpt"},
    {4399, u"SelectAll"},
    {4402, u"SetActivePt"},
    {4404, u"SetActivePt"},
    {4478, u"RemoveWptFromRte"},
    {4513, u"ToggleInternet"},
    {4576, u"Close"},
    {4585, u"Find"},
    {4601, u"ProjectWpt"},
    {4628, u"TrackingActPt"},
    {4672, u"NewWpt"},
    {4673, u"NewWpt"},
    {4730, u"GPSReceiveAll"},
    {5029, u"OpenGPX"},
    {5557, u"SaveCols"},
    {5566, u"PrefsUnits"},
    {5588, u"ImportCSV"},
    {5593, u"Save"},
    {5709, u"FindAddr"},
    {5710, u"FindAddr"},
    {5765, u"Dirty"},
    {5786, u"GotoWpt"},
    {5795, u"CheckNewVers"},
    {5820, u"PrintSetup"},
    {5830, u"GetEle"},
    {5851, u"AddScanMap"},
    {5854, u"ExportImg"},
    {5864, u"Help"},
    {5865, u"CheckNewVers"},
    {5892, u"ImportCSV"},
    {5960, u"ImportDXFLocalOrigin"},
    {6007, u"HelpLastCmd"},
    {6008, u"HelpLastCmd"},
    {6009, u"HelpLastCmd"},
    {6010, u"HelpLastCmd"},
    {6011, u"HelpLastCmd"},
    {6021, u"ListTrkpts"},
    {6022, u"ListLegs"},
    {6076, u"SaveCols"},
    // The framework's standard commands.
    {57600, u"New"},
    {57601, u"Open"},
    {57602, u"Close"},
    {57603, u"Save"},
    {57604, u"SaveAs"},
    {57605, u"PageSetup"},
    {57606, u"PrintSetup"},
    {57607, u"Print"},
    {57608, u"Print"},
    {57609, u"PrintPrev"},
    {57610, u"UpdateFile"},
    {57611, u"SaveCopy"},
    {57612, u""},
    {57613, u"NewFrame"},
    {57616, u"OpenMRU"},
    {57617, u"OpenMRU"},
    {57618, u"OpenMRU"},
    {57619, u"OpenMRU"},
    {57620, u"OpenMRU"},
    {57621, u"OpenMRU"},
    {57622, u"OpenMRU"},
    {57623, u"OpenMRU"},
    {57624, u"OpenMRU"},
    {57625, u"OpenMRU"},
    {57626, u"OpenMRU"},
    {57627, u"OpenMRU"},
    {57628, u"OpenMRU"},
    {57629, u"OpenMRU"},
    {57630, u"OpenMRU"},
    {57631, u"OpenMRU"},
    {57632, u"Clear"},
    {57633, u"ClearAll"},
    {57634, u"Copy"},
    {57635, u"Cut"},
    {57636, u"Find"},
    {57637, u"Paste"},
    {57638, u"Paste"},
    {57639, u"Paste"},
    {57640, u""},
    {57641, u""},
    {57642, u"SelectAll"},
    {57643, u"Undo"},
    {57644, u"Redo"},
    {57648, u"NewWindow"},
    {57649, u""},
    {57650, u""},
    {57651, u""},
    {57652, u""},
    {57653, u""},
    {57664, u"About"},
    {57665, u"Exit"},
    {57666, u"Help"},
    {57667, u"Help"},
    {57668, u"Help"},
    {57669, u"Help"},
    {57670, u"Help"},
    {57671, u"Help"},
    {57680, u"NextPane"},
    {57681, u"PrevPane"},
    // The window menu's system commands; only closing is worth naming.
    {61440, u""},
    {61456, u""},
    {61472, u""},
    {61488, u""},
    {61504, u""},
    {61520, u""},
    {61536, u"Close"},
    {61552, u""},
    {61568, u""},
    {61584, u""},
    {61696, u""},
    {61712, u""},
    {61728, u""},
    {61744, u""},
    {61760, u""},
    {61776, u""},
};

// adjacent_find stops at the first neighbouring pair whose left id is not smaller than the right
// one, so reaching the end proves strict order. Equal ids fail as well: 4402 followed by 4404
// passes, but a second 4402 row would stop the build.
static_assert(std::adjacent_find(std::begin(kCommandNames), std::end(kCommandNames),
                                 [](const CommandName& a, const CommandName& b) { return a.nID >= b.nID; }) ==
              std::end(kCommandNames));

} // namespace

// For 4016 the search lands on its own row and gives "ProjectWpt". For 4017 it lands on the next
// higher row, 4050, the ids differ, and the result is "4017".
CString GetCommandName(UINT nID)
{
    const auto it = std::lower_bound(std::begin(kCommandNames), std::end(kCommandNames), nID,
                                     [](const CommandName& row, UINT id) { return row.nID < id; });
    // The end test must come first: an id above the last row, 61776, makes the search return the
    // end, which must not be read. The id test then rejects a row that is merely the next higher
    // one.
    if (it != std::end(kCommandNames) && it->nID == nID)
        return it->pszName;
    CString name;
    CStringUtils::Format(name, u"%d", nID);
    return name;
}
