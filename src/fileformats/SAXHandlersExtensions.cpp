// The GPX reader's element ends of the data extensions: geocaches with their logs and
// travel bugs, the user's own geocache notes, and what receivers write of depths,
// temperatures, sensor values, addresses and colours.
#include "fileformats/SAXHandlers.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/GeoObject.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "shell/QuorvelApp.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {
// Turns the end of an extension element into a value on the object being read. Each handler takes
// the element's name, the current context and the collected text, and stores the text, parsed
// where needed, in the open geocache, log, travel bug, waypoint, track or track point. A value
// whose object is absent is dropped. The local helpers read numbers without regard to the locale
// and give 0 for text without one. Logs and travel bugs are filled field by field and handed to
// their geocache only when their own element closes.
std::string Ascii(const CString& strText)
{
    std::string text;
    int i = 0;
    // std::from_chars skips no white space, so text such as a line break followed by "12" would
    // give no number if it were not removed here.
    while (i < strText.GetLength() &&
           (strText[i] == ' ' || strText[i] == '\t' || strText[i] == '\r' || strText[i] == '\n'))
        ++i;
    // Copying stops at the first character beyond ASCII, so the cast to char loses nothing and a
    // number in front of it is still read: "12°" gives "12".
    for (; i < strText.GetLength() && strText[i] < 128; ++i)
        text += static_cast<char>(strText[i]);
    // std::from_chars takes a minus sign but no plus sign, so "+4.5" is cut to "4.5".
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    return text;
}

// The leading finite number, 0 when there is none (whatever the locale).
double Number(const CString& strText)
{
    const std::string text = Ascii(strText);
    double dValue = 0.0;
    // Only the error code is tested, so what follows the number is ignored and "12.5 m" gives
    // 12.5. from_chars also accepts "inf" and "nan", which the finite test turns into 0; "1e999"
    // is out of range and gives 0 too.
    if (std::from_chars(text.data(), text.data() + text.size(), dValue).ec != std::errc() || !std::isfinite(dValue))
        return 0.0;
    return dValue;
}

int32_t Integer(const CString& strText)
{
    const std::string text = Ascii(strText);
    long long nValue = 0;
    // On failure from_chars leaves nValue alone, so empty, non-numeric or overflowing text gives
    // the initial 0. Reading stops at a decimal point: "3.7" gives 3.
    std::from_chars(text.data(), text.data() + text.size(), nValue);
    return static_cast<int32_t>(nValue);
}

bool IsTrue(const CString& strText)
{
    // Letter case is ignored but nothing is trimmed: "TRUE" counts, "1" and " true" do not.
    return strText.CompareNoCase(_T("true")) == 0;
}

// Any text other than these two words leaves the state as it was.
void SetPuzzleStatus(CGeocache* pGeocache, const CString& strText)
{
    if (strText.CompareNoCase(_T("unsolved")) == 0)
        pGeocache->m_nPuzzleState = 1;
    else if (strText.CompareNoCase(_T("solved")) == 0)
        pGeocache->m_nPuzzleState = 2;
}

// Tags removed from the front while the first ">" follows the first "<".
CString RemoveTags(CString strText)
{
    for (;;) {
        const int nOpen = strText.Find(_T('<'));
        const int nClose = strText.Find(_T('>'));
        if (nOpen < 0 || nClose < 0 || nClose <= nOpen)
            return strText;
        // "x<b>y</b>" has its first tag at 1 to 3, so three characters go and "xy</b>" is left;
        // the next pass gives "xy". "a > b <i>" is returned unchanged, because its first ">"
        // stands before the first "<". Each pass shortens the text, so the loop ends.
        strText.Delete(nOpen, nClose - nOpen + 1);
    }
}

// A plain description that an earlier column edit saved as its HTML, with the smiley pictures
// of the folder of the machine that saved it, is read as the text it shows. Other HTML is the
// file's own and stays as it is.
void SetDescription(CString& strDescription, bool& bIsHTML, const CString& strRead)
{
    // The text is stored as read first and replaced only when the conversion succeeds. bIsHTML
    // must already describe this text when the call is made; it is cleared together with the
    // replacement, so that the plain text is not taken for HTML.
    strDescription = strRead;
    CString strText;
    if (bIsHTML && strRead.Find(_T("<img src=\"")) != -1 && LogTextFromSavedHTML(strRead, strText)) {
        strDescription = strText;
        bIsHTML = false;
    }
}
} // namespace

