// The receiver driver base: the result boxes, the character sets of the name rules and the
// name, comment and line-name conversions every model gets from them.
#include "receivers/GPS.h"

#include "serial/SerialPort.h"

#include "afx/AfxFileDialog.h"
#include "controls/DlgGenericMessage.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "objects/Waypoint.h"
#include "receivers/GPSReceiver.h"
#include "receivers/GPXFileBasedGPSReceiver.h"
#include "shell/SolvantricApp.h"
#include "win/WinChar.h"

#include <cmath>
#include <limits>
#include <vector>

#ifndef QUORVEL_SUPPORT_EMAIL
// Gives receiver drivers their common ground: default answers for transfer operations, file
// exchange through GPX, text conversion and result boxes. The constructor turns a name rule into
// sets of permitted characters, and the Convert methods shorten a text to the model's limit and
// then filter it through those sets. Transfers report by result number: a Build method turns the
// number into a GPSReport, and ShowGPSReport hands that to a hook or opens a dialog. Error details
// gather in members until ReportGPSError has shown them.
#define QUORVEL_SUPPORT_EMAIL ""
#endif

namespace {

constexpr LPCSTR kSourceFile = "src\\gps\\GPS";

// The function-local static is built on first use, so the hook can be set even while other files'
// globals are being initialized. Returning a reference lets SetGPSReportHook replace it in place.
GPSReportHook& ReportHook()
{
    static GPSReportHook hook;
    return hook;
}

// Includes both ends, and gives an empty string if cFirst lies above cLast. The int counter cannot
// wrap when cLast is the highest character value.
CString Range(TCHAR cFirst, TCHAR cLast)
{
    CString str;
    for (int c = cFirst; c <= cLast; ++c)
        str += static_cast<TCHAR>(c);
    return str;
}

// Built during static initialization. A CGPS created by another file's global could run earlier
// and find these sets still empty.
const CString kCapitals = Range('A', 'Z');
const CString kSmall = Range('a', 'z');
const CString kDigits = Range('0', '9');
// Exclamation mark to question mark as the rule 3 comments take them.
const CString kP3 = _T("!\\\"#$&'()*+,-./:;?");
const CString kP9 = _T(".'/!@#<%^&>()=:\\");

// Limited to a to z because the callers' conversion by c - 'a' + 'A' holds only there.
bool IsSmallAscii(TCHAR c)
{
    return c >= 'a' && c <= 'z';
}

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

} // namespace

// Replaces NaN, infinities and magnitudes beyond the float range, such as 1e39, by kNoValue, so a
// value that passes can be narrowed to float without overflowing.
double GPSReceivedNumber(double dValue)
{
    return std::isfinite(dValue) && std::fabs(dValue) <= std::numeric_limits<float>::max() ? dValue : kNoValue;
}

// Without a receiver rule 4 applies, which permits the characters 32 to 255.
CGPS::CGPS(CGPSReceiver* pReceiver) : CGPS(pReceiver, pReceiver ? pReceiver->GetNameCharacterRule() : 4) {}

CGPS::CGPS(CGPSReceiver* pReceiver, int nRule) : m_pReceiver(pReceiver), m_nNameRule(nRule)
{
    // For a rule outside 0 to 10 the character sets stay empty. FilterCharacters then drops every
    // character whenever a positive limit applies.
    if (nRule < 0 || nRule > 10) {
        if (ReportAssertion(nRule, 10, kSourceFile, __LINE__))
            ExitCurrentThread(-1);
        return;
    }
    FillCharacterSets(nRule);
}

CGPS::~CGPS() = default;

// Without a receiver this and the two limits below are 0. The users of a limit read 0 differently:
// ShortenName returns an empty text for it, FilterCharacters returns the text unfiltered.
int CGPS::GetWaypointNameLimit() const
{
    return m_pReceiver ? m_pReceiver->GetMaxWaypointNameLength() : 0;
}

int CGPS::GetCommentLimit() const
{
    return m_pReceiver ? m_pReceiver->GetMaxCommentLength() : 0;
}

