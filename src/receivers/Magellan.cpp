// The Magellan connection, its commands, and the Magellan file receivers.
#include "receivers/Magellan.h"

#include "afx/AfxCursor.h"
#include "afx/AfxDDX.h"
#include "controls/DlgProgress.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr LPCSTR kSourceFile = "src\\gps\\Magellan";
constexpr LPCSTR kFileSource = "MagellanFile";
// Column numbers handed to GetStr for the names and comments the unit sees; the name column serves
// waypoints, routes and tracks alike.
constexpr int kColumnGPSName = 3;
constexpr int kColumnGPSComment = 32;
constexpr int32_t kAutomaticColor = 0xF1F0F1;
// Either gap on its own, in time or in distance to the point before, starts a new segment in
// PacketToTrackpoint.
constexpr double kSegmentSeconds = 3600.0;
constexpr double kSegmentMiles = 20.0;
// An elevation above this counts as absent and is sent as 0. The limit lies just under 1e25, the
// mark of an unset value in the USR records.
constexpr double kNoValueLimit = 9.99e24;
// How long a download waits for its next sentence.
constexpr int kRecordWaitSeconds = 2;

CString LoadText(UINT nId)
{
    CString str;
    str.LoadString(nId);
    return str;
}

bool HasField(const CNMEAPacket& sentence, int nIndex, std::string& strText)
{
    return sentence.GetField(nIndex, strText);
}

// A degrees-and-minutes text: nDegreeDigits digits, then the minutes; nothing but digits and
// one point.
bool ParseDegreesMinutes(const std::string& strText, size_t nDegreeDigits, double& dDegrees)
{
    // At least one character must follow the degree digits: with two of them "45" is refused,
    // while "453" reads as 45 degrees 3 minutes.
    if (strText.size() <= nDegreeDigits)
        return false;
    int nPoints = 0;
    for (const char c : strText) {
        if (c == '.')
            ++nPoints;
        else if (c < '0' || c > '9')
            return false;
    }
    // Without a point find gives npos, larger than any digit count, so whole minutes pass. A point
    // among the degree digits is refused, as it would shift the split between degrees and minutes.
    if (nPoints > 1 || strText.find('.') < nDegreeDigits)
        return false;
    // "4530.50" with two degree digits splits into 45 and 30.50, which gives 45 + 30.5 / 60 =
    // 45.50833. No sign can occur here; ReadPosition applies it from the hemisphere letter.
    const double dWhole = std::atof(strText.substr(0, nDegreeDigits).c_str());
    const double dMinutes = std::atof(strText.substr(nDegreeDigits).c_str());
    // Whole degrees are not bounded here: "9900.0" passes, and ValidateLatLon in ReadPosition
    // judges the range. dDegrees is written on success alone.
    if (dMinutes >= 60.0)
        return false;
    dDegrees = dWhole + dMinutes / 60.0;
    return true;
}

// The leading decimal digits of a text as a number, 0 without any.
int LeadingNumber(const CString& strText)
{
    // "12 Lake" gives 12 and "Lake 12" gives 0. Digits stop being taken once the value reaches
    // 100,000,000, so the largest result is 999,999,999 and the int cannot overflow.
    int nValue = 0;
    for (int i = 0; i < strText.GetLength() && strText[i] >= '0' && strText[i] <= '9' && nValue < 100000000; ++i)
        nValue = nValue * 10 + (strText[i] - '0');
    return nValue;
}

// Rounded and held within the range given (not a number gives 0).
int RoundWithin(double dValue, int nLow, int nHigh)
{
    // Infinities give 0 as well, not the nearer bound.
    if (!std::isfinite(dValue))
        return 0;
    // Halves go away from zero: 12.5 becomes 13 and -12.5 becomes -13. The bounds are compared
    // while the value is still a double, because casting one beyond the int range would be
    // undefined.
    const double dRounded = dValue >= 0 ? dValue + 0.5 : dValue - 0.5;
    return dRounded < nLow ? nLow : (dRounded > nHigh ? nHigh : static_cast<int>(dRounded));
}

int ProgressPercent(long long nDone, long long nTotal)
{
    // An unknown total shows as complete instead of dividing by zero; ReceiveTracks passes 0 when
    // there is no receiver to ask for its capacity.
    if (nTotal <= 0)
        return 100;
    // The fraction is cut off, so 3 of 8 gives 37. The clamp below matters when more arrives than
    // the total foretold.
    const long long nPercent = nDone * 100 / nTotal;
    return static_cast<int>(nPercent > 100 ? 100 : (nPercent < 0 ? 0 : nPercent));
}

} // namespace

CMagellan::CMagellan(CGPSReceiver* pReceiver) : CNMEA(pReceiver)
{
    SetLogging(1);
}

// Sends one command sentence, with the command in field 0 and the argument in field 1; a null
// argument leaves field 1 unset.
int CMagellan::SendCommand(const char* pszCommand, const char* pszArgument)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    CNMEAPacket command(NMEA_PMGNCMD);
    command.SetField(0, pszCommand);
    if (pszArgument)
        command.SetField(1, pszArgument);
    const int nResult = SendPacket(command);
    // Whatever IsSuccess accepts is turned into GPS_OK, because GPSBeginTransaction compares the
    // result with GPS_OK itself.
    if (IsSuccess(nResult))
        return GPS_OK;
    LogValueA("SendCommand:", static_cast<DWORD>(nResult));
    LogValueA(pszCommand, static_cast<DWORD>(nResult));
    return nResult;
}

