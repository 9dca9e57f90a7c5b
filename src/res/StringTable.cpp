/*
 * Holds the program's fixed texts, such as captions, messages and context menu entries, in one
 * constant array and finds them by number. FindString searches the array by halves, while
 * StringTable and StringTableSize hand out the same array for callers that walk it themselves.
 * Nothing is built or changed at run time, so there is no set-up call and no lock. Texts come back
 * exactly as stored: markers such as %1, %s or %d are left for the caller to fill, so editing a
 * text must keep the markers, and for the printf-style ones also their order and types.
 */
#include "res/Resources.h"

#include <algorithm>
#include <iterator>

namespace res {
namespace {

// Keep in ascending id order: lookups search it by halves.
constexpr StringEntry kStrings[] = {
    {1001, u"\nUntitled\nGPS Exchange File\nGPS Exchange Files (*.gpx)\n.gpx\nGPX.Document\nGPS Exchange File"},
    {1030, u"About Quorvel"},
    {1045, u"An Error Occurred"},
    {1052, u"Area"},
    {1218, u"Deleting Maps"},
    {1221, u"Depth"},
    {1230, u"Distance from Start"},
    {1252, u"Edit Route"},
    {1254, u"Edit Track"},
    {1260, u"Edit Waypoint"},
    {1264, u"Elevation"},
    {1272, u"\r\n\r\nClick Help for further assistance."},
    {1516, u"Connecting to GPS..."},
    {2026, u"Import File"},
    {2094, u"Main"},
    {2210, u"OK to cancel this operation?"},
    {2244, u"Program Information"},
    {2246, u"Progress"},
    {2248, u"%1 minute(s) remaining"},
    {2250, u"%1 second(s) remaining"},
    {2251, u"Proximity"},
    {2367, u"Temperature"},
    {2547, u"Perimeter"},
    {2548, u"Length"},
    {2549, u"Distance from Marker"},
    {2550, u"Distance to Marker"},
    {2592, u"File Not Found"},
    {2593, u"%1 could not be found."},
    {2620, u"Error"},
    {2622, u"BNG coordinates must contain a two letter zone.  %s is not a two letter zone."},
    {2623,
     u"The first letter of a BNG zone must be one of the following letters:\r\nHJNOST.\r\n%s is not a valid BNG zone."},
    {2624,
     u"The second letter of a BNG zone must be one of the following letters:\r\nABCDEFGHJKLMNOPQRSTUVWXYZ.\r\n%s is not a valid BNG zone."},
    {2651, u"Could not export %s.\r\n%s\r\n%s (Error %d)."},
    {2652, u"Export File"},
    {2653, u"Could not import %s.\r\n%s\r\n%s (Error %d)."},
    {2782, u"The %s command could not be completed.  %s"},
    {2784, u"COM could not be initialized."},
    {2785, u"This program requires MSXML 3.0, which is installed by Internet Explorer 6.0."},
    {2788, u"An error occurred while opening the XML file."},
    {2792,
     u"This XML file contains one or more errors.\r\n%s\r\n%s\r\nError 0x%.8X on line %d, position %d\r\nReason: %s"},
    {2793, u"%f is not a valid latitude."},
    {2794, u"%f is not a valid longitude."},
    {2796, u"The note \"%s\" could not be converted to GPX.  %s"},
    {2798, u"The shape \"%s\" could not be converted to GPX.  %s"},
    {2799, u"The route \"%s\" could not be converted to GPX.  %s"},
    {2801, u"Some of the points in the shape \"%s\" could not be converted to GPX.  %s"},
    {2802, u"The metadata for this file could not be converted to GPX.  %s"},
    {2804, u"Some of the waypoints in the route \"%s\" could not be converted to GPX.  %s"},
    {2820, u"The geocache \"%s\" could not be converted to GPX.  %s"},
    {4699, u"&Paste\tCtrl+V"},
    {4731, u"&Receive Routes from GPS"},
    {4732, u"&Receive Tracks from GPS"},
    {4734, u"&Receive Waypoints from GPS"},
    {4735, u"&Receive Geocaches from GPS"},
    {4736, u"&Send Route to GPS"},
    {4738, u"&Send Routes to GPS"},
    {4740, u"&Send Track to GPS"},
    {4742, u"&Send Tracks to GPS"},
    {4744, u"&Send Waypoint to GPS"},
    {4745, u"&Send Geocache to GPS"},
    {4746, u"&Send Waypoints to GPS"},
    {4747, u"&Send Geocaches to GPS"},
    {4767, u"&Delete Note\tDelete"},
    {4773, u"&Delete Notes\tDelete"},
    {4792, u"Cu&t Route\tCtrl+X"},
    {4793, u"&Copy Route\tCtrl+C"},
    {4798, u"&Delete Route\tDelete"},
    {4801, u"&Copy Photo\tCtrl+C"},
    {4802, u"&Edit Route\tEnter"},
    {4803, u"Cu&t Photo\tCtrl+X"},
    {4807, u"&Delete Photo\tDelete"},
    {4808, u"&Edit Photo\tEnter"},
    {4811, u"&Copy Photos\tCtrl+C"},
    {4812, u"Cu&t Photos\tCtrl+X"},
    {4813, u"&Delete Photos\tDelete"},
    {4815, u"&Edit Photos\tEnter"},
    {4818, u"&View Route Online"},
    {4824, u"Cu&t Routes\tCtrl+X"},
    {4825, u"&Copy Routes\tCtrl+C"},
    {4830, u"&Delete Routes\tDelete"},
    {4832, u"&Edit Routes\tEnter"},
    {4891, u"&Delete Shapes\tDelete"},
    {4941, u"&View Track Online"},
    {4964, u"Cu&t Tracks\tCtrl+X"},
    {4965, u"&Copy Tracks\tCtrl+C"},
    {4970, u"&Delete Tracks\tDelete"},
    {4972, u"&Edit Tracks\tEnter"},
    {4984, u"View &Online\tCtrl+F5"},
    {4986, u"&View in Photo Viewer"},
    {4989, u"&Delete Waypoint\tDelete"},
    {4990, u"&Edit Waypoint\tEnter"},
    {5002, u"&Delete Waypoints\tDelete"},
    {5004, u"&Edit Waypoints\tEnter"},
    {5007, u"Cu&t Waypoint\tCtrl+X"},
    {5008, u"&Copy Waypoint\tCtrl+C"},
    {5010, u"Cu&t Waypoints\tCtrl+X"},
    {5011, u"&Copy Waypoints\tCtrl+C"},
    {5536, u"Cu&t Geocaches\tCtrl+X"},
    {5537, u"&Copy Geocaches\tCtrl+C"},
    {5538, u"Cu&t Geocache\tCtrl+X"},
    {5539, u"&Copy Geocache\tCtrl+C"},
    {5540, u"&Edit Geocache"},
    {5541, u"&Edit Geocaches"},
    {5542, u"&Delete Geocache\tDelete"},
    {5548, u"&Delete Geocaches\tDelete"},
    {5569, u"Show All"},
    {5641, u"&Decrypt Hint"},
    {5720, u"&Add Photos"},
    {5731, u"&Attach Photos"},
    {5733, u"Detach Photos from &Waypoint"},
    {5814, u"Open Program &Data Folder"},
    {5990, u"The Last Command"},
    {6077, u"&Allow"},
    {6078, u"&Deny"},
    {6079, u"Access Request"},
    {57344, u"Quorvel"},
    {57345, u"Ready"},
    {61697, u"Failed to open document."},
    {61698, u"Failed to save document."},
    {61699, u"Save changes to %1?"},
    {61700, u"Failed to create empty document."},
    {61712, u"Please enter an integer."},
    {61713, u"Please enter a number."},
    {61714, u"Please enter an integer between %1 and %2."},
    {61715, u"Please enter a number between %1 and %2."},
    {61716, u"Please enter no more than %1 characters."},
    {61717, u"Please select a button."},
    {61718, u"Please enter an integer between 0 and 255."},
    {61719, u"Please enter a positive integer."},
    {61720, u"Please enter a date and/or time."},
};

} // namespace

// Gives the first entry; the valid positions run from 0 to StringTableSize() - 1. No closing entry
// marks the end, so a walk has to stop by the count. A position is not an id, because the ids have
// gaps: position 0 holds 1001 and position 1 holds 1030.
const StringEntry* StringTable() noexcept
{
    return kStrings;
}

// Counts entries, not bytes. The value comes from the array's type, so it follows the table when
// entries are added or removed.
size_t StringTableSize() noexcept
{
    return std::size(kStrings);
}

// Finds the first entry whose id is not below the one asked for, then checks that it is the same
// id. Id 1045 stops at its own entry and gives "An Error Occurred"; id 1046 stops at 1052 and
// gives nullptr. The order of the table is what makes this work: an entry out of place can be
// missed, or can hide others, without any error. Were an id listed twice, only the first text
// would be found. The text is a literal that lasts as long as the program, so callers must not
// free it.
const char16_t* FindString(uint32_t id) noexcept
{
    const StringEntry* end = kStrings + std::size(kStrings);
    const StringEntry* it =
        std::lower_bound(kStrings, end, id, [](const StringEntry& e, uint32_t v) { return e.id < v; });
    // The end test has to come first, because an id above the last one, 61720, leaves the iterator
    // one past the array, where there is no id to read. An id below 1001 stops at the first entry
    // instead and fails the comparison.
    return it != end && it->id == id ? it->text : nullptr;
}

} // namespace res
