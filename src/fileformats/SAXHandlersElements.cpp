// The GPX reader's element starts (objects are made, attributes read, contexts pushed) and
// the ends of the core GPX elements (texts stored, objects finished and placed).
#include "afx/AfxConv.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXLoad.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "geodesy/GeocacheCodes.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/FileInfo.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "objects/WebLink.h"
#include "photos/Photo.h"
#include "styles/RouteStyle.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"
#include "win/WinVolumes.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace MSXML2;

namespace {
// Turns the parser's element events into waypoints, geocaches, routes, tracks, shapes, notes,
// photos and links. DispatchStart looks at the open context and the element's name, makes the
// object, reads its attributes and pushes a context. The end handlers store the collected text in
// the open object, and at a container's end they pop the context and call its Finish method. The
// objects under construction, the pending link texts and the pending style are shared by these
// steps, so each Finish method must clear what it took. Route points wait until their route ends,
// when PlaceRoute puts them in the document; a detached read leaves that and the styles for later.
const char kSAXSourceFile[] = "SAXHandlersElements.cpp";
// Marks an elevation or time that is absent. Times are doubles and can be compared with it
// directly, as EndGPXElement does; an elevation is stored as a float, where the value is rounded
// and no longer equals this double.
constexpr double kNone = 1e25;
// A context for links that make no link object. It matches none of the containers in
// EndGPXElement, so the text and type inside fall through without being stored, and because it
// differs from the element name the link's end has a branch of its own to pop it.
const LPCTSTR kUnusedLinkContext = _T("unused-link");

// The plain decimals of nearly every file ("45.0000010", "-7.5", "500") without the full
// conversion: at most 15 digits make an integer that a double holds exactly, and one division
// by an exact power of ten rounds it as correctly as the conversion would. False, leaving the
// text to the conversion, for anything else (an exponent, more digits, "4.", ".5").
bool ReadPlainDecimal(const TCHAR* p, int n, double& dValue)
{
    // Indexed by the count of digits after the point. The check on the total digit count keeps
    // that index at 15 or below, so the table and the limit must change together.
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    auto isDigit = [](TCHAR c) { return c >= '0' && c <= '9'; };
    int i = 0;
    const bool bNegative = i < n && p[i] == '-';
    if (bNegative)
        ++i;
    // A long run of digits may wrap this unsigned value, which does no harm: more than 15 digits
    // are refused below before the value is used.
    uint64_t nMantissa = 0;
    int nDigits = 0;
    for (; i < n && isDigit(p[i]); ++i, ++nDigits)
        nMantissa = nMantissa * 10 + static_cast<uint64_t>(p[i] - '0');
    if (nDigits == 0)
        return false;
    int nFraction = 0;
    if (i < n && p[i] == '.') {
        ++i;
        for (; i < n && isDigit(p[i]); ++i, ++nFraction)
            nMantissa = nMantissa * 10 + static_cast<uint64_t>(p[i] - '0');
        if (nFraction == 0)
            return false;
    }
    // Other text after the number is accepted, so "500 m" reads as 500, but an exponent or a
    // second point sends the text to the full conversion. The digits are counted as written,
    // leading zeros included.
    if (nDigits + nFraction > 15 || (i < n && (p[i] == '.' || p[i] == 'e' || p[i] == 'E')))
        return false;
    // For "45.0000010" the mantissa is 450000010 with seven fraction digits, and dividing by 1e7
    // gives 45.000001. For "-7.5" it is 75 divided by 10, negated afterwards.
    const double dRead = static_cast<double>(nMantissa) / kPowersOfTen[nFraction];
    dValue = bNegative ? -dRead : dRead;
    return true;
}

// The longest leading decimal number of the text, whatever the locale; false when the text
// does not begin with one (after white space). Track points call this millions of times, so
// the usual short number is copied to the stack, not to a string of its own.
bool ReadLeadingNumber(const TCHAR* p, int n, double& dValue)
{
    int i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n'))
        ++i;
    // The plus sign is skipped here because neither the plain reading nor std::from_chars accepts
    // one.
    if (i < n && p[i] == '+')
        ++i;
    if (ReadPlainDecimal(p + i, n - i, dValue))
        return true;
    // The ASCII run is narrowed as it is found; only a run longer than the buffer is copied
    // again, whole, to a string.
    char buffer[64];
    size_t nLength = 0;
    // Stops at the first character outside ASCII, since such a character cannot belong to the
    // number and would not survive the narrowing to char.
    while (i + static_cast<int>(nLength) < n && nLength < sizeof buffer && p[i + static_cast<int>(nLength)] < 128) {
        buffer[nLength] = static_cast<char>(p[i + static_cast<int>(nLength)]);
        ++nLength;
    }
    std::string longText;
    const char* pText = buffer;
    // A full buffer means the run may go on beyond it, so it is gathered again from its start.
    // Parsing only the first 64 characters could cut a number in the middle and change its value.
    if (nLength == sizeof buffer) {
        int nEnd = i;
        while (nEnd < n && p[nEnd] < 128)
            ++nEnd;
        longText.assign(p + i, p + nEnd);
        pText = longText.data();
        nLength = longText.size();
    }
    // "nan" and "inf" are no numbers here: they would not survive a save.
    double dRead = 0.0;
    // std::from_chars ignores the locale and needs no terminating zero, which is why the buffer is
    // never terminated and the length is passed instead. It stops at the first character that does
    // not fit the number.
    const auto result = std::from_chars(pText, pText + nLength, dRead, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        return true;
    if (result.ec != std::errc() || !std::isfinite(dRead))
        return false;
    dValue = dRead;
    return true;
}

// Passes the known length on, so both forms follow the same rules and dValue stays as it was when
// false is returned.
bool ReadLeadingNumber(const CString& strText, double& dValue)
{
    return ReadLeadingNumber(strText.GetString(), strText.GetLength(), dValue);
}

// An elevation that holds no finite number, or one beyond what a float holds, is none.
float ReadElevation(const CString& strText)
{
    double dElevation = 0.0;
    // The range check has to come before the cast, because converting a double beyond the float
    // range is undefined. A value such as 1e39 is finite as a double but exceeds the largest
    // float, about 3.4e38, and becomes the no-value mark.
    if (!ReadLeadingNumber(strText, dElevation) || std::fabs(dElevation) > std::numeric_limits<float>::max())
        return static_cast<float>(kNone);
    return static_cast<float>(dElevation);
}

// Text without a number counts as 0.0. ReadAnchor relies on this: an unreadable offset then means
// the middle.
double ReadNumber(const CString& strText)
{
    double dValue = 0.0;
    return ReadLeadingNumber(strText, dValue) ? dValue : 0.0;
}

// Reads a leading whole number and ignores what follows, so "12.9" gives 12, and text that is
// empty, blank or not numeric gives 0. The characters are copied up to the first one outside
// ASCII, then white space and a plus sign are skipped.
int32_t ReadInteger(const CString& strText)
{
    std::string text;
    for (int i = 0; i < strText.GetLength() && strText[i] < 128; ++i)
        text += static_cast<char>(strText[i]);
    size_t nStart = text.find_first_not_of(" \t\r\n");
    if (nStart == std::string::npos)
        return 0;
    if (text[nStart] == '+')
        ++nStart;
    long long nValue = 0;
    std::from_chars(text.data() + nStart, text.data() + text.size(), nValue);
    return static_cast<int32_t>(nValue);
}

bool EqualsNoCase(const CString& strText, LPCTSTR lpszWord)
{
    return strText.CompareNoCase(lpszWord) == 0;
}

// A pocket query writes "True", the GPX 1.0 writer of the lists "1".
bool IsHTMLFlag(const CString& strValue)
{
    return EqualsNoCase(strValue, _T("true")) || strValue == _T("1");
}

// Factory photos of receivers, never worth a photo of their own.
bool IsFactoryPhoto(const CString& strPath)
{
    static const LPCTSTR kNames[] = {_T("Garmin.jpg"),      _T("Garmin_USA.jpg"),     _T("Garmin_Europe.jpg"),
                                     _T("Garmin_Asia.jpg"), _T("Garmin_Phoenix.jpg"), _T("Garmin_Taiwan.jpg")};
    for (LPCTSTR lpszName : kNames) {
        // The name may stand anywhere in the path and its case counts, since the link has been
        // resolved to a longer path by the time it is checked.
        if (strPath.Find(lpszName) >= 0)
            return true;
    }
    return false;
}

// Compares the whole name, case included, unlike the photo check, which searches within a path.
// FinishPoint asks only when reading a receiver's file, so a waypoint of the same name in another
// file is kept.
bool IsFactoryWaypoint(const CString& strName)
{
    static const LPCTSTR kNames[] = {_T("Garmin"),         _T("Garmin USA"),    _T("Garmin Europe"), _T("Garmin Asia"),
                                     _T("Garmin Phoenix"), _T("Garmin Taiwan"), _T("BirdsEye Demo")};
    for (LPCTSTR lpszName : kNames) {
        if (strName == lpszName)
            return true;
    }
    return false;
}

// A photo is read only from a regular file, so a link to a pipe or device cannot make the
// read hang.
bool IsRegularFile(const CString& strPath)
{
    struct stat info
    {};
    // stat follows symbolic links, so the type tested is that of the link's target. A missing file
    // makes stat fail and gives false as well.
    return ::stat(AfxStringToUtf8(strPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

// ---- Element starts ----------------------------------------------------------------------

void CSAXLoadGPX::ReadPosition(ISAXAttributes* pAttributes, double& dLatitude, double& dLongitude)
{
    // A coordinate that is no number at all fails the check like one out of range.
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    double dLat = 0.0;
    double dLon = 0.0;
    // Each lookup leaves its value in the same two members, so the latitude must be converted
    // before the longitude is looked up. Fetching both first would read the longitude twice.
    FindRequiredAttribute(pAttributes, _T("lat"));
    const bool bLatitude = ReadLeadingNumber(m_pAttributeValue, m_pAttributeValue ? m_nAttributeValueLength : 0, dLat);
    FindRequiredAttribute(pAttributes, _T("lon"));
    const bool bLongitude = ReadLeadingNumber(m_pAttributeValue, m_pAttributeValue ? m_nAttributeValueLength : 0, dLon);
    // Not-a-number stands in for unreadable text so that one call to ValidateLatLon refuses both
    // kinds of bad coordinate.
    dLatitude = bLatitude ? dLat : dNaN;
    dLongitude = bLongitude ? dLon : dNaN;
    if (!ValidateLatLon(dLatitude, dLongitude, *m_pstrError, kSAXSourceFile, __LINE__)) {
        int nLine = 0;
        // The line is added only when the parser has supplied a locator and it gives a positive
        // number; otherwise the message stands without a place.
        if (m_pLocator)
            m_pLocator->getLineNumber(&nLine);
        if (nLine > 0) {
            CString strLine;
            CStringUtils::Format(strLine, _T("Line %d of the file: "), nLine);
            *m_pstrError = strLine + *m_pstrError;
        }
        *m_pbSuccess = false;
        // Ends the whole read rather than skipping the element. Callers therefore need no check of
        // their own, but whatever they hold in a plain local pointer at that moment would be lost.
        AfxThrowNotSupportedException();
    }
}

// Turns the signs of two offsets into a cell of a three by three grid, numbered 0 to 8 row by row;
// their sizes do not matter. With dx = 5 and dy = -3 the column is 2 and the row is 2, giving 3 *
// 2 + 2 = 8. Two zeros give 4, the middle cell. Both attributes are required.
uint8_t CSAXLoadGPX::ReadAnchor(ISAXAttributes* pAttributes)
{
    const double dx = ReadNumber(GetRequiredAttribute(pAttributes, _T("dx")));
    const double dy = ReadNumber(GetRequiredAttribute(pAttributes, _T("dy")));
    const int nColumn = dx < 0 ? 0 : (dx > 0 ? 2 : 1);
    const int nRow = dy < 0 ? 2 : (dy > 0 ? 0 : 1);
    return static_cast<uint8_t>(3 * nRow + nColumn);
}

double CSAXLoadGPX::ReadTime(const CString& strText)
{
    // The scope needs a name so that it lives until the function returns: the callback has to be
    // in place while ParseXMLDateTime runs. m_bBadTimeTold carries the once-per-file rule from one
    // call to the next.
    const CTimeReportScope scope([this](const CString& strTime) {
        TellTimeOutsideCalendarOnce(m_bBadTimeTold, m_pLocator, m_nLinesBefore, m_strSourcePath, strTime);
    });
    return ParseXMLDateTime(strText);
}

// Tells of a foreign element where the format allows none, and lets the read go on. At the top
// level DispatchStart treats the same finding as an error and stops.
void CSAXLoadGPX::InvalidElementWarning()
{
    CStringUtils::Format(*m_pstrWarnings,
                         _T("Found invalid element <%s> from namespace %s in <%s>. This is not a valid GPX file.\r\n"),
                         static_cast<LPCTSTR>(m_strLocalName), static_cast<LPCTSTR>(m_strNamespaceURI),
                         static_cast<LPCTSTR>(m_strContext));
}

HRESULT CSAXLoadGPX::DispatchStart(ISAXAttributes* pAttributes)
{
    // These are references, so c changes as soon as a context is pushed. Every branch must have
    // finished testing c before it pushes and must return afterwards, or a later test would match
    // the new context for the same element.
    const CString& c = m_strContext;
    const CString& e = m_strLocalName;
    const bool bGPX = InFamily(GPX_FAMILY_GPX);
    const bool bOverlay = InFamily(GPX_FAMILY_OVERLAY);
    const bool bStyle = InFamily(GPX_FAMILY_STYLE);
    const bool bPrivate = InFamily(GPX_FAMILY_PRIVATE);
    const bool bCache = InFamily(GPX_FAMILY_GROUNDSPEAK) || InFamily(GPX_FAMILY_BRENMARROW_CACHE);

    // The contexts below exclude each other; a track point's own leaves start nothing, and
    // a large file is almost all track points, so they are looked at first.
    if (c == _T("trkpt"))
        return S_OK;
    if (c == _T("trkseg")) {
        if (!bGPX || !m_pTrack)
            return S_OK;
        if (e == _T("trkpt")) {
            // Every track point pushes this same text, so it is built once and shared. It is kept
            // per thread because a detached read runs on a thread of its own, and two readers
            // would otherwise contend for one reference count.
            thread_local const CString strTrackpointContext(_T("trkpt"));
            PushContext(strTrackpointContext);
            ReadPosition(pAttributes, m_dLatitude, m_dLongitude);
            delete m_pTrackpoint;
            // Elevation and time start as absent and are filled in when the ele and time elements
            // end. The point knows its track from the start, which SplitReceiverTrack must correct
            // when it moves the point to another track.
            m_pTrackpoint = new CTrackpoint(m_pTrack, m_dLatitude, m_dLongitude, kNone, kNone, kNone, kNone, 0, 0);
        } else if (e == _T("extensions"))
            PushContext(_T("extensions-trkseg"));
        return S_OK;
    }
    if (c == _T("gpx")) {
        if (!bGPX) {
            // GPX 1.0 files may carry foreign elements directly under the root, and these are
            // passed over. In other versions one ends the read.
            if (IsGPX10())
                return S_OK;
            CStringUtils::Format(*m_pstrError,
                                 _T("Found invalid element <%s> in namespace %s in the top level of the document. ")
                                 _T("This is not a valid GPX file.\r\n"),
                                 static_cast<LPCTSTR>(e), static_cast<LPCTSTR>(m_strNamespaceURI));
            *m_pbSuccess = false;
            // A failing result makes the SAX reader stop parsing, so the error text and the
            // success flag are set before it is returned.
            return E_FAIL;
        }
        if (e == _T("metadata"))
            PushContext(_T("metadata"));
        else if (e == _T("wpt"))
            StartWaypoint(pAttributes);
        else if (e == _T("rte")) {
            PushContext(_T("rte"));
            // Frees what an unfinished earlier route may have left; after a normal end the pointer
            // is null. The same pattern guards the other objects made here.
            delete m_pRoute;
            m_pRoute = new CRoute(m_pDoc, CString(), CString(), CString(), CString());
            // A style object is made for every line, but the flag tells whether the file really
            // styled it. KeepLineStyle throws the style away while the flag is false.
            m_bLineStyle = false;
            delete m_pLineStyle;
            m_pLineStyle = new CRouteStyle();
        } else if (e == _T("trk")) {
            PushContext(_T("trk"));
            delete m_pTrack;
            m_pTrack = new CTrack(CString(), CString(), CString(), CString(), kNoOwnColor);
            m_bLineStyle = false;
            delete m_pLineStyle;
            // Must be a CTrackStyle although the member is a CRouteStyle pointer, because
            // KeepLineStyle casts it to CTrackStyle for tracks and shapes.
            m_pLineStyle = new CTrackStyle();
        } else if (e == _T("extensions"))
            PushContext(_T("extensions-gpx"));
        return S_OK;
    }
    if (c == _T("metadata")) {
        if (!bGPX)
            InvalidElementWarning();
        else if (e == _T("author"))
            PushContext(_T("author"));
        else if (e == _T("link"))
            StartLink(pAttributes);
        else if (e == _T("copyright"))
            m_pFileInfo->m_strCopyrightAuthor = GetAttribute(pAttributes, _T("author"));
        else if (e == _T("extensions"))
            PushContext(_T("extensions-metadata"));
        return S_OK;
    }
    if (c == _T("author")) {
        if (!bGPX)
            InvalidElementWarning();
        else if (e == _T("email")) {
            const CString strId = GetAttribute(pAttributes, _T("id"));
            const CString strDomain = GetAttribute(pAttributes, _T("domain"));
            // The format splits the address into two attributes. Half an address is useless, so
            // both parts must be there before the author's address is replaced.
            if (!strId.IsEmpty() && !strDomain.IsEmpty())
                m_pFileInfo->m_strAuthorEmail = strId + _T("@") + strDomain;
        } else if (e == _T("link"))
            StartLink(pAttributes);
        return S_OK;
    }
    if (c == _T("wpt") || c == _T("rtept")) {
        if (!bGPX && !IsGPX10())
            InvalidElementWarning();
        else if (InFamily(GPX_FAMILY_GROUNDSPEAK) && IsGPX10() && e == _T("cache"))
            StartGeocache(pAttributes);
        else if (bGPX && e == _T("link"))
            StartLink(pAttributes);
        else if (bGPX && e == _T("extensions")) {
            // Each kind of container gets its own name for its extensions, so that the branches
            // below know which object the contents belong to. The common beginning of these names
            // matters: the end of an extensions element pops any context that starts with it.
            PushContext(_T("extensions-wpt"));
            m_bLabelPoint = false;
        }
        return S_OK;
    }
    if (c == _T("cache")) {
        if (!bCache || !m_pGeocache)
            return S_OK;
        if (e == _T("owner"))
            m_pGeocache->m_owner.m_nId = ReadInteger(GetAttribute(pAttributes, _T("id")));
        else if (e == _T("short_description"))
            m_pGeocache->m_bShortDescriptionIsHTML = IsHTMLFlag(GetAttribute(pAttributes, _T("html")));
        else if (e == _T("long_description"))
            m_pGeocache->m_bLongDescriptionIsHTML = IsHTMLFlag(GetAttribute(pAttributes, _T("html")));
        else if (e == _T("log")) {
            PushContext(_T("log"));
            // The log and the travel bug are each made for the open geocache, which is why the
            // branch gives up early when there is none. Their attributes are read here; the texts
            // inside arrive later, at the element ends.
            delete m_pGeocacheLog;
            m_pGeocacheLog = new CGeocacheLog(m_pGeocache);
            m_pGeocacheLog->SetLogId(ReadInteger(GetAttribute(pAttributes, _T("id"))));
        } else if (e == _T("travelbug")) {
            PushContext(_T("travelbug"));
            delete m_pTravelBug;
            m_pTravelBug = new CTravelBug(m_pGeocache);
            m_pTravelBug->SetId(ReadInteger(GetAttribute(pAttributes, _T("id"))));
            m_pTravelBug->m_strReference = GetAttribute(pAttributes, _T("ref"));
        } else if (e == _T("extensions"))
            PushContext(_T("extensions-cache"));
        return S_OK;
    }
    if (c == _T("log")) {
        if (!bCache || !m_pGeocacheLog)
            return S_OK;
        if (e == _T("finder"))
            m_pGeocacheLog->SetFinder(CGeocacheUser{ReadInteger(GetAttribute(pAttributes, _T("id"))), CString()},
                                      nullptr, 0);
        else if (e == _T("text")) {
            if (GetAttribute(pAttributes, _T("encoded")) == _T("True"))
                m_pGeocacheLog->SetEncoded(true);
        } else if (e == _T("log_wpt")) {
            double dLatitude = 0.0;
            double dLongitude = 0.0;
            ReadPosition(pAttributes, dLatitude, dLongitude);
            m_pGeocacheLog->SetLogPosition(dLatitude, dLongitude);
        }
        return S_OK;
    }
    if (c == _T("rte")) {
        if (!bGPX)
            return S_OK;
        if (e == _T("link"))
            StartLink(pAttributes);
        else if (e == _T("extensions")) {
            PushContext(_T("extensions-rte"));
            m_bLabelPoint = false;
        } else if (e == _T("rtept"))
            StartWaypoint(pAttributes);
        return S_OK;
    }
    if (c == _T("trk")) {
        if (!bGPX)
            return S_OK;
        if (e == _T("link"))
            StartLink(pAttributes);
        else if (e == _T("extensions")) {
            PushContext(_T("extensions-trk"));
            m_bLabelPoint = false;
        } else if (e == _T("trkseg") && m_pTrack) {
            // By the first segment the track's type has normally been read, so an empty one is
            // given this name. A type element that comes later still replaces it.
            if (m_pTrack->GetType().IsEmpty())
                m_pTrack->SetStr(nullptr, 0, COLUMN_TYPE, _T("GPS Tracklog"));
            PushContext(_T("trkseg"));
            // Only a request: the next point added opens the segment and FinishTrackpoint clears
            // the flag. A segment element without points therefore adds nothing to the track.
            m_bNewSegment = true;
        }
        return S_OK;
    }
    if (c == _T("image")) {
        if ((bOverlay || bGPX) && e == _T("link"))
            StartImageLink(pAttributes);
        return S_OK;
    }
    if (c == _T("extensions-gpx")) {
        if (!bOverlay)
            return S_OK;
        if (e == _T("polyline")) {
            // A shape is read much like a track: the same style class, the same label members and
            // the same segment flag serve it, so they are reset here as they are for a track.
            delete m_pShape;
            m_pShape = new CShape(CString(), CString(), CString(), kNoOwnColor);
            m_bLineStyle = false;
            delete m_pLineStyle;
            m_pLineStyle = new CTrackStyle();
            PushContext(_T("polyline"));
        } else if (e == _T("image")) {
            PushContext(_T("image"));
            // The position is left in the shared members for the link inside the image element,
            // where StartImageLink gives it to the photo.
            ReadPosition(pAttributes, m_dLatitude, m_dLongitude);
        } else if (e == _T("label")) {
            delete m_pNote;
            // The zeros are placeholders. The position is written straight into the note when its
            // point element is met.
            m_pNote = new CNote(0.0, 0.0);
            NewPointStyle();
            PushContext(_T("label"));
        }
        return S_OK;
    }
    if (c == _T("extensions-metadata")) {
        if (bPrivate && e == _T("legend"))
            PushContext(_T("legend"));
        else if (bPrivate && e == _T("active_point"))
            ReadPosition(pAttributes, m_pFileInfo->m_dActivePointLatitude, m_pFileInfo->m_dActivePointLongitude);
        return S_OK;
    }
    if (c == _T("waypoint-label") || c == _T("extensions-wpt")) {
        if (c == _T("extensions-wpt")) {
            if (bOverlay && e == _T("label")) {
                // The plain name "label" is already the context of a note at the top level.
                // Renaming keeps the two apart, and the context takes the same new name so that
                // the element and its context agree.
                RenameElement(_T("waypoint-label"));
                PushContext(ElementName());
                return S_OK;
            }
            if (bPrivate && e == _T("ExtendedData")) {
                PushContext(_T("ExtendedData"));
                // Names and values are gathered in two lists and must be emptied at each start, or
                // an object would inherit the entries of the one before it.
                m_extendedDataNames.RemoveAll();
                m_extendedDataValues.RemoveAll();
                m_strExtendedDataName.Empty();
                return S_OK;
            }
            if (bCache && e == _T("cache")) {
                StartGeocache(pAttributes);
                return S_OK;
            }
        }
        if (!bOverlay || !m_pWaypoint)
            return S_OK;
        // This part serves both the label inside a waypoint's extensions and the extensions
        // themselves, so these elements work at either level.
        if (e == _T("point")) {
            double dLatitude = 0.0;
            double dLongitude = 0.0;
            ReadPosition(pAttributes, dLatitude, dLongitude);
            m_pWaypoint->SetLabelLocation(m_pDoc, 0, dLatitude, dLongitude);
        } else if (e == _T("margin"))
            m_pWaypoint->m_nLabelAlignment = ReadAnchor(pAttributes);
        else if (e == _T("marker") && m_pPointStyle) {
            m_pPointStyle->m_strBitmapSymbolUrl = GetRequiredAttribute(pAttributes, _T("url"));
            m_pPointStyle->SetSymbolType(2);
            // Marks the style as really given by the file. Without the flag FinishPoint deletes
            // the style, and the marker's address with it.
            m_bPointStyle = true;
        }
        return S_OK;
    }
    if (c == _T("ExtendedData")) {
        if (bPrivate && e == _T("Data")) {
            PushContext(_T("Data"));
            // The name comes as an attribute but its value comes as text, so the name waits here
            // until the element ends. A missing name ends the read.
            m_strExtendedDataName = GetRequiredAttribute(pAttributes, _T("name"));
        }
        return S_OK;
    }
    if (c == _T("extensions-rte") || c == _T("extensions-trk")) {
        if (bOverlay && e == _T("label")) {
            // The name element has already copied the name into the label. Clearing it lets the
            // file's own label replace that copy, even with an empty one. The track is asked
            // first; FinishTrack sets it to null, so a route read after a track is not mistaken
            // for it.
            if (m_pTrack)
                m_pTrack->SetStr(nullptr, 0, COLUMN_LABEL, CString());
            else if (m_pRoute)
                m_pRoute->SetStr(nullptr, 0, COLUMN_LABEL, CString());
        } else if (bOverlay && e == _T("point")) {
            // The place is kept in the reader because the line does not have its points yet. Only
            // at the line's end can it be turned into a distance along the line.
            ReadPosition(pAttributes, m_dLabelLatitude, m_dLabelLongitude);
            m_bLabelPoint = true;
        } else if (bStyle && (e == _T("line") || e == _T("fill")))
            PushContext(e);
        return S_OK;
    }
    if (c == _T("polyline")) {
        if (bOverlay && e == _T("point")) {
            ReadPosition(pAttributes, m_dLabelLatitude, m_dLabelLongitude);
            m_bLabelPoint = true;
        } else if (bOverlay && e == _T("points")) {
            PushContext(_T("points"));
            // As with a track segment, the flag waits for the first point that follows.
            m_bNewSegment = true;
        } else if (bStyle && (e == _T("line") || e == _T("fill")))
            PushContext(e);
        else if (bPrivate && e == _T("ExtendedData")) {
            PushContext(_T("ExtendedData"));
            m_extendedDataNames.RemoveAll();
            m_extendedDataValues.RemoveAll();
            m_strExtendedDataName.Empty();
        }
        return S_OK;
    }
    if (c == _T("points")) {
        if (bOverlay && e == _T("pt") && m_pShape) {
            PushContext(_T("pt"));
            ReadPosition(pAttributes, m_dLatitude, m_dLongitude);
            delete m_pShapepoint;
            // The shape point is tied to the open shape, which the condition has checked. Its last
            // value starts as absent.
            m_pShapepoint = new CShapepoint(m_pShape, m_dLatitude, m_dLongitude, kNone);
        }
        return S_OK;
    }
    if (c == _T("label")) {
        if (!bOverlay || !m_pNote)
            return S_OK;
        if (e == _T("point"))
            ReadPosition(pAttributes, m_pNote->m_dLatitude, m_pNote->m_dLongitude);
        else if (e == _T("margin"))
            m_pNote->SetAlignment(ReadAnchor(pAttributes));
        else if (e == _T("marker") && m_pPointStyle) {
            m_pPointStyle->m_strBitmapSymbolUrl = GetRequiredAttribute(pAttributes, _T("url"));
            m_pPointStyle->SetSymbolType(2);
            m_bPointStyle = true;
        }
    }
    return S_OK;
}

void CSAXLoadGPX::StartWaypoint(ISAXAttributes* pAttributes)
{
    // Read first, so a missing coordinate is reported in the enclosing context.
    ReadPosition(pAttributes, m_dLatitude, m_dLongitude);
    // The context is the element's own name, wpt or rtept. The ends of both elements lead to
    // FinishPoint, which tells the two apart by that name.
    PushContext(ElementName());
    delete m_pWaypoint;
    // Until a time of its own is read, the waypoint carries the file's time as its creation time.
    // The elevation starts as absent and the symbol as not chosen.
    m_pWaypoint = new CWaypoint(m_dLatitude, m_dLongitude, static_cast<float>(kNone), m_dFileTime, -1, CString(),
                                CString(), CString(), CString(), CString());
    // A GPX 1.0 route's url and urlname come before its points.
    if (ElementName() == _T("rtept"))
        TakeRouteLink();
    // Must come after the route has taken its link. Without it, an address left over from the
    // enclosing element would be attached to this point when it is finished.
    m_strLinkHref.Empty();
    m_strLinkText.Empty();
    NewPointStyle();
}

void CSAXLoadGPX::NewPointStyle()
{
    // A fresh style is made for each point or note, with the flag down until an element sets
    // something in it. The symbol name held back by a detached read belongs to the same style and
    // is reset with it.
    m_bPointStyle = false;
    delete m_pPointStyle;
    // Set to null before the allocation, so that a failing new does not leave a pointer to freed
    // memory that would be deleted again later.
    m_pPointStyle = nullptr;
    m_pPointStyle = new CWaypointStyle();
    m_strDeferredStyleSymbol.Empty();
    m_bDeferredStyleSymbol = false;
}

void CSAXLoadGPX::StartGeocache(ISAXAttributes* pAttributes)
{
    // A geocache is built from the waypoint around it, so without one there is nothing to start
    // from.
    if (!m_pWaypoint)
        return;
    RenameElement(_T("cache"));
    PushContext(ElementName());
    delete m_pGeocache;
    m_pGeocache = new CGeocache(m_pWaypoint->m_dLatitude, m_pWaypoint->m_dLongitude, m_pWaypoint->m_dCreatedTime,
                                m_dFileTime, &m_pWaypoint->GetLinks());
    // Takes over what the waypoint has read so far. The waypoint itself stays open until
    // FinishPoint, which deletes it and lets the geocache take its place.
    m_pGeocache->CWaypoint::CopyFrom(m_pWaypoint, false);
    CString strId = GetAttribute(pAttributes, _T("id"));
    if (strId.IsEmpty())
        strId = _T("0");
    m_pGeocache->m_nCacheId = ReadInteger(strId);
    // A name that merely repeats the code made from the cache's number carries no information of
    // its own and is not kept.
    if (m_pGeocache->m_strGPSName == GeocacheIdToCode(_T("GC"), m_pGeocache->m_nCacheId))
        m_pGeocache->m_strGPSName.Empty();
    // Only an explicit "false", in any case, changes the flag; with other text or none the default
    // of the new geocache stands. The archived flag below works the same way with "true".
    if (EqualsNoCase(GetAttribute(pAttributes, _T("available")), _T("false")))
        m_pGeocache->m_bAvailable = false;
    if (EqualsNoCase(GetAttribute(pAttributes, _T("archived")), _T("true")))
        m_pGeocache->m_bArchived = true;
}

CString CSAXLoadGPX::ResolveHref(const CString& strRead, bool bSearchReceiverFolders)
{
    CString strHref = strRead;
    // Relative links are resolved in a fixed order: against the base address when there is one,
    // otherwise against the file's folder, with a wider search only for links in a receiver's
    // folder.
    if (CStringUtils::IsRelativePath(strHref)) {
        if (!m_strBaseAddress.IsEmpty())
            strHref = CStringUtils::ResolveRelativeLink(strHref, m_strFileFolder, m_strBaseAddress);
        else {
            CString strFolder = m_strFileFolder;
            // The lower-case copy serves only to recognise the folder. The link is resolved
            // against the folder as it was given, since the case of a path can matter.
            strFolder.MakeLower();
            const bool bReceiverFolder =
                strFolder.Find(_T("garmin\\gpx")) >= 0 || strFolder.Find(_T("garmin/gpx")) >= 0;
            if (!bSearchReceiverFolders || !bReceiverFolder)
                strHref = CStringUtils::MakeAbsolutePath(strHref, m_strFileFolder);
            else if (IsDetached()) {
                // The removable media are found through the settings.
                m_bLeftDetached = true;
            } else {
                // A receiver's file: the link names a file beside it, else one at the root of
                // a removable medium, else it keeps its text.
                const CString strBeside = CStringUtils::MakeAbsolutePath(strHref, m_strFileFolder);
                // The file beside the one being read is preferred to one on a removable medium, so
                // a copied folder keeps using its own files.
                if (CFileUtils::FileExists(strBeside))
                    strHref = strBeside;
                else {
                    CString strRelative = strHref;
                    // The receiver may write backslashes, while the path built below from a mount
                    // point uses forward slashes.
                    strRelative.Replace(_T("\\"), _T("/"));
                    for (const CString& strMount : AfxRemovableMediaMounts()) {
                        const CString strOnMedium = strMount + _T("/") + strRelative;
                        if (CFileUtils::FileExists(strOnMedium)) {
                            // The first medium that has the file wins. If none has it, strHref
                            // keeps the relative text it came with.
                            strHref = strOnMedium;
                            break;
                        }
                    }
                }
            }
        }
    }
    // A web address is held as a save writes it, so that every save writes the same.
    if (CWebLink::HasUrlScheme(strHref))
        strHref = CWebLink::EscapeUrl(strHref);
    else if (!CStringUtils::IsFileNameOnly(strHref))
        strHref = CStringUtils::UrlToPath(strHref);
    return strHref;
}

void CSAXLoadGPX::StartLink(ISAXAttributes* pAttributes)
{
    // Held in a member because the link object is not made until the element ends, when its text
    // and type are known too.
    m_strLinkHref = GetAttribute(pAttributes, _T("href"));
    // A link that makes no link object keeps its text and type away from its container.
    if (m_strLinkHref.IsEmpty()) {
        PushContext(kUnusedLinkContext);
        return;
    }
    m_strLinkHref = ResolveHref(m_strLinkHref, true);
    // Only the extension of the resolved address decides between a photo and a web link; the
    // link's own type element comes later and plays no part.
    const CString strExtension = CStringUtils::GetFileExtension(m_strLinkHref);
    if (!EqualsNoCase(strExtension, _T(".jpg")) && !EqualsNoCase(strExtension, _T(".jpeg"))) {
        PushContext(_T("link"));
        return;
    }
    // A photo link makes no web link, so its text and type are to be dropped. The context is
    // pushed before any of the early returns below, because the link's end pops it in every case.
    PushContext(kUnusedLinkContext);
    auto* pPhoto = new CPhoto(m_strLinkHref);
    // Emptied so that FinishPoint or FinishTrack does not also make a web link from the photo's
    // address.
    m_strLinkHref.Empty();
    if (IsFactoryPhoto(pPhoto->m_strPath)) {
        delete pPhoto;
        return;
    }
    if (!m_pWaypoint) {
        // Outside a waypoint the photo stands alone and is kept only when everything in the file
        // is wanted.
        if (m_pPhotos && m_bKeepAll)
            m_pPhotos->AddTail(pPhoto);
        else
            delete pPhoto;
        return;
    }
    // The same file linked twice from one waypoint gives one photo. Two waypoints may each have a
    // photo of the same file.
    if (HasPhotoOf(pPhoto->m_strPath, m_pWaypoint->GetId())) {
        delete pPhoto;
        return;
    }
    // Loading the waypoint's photo reports what goes wrong with it.
    if (IsDetached()) {
        delete pPhoto;
        m_bLeftDetached = true;
        return;
    }
    pPhoto->SetWaypointId(m_pWaypoint->GetId(), m_pDoc, 0);
    bool bLoaded = false;
    // A missing file does not discard the photo: it skips the loading and is placed at the
    // waypoint below.
    if (IsRegularFile(pPhoto->m_strPath)) {
        // A failed load is a warning: a later fatal error must not be reported under it.
        CString strPhotoError;
        bLoaded = pPhoto->LoadPhoto(m_pDoc, m_strFileFolder, strPhotoError);
        if (!bLoaded && !strPhotoError.IsEmpty())
            *m_pstrWarnings += strPhotoError + _T("\r\n");
    }
    // A latitude of exactly 0.0 counts as a photo without a position of its own. Such a photo,
    // like one that could not be loaded, is placed at the waypoint's coordinates; any other keeps
    // the position it was loaded with.
    if (!bLoaded || pPhoto->m_dCameraLatitude == 0.0) {
        pPhoto->m_dCameraLatitude = pPhoto->m_dLatitude = m_dLatitude;
        pPhoto->m_dCameraLongitude = pPhoto->m_dLongitude = m_dLongitude;
        if (!ValidateLatLon(m_dLatitude, m_dLongitude, *m_pstrError, kSAXSourceFile, __LINE__)) {
            // The photo is held by a plain pointer here, so it must be freed before the exception
            // leaves the function.
            delete pPhoto;
            *m_pbSuccess = false;
            AfxThrowNotSupportedException();
        }
    }
    CString strIdentifier;
    m_pWaypoint->GetIdentifierText(strIdentifier, -1);
    CStringUtils::Format(pPhoto->m_strGeotagStatus, _T("Waypoint Photo\nThe photo's location is linked to waypoint %s"),
                         static_cast<LPCTSTR>(strIdentifier));
    if (m_pPhotos && m_bKeepWaypoints) {
        // The reference is added only when the photo is listed too, so the waypoint does not name
        // a photo that is deleted in the other branch.
        m_pWaypoint->ChangePhotoReferences().push_back(pPhoto->GetId());
        m_pPhotos->AddTail(pPhoto);
    } else
        delete pPhoto;
}

void CSAXLoadGPX::StartImageLink(ISAXAttributes* pAttributes)
{
    // An image's link is required, and a missing one ends the read. Removable media are not
    // searched for it, so this also works in a detached read.
    const CString strHref = ResolveHref(GetRequiredAttribute(pAttributes, _T("href")), false);
    delete m_pPhoto;
    m_pPhoto = new CPhoto(strHref);
    // These coordinates were read at the start of the enclosing image element. Camera and subject
    // both get them, as the file gives one place only.
    m_pPhoto->m_dLatitude = m_pPhoto->m_dCameraLatitude = m_dLatitude;
    m_pPhoto->m_dLongitude = m_pPhoto->m_dCameraLongitude = m_dLongitude;
    m_pPhoto->m_bHasLocation = true;
    m_pPhoto->m_strGeotagStatus = _T("GPX File\nThe photo's location was read from a GPX file");
}

// Whether this read has a photo of the file already: linked to the waypoint, or to any
// waypoint or none when the id is 0.
bool CSAXLoadGPX::HasPhotoOf(const CString& strPath, int64_t nWaypointId) const
{
    if (!m_pPhotos)
        return false;
    // Walks the whole list, comparing paths without regard to case. Without a photo list nothing
    // was kept, so nothing can be a duplicate.
    for (POSITION pos = m_pPhotos->GetHeadPosition(); pos != nullptr;) {
        const CPhoto* pPhoto = m_pPhotos->GetNext(pos);
        if ((nWaypointId == 0 || pPhoto->m_nWaypointId == nWaypointId) && pPhoto->m_strPath.CompareNoCase(strPath) == 0)
            return true;
    }
    return false;
}

// ---- Element ends ------------------------------------------------------------------------

HRESULT CSAXLoadGPX::endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                                int cchLocalName, const WCHAR*, int)
{
    // Has to come first: the family tests below ask about the element recorded here. Families are
    // matched by prefix, so one namespace may belong to several, and the first test that matches
    // takes the element. Changing their order can send elements to another handler.
    RecordElement(pwchNamespaceUri, cchNamespaceUri, pwchLocalName, cchLocalName);
    if (InFamily(GPX_FAMILY_GPX))
        EndGPXElement();
    else if (InFamily(GPX_FAMILY_GROUNDSPEAK) || InFamily(GPX_FAMILY_BRENMARROW_CACHE))
        EndGeocacheElement();
    else if (InFamily(GPX_FAMILY_MODIFIED) || InFamily(GPX_FAMILY_OVERLAY) || InFamily(GPX_FAMILY_STYLE) ||
             InFamily(GPX_FAMILY_PRIVATE))
        EndPresentationElement();
    else if (InFamily(GPX_FAMILY_BRENMARROW))
        EndBrenmarrowElement();
    else if (InFamily(GPX_FAMILY_HUMMINBIRD))
        EndHumminbirdElement();
    else if (InFamily(GPX_FAMILY_RAYMARINE))
        EndRaymarineElement();
    else if (InFamily(GPX_FAMILY_GARMIN_GPXX) || InFamily(GPX_FAMILY_GARMIN_WAYPOINT) ||
             InFamily(GPX_FAMILY_GARMIN_TRACKPOINT))
        EndGarminElement();
    return S_OK;
}

void CSAXLoadGPX::EndGPXElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;

    // In a track point only its own end and its elevation and time do anything; the checks
    // below come to the same for it, one by one.
    if (c == _T("trkpt")) {
        // An extensions element inside a track point needs no pop, since DispatchStart pushed no
        // context for it. That is why everything other than the point's end, ele and time can be
        // passed over here.
        if (e == c) {
            if (m_pTrack) {
                PopContext();
                FinishTrackpoint();
            }
        } else if (m_pTrackpoint) {
            if (e == _T("ele")) {
                m_pTrackpoint->m_fElevation = ReadElevation(t);
            } else if (e == _T("time"))
                m_pTrackpoint->m_dTime = ReadTime(t);
        }
        return;
    }

    // Containers: the element's own context is popped first.
    if (e == c && (e == _T("gpx") || e == _T("author"))) {
        // Requiring the name to equal the context separates the two uses of author. As a container
        // it has its own context and is popped here; as a simple GPX 1.0 element under the root it
        // goes on to the leaves and gives the author's name.
        PopContext();
        return;
    }
    if (e == c && e == _T("metadata")) {
        // The settings found in the metadata are applied only once the block is complete, before
        // the waypoints that follow it are read.
        PopContext();
        ApplyMetadata();
        return;
    }
    if (e == c && (e == _T("wpt") || e == _T("rtept"))) {
        PopContext();
        FinishPoint();
        return;
    }
    if (e == c && e == _T("rte")) {
        PopContext();
        FinishRoute();
        return;
    }
    if (e == c && e == _T("trk")) {
        PopContext();
        FinishTrack();
        return;
    }
    if (e == c && e == _T("trkseg") && m_pTrack) {
        PopContext();
        return;
    }
    if (e == c && e == _T("trkpt") && m_pTrack) {
        PopContext();
        FinishTrackpoint();
        return;
    }
    if (e == c && e == _T("link")) {
        // The pop must come first, because FinishLink finds the link's owner by the context, which
        // is then the container around the link.
        PopContext();
        FinishLink();
        return;
    }
    if (e == _T("link") && c == kUnusedLinkContext) {
        PopContext();
        return;
    }
    if (e == _T("extensions")) {
        // Covers every context that begins with this word. An extensions element whose start
        // pushed nothing leaves the container's context in place, so the two stay matched.
        if (c.Find(_T("extensions")) == 0)
            PopContext();
        return;
    }

    // Leaves, by the container they are in.
    if (c == _T("metadata") || c == _T("gpx")) {
        // GPX 1.0 writes these elements directly under the root and later versions put them in
        // metadata, so both places are handled alike.
        if (e == _T("name"))
            m_pFileInfo->m_strName = t;
        else if (e == _T("desc"))
            m_pFileInfo->m_strDescription = t;
        else if (e == _T("time"))
            m_pFileInfo->m_dTime = m_dFileTime = ReadTime(t);
        else if (e == _T("keywords"))
            m_pFileInfo->m_strKeywords = t;
        else if (e == _T("year")) {
            m_pFileInfo->m_nCopyrightYear = ReadInteger(t);
            m_bCopyrightYearRead = true;
        } else if (e == _T("license"))
            m_pFileInfo->m_strLicense = t;
        else if (e == _T("url"))
            m_strLinkHref = ResolveHref(t, true);
        else if (e == _T("urlname")) {
            m_strLinkText = t;
            // The link is made when its name ends, so an address must have been read before it.
            // The texts are emptied afterwards so that nothing later makes a second link from
            // them.
            if (!m_strLinkHref.IsEmpty()) {
                m_pFileInfo->m_links.AddTail(new CWebLink(m_strLinkHref, m_strLinkText, m_strLinkType));
                m_strLinkHref.Empty();
                m_strLinkText.Empty();
                m_strLinkType.Empty();
            }
        } else if (e == _T("author"))
            m_pFileInfo->m_strAuthorName = t;
        else if (e == _T("email"))
            m_pFileInfo->m_strAuthorEmail = t;
        return;
    }
    if (c == _T("author")) {
        if (e == _T("name"))
            m_pFileInfo->m_strAuthorName = t;
        return;
    }
    if ((c == _T("wpt") || c == _T("rtept")) && m_pWaypoint) {
        if (e == _T("ele")) {
            m_pWaypoint->m_fElevation = ReadElevation(t);
        } else if (e == _T("time")) {
            // A time that cannot be read is no time: the point keeps the file's, as one without.
            const double dTime = ReadTime(t);
            if (dTime != kNone)
                m_pWaypoint->m_dCreatedTime = dTime;
        } else if (e == _T("name")) {
            // The name also becomes the label. A label element in the point's extensions comes
            // later and can replace it.
            const CString strName = KeptText();
            m_pWaypoint->SetStr(nullptr, 0, COLUMN_NAME, strName);
            m_pWaypoint->SetStr(nullptr, 0, COLUMN_LABEL, strName);
        } else if (e == _T("cmt"))
            m_pWaypoint->SetStr(nullptr, 0, COLUMN_COMMENT, KeptText());
        else if (e == _T("desc"))
            m_pWaypoint->SetStr(nullptr, 0, COLUMN_DESCRIPTION, KeptText());
        else if (e == _T("sym")) {
            // Only the symbol's name is stored. Its index is asked for in TypePoint, because a
            // detached read may not use the symbols on its own thread.
            m_pWaypoint->m_strPendingSymbolName = RepeatedText(m_strPreviousSymbolText);
            m_pWaypoint->m_nSymbolIndex = -1;
        } else if (e == _T("type"))
            m_pWaypoint->SetStr(nullptr, 0, COLUMN_TYPE, RepeatedText(m_strPreviousTypeText));
        else if (e == _T("url"))
            m_strLinkHref = ResolveHref(t, true);
        else if (e == _T("urlname"))
            m_strLinkText = t;
        return;
    }
    if (c == _T("rte") && m_pRoute) {
        if (e == _T("name")) {
            // As with a waypoint, the name fills the label too, until the extensions give another.
            m_pRoute->SetStr(nullptr, 0, COLUMN_NAME, t);
            m_pRoute->SetStr(nullptr, 0, COLUMN_LABEL, t);
        } else if (e == _T("desc"))
            m_pRoute->SetStr(nullptr, 0, COLUMN_DESCRIPTION, t);
        else if (e == _T("type"))
            m_pRoute->SetStr(nullptr, 0, COLUMN_TYPE, t);
        else if (e == _T("url"))
            m_strLinkHref = ResolveHref(t, true);
        else if (e == _T("urlname"))
            m_strLinkText = t;
        return;
    }
    if (c == _T("trk") && m_pTrack) {
        if (e == _T("name")) {
            m_pTrack->SetStr(nullptr, 0, COLUMN_NAME, t);
            m_pTrack->SetStr(nullptr, 0, COLUMN_LABEL, t);
        } else if (e == _T("desc"))
            m_pTrack->SetStr(nullptr, 0, COLUMN_DESCRIPTION, t);
        else if (e == _T("type"))
            m_pTrack->SetStr(nullptr, 0, COLUMN_TYPE, t);
        else if (e == _T("url"))
            m_strLinkHref = ResolveHref(t, true);
        else if (e == _T("urlname"))
            m_strLinkText = t;
        return;
    }
    if (c == _T("link")) {
        if (e == _T("text"))
            m_strLinkText = t;
        else if (e == _T("type"))
            m_strLinkType = t;
        return;
    }
    if (c == _T("trkpt") && m_pTrackpoint) {
        if (e == _T("ele")) {
            m_pTrackpoint->m_fElevation = ReadElevation(t);
        } else if (e == _T("time"))
            m_pTrackpoint->m_dTime = ReadTime(t);
    }
}

void CSAXLoadGPX::ApplyMetadata()
{
    // With the document's own file information only the base address is taken from it. With a
    // private one, the folder and address the caller passed take precedence, and the file's are
    // used only when no folder was given.
    if (!m_bPrivateFileInfo)
        m_strBaseAddress = m_pFileInfo->m_strBaseUrl;
    else if (m_strFileFolder.IsEmpty()) {
        m_strFileFolder = m_pFileInfo->m_strBaseDirectory;
        m_strBaseAddress = m_pFileInfo->m_strBaseUrl;
    }
    // Waypoints made from now on start with this as their creation time.
    m_dFileTime = m_pFileInfo->m_dTime;
}

CString CSAXLoadGPX::KeptText() const
{
    return CString(m_strElementText.GetString(), m_strElementText.GetLength());
}

const CString& CSAXLoadGPX::RepeatedText(CString& strPrevious) const
{
    // Compares with the last text and makes a new copy only on a change, so a thousand points in a
    // row with the same symbol share one text. The result refers to the stored member, which the
    // next different text replaces, so the caller must take its copy at once.
    if (strPrevious != m_strElementText)
        strPrevious = KeptText();
    return strPrevious;
}

void CSAXLoadGPX::FinishPoint()
{
    // Decides below whether the point waits for its route or joins the file's lists.
    const bool bRoutePoint = ElementName() == _T("rtept");
    if (!m_pWaypoint)
        return;
    if (m_pGeocache) {
        // The geocache has taken over the waypoint's data, so the waypoint goes. Its pending link
        // is given to the geocache instead, and the point's style is dropped.
        delete m_pWaypoint;
        m_pWaypoint = nullptr;
        if (!m_strLinkHref.IsEmpty()) {
            m_pGeocache->AddLink(new CWebLink(m_strLinkHref, m_strLinkText, _T("text/html")));
            m_strLinkHref.Empty();
            m_strLinkText.Empty();
        }
        m_bPointStyle = false;
        delete m_pPointStyle;
    } else {
        // The symbols and the document's styles are the document's thread's.
        if (!IsDetached())
            TypePoint(m_pWaypoint);
        if (!m_strLinkHref.IsEmpty()) {
            m_pWaypoint->AddLink(new CWebLink(m_strLinkHref, m_strLinkText, _T("text/html")));
            m_strLinkHref.Empty();
            m_strLinkText.Empty();
        }
        // Takes the style only if the file set something in it; otherwise the unused object is
        // deleted. The member is cleared either way, so the style has one owner.
        std::unique_ptr<CWaypointStyle> pStyle(m_bPointStyle ? m_pPointStyle : nullptr);
        if (!pStyle)
            delete m_pPointStyle;
        m_pPointStyle = nullptr;
        m_bPointStyle = false;
        if (!IsDetached())
            KeepPointStyle(m_pWaypoint, pStyle.release());
        else if (pStyle) {
            m_deferredPointStyles.push_back(
                {m_pWaypoint, pStyle.get(), m_strDeferredStyleSymbol, m_bDeferredStyleSymbol});
            // Released only after the list has the entry. If adding it runs out of memory, the
            // pointer still owns the style and frees it.
            pStyle.release();
        }
    }
    m_pPointStyle = nullptr;

    // The point leaves the read's members first and is owned here until a list takes it, so
    // that memory running out at any step frees it once.
    std::unique_ptr<CGeocache> pGeocache(std::exchange(m_pGeocache, nullptr));
    std::unique_ptr<CWaypoint> pWaypoint(std::exchange(m_pWaypoint, nullptr));
    if (bRoutePoint && m_bKeepRoutes && (!m_pRoutes || !m_pWaypoints)) {
        // A caller that takes no routes, or no waypoints, gets none of the route points either:
        // they would otherwise reach the document as waypoints of their own.
        return;
    }
    // When routes are not wanted, their points fall through to the branches below and are treated
    // as ordinary waypoints or geocaches.
    if (bRoutePoint && m_bKeepRoutes) {
        if (pGeocache) {
            m_routePointGeocaches.AddTail(pGeocache.get());
            // The order list records the mix of the two kinds: a geocache's pointer for a geocache
            // and null for a waypoint. The points A, cache B and C leave null, B, null. PlaceRoute
            // only tests for null, since a merge may replace the objects; ownership stays with the
            // other lists.
            m_routePointOrder.AddTail(pGeocache.release());
        } else {
            m_routePointWaypoints.AddTail(pWaypoint.get());
            pWaypoint.release();
            m_routePointOrder.AddTail(static_cast<void*>(nullptr));
        }
    } else if (pGeocache) {
        if (m_pGeocaches && m_bKeepGeocaches) {
            // If the list is not wanted, the geocache is freed when pGeocache goes out of scope.
            m_pGeocaches->AddTail(pGeocache.get());
            pGeocache.release();
        }
    } else {
        CString strName;
        if (m_bReceiverFile)
            pWaypoint->GetWaypointStr(strName);
        // Returning here frees the waypoint, which pWaypoint still owns.
        if (!m_pWaypoints || !m_bKeepWaypoints || (m_bReceiverFile && IsFactoryWaypoint(strName)))
            return;
        // The position is kept for the index, so that a route point repeating this waypoint can
        // later take it out of the list.
        const POSITION posListed = m_pWaypoints->AddTail(pWaypoint.get());
        pWaypoint.release();
        // A detached read places no route point: the document's turn meets the waypoint.
        if (!IsDetached())
            ListWaypoint(posListed);
    }
}

void CSAXLoadGPX::TypePoint(CWaypoint* pWaypoint)
{
    if (!pWaypoint->GetType().IsEmpty())
        return;
    // Without a type, the symbol decides. Files tend to repeat a symbol from point to point, so
    // the last one and its type are remembered and the registry is asked only on a change. Without
    // a registry the type stays empty.
    const CString strSymbol = pWaypoint->m_strPendingSymbolName;
    if (strSymbol.IsEmpty())
        pWaypoint->SetType(_T("Waypoint"));
    else if (strSymbol == m_strLastSymbol)
        pWaypoint->SetType(m_strLastSymbolType);
    else {
        m_strLastSymbol = strSymbol;
        CString strType;
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            pRegistry->GetTypeFromSymbol(pWaypoint->GetOwnSymbolIndex(), strType);
        pWaypoint->SetType(strType);
        m_strLastSymbolType = strType;
    }
}

void CSAXLoadGPX::KeepPointStyle(CWaypoint* pWaypoint, CWaypointStyle* pStyle)
{
    // Takes ownership of the style in every case: it is deleted here when there is no document to
    // hold it.
    if (!pStyle || !m_pDoc) {
        delete pStyle;
        return;
    }
    // The style is filed under the waypoint's type, so TypePoint must have run before this.
    pStyle->SetName(pWaypoint->GetType());
    // The style is touched again only if the document accepted it; after a refusal the pointer is
    // not used.
    if (m_pDoc->AddWaypointStyle(pStyle))
        pStyle->SetSymbolIndex(pWaypoint->GetOwnSymbolIndex());
}

void CSAXLoadGPX::ListWaypoint(POSITION pos)
{
    // Before any index exists it is enough to remember the first waypoint of this file, because
    // those that follow it in the list are this file's too. Once the index exists, each new
    // waypoint is added to it directly.
    if (m_bWaypointsIndexed)
        IndexListedWaypoint(pos);
    else if (!m_posFirstUnindexed)
        m_posFirstUnindexed = pos;
}

void CSAXLoadGPX::KeepLineStyle(bool bRoute, const CString& strType)
{
    // A style is kept only if the file set one and there is a document to hold it; otherwise it is
    // deleted. On both paths the member ends null and the flag false, ready for the next line.
    if (m_bLineStyle && m_pLineStyle && m_pDoc) {
        m_pLineStyle->SetName(strType);
        CRouteStyle* pStyle = m_pLineStyle;
        m_pLineStyle = nullptr;
        if (bRoute)
            m_pDoc->AddRouteStyle(pStyle);
        else
            m_pDoc->AddTrackStyle(static_cast<CTrackStyle*>(pStyle));
    } else
        delete m_pLineStyle;
    m_bLineStyle = false;
    m_pLineStyle = nullptr;
}

void CSAXLoadGPX::IndexListedWaypoint(POSITION posListed)
{
    CWaypoint* pWaypoint = m_pWaypoints->GetAt(posListed);
    CString strGPSName;
    pWaypoint->GetWaypointStr(strGPSName);
    // Indexed by place and name together, with the list position, so that a match can be removed
    // from the list without a search.
    m_listedWaypoints.Add(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), strGPSName, pWaypoint, posListed);
}

// A route point that repeats a point of its own file (an earlier route point, or a waypoint
// read before the route) stands for that one waypoint, as often as the route visits it; any
// other reaches the document through its merge, which never takes a waypoint this file
// placed already.
CWaypoint* CSAXLoadGPX::PlaceRoutePoint(CWaypoint* pPoint, std::unordered_map<int64_t, CWaypoint*>* pStandIns)
{
    // The point is in no list now: until the document holds it, memory running out frees it.
    std::unique_ptr<CWaypoint> pIncoming(pPoint);
    // Read now, because the point may be deleted before its number is needed as a key.
    const int64_t nPointId = pPoint->GetId();
    if (CWaypoint* pPlaced = m_pRouteWaypoints->Find(*pPoint)) {
        if (pStandIns)
            (*pStandIns)[nPointId] = pPlaced;
        // The incoming point is freed on return, as pIncoming still owns it. The route gets the
        // waypoint placed earlier, so a route that passes the same place twice has one waypoint
        // there.
        return pPlaced;
    }
    POSITION posListed = nullptr;
    if (!m_bWaypointsIndexed) {
        m_bWaypointsIndexed = true;
        // Stops at the first waypoint not yet met. While deferred steps are carried out the list
        // already holds the whole file, and a waypoint that came after the route must not be taken
        // by it; ListWaypoint adds those later. The position advances only after the waypoint has
        // been indexed.
        for (POSITION pos = m_posFirstUnindexed; pos && pos != m_posUnlisted;) {
            IndexListedWaypoint(pos);
            m_pWaypoints->GetNext(pos);
        }
        m_posFirstUnindexed = nullptr;
    }
    if (CWaypoint* pFileWaypoint = m_listedWaypoints.Take(*pPoint, posListed)) {
        // The waypoint leaves the file's list because the document is about to hold it; left
        // there, it would have two owners. The reset frees the route's own point, and the file's
        // waypoint goes on in its place.
        m_pWaypoints->RemoveAt(posListed);
        pIncoming.reset(pFileWaypoint);
    }
    // Differs from the first number only if a waypoint of the file has taken the point's place.
    const int64_t nIncomingId = pIncoming->GetId();
    // The point as the file has it: the merge may hand it to a waypoint of another name.
    const double dLatitude = pIncoming->GetLatitude();
    const double dLongitude = pIncoming->GetLongitude();
    CString strName;
    pIncoming->GetWaypointStr(strName);
    CWaypoint* pPlaced = pIncoming.get();
    // A point whose merge or add fails is neither deleted nor in the document, and goes here;
    // one that the merge deleted leaves nothing more to fail. Opening a file, the document
    // holds only what this read placed: nothing to merge with.
    if (m_pDoc->m_pWaypointList->GetCount() == static_cast<INT_PTR>(m_pRouteWaypoints->Placed().size())) {
        m_pDoc->WaypointAdd(__LINE__, pPlaced, m_nCommandToken);
        pIncoming.release();
    } else {
        CTypedPtrList<CPtrList, CWaypoint*> incoming;
        CTypedPtrList<CPtrList, CWaypoint*> results;
        CTypedPtrList<CPtrList, CWaypoint*> fresh;
        incoming.AddTail(pPlaced);
        m_pDoc->WaypointMerge(&incoming, &results, &fresh, m_nCommandToken, &m_pRouteWaypoints->Placed());
        m_pDoc->WaypointAddList(__LINE__, &fresh, m_nCommandToken);
        // Merged, the point is the document's or deleted by the merge.
        pIncoming.release();
        // The waypoint that now stands for the point, which may be one the document had before.
        // The incoming pointer must not be used after the merge, as its object may be gone.
        pPlaced = results.GetHead();
    }
    // Photos may refer to the route's point or to the waypoint that replaced it, so both numbers
    // lead to the placed waypoint.
    if (pStandIns) {
        (*pStandIns)[nPointId] = pPlaced;
        (*pStandIns)[nIncomingId] = pPlaced;
    }
    m_pRouteWaypoints->Add(dLatitude, dLongitude, strName, pPlaced);
    return pPlaced;
}

// A GPX 1.0 url and urlname of the route become its link, as a point's do.
void CSAXLoadGPX::TakeRouteLink()
{
    // Called when each route point starts and again when the route ends, so a route without points
    // gets its link too. Emptying the texts makes the later calls do nothing.
    if (!m_pRoute || m_strLinkHref.IsEmpty())
        return;
    m_pRoute->AddWebLink(nullptr, 0, new CWebLink(m_strLinkHref, m_strLinkText, _T("text/html")));
    m_strLinkHref.Empty();
    m_strLinkText.Empty();
}

void CSAXLoadGPX::FinishRoute()
{
    if (!m_pRoute)
        return;
    // Must precede both branches, since a deferred route is taken away from the reader with
    // everything it has by then.
    TakeRouteLink();
    if (IsDetached())
        DeferRoute();
    else
        PlaceRoute();
}

void CSAXLoadGPX::PlaceRoute()
{
    if (!m_routePointWaypoints.IsEmpty() || !m_routePointGeocaches.IsEmpty()) {
        // FinishPoint queues points only while routes are kept, so points here without that
        // setting mean the reader's state is broken.
        if (!m_bKeepRoutes && ReportAssertion(m_routePointWaypoints.GetCount(), m_routePointGeocaches.GetCount(),
                                              kSAXSourceFile, __LINE__))
            ExitCurrentThread(-1);
        std::vector<CWaypoint*> waypointResults;
        CTypedPtrList<CPtrList, CGeocache*> geocacheResults;
        if (m_pDoc) {
            // The stand-ins only tell the photos read so far where their points went.
            std::unordered_map<int64_t, CWaypoint*> standIns;
            const bool bPhotos = m_pPhotos && !m_pPhotos->IsEmpty();
            const auto nPoints = static_cast<size_t>(m_routePointWaypoints.GetCount());
            if (bPhotos)
                standIns.reserve(nPoints);
            m_pRouteWaypoints->Expect(nPoints);
            waypointResults.reserve(nPoints);
            // Each point leaves the list before it is placed, because PlaceRoutePoint owns it from
            // then on. The results keep the order of the points.
            while (!m_routePointWaypoints.IsEmpty())
                waypointResults.push_back(
                    PlaceRoutePoint(m_routePointWaypoints.RemoveHead(), bPhotos ? &standIns : nullptr));
            HandPhotosOn(m_pPhotos, standIns, m_pDoc, m_nCommandToken);
            // Each cache leaves the route's list once the merge has taken it, and the merged ones
            // once the document holds them, so that memory running out frees each one once.
            CTypedPtrList<CPtrList, CGeocache*> newGeocaches;
            try {
                TakeEachRead(m_routePointGeocaches, [&](CTypedPtrList<CPtrList, CGeocache*>* pOne) {
                    m_pDoc->GeocacheMerge(pOne, &geocacheResults, &newGeocaches, m_nCommandToken);
                });
                TakeEachRead(newGeocaches, [&](CTypedPtrList<CPtrList, CGeocache*>* pOne) {
                    m_pDoc->GeocacheAddList(pOne, m_nCommandToken);
                });
            } catch (...) {
                // Merged geocaches the document does not hold yet belong to this local list, which
                // would not free them itself. Those not yet merged are still in the reader's list.
                while (!newGeocaches.IsEmpty())
                    delete newGeocaches.RemoveHead();
                throw;
            }
            m_routePointWaypoints.RemoveAll();
            m_routePointGeocaches.RemoveAll();
            // Weaves the two result lists back into the file's order. For the order null, B, null
            // the route gets the first waypoint, the first geocache and the second waypoint. This
            // depends on each list having its results in the order the points went in.
            auto nextWaypoint = waypointResults.begin();
            POSITION posGeocache = geocacheResults.GetHeadPosition();
            std::vector<CWaypoint*> points;
            points.reserve(static_cast<size_t>(m_routePointOrder.GetCount()));
            for (POSITION pos = m_routePointOrder.GetHeadPosition(); pos;) {
                CWaypoint* pPoint = nullptr;
                if (m_routePointOrder.GetNext(pos) == nullptr)
                    pPoint = nextWaypoint != waypointResults.end() ? *nextWaypoint++ : nullptr;
                else
                    pPoint = posGeocache ? geocacheResults.GetNext(posGeocache) : nullptr;
                if (pPoint)
                    points.push_back(pPoint);
            }
            // The points are added in one call, after all of them are in the document, because the
            // route's legs refer to document waypoints.
            m_pRoute->AddWaypoints(m_pDoc, m_nCommandToken, points);
        }
    }
    // Without a document the route points have nowhere to go.
    while (!m_routePointWaypoints.IsEmpty())
        delete m_routePointWaypoints.RemoveHead();
    // After a placed route these lists are already empty; the loops do their work only when there
    // is no document.
    while (!m_routePointGeocaches.IsEmpty())
        delete m_routePointGeocaches.RemoveHead();
    m_routePointOrder.RemoveAll();

    if (m_bLabelPoint) {
        if (m_pRoute->IsFilled(m_pDoc))
            m_pRoute->SetFilledLabelLocation(m_pDoc, 0, m_dLabelLatitude, m_dLabelLongitude);
        else {
            // An open line keeps its label as a distance along itself, while a filled one keeps a
            // free position. This needs the points, so it comes after they are added. A distance
            // that is not positive leaves the label at its default.
            const double dDistance = m_pRoute->GetDistanceAlongRoute(m_dLabelLatitude, m_dLabelLongitude);
            if (dDistance > 0)
                m_pRoute->m_dLabelDistance = dDistance;
        }
        m_bLabelPoint = false;
    }
    // Files the style under the route's type. It comes before the route is listed or deleted, as
    // the type is read from the route.
    KeepLineStyle(true, m_pRoute->GetType());
    if (m_pRoutes && m_bKeepRoutes && m_pRoute->GetLegCount() > 0)
        m_pRoutes->AddTail(m_pRoute);
    else {
        // A route that is not kept must let go of its waypoints before it is deleted, because they
        // live on in the document.
        m_pRoute->UnlinkWaypoints(m_pDoc, m_nCommandToken);
        delete m_pRoute;
    }
    m_pRoute = nullptr;
}

bool CSAXLoadGPX::PlaceTrack(CTrack* pTrack)
{
    // Takes ownership: the track is either listed or deleted, so after false the caller's pointer
    // is no longer valid. A track without segments is not kept.
    if (m_pTracks && m_bKeepTracks && pTrack->GetSegmentCount() > 0) {
        m_pTracks->AddTail(pTrack);
        return true;
    }
    delete pTrack;
    return false;
}

void CSAXLoadGPX::FinishTrack()
{
    if (!m_pTrack)
        return;
    if (!m_strLinkHref.IsEmpty()) {
        m_pTrack->AddWebLink(nullptr, 0, new CWebLink(m_strLinkHref, m_strLinkText, _T("text/html")));
        m_strLinkHref.Empty();
        m_strLinkText.Empty();
    }
    m_pTrack->UpdateStatsEntireTrack(__LINE__, true);
    CTrack* pTrack = m_pTrack;
    // Cleared before the track is placed, so the reader does not hold a track that PlaceTrack may
    // delete.
    m_pTrack = nullptr;
    // The label's place and the style wait for the document's styles; the track keeps its
    // place among the file's tracks.
    if (IsDetached() && (m_bLabelPoint || m_bLineStyle)) {
        // Copied first, because PlaceTrack may delete the track before DeferLine needs the type.
        // The style is passed on even when the track is not kept.
        const CString strType = pTrack->GetType();
        DeferLine(PlaceTrack(pTrack) ? pTrack : nullptr, strType, false);
        return;
    }
    // The label and the style are read from and written to the track, so both come before
    // PlaceTrack, which may delete it.
    PlaceLineLabel(pTrack);
    KeepLineStyle(false, pTrack->GetType());
    PlaceTrack(pTrack);
}

void CSAXLoadGPX::PlaceLineLabel(CTrackShapeBase* pLine)
{
    if (!m_bLabelPoint)
        return;
    if (pLine->IsFilled(m_pDoc))
        pLine->SetFilledLabelLocation(m_pDoc, 0, m_dLabelLatitude, m_dLabelLongitude);
    else {
        // Finds where the label's place meets the line. Only a positive distance is stored, as for
        // a route; otherwise the default stays.
        const double dDistance = pLine->Intersect(m_dLabelLatitude, m_dLabelLongitude, -1, -1);
        if (dDistance > 0)
            pLine->m_dLabelDistance = dDistance;
    }
    m_bLabelPoint = false;
}

void CSAXLoadGPX::SplitReceiverTrack(double dTime)
{
    // The finished part gets its statistics now, since FinishTrack will see only the last part.
    m_pTrack->UpdateStatsEntireTrack(__LINE__, true);
    // The new track starts as a copy of the old one, so it keeps the name that is adapted below.
    auto* pNewTrack = new CTrack(*m_pTrack, false, false);
    // The waiting point was made for the old track and must be moved before that track is placed,
    // which may delete it.
    m_pTrackpoint->SetTrack(pNewTrack);
    CTrack* pOld = m_pTrack;
    m_pTrack = pNewTrack;
    // The reader has already moved on to the new track, so nothing refers to the old one if it is
    // deleted here.
    PlaceTrack(pOld);
    if (IsNoValue(dTime))
        return;
    CString strStamp;
    FormatDateTime(strStamp, dTime, true);
    CString strName;
    m_pTrack->GetRawStr(m_pDoc, COLUMN_NAME, strName, false);
    CString strNewName;
    // The receiver's own names end in a time, which is replaced by that of the new part. Any other
    // name keeps its text and gets the time added, so "Morning" becomes "Morning: " and the stamp.
    if (strName.Find(_T("Current Track:")) >= 0)
        CStringUtils::Format(strNewName, _T("Current Track: %s"), static_cast<LPCTSTR>(strStamp));
    else if (strName.Find(_T(" Auto")) >= 0 || strName.Find(_T("Saved Track:")) >= 0)
        CStringUtils::Format(strNewName, _T("Saved Track: %s"), static_cast<LPCTSTR>(strStamp));
    else
        strNewName = strName + _T(": ") + strStamp;
    m_pTrack->SetStr(nullptr, 0, COLUMN_NAME, strNewName);
    m_pTrack->SetStr(nullptr, 0, COLUMN_LABEL, strNewName);
}

void CSAXLoadGPX::FinishTrackpoint()
{
    if (!m_pTrackpoint)
        return;
    if (m_bReceiverFile) {
        const double dTime = m_pTrackpoint->GetTime();
        const double dGap = GetValidDifference(m_dPreviousTrackpointTime, dTime);
        // A gap above 3600.0 starts a new track; exactly 3600.0 does not. The previous time
        // carries over from one track to the next and starts at zero, so the point count is
        // checked to keep a track's first point from splitting it.
        if (dGap > 3600.0 && m_pTrack->GetPointCount() > 0)
            SplitReceiverTrack(dTime);
        m_dPreviousTrackpointTime = dTime;
    }
    CTrackpoint* pPoint = m_pTrackpoint;
    // Cleared before the track takes the point, so it is not deleted again by the next start.
    // AddPoint stands before the old flag in the condition that follows, so points are still added
    // after an earlier failure while the failure stays recorded.
    m_pTrackpoint = nullptr;
    *m_pbSuccess = m_pTrack->AddPoint(m_pDoc, 0, pPoint, m_bNewSegment, 0, true, *m_pstrError) && *m_pbSuccess;
    // Only the first point after a segment start opens a segment; the rest join it.
    m_bNewSegment = false;
}

void CSAXLoadGPX::FinishLink()
{
    auto* pLink = new CWebLink(m_strLinkHref, m_strLinkText, m_strLinkType);
    // Emptied whether or not an owner is found, so that the next link starts clean and a finished
    // container does not use the address again.
    m_strLinkHref.Empty();
    m_strLinkText.Empty();
    m_strLinkType.Empty();
    const CString& c = m_strContext;
    // The context is the container, as the link's own has been popped. A container whose object is
    // missing falls through to the last branch, which frees the link.
    if ((c == _T("wpt") || c == _T("rtept")) && m_pWaypoint)
        m_pWaypoint->AddLink(pLink);
    else if (c == _T("rte") && m_pRoute)
        m_pRoute->AddWebLink(nullptr, 0, pLink);
    else if (c == _T("trk") && m_pTrack)
        m_pTrack->AddWebLink(nullptr, 0, pLink);
    else if (c == _T("author")) {
        // The author's link is stored by value, so the object made here is freed after copying.
        // The other containers take over the pointer itself.
        m_pFileInfo->m_authorLink = *pLink;
        delete pLink;
    } else if (c == _T("metadata"))
        m_pFileInfo->m_links.AddTail(pLink);
    else
        delete pLink;
}