// Keeps the parts of a version sentence that GPSGetProductString shows. Field 3 is passed over.
void CMagellan::StoreVersion(const CNMEAPacket& version)
{
    version.GetField(0, m_strProductNumber);
    version.GetField(1, m_strSoftwareVersion);
    version.GetField(2, m_strProductName);
    version.GetField(4, m_strSerialNumber);
}

// Closes the port and hands the code back, so each failure after the port was opened can be left
// with a single return and no open port stays behind.
int CMagellan::FailBegin(int nResult)
{
    CloseSerialPort();
    return nResult;
}

// Opens the port through the base class, then asks for the version to learn whether a unit is
// there. A version sentence ends the matter; an acknowledgement first leads through the longer
// exchange that switches acknowledgements off.
int CMagellan::GPSBeginTransaction()
{
    m_strStoppedAnswering.Empty();
    const int nOpen = CNMEA::GPSBeginTransaction();
    if (nOpen != GPS_OK)
        return nOpen;
    std::unique_ptr<CNMEAPacket> pReply;
    // A second request goes out only when the first met silence; any other error ends the attempt
    // at once. A mute unit therefore costs two waits of 4 seconds.
    for (int nAttempt = 0; nAttempt < 2 && !pReply; ++nAttempt) {
        const int nSent = SendCommand("VERSION", "2");
        if (nSent != GPS_OK)
            return FailBegin(nSent);
        const int nWait = GetPacketOrTimeout(pReply, 4);
        if (nWait != GPS_OK && nWait != GPS_ERROR_NO_DATA)
            return FailBegin(nWait);
    }
    if (!pReply) {
        LogValueA("GPSBeginTransaction - watchdog expired", 0);
        return FailBegin(GPS_ERROR_NO_DATA);
    }
    if (pReply->GetType() == NMEA_PMGNVER) {
        StoreVersion(*pReply);
        return GPS_OK;
    }
    // A sentence of another kind still proves that a unit is talking, so the transaction begins,
    // with the product fields left as they were.
    if (pReply->GetType() != NMEA_PMGNCSM)
        return GPS_OK;

    // The unit acknowledges every sentence: its version follows the acknowledgement, then
    // HANDOFF turns the acknowledgements off.
    LogValueA("GPSBeginTransaction - Handshaking On - Disabling!", 0);
    std::unique_ptr<CNMEAPacket> pVersion;
    // The request is not repeated here: the acknowledgement just read belongs to it, and the
    // version must be the very next sentence.
    int nWait = GetPacketOrTimeout(pVersion, 8);
    if (nWait != GPS_OK || !pVersion || pVersion->GetType() != NMEA_PMGNVER) {
        LogValueA("GPSBeginTransaction - Handshaking On - Error Rx!", static_cast<DWORD>(nWait));
        return FailBegin(GPS_ERROR_RECEIVE);
    }
    const int nSent = SendCommand("HANDOFF", nullptr);
    if (nSent != GPS_OK) {
        LogValueA("GPSBeginTransaction - Handshaking On - Error Tx!", static_cast<DWORD>(nSent));
        return FailBegin(nSent);
    }
    // HANDOFF is itself acknowledged. That last acknowledgement has to be read here, or the next
    // step would take it for its own reply.
    std::unique_ptr<CNMEAPacket> pAck;
    nWait = GetPacketOrTimeout(pAck, 8);
    if (nWait != GPS_OK || !pAck || pAck->GetType() != NMEA_PMGNCSM) {
        LogValueA("GPSBeginTransaction - Handshaking On - Error Ack!", static_cast<DWORD>(nWait));
        return FailBegin(GPS_ERROR_RECEIVE);
    }
    // Stored after the whole exchange has succeeded, so a begin that fails halfway does not change
    // the product fields.
    StoreVersion(*pVersion);
    return GPS_OK;
}

int CMagellan::GPSEndTransaction()
{
    return CNMEA::GPSEndTransaction();
}

int CMagellan::GPSGetProductString(CString& strProduct)
{
    CStringUtils::FormatResource(strProduct, 2090, AfxAnsiToString(m_strProductName),
                                 AfxAnsiToString(m_strProductNumber), AfxAnsiToString(m_strSoftwareVersion),
                                 AfxAnsiToString(m_strSerialNumber));
    return GPS_OK;
}

// Deletes one kind of data on the unit: nKind is the index into kWhat, from 0 for waypoints to 3
// for everything. A value outside that range is reported and nothing is sent.
int CMagellan::GPSDelete(int nKind)
{
    static const char* const kWhat[] = {"WAYPOINTS", "ROUTES", "TRACK", "ALL"};
    CWaitCursor wait;
    if (nKind < 0 || nKind > 3) {
        if (ReportAssertion(nKind, 3, kSourceFile, __LINE__))
            ExitCurrentThread(-1);
        return GPS_ERROR_PROGRAM;
    }
    CNMEAPacket command(NMEA_PMGNCMD);
    command.SetField(0, "DELETE");
    command.SetField(1, kWhat[nKind]);
    const int nSent = SendPacket(command);
    if (nSent != GPS_OK)
        return nSent;
    // The kind of reply is not examined: a sentence that arrives within 2 seconds counts as an
    // answer, and silence comes back as the error of the wait.
    std::unique_ptr<CNMEAPacket> pReply;
    return GetPacketOrTimeout(pReply, 2);
}

// ---- Waypoints and routes ------------------------------------------------------------------

int CMagellan::BeginDownload(const char* pszCommand, const char* pszArgument)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    // The checksum counter runs on across downloads, so its present value is kept for
    // DownloadLostSentence to compare with. This is done before the command goes out, so that a
    // sentence spoiled straight after it is counted.
    m_nBadChecksumsBefore = m_nBadChecksums;
    m_nDownloadSentences = 0;
    m_nDownloadObjects = 0;
    m_strStoppedAnswering.Empty();
    return SendCommand(pszCommand, pszArgument);
}