// Closing elements, whose name equals the context, come first, then the values of the open
// geocache, log or travel bug. Every path returns true, so the result does not tell whether the
// element was recognised. c refers to m_strContext itself and follows its changes, which is why
// each branch that pops the context returns at once.
bool CSAXLoadGPX::EndGeocacheElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    if (e == c && e == _T("cache")) {
        PopContext();
        return true;
    }
    if (e == c && e == _T("log")) {
        PopContext();
        CGeocacheLog* pLog = m_pGeocacheLog;
        // The member is cleared before the log is handed on, so one log cannot be added or deleted
        // twice. The geocache owns it once AddLog returns true; without a geocache, or when AddLog
        // refuses it, it is deleted here.
        m_pGeocacheLog = nullptr;
        if (pLog && (!m_pGeocache || !m_pGeocache->AddLog(pLog, false, nullptr, 0)))
            delete pLog;
        return true;
    }
    if (e == c && e == _T("travelbug")) {
        PopContext();
        CTravelBug* pTravelBug = m_pTravelBug;
        m_pTravelBug = nullptr;
        if (pTravelBug && (!m_pGeocache || !m_pGeocache->AddTravelBug(pTravelBug, false, nullptr, 0)))
            delete pTravelBug;
        return true;
    }
    // Find() == 0 is a test for a prefix, so contexts that merely begin with "extensions-cache"
    // are closed here as well.
    if (e == _T("extensions") && c.Find(_T("extensions-cache")) == 0) {
        PopContext();
        return true;
    }
    if (c == _T("cache") && m_pGeocache) {
        // Difficulty and terrain become whole numbers counted in half steps: 1 gives 1.5 and is
        // cut to 1, 1.5 gives 2.5 and is cut to 2, and 5 gives 9. Unreadable text counts as 0,
        // gives -0.5 and is cut to 0.
        CGeocache* g = m_pGeocache;
        if (e == _T("name"))
            g->m_strName = t;
        else if (e == _T("placed_by"))
            g->m_strPlacedBy = t;
        else if (e == _T("type"))
            g->SetCacheTypeFromText(t, nullptr, 0);
        else if (e == _T("container"))
            g->SetContainerFromText(t, nullptr, 0);
        else if (e == _T("difficulty"))
            g->m_nDifficulty = static_cast<int32_t>(2 * Number(t) - 0.5);
        else if (e == _T("terrain"))
            g->m_nTerrain = static_cast<int32_t>(2 * Number(t) - 0.5);
        else if (e == _T("country"))
            g->m_strCacheCountry = t;
        else if (e == _T("state"))
            g->m_strCacheState = t;
        else if (e == _T("short_description"))
            SetDescription(g->m_strShortDescription, g->m_bShortDescriptionIsHTML, t);
        else if (e == _T("long_description"))
            SetDescription(g->m_strLongDescription, g->m_bLongDescriptionIsHTML, t);
        else if (e == _T("encoded_hints")) {
            // The hint is rotated once here, so the geocache holds the readable form of a hint
            // that the file stores in ROT13.
            CString strHint = t;
            strHint.Trim();
            g->m_strHint = Rot13ExceptBrackets(strHint);
        } else if (e == _T("owner"))
            g->m_owner.m_strName = t;
        else if (e == _T("notes"))
            g->m_strNotes = t;
        else if (e == _T("nearest_location"))
            g->m_strNearestLocation = t;
        else if (e == _T("rating"))
            g->m_nRating = Integer(t);
        else if (e == _T("todo")) {
            // Only "true" has an effect here; other text leaves the mark as it was, whereas
            // EndBrenmarrowElement passes false on to SetToDo.
            if (IsTrue(t))
                g->m_bToDo = true;
        } else if (e == _T("puzzle_status"))
            SetPuzzleStatus(g, t);
        return true;
    }
    if (c == _T("log") && m_pGeocacheLog) {
        // The finder's name arrives as element text while the id is already on the log, so
        // SetFinder is given the present id along with the new name; otherwise the name would
        // replace both.
        CGeocacheLog* l = m_pGeocacheLog;
        if (e == _T("date"))
            l->SetTimestamp(ReadTime(t), nullptr, 0);
        else if (e == _T("type"))
            l->SetLogType(CGeocacheLog::ParseLogType(t), nullptr, 0);
        else if (e == _T("finder"))
            l->SetFinder(CGeocacheUser{l->GetFinderId(), t}, nullptr, 0);
        else if (e == _T("text")) {
            // The text is kept as read, so that a save writes it back; the page makes its
            // HTML. A text that an earlier save wrote as HTML is read as the text it shows.
            CString strText = t;
            // strText starts as the text read, which therefore stays in use if the call finds
            // nothing to convert.
            LogTextFromSavedHTML(t, strText);
            CString strHTML = LogTextToHTML(strText);
            // The log's encoded flag must be set before its text ends, because the rotation is
            // decided here. The HTML is made from the unrotated text and both forms are then
            // rotated alike, so they keep matching.
            if (l->IsEncoded()) {
                strText = Rot13ExceptBracketsAndTags(strText);
                strHTML = Rot13ExceptBracketsAndTags(strHTML);
            }
            l->SetTexts(strText, RemoveTags(strHTML));
        }
        return true;
    }
    if (c == _T("travelbug") && m_pTravelBug) {
        // A travel bug with both "date" and "released" keeps the one that ends last.
        CTravelBug* b = m_pTravelBug;
        // The file's one time of a travel bug, in either form.
        if (e == _T("date") || e == _T("released"))
            b->m_dReleased = ReadTime(t);
        else if (e == _T("name"))
            b->m_strName = t;
        else if (e == _T("owner"))
            b->m_strOwner = t;
        else if (e == _T("origin"))
            b->m_strOrigin = t;
        else if (e == _T("goal"))
            b->m_strGoal = t;
        else if (e == _T("about"))
            b->m_strAbout = t;
    }
    return true;
}