int CGPS::GetLineNameLimit() const
{
    // Tracks have no limit of their own here. ConvertTrackName uses the route name length as well.
    return m_pReceiver ? m_pReceiver->GetMaxRouteNameLength() : 0;
}

// Fills seven sets: first, middle and last character of a waypoint name, and ends and middle for
// comments and for line names. Small letters missing from a set are not lost, since
// FilterCharacters tries their capital.
void CGPS::FillCharacterSets(int nRule)
{
    const CString strBasic = kCapitals + kDigits;
    CString strAll = Range(32, 255);
    auto all = [this](const CString& str) {
        m_strWaypointFirst = m_strWaypointMiddle = m_strWaypointLast = str;
        m_strCommentEnds = m_strCommentMiddle = m_strLineEnds = m_strLineMiddle = str;
    };
    switch (nRule) {
    case 0:
        // Only a to z are raised to capitals, so a small å is dropped although Å is in the set.
        all(strBasic + _T(" _ÅÄÖ"));
        break;
    case 1:
        m_strWaypointFirst = m_strWaypointMiddle = m_strWaypointLast = strBasic + _T("-");
        m_strCommentEnds = strBasic + _T(" -");
        // The colon is permitted inside a comment but not at its ends: "A:B" passes whole, while
        // ":AB" loses its colon.
        m_strCommentMiddle = strBasic + _T(" -:");
        m_strLineEnds = m_strLineMiddle = strBasic + _T(" -");
        break;
    case 2:
        m_strWaypointFirst = m_strWaypointMiddle = m_strWaypointLast = strBasic + _T(" +-");
        m_strCommentEnds = strBasic + _T(" +-");
        m_strCommentMiddle = strBasic + _T(" +-:");
        m_strLineEnds = m_strLineMiddle = strBasic + _T(" +-");
        break;
    case 3:
        m_strWaypointFirst = m_strWaypointMiddle = m_strWaypointLast = strBasic + _T(" +-");
        m_strCommentEnds = m_strCommentMiddle = strBasic + _T(" ") + kP3;
        m_strLineEnds = m_strLineMiddle = strBasic + _T(" +-");
        break;
    case 4:
    case 5:
        all(strAll);
        // Has to follow all(), which would overwrite it. Line breaks are permitted within a
        // comment but not as its first or last character.
        m_strCommentMiddle = strAll + _T("\r\n");
        break;
    case 6:
        all(strBasic + _T(" '/)(-."));
        break;
    case 7:
        all(kCapitals + kSmall + kDigits + _T(" !#&*()-/'.,"));
        break;
    case 8:
        // Blanks are accepted only in the middle positions of a waypoint name, so " AB" becomes
        // "AB".
        m_strWaypointFirst = m_strWaypointLast = strBasic;
        m_strWaypointMiddle = m_strCommentEnds = m_strCommentMiddle = strBasic + _T(" ");
        m_strLineEnds = m_strLineMiddle = strBasic + _T(" ");
        break;
    case 9: {
        const CString strNoBlank = kCapitals + kSmall + kDigits + _T("+-") + kP9;
        const CString strBlank = kCapitals + kSmall + kDigits + _T(" +-") + kP9;
        // The ends of a waypoint name exclude the blank, whereas comments and line names may begin
        // and end with one.
        m_strWaypointFirst = m_strWaypointLast = strNoBlank;
        m_strWaypointMiddle = m_strCommentEnds = m_strCommentMiddle = strBlank;
        m_strLineEnds = m_strLineMiddle = strBlank;
        break;
    }
    case 10:
        all(strBasic + _T(" -"));
        break;
    }
}

// ---- Operations a driver offers or not ------------------------------------------------------

int CGPS::ReceiveTracks(CPtrList*, int*, CDlgProgress*)
{
    // Like the other defaults below, this leaves the caller's out parameters untouched, so the
    // result has to be checked before they are used.
    return GPS_NOT_IMPLEMENTED;
}