// Records that the unit fell silent partway through a download. nTextId is a format text that
// takes the seconds waited and the number of objects received so far.
void CMagellan::NoteSilenceInDownload(UINT nTextId)
{
    // Silence before the first sentence is not reported here; the caller still returns its error
    // code.
    if (m_nDownloadSentences == 0)
        return;
    CString strText;
    CStringUtils::Format(strText, LoadText(nTextId), kRecordWaitSeconds, m_nDownloadObjects);
    LogMessage(strText);
    NoteStoppedAnswering(strText);
}

// True once a sentence with a bad checksum has arrived since BeginDownload, and it stays true
// until the next one. The receive methods ask this before looking at the sentence in hand, because
// a good sentence does not make up for the lost one.
bool CMagellan::DownloadLostSentence() const
{
    return m_nBadChecksums != m_nBadChecksumsBefore;
}

// Waits for the next sentence of a waypoint or track download, passing over those that are too
// long. Several passed over in a row lead to one report, made when the wait ends otherwise.
int CMagellan::GetRecordSentence(std::unique_ptr<CNMEAPacket>& pSentence)
{
    bool bLeftOut = false;
    for (;;) {
        const int nLongBefore = GetLongSentenceCount();
        const int nWait = GetPacketOrTimeout(pSentence, kRecordWaitSeconds);
        if (nWait == GPS_OK && pSentence)
            ++m_nDownloadSentences;
        // The error code alone does not tell an overlong sentence from another unreadable one; the
        // rise of the long-sentence count does. Other unreadable sentences are returned to the
        // caller as errors.
        if (nWait == GPS_ERROR_NOT_UNDERSTOOD && GetLongSentenceCount() != nLongBefore) {
            bLeftOut = true;
            // The detail belongs to a sentence that is being passed over; left in place, it could
            // be shown with a later, unrelated result.
            m_strErrorDetail.Empty();
            continue;
        }
        // Told once it has been passed over whole; one whose end never came fails the step.
        if (bLeftOut && !IsDroppingLongSentence())
            NotePositionReport(GetLongSentenceText() + _T(" It was left out."));
        return nWait;
    }
}

// Reads the position held in fields 0 to 3 of waypoint and track sentences alike. On false the
// outputs are untouched and the raw fields have been noted for the user, so callers can drop the
// record and go on.
bool CMagellan::ReadPosition(const CNMEAPacket& sentence, double& dLatitude, double& dLongitude)
{
    std::string strLat, strNS, strLon, strEW;
    sentence.GetField(0, strLat);
    sentence.GetField(1, strNS);
    sentence.GetField(2, strLon);
    sentence.GetField(3, strEW);
    double dLat = 0, dLon = 0;
    // Latitude has two degree digits and longitude three: "12207.25" with "W" becomes -(122 + 7.25
    // / 60) = -122.12083. A hemisphere letter other than the four expected makes the position
    // invalid.
    bool bValid = ParseDegreesMinutes(strLat, 2, dLat) && ParseDegreesMinutes(strLon, 3, dLon) &&
                  (strNS == "N" || strNS == "S") && (strEW == "E" || strEW == "W");
    if (strNS == "S")
        dLat = -dLat;
    if (strEW == "W")
        dLon = -dLon;
    CString strMessage;
    // The range check runs on well-formed text alone; otherwise it would judge the zeros the
    // variables started with.
    if (bValid)
        bValid = ValidateLatLon(dLat, dLon, strMessage, kSourceFile, __LINE__);
    if (!bValid) {
        CString strReport;
        CStringUtils::Format(strReport, _T("%s\r\n%s, %s, %s, %s"), strMessage, AfxAnsiToString(strLat.c_str()),
                             AfxAnsiToString(strNS.c_str()), AfxAnsiToString(strLon.c_str()),
                             AfxAnsiToString(strEW.c_str()));
        // For malformed text strMessage is still empty, so the report would open with a blank
        // line.
        strReport.TrimLeft(_T("\r\n"));
        NotePositionReport(_T("Invalid position received from the GPS.\r\n") + strReport);
        return false;
    }
    dLatitude = dLat;
    dLongitude = dLon;
    return true;
}

// Turns a symbol code into the one or two characters of a sentence's symbol field;
// PacketToWaypoint does the reverse. A code that cannot be carried is replaced by the default
// symbol, and if that fails too the text is empty.
std::string CMagellan::SymbolText(int nCode) const
{
    auto encode = [](int n) {
        std::string strText;
        if (n < 0 || n > 0xFFFF)
            return strText;
        // The high byte goes first and is left out when zero: 97 gives "a", and 25185, which is 98
        // * 256 + 97, gives "ba".
        if (n > 255)
            strText += static_cast<char>(n / 256);
        strText += static_cast<char>(n % 256);
        return strText;
    };
    auto carried = [](const std::string& strText) {
        // These characters would end the text, the field or the sentence: code 44 is a comma and
        // would split the field in two. The length is given because the list begins with a zero
        // byte, at which a plain C string would stop.
        return !strText.empty() && strText.find_first_of(std::string("\0\r\n$*,", 7)) == std::string::npos;
    };
    std::string strText = encode(nCode);
    if (carried(strText))
        return strText;
    CSymbolRegistry* pRegistry = GetSymbolRegistry();
    if (!pRegistry)
        return std::string();
    // Without a receiver the general GPS family decides both the default symbol and its code; the
    // two calls must use the same family.
    const uint32_t nFamily = m_pReceiver ? m_pReceiver->GetSymbolSet() : CSymbolRegistry::GetGPSFamily();
    strText = encode(pRegistry->GetGPSCodeFromSymbolIndex(pRegistry->GetDefaultSymbolIndex(nFamily), true, nFamily));
    return carried(strText) ? strText : std::string();
}