// The user's notes, rating and the like go to the same geocache data as in EndGeocacheElement, so
// when a file has both forms the one read last wins.
void CSAXLoadGPX::EndBrenmarrowElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    // A log's item lists, as the log writer stores them in its extensions.
    if (c == _T("log") && m_pGeocacheLog) {
        // Items are appended, so their order in the file and any repeated entries are kept.
        if (e == _T("took"))
            m_pGeocacheLog->GetTookItems().AddTail(t);
        else if (e == _T("left"))
            m_pGeocacheLog->GetLeftItems().AddTail(t);
        else if (e == _T("companion"))
            m_pGeocacheLog->GetCompanions().AddTail(t);
        // Leaves for unknown names too, so nothing inside a log reaches the geocache values below.
        return;
    }
    if (!m_pGeocache)
        return;
    // This date stands among the waypoint's extensions but is stored on the geocache, hence the
    // test for one above.
    if (c == _T("extensions-wpt")) {
        if (e == _T("last_pocket_query_date"))
            m_pGeocache->m_dLastPocketQueryDate = ReadTime(t);
        return;
    }
    if (c != _T("extensions-cache"))
        return;
    if (e == _T("notes"))
        m_pGeocache->m_strNotes = t;
    else if (e == _T("nearest_location"))
        m_pGeocache->m_strNearestLocation = t;
    else if (e == _T("rating"))
        m_pGeocache->SetRating(nullptr, 0, Integer(t));
    else if (e == _T("todo"))
        m_pGeocache->SetToDo(nullptr, 0, IsTrue(t));
    else if (e == _T("puzzle_status"))
        SetPuzzleStatus(m_pGeocache, t);
}

void CSAXLoadGPX::EndHumminbirdElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    // Depths are divided by 100 for track points and waypoints alike, so 350 is stored as 3.5;
    // temperatures are taken unscaled.
    if (c == _T("trkpt") && m_pTrackpoint) {
        if (e == _T("depth"))
            m_pTrackpoint->SetDepth(Number(t) / 100.0);
        else if (e == _T("temperature"))
            m_pTrackpoint->SetTemperature(Number(t));
    } else if (c == _T("wpt") && m_pWaypoint) {
        if (e == _T("depth"))
            m_pWaypoint->m_dDepth = Number(t) / 100.0;
        else if (e == _T("group")) {
            // The group only fills an empty type, so a type the waypoint already has is not
            // overwritten.
            if (m_pWaypoint->GetType().IsEmpty())
                m_pWaypoint->SetType(t);
        } else if (e == _T("edited"))
            m_pWaypoint->SetModifiedTime(ReadTime(t));
    }
}