// Returns true on cancelling too, with m_bCancelled set. Callers need that flag to tell a written
// file from none. The document is used without a null check.
bool CGPS::GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                          CGPSGeocacheList* pGeocaches, CString& strError, CString&)
{
    m_bCancelled = false;
    const CString strFilter = LoadText(1360) + LoadText(1392);
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter, nullptr);
    CString strTitle;
    CStringUtils::Format(strTitle, _T("Save a GPX file for your %s"),
                         m_pReceiver ? m_pReceiver->GetDisplayName() : CString());
    strTitle.Remove('&');
    // The dialog structure stores only the pointer, so strTitle must stay alive and unchanged
    // until DoModal returns.
    dlg.m_ofn.lpstrTitle = strTitle;
    dlg.m_ofn.nFilterIndex = 1;
    if (dlg.DoModal() != IDOK) {
        m_bCancelled = true;
        return true;
    }
    CWaitCursor wait;
    return pDoc->WriteGPXLists(false, dlg.GetPathName(), pWaypoints, pRoutes, pTracks, nullptr, nullptr, nullptr,
                               pGeocaches, strError);
}

// Loads the chosen files one after another and stops at the first failure, when the files before
// it have already been loaded. As in GPSWriteToFile, cancelling returns true with m_bCancelled
// set.
bool CGPS::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError, CString& strErrorDetails)
{
    m_bCancelled = false;
    const CString strFilter = LoadText(1360) + LoadText(1392);
    CString strTitle;
    CStringUtils::Format(strTitle, _T("Select a GPX file from your %s"),
                         m_pReceiver ? m_pReceiver->GetDisplayName() : CString());
    strTitle.Remove('&');
    std::vector<CString> paths;
    if (!ChooseReceiverFiles(strFilter, strTitle, paths)) {
        m_bCancelled = true;
        return true;
    }
    for (const CString& strPath : paths) {
        if (strPath.IsEmpty())
            continue;
        if (!pDoc->LoadGPXFile(options.bGeocaches, options.bWaypoints, options.bRoutes, options.bTracks, true, strPath,
                               true, true, false, options.nToken, strError, strErrorDetails))
            return false;
    }
    return true;
}

bool CGPS::GPSReadFromFileInternal(CTerraDoc*, const CString&, const GPSReadOptions&, CString& strError)
{
    CStringUtils::Format(strError, _T("%s - GPSReadFromFileInternal not implemented."),
                         m_pReceiver ? m_pReceiver->GetDisplayName() : CString());
    return false;
}

int CGPS::GPSBeginTransaction()
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSEndTransaction()
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSGetProductString(CString&)
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSBeginReceiveWaypoints()
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSEndReceiveWaypoints()
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSReceiveWaypoint(CWaypoint**, int*, int, double)
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSSendWaypoint(CWaypoint*, CTerraDoc*, int, int)
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSBeginReceiveRoutes()
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSSendRoute(CRoute*, CTerraDoc*, int, int, CDlgProgress*)
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSReceiveRoutes(CTerraDoc*, CRoute**, int*, CDlgProgress*, int)
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSSendTracks(void*, bool)
{
    return GPS_NOT_IMPLEMENTED;
}

int CGPS::GPSDelete(int)
{
    return GPS_NOT_IMPLEMENTED;
}

bool CGPS::IsSavedTrack(CTrack*)
{
    return false;
}

// ---- Names and comments -----------------------------------------------------------------