// Builds the waypoint sentence used for single waypoints and for those of a route. The field order
// is the one PacketToWaypoint reads back.
std::unique_ptr<CNMEAPacket> CMagellan::WaypointToPacket(CWaypoint* pWaypoint, CTerraDoc* pDoc)
{
    CString strName, strComment;
    pWaypoint->GetStr(pDoc, kColumnGPSName, strName, 0, 0, false);
    pWaypoint->GetStr(pDoc, kColumnGPSComment, strComment, 0, 0, false);
    CString strGPSName, strGPSComment;
    ConvertWaypointName(strGPSName, strName);
    ConvertGPSComment(strGPSComment, strComment);
    const int nCode = pWaypoint->GetGPSSymbolIndex(pDoc, false);
    const double dElevation = pWaypoint->GetElevation() > kNoValueLimit ? 0.0 : pWaypoint->GetElevation();
    // Sent in whole metres within -199 to 13410: 8848.6 goes out as 8849, and -250 as -199.
    const int nAltitude = RoundWithin(dElevation, -199, 13410);
    char szLat[NMEA_COORDINATE_TEXT_SIZE], szNS[2], szLon[NMEA_COORDINATE_TEXT_SIZE], szEW[2];
    FormatNMEALatLon(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), szLat, szNS, szLon, szEW);
    auto pPacket = std::make_unique<CNMEAPacket>(NMEA_PMGNWPL);
    pPacket->SetField(0, szLat);
    pPacket->SetField(1, szNS);
    pPacket->SetField(2, szLon);
    pPacket->SetField(3, szEW);
    pPacket->SetField(4, std::to_string(nAltitude).c_str());
    pPacket->SetField(5, "M");
    pPacket->SetField(6, strGPSName);
    pPacket->SetField(7, strGPSComment);
    pPacket->SetField(8, SymbolText(nCode).c_str());
    return pPacket;
}

// Makes a new waypoint, which the caller owns, from a waypoint sentence. Null means that the
// position was refused or that an exception came before the waypoint was made; pWarnings may be
// null.
CWaypoint* CMagellan::PacketToWaypoint(const CNMEAPacket& sentence, int* pWarnings, double dTime)
{
    CWaypoint* pWaypoint = nullptr;
    try {
        double dLat = 0, dLon = 0;
        if (!ReadPosition(sentence, dLat, dLon))
            return nullptr;
        std::string strAltitude, strUnit, strName, strComment, strSymbol;
        double dElevation = 0;
        if (sentence.GetField(4, strAltitude))
            dElevation = std::atof(strAltitude.c_str());
        // Feet are converted before the value is checked and narrowed to float: 328 F becomes
        // about 99.97 metres. A missing unit, or one not beginning with F, leaves the number as
        // metres.
        if (sentence.GetField(5, strUnit) && strUnit[0] == 'F')
            dElevation = FeetToMeters(dElevation);
        dElevation = GPSReceivedNumber(dElevation);
        sentence.GetField(6, strName);
        sentence.GetField(7, strComment);
        CString strWideName = AfxAnsiToString(strName.c_str());
        CString strWideComment = AfxAnsiToString(strComment.c_str());
        // A comma separates fields, so within a text it arrives as an escape character and its
        // hexadecimal code 2C; a space takes its place. The literal is in two pieces because
        // "\x1b2C" would be read as one longer hexadecimal escape.
        strWideName.Replace(_T("\x1b")
                            _T("2C"),
                            _T(" "));
        strWideComment.Replace(_T("\x1b")
                               _T("2C"),
                               _T(" "));
        // A waypoint without a comment is described by its name.
        const CString strDescription = strWideComment.IsEmpty() ? strWideName : strWideComment;
        int32_t nSymbol = -1;
        // A sentence without a symbol field counts as known, so it raises no warning; the symbol
        // index then stays -1.
        bool bKnown = true;
        int nCode = 0;
        if (sentence.GetField(8, strSymbol)) {
            const auto* pBytes = reinterpret_cast<const unsigned char*>(strSymbol.c_str());
            // Two bytes form the code with the high byte first, "ba" giving 25185. They are read
            // as unsigned, since a byte above 127 could otherwise turn negative and spoil the sum.
            nCode = strSymbol.size() >= 2 ? pBytes[0] * 256 + pBytes[1] : pBytes[0];
            CSymbolRegistry* pRegistry = GetSymbolRegistry();
            bKnown = pRegistry && pRegistry->GetSymbolIndexFromGPSCode(nCode, nSymbol);
        }
        CString strType;
        if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            pRegistry->GetTypeFromSymbol(nSymbol, strType);
        pWaypoint = new CWaypoint(dLat, dLon, static_cast<float>(dElevation), dTime, nSymbol, strType, strWideName,
                                  strDescription, strWideName, strWideComment);
        // The waypoint is kept despite an unknown symbol. The flag is added to those already set,
        // as one variable can gather the warnings of a whole download.
        if (!bKnown) {
            NoteUnknownSymbol(pWaypoint, nCode);
            if (pWarnings)
                *pWarnings |= GPS_WARNING_UNKNOWN_SYMBOL;
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "PacketToWaypoint", e);
        e->Delete();
    }
    return pWaypoint;
}

