// The dialog templates: captions, styles, fonts and controls in dialog units.
#include "res/DialogTemplates.h"

#include "platform/afx/AfxCtrlStyles.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

namespace res {
namespace {

// Holds the program's dialogs, preference pages and embedded panes as constant tables and finds
// them by id. A control row gives window class, text, id, x, y, width, height and style; the array
// of rows is tied in kTemplates to a template id, caption, window style, font and size.
// FindDialogTemplate searches that sorted table first and then the tables registered through
// AddDialogTemplates, which are shared behind a mutex. Row order matters, since dialogs tab
// through their controls in that order and a label's mnemonic moves to the control after it.
constexpr uint32_t kModal = DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// The two texts have ids of their own, so code can replace the words given here. The buttons end
// at 129 + 50 = 179, which leaves a margin of 7 in the template's width of 186.
constexpr DialogControl kAbout[] = {
    {u"Button", u"", 1288, 8, 3, 111, 42, BS_GROUPBOX, 0},
    {u"Static", u"Version", 1184, 14, 14, 100, 8, SS_LEFT, 0},
    {u"Static", u"Copyright", 3159, 14, 31, 100, 8, SS_LEFT, 0},
    {u"Button", u"OK", 1, 129, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Cancel", 2, 129, 25, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

// Differs from kModal in having WS_THICKFRAME in place of DS_MODALFRAME, so the user can drag the
// borders. The template's size is then just the starting size.
constexpr uint32_t kSizable = DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// Needed on each control the Tab key should reach; labels and group boxes go without it.
constexpr uint32_t kTab = WS_TABSTOP;
// An edit control rather than a label, so that long text can be scrolled, selected and copied.
// Without ES_AUTOHSCROLL the lines wrap at the right edge.
constexpr uint32_t kReadOnlyText = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_TABSTOP;

// Defines the controls of one message box: icon, text, Help, OK and Cancel. Only the text's id,
// the caption of button 1 and the style of Cancel vary. The places fit a template of 260 by 100:
// Cancel ends at 203 + 50 = 253 and at 79 + 14 = 93, 7 units from each edge.
#define QV_MESSAGE_BOX(name, textId, okText, cancelStyle)                                                              \
    constexpr DialogControl name[] = {                                                                                 \
        {u"Static", u"", 3029, 7, 7, 20, 20, SS_ICON, 0},                                                              \
        {u"Static", u"", textId, 33, 7, 220, 64, SS_LEFT | SS_NOPREFIX, 0},                                            \
        {u"Button", u"&Help", 57670, 7, 79, 50, 14, BS_PUSHBUTTON | kTab, 0},                                          \
        {u"Button", okText, 1, 149, 79, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},                                           \
        {u"Button", u"Cancel", 2, 203, 79, 50, 14, cancelStyle | kTab, 0},                                             \
    }

// The kinds of box differ in the id of their text, so code that fills the text must use the id of
// the template it opened.
QV_MESSAGE_BOX(kGenericError, 1568, u"OK", BS_PUSHBUTTON);
QV_MESSAGE_BOX(kGenericInformation, 1580, u"OK", BS_PUSHBUTTON);
QV_MESSAGE_BOX(kGenericQuestion, 1590, u"OK", BS_PUSHBUTTON);
QV_MESSAGE_BOX(kGenericWarning, 1592, u"OK", BS_PUSHBUTTON);
// Has the same text id as kGenericError. The button that reads Retry still has id 1, so the dialog
// reports it the way it reports OK.
QV_MESSAGE_BOX(kGenericErrorRetry, 1568, u"Retry", BS_PUSHBUTTON);
#undef QV_MESSAGE_BOX

// The information box with room for more text: the text is 60 units higher than in
// kGenericInformation (124 against 64), the buttons sit 60 lower (139 against 79) and the template
// is 160 high instead of 100. The ids are the same, so the same code can fill either.
constexpr DialogControl kGenericInformationTall[] = {
    {u"Static", u"", 3029, 7, 7, 20, 20, SS_ICON, 0},
    {u"Static", u"", 1580, 33, 7, 220, 124, SS_LEFT | SS_NOPREFIX, 0},
    {u"Button", u"&Help", 57670, 7, 139, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"OK", 1, 149, 139, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 203, 139, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Each label stands directly before its edit field, so Alt+U and Alt+P land in the right one.
// ES_PASSWORD hides what is typed. The message at the top has SS_NOPREFIX, which shows an
// ampersand in its text as it is instead of taking it for a mnemonic.
constexpr DialogControl kProxyPassword[] = {
    {u"Static", u"", 1001, 7, 7, 206, 26, SS_LEFT | SS_NOPREFIX, 0},
    {u"Static", u"&User name:", -1, 7, 40, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1002, 60, 38, 153, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Password:", -1, 7, 58, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1003, 60, 56, 153, 12, ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | kTab, 0},
    {u"Button", u"OK", 1, 109, 78, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 163, 78, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// There is no button 1 here. Cancel is the default button, so Enter and Esc both end the dialog
// with id 2. It keeps its usual place, and the place of OK stays free.
constexpr DialogControl kGenericErrorCancelOnly[] = {
    {u"Static", u"", 3029, 7, 7, 20, 20, SS_ICON, 0},
    {u"Static", u"", 1568, 33, 7, 220, 64, SS_LEFT | SS_NOPREFIX, 0},
    {u"Button", u"&Help", 57670, 7, 79, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 203, 79, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
};

// OK stands before the text in the array although it lies below it, which makes the button the
// first tab stop. The text is a scrolling edit field under the same id, 1568, as the labels of the
// other error boxes.
constexpr DialogControl kReportError[] = {
    {u"Static", u"", 3029, 7, 7, 20, 20, SS_ICON, 0},
    {u"Button", u"OK", 1, 86, 69, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Edit", u"", 1568, 33, 7, 180, 59, kReadOnlyText | WS_VSCROLL, 0},
};

// ES_NUMBER refuses typed characters other than digits, so neither a minus sign nor a decimal
// point can be entered; text that is pasted in does not pass through this filter.
constexpr DialogControl kGetNumber[] = {
    {u"Static", u"", 1572, 7, 7, 186, 18, SS_LEFT, 0},
    {u"Edit", u"", 1574, 7, 28, 186, 14, ES_AUTOHSCROLL | ES_NUMBER | kTab, 0},
    {u"Button", u"OK", 1, 89, 49, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 143, 49, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Prompt 1576 and field 1578 have the same ids as in kGetTextBig, so one piece of code can serve
// both sizes.
constexpr DialogControl kGetText[] = {
    {u"Static", u"", 1576, 7, 7, 236, 18, SS_LEFT, 0},
    {u"Edit", u"", 1578, 7, 28, 236, 14, ES_AUTOHSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 139, 49, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 193, 49, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// ES_WANTRETURN makes Enter start a new line instead of pressing OK. With ES_AUTOHSCROLL and the
// horizontal bar, long lines scroll sideways and are not wrapped.
constexpr DialogControl kGetTextBig[] = {
    {u"Static", u"", 1576, 7, 7, 286, 9, SS_LEFT, 0},
    {u"Edit", u"", 1578, 7, 19, 286, 140,
     ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 189, 166, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 243, 166, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The prompt 1222 starts empty. The labels for name and URL have id -1 because no code needs to
// reach them.
constexpr DialogControl kGetWebFavorite[] = {
    {u"Static", u"", 1222, 7, 7, 246, 9, SS_LEFT, 0},
    {u"Static", u"Name:", -1, 7, 23, 28, 8, SS_LEFT, 0},
    {u"Edit", u"", 1636, 38, 20, 215, 14, ES_AUTOHSCROLL | kTab, 0},
    {u"Static", u"URL:", -1, 7, 41, 28, 8, SS_LEFT, 0},
    {u"Edit", u"", 1638, 38, 38, 215, 14, ES_AUTOHSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 149, 59, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 203, 59, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// This table and the next two show their text under id 1786, although it is an edit field in two
// and a label in the third; setting the window text works on both. The single OK button takes the
// place that Cancel has in the other two.
constexpr DialogControl kMessageScroll[] = {
    {u"Edit", u"", 1786, 7, 7, 286, 150, kReadOnlyText | WS_VSCROLL, 0},
    {u"Button", u"OK", 1, 243, 164, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
};

// OK moves left to 189 to make room for Cancel, while the text keeps its size, so the template
// stays at 300 by 185.
constexpr DialogControl kMessageScrollCancel[] = {
    {u"Edit", u"", 1786, 7, 7, 286, 150, kReadOnlyText | WS_VSCROLL, 0},
    {u"Button", u"OK", 1, 189, 164, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 243, 164, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// For short texts: a label cannot scroll, so what does not fit into its 60 units of height is cut
// off. SS_NOPREFIX keeps ampersands in the text visible.
constexpr DialogControl kMessageStaticCancel[] = {
    {u"Static", u"", 1786, 7, 7, 286, 60, SS_LEFT | SS_NOPREFIX, 0},
    {u"Button", u"OK", 1, 189, 74, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 243, 74, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Cancel has id 1990 and not 2, so Esc, which sends id 2, is not the same as pressing this button.
// The template's style also leaves out WS_SYSMENU, so the caption has no close box. A progress bar
// of this class runs from 0 to 100 unless told otherwise, which suits percent values.
constexpr DialogControl kProgress[] = {
    {u"Button", u"", 1994, 7, 7, 60, 60, BS_PUSHBUTTON, 0},
    {u"Button", u"Progress", 1988, 74, 3, 216, 64, BS_GROUPBOX, 0},
    {u"Static", u"", 2006, 81, 14, 202, 16, SS_LEFT | SS_NOPREFIX, 0},
    {u"msctls_progress32", u"", 1992, 81, 33, 202, 10, 0, 0},
    {u"Static", u"", 2008, 81, 50, 140, 8, SS_LEFT, 0},
    {u"Button", u"Cancel", 1990, 233, 47, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Follows the layout of kGetNumber, with the prompt under the same id 1572, but with a date picker
// for the value. The picker is a common control, and its style without format bits shows the short
// date.
constexpr DialogControl kGetDate[] = {
    {u"Static", u"", 1572, 7, 7, 156, 18, SS_LEFT, 0},
    {u"SysDateTimePick32", u"", 2929, 7, 28, 100, 14, kTab, 0},
    {u"Button", u"OK", 1, 59, 49, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 113, 49, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// LBS_SORT places items by their text, so an item's row is not the order in which it was added;
// code has to identify it by its text or item data. The button that reads Select is button 1.
constexpr DialogControl kSelect[] = {
    {u"ListBox", u"", 2084, 7, 7, 186, 130, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"Select", 1, 89, 144, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 143, 144, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The one plain list here without LBS_SORT: rows stay in the order they were added, so a row
// number can stand for the position in the caller's own list.
constexpr DialogControl kSelectWindow[] = {
    {u"ListBox", u"", 3331, 7, 7, 206, 110, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"OK", 1, 109, 124, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 163, 124, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Uses the list id of kSelect, but LBS_EXTENDEDSEL allows several rows to be selected. The
// selection must then be read as a set of rows, not with the message for a single current row.
constexpr DialogControl kSelectMulti[] = {
    {u"ListBox", u"", 2084, 7, 7, 236, 130, LBS_SORT | LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"Hold Shift or Ctrl to select multiple items in the list.", 1222, 7, 147, 120, 16, SS_LEFT, 0},
    {u"Button", u"Select", 1, 139, 144, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 193, 144, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The location tree on the left and the two lists on the right end on the same line: the tree at
// 32 + 128 = 160, the datum list at 121 + 39 = 160. TVS_SHOWSELALWAYS keeps the chosen location
// marked while the focus is in a list. Both lists are sorted, so rows must be identified by text
// or item data.
constexpr DialogControl kAddCoordinateFormat[] = {
    {u"Static", u"", 1222, 7, 7, 323, 10, SS_LEFT, 0},
    {u"Static", u"&Location:", 1269, 7, 22, 100, 8, SS_LEFT, 0},
    {u"SysTreeView32", u"", 2210, 7, 32, 160, 128,
     TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER | kTab, 0},
    {u"Static", u"&Format:", 3080, 172, 22, 100, 8, SS_LEFT, 0},
    {u"ListBox", u"", 1554, 172, 32, 158, 76, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Datum:", 3081, 172, 111, 100, 8, SS_LEFT, 0},
    {u"ListBox", u"", 1360, 172, 121, 158, 39, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"", 2074, 7, 164, 323, 20, SS_LEFT, 0},
    {u"Button", u"My Format is Not Listed", 2981, 7, 191, 90, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Find by EPSG...", 2982, 100, 191, 70, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Format Info", 2983, 173, 191, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"OK", 1, 226, 191, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 280, 191, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// For dialogs that live inside another one: WS_CHILD without a caption, and DS_CONTROL so that Tab
// and the mnemonics pass between the pane and its parent.
constexpr uint32_t kPane = DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD;
// The user can pick an entry but not type one. Without CBS_SORT the entries stay in the order they
// are added.
constexpr uint32_t kHemisphere = CBS_DROPDOWNLIST | WS_VSCROLL | kTab;

// The zone takes letters, which ES_UPPERCASE turns into capitals, so unlike the UTM pane it has no
// ES_NUMBER. Zone, easting and northing use the same ids, 2272, 1380 and 1826, in both panes.
constexpr DialogControl kCoordinatesBNG[] = {
    {u"Static", u"&Zone:", -1, 0, 2, 30, 8, SS_LEFT, 0},
    {u"Edit", u"", 2272, 32, 0, 20, 12, ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Easting:", -1, 0, 18, 30, 8, SS_LEFT, 0},
    {u"Edit", u"", 1380, 32, 16, 60, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Northing:", -1, 96, 18, 34, 8, SS_LEFT, 0},
    {u"Edit", u"", 1826, 132, 16, 60, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
};

// One field per axis for degrees with decimals, so ES_NUMBER, which would refuse the decimal
// point, is left out. The boxes 1702 for latitude and 1744 for longitude have the same ids in all
// three degree panes.
constexpr DialogControl kCoordinatesDegDeg[] = {
    {u"Static", u"&Latitude:", -1, 0, 2, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1412, 42, 0, 60, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", -1, 104, 2, 6, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1702, 112, 0, 60, 60, kHemisphere, 0},
    {u"Static", u"&Longitude:", -1, 0, 18, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1414, 42, 16, 60, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", -1, 104, 18, 6, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1744, 112, 16, 60, 60, kHemisphere, 0},
};

// Degrees are whole numbers here and minutes take the fraction: 47.5 degrees is entered as 47 and
// 30, and 30.5 minutes is possible too. That is why just the degree fields have ES_NUMBER. The
// four fields have ids of their own, different from those of the other degree panes.
constexpr DialogControl kCoordinatesDegMinMin[] = {
    {u"Static", u"&Latitude:", -1, 0, 2, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1416, 42, 0, 20, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", -1, 64, 2, 5, 8, SS_LEFT, 0},
    {u"Edit", u"", 1418, 70, 0, 32, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"'", -1, 104, 2, 5, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1702, 112, 0, 60, 60, kHemisphere, 0},
    {u"Static", u"&Longitude:", -1, 0, 18, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1420, 42, 16, 20, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", -1, 64, 18, 5, 8, SS_LEFT, 0},
    {u"Edit", u"", 1422, 70, 16, 32, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"'", -1, 104, 18, 5, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1744, 112, 16, 60, 60, kHemisphere, 0},
};

// Three fields per axis, with six ids of their own. Half a minute goes into the third field: 47
// degrees 30.5 minutes is entered as 47, 30 and 30. The fields are narrower to fit the 200-unit
// pane, and the choice boxes start at 116 instead of 112, ending at 176.
constexpr DialogControl kCoordinatesDegMinSec[] = {
    {u"Static", u"&Latitude:", -1, 0, 2, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1424, 42, 0, 18, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", -1, 61, 2, 5, 8, SS_LEFT, 0},
    {u"Edit", u"", 1426, 66, 0, 16, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"'", -1, 83, 2, 4, 8, SS_LEFT, 0},
    {u"Edit", u"", 1428, 88, 0, 22, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\"", -1, 111, 2, 4, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1702, 116, 0, 60, 60, kHemisphere, 0},
    {u"Static", u"&Longitude:", -1, 0, 18, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1430, 42, 16, 18, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", -1, 61, 18, 5, 8, SS_LEFT, 0},
    {u"Edit", u"", 1432, 66, 16, 16, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"'", -1, 83, 18, 4, 8, SS_LEFT, 0},
    {u"Edit", u"", 1434, 88, 16, 22, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\"", -1, 111, 18, 4, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1744, 116, 16, 60, 60, kHemisphere, 0},
};

// Easting and northing alone, for grids that need no zone; the ids are those of the UTM and BNG
// panes, so the two values can be read in the same way.
constexpr DialogControl kCoordinatesGrid[] = {
    {u"Static", u"&Easting:", -1, 0, 2, 34, 8, SS_LEFT, 0},
    {u"Edit", u"", 1380, 36, 0, 70, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Northing:", -1, 0, 18, 34, 8, SS_LEFT, 0},
    {u"Edit", u"", 1826, 36, 16, 70, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
};

// The whole reference goes into one field, which turns letters into capitals. The label starts
// empty and has an id, so its caption can be set at run time. Here 1350 is an edit field, whereas
// other tables use that id for a disabled label.
constexpr DialogControl kCoordinatesMGRS[] = {
    {u"Static", u"", 1238, 0, 2, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1350, 42, 0, 120, 12, ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
};

// The zone is a number here, hence ES_NUMBER. CBS_SORT is added to the usual choice style, so the
// entries of box 1614 stand in alphabetical order and not in the order they are added.
constexpr DialogControl kCoordinatesUTM[] = {
    {u"Static", u"&Zone:", -1, 0, 2, 30, 8, SS_LEFT, 0},
    {u"Edit", u"", 2272, 32, 0, 20, 12, ES_NUMBER | ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"ComboBox", u"", 1614, 56, 0, 100, 60, kHemisphere | CBS_SORT, 0},
    {u"Static", u"&Easting:", -1, 0, 18, 30, 8, SS_LEFT, 0},
    {u"Edit", u"", 1380, 32, 16, 60, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Northing:", -1, 96, 18, 34, 8, SS_LEFT, 0},
    {u"Edit", u"", 1826, 132, 16, 60, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
};

// The axis names differ from the other grids but the ids keep their direction: the north-south
// value, here called X, is in 1826, and the east-west value, called Y, is in 1380. X stands first,
// so the ids appear in the opposite order to kCoordinatesGrid.
constexpr DialogControl kCoordinatesLo[] = {
    {u"Static", u"&X (Southing):", -1, 0, 2, 48, 8, SS_LEFT, 0},
    {u"Edit", u"", 1826, 50, 0, 70, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Y (Westing):", -1, 0, 18, 48, 8, SS_LEFT, 0},
    {u"Edit", u"", 1380, 50, 16, 70, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
};

// The disabled label 1350 measures 200 by 30, exactly the size of the coordinate pane templates
// such as 2324 and 2326, and so marks the space for one of them. Changing the size of either means
// changing the other. The format list is sorted, so its rows do not follow the order of adding.
constexpr DialogControl kCoordinatesSelector[] = {
    {u"Button", u"Coordinates", -1, 0, 0, 212, 64, BS_GROUPBOX, 0},
    {u"Static", u"", 1350, 6, 12, 200, 30, SS_LEFT | WS_DISABLED, 0},
    {u"Static", u"&Format:", -1, 6, 46, 30, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 3030, 38, 44, 120, 100, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | kTab, 0},
    {u"Button", u"Add...", 1214, 162, 44, 44, 14, BS_PUSHBUTTON | kTab, 0},
};

// For the pages of a property sheet, which shows a page's caption on its tab. The pages have no OK
// or Cancel, since these belong to the sheet around them.
constexpr uint32_t kPage = DS_SETFONT | DS_FIXEDSYS | WS_CHILD | WS_CAPTION;
// The same bits as kHemisphere, named separately for the preference and unit lists; the entries
// are likewise unsorted.
constexpr uint32_t kChoice = CBS_DROPDOWNLIST | WS_VSCROLL | kTab;

// Button 1154 sets the precision here but adds a receiver on the GPS page. Ids have to be unique
// within one dialog only, so a handler must not be shared between these pages by id.
constexpr DialogControl kPrefsCoordinateFormats[] = {
    {u"Static", u"Select a coordinate format from the list, or click Add Format to select a new format.", -1, 7, 7, 236,
     18, SS_LEFT, 0},
    {u"ListBox", u"", 1730, 7, 28, 170, 150, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"&Add Format...", 1152, 183, 28, 60, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Remove", 2058, 183, 46, 60, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Precision...", 1154, 183, 64, 60, 14, BS_PUSHBUTTON | kTab, 0},
};

// The buttons follow at steps of 18 units, 28, 46, 64 and 82, so another one would go to 100. The
// list is sorted: a row's number does not tell the receiver's place in any other list.
constexpr DialogControl kPrefsGPSReceivers[] = {
    {u"Static", u"Select a GPS receiver from the list, or click Add GPS to create a new GPS receiver.", -1, 7, 7, 236,
     18, SS_LEFT, 0},
    {u"ListBox", u"", 1732, 7, 28, 170, 150, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"&Add GPS...", 1154, 183, 28, 60, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Settings...", 1602, 183, 46, 60, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Geocaching...", 1212, 183, 64, 60, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Remove", 2060, 183, 82, 60, 14, BS_PUSHBUTTON | kTab, 0},
};

// The name and the number are labels, not fields, so the page itself cannot change them; the Edit
// button is the way in. SS_NOPREFIX shows an ampersand in a user name literally.
constexpr DialogControl kPrefsGeocachingUsername[] = {
    {u"Static", u"Username:", 3135, 7, 9, 60, 8, SS_LEFT, 0},
    {u"Static", u"", 3134, 70, 9, 120, 8, SS_LEFT | SS_NOPREFIX, 0},
    {u"Button", u"&Edit", 1382, 193, 6, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"User ID Number:", 3136, 7, 25, 60, 8, SS_LEFT, 0},
    {u"Static", u"", 3137, 70, 25, 120, 8, SS_LEFT, 0},
    {u"Static", u"", 1896, 7, 45, 236, 40, SS_LEFT, 0},
};

// The label 1890 and the note 1896 are empty, as is the caption in kTemplates, so the page's code
// supplies the wording and one template can serve several folders.
constexpr DialogControl kPrefsFolder[] = {
    {u"Static", u"", 1890, 7, 9, 236, 8, SS_LEFT, 0},
    {u"Edit", u"", 1898, 7, 20, 236, 14, ES_AUTOHSCROLL | kTab, 0},
    {u"Static", u"", 1896, 7, 42, 236, 40, SS_LEFT, 0},
};

// WS_GROUP on Portrait opens the radio group and WS_GROUP on Print Setup closes it, so choosing
// one orientation clears the other and nothing else. The scale field takes the number after the
// colon: 24000 means 1 : 24000. No button has id 1 or 2, and none is the default.
constexpr DialogControl kPrintMap[] = {
    {u"Static", u"Map Title:", 2938, 7, 8, 38, 8, SS_LEFT, 0},
    {u"Edit", u"", 3211, 47, 6, 167, 13, ES_AUTOHSCROLL | kTab, 0},
    {u"Static", u"Print &Scale:  1 :", -1, 7, 24, 60, 8, SS_LEFT, 0},
    {u"Edit", u"", 1936, 69, 22, 46, 13, ES_AUTOHSCROLL | ES_NUMBER | kTab, 0},
    {u"Static", u"Orientation:", -1, 7, 39, 44, 8, SS_LEFT, 0},
    {u"Button", u"Portrait", 2940, 55, 38, 50, 10, BS_AUTORADIOBUTTON | WS_GROUP | kTab, 0},
    {u"Button", u"Landscape", 2941, 109, 38, 60, 10, BS_AUTORADIOBUTTON, 0},
    {u"Button", u"Print &Setup...", 5820, 222, 5, 58, 13, BS_PUSHBUTTON | WS_GROUP | kTab, 0},
    {u"Button", u"Pre&view", 2982, 222, 20, 58, 13, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Print...", 5943, 222, 35, 58, 13, BS_PUSHBUTTON | kTab, 0},
};

// A label, a choice and a note, all without text, for pages that set a single value. The ids of
// the label and the note match those of kPrefsFolder. The box's height of 120 includes the opened
// list.
constexpr DialogControl kPrefsGeneric[] = {
    {u"Static", u"", 1890, 7, 9, 70, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1900, 80, 7, 150, 120, kChoice, 0},
    {u"Static", u"", 1896, 7, 28, 236, 40, SS_LEFT, 0},
};

// Expands to two array elements, a label and its choice box, so it can be used only inside a list
// of controls. The label sits 2 units lower to line up with the text in the box: a row at 28 puts
// the label at 30.
#define QV_UNIT_ROW(label, combo, y)                                                                                   \
    {u"Static", u"", label, 7, (y) + 2, 70, 8, SS_LEFT, 0},                                                            \
    {                                                                                                                  \
        u"ComboBox", u"", combo, 80, y, 110, 120, kChoice, 0                                                           \
    }

// The rows are 16 units apart, from 28 to 156. Their ids do not rise from row to row (1894, 1895,
// then 1891), so a row cannot be worked out from an id. The fields for degrees and minutes and the
// check box follow below; the last ends at 192 + 10 = 202, which is why this page is 208 high and
// not 185.
constexpr DialogControl kPrefsUnits[] = {
    {u"Static", u"", 1896, 7, 7, 236, 18, SS_LEFT, 0},
    QV_UNIT_ROW(1890, 1900, 28),
    QV_UNIT_ROW(1892, 1902, 44),
    QV_UNIT_ROW(1894, 1904, 60),
    QV_UNIT_ROW(1895, 1905, 76),
    QV_UNIT_ROW(1891, 1901, 92),
    QV_UNIT_ROW(1893, 1903, 108),
    QV_UNIT_ROW(1897, 1906, 124),
    QV_UNIT_ROW(1898, 1907, 140),
    QV_UNIT_ROW(1899, 1908, 156),
    {u"Edit", u"", 1416, 80, 173, 22, 12, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"\u00B0", 3227, 104, 175, 6, 8, SS_LEFT, 0},
    {u"Edit", u"", 1418, 112, 173, 34, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"'", 3319, 148, 175, 6, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1746, 156, 173, 50, 60, kChoice, 0},
    {u"Button", u"Use Elevation when calculating distance and speed", 1504, 7, 192, 236, 10, BS_AUTOCHECKBOX | kTab, 0},
};
#undef QV_UNIT_ROW

// LVS_NOSORTHEADER keeps the column headings from acting as buttons, so a click on them does not
// sort. The edit box the second text speaks of is not among these controls; it has to come from
// the list or from code. Each list column also has to be added at run time.
constexpr DialogControl kReceivedWaypointTypes[] = {
    {u"Static",
     u"This program assigns types to waypoints received from your GPS based on the symbols in your GPS.  For each "
     u"symbol in the list below, you can pick the feature type to use when a waypoint with that symbol is received.",
     1222, 7, 7, 246, 34, SS_LEFT, 0},
    {u"Button", u"OK", 1, 260, 7, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 260, 24, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static",
     u"To change the type assigned to a symbol, click on the type and enter a new type in the edit box that appears.",
     3227, 7, 44, 246, 18, SS_LEFT, 0},
    {u"SysListView32", u"", 1728, 7, 66, 303, 152, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER | kTab, 0},
};

// Fields 1197 and 2156 fill the same rectangle: one can be edited, the other is disabled and has
// no tab stop, so code has to show just one of them. Each Go button has the id of its URL field
// plus 2: 1199 for 1197, 1198 for 1196 and 1356 for 1354. The group boxes come before the controls
// they surround.
constexpr DialogControl kFileInformation[] = {
    {u"Static", u"File &Name:", -1, 7, 9, 60, 8, SS_LEFT, 0},
    {u"Edit", u"", 1524, 70, 7, 243, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Description:", -1, 7, 25, 60, 8, SS_LEFT, 0},
    {u"Edit", u"", 1368, 70, 23, 243, 40, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | kTab,
     0},
    {u"Static", u"&Keywords:", -1, 7, 70, 60, 8, SS_LEFT, 0},
    {u"Edit", u"", 1692, 70, 68, 243, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"Base &URL:", -1, 7, 86, 60, 8, SS_LEFT, 0},
    {u"Edit", u"", 1197, 70, 84, 211, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"Go", 1199, 285, 83, 28, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Edit", u"", 2156, 70, 84, 211, 12, ES_AUTOHSCROLL | WS_BORDER | WS_DISABLED, 0},
    {u"Static", u"&Created:", -1, 7, 102, 60, 8, SS_LEFT, 0},
    {u"Static", u"", 1811, 70, 102, 90, 8, SS_LEFT | SS_NOPREFIX, 0},
    {u"Static", u"&Modified:", -1, 165, 102, 45, 8, SS_LEFT, 0},
    {u"Static", u"", 1810, 213, 102, 100, 8, SS_LEFT | SS_NOPREFIX, 0},
    {u"Static", u"", 1720, 7, 116, 306, 16, SS_LEFT, 0},
    {u"Button", u"Author", 3158, 7, 136, 306, 74, BS_GROUPBOX, 0},
    {u"Static", u"&Name:", -1, 14, 150, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1194, 70, 148, 236, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Email:", -1, 14, 165, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1192, 70, 163, 236, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"Site &Name:", -1, 14, 180, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1200, 70, 178, 236, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"Site &URL:", -1, 14, 195, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1196, 70, 193, 204, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"Go", 1198, 278, 192, 28, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Copyright", 3159, 7, 214, 306, 59, BS_GROUPBOX, 0},
    {u"Static", u"&Author:", -1, 14, 228, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1352, 70, 226, 236, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"&Year:", -1, 14, 243, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1358, 70, 241, 40, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | kTab, 0},
    {u"Static", u"&License URL:", -1, 14, 258, 55, 8, SS_LEFT, 0},
    {u"Edit", u"", 1354, 70, 256, 204, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Button", u"Go", 1356, 278, 255, 28, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Override global map style settings", 1522, 7, 279, 200, 10, BS_AUTOCHECKBOX | kTab, 0},
    {u"Button", u"&Help", 57670, 7, 295, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"OK", 1, 209, 295, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 263, 295, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The label's mnemonic Alt+L goes to Add, the next control that can take the focus. The row ends
// at 171 + 50 = 221, the full width of its pane, so it has no margin of its own.
constexpr DialogControl kWebLinksPane[] = {
    {u"Static", u"&Links:", -1, 0, 3, 60, 8, SS_LEFT, 0},
    {u"Button", u"Add", 1722, 63, 0, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Edit", 1724, 117, 0, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"View", 1726, 171, 0, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// A single label that fills the lower part of a pane of 176 by 30; the first 13 units stay free.
constexpr DialogControl kGeocachePage[] = {
    {u"Static", u"", 3044, 0, 13, 176, 17, SS_LEFT, 0},
};

// Clear is a label with SS_NOTIFY, so it reports clicks to its parent, but the Tab key does not
// reach it. The box's height of 120 is that of the opened list, which may reach beyond the 16
// units of the pane.
constexpr DialogControl kListForm[] = {
    {u"Static", u"List:", 3049, 4, 4, 18, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 3045, 24, 2, 86, 120, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Static", u"Find:", 3051, 116, 4, 18, 8, SS_LEFT, 0},
    {u"Edit", u"", 3052, 136, 2, 62, 12, ES_AUTOHSCROLL | WS_BORDER | kTab, 0},
    {u"Static", u"Clear", 3053, 202, 4, 20, 8, SS_LEFT | SS_NOTIFY, 0},
};

// Id 1728 is a plain label here, while in the two other tables that use it, it is a list view.
// Messages meant for a list have no effect unless code puts one in its place. All and None stand
// apart from OK and Cancel, at the lower end of the button column.
constexpr DialogControl kSelectColumns[] = {
    {u"Static", u"", 1728, 0, 0, 159, 157, SS_LEFT, 0},
    {u"Button", u"OK", 1, 176, 7, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 176, 25, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"All", 2086, 176, 119, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"None", 2088, 176, 137, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// ES_NUMBER restricts typing to whole numbers, so an interval of 2.5 seconds cannot be typed.
constexpr DialogControl kPhotoViewerOptions[] = {
    {u"Static", u"Slideshow Interval (seconds):", 3171, 7, 9, 106, 8, SS_LEFT, 0},
    {u"Edit", u"", 3169, 114, 7, 25, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | kTab, 0},
    {u"Static", u"Text Overlay Size:", 3207, 7, 27, 106, 8, SS_LEFT, 0},
    {u"Edit", u"", 3170, 114, 25, 25, 12, ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | kTab, 0},
    // The caption colour's swatch, on the buttons' row left of OK and Cancel.
    {u"Button", u"", 3173, 7, 49, 30, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"OK", 1, 45, 49, 45, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 94, 49, 45, 14, BS_PUSHBUTTON | kTab, 0},
};

// Seven buttons without text stand side by side, each 12 wide, and end at 84 of the 120 units;
// their pictures have to come from code. Their ids do not run on evenly, so a button's place
// cannot be computed from its id. The caption starts right below them, at 13.
constexpr DialogControl kPhotoViewer[] = {
    {u"Button", u"", 1212, 0, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"", 3154, 12, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"", 3155, 24, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"", 3156, 36, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"", 3157, 48, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"", 3158, 60, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"", 3247, 72, 0, 12, 12, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"Caption", 1222, 2, 13, 112, 62, SS_LEFT, 0},
};

// Enter starts a new line in these fields instead of pressing the default button, and lines wrap,
// since ES_AUTOHSCROLL is missing.
constexpr uint32_t kMultiLineEdit = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | kTab;
// Without ES_AUTOHSCROLL the field would accept no more text than fits its width.
constexpr uint32_t kLineEdit = ES_AUTOHSCROLL | WS_BORDER | kTab;

// The address field 2224, Browse 1208, View 2248 and description 1368 have the same ids as in
// kEditPhoto, so both dialogs can treat them alike.
constexpr DialogControl kEditLink[] = {
    {u"Static", u"URL or File Path:", 3160, 7, 7, 100, 8, SS_LEFT, 0},
    {u"Edit", u"", 2224, 7, 17, 246, 12, kLineEdit, 0},
    {u"Button", u"&Browse...", 1208, 149, 32, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"View", 2248, 203, 32, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"Description:", 1246, 7, 40, 100, 8, SS_LEFT, 0},
    {u"Edit", u"", 1368, 7, 50, 246, 30, kMultiLineEdit, 0},
    {u"Static", u"Type:", 1306, 7, 91, 30, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 2214, 40, 89, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 149, 89, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 203, 89, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Edit, Delete and View start disabled and must be enabled by code, for instance once a row is
// selected. LVS_SORTASCENDING places each new row by its text, so the row number to go on with is
// the one the insertion returns, not the one asked for.
constexpr DialogControl kManageLinks[] = {
    {u"SysListView32", u"", 1728, 7, 7, 249, 146,
     LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SORTASCENDING | LVS_NOSORTHEADER | WS_BORDER | kTab, 0},
    {u"Button", u"OK", 1, 263, 7, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"&Cancel", 2, 263, 24, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Add", 1150, 263, 48, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&Edit", 1382, 263, 65, 50, 14, BS_PUSHBUTTON | WS_DISABLED | kTab, 0},
    {u"Button", u"&Delete", 1364, 263, 82, 50, 14, BS_PUSHBUTTON | WS_DISABLED | kTab, 0},
    {u"Button", u"&View", 2248, 263, 99, 50, 14, BS_PUSHBUTTON | WS_DISABLED | kTab, 0},
};

// The two symbol boxes are drawn by their owner, so their entries stay blank until the dialog
// paints them. CBS_HASSTRINGS makes the boxes store the text all the same, so entries can still be
// found by name.
constexpr DialogControl kGeocachingSettings[] = {
    {u"Static",
     u"These choices decide how the waypoint name and the comment of a geocache are filled in from the GPX and LOC "
     u"geocache files of the geocaching web site.",
     3070, 7, 7, 203, 24, SS_LEFT, 0},
    {u"Static", u"Waypoint:", 2260, 7, 38, 55, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 3071, 65, 36, 145, 60, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Static", u"Comment:", 1344, 7, 54, 55, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 3072, 65, 52, 145, 60, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Static", u"Symbol:", -1, 7, 70, 55, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1606, 65, 68, 145, 120,
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | kTab, 0},
    {u"Static", u"Found Symbol:", -1, 7, 86, 55, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1607, 65, 84, 145, 120,
     CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 106, 101, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 160, 101, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The name and the comment each have a row with the field, a << button and a text to the right of
// it. The heading is sample text to be replaced. The disabled label 1350 is 212 by 64, the size of
// template 3020, and marks the space for the coordinate selector.
constexpr DialogControl kEditGeocache[] = {
    {u"Static", u"GCxxxx by owner", 2906, 7, 7, 249, 41, SS_LEFT | SS_NOPREFIX, 0},
    {u"Static", u"&Waypoint:", 1312, 7, 54, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 2260, 50, 52, 90, 12, kLineEdit, 0},
    {u"Button", u"<<", 3074, 144, 51, 20, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"", 2262, 168, 54, 88, 8, SS_LEFT | SS_NOPREFIX, 0},
    {u"Static", u"&Comment:", 1236, 7, 72, 40, 8, SS_LEFT, 0},
    {u"Edit", u"", 1344, 50, 70, 90, 36, kMultiLineEdit, 0},
    {u"Button", u"<<", 3075, 144, 70, 20, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"", 1346, 168, 72, 88, 34, SS_LEFT | SS_NOPREFIX, 0},
    {u"Static", u"", 1350, 7, 112, 212, 64, SS_LEFT | WS_DISABLED, 0},
    {u"Static", u"Status:", 2907, 7, 182, 40, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 2908, 50, 180, 90, 100, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 152, 198, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 206, 198, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The picture area is a button drawn by its owner, so the dialog has to paint it, and being a
// button it can take the focus and be clicked. It is the first tab stop. In the description Enter
// starts a new line, while in the other fields it presses OK.
constexpr DialogControl kEditPhoto[] = {
    {u"Button", u"", 3156, 6, 7, 194, 123, BS_OWNERDRAW | kTab, 0},
    {u"Button", u"&Browse...", 1208, 209, 7, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"&View...", 2248, 209, 24, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"URL or File Path:", 3160, 6, 136, 100, 8, SS_LEFT, 0},
    {u"Edit", u"", 2224, 6, 146, 253, 12, kLineEdit, 0},
    {u"Static", u"Title:", 3161, 6, 165, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 3188, 60, 163, 199, 12, kLineEdit, 0},
    {u"Static", u"Description:", 1246, 6, 182, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1368, 60, 180, 199, 40, kMultiLineEdit, 0},
    {u"Static", u"Keywords:", 1268, 6, 226, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1692, 60, 224, 199, 12, kLineEdit, 0},
    {u"Static", u"&Location:", 1269, 6, 243, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1740, 60, 241, 199, 12, kLineEdit, 0},
    {u"Static", u"&City:", 3146, 6, 260, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1505, 60, 258, 199, 12, kLineEdit, 0},
    {u"Static", u"&State:", 3147, 6, 277, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1506, 60, 275, 199, 12, kLineEdit, 0},
    {u"Static", u"&Country:", 1272, 6, 294, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1743, 60, 292, 199, 12, kLineEdit, 0},
    {u"Button", u"OK", 1, 155, 309, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 209, 309, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The labels for type, map label and symbol have SS_NOTIFY and so report clicks to the dialog.
// Controls 1211 and 2074 are drawn by their owner; only 1211 is a tab stop. The disabled label
// 1350 has the 212 by 64 size of the coordinate selector, template 3020, which has to be kept in
// step.
constexpr DialogControl kEditWaypoint[] = {
    {u"Static", u"&Type:", 1306, 7, 9, 66, 8, SS_LEFT | SS_NOTIFY, 0},
    {u"ComboBox", u"", 1515, 75, 7, 150, 120, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | kTab, 0},
    {u"Button", u"New", 2217, 229, 6, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Delete", 2218, 283, 6, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"&Label on Map:", 1270, 7, 26, 66, 8, SS_LEFT | SS_NOTIFY, 0},
    {u"Edit", u"", 1694, 75, 24, 258, 12, kLineEdit, 0},
    {u"Static", u"Waypoint &Symbol:", 1300, 7, 43, 66, 8, SS_LEFT | SS_NOTIFY, 0},
    {u"Button", u"Symbol", 1211, 75, 40, 40, 18, BS_OWNERDRAW | kTab, 0},
    {u"Button", u"", 2074, 229, 40, 104, 52, BS_OWNERDRAW, 0},
    {u"Static", u"&Elevation:", 1252, 7, 64, 66, 8, SS_LEFT, 0},
    {u"Edit", u"", 1504, 75, 62, 60, 12, kLineEdit, 0},
    {u"ComboBox", u"", 1513, 139, 62, 60, 60, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Static", u"&Name on GPS:", 1312, 7, 81, 66, 8, SS_LEFT, 0},
    {u"Edit", u"", 2260, 75, 79, 124, 12, kLineEdit, 0},
    {u"Static", u"&Comment:", 1236, 7, 98, 66, 8, SS_LEFT, 0},
    {u"Edit", u"", 1344, 75, 96, 258, 30, kMultiLineEdit, 0},
    {u"Static", u"", 1350, 7, 130, 212, 64, SS_LEFT | WS_DISABLED, 0},
    {u"Static", u"&Description:", 1246, 7, 200, 66, 8, SS_LEFT, 0},
    {u"Edit", u"", 1368, 75, 198, 258, 44, kMultiLineEdit, 0},
    {u"Button", u"OK", 1, 229, 248, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 283, 248, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// Group box 2960 and button 2064 have no text here, so code has to name them. Control 2074 is a
// picture the dialog paints, without a tab stop. The slider sets a tick for each step of its
// range, and that range has to be set at run time. The style list is unsorted, so its rows keep
// their order.
constexpr DialogControl kEditLine[] = {
    {u"Static", u"Type:", 1306, 7, 9, 50, 8, SS_LEFT | SS_NOTIFY, 0},
    {u"ComboBox", u"", 1515, 60, 7, 125, 120, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | kTab, 0},
    {u"Button", u"New", 2217, 189, 6, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Delete", 2218, 242, 6, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"Label on Map:", 1270, 7, 26, 50, 8, SS_LEFT | SS_NOTIFY, 0},
    {u"Edit", u"", 1694, 60, 24, 232, 12, kLineEdit, 0},
    {u"Static", u"Name on GPS:", 1258, 7, 43, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1598, 60, 41, 232, 12, kLineEdit, 0},
    {u"Static", u"Description:", 1246, 7, 60, 50, 8, SS_LEFT, 0},
    {u"Edit", u"", 1368, 60, 58, 232, 40, kMultiLineEdit, 0},
    {u"Button", u"", 2960, 7, 104, 285, 78, BS_GROUPBOX, 0},
    {u"Button", u"", 2074, 14, 116, 100, 58, BS_OWNERDRAW, 0},
    {u"Static", u"Line Style:", -1, 122, 118, 45, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 2068, 170, 116, 115, 150, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Button", u"", 2064, 170, 134, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"msctls_trackbar32", u"", 2072, 170, 154, 115, 20, TBS_AUTOTICKS | kTab, 0},
    {u"Button", u"OK", 1, 188, 186, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 242, 186, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// LBS_NOINTEGRALHEIGHT keeps the lists at exactly the height given; otherwise they would shrink to
// a whole number of rows.
constexpr uint32_t kGPSList = LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | kTab;

// The two lists have the same top and height, 33 and 62, and lie side by side, manufacturers
// before models in the tab order. LBS_NOTIFY reports a change of selection, which lets code refill
// the models when another manufacturer is picked. Both are sorted, so rows are to be identified by
// text or item data.
constexpr DialogControl kAddGPS[] = {
    {u"Static", u"Add GPS", 1222, 7, 6, 302, 8, SS_LEFT, 0},
    {u"Static", u"&Manufacturers:", 3082, 7, 22, 96, 8, SS_LEFT, 0},
    {u"ListBox", u"", 1156, 7, 33, 95, 62, kGPSList, 0},
    {u"Static", u"Mo&dels:", 3083, 110, 22, 199, 8, SS_LEFT, 0},
    {u"ListBox", u"", 1158, 110, 33, 199, 62, kGPSList, 0},
    {u"Button", u"OK", 1, 204, 102, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 259, 102, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Static", u"Quorvel can send and receive waypoints, routes, and tracks.", 2074, 7, 100, 192, 16, SS_LEFT, 0},
};

// The label one unit high with SS_ETCHEDHORZ is drawn as a dividing line. The height of 107 for
// both boxes is that of the opened list; closed, they take one line each.
constexpr DialogControl kGPSSettings[] = {
    {u"Static", u"Select the connection and baud rate settings for this GPS.", 1604, 6, 5, 204, 9, SS_LEFT, 0},
    {u"Static", u"", -1, 6, 19, 204, 1, SS_ETCHEDHORZ, 0},
    {u"Static", u"&Connect via:", 3010, 7, 26, 50, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 3011, 62, 25, 148, 107, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Static", u"&Baud Rate:", 1202, 7, 40, 50, 8, SS_LEFT, 0},
    {u"ComboBox", u"", 1204, 62, 39, 148, 107, CBS_DROPDOWNLIST | WS_VSCROLL | kTab, 0},
    {u"Button", u"OK", 1, 105, 62, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 160, 62, 50, 14, BS_PUSHBUTTON | kTab, 0},
};

// The automatic style switches the check mark on a click by itself, so code only has to read the
// state.
constexpr uint32_t kGPSCheck = BS_AUTOCHECKBOX | kTab;
// CBS_SORT orders the receivers by name, so the selected row is not an index into another list of
// receivers.
constexpr uint32_t kGPSReceivers = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | kTab;

// The check boxes 1331, 1330, 1320 and 1328 have the same ids in the receive dialog, as do the
// receiver box 1601 and the text 1602, so code can treat both alike. The connection text is sample
// wording for the label.
constexpr DialogControl kGPSSend[] = {
    {u"Button", u"OK", 1, 269, 7, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 269, 24, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Send to GPS", 1296, 7, 3, 115, 56, BS_GROUPBOX, 0},
    {u"Button", u"&Geocaches", 1331, 14, 14, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Waypoints", 1330, 14, 24, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Routes", 1320, 14, 34, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Tracks", 1328, 14, 44, 100, 10, kGPSCheck, 0},
    {u"Button", u"GPS Settings", 1260, 7, 64, 312, 111, BS_GROUPBOX, 0},
    {u"ComboBox", u"", 1601, 14, 76, 298, 161, kGPSReceivers, 0},
    {u"Static", u"COM1 @ 9600 Baud", 1602, 14, 93, 298, 79, SS_LEFT, 0},
};

// Adds two boxes to those of kGPSSend: 1329, set in to 23 to show that it belongs to Tracks, and
// 1332. Their two rows of 10 make the group 76 high instead of 56, and the template grows from 182
// to 202.
constexpr DialogControl kGPSReceive[] = {
    {u"Button", u"OK", 1, 269, 7, 50, 14, BS_DEFPUSHBUTTON | kTab, 0},
    {u"Button", u"Cancel", 2, 269, 24, 50, 14, BS_PUSHBUTTON | kTab, 0},
    {u"Button", u"Receive from GPS", 3084, 7, 3, 115, 76, BS_GROUPBOX, 0},
    {u"Button", u"&Geocaches", 1331, 14, 14, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Waypoints", 1330, 14, 24, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Routes", 1320, 14, 34, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Tracks", 1328, 14, 44, 100, 10, kGPSCheck, 0},
    {u"Button", u"&Saved Tracks", 1329, 23, 54, 90, 10, kGPSCheck, 0},
    {u"Button", u"&Only Newly-Recorded Data", 1332, 15, 64, 103, 10, kGPSCheck, 0},
    {u"Button", u"GPS Settings", 1260, 7, 86, 312, 111, BS_GROUPBOX, 0},
    {u"ComboBox", u"", 1601, 14, 96, 298, 159, kGPSReceivers, 0},
    {u"Static", u"COM1 @ 9600 Baud", 1602, 14, 112, 298, 79, SS_LEFT, 0},
};

// Keep in ascending id order: lookups search it by halves.
constexpr DialogTemplate kTemplates[] = {
    {2276, u"Add Coordinate Format", kSizable, 0, u"Segoe UI", 9, 0, 0, 337, 212, kAddCoordinateFormat,
     std::size(kAddCoordinateFormat)},
    {2278, u"Add GPS Receiver", kSizable, 0, u"Segoe UI", 9, 0, 0, 316, 123, kAddGPS, std::size(kAddGPS)},
    {2282, u"About", kModal, 0, u"Segoe UI", 9, 0, 0, 186, 52, kAbout, std::size(kAbout)},
    {2324, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesBNG, std::size(kCoordinatesBNG)},
    {2326, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesDegDeg, std::size(kCoordinatesDegDeg)},
    {2328, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesDegMinMin, std::size(kCoordinatesDegMinMin)},
    {2330, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesDegMinSec, std::size(kCoordinatesDegMinSec)},
    {2332, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesGrid, std::size(kCoordinatesGrid)},
    {2334, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesMGRS, std::size(kCoordinatesMGRS)},
    {2336, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesUTM, std::size(kCoordinatesUTM)},
    {2338, u"File Information", kModal, 0, u"Segoe UI", 9, 0, 0, 320, 316, kFileInformation,
     std::size(kFileInformation)},
    {2404, u"Error", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 100, kGenericError, std::size(kGenericError)},
    {2405, u"Error", kModal, 0, u"Segoe UI", 9, 0, 0, 223, 93, kReportError, std::size(kReportError)},
    {2406, u"Enter a Number", kModal, 0, u"Segoe UI", 9, 0, 0, 200, 70, kGetNumber, std::size(kGetNumber)},
    {2410, u"Enter Text", kModal, 0, u"Segoe UI", 9, 0, 0, 250, 70, kGetText, std::size(kGetText)},
    {2412, u"Enter Text", kSizable, 0, u"Segoe UI", 9, 0, 0, 300, 187, kGetTextBig, std::size(kGetTextBig)},
    {2416, u"Web Favorite", kModal, 0, u"Segoe UI", 9, 0, 0, 260, 80, kGetWebFavorite, std::size(kGetWebFavorite)},
    {2418, u"Information", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 100, kGenericInformation,
     std::size(kGenericInformation)},
    {2420, u"Information", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 160, kGenericInformationTall,
     std::size(kGenericInformationTall)},
    {2426, u"Question", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 100, kGenericQuestion, std::size(kGenericQuestion)},
    {2430, u"Warning", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 100, kGenericWarning, std::size(kGenericWarning)},
    {2444, u"GPS Settings", kModal, 0, u"Segoe UI", 9, 0, 0, 217, 83, kGPSSettings, std::size(kGPSSettings)},
    {2454, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 221, 14, kWebLinksPane, std::size(kWebLinksPane)},
    {2456, u"Edit Link", kModal, 0, u"Segoe UI", 9, 0, 0, 260, 110, kEditLink, std::size(kEditLink)},
    {2458, u"Manage Links", kSizable, 0, u"Segoe UI", 9, 0, 0, 320, 160, kManageLinks, std::size(kManageLinks)},
    {2464, u"Message", kModal, 0, u"Segoe UI", 9, 0, 0, 300, 185, kMessageScroll, std::size(kMessageScroll)},
    {2468, u"Message", kModal, 0, u"Segoe UI", 9, 0, 0, 300, 185, kMessageScrollCancel,
     std::size(kMessageScrollCancel)},
    {2470, u"Message", kModal, 0, u"Segoe UI", 9, 0, 0, 300, 95, kMessageStaticCancel, std::size(kMessageStaticCancel)},
    {2504, u"My Coordinate Formats", kPage, 0, u"Segoe UI", 9, 0, 0, 250, 185, kPrefsCoordinateFormats,
     std::size(kPrefsCoordinateFormats)},
    {2508, u"", kPage, 0, u"Segoe UI", 9, 0, 0, 250, 185, kPrefsFolder, std::size(kPrefsFolder)},
    {2510, u"", kPage, 0, u"Segoe UI", 9, 0, 0, 250, 185, kPrefsGeneric, std::size(kPrefsGeneric)},
    {2520, u"My GPS Receivers", kPage, 0, u"Segoe UI", 9, 0, 0, 250, 185, kPrefsGPSReceivers,
     std::size(kPrefsGPSReceivers)},
    {2532, u"Print Map", DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, u"Segoe UI", 9, 0, 0, 287,
     54, kPrintMap, std::size(kPrintMap)},
    {2538, u"Operation in Progress...", DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION, 0,
     u"Segoe UI", 9, 0, 0, 297, 74, kProgress, std::size(kProgress)},
    {2552, u"Received Waypoint Types", kSizable, 0, u"Segoe UI", 9, 0, 0, 317, 225, kReceivedWaypointTypes,
     std::size(kReceivedWaypointTypes)},
    {2556, u"Select", kSizable, 0, u"Segoe UI", 9, 0, 0, 200, 165, kSelect, std::size(kSelect)},
    {2557, u"Select Columns", kSizable, 0, u"Segoe UI", 9, 0, 0, 236, 159, kSelectColumns, std::size(kSelectColumns)},
    {3009, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 176, 30, kGeocachePage, std::size(kGeocachePage)},
    {3010, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 226, 16, kListForm, std::size(kListForm)},
    {3017, u"Geocaching Settings", kModal, 0, u"Segoe UI", 9, 0, 0, 217, 122, kGeocachingSettings,
     std::size(kGeocachingSettings)},
    {3020, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 212, 64, kCoordinatesSelector, std::size(kCoordinatesSelector)},
    {3021, u"Error", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 100, kGenericErrorRetry, std::size(kGenericErrorRetry)},
    {3022, u"Error", kSizable, 0, u"Segoe UI", 9, 0, 0, 260, 100, kGenericErrorCancelOnly,
     std::size(kGenericErrorCancelOnly)},
    {3023, u"Send to GPS", kModal, 0, u"Segoe UI", 9, 0, 0, 326, 182, kGPSSend, std::size(kGPSSend)},
    {3024, u"Receive from GPS", kModal, 0, u"Segoe UI", 9, 0, 0, 326, 202, kGPSReceive, std::size(kGPSReceive)},
    {3025, u"Edit Geocache", kModal, 0, u"Segoe UI", 9, 0, 0, 263, 219, kEditGeocache, std::size(kEditGeocache)},
    {3034, u"Geocaching Username", kPage, 0, u"Segoe UI", 9, 0, 0, 250, 185, kPrefsGeocachingUsername,
     std::size(kPrefsGeocachingUsername)},
    {3043, u"Photo Viewer Options", kModal, 0, u"Segoe UI", 9, 0, 0, 146, 70, kPhotoViewerOptions,
     std::size(kPhotoViewerOptions)},
    {3055, u"Photo Viewer", kSizable, 0, u"Segoe UI", 9, 0, 0, 120, 80, kPhotoViewer, std::size(kPhotoViewer)},
    {3056, u"Edit Photo", kModal, 0, u"Segoe UI", 9, 0, 0, 265, 326, kEditPhoto, std::size(kEditPhoto)},
    {3072, u"Units of Measure", kPage, 0, u"Segoe UI", 9, 0, 0, 250, 208, kPrefsUnits, std::size(kPrefsUnits)},
    {3253, u"Enter a Date", kModal, 0, u"Segoe UI", 9, 0, 0, 170, 70, kGetDate, std::size(kGetDate)},
    {3263, u"Select", kSizable, 0, u"Segoe UI", 9, 0, 0, 250, 165, kSelectMulti, std::size(kSelectMulti)},
    {3280, u"Edit Waypoint", kModal, 0, u"Segoe UI", 9, 0, 0, 340, 268, kEditWaypoint, std::size(kEditWaypoint)},
    {3300, u"Proxy Password", kModal, 0, u"Segoe UI", 9, 0, 0, 220, 99, kProxyPassword, std::size(kProxyPassword)},
    {3321, u"Edit Track", kModal, 0, u"Segoe UI", 9, 0, 0, 299, 207, kEditLine, std::size(kEditLine)},
    {3329, u"", kPane, 0, u"Segoe UI", 9, 0, 0, 200, 30, kCoordinatesLo, std::size(kCoordinatesLo)},
    {3330, u"Select Window", kModal, 0, u"Segoe UI", 9, 0, 0, 220, 145, kSelectWindow, std::size(kSelectWindow)},
};

// One registered table. The templates are not copied, so the caller's array has to stay alive for
// as long as lookups are made.
struct AddedTable
{
    const DialogTemplate* table;
    size_t count;
};

std::mutex& AddedLock()
{
    // A static inside a function is created on the first call, and the language makes that
    // creation thread-safe. Code that registers templates during start-up therefore finds the
    // mutex ready, whatever the order of initialization.
    static std::mutex lock;
    return lock;
}

std::vector<AddedTable>& Added()
{
    // Created on first use like the mutex. The reference is handed out without locking, so callers
    // have to hold AddedLock for as long as they use it.
    static std::vector<AddedTable> tables;
    return tables;
}

} // namespace

const DialogTemplate* DialogTemplates() noexcept
{
    // The built-in templates alone, in ascending id order; registered ones are reached just
    // through FindDialogTemplate.
    return kTemplates;
}

size_t DialogTemplateCount() noexcept
{
    // Goes with DialogTemplates and leaves out registered tables too.
    return std::size(kTemplates);
}

void AddDialogTemplates(const DialogTemplate* table, size_t count)
{
    // Held over both the check and the insertion, so two threads cannot register the same table
    // twice.
    std::lock_guard<std::mutex> guard(AddedLock());
    auto& tables = Added();
    // Tables are told apart by address: registering one again changes nothing, not even its count.
    // Ids are not compared, and the table need not be sorted, since lookups go through it row by
    // row.
    if (std::none_of(tables.begin(), tables.end(), [&](const AddedTable& t) { return t.table == table; }))
        tables.push_back({table, count});
}

const DialogTemplate* FindDialogTemplate(uint32_t id) noexcept
{
    const DialogTemplate* end = kTemplates + std::size(kTemplates);
    // Finds the first template whose id is not below the one asked for. Id 2405 is hit directly;
    // 2400 stops at 2404, fails the test that follows and goes on to the registered tables. An
    // unsorted row in kTemplates would make templates impossible to find.
    const DialogTemplate* it =
        std::lower_bound(kTemplates, end, id, [](const DialogTemplate& t, uint32_t v) { return t.id < v; });
    // The built-in table is constant and is read without the lock. It also comes first, so a
    // registered template with the same id does not replace a built-in one.
    if (it != end && it->id == id)
        return it;
    std::lock_guard<std::mutex> guard(AddedLock());
    // In order of registration, so the first table with the id wins. The pointer returned leads
    // into the caller's array, not into the vector, and stays valid when more tables are added
    // later.
    for (const AddedTable& t : Added())
        for (size_t i = 0; i < t.count; ++i)
            if (t.table[i].id == id)
                return &t.table[i];
    // Null tells the caller that the id is in neither the built-in nor the registered tables.
    return nullptr;
}

} // namespace res