void CGPS::ShortenName(CString& strOut, int nLength, const CString& strText)
{
    // Keeps the nLength heaviest characters in their original order. Capitals and digits weigh
    // most, then small letters, other characters and blanks, and earlier positions beat later
    // ones. "Blue Lake" cut to 4 gives B 578, L 568, l 528, then u and a tie at 523 and the
    // earlier wins: "BluL".
    const int n = strText.GetLength();
    // A text that fits is returned whole, including any line break, comma or slash that would end
    // a longer one.
    if (nLength >= n) {
        strOut = strText;
        return;
    }
    // strOut must not be the same object as strText when shortening, because it is cleared before
    // the text is read.
    strOut.Empty();
    if (n <= 0 || nLength <= 0)
        return;
    const int nRule = m_nNameRule;
    const bool bKeepAfterSeparator = nRule == 3 || nRule == 4;
    std::vector<int> weights(static_cast<size_t>(n), 0);
    // Counts the characters since the last capital or digit. Each one costs the next 4 points, so
    // the start of a word outlasts its tail.
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const TCHAR c = strText[i];
        const int r = n - i;
        // The weights from here on stay 0 and are never picked. With rule 1 and a limit of 8,
        // "Camp, north" becomes "Camp", shorter than the limit would allow.
        if (c == '\r' || c == '\n' || (!bKeepAfterSeparator && (c == ',' || c == '/')))
            break; // nothing from here on survives
        if (IsCharUpperW(c) || (c >= '0' && c <= '9')) {
            weights[i] = 2 * r + 560;
            k = 0;
        } else if (IsCharLowerW(c)) {
            weights[i] = r + 520 - 4 * k++;
        } else if (c == ' ') {
            weights[i] = r + 300 - 4 * k++;
        } else {
            weights[i] = r + 500 - 4 * k++;
        }
    }
    std::vector<bool> kept(static_cast<size_t>(n), false);
    for (int nPick = 0; nPick < nLength; ++nPick) {
        int nBest = -1;
        // The strict comparison gives a tie to the earlier character. Weights of zero or less,
        // which a very long run of small letters can also reach, are passed over.
        for (int i = 0; i < n; ++i)
            if (!kept[i] && weights[i] > 0 && (nBest < 0 || weights[i] > weights[nBest]))
                nBest = i;
        if (nBest < 0) {
            // Guarantees at least one character: a text starting with a line break has no weights
            // at all and yields just that first character.
            kept[0] = true;
            break; // no weight left: every further pick would mark the first again
        }
        kept[nBest] = true;
    }
    for (int i = 0; i < n; ++i)
        if (kept[i])
            strOut += strText[i];
}

// Note the order of the sets: middle, first, last. Drops what the sets do not permit and raises
// small letters where only the capital is permitted. With rule 1 and a limit of 6, "ab cd" becomes
// "ABCD".
CString CGPS::FilterCharacters(const CString& strText, const CString& strMiddle, const CString& strFirst,
                               const CString& strLast, int nLength) const
{
    const int nRule = m_nNameRule;
    // Rule 5 only cuts and never looks at the sets.
    if (nRule == 5)
        return nLength > 0 ? strText.Left(nLength) : strText;
    if (nLength <= 0)
        return strText;
    // The limit counts characters read, not written. Dropped ones are not replaced from further
    // on, so "a b c" with limit 3 under rule 1 gives "AB".
    const int m = std::min(nLength, strText.GetLength());
    CString strResult;
    auto accept = [&strResult](TCHAR c, const CString& strSet) {
        if (strSet.Find(c) >= 0)
            strResult += c;
        else if (IsSmallAscii(c) && strSet.Find(static_cast<TCHAR>(c - 'a' + 'A')) >= 0)
            strResult += static_cast<TCHAR>(c - 'a' + 'A');
    };
    int nPos = 0;
    // The set for the first character applies until something is accepted, so the result cannot
    // begin with a character that only the middle permits. The final position is left to strLast,
    // which alone decides on a text of one character.
    while (nPos < m - 1 && strResult.IsEmpty())
        accept(strText[nPos++], strFirst);
    while (nPos < m - 1)
        accept(strText[nPos++], strMiddle);
    if (m > 0)
        accept(strText[m - 1], strLast);
    return strResult;
}

CString CGPS::FilterWaypointName(const CString& strText)
{
    return FilterCharacters(strText, m_strWaypointMiddle, m_strWaypointFirst, m_strWaypointLast,
                            GetWaypointNameLimit());
}

CString CGPS::FilterComment(const CString& strText)
{
    return FilterCharacters(strText, m_strCommentMiddle, m_strCommentEnds, m_strCommentEnds, GetCommentLimit());
}

CString CGPS::FilterLineName(const CString& strText)
{
    return FilterCharacters(strText, m_strLineMiddle, m_strLineEnds, m_strLineEnds, GetLineNameLimit());
}