int CMagellan::GPSBeginReceiveWaypoints()
{
    return BeginDownload("WAYPOINT", nullptr);
}

// Delivers one waypoint per call after GPSBeginReceiveWaypoints. GPS_OK with a null *ppWaypoint
// means the download has ended, so callers must look at both.
int CMagellan::GPSReceiveWaypoint(CWaypoint** ppWaypoint, int* pWarnings, int, double dTime)
{
    *ppWaypoint = nullptr;
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    try {
        for (int nSkipped = 0;;) {
            std::unique_ptr<CNMEAPacket> pSentence;
            const int nWait = GetRecordSentence(pSentence);
            if (DownloadLostSentence())
                return GPS_ERROR_NOT_UNDERSTOOD;
            if (nWait != GPS_OK || !pSentence) {
                LogValueA("GPSBeginReceiveWaypoints - err on msg_PMGNWPL packet", 0);
                if (nWait == GPS_ERROR_NO_DATA)
                    NoteSilenceInDownload(3740);
                // A wait that reports success without a sentence is turned into a no-data error;
                // returned as GPS_OK it would pass for the end of the download.
                return nWait != GPS_OK ? nWait : GPS_ERROR_NO_DATA;
            }
            switch (pSentence->GetType()) {
            case NMEA_PMGNWPL: {
                // A sentence lacking one of the position fields ends the download with an error,
                // whereas a position that is present but invalid costs just that waypoint.
                std::string strField;
                for (int i = 0; i < 4; ++i)
                    if (!HasField(*pSentence, i, strField))
                        return GPS_ERROR_RECEIVE;
                *ppWaypoint = PacketToWaypoint(*pSentence, pWarnings, dTime);
                // A waypoint whose position was refused is left out; the download goes on.
                if (!*ppWaypoint)
                    continue;
                ++m_nDownloadObjects;
                return GPS_OK;
            }
            // A command sentence from the unit closes the list.
            case NMEA_PMGNCMD:
                return GPS_OK;
            case NMEA_PMGNCSM:
                // Two stray acknowledgements are passed over within one call; a third is taken as
                // the end of the download.
                if (++nSkipped > 2)
                    return GPS_OK;
                continue;
            default:
                return GPS_ERROR_RECEIVE;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "GPSReceiveWaypoints", e);
        e->Delete();
        delete *ppWaypoint;
        *ppWaypoint = nullptr;
        return GPS_ERROR_RECEIVE;
    }
}

int CMagellan::GPSSendWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int, int)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    const std::unique_ptr<CNMEAPacket> pPacket = WaypointToPacket(pWaypoint, pDoc);
    return SendPacket(*pPacket);
}

// Splits a route into sentences of two waypoints each and adds a waypoint sentence for each leg,
// so a waypoint visited twice is listed twice. On false the lists may be partly filled and are of
// no use.
bool CMagellan::RouteToPackets(CRoute* pRoute, CTerraDoc* pDoc,
                               std::vector<std::unique_ptr<CNMEAPacket>>& routeSentences,
                               std::vector<std::unique_ptr<CNMEAPacket>>& waypointSentences)
{
    const int nLegs = pRoute->GetLegCount();
    CString strRouteName;
    pRoute->GetStr(pDoc, kColumnGPSName, strRouteName, false);
    // The unit's route number comes from the front of the route's name: "7 Home" becomes route 7,
    // and a name without leading digits becomes 0.
    const int nRouteNumber = LeadingNumber(strRouteName);
    // Rounded up, as an odd last waypoint needs a sentence of its own: 5 legs give 3 sentences,
    // the last with one name.
    const int nTotal = (nLegs + 1) / 2;
    for (int i = 0, nNumber = 1; i < nLegs; i += 2, ++nNumber) {
        auto pRouteSentence = std::make_unique<CNMEAPacket>(NMEA_PMGNRTE);
        pRouteSentence->SetField(0, std::to_string(nTotal).c_str());
        pRouteSentence->SetField(1, std::to_string(nNumber).c_str());
        pRouteSentence->SetField(2, "c");
        pRouteSentence->SetField(3, std::to_string(nRouteNumber).c_str());
        for (int nPair = 0; nPair < 2 && i + nPair < nLegs; ++nPair) {
            CWaypoint* pWaypoint = pRoute->GetLeg(i + nPair)->GetWaypoint();
            if (!pWaypoint)
                return false;
            CString strName, strGPSName;
            pWaypoint->GetStr(pDoc, kColumnGPSName, strName, 0, 0, false);
            ConvertWaypointName(strGPSName, strName);
            // The first waypoint takes fields 4 and 5 for name and symbol, the second fields 6 and
            // 7. The name goes through the same conversion as in WaypointToPacket, so that both
            // sentences name the waypoint alike.
            pRouteSentence->SetField(4 + 2 * nPair, strGPSName);
            pRouteSentence->SetField(5 + 2 * nPair, SymbolText(pWaypoint->GetGPSSymbolIndex(pDoc, false)).c_str());
            waypointSentences.push_back(WaypointToPacket(pWaypoint, pDoc));
        }
        routeSentences.push_back(std::move(pRouteSentence));
    }
    return true;
}

