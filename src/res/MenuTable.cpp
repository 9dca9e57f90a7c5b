// The program's menus, item by item.
#include "res/MenuResources.h"

#include <iterator>

namespace res {
namespace {

// Always gives depth 0, so it starts a new entry of the menu bar and thereby closes the popup
// before it. A popup nested inside another has to be written out as a MenuItemRecord with its own
// depth, as the last-command submenu is.
constexpr MenuItemRecord Popup(const char16_t* text)
{
    return {0, kMenuPopup, 0, text};
}

// The default depth of 1 puts an item straight under the nearest Popup above it. Flags start at 0,
// so no entry is grayed or checked by the table itself. The part of the text after the tab is only
// shown: the keys come from the accelerator tables, so a changed shortcut has to be changed in
// both places.
constexpr MenuItemRecord Item(uint32_t id, const char16_t* text, uint8_t depth = 1)
{
    return {depth, 0, id, text};
}

// The depth must match the items around it, since a separator at another depth would belong to
// another level of the menu.
constexpr MenuItemRecord Separator(uint8_t depth = 1)
{
    return {depth, kMenuSeparator, 0, nullptr};
}

// The last-command help entries get their texts from their update handlers.
#define LAST_COMMAND_HELP_ITEMS(depth)                                                                                 \
    Item(6007, u"1", depth), Item(6008, u"2", depth), Item(6009, u"3", depth), Item(6010, u"4", depth),                \
        Item(6011, u"5", depth)

// What both menus share.
#define UNDO_REDO_ITEMS Item(57643, u"&Undo\tCtrl+Z"), Item(57644, u"&Redo\tCtrl+Y")
// The popup sits at depth 1 inside Edit, so its five entries need depth 2; at depth 1 they would
// become plain Edit items and leave the submenu empty. Like the other list macros it ends without
// a comma, which the place of use supplies.
#define LAST_COMMAND_HELP_SUBMENU                                                                                      \
    MenuItemRecord{1, kMenuPopup, 0, u"Get Help with the &Last Command"}, LAST_COMMAND_HELP_ITEMS(2)
// Starts with a depth 0 popup, so it can follow any item and ends whatever popup was open. The
// last-command entries are repeated here at depth 1, which means that commands 6007 to 6011 occur
// twice in each menu: once in the Edit submenu and once directly under Help.
#define HELP_POPUP                                                                                                     \
    Popup(u"&Help"), Item(57666, u"&Help Topics\tF1"), Item(5875, u"&Get Help"), Separator(),                          \
        LAST_COMMAND_HELP_ITEMS(1), Separator(), Item(5718, u"&Upgrade to Halvistor (Exclusive Discount)"),            \
        Separator(), Item(5813, u"&Contact Support..."), Item(5795, u"Check for &New Version..."),                     \
        Item(5865, u"Au&tomatically Check for New Versions..."), Separator(), Item(4018, u"&About Quorvel...")
// These items land in the Edit popup of both menus. Their mnemonics N, M and F are used by no
// other item there, so a new Edit item should avoid them too.
#define PREFERENCE_ITEMS                                                                                               \
    Item(4012, u"Prefere&nces..."), Item(5566, u"Units of &Measure..."), Item(5564, u"Add Coordinate &Format...")

// The frame without a document.
constexpr MenuItemRecord kFrameMenu[] = {
    Popup(u"&File"),
    Item(57600, u"&New\tCtrl+N"),
    Item(57601, u"&Open...\tCtrl+O"),
    Separator(),
    Item(57606, u"P&rint Setup..."),
    Separator(),
    Item(5814, u"Open Program &Data Folder"),
    Separator(),
    Item(57665, u"E&xit\tCtrl+Q"),
    Popup(u"&Edit"),
    UNDO_REDO_ITEMS,
    Separator(),
    PREFERENCE_ITEMS,
    Separator(),
    LAST_COMMAND_HELP_SUBMENU,
    HELP_POPUP,
};

// The frame with a document open.
constexpr MenuItemRecord kDocumentMenu[] = {
    Popup(u"&File"),
    Item(57600, u"&New\tCtrl+N"),
    Item(57601, u"&Open...\tCtrl+O"),
    Item(57602, u"&Close"),
    Item(57603, u"&Save\tCtrl+S"),
    Item(57604, u"Save &As..."),
    Item(4036, u"File In&formation..."),
    Separator(),
    Item(5797, u"I&mport Geocaches...\tCtrl+M"),
    Separator(),
    Item(4568, u"&Print Map...\tCtrl+P"),
    Item(57607, u"Pr&int..."),
    Item(57609, u"Print Pre&view"),
    Item(57606, u"P&rint Setup..."),
    Separator(),
    Item(5814, u"Open Program &Data Folder"),
    Separator(),
    Item(57665, u"E&xit\tCtrl+Q"),
    Popup(u"&Edit"),
    UNDO_REDO_ITEMS,
    Separator(),
    Item(57635, u"Cu&t\tCtrl+X"),
    Item(57634, u"&Copy\tCtrl+C"),
    Item(57637, u"&Paste\tCtrl+V"),
    Separator(),
    Item(4120, u"&Delete\tDel"),
    Item(4124, u"&Edit\tEnter"),
    Item(4144, u"View &Online\tF5"),
    Item(4142, u"View in P&hoto Viewer"),
    Item(4402, u"Set &Active Point"),
    Item(4014, u"Clear Acti&ve Point"),
    Separator(),
    Item(4399, u"&Select All\tCtrl+A"),
    Item(4401, u"&Invert Selection"),
    Item(4138, u"Sho&w All"),
    Separator(),
    PREFERENCE_ITEMS,
    Separator(),
    LAST_COMMAND_HELP_SUBMENU,
    Popup(u"&Map"),
    Item(4461, u"Show &Street Map\tO"),
    Item(4462, u"Show &Aerial Photo\tA"),
    Item(4460, u"Show &White Background\tQ"),
    Separator(),
    Item(4676, u"Zoom &In\tNum +"),
    Item(4678, u"Zoom &Out\tNum -"),
    Item(5883, u"Refresh Map &Tiles\tCtrl+F5"),
    Separator(),
    Item(4673, u"&New Waypoint...\tF3"),
    Popup(u"&Tools"),
    Item(4180, u"&Move Map\tM"),
    Item(4206, u"&Zoom\tZ"),
    Item(4194, u"&Select\tS"),
    Item(4204, u"&Waypoint\tW"),
    Item(4188, u"&Route\tR"),
    Item(4202, u"&Track\tK"),
    Separator(),
    Item(4400, u"Select List &Columns..."),
    Item(5745, u"Auto&Fit Columns"),
    Popup(u"&GPS"),
    Item(4058, u"&Send to GPS..."),
    Item(4050, u"&Receive from GPS..."),
    Item(4059, u"Send Se&lected to GPS..."),
    Separator(),
    Item(5899, u"&Add GPS Receiver..."),
    Item(5898, u"Select GPS Recei&ver..."),
    Popup(u"Geo&cache"),
    Item(5681, u"&Log Your Geocache Find!"),
    Item(5643, u"&Decrypt Hint"),
    Separator(),
    Item(5661, u"View Geocache &Page\tCtrl+Shift+H"),
    Item(5926, u"View Geocache &Online"),
    Item(5969, u"P&rint Geocache Page"),
    Popup(u"&Window"),
    Item(57648, u"&New Window"),
    Separator(),
    Item(4587, u"Wa&ypoint List"),
    Item(4588, u"Ro&ute List"),
    Item(4589, u"Trac&k List"),
    Item(4593, u"P&hoto List"),
    Item(4594, u"&Geocache List"),
    Separator(),
    Item(4465, u"&White Background Map View"),
    Item(4466, u"&Street Map View"),
    Item(4467, u"&Aerial Photo Map View"),
    HELP_POPUP,
};

#undef PREFERENCE_ITEMS
#undef HELP_POPUP
#undef LAST_COMMAND_HELP_SUBMENU
#undef UNDO_REDO_ITEMS
#undef LAST_COMMAND_HELP_ITEMS

// FindMenu searches this table by halves, so a new menu goes in at its place by id. std::size
// takes each item count from the array itself, so items can be added or removed above without
// touching a number here.
constexpr MenuResource kMenus[] = {
    {1000, kFrameMenu, std::size(kFrameMenu)},
    {1001, kDocumentMenu, std::size(kDocumentMenu)},
};

} // namespace

// The program's menus in ascending id order.
const MenuResource* const kProgramMenus = kMenus;
// A const at namespace scope is normally private to its file; the extern declarations in the
// header give these two external linkage, so the include must stay. Both values are compile-time
// constants and are therefore set before any constructor of a global runs.
const size_t kProgramMenuCount = std::size(kMenus);

} // namespace res