// Shortens before filtering because the weights depend on upper and lower case. "Blue Lake" with
// limit 4 under rule 1 becomes "BluL" and then "BLUL", whereas filtering first would cut it to
// "BLUE".
void CGPS::ConvertWaypointName(CString& strOut, const CString& strName)
{
    CString strShort;
    ShortenName(strShort, GetWaypointNameLimit(), strName);
    strOut = FilterWaypointName(strShort);
}

// Picks characters by weight, unlike ConvertComment, which keeps the beginning of the text.
void CGPS::ConvertGPSComment(CString& strOut, const CString& strComment)
{
    CString strShort;
    ShortenName(strShort, GetCommentLimit(), strComment);
    strOut = FilterComment(strShort);
}

void CGPS::ConvertComment(CString& strOut, const CString& strComment)
{
    const int nLength = GetCommentLimit();
    // Needed because FilterComment takes a limit of 0 as no limit and would return the whole
    // comment.
    if (nLength == 0) {
        strOut.Empty();
        return;
    }
    CString strCut = strComment;
    if (strCut.GetLength() > nLength)
        strCut = nLength > 0 ? strCut.Left(nLength) : CString();
    strOut = FilterComment(strCut);
}

void CGPS::ConvertTrackName(CString& strOut, const CString& strName)
{
    CString strShort;
    ShortenName(strShort, GetLineNameLimit(), strName);
    strOut = FilterLineName(strShort);
}

// ---- Reports ----------------------------------------------------------------------------

CString CGPS::GetReceiverHelpName() const
{
    if (!m_pReceiver)
        return _T("Unknown GPS");
    CString strName = m_pReceiver->GetDisplayName();
    // The name goes into the help query, where these two letters are written as a plain u.
    strName.Replace(_T("ü"), _T("u"));
    strName.Replace(_T("ū"), _T("u"));
    return strName;
}

CString CGPS::OfferedFileName(CTerraDoc* pDoc)
{
    if (!pDoc)
        return CString();
    const CString strTitle = pDoc->GetTitle();
    // Cuts at the last dot, so "trip.v2.gpx" offers "trip.v2". A title without a dot offers
    // nothing.
    const int nDot = strTitle.ReverseFind('.');
    return nDot < 0 ? CString() : strTitle.Left(nDot);
}

// Hands the report out once. Clearing it also lets NotePositionReport record the next one.
CString CGPS::TakePositionReport()
{
    CString strReport = m_strPositionReport;
    m_strPositionReport.Empty();
    return strReport;
}

// Logs every report but keeps only the first until TakePositionReport fetches it.
void CGPS::NotePositionReport(const CString& strReport)
{
    LogMessage(strReport);
    if (m_strPositionReport.IsEmpty())
        m_strPositionReport = strReport;
}