int CMagellan::GPSSendRoute(CRoute* pRoute, CTerraDoc* pDoc, int nFirstStep, int nStepCount, CDlgProgress* pProgress)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    if (!pRoute) {
        ReportAssertion(0, 0, kSourceFile, __LINE__);
        return GPS_ERROR_PROGRAM;
    }
    // All sentences are built before the first is sent, so a leg without a waypoint is found while
    // the unit has received nothing of this route.
    std::vector<std::unique_ptr<CNMEAPacket>> routeSentences, waypointSentences;
    if (!RouteToPackets(pRoute, pDoc, routeSentences, waypointSentences)) {
        ReportAssertion(pRoute->GetLegCount(), 0, kSourceFile, __LINE__);
        return GPS_ERROR_PROGRAM;
    }
    if (pProgress) {
        CString strIdentifier, strStatus;
        pRoute->GetIdentifierText(strIdentifier, -1);
        AfxFormatString1(strStatus, 1928, strIdentifier);
        pProgress->SetStatusText(strStatus);
    }
    int nResult = GPS_NOT_IMPLEMENTED;
    int nSent = 0;
    // Waypoints go first: the route sentences hold just names and symbols, and the positions come
    // with the waypoint sentences.
    for (auto* pList : {&waypointSentences, &routeSentences}) {
        for (const auto& pSentence : *pList) {
            ++nSent;
            // There is one waypoint sentence per leg, so the bar moves during those and stands
            // still for the route sentences after them.
            if (pProgress && nSent < pRoute->GetLegCount())
                pProgress->SetProgress(ProgressPercent(nFirstStep + nSent, nStepCount));
            nResult = SendPacket(*pSentence);
            if (!IsSuccess(nResult))
                break;
        }
    }
    return nResult;
}

int CMagellan::GPSBeginReceiveRoutes()
{
    // Names left from an earlier download would belong to routes that are no longer being
    // received.
    m_routeNames.clear();
    return BeginDownload("ROUTE", nullptr);
}

// Collects the sentences of one route until the sentence number reaches the total. The route comes
// back without legs; its waypoint names wait in m_routeNames for AddReceivedRouteLegs. GPS_OK with
// a null *ppRoute means there are no more routes.
int CMagellan::GPSReceiveRoutes(CTerraDoc* pDoc, CRoute** ppRoute, int*, CDlgProgress* pProgress, int)
{
    *ppRoute = nullptr;
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    std::unique_ptr<CRoute> pRoute;
    std::vector<CString> names;
    try {
        // The starting values of 0 and 1 make sure that one sentence is read; after that the
        // unit's own numbers steer the loop.
        for (int nNumber = 0, nTotal = 1; nNumber < nTotal;) {
            std::unique_ptr<CNMEAPacket> pSentence;
            const int nWait = GetPacketOrTimeout(pSentence, kRecordWaitSeconds);
            if (nWait == GPS_OK && pSentence)
                ++m_nDownloadSentences;
            if (DownloadLostSentence())
                return GPS_ERROR_NOT_UNDERSTOOD;
            if (nWait != GPS_OK || !pSentence) {
                LogValueA("GPSReceiveRoutes - timeout on msg_PMGNRTE packet", 0);
                if (nWait == GPS_ERROR_NO_DATA)
                    NoteSilenceInDownload(3741);
                return GPS_ERROR_NO_DATA;
            }
            if (pSentence->GetType() == NMEA_PMGNCMD)
                return GPS_OK;
            if (pSentence->GetType() != NMEA_PMGNRTE)
                return GPS_ERROR_RECEIVE;
            std::string strTotal, strNumber, strRouteNumber;
            if (!pSentence->GetField(0, strTotal) || !pSentence->GetField(1, strNumber) ||
                !pSentence->GetField(3, strRouteNumber))
                return GPS_ERROR_RECEIVE;
            nTotal = std::atoi(strTotal.c_str());
            nNumber = std::atoi(strNumber.c_str());
            // Text that is not a number reads as 0 and is refused here too.
            if (nTotal < 1 || nNumber < 1)
                return GPS_ERROR_RECEIVE;
            // A unit that starts in the middle of a route gives a route all the same.
            if (nNumber == 1 || !pRoute) {
                // Number 1 begins afresh: a route begun earlier in this call is dropped along with
                // its names.
                pRoute = std::make_unique<CRoute>(pDoc, CString(), CString(), LoadText(1927), CString());
                names.clear();
            }
            if (pProgress) {
                CString strCount, strStatus;
                // Counts waypoints, not sentences: with two to a sentence, the second of three
                // shows as 3/5.
                strCount.Format(_T("%d/%d"), 2 * nNumber - 1, 2 * nTotal - 1);
                AfxFormatString1(strStatus, 1924, strCount);
                pProgress->SetStatusText(strStatus);
                pProgress->SetProgress(ProgressPercent(nNumber, nTotal));
            }
            for (int nField = 4; nField <= 7; ++nField) {
                std::string strName;
                if (!pSentence->GetField(nField, strName))
                    continue;
                // Fields 5 and 7 hold the symbol of the name before them; one that does not
                // begin with a lowercase letter is a name (units that list names only).
                if ((nField == 5 || nField == 7) && strName[0] >= 'a' && strName[0] <= 'z')
                    continue;
                names.push_back(AfxAnsiToString(strName.c_str()));
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "GPSReceiveRoutes", e);
        e->Delete();
        return GPS_ERROR_RECEIVE;
    }
    // The route's address is the key under which AddReceivedRouteLegs finds the names. They are
    // stored before the route is released, so it is still freed if storing them throws.
    m_routeNames.emplace_back(pRoute.get(), std::move(names));
    *ppRoute = pRoute.release();
    ++m_nDownloadObjects;
    return GPS_OK;
}

// Second half of receiving a route: turns the stored names into legs, in the order received. It
// relies on the waypoints being in the document already; a name not found there is left out with a
// warning.
void CMagellan::AddReceivedRouteLegs(CTerraDoc* pDoc, CRoute* pRoute, int* pWarnings, int nToken)
{
    for (auto it = m_routeNames.begin(); it != m_routeNames.end(); ++it) {
        if (it->first != pRoute)
            continue;
        for (const CString& strName : it->second) {
            if (CWaypoint* pWaypoint = pDoc->FindWaypointByGPSName(strName)) {
                // The leg changes a document waypoint the command may not have touched yet.
                pWaypoint->UndoPointModify(pDoc, nToken);
                pDoc->RouteAddWaypoint(pRoute, pWaypoint, nToken);
            } else if (pWarnings)
                *pWarnings |= GPS_WARNING_ROUTE_WAYPOINTS_MISSING;
        }
        // The names are used up, and the route's address must not stay behind as a key. Erasing
        // invalidates the iterator, hence the return straight after.
        m_routeNames.erase(it);
        return;
    }
}

// ---- Tracks -------------------------------------------------------------------------------

std::unique_ptr<CNMEAPacket> CMagellan::TrackpointToPacket(CTrackpoint* pPoint)
{
    // A point needs its track, since each sentence carries the track's name. GPSSendTracks turns
    // the null result into GPS_ERROR_PROGRAM.
    if (!pPoint || !pPoint->GetTrack()) {
        ReportPointerAssertion(pPoint, pPoint ? pPoint->GetTrack() : nullptr, kSourceFile, __LINE__);
        return nullptr;
    }
    const double dElevation = pPoint->GetElevation() > kNoValueLimit ? 0.0 : pPoint->GetElevation();
    // Toward zero after adding a half, as the units expect; only the int range is kept.
    const double dShifted = std::isfinite(dElevation) ? dElevation + 0.5 : 0.0;
    // 12.6 becomes 13.1 and then 13, while -12.6 becomes -12.1 and then -12. The limits are tested
    // on the double because the cast is undefined beyond the int range.
    const int nAltitude = dShifted <= -2e9 ? -2000000000 : (dShifted >= 2e9 ? 2000000000 : static_cast<int>(dShifted));
    CString strName;
    pPoint->GetTrack()->GetStr(nullptr, kColumnGPSName, strName, false);
    std::string strNarrowName = AfxStringToAnsi(strName);
    // The limit is in bytes of the narrow text, so it is applied after the conversion.
    if (strNarrowName.size() > 99)
        strNarrowName.resize(99);
    char szLat[NMEA_COORDINATE_TEXT_SIZE], szNS[2], szLon[NMEA_COORDINATE_TEXT_SIZE], szEW[2];
    FormatNMEALatLon(pPoint->GetLatitude(), pPoint->GetLongitude(), szLat, szNS, szLon, szEW);
    CString strDate, strTime;
    FormatNMEADateTime(pPoint->GetTime(), strDate, strTime);
    char szAltitude[16];
    // Padded with zeros to five places, the sign included: 13 gives "00013" and -12 gives "-0012".
    // The longest value has 11 characters and fits the buffer.
    std::snprintf(szAltitude, sizeof szAltitude, "%05d", nAltitude);
    auto pPacket = std::make_unique<CNMEAPacket>(NMEA_PMGNTRK);
    pPacket->SetField(0, szLat);
    pPacket->SetField(1, szNS);
    pPacket->SetField(2, szLon);
    pPacket->SetField(3, szEW);
    pPacket->SetField(4, szAltitude);
    pPacket->SetField(5, "M");
    pPacket->SetField(6, strTime);
    pPacket->SetField(7, "A");
    pPacket->SetField(8, strNarrowName.c_str());
    pPacket->SetField(9, strDate);
    return pPacket;
}

// Sends a single point per call; pTrackpoint must really point to a CTrackpoint, as the cast
// cannot check it.
int CMagellan::GPSSendTracks(void* pTrackpoint, bool)
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    const std::unique_ptr<CNMEAPacket> pPacket = TrackpointToPacket(static_cast<CTrackpoint*>(pTrackpoint));
    return pPacket ? SendPacket(*pPacket) : GPS_ERROR_PROGRAM;
}