void CSAXLoadGPX::EndRaymarineElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    // "WaterTemp" is in kelvin and becomes Celsius: 288.15 gives 15. Depths of track points are
    // taken as they are, while the waypoint's "depth" below is divided by 100.
    if (c == _T("trkpt") && m_pTrackpoint) {
        if (e == _T("Temperature"))
            m_pTrackpoint->SetTemperature(Number(t));
        else if (e == _T("Depth") || e == _T("WaterDepth"))
            m_pTrackpoint->SetDepth(Number(t));
        else if (e == _T("WaterTemp"))
            m_pTrackpoint->SetTemperature(Number(t) - 273.15);
    } else if (c == _T("extensions-trk") && m_pTrack) {
        if (e == _T("Colour"))
            m_pTrack->m_nColor = static_cast<int32_t>(GarminColorNameToARGB(t));
    } else if (c == _T("extensions-wpt") && m_pWaypoint) {
        if (e == _T("depth"))
            m_pWaypoint->m_dDepth = Number(t) / 100.0;
        else if (e == _T("GroupName") && m_pWaypoint->GetType().IsEmpty())
            m_pWaypoint->SetType(t);
    }
}

void CSAXLoadGPX::EndGarminElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    // The track point rows; the TrackPointExtension family reads them too, so what the
    // track writer stores comes back.
    if (c == _T("trkpt") && m_pTrackpoint) {
        // Air and water temperature share one field, so the later of the two stays. Heart rate and
        // cadence keep their low eight bits, which leaves 0 to 255 unchanged.
        if (e == _T("atemp") || e == _T("wtemp"))
            m_pTrackpoint->SetTemperature(Number(t));
        else if (e == _T("depth"))
            m_pTrackpoint->SetDepth(Number(t));
        else if (e == _T("hr"))
            m_pTrackpoint->SetHeartRate(Integer(t) & 0xFF);
        else if (e == _T("cad"))
            m_pTrackpoint->SetCadence(Integer(t) & 0xFF);
        return;
    }
    // The track point family has nothing for waypoints or tracks, so it must not reach the
    // branches below.
    if (InFamily(GPX_FAMILY_GARMIN_TRACKPOINT))
        return;
    if (c == _T("extensions-wpt") && m_pWaypoint) {
        CWaypoint* w = m_pWaypoint;
        // The file gives the proximity in metres; the waypoint keeps it as an angle in radians.
        if (e == _T("Proximity"))
            w->m_dProximity = MetersToRadians(Number(t));
        else if (e == _T("Depth"))
            w->m_dDepth = Number(t);
        else if (e == _T("Temperature"))
            w->m_dTemperature = Number(t);
        else if (e == _T("DisplayMode")) {
            // The comparison is exact, and any other mode leaves the waypoint's display mode
            // alone.
            if (t == _T("SymbolOnly"))
                w->SetDisplayMode(DISPLAY_SYMBOL_ONLY);
            else if (t == _T("SymbolAndDescription"))
                w->SetDisplayMode(DISPLAY_SYMBOL_AND_COMMENT);
        } else if (e == _T("Category")) {
            // With several categories the first non-empty one becomes the type, and a type set
            // earlier stays.
            if (w->GetType().IsEmpty())
                w->SetType(t);
        } else if (e == _T("StreetAddress"))
            w->SetStr(nullptr, 0, COLUMN_ADDRESS, t);
        else if (e == _T("City"))
            w->SetStr(nullptr, 0, COLUMN_CITY, t);
        else if (e == _T("State"))
            w->SetStr(nullptr, 0, COLUMN_STATE, t);
        else if (e == _T("Country"))
            w->SetStr(nullptr, 0, COLUMN_COUNTRY, t);
        else if (e == _T("PostalCode"))
            w->SetStr(nullptr, 0, COLUMN_POSTAL_CODE, t);
        else if (e == _T("PhoneNumber"))
            w->SetStr(nullptr, 0, COLUMN_PHONE_NUMBER, t);
    } else if (c == _T("extensions-trk") && m_pTrack) {
        if (e == _T("DisplayColor"))
            m_pTrack->m_nColor = static_cast<int32_t>(GarminColorNameToARGB(t));
    }
}