// Turns a result number into the message, the number to display and the help query. It reads the
// error detail without clearing it, which is left to ReportGPSError. Some results display another
// number: 23 and 25 show 20, 26 shows 25, and unlisted ones show -1.
GPSReport CGPS::BuildGPSErrorReport(int nResult, UINT nTitleId)
{
    GPSReport report;
    report.nTitleId = nTitleId;
    CString strName = GetReceiverHelpName();
    CString strVia = _T("Unknown");
    if (m_pReceiver) {
        if (m_pReceiver->ConnectsViaUSB())
            strVia = _T("USB");
        else if (m_pReceiver->ConnectsViaFile())
            strVia = _T("File");
        else if (m_pReceiver->ConnectsViaMTP())
            strVia = _T("MTP");
        else
            CStringUtils::Format(strVia, _T("COM%d at %d baud"), m_pReceiver->GetCOMPort(), m_pReceiver->GetBaudRate());
    }
    const bool bGarmin = m_pReceiver && m_pReceiver->IsGarmin();
    CString& strMessage = report.strMessage;
    int& nValue = report.nValue;
    nValue = nResult;
    switch (nResult) {
    case 1:
        strMessage = LoadText(1290);
        break;
    case 2:
        strMessage = _T("Your GPS doesn't support this command. ") + m_strErrorDetail;
        break;
    case 3:
        strMessage = LoadText(1314);
        break;
    case 5:
        strMessage = _T("An error occurred while initializing the Garmin USB drivers. ") + m_strErrorDetail;
        break;
    case 6:
        strMessage = LoadText(1318);
        break;
    case 7:
        CStringUtils::Format(strMessage, _T("Your %s is not correctly connected to the USB port. %s"),
                             m_pReceiver ? m_pReceiver->GetDisplayName() : CString(), m_strErrorDetail);
        break;
    case 8:
        strMessage = LoadText(1302);
        break;
    case 9: {
        strMessage = LoadText(1304);
        if (m_pReceiver) {
            CString strCheck;
            const int nPort = m_pReceiver->GetCOMPort();
            // The port is tested now, while the report is being built. The error number in the
            // message comes from this test and not from the transfer that failed.
            const DWORD dwError = CheckSerialPortAvailable(nPort);
            if (dwError != 0)
                CStringUtils::Format(strCheck,
                                     _T("  COM%d is being used by another program (try restarting), or is not the "
                                        "correct serial port. Error %d"),
                                     nPort, static_cast<int>(dwError));
            else
                CStringUtils::Format(strCheck,
                                     _T("  COM%d is being used by another program (try restarting), or is not the "
                                        "correct serial port."),
                                     nPort);
            strMessage += strCheck;
        }
        // The device and the system's reason tell which port of this computer refused.
        if (!m_strErrorDetail.IsEmpty())
            strMessage += _T("\r\n") + m_strErrorDetail;
        break;
    }
    case 10:
        strMessage = LoadText(1308);
        break;
    case 11:
        strMessage = LoadText(1310);
        break;
    case 20:
        strMessage = LoadText(1294);
        break;
    case 22:
        // A text supplied by the driver takes precedence over the general ones.
        strMessage = m_strStoppedAnswering.IsEmpty() ? LoadText(bGarmin ? 1301 : 1300) : m_strStoppedAnswering;
        break;
    case 23:
        strMessage = LoadText(bGarmin ? 1303 : 1296);
        // What the unit sent that could not be read, where the driver knows it.
        if (!m_strErrorDetail.IsEmpty())
            strMessage += _T("\r\n") + m_strErrorDetail;
        nValue = 20;
        break;
    case 24:
        strMessage = LoadText(1299);
        break;
    case 25:
        strMessage = LoadText(1297);
        nValue = 20;
        break;
    case 26:
        strMessage = _T("GPS data cannot be transferred while Tracking is enabled.");
        nValue = 25;
        break;
    default:
        strMessage = LoadText(1316);
        nValue = -1;
        break;
    }
    CString strDetails = LoadText(nTitleId) + _T(" ") + m_strErrorDetail;
    strName.Replace(_T(" "), _T("-"));
    // Each value is encoded separately, so an ampersand or equals sign inside a message cannot
    // split the query.
    CStringUtils::Format(report.strHelpQuery, _T("err-gps-error.asp?type=err&gps=%s&msg=%s&details=%s&via=%s"),
                         EncodeQueryText(strName), EncodeQueryText(strMessage), EncodeQueryText(strDetails),
                         EncodeQueryText(strVia));
    return report;
}

// Returns false in every case, so a failing caller can return its result directly. A missing
// receiver shows no box.
bool CGPS::ReportGPSError(int nResult, UINT nTitleId)
{
    if (nResult == GPS_ERROR_NO_RECEIVER)
        return false;
    const GPSReport report = BuildGPSErrorReport(nResult, nTitleId);
    LogValue(report.strMessage, static_cast<DWORD>(nResult));
    ShowGPSReport(report);
    // Cleared only once shown, so that the next error does not repeat the details of this one.
    m_strErrorDetail.Empty();
    m_strStoppedAnswering.Empty();
    return false;
}