// Turns a track sentence into a point and appends it to the last track of the list, or to a new
// one when the name differs. Null means the position was refused or the track did not take the
// point.
CTrackpoint* CMagellan::PacketToTrackpoint(const CNMEAPacket& sentence, CPtrList* pTracks,
                                           const CString& strDefaultName)
{
    double dLat = 0, dLon = 0;
    if (!ReadPosition(sentence, dLat, dLon))
        return nullptr;
    std::string strAltitude, strUnit, strTime, strName, strDate;
    double dElevation = 0;
    if (sentence.GetField(4, strAltitude)) {
        dElevation = std::atof(strAltitude.c_str());
        if (sentence.GetField(5, strUnit) && strUnit[0] == 'F')
            dElevation = FeetToMeters(dElevation);
        dElevation = GPSReceivedNumber(dElevation);
    }
    // A missing time goes on as kNoValue and a missing date as 0; ParseNMEADateTime makes one time
    // of the two.
    const double dTimeOfDay = sentence.GetField(6, strTime) ? std::atof(strTime.c_str()) : kNoValue;
    const int nDate = sentence.GetField(9, strDate) ? std::atoi(strDate.c_str()) : 0;
    const double dTime = ParseNMEADateTime(dTimeOfDay, nDate);
    sentence.GetField(8, strName);
    CString strTrackName = AfxAnsiToString(strName.c_str());
    if (strTrackName.IsEmpty())
        strTrackName = strDefaultName;

    auto* pPoint = new CTrackpoint(nullptr, dLat, dLon, dElevation, dTime, kNoValue, kNoValue, 0, 0);
    // Just the last track is considered, so a name that comes back after another one starts a
    // second track of that name.
    CTrack* pTrack = pTracks->IsEmpty() ? nullptr : static_cast<CTrack*>(pTracks->GetTail());
    bool bNewSegment = false;
    if (pTrack && pTrack->GetPointCount() > 0) {
        const CTrackpointBase* pLast = pTrack->GetPoint(__LINE__, pTrack->GetPointCount() - 1);
        const auto* pLastPoint = static_cast<const CTrackpoint*>(pLast);
        const double dLastTime = pLastPoint->GetTime();
        // The time difference is taken without its sign, so a clock that jumps back by more than
        // an hour also splits the track. Exactly 3600 seconds or 20 miles does not.
        bNewSegment =
            std::fabs(dTime - dLastTime) > kSegmentSeconds ||
            RadiansToMiles(GetDistance(pLast->GetLatitude(), pLast->GetLongitude(), dLat, dLon)) > kSegmentMiles;
    }
    CString strLastName;
    if (pTrack)
        pTrack->GetStr(nullptr, kColumnGPSName, strLastName, false);
    // The track name is the sole sign of a new track in the sentences. An empty list starts one
    // too, even when the name is empty.
    if (!pTrack || strLastName != strTrackName) {
        pTrack = new CTrack(strTrackName, CString(), LoadText(1989), strTrackName, kAutomaticColor);
        pTracks->AddTail(pTrack);
    }
    pPoint->SetTrack(pTrack);
    CString strError;
    if (!pTrack->AddPoint(nullptr, 0, pPoint, bNewSegment, 0, true, strError))
        return nullptr;
    return pPoint;
}

// Reads on until one point has been stored or the list ends. bDone tells the two apart, since both
// return GPS_OK.
int CMagellan::ReceiveTrackpoint(CPtrList* pTracks, bool& bDone)
{
    bDone = false;
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    try {
        for (;;) {
            std::unique_ptr<CNMEAPacket> pSentence;
            const int nWait = GetRecordSentence(pSentence);
            if (DownloadLostSentence())
                return GPS_ERROR_NOT_UNDERSTOOD;
            if (nWait != GPS_OK || !pSentence) {
                LogValueA("CMagellan::ReceiveTrackpoint - timeout on msg_PMGNWPL packet", 0);
                if (nWait == GPS_ERROR_NO_DATA)
                    NoteSilenceInDownload(3742);
                return nWait != GPS_OK ? nWait : GPS_ERROR_NO_DATA;
            }
            // The unit closes the track list with a command sentence, as it does for waypoints. An
            // acknowledgement is not passed over here but ends the download as an error.
            if (pSentence->GetType() == NMEA_PMGNCMD) {
                bDone = true;
                return GPS_OK;
            }
            if (pSentence->GetType() != NMEA_PMGNTRK)
                return GPS_ERROR_RECEIVE;
            std::string strField;
            for (int i = 0; i < 4; ++i)
                if (!pSentence->GetField(i, strField))
                    return GPS_ERROR_RECEIVE;
            // A point whose position was refused is left out; the download goes on.
            if (PacketToTrackpoint(*pSentence, pTracks, CString())) {
                ++m_nDownloadObjects;
                return GPS_OK;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMagellan::ReceiveTrackpoint", e);
        e->Delete();
        return GPS_ERROR_RECEIVE;
    }
}

int CMagellan::ReceiveTracks(CPtrList* pTracks, int*, CDlgProgress* pProgress)
{
    // The number of points to come is not known in advance, so progress is measured against what
    // the unit can hold.
    const int nCapacity = m_pReceiver ? m_pReceiver->GetMaxActiveTrackPoints() : 0;
    int nResult = BeginDownload("TRACK", "2");
    if (!IsSuccess(nResult))
        return nResult;
    try {
        for (int n = 0;; ++n) {
            bool bDone = false;
            nResult = ReceiveTrackpoint(pTracks, bDone);
            // A failure leaves the loop but not the method: the tracks received so far stay in the
            // list and get their statistics below, and nResult carries the error to the caller.
            if (bDone || !IsSuccess(nResult))
                break;
            // The display is refreshed at the first point and at every twentieth after it, not for
            // each one.
            if (pProgress && n % 20 == 0) {
                CString strCount, strStatus;
                strCount.Format(_T("%d"), n);
                AfxFormatString1(strStatus, 1925, strCount);
                pProgress->SetStatusText(strStatus);
                pProgress->SetProgress(ProgressPercent(n + 1, nCapacity));
            }
        }
        // Statistics are worked out once per track, when its points are complete.
        for (POSITION pos = pTracks->GetHeadPosition(); pos;)
            static_cast<CTrack*>(pTracks->GetNext(pos))->UpdateStatsEntireTrack(__LINE__, true);
        if (pProgress) {
            pProgress->SetStatusText(LoadText(1994));
            pProgress->SetProgress(100);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMagellan::ReceiveTracks", e);
        e->Delete();
        return GPS_ERROR_RECEIVE;
    }
    return nResult;
}

// WriteGPX does all the work and reports through strError; the details parameter is left
// untouched.
bool CMagellanFileGPX::GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                                      CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError, CString&)
{
    return WriteGPX(pDoc, pWaypoints, pRoutes, pTracks, pGeocaches, strError, true, kFileSource, 899);
}

// Reading goes through the shared GPX reader under the same source name as writing, and here the
// error details are passed on too.
bool CMagellanFileGPX::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                                       CString& strErrorDetails)
{
    return ReadGPX(pDoc, options, strError, strErrorDetails, kFileSource, 976);
}