// The flags can be combined. Their texts are joined, but only the last matching number remains: an
// unknown symbol together with no room gives both texts and 1002.
GPSReport CGPS::BuildGPSWarningReport(int nWarnings) const
{
    GPSReport report;
    report.nKind = GPS_REPORT_WARNING;
    report.nTitleId = 2456;
    CString strTexts;
    int nNumber = 0;
    if (nWarnings & GPS_WARNING_UNKNOWN_SYMBOL) {
        strTexts += LoadText(2472);
        nNumber = 1001;
    }
    if (nWarnings & GPS_WARNING_NO_ROOM) {
        strTexts += LoadText(1923);
        nNumber = 1002;
    }
    if (nWarnings & GPS_WARNING_ROUTE_WAYPOINTS_MISSING) {
        strTexts += LoadText(2092);
        nNumber = 1006;
    }
    // Text 2458 serves as the format, so any wording of it has to take the joined texts first and
    // the number second.
    CStringUtils::Format(report.strMessage, LoadText(2458), strTexts, nNumber);
    report.nValue = nNumber;
    CString strName = GetReceiverHelpName();
    strName.Replace(_T(" "), _T("-"));
    CStringUtils::Format(report.strHelpQuery, _T("err-gps-error.asp?type=info&gps=%s&msg=%s"), EncodeQueryText(strName),
                         EncodeQueryText(report.strMessage));
    return report;
}

int CGPS::ReportGPSWarning(int nWarnings)
{
    const GPSReport report = BuildGPSWarningReport(nWarnings);
    // Replaces the clipboard's content before the box opens, so the message can be pasted while
    // the box is still showing.
    if (g_pApp)
        g_pApp->CopyTextToClipboard(report.strMessage);
    ShowGPSReport(report);
    LogValue(report.strMessage, static_cast<DWORD>(nWarnings));
    return 0;
}

void CGPS::NoteUnknownSymbol(CWaypoint* pWaypoint, int nSymbol)
{
    if (!m_pReceiver || !pWaypoint)
        return;
    CString strText;
    const CString strAddress = AfxUtf8ToString(QUORVEL_SUPPORT_EMAIL);
    if (strAddress.IsEmpty())
        CStringUtils::Format(strText,
                             _T("Your %s uses an unknown waypoint symbol (%d). Please send this GPX file to the "
                                "program's support so that the new symbols can be added to the program."),
                             m_pReceiver->GetDisplayName(), nSymbol);
    else
        CStringUtils::Format(strText,
                             _T("Your %s uses an unknown waypoint symbol (%d). Please send this GPX file to %s so "
                                "that the new symbols can be added to the program."),
                             m_pReceiver->GetDisplayName(), nSymbol, strAddress);
    pWaypoint->SetStr(nullptr, 0, 2, strText);
}

// ---- Tracking drivers, the current driver, boxes -------------------------------------------

CTrackingGPS::CTrackingGPS(CGPSReceiver* pReceiver) : CGPS(pReceiver)
{
    SetLogging(1);
}

// Can be null even with a running application, so callers must check the result.
CGPS* GetCurrentGPS()
{
    return g_pApp ? g_pApp->m_pGPS : nullptr;
}

// Returns the former hook so that a caller can put it back later. Passing an empty hook brings the
// dialogs back. Nothing locks the exchange, so it must not run while another thread is reporting.
GPSReportHook SetGPSReportHook(GPSReportHook hook)
{
    GPSReportHook previous = std::move(ReportHook());
    ReportHook() = std::move(hook);
    return previous;
}

void ShowGPSReport(const GPSReport& report)
{
    // A hook replaces the dialogs entirely, and no box opens while one is set.
    if (ReportHook()) {
        ReportHook()(report);
        return;
    }
    switch (report.nKind) {
    case GPS_REPORT_WARNING: {
        CDlgGenericWarning dlg(static_cast<int>(report.nTitleId), report.strMessage, report.nValue, report.strHelpQuery,
                               nullptr);
        dlg.DoModal();
        break;
    }
    case GPS_REPORT_INFORMATION: {
        // This box takes no number, so nValue is ignored for information reports.
        CDlgGenericInformation dlg(2418, static_cast<int>(report.nTitleId), report.strMessage, report.strHelpQuery,
                                   nullptr);
        dlg.DoModal();
        break;
    }
    default: {
        CDlgGenericError dlg(static_cast<int>(report.nTitleId), report.strMessage, report.nValue, report.strHelpQuery,
                             nullptr, 2404);
        dlg.DoModal();
        break;
    }
    }
}
