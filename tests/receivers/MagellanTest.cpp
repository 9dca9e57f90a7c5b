#include "receivers/Magellan.h"
#include "CommandOutput.h"
#include "GPSUnit.h"
#include "ModelRows.h"
#include "PseudoTerminal.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "foundation/DlgReportError.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/TerraDocGPS.h"
#include "receivers/TerraDocGPSMagellan.h"
#include "serial/SerialPort.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "styles/SymbolTable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The body starts with the dollar sign and stops before the asterisk; the sum as two hex digits
// and CR LF are added. The sum comes from the driver's own CNMEAPacket, so these sentences cannot
// reveal a mistake in the calculation itself. The tests that exchange data with GPSBabel are the
// outside check on that.
std::string Sentence(const std::string& strBody)
{
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", CNMEAPacket::ComputeChecksum(strBody.c_str()));
    return strBody + sum;
}

// A unit that answers the n-th line it gets with the script's reply for n (nothing when
// there is none) and records every line. It moves with the test's clock.
class CScriptedUnit : public gpsunit::CLineUnit
{
public:
    // The replies are taken by value, so the caller's map stays usable for the next unit.
    CScriptedUnit(CPseudoTerminal& pty, std::map<int, std::string> replies)
        : CLineUnit(pty, gpsunit::Script::Replies(std::move(replies)))
    {}
};

// Boxes are answered and kept, so that a test sees what the user would have been shown.
class CReceiverTestApp : public CSolvantricApp
{
public:
    // A CDlgReportError leaves its text in errors. Any other dialog is answered with IDOK as well,
    // but leaves no trace a test could check.
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            errors.push_back(U8(pReport->GetMessage()));
        return IDOK;
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        errors.push_back(U8(lpszPrompt));
        return IDOK;
    }
    // Grows until a test clears it, so a loop over several cases has to clear it if one case must
    // not be blamed for another.
    std::vector<std::string> errors;
};

// Members are destroyed in the reverse order of their declaration, and that order matters: the
// driver holds a pointer to the receiver, and both go before the terminal, the registry, the
// window and the app. TearDown takes the driver away earlier still, while the redirect and the
// symbol registry are in place.
class MagellanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        ASSERT_TRUE(pty.IsOpen());
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture is gone. The same holds for the main window below.
        g_pApp = &app;
        wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &wnd;
        registry.Initialize();
        // The symbol registry, the GPS family and the serial redirect are shared by the whole
        // process. Their old values are kept here and put back in TearDown for the tests that run
        // later.
        m_pPreviousRegistry = SetSymbolRegistry(&registry);
        m_nPreviousFamily = CSymbolRegistry::GetGPSFamily();
        registry.SetGPSFamily(SYMBOL_FAMILY_MAGELLAN);
        m_previous = SetSerialOpenRedirect(pty.Path());
        clock = std::make_unique<gpsunit::CVirtualClock>();
        // Takes the first row of the Magellan family and not a fixed index, so rows added ahead of
        // it do not matter. nModel stays -1 if the family has no row.
        int nModel = -1;
        for (int i = 0; i < GPSModelTable::GetModelCount() && nModel < 0; ++i)
            if (GPSModelTable::GetFamily(i) == GPS_FAMILY_MAGELLAN)
                nModel = i;
        receiver = std::make_unique<CGPSReceiver>(nModel);
        magellan = std::make_unique<CMagellan>(receiver.get());
    }
    void TearDown() override
    {
        // A test that stopped at an ASSERT can leave the driver connected, so it is destroyed
        // while its clock, line and symbols still exist.
        magellan.reset();
        clock.reset();
        SetSerialOpenRedirect(m_previous);
        registry.SetGPSFamily(m_nPreviousFamily);
        SetSymbolRegistry(m_pPreviousRegistry);
        app.m_pMainWnd = nullptr;
        g_pApp = nullptr;
    }
    // Connects to a unit answering VERSION, runs the work and disconnects; what the unit got
    // after the version query.
    template <class Work>
    std::vector<std::string> WithUnit(std::map<int, std::string> replies, Work work)
    {
        replies[0] = kReplyText;
        std::vector<std::string> lines;
        {
            CScriptedUnit unit(pty, replies);
            EXPECT_EQ(magellan->GPSBeginTransaction(), GPS_OK);
            work();
            // The lines are copied after the unit has stopped and before it is destroyed. The
            // transaction is ended later, so nothing of the closing can appear among them.
            unit.Stop();
            lines = unit.Lines();
        }
        EXPECT_EQ(magellan->GPSEndTransaction(), GPS_OK);
        // The result is dropped: the line is read once more so that bytes left over from this
        // connection do not meet the next one.
        pty.ReceivedWithin(20);
        // Takes off the version query, so that callers compare with the commands of their own work
        // alone. The list is empty if the begin sent nothing.
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }

    CReceiverTestApp app;
    CWnd wnd;
    CSymbolRegistry registry;
    static const std::string kReplyText;

    CPseudoTerminal pty;
    // The serial waits' time: a silent unit's time-outs pass at once.
    std::unique_ptr<gpsunit::CVirtualClock> clock;
    // Must outlive the driver, which was built with its address. Tests that make a new driver for
    // each case go on using this receiver.
    std::unique_ptr<CGPSReceiver> receiver;
    std::unique_ptr<CMagellan> magellan;

private:
    CString m_previous;
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
    uint32_t m_nPreviousFamily = 0;
};

// The fields return in the product text: 33 as the model, 4.01 as the version, the third as the
// product name and 12345 as the serial number. The empty field between the last two has to be
// skipped for the serial number to be right.
const std::string MagellanTest::kReplyText = Sentence("$PMGNVER,33,4.01,eXplorist 500,,12345");

const std::string kVersion = Sentence("$PMGNCMD,VERSION,2");
const std::string kReply = Sentence("$PMGNVER,33,4.01,eXplorist 500,,12345");
// An answer to the version query that begins with this marks a handshaking unit, which the driver
// then tells to stop with HANDOFF.
const std::string kAck = Sentence("$PMGNCSM,2D");

} // namespace

// A silent unit is asked twice: two waits of 4 seconds make at least 8,000 ms on the virtual
// clock, with 1,500 ms of room above. If something other than the version follows an
// acknowledgement, the begin fails and no HANDOFF goes out. A unit that streams positions counts
// as connected after one query, but its product name stays empty.
TEST_F(MagellanTest, TheConnectionAsksForTheVersionAndTurnsHandshakingOff)
{
    const struct
    {
        const char* pszWhat;
        std::map<int, std::string> replies;
        int nResult;
        std::vector<std::string> sent;
        const char* pszProductName;
    } cases[] = {
        {"a version reply", {{0, kReply}}, GPS_OK, {kVersion}, "eXplorist 500"},
        {"a silent unit", {}, GPS_ERROR_NO_DATA, {kVersion, kVersion}, ""},
        {"handshaking",
         {{0, kAck + kReply}, {1, kAck}},
         GPS_OK,
         {kVersion, Sentence("$PMGNCMD,HANDOFF")},
         "eXplorist 500"},
        {"handshaking with a wrong second sentence",
         {{0, kAck + Sentence("$PMGNCMD,END")}},
         GPS_ERROR_RECEIVE,
         {kVersion},
         ""},
        {"a unit streaming positions",
         {{0, Sentence("$GPRMC,120000,A,4807.038,N,01131.000,E")}},
         GPS_OK,
         {kVersion},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A new driver for each case, so that a product name kept from the case before cannot
        // satisfy the check.
        magellan = std::make_unique<CMagellan>(receiver.get());
        std::vector<std::string> lines;
        const int64_t nStart = clock->NowMs();
        {
            CScriptedUnit unit(pty, c.replies);
            EXPECT_EQ(magellan->GPSBeginTransaction(), c.nResult);
            // Two version queries of 4 seconds each for a silent unit; no wait for one that answers.
            const int64_t nElapsed = clock->NowMs() - nStart;
            if (c.nResult == GPS_ERROR_NO_DATA) {
                EXPECT_GE(nElapsed, 8000);
                EXPECT_LT(nElapsed, 9500);
            } else {
                EXPECT_LT(nElapsed, 1000);
            }
            EXPECT_EQ(magellan->IsPortOpen(), c.nResult == GPS_OK) << "a failed begin leaves no open line";
            lines = unit.Lines();
        }
        EXPECT_EQ(lines, c.sent);
        EXPECT_EQ(magellan->GetProductName(), c.pszProductName);
        if (c.nResult == GPS_OK)
            EXPECT_EQ(magellan->GPSEndTransaction(), GPS_OK);
        // A second end, like the end after a failed begin, has no transaction to close and is
        // reported as a program error.
        EXPECT_EQ(magellan->GPSEndTransaction(), GPS_ERROR_PROGRAM);
        pty.ReceivedWithin(20);
    }
    magellan = std::make_unique<CMagellan>(receiver.get());
    {
        // The unit exists for the begin alone. The product text is asked for after it has gone, so
        // it has to come from the version reply the driver kept.
        CScriptedUnit unit(pty, {{0, kReply}});
        ASSERT_EQ(magellan->GPSBeginTransaction(), GPS_OK);
    }
    CString strProduct;
    EXPECT_EQ(magellan->GPSGetProductString(strProduct), GPS_OK);
    EXPECT_EQ(AfxStringToUtf8(strProduct),
              "Magellan GPS:\r\neXplorist 500\r\nModel: 33\r\nVersion: 4.01\r\nSerial Number: 12345");
    magellan->GPSEndTransaction();
}

TEST_F(MagellanTest, DeleteSendsItsCommandAndCommandsNeedAnOpenLine)
{
    // Runs before any begin. With no open line a command is refused as a program error and not
    // reported as a missing answer.
    EXPECT_EQ(magellan->SendCommand("WAYPOINT", nullptr), GPS_ERROR_PROGRAM);
    {
        CScriptedUnit unit(pty, {{0, kReply}});
        ASSERT_EQ(magellan->GPSBeginTransaction(), GPS_OK);
        EXPECT_EQ(magellan->GPSDelete(3), GPS_ERROR_NO_DATA) << "the unit stays silent";
        EXPECT_EQ(unit.Lines(), (std::vector<std::string>{kVersion, Sentence("$PMGNCMD,DELETE,ALL")}));
    }
    magellan->GPSEndTransaction();
}

namespace {

// A code the registry does not know fails the test but does not stop it, and the index starts as
// -1 for that case.
int32_t SymbolOfCode(CSymbolRegistry& registry, int nCode)
{
    int32_t nIndex = -1;
    EXPECT_TRUE(registry.GetSymbolIndexFromGPSCode(nCode, nIndex)) << nCode;
    return nIndex;
}

// The caller owns the result. 1e25 is the number these objects use for "no value", here for the
// time. The elevation is narrowed to a float, so what comes back may differ from the double passed
// in.
CWaypoint* NewWaypoint(const char* pszName, double dLat, double dLon, double dElevation, int32_t nSymbol,
                       const char* pszComment = "")
{
    return new CWaypoint(dLat, dLon, static_cast<float>(dElevation), 1e25, nSymbol, u"", W(pszName), u"", W(pszName),
                         W(pszComment));
}

} // namespace

TEST_F(MagellanTest, WaypointSentencesCarryRoundedLimitedAltitudesAndSymbolsTheFramingCanHold)
{
    const struct
    {
        double dElevation;
        const char* pszAltitude;
    } altitudes[] = {{13500.4, "13410"}, {-250, "-199"}, {1e25, "0"},       {2.5, "3"},
                     {-2.5, "-3"},       {12.4, "12"},   {8.2e18, "13410"}, {-8.2e18, "-199"}};
    const int32_t nBox = SymbolOfCode(registry, 'b');
    for (const auto& c : altitudes) {
        std::unique_ptr<CWaypoint> pWaypoint(NewWaypoint("Oak", 47.5, -122.25, c.dElevation, nBox, "by the gate"));
        const auto pPacket = magellan->WaypointToPacket(pWaypoint.get(), nullptr);
        EXPECT_EQ(pPacket->BuildSentence(), Sentence(std::string("$PMGNWPL,4730.00000,N,12215.00000,W,") +
                                                     c.pszAltitude + ",M,Oak,by the gate,b"))
            << c.dElevation;
    }
    // One byte up to 255, two above; a byte the sentence framing would break on gives the
    // default symbol of the family ("a").
    const struct
    {
        // A code above 255 is split into its high and low byte, 0x6162 giving "ab". The low byte
        // of 0x612A is an asterisk, the high byte of 0x2C62 a comma, and 256 has a low byte of
        // zero; one bad byte is enough to replace the whole text by the default.
        int nCode;
        std::string strText;
    } symbols[] = {{97, "a"},  {0x6162, "ab"}, {255, "\xff"}, {0, "a"},   {'\r', "a"},
                   {'$', "a"}, {0x612A, "a"},  {0x2C62, "a"}, {256, "a"}, {-1, "a"}};
    for (const auto& c : symbols)
        EXPECT_EQ(magellan->SymbolText(c.nCode), c.strText) << c.nCode;
}

// The description takes the comment, or the name when there is no comment. An altitude of 100 with
// the unit F arrives as 30.48 metres. 1e300 is beyond a float and becomes 1e25, no value, as nan
// and -inf do, while 3e38 is still below the float limit and is kept. The unknown symbol "zz" is
// the code 0x7A7A, 122 * 256 + 122 = 31354, which the description must mention.
TEST_F(MagellanTest, ReceivedWaypointSentencesBecomeWaypoints)
{
    const struct
    {
        // ESC followed by 2C in the first case is a comma in escaped form, and it arrives as a
        // blank. The literal is broken after \x1b because C++ would otherwise take the 2CB behind
        // it as further digits of the same escape.
        const char* pszFields;
        const char* pszName;
        const char* pszComment;
        const char* pszDescription;
        double dElevation;
        int nSymbolCode; // -1: none given
        bool bUnknown;
    } cases[] = {
        {"4730.00000,N,12215.00000,W,100,M,OAK,A\x1b"
         "2CB,b",
         "OAK", "A B", "A B", 100, 'b', false},
        {"4730.00000,N,12215.00000,W,100,F,OAK,,b", "OAK", "", "OAK", 30.48, 'b', false},
        {"4730.00000,N,12215.00000,W,0,M,OAK,,", "OAK", "", "OAK", 0, -1, false},
        {"4730.00000,N,12215.00000,W,0,M,OAK,,zz", "OAK", "", "", 0, 0x7A7A, true},
        // Altitudes that are no numbers a point can hold are no value.
        {"4730.00000,N,12215.00000,W,1e300,M,OAK,,b", "OAK", "", "OAK", 1e25, 'b', false},
        {"4730.00000,N,12215.00000,W,-1e300,F,OAK,,b", "OAK", "", "OAK", 1e25, 'b', false},
        {"4730.00000,N,12215.00000,W,nan,M,OAK,,b", "OAK", "", "OAK", 1e25, 'b', false},
        {"4730.00000,N,12215.00000,W,-inf,M,OAK,,b", "OAK", "", "OAK", 1e25, 'b', false},
        {"4730.00000,N,12215.00000,W,3e38,M,OAK,,b", "OAK", "", "OAK", 3e38, 'b', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszFields);
        CNMEAPacket sentence;
        const std::string strText = Sentence(std::string("$PMGNWPL,") + c.pszFields);
        const char* pStart = nullptr;
        int nLength = static_cast<int>(strText.size());
        ASSERT_EQ(sentence.ParseSentence(false, strText.c_str(), &pStart, nLength), NMEA_PARSED);
        int nWarnings = 0;
        std::unique_ptr<CWaypoint> pWaypoint(magellan->PacketToWaypoint(sentence, &nWarnings, 1.5e9));
        ASSERT_TRUE(pWaypoint);
        CString strName, strComment, strDescription;
        // The number picks the text: 3 is the name, 32 the comment and 2 the description.
        pWaypoint->GetStr(nullptr, 3, strName, 0, 0, false);
        pWaypoint->GetStr(nullptr, 32, strComment, 0, 0, false);
        pWaypoint->GetStr(nullptr, 2, strDescription, 0, 0, false);
        EXPECT_EQ(U8(strName), c.pszName);
        EXPECT_EQ(U8(strComment), c.pszComment);
        EXPECT_NEAR(pWaypoint->GetLatitude(), 47.5, 1e-9);
        EXPECT_NEAR(pWaypoint->GetLongitude(), -122.25, 1e-9);
        // The elevation is kept as a float, so 30.48 has to be compared with its nearest float and
        // not with the double.
        EXPECT_FLOAT_EQ(pWaypoint->GetElevation(), static_cast<float>(c.dElevation));
        EXPECT_DOUBLE_EQ(pWaypoint->GetDouble(11), 1.5e9) << "the time of the receive";
        if (c.bUnknown) {
            EXPECT_EQ(nWarnings, GPS_WARNING_UNKNOWN_SYMBOL);
            EXPECT_NE(U8(strDescription).find("unknown waypoint symbol (31354)"), std::string::npos)
                << U8(strDescription);
        } else {
            EXPECT_EQ(nWarnings, 0);
            EXPECT_EQ(U8(strDescription), c.pszDescription);
            // For an empty symbol field there is no code to look up, so the symbol of that
            // waypoint is not compared.
            if (c.nSymbolCode >= 0) {
                EXPECT_EQ(pWaypoint->GetOwnSymbolIndex(), SymbolOfCode(registry, c.nSymbolCode));
            }
        }
    }
}

// A download over the line: the unit's answer to the command, then what the driver makes of
// it. A sentence lost to its checksum fails the download, as do sentences of another kind or
// without a position; a position out of range leaves that waypoint out, told once.
TEST_F(MagellanTest, AWaypointDownloadRunsToTheUnitsEndAndFailsOnWhatCannotBeTrusted)
{
    const std::string kOak = Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,a");
    const std::string kElm = Sentence("$PMGNWPL,4731.00000,N,12216.00000,W,10,M,ELM,,b");
    const std::string kEnd = Sentence("$PMGNCMD,END");
    // The sentence ends in two checksum digits, CR and LF, which puts the last digit at size() -
    // 3. A 0 becomes 1 and anything else becomes 0, so the digit is sure to change.
    std::string strBadSum = kElm;
    strBadSum[strBadSum.size() - 3] = strBadSum[strBadSum.size() - 3] == '0' ? '1' : '0';
    const struct
    {
        const char* pszWhat;
        std::string strAnswer;
        int nResult;
        // Holds what was handed out before the end or the failure. OAK is there even when the next
        // sentence has a bad checksum, because the failure appears on the call that reads that
        // sentence. Two acknowledgements in a row are passed over, while three end the download
        // without an error.
        std::vector<std::string> names;
        // Also set where a sentence was left out for its length, since both kinds of note are
        // fetched with TakePositionReport.
        bool bPositionReported;
        const char* pszReason = ""; // what the step's error box adds, or the note of what was left out
    } cases[] = {
        {"two waypoints", kOak + kElm + kEnd, GPS_OK, {"OAK", "ELM"}, false},
        {"an empty unit", kEnd, GPS_OK, {}, false},
        {"three acknowledgements", kAck + kAck + kAck, GPS_OK, {}, false},
        {"two acknowledgements are skipped", kAck + kAck + kOak + kEnd, GPS_OK, {"OAK"}, false},
        {"a bad checksum", kOak + strBadSum + kEnd, GPS_ERROR_NOT_UNDERSTOOD, {"OAK"}, false},
        {"another kind",
         kOak + Sentence("$PMGNTRK,4730.000,N,12215.000,W,00010,M,,A,T,"),
         GPS_ERROR_RECEIVE,
         {"OAK"},
         false},
        {"no longitude", Sentence("$PMGNWPL,4730.00000,N,,,10,M,OAK,,a"), GPS_ERROR_RECEIVE, {}, false},
        {"a position out of range",
         Sentence("$PMGNWPL,9530.00000,N,12215.00000,W,10,M,BAD,,a") + kElm + kEnd,
         GPS_OK,
         {"ELM"},
         true},
        {"a silent unit", "", GPS_ERROR_NO_DATA, {}, false},
        // Data came, though it cannot be read: not "no data", and the download goes on.
        {"a name too long to read",
         kOak + Sentence("$PMGNWPL,4731.00000,N,12216.00000,W,10,M," + std::string(5000, 'N') + ",,b") + kEnd,
         GPS_OK,
         {"OAK"},
         true,
         "Your GPS sent a sentence too long to be read (PMGNWPL): a field of more than 3999 bytes. It was left out."},
        {"a sentence longer than the reader holds",
         kOak +
             Sentence("$PMGNWPL,4731.00000,N,12216.00000,W,10,M,ELM" + std::string(100, ',') +
                      [] {
                          std::string strFields;
                          // Fifty fields of 90 characters and a comma make 4,550 bytes, past the
                          // 4,096 of the reader, while no single field comes near 3,999. It is the
                          // total length that is tested here, and the field length in the case
                          // before.
                          for (int i = 0; i < 50; ++i)
                              strFields += std::string(90, 'c') + ",";
                          return strFields;
                      }()) +
             kElm + kEnd,
         GPS_OK,
         {"OAK", "ELM"},
         true,
         "Your GPS sent a sentence too long to be read (PMGNWPL): more than 4096 bytes. It was left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        magellan = std::make_unique<CMagellan>(receiver.get());
        int nResult = -1;
        std::vector<std::string> names;
        const auto lines = WithUnit({{1, c.strAnswer}}, [&] {
            // A failing ASSERT leaves the lambda and not the test. nResult then keeps its -1,
            // which matches no expected result.
            ASSERT_EQ(magellan->GPSBeginReceiveWaypoints(), GPS_OK);
            int nWarnings = 0;
            // A null waypoint with GPS_OK is the end of the list. A position out of range must be
            // passed over inside the call, since a null in its place would end this loop before
            // ELM. The bound of 10 ends the loop if the end does not come.
            for (int n = 0; n < 10; ++n) {
                CWaypoint* pWaypoint = nullptr;
                nResult = magellan->GPSReceiveWaypoint(&pWaypoint, &nWarnings, n, 0);
                if (!pWaypoint)
                    break;
                CString strName;
                pWaypoint->GetStr(nullptr, 3, strName, 0, 0, false);
                names.push_back(U8(strName));
                // Each waypoint handed out belongs to the caller.
                delete pWaypoint;
                if (nResult != GPS_OK)
                    break;
            }
        });
        EXPECT_EQ(lines, std::vector<std::string>{Sentence("$PMGNCMD,WAYPOINT")});
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(names, c.names);
        // Taking the report also clears it, as the second call below checks, so the text is kept
        // in a variable for the comparisons.
        const CString strReport = magellan->TakePositionReport();
        EXPECT_EQ(!strReport.IsEmpty(), c.bPositionReported) << U8(strReport);
        if (*c.pszReason && c.bPositionReported)
            EXPECT_EQ(U8(strReport), c.pszReason);
        EXPECT_TRUE(magellan->TakePositionReport().IsEmpty()) << "told once";
        if (nResult != GPS_OK && nResult != GPS_ERROR_NO_DATA) {
            const std::string strBox = U8(magellan->BuildGPSErrorReport(nResult, 2272).strMessage);
            const std::string strReason = c.pszReason;
            EXPECT_TRUE(strBox.size() >= strReason.size() &&
                        strBox.compare(strBox.size() - strReason.size(), strReason.size(), strReason) == 0)
                << strBox;
        }
    }
}

namespace {

// A document with waypoints named as given, each with the Magellan symbol of its lowercase
// initial.
std::unique_ptr<CTerraDocGPS> DocumentWith(CSymbolRegistry& registry, const std::vector<std::string>& names)
{
    auto pDoc = std::make_unique<CTerraDocGPS>();
    // The additions form one undo step, which stays in the document's undo list. Tests that count
    // undo steps therefore take their starting count after calling this function.
    const int nToken = pDoc->UndoPointBegin(5029, false);
    // Neighbouring waypoints lie 0.01 degree or 0.6 minute apart, so the first three are sent as
    // 4730.00000, 4730.60000 and 4731.20000.
    double dLat = 47.5;
    for (const std::string& strName : names) {
        // The symbol is looked up by the lower-case initial, so a name has to start with a letter
        // that the Magellan family has a symbol for; otherwise SymbolOfCode fails the test.
        pDoc->WaypointAdd(
            __LINE__, NewWaypoint(strName.c_str(), dLat, -122.25, 10, SymbolOfCode(registry, std::tolower(strName[0]))),
            nToken);
        dLat += 0.01;
    }
    pDoc->UndoPointEnd(nToken);
    return pDoc;
}

// Names are read through the legs' waypoints in the document, so a leg tied to the wrong waypoint
// shows up here.
std::vector<std::string> LegNames(CRoute* pRoute)
{
    std::vector<std::string> names;
    for (int i = 0; i < pRoute->GetLegCount(); ++i) {
        CString strName;
        pRoute->GetLeg(i)->GetWaypoint()->GetStr(nullptr, 3, strName, 0, 0, false);
        names.push_back(U8(strName));
    }
    return names;
}

} // namespace

// The waypoints go out first, then route sentences with two pairs of name and symbol each. Three
// legs need two sentences, numbered 2,1 and 2,2, the second with one pair. The route number is
// read from the start of the name: 12 from "12 abc", and 0 from "Lakes", which has none. A route
// without legs is refused before anything is sent.
TEST_F(MagellanTest, RoutesGoAsTheirWaypointsThenPairsOfNamesWithTheRouteNumber)
{
    auto pDoc = DocumentWith(registry, {"A", "B", "C"});
    const struct
    {
        const char* pszRouteName;
        std::vector<const char*> legs;
        int nResult;
        std::vector<std::string> sent;
    } cases[] = {
        {"12 abc",
         {"A", "B", "C"},
         GPS_OK,
         {Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,A,,a"),
          Sentence("$PMGNWPL,4730.60000,N,12215.00000,W,10,M,B,,b"),
          Sentence("$PMGNWPL,4731.20000,N,12215.00000,W,10,M,C,,c"), Sentence("$PMGNRTE,2,1,c,12,A,a,B,b"),
          Sentence("$PMGNRTE,2,2,c,12,C,c")}},
        {"Lakes",
         {"B", "A"},
         GPS_OK,
         {Sentence("$PMGNWPL,4730.60000,N,12215.00000,W,10,M,B,,b"),
          Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,A,,a"), Sentence("$PMGNRTE,1,1,c,0,B,b,A,a")}},
        {"Empty", {}, GPS_NOT_IMPLEMENTED, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszRouteName);
        // The legs refer to waypoints that the document owns, so they are stripped from this local
        // route at the end of the case, while the document still exists.
        CRoute route(pDoc.get(), W(c.pszRouteName), u"", u"", u"");
        for (const char* pszLeg : c.legs)
            pDoc->RouteAddWaypoint(&route, pDoc->FindWaypointByGPSName(W(pszLeg)), 0);
        int nResult = -1;
        // The unit has a reply for the version query alone, and sending still succeeds: for a unit
        // without handshaking the driver does not wait for an answer to each sentence.
        const auto lines = WithUnit({}, [&] { nResult = magellan->GPSSendRoute(&route, pDoc.get(), 0, 3, nullptr); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(lines, c.sent);
        route.StripLegs(pDoc.get());
    }
}

// A route is handed out when its last sentence has come. If the first sentence announces two and
// the end follows, no route is returned although the result is GPS_OK. Names may come with or
// without symbols. A name that the document lacks gives no leg and sets the warning flag, but the
// other legs are kept.
TEST_F(MagellanTest, ReceivedRoutesNameTheirLegsAndAMissingWaypointIsFlagged)
{
    const std::string kEnd = Sentence("$PMGNCMD,END");
    const struct
    {
        const char* pszWhat;
        std::vector<std::string> document;
        std::string strAnswer;
        int nResult;
        std::vector<std::vector<std::string>> routes;
        int nWarnings;
    } cases[] = {
        {"names with symbols", {"A", "B"}, Sentence("$PMGNRTE,1,1,c,1,A,a,B,b") + kEnd, GPS_OK, {{"A", "B"}}, 0},
        {"a missing waypoint",
         {"A"},
         Sentence("$PMGNRTE,1,1,c,1,A,a,B,b") + kEnd,
         GPS_OK,
         {{"A"}},
         GPS_WARNING_ROUTE_WAYPOINTS_MISSING},
        {"names only",
         {"A", "B", "C", "D"},
         Sentence("$PMGNRTE,1,1,c,1,A,B,C,D") + kEnd,
         GPS_OK,
         {{"A", "B", "C", "D"}},
         0},
        {"two sentences, then a second route",
         {"A", "B", "C"},
         Sentence("$PMGNRTE,2,1,c,1,A,a,B,b") + Sentence("$PMGNRTE,2,2,c,1,C,c") +
             Sentence("$PMGNRTE,1,1,c,2,C,c,A,a") + kEnd,
         GPS_OK,
         {{"A", "B", "C"}, {"C", "A"}},
         0},
        {"a route cut short", {"A", "B"}, Sentence("$PMGNRTE,2,1,c,1,A,a,B,b") + kEnd, GPS_OK, {}, 0},
        {"no route number", {"A"}, Sentence("$PMGNRTE,1,1,c,,A,a") + kEnd, GPS_ERROR_RECEIVE, {}, 0},
        {"a silent unit", {"A"}, "", GPS_ERROR_NO_DATA, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        auto pDoc = DocumentWith(registry, c.document);
        magellan = std::make_unique<CMagellan>(receiver.get());
        int nResult = -1;
        std::vector<std::unique_ptr<CRoute>> routes;
        const auto lines = WithUnit({{1, c.strAnswer}}, [&] {
            ASSERT_EQ(magellan->GPSBeginReceiveRoutes(), GPS_OK);
            // A null route ends the loop both at the end of the list and on an error; nResult
            // tells the two apart.
            for (int n = 0; n < 5; ++n) {
                CRoute* pRoute = nullptr;
                nResult = magellan->GPSReceiveRoutes(pDoc.get(), &pRoute, nullptr, nullptr, 0);
                if (!pRoute)
                    break;
                routes.emplace_back(pRoute);
            }
        });
        EXPECT_EQ(lines, std::vector<std::string>{Sentence("$PMGNCMD,ROUTE")});
        EXPECT_EQ(nResult, c.nResult);
        int nWarnings = 0;
        std::vector<std::vector<std::string>> legs;
        for (auto& pRoute : routes) {
            EXPECT_EQ(pRoute->GetLegCount(), 0) << "legs wait for the document's thread";
            // Runs after the line has been closed. The driver has kept the received names until
            // now and looks them up in the document here, so the driver that received a route must
            // still exist when its legs are added.
            magellan->AddReceivedRouteLegs(pDoc.get(), pRoute.get(), &nWarnings, 0);
            legs.push_back(LegNames(pRoute.get()));
            pRoute->StripLegs(pDoc.get());
        }
        EXPECT_EQ(legs, c.routes);
        EXPECT_EQ(nWarnings, c.nWarnings);
    }
}

namespace {

// The longitude is the same for each point, so distances follow from the latitude alone. An empty
// time leaves the date out as well, which makes a point without time.
std::string TrackSentence(const char* pszName, const char* pszLat, const char* pszTime,
                          const char* pszAltitude = "00010,M")
{
    return Sentence(std::string("$PMGNTRK,") + pszLat + ",N,12215.00000,W," + pszAltitude + "," + pszTime + ",A," +
                    pszName + "," + (*pszTime ? "161226" : ""));
}

} // namespace

// A new track starts when the name differs from the one just before, so A A B B A gives three
// tracks. From 10:00:00 to 11:00:01 is 3,601 seconds and breaks the segment, while 3,600 does not.
// From 4730.0 to 4748.3 is 18.3 minutes of latitude, as many nautical miles or about 21 statute
// miles, which breaks it after 30 seconds. A point without time also starts a segment.
TEST_F(MagellanTest, TheTrackLogIsSplitIntoTracksByNameAndIntoSegmentsByTimeAndDistance)
{
    const std::string kEnd = Sentence("$PMGNCMD,END");
    const struct
    {
        const char* pszWhat;
        std::string strAnswer;
        int nResult;
        // Per track: its name and the points of each segment.
        std::vector<std::pair<std::string, std::vector<int>>> tracks;
        bool bLeftOut = false; // a sentence was left out, told once
    } cases[] = {
        {"names A A B B A",
         TrackSentence("A", "4730.00000", "100000.00") + TrackSentence("A", "4730.01000", "100010.00") +
             TrackSentence("B", "4730.02000", "100020.00") + TrackSentence("B", "4730.03000", "100030.00") +
             TrackSentence("A", "4730.04000", "100040.00") + kEnd,
         GPS_OK,
         {{"A", {2}}, {"B", {2}}, {"A", {1}}}},
        {"3601 seconds apart",
         TrackSentence("A", "4730.00000", "100000.00") + TrackSentence("A", "4730.01000", "110001.00") + kEnd,
         GPS_OK,
         {{"A", {1, 1}}}},
        {"3600 seconds apart",
         TrackSentence("A", "4730.00000", "100000.00") + TrackSentence("A", "4730.01000", "110000.00") + kEnd,
         GPS_OK,
         {{"A", {2}}}},
        {"21 miles apart",
         TrackSentence("A", "4730.00000", "100000.00") + TrackSentence("A", "4748.30000", "100030.00") + kEnd,
         GPS_OK,
         {{"A", {1, 1}}}},
        {"a point without time",
         TrackSentence("A", "4730.00000", "100000.00") + TrackSentence("A", "4730.01000", "") + kEnd,
         GPS_OK,
         {{"A", {1, 1}}}},
        {"another kind ends it, keeping what came",
         TrackSentence("A", "4730.00000", "100000.00") + Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,A,,a"),
         GPS_ERROR_RECEIVE,
         {{"A", {1}}}},
        {"the end at once", kEnd, GPS_OK, {}},
        {"a point too long to be read is left out",
         TrackSentence("A", "4730.00000", "100000.00") +
             TrackSentence(std::string(5000, 'A').c_str(), "4730.00500", "100005.00") +
             TrackSentence("A", "4730.01000", "100010.00") + kEnd,
         GPS_OK,
         {{"A", {2}}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        magellan = std::make_unique<CMagellan>(receiver.get());
        // The driver puts raw pointers into this list, and the loop below takes each one out into
        // a unique_ptr. Tracks can arrive along with an error result, so the list has to be
        // emptied whatever nResult says.
        CPtrList tracks;
        int nResult = -1;
        const auto lines =
            WithUnit({{1, c.strAnswer}}, [&] { nResult = magellan->ReceiveTracks(&tracks, nullptr, nullptr); });
        EXPECT_EQ(lines, std::vector<std::string>{Sentence("$PMGNCMD,TRACK,2")});
        EXPECT_EQ(nResult, c.nResult);
        std::vector<std::pair<std::string, std::vector<int>>> got;
        while (!tracks.IsEmpty()) {
            std::unique_ptr<CTrack> pTrack(static_cast<CTrack*>(tracks.RemoveHead()));
            CString strName, strType;
            pTrack->GetStr(nullptr, 3, strName, false);
            EXPECT_EQ(pTrack->GetInt(nullptr, 16), 0xF1F0F1) << "the style's colour";
            std::vector<int> segments;
            // Compares the number of points in each segment and not their positions; where the
            // breaks fall is what counts here.
            for (int i = 0; i < pTrack->GetSegmentCount(); ++i)
                segments.push_back(pTrack->GetSegment(i)->GetCount());
            got.emplace_back(U8(strName), segments);
        }
        EXPECT_EQ(got, c.tracks);
        EXPECT_EQ(!magellan->TakePositionReport().IsEmpty(), c.bLeftOut);
    }
}

// 1.5e9 seconds since 1970 falls on 02:40:00 UTC and is sent as 024000.00, with the date in a
// field of its own, day first. Without a time both fields stay empty. The altitude takes five
// characters with its sign, 12.4 giving 00012, and a missing one is sent as zeros. Of a name of
// 100 characters 80 are sent.
TEST_F(MagellanTest, TrackPointSentencesRoundTheAltitudeAndCutTheName)
{
    const struct
    {
        double dElevation;
        double dTime;
        std::string strName;
        std::string strSentence;
    } cases[] = {
        {12.4, 1.5e9, "Log", "$PMGNTRK,4730.00000,N,12215.00000,W,00012,M,024000.00,A,Log,140717"},
        {-7.8, 1.5e9, "Log", "$PMGNTRK,4730.00000,N,12215.00000,W,-0007,M,024000.00,A,Log,140717"},
        {1e25, 1e25, "Log", "$PMGNTRK,4730.00000,N,12215.00000,W,00000,M,,A,Log,"},
        {0, 1e25, std::string(100, 'x'),
         "$PMGNTRK,4730.00000,N,12215.00000,W,00000,M,,A," + std::string(80, 'x') + ","},
    };
    for (const auto& c : cases) {
        CTrack track(W(c.strName), u"", u"", u"", 0xF1F0F1);
        // The point is made for this track and handed over with AddPoint, so the test does not
        // delete it.
        auto* pPoint = new CTrackpoint(&track, 47.5, -122.25, c.dElevation, c.dTime, 1e25, 1e25, 0, 0);
        CString strError;
        ASSERT_TRUE(track.AddPoint(nullptr, 0, pPoint, false, 0, false, strError));
        const auto pPacket = magellan->TrackpointToPacket(pPoint);
        EXPECT_EQ(pPacket->BuildSentence(), Sentence(c.strSentence)) << c.dElevation;
    }
    EXPECT_EQ(magellan->GPSSendTracks(nullptr, false), GPS_ERROR_PROGRAM) << "no open line";
}

// The document's commands with a Magellan unit as the current driver: every step runs behind
// the real progress dialog.
TEST_F(MagellanTest, ReceiveAndSendRunTheirStepsAndMergeInOneCommand)
{
    // The hook below refers to this vector, so the previous hook has to be back before the test
    // function ends.
    std::vector<GPSReport> boxes;
    const GPSReportHook previousHook = SetGPSReportHook([&](const GPSReport& report) { boxes.push_back(report); });
    // A receiver set to file transfer would not use the serial line, and the unit would see
    // nothing of the command.
    receiver->SetUseFile(false);
    // The app borrows the driver that the fixture owns. The pointer is cleared at the end of the
    // test, before the driver is destroyed.
    app.m_pGPS = magellan.get();
    const std::string kEnd = Sentence("$PMGNCMD,END");
    auto pDoc = DocumentWith(registry, {"OAK"});
    {
        // The keys follow the order of the commands: version, waypoints, routes, tracks. ELM must
        // be received as a waypoint before the route can have a leg to it. ASH is in no waypoint
        // list, which gives the one warning expected below and a route of two legs.
        CScriptedUnit unit(pty,
                           {{0, kReplyText},
                            {1, Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,a") +
                                    Sentence("$PMGNWPL,4740.00000,N,12215.00000,W,10,M,ELM,,b") + kEnd},
                            {2, Sentence("$PMGNRTE,2,1,c,1,OAK,a,ELM,b") + Sentence("$PMGNRTE,2,2,c,1,ASH,a") + kEnd},
                            {3, TrackSentence("Walk", "4730.00000", "100000.00") +
                                    TrackSentence("Walk", "4730.01000", "100010.00") + kEnd}});
        const int nToken = pDoc->UndoPointBegin(4730, false);
        // The first flag asks for waypoints, the second for routes, and the next two go together
        // for the track log.
        EXPECT_EQ(pDoc->ReceiveFromGPS(true, true, true, true, false, false, nToken), GPS_OK);
        pDoc->UndoPointEnd(nToken);
        unit.Stop();
        EXPECT_EQ(unit.Lines(), (std::vector<std::string>{kVersion, Sentence("$PMGNCMD,WAYPOINT"),
                                                          Sentence("$PMGNCMD,ROUTE"), Sentence("$PMGNCMD,TRACK,2")}));
    }
    EXPECT_FALSE(magellan->IsPortOpen()) << "the disconnect step closed the line";
    EXPECT_EQ(pDoc->m_pWaypointList->GetCount(), 2) << "OAK merged, ELM added";
    ASSERT_EQ(pDoc->m_pRouteList->GetCount(), 1);
    EXPECT_EQ(LegNames(pDoc->m_pRouteList->GetHead()), (std::vector<std::string>{"OAK", "ELM"}));
    EXPECT_EQ(pDoc->m_pTrackList->GetCount(), 1);
    ASSERT_EQ(boxes.size(), 1u) << "the missing route waypoint";
    EXPECT_EQ(boxes[0].nKind, GPS_REPORT_WARNING);
    EXPECT_EQ(boxes[0].nValue, 1006);
    EXPECT_TRUE(app.errors.empty());

    // Counted after the receive, so the undo below must take away one step, and with it ELM, the
    // route and the track together.
    const size_t nUndo = pDoc->GetUndoList().GetCount();
    pDoc->OnUndo();
    EXPECT_EQ(pDoc->GetUndoList().GetCount(), nUndo - 1) << "one step undoes the whole receive";
    EXPECT_EQ(pDoc->m_pWaypointList->GetCount(), 1);
    EXPECT_EQ(pDoc->m_pRouteList->GetCount(), 0);
    EXPECT_EQ(pDoc->m_pTrackList->GetCount(), 0);

    boxes.clear();
    std::vector<std::string> lines;
    {
        // The send opens a connection of its own, so this unit counts its lines from the version
        // query again.
        CScriptedUnit unit(pty, {{0, kReplyText}});
        pDoc->SendToGPS(4058, pDoc->m_pWaypointList, nullptr, nullptr, nullptr);
        unit.Stop();
        lines = unit.Lines();
    }
    // The symbol is the o that DocumentWith gave to OAK and not the a that came from the unit,
    // since the undo has taken the merge back.
    EXPECT_EQ(lines, (std::vector<std::string>{kVersion, Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,o")}));
    // Nine characters, "Magellan" and a blank, are cut from the display name, because the status
    // text already has the maker in front of it.
    EXPECT_EQ(U8(pDoc->GetLastStatusText()), "Transfer complete: Successfully sent 1 waypoints to your Magellan " +
                                                 U8(magellan->GetGPSReceiver()->GetDisplayName()).substr(9));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(app.errors.empty());
    app.m_pGPS = nullptr;
    SetGPSReportHook(previousHook);
}

// A received route names its waypoints: when the document holds none of them the route is
// left out, and either way the warning names what was missing, never a program error.
TEST_F(MagellanTest, AReceivedRouteOfWaypointsTheDocumentLacksIsLeftOutWithTheWarning)
{
    std::vector<GPSReport> boxes;
    const GPSReportHook previousHook = SetGPSReportHook([&](const GPSReport& report) { boxes.push_back(report); });
    receiver->SetUseFile(false);
    app.m_pGPS = magellan.get();
    const struct
    {
        const char* pszWhat;
        std::vector<std::string> document;
        // An empty list means that the document got no route. A route without legs would appear as
        // one empty entry and fail the comparison.
        std::vector<std::vector<std::string>> routes; // the legs of each route the document gets
    } cases[] = {
        {"none of them", {"PINE"}, {}},
        {"one of them", {"OAK"}, {{"OAK"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        boxes.clear();
        app.errors.clear();
        auto pDoc = DocumentWith(registry, c.document);
        {
            CScriptedUnit unit(
                pty, {{0, kReplyText}, {1, Sentence("$PMGNRTE,1,1,c,1,OAK,a,ELM,b") + Sentence("$PMGNCMD,END")}});
            const int nToken = pDoc->UndoPointBegin(4731, false);
            // Missing waypoints do not fail the receive. They are told in the warning box and the
            // result stays GPS_OK.
            EXPECT_EQ(pDoc->ReceiveFromGPS(false, true, false, false, false, false, nToken), GPS_OK);
            pDoc->UndoPointEnd(nToken);
            unit.Stop();
        }
        EXPECT_TRUE(app.errors.empty()) << (app.errors.empty() ? "" : app.errors[0]);
        std::vector<std::vector<std::string>> routes;
        for (POSITION pos = pDoc->m_pRouteList->GetHeadPosition(); pos;)
            routes.push_back(LegNames(pDoc->m_pRouteList->GetNext(pos)));
        EXPECT_EQ(routes, c.routes);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].nKind, GPS_REPORT_WARNING);
        EXPECT_EQ(boxes[0].nValue, 1006);
        // Looks at the start of the text alone, since the warning number and the note about the
        // clipboard follow it.
        EXPECT_EQ(U8(boxes[0].strMessage)
                      .rfind("Some of the waypoints in the route were not found in the waypoint "
                             "list.",
                             0),
                  0u)
            << U8(boxes[0].strMessage);
        EXPECT_EQ(pDoc->m_pWaypointList->GetCount(), 1) << "route names add no waypoints";
    }
    app.m_pGPS = nullptr;
    SetGPSReportHook(previousHook);
}

// The unit's faults during a receive through the document's command: each ends in one
// clear message, and the document stays as it was; a sentence that comes in two halves with
// a pause between them is still read.
TEST_F(MagellanTest, AUnitsFaultsEndTheReceiveInOneMessageAndLeaveTheDocumentAsItWas)
{
    std::vector<GPSReport> boxes;
    const GPSReportHook previousHook = SetGPSReportHook([&](const GPSReport& report) { boxes.push_back(report); });
    receiver->SetUseFile(false);
    app.m_pGPS = magellan.get();
    // Sentences the unit sends: 1 the version, 2 to 4 the waypoints, 5 the end.
    const std::string kMemory = Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,a") +
                                Sentence("$PMGNWPL,4740.00000,N,12215.00000,W,10,M,ELM,,b") +
                                Sentence("$PMGNWPL,4750.00000,N,12215.00000,W,10,M,ASH,,a");
    const std::string kNoData = "No data was received from the GPS!";
    // The text for a unit that had sent something before it fell silent. The number counts the
    // waypoints that came, not those in the document, which takes none of them. A unit that sent
    // no waypoint gets the plain no-data text instead.
    const auto stopped = [](int nWaypoints) {
        return "Your GPS stopped answering before the end of its waypoint list: nothing came for 2 seconds.\r\n"
               "Waypoints it had sent: " +
               std::to_string(nWaypoints) + ". None of them were added; receive the waypoints again.";
    };
    using gpsunit::Fault;
    const struct
    {
        const char* pszWhat;
        Fault fault;
        // Counts sentences from the version as 1. StopAfter 3 lets the version, OAK and ELM
        // through, so two waypoints had come. Late 5 holds back the end alone, so three had come
        // and the receive still fails.
        int nAt;
        int nReported;          // the result the error box gives; 0: none
        std::string strMessage; // the box's text; empty: not looked at
    } cases[] = {
        {"none", Fault::None, 0, 0, ""},
        {"a sentence split by a pause", Fault::Split, 3, 0, ""},
        {"silent", Fault::Silent, 0, GPS_ERROR_NO_DATA, kNoData},
        {"stops after the second waypoint", Fault::StopAfter, 3, GPS_ERROR_NO_DATA, stopped(2)},
        {"stops after the third waypoint, before the end", Fault::StopAfter, 4, GPS_ERROR_NO_DATA, stopped(3)},
        {"the end comes after a silence past the wait", Fault::Late, 5, GPS_ERROR_NO_DATA, stopped(3)},
        {"garbage", Fault::Garbage, 0, GPS_ERROR_NO_DATA, kNoData},
        {"a wrong checksum", Fault::Checksum, 3, GPS_ERROR_RECEIVE, ""}, // 23 shows as 20
        {"an unknown sentence", Fault::Unknown, 3, GPS_ERROR_NMEA_DATA, ""},
        {"the line goes away", Fault::Close, 3, GPS_ERROR_RECEIVE, ""},
        {"handshaking without a version", Fault::HandshakeWrong, 0, GPS_ERROR_RECEIVE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        boxes.clear();
        // PINE is not among the unit's waypoints, so nothing merges with it: a good receive gives
        // 1 + 3 = 4 waypoints and a failed one leaves 1.
        auto pDoc = DocumentWith(registry, {"PINE"});
        const size_t nUndo = pDoc->GetUndoList().GetCount();
        gpsunit::Script script = gpsunit::Script::Magellan(kMemory);
        script.fault = c.fault;
        script.nFaultAt = c.nAt;
        script.bHandshaking = c.fault == Fault::HandshakeWrong;
        // The line that goes away is the unit's own; the others share the fixture's.
        std::unique_ptr<gpsunit::CLineUnit> pUnit;
        if (c.fault == Fault::Close) {
            pUnit = std::make_unique<gpsunit::CLineUnit>(script);
            // The redirect must name the unit's own line before the receive opens the port. It is
            // set back to the fixture's line after each case.
            SetSerialOpenRedirect(AfxUtf8ToString(pUnit->SlavePath().c_str()));
        } else
            pUnit = std::make_unique<gpsunit::CLineUnit>(pty, script);
        const int64_t nStart = clock->NowMs();
        const int nToken = pDoc->UndoPointBegin(4730, false);
        pDoc->ReceiveFromGPS(true, false, false, false, false, false, nToken);
        pDoc->UndoPointEnd(nToken);
        EXPECT_FALSE(magellan->IsPortOpen());
        const std::vector<std::string> lines = pUnit->Lines();
        // The unit is destroyed before the redirect and the leftovers on the line are dealt with,
        // so it cannot write to the shared line any more when the next case starts.
        pUnit.reset();
        SetSerialOpenRedirect(pty.Path());
        pty.ReceivedWithin(20);
        if (c.nReported == 0) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(pDoc->m_pWaypointList->GetCount(), 4);
            EXPECT_EQ(pDoc->GetUndoList().GetCount(), nUndo + 1);
            // Measured on the virtual clock, and it includes the case with a pause in the middle
            // of a sentence.
            EXPECT_LT(clock->NowMs() - nStart, 4000) << "a unit that answers is not waited out";
        } else {
            // Stops here without a box, as the lines below read the first one. The lines the unit
            // got are printed to show how far the driver came.
            ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(lines);
            EXPECT_EQ(boxes[0].nKind, GPS_REPORT_ERROR);
            EXPECT_EQ(boxes[0].nValue, c.nReported) << U8(boxes[0].strMessage);
            if (!c.strMessage.empty())
                EXPECT_EQ(U8(boxes[0].strMessage), c.strMessage);
            EXPECT_EQ(pDoc->m_pWaypointList->GetCount(), 1) << "nothing of a failed receive is kept";
            EXPECT_EQ(pDoc->GetLastStatusText().Find(_T("Transfer complete")), -1);
        }
        EXPECT_TRUE(app.errors.empty());
        app.errors.clear();
    }
    app.m_pGPS = nullptr;
    SetGPSReportHook(previousHook);
}

// A unit that falls silent before the end of its route list or track log: the box names the
// silence and how much had come, and the document takes nothing of that kind.
TEST_F(MagellanTest, AUnitSilentBeforeTheEndOfItsRoutesOrTrackLogSaysHowMuchCameAndAddsNone)
{
    std::vector<GPSReport> boxes;
    const GPSReportHook previousHook = SetGPSReportHook([&](const GPSReport& report) { boxes.push_back(report); });
    receiver->SetUseFile(false);
    app.m_pGPS = magellan.get();
    const struct
    {
        const char* pszWhat;
        bool bRoutes; // else the track log
        std::string strMemory;
        // The version is sentence 1, so two routes put the end at 4 and three track points put it
        // at 5.
        int nEndAt; // the end's sentence, counted from the version's
        const char* pszMessage;
    } cases[] = {
        {"two routes", true, Sentence("$PMGNRTE,1,1,c,1,OAK,a,ELM,b") + Sentence("$PMGNRTE,1,1,c,2,ELM,b,OAK,a"), 4,
         "Your GPS stopped answering before the end of its route list: nothing came for 2 seconds.\r\nRoutes it had "
         "sent: 2. None of them were added; receive the routes again."},
        {"three track points", false,
         TrackSentence("Walk", "4730.00000", "100000.00") + TrackSentence("Walk", "4730.01000", "100010.00") +
             TrackSentence("Walk", "4730.02000", "100020.00"),
         5,
         "Your GPS stopped answering before the end of its track log: nothing came for 2 seconds.\r\nTrack points it "
         "had sent: 3. None of them were added; receive the tracks again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        boxes.clear();
        auto pDoc = DocumentWith(registry, {"OAK", "ELM"});
        gpsunit::Script script = gpsunit::Script::Magellan(c.strMemory);
        // Late keeps the end back past the wait. The driver then holds the complete routes or
        // points and still must not accept them, because it cannot know that they are complete.
        script.fault = gpsunit::Fault::Late;
        script.nFaultAt = c.nEndAt;
        {
            gpsunit::CLineUnit unit(pty, script);
            const int nToken = pDoc->UndoPointBegin(c.bRoutes ? 4731 : 4732, false);
            // Each case asks for one kind. The track log needs both of its flags, and the message
            // counts it in points, not in tracks.
            pDoc->ReceiveFromGPS(false, c.bRoutes, !c.bRoutes, !c.bRoutes, false, false, nToken);
            pDoc->UndoPointEnd(nToken);
        }
        pty.ReceivedWithin(20);
        EXPECT_FALSE(magellan->IsPortOpen());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].nKind, GPS_REPORT_ERROR);
        EXPECT_EQ(boxes[0].nValue, GPS_ERROR_NO_DATA);
        EXPECT_EQ(U8(boxes[0].strMessage), c.pszMessage);
        EXPECT_EQ(pDoc->m_pRouteList->GetCount(), 0);
        EXPECT_EQ(pDoc->m_pTrackList->GetCount(), 0);
        EXPECT_EQ(pDoc->m_pWaypointList->GetCount(), 2);
        EXPECT_TRUE(app.errors.empty());
        app.errors.clear();
    }
    app.m_pGPS = nullptr;
    SetGPSReportHook(previousHook);
}

// A long sentence that a unit sends slower than its line is data coming, not silence: it is
// waited for while it grows, and read, or told for what it is when it cannot be read.
TEST_F(MagellanTest, ASentenceStillComingIsWaitedForAndOneThatCannotBeReadIsToldSo)
{
    std::vector<GPSReport> boxes;
    const GPSReportHook previousHook = SetGPSReportHook([&](const GPSReport& report) { boxes.push_back(report); });
    receiver->SetUseFile(false);
    app.m_pGPS = magellan.get();
    const std::string kOak = Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,a");
    const std::string kAsh = Sentence("$PMGNWPL,4750.00000,N,12215.00000,W,10,M,ASH,,a");
    const struct
    {
        const char* pszWhat;
        std::string strLong; // the second waypoint, sent in pieces
        // Four are PINE, OAK, ELM and ASH; three are the same without ELM. About 3,000 bytes fit
        // the reader's 4,096, while a name of 5,000 passes the 3,999 that one field may have.
        size_t nWaypoints;
        const char* pszReason; // the end of the box; null for none
    } cases[] = {
        {"3,000 bytes", Sentence("$PMGNWPL,4740.00000,N,12215.00000,W,10,M,ELM," + std::string(2950, 'c') + ",b"), 4,
         nullptr},
        {"a name too long to be read",
         Sentence("$PMGNWPL,4740.00000,N,12215.00000,W,10,M," + std::string(5000, 'N') + ",,b"), 3,
         "Your GPS sent a sentence too long to be read (PMGNWPL): a field of more than 3999 bytes. It was left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        boxes.clear();
        auto pDoc = DocumentWith(registry, {"PINE"});
        // Sentences the unit sends: 1 the version, 2 to 4 the waypoints.
        gpsunit::Script script = gpsunit::Script::Magellan(kOak + c.strLong + kAsh);
        script.fault = gpsunit::Fault::Slow;
        // Sentence 3 is the long one. ASH comes after it at normal speed and shows that the reader
        // found the start of the next sentence again.
        script.nFaultAt = 3;
        {
            gpsunit::CLineUnit unit(pty, script);
            const int nToken = pDoc->UndoPointBegin(4730, false);
            pDoc->ReceiveFromGPS(true, false, false, false, false, false, nToken);
            pDoc->UndoPointEnd(nToken);
        }
        pty.ReceivedWithin(20);
        EXPECT_EQ(static_cast<size_t>(pDoc->m_pWaypointList->GetCount()), c.nWaypoints);
        if (!c.pszReason) {
            EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : U8(boxes[0].strMessage));
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // Only the end of the box is compared, so text in front of the reason does not matter.
            const std::string strBox = U8(boxes[0].strMessage);
            const std::string strReason = c.pszReason;
            EXPECT_TRUE(strBox.size() >= strReason.size() &&
                        strBox.compare(strBox.size() - strReason.size(), strReason.size(), strReason) == 0)
                << strBox;
        }
        EXPECT_TRUE(app.errors.empty());
    }
    app.m_pGPS = nullptr;
    SetGPSReportHook(previousHook);
}

// A sentence after a good waypoint, as long as the reader takes or longer, whether the unit's
// answer reaches the line whole or byte after byte at the line's speed: the waypoints around
// it are received, and one the reader cannot take is left out and told once for what it is.
TEST_F(MagellanTest, ALongSentenceAfterAGoodWaypointIsReadOrLeftOutAndToldOnce)
{
    std::vector<GPSReport> boxes;
    const GPSReportHook previousHook = SetGPSReportHook([&](const GPSReport& report) { boxes.push_back(report); });
    receiver->SetUseFile(false);
    app.m_pGPS = magellan.get();
    const std::string kMemory = Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,a") +
                                Sentence("$PMGNWPL,4750.00000,N,12215.00000,W,10,M,ASH,,a");
    // PINE comes from the document. The long waypoint is sent between the two of kMemory, so LONG
    // stands between OAK and ASH when it was read, and ASH follows OAK when it was left out.
    const std::vector<std::string> kRead = {"PINE", "OAK", "LONG", "ASH"};
    const std::vector<std::string> kLeftOut = {"PINE", "OAK", "ASH"};
    const struct
    {
        // 4,095 bytes must still be read, 5,000 must not. The limit given to the user is 4,096, so
        // a change of the reader's buffer has to be followed here and in the texts.
        int nBytes; // the long sentence's, CR LF included
        // Refers to one of the two vectors above, which have to live as long as this table.
        const std::vector<std::string>& names;
        const char* pszNote; // the one box; null for none
    } cases[] = {
        {100, kRead, nullptr},
        {1000, kRead, nullptr},
        {3050, kRead, nullptr},
        {4095, kRead, nullptr},
        {5000, kLeftOut,
         "Your GPS sent a sentence too long to be read (PMGNWPL): more than 4096 bytes. It was left out."},
        // Its rest takes longer on the line than the wait for a sentence.
        {12000, kLeftOut,
         "Your GPS sent a sentence too long to be read (PMGNWPL): more than 4096 bytes. It was left out."},
    };
    // The table runs twice, because a burst puts the sentence behind the long one on the line at
    // once, while a slow line shows the reader one unfinished sentence for a long time.
    for (const bool bBurst : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.nBytes) + (bBurst ? " bytes at once" : " bytes byte after byte"));
            // Checks the helper before the driver: next to the limit, a sentence one byte longer
            // or shorter than stated would test something else.
            ASSERT_EQ(gpsunit::LongWaypointSentence(c.nBytes).size(), static_cast<size_t>(c.nBytes));
            boxes.clear();
            auto pDoc = DocumentWith(registry, {"PINE"});
            gpsunit::Script script = gpsunit::Script::Magellan(kMemory);
            script.nLongSentenceBytes = c.nBytes;
            script.bBurst = bBurst;
            {
                gpsunit::CLineUnit unit(pty, script);
                const int nToken = pDoc->UndoPointBegin(4730, false);
                pDoc->ReceiveFromGPS(true, false, false, false, false, false, nToken);
                pDoc->UndoPointEnd(nToken);
            }
            pty.ReceivedWithin(20);
            std::vector<std::string> names;
            for (POSITION pos = pDoc->m_pWaypointList->GetHeadPosition(); pos;) {
                CString strName;
                pDoc->m_pWaypointList->GetNext(pos)->GetStr(nullptr, 3, strName, 0, 0, false);
                names.push_back(U8(strName));
            }
            EXPECT_EQ(names, c.names);
            if (!c.pszNote) {
                EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : U8(boxes[0].strMessage));
            } else {
                ASSERT_EQ(boxes.size(), 1u);
                // Leaving a sentence out is a warning and not an error, since the other waypoints
                // are kept.
                EXPECT_EQ(boxes[0].nKind, GPS_REPORT_WARNING);
                EXPECT_EQ(U8(boxes[0].strMessage), c.pszNote);
            }
            EXPECT_TRUE(app.errors.empty());
            app.errors.clear();
        }
    }
    app.m_pGPS = nullptr;
    SetGPSReportHook(previousHook);
}

namespace {

// With the error output dropped, a missing program just gives a text without its name in it. That
// is what the callers test before they skip.
std::string RunGPSBabel(const std::string& strArguments)
{
    // A unit that stops answering must not keep the test: GPSBabel is ended after a while.
    return CommandOutput("timeout 120 gpsbabel " + strArguments + " 2>/dev/null");
}

// The waypoints of a GPX text as name and position, in order.
std::vector<std::string> GPXWaypoints(const std::string& strGPX)
{
    // A plain text search, not an XML parser. It counts on each waypoint having a longitude and a
    // name; without them those of a later one would be taken. The offsets 10, 5 and 6 are the
    // lengths of the searched texts, and atof stops at the closing quote.
    std::vector<std::string> waypoints;
    for (size_t at = strGPX.find("<wpt lat=\""); at != std::string::npos; at = strGPX.find("<wpt lat=\"", at + 1)) {
        const double dLat = std::atof(strGPX.c_str() + at + 10);
        const size_t nLon = strGPX.find("lon=\"", at);
        const double dLon = std::atof(strGPX.c_str() + nLon + 5);
        const size_t nName = strGPX.find("<name>", at);
        const std::string strName = strGPX.substr(nName + 6, strGPX.find("</name>", nName) - nName - 6);
        char sz[128];
        // Five decimals cover the small differences between minutes in the sentences and degrees
        // in the GPX text.
        std::snprintf(sz, sizeof sz, "%s %.5f %.5f", strName.c_str(), dLat, dLon);
        waypoints.push_back(sz);
    }
    return waypoints;
}

} // namespace

// GPSBabel on the same line: what it downloads from a unit is what this driver receives from
// it, and what this driver sends reads in GPSBabel as the waypoints sent.
TEST_F(MagellanTest, GPSBabelAndThisDriverAgreeOnAUnitsWaypoints)
{
    if (RunGPSBabel("-V").find("GPSBabel") == std::string::npos)
        GTEST_SKIP() << "gpsbabel is not installed (tools/install-deps.sh installs it)";
    // GPSBabel waits in real time: so does the unit.
    clock.reset();
    // The second waypoint tests the other two hemispheres: 4731.50000 south is 47 + 31.5 / 60 =
    // 47.525 degrees, and 00215.25000 east is 2 + 15.25 / 60 = 2.25417 degrees, with three digits
    // for the degrees.
    const std::string strMemory = Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,by the gate,a") +
                                  Sentence("$PMGNWPL,4731.50000,S,00215.25000,E,0,M,ELM,,b");
    const std::string strSlave = U8(pty.Path());
    std::vector<std::string> theirs;
    {
        // Each program gets a unit of its own with the same memory, so the second download does
        // not depend on how far the first one came.
        gpsunit::CLineUnit unit(pty, gpsunit::Script::Magellan(strMemory));
        theirs = GPXWaypoints(RunGPSBabel("-w -i magellan -f " + strSlave + " -o gpx -F -"));
    }
    std::vector<std::string> ours;
    {
        gpsunit::CLineUnit unit(pty, gpsunit::Script::Magellan(strMemory));
        ASSERT_EQ(magellan->GPSBeginTransaction(), GPS_OK);
        ASSERT_EQ(magellan->GPSBeginReceiveWaypoints(), GPS_OK);
        // Two waypoints take three calls, the last giving GPS_OK with a null that ends the loop.
        for (int n = 0; n < 5; ++n) {
            CWaypoint* pWaypoint = nullptr;
            ASSERT_EQ(magellan->GPSReceiveWaypoint(&pWaypoint, nullptr, n, 0), GPS_OK);
            if (!pWaypoint)
                break;
            CString strName;
            pWaypoint->GetStr(nullptr, 3, strName, 0, 0, false);
            char sz[128];
            std::snprintf(sz, sizeof sz, "%s %.5f %.5f", U8(strName).c_str(), pWaypoint->GetLatitude(),
                          pWaypoint->GetLongitude());
            ours.push_back(sz);
            delete pWaypoint;
        }
        EXPECT_EQ(magellan->GPSEndTransaction(), GPS_OK);
    }
    EXPECT_EQ(theirs, (std::vector<std::string>{"OAK 47.50000 -122.25000", "ELM -47.52500 2.25417"}));
    EXPECT_EQ(ours, theirs);

    // Our upload as the unit recorded it, read by GPSBabel as a file of sentences.
    std::vector<std::string> lines;
    {
        gpsunit::CLineUnit unit(pty, gpsunit::Script::Magellan(""));
        ASSERT_EQ(magellan->GPSBeginTransaction(), GPS_OK);
        std::unique_ptr<CWaypoint> pOak(NewWaypoint("OAK", 47.5, -122.25, 10, SymbolOfCode(registry, 'a'), "gate"));
        std::unique_ptr<CWaypoint> pElm(NewWaypoint("ELM", -47.525, 2.254167, 0, SymbolOfCode(registry, 'b')));
        EXPECT_EQ(magellan->GPSSendWaypoint(pOak.get(), nullptr, 0, 0), GPS_OK);
        EXPECT_EQ(magellan->GPSSendWaypoint(pElm.get(), nullptr, 1, 0), GPS_OK);
        // The line is closed before the unit has read the upload: closing must not drop it.
        EXPECT_EQ(magellan->GPSEndTransaction(), GPS_OK);
        unit.Stop();
        lines = unit.Lines();
    }
    ASSERT_EQ(lines.size(), 3u);
    const fs::path upload = fs::path(AfxTestTempDir()) / "magellan-upload.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // GPSBabel opens it. The recorded lines still have their CR LF, which binary mode leaves
    // alone.
    std::ofstream(upload, std::ios::binary) << lines[1] << lines[2];
    EXPECT_EQ(GPXWaypoints(RunGPSBabel("-w -i magellan -f '" + upload.string() + "' -o gpx -F -")), theirs);
}

namespace {

// "lat lon" of each element of the tag in a GPX text (wpt, rtept, trkpt), with its name when
// it has one before the element ends.
std::vector<std::string> GPXPoints(const std::string& strGPX, const std::string& strTag)
{
    std::vector<std::string> points;
    const std::string strOpen = "<" + strTag + " lat=\"";
    for (size_t at = strGPX.find(strOpen); at != std::string::npos; at = strGPX.find(strOpen, at + 1)) {
        const size_t nEnd = strGPX.find("</" + strTag + ">", at);
        // Finds the next name anywhere behind this element. The comparison with the end tag drops
        // a name that belongs to a later element, which matters for track points without names of
        // their own.
        const size_t nName = strGPX.find("<name>", at);
        char sz[128];
        std::snprintf(sz, sizeof sz, "%.5f %.5f", std::atof(strGPX.c_str() + at + strOpen.size()),
                      std::atof(strGPX.c_str() + strGPX.find("lon=\"", at) + 5));
        std::string strPoint = sz;
        if (nName < nEnd)
            strPoint = strGPX.substr(nName + 6, strGPX.find("</name>", nName) - nName - 6) + " " + strPoint;
        points.push_back(strPoint);
    }
    return points;
}

// Must print exactly as GPXPoints does, name in front and five decimals, because the lists are
// compared as texts.
std::string PointText(const CString& strName, double dLat, double dLon)
{
    char sz[128];
    std::snprintf(sz, sizeof sz, "%.5f %.5f", dLat, dLon);
    return strName.IsEmpty() ? std::string(sz) : U8(strName) + " " + sz;
}

} // namespace

// A unit whose memory is GPSBabel's own files of waypoints, a route and a track: what GPSBabel
// downloads from it is what a receive through the document's command puts in the document.
TEST_F(MagellanTest, GPSBabelAndThisProgramReceiveTheSameRoutesAndTracksFromAUnit)
{
    if (RunGPSBabel("-V").find("GPSBabel") == std::string::npos)
        GTEST_SKIP() << "gpsbabel is not installed (tools/install-deps.sh installs it)";
    const fs::path gpx = fs::path(AfxTestTempDir()) / "unit-memory.gpx";
    // ASH lies south and east and the other two north and west, so a lost sign would show. The
    // track points are ten seconds and little distance apart.
    std::ofstream(gpx) << R"(<?xml version="1.0"?>
<gpx version="1.1" creator="t" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="47.5" lon="-122.25"><name>OAK</name></wpt>
<wpt lat="47.6" lon="-122.3"><name>ELM</name></wpt>
<wpt lat="-33.55" lon="18.2"><name>ASH</name></wpt>
<rte><name>R1</name><rtept lat="47.5" lon="-122.25"><name>OAK</name></rtept>
<rtept lat="47.6" lon="-122.3"><name>ELM</name></rtept><rtept lat="-33.55" lon="18.2"><name>ASH</name></rtept></rte>
<trk><name>Walk</name><trkseg>
<trkpt lat="47.5" lon="-122.25"><ele>10</ele><time>2024-05-01T10:00:00Z</time></trkpt>
<trkpt lat="47.501" lon="-122.251"><ele>11</ele><time>2024-05-01T10:00:10Z</time></trkpt>
<trkpt lat="47.502" lon="-122.252"><ele>12</ele><time>2024-05-01T10:00:20Z</time></trkpt>
</trkseg></trk></gpx>
)";
    // One kind a run; the route run repeats its waypoints, which the memory holds once.
    const std::string strInput = "-i gpx -f '" + gpx.string() + "' -o magellan -F -";
    std::string strMemory = RunGPSBabel("-w " + strInput);
    const std::string strRoutes = RunGPSBabel("-r " + strInput);
    // Takes each route line from its dollar sign through its line feed, which is where the + 1
    // comes from, so the joined memory keeps whole sentences.
    for (size_t at = strRoutes.find("$PMGNRTE"); at != std::string::npos; at = strRoutes.find("$PMGNRTE", at + 1))
        strMemory += strRoutes.substr(at, strRoutes.find('\n', at) + 1 - at);
    strMemory += RunGPSBabel("-t " + strInput);

    receiver->SetUseFile(false);
    app.m_pGPS = magellan.get();
    auto pDoc = DocumentWith(registry, {});
    {
        // This receive still runs on the virtual clock. The clock is dropped further down, just
        // before GPSBabel talks to the second unit.
        gpsunit::CLineUnit unit(pty, gpsunit::Script::Magellan(strMemory));
        const int nToken = pDoc->UndoPointBegin(4730, false);
        EXPECT_EQ(pDoc->ReceiveFromGPS(true, true, true, true, false, false, nToken), GPS_OK);
        pDoc->UndoPointEnd(nToken);
    }
    app.m_pGPS = nullptr;
    EXPECT_TRUE(app.errors.empty());
    std::vector<std::string> waypoints, routePoints, trackPoints;
    for (POSITION pos = pDoc->m_pWaypointList->GetHeadPosition(); pos;) {
        CWaypoint* pWaypoint = pDoc->m_pWaypointList->GetNext(pos);
        CString strName;
        pWaypoint->GetStr(nullptr, 3, strName, 0, 0, false);
        waypoints.push_back(PointText(strName, pWaypoint->GetLatitude(), pWaypoint->GetLongitude()));
    }
    // Stops the test before GetHead is called on an empty list.
    ASSERT_EQ(pDoc->m_pRouteList->GetCount(), 1);
    CRoute* pRoute = pDoc->m_pRouteList->GetHead();
    for (int i = 0; i < pRoute->GetLegCount(); ++i) {
        CWaypoint* pWaypoint = pRoute->GetLeg(i)->GetWaypoint();
        CString strName;
        pWaypoint->GetStr(nullptr, 3, strName, 0, 0, false);
        routePoints.push_back(PointText(strName, pWaypoint->GetLatitude(), pWaypoint->GetLongitude()));
    }
    for (POSITION pos = pDoc->m_pTrackList->GetHeadPosition(); pos;) {
        CTrack* pTrack = pDoc->m_pTrackList->GetNext(pos);
        // Joins the points of all tracks and segments into one list, as the search in the GPX text
        // does. Breaks between segments are therefore not compared here.
        for (int i = 0; i < pTrack->GetSegmentCount(); ++i)
            for (int j = 0; j < pTrack->GetSegment(i)->GetCount(); ++j) {
                const CTrackpointBase* pPoint = pTrack->GetSegment(i)->GetPoint(__LINE__, j);
                trackPoints.push_back(PointText(CString(), pPoint->GetLatitude(), pPoint->GetLongitude()));
            }
    }

    // GPSBabel waits in real time: so does the unit.
    clock.reset();
    std::string strTheirs;
    {
        gpsunit::CLineUnit unit(pty, gpsunit::Script::Magellan(strMemory));
        strTheirs = RunGPSBabel("-w -r -t -i magellan -f " + U8(pty.Path()) + " -o gpx -F -");
    }
    EXPECT_EQ(
        GPXPoints(strTheirs, "wpt"),
        (std::vector<std::string>{"OAK 47.50000 -122.25000", "ELM 47.60000 -122.30000", "ASH -33.55000 18.20000"}));
    // The comparison with fixed positions above comes first, so an empty answer from GPSBabel
    // cannot pass as agreement about the waypoints.
    EXPECT_EQ(waypoints, GPXPoints(strTheirs, "wpt"));
    EXPECT_EQ(routePoints, GPXPoints(strTheirs, "rtept"));
    EXPECT_EQ(trackPoints, GPXPoints(strTheirs, "trkpt"));
}

namespace {

// A driver that records what the Magellan steps hand it and answers from a script.
class CRecordingGPS : public CGPS
{
public:
    explicit CRecordingGPS(CGPSReceiver* pReceiver) : CGPS(pReceiver) {}
    int GPSSendRoute(CRoute*, CTerraDoc*, int nFirstStep, int nStepCount, CDlgProgress*) override
    {
        routeCalls.emplace_back(nFirstStep, nStepCount);
        return Next();
    }
    int GPSSendTracks(void*, bool) override
    {
        ++nPoints;
        return Next();
    }
    int GPSSendWaypoint(CWaypoint*, CTerraDoc*, int, int) override
    {
        ++nWaypoints;
        return Next();
    }
    // Each call uses up the first result, and an empty list gives GPS_OK. Routes, track points and
    // waypoints draw from the same list, so a test sets it anew before each step.
    int Next()
    {
        if (results.empty())
            return GPS_OK;
        const int nResult = results.front();
        results.erase(results.begin());
        return nResult;
    }
    std::vector<int> results;
    // Holds the first step and the step count of each call, as the send step passes them for the
    // progress display.
    std::vector<std::pair<int, int>> routeCalls;
    int nPoints = 0;
    int nWaypoints = 0;
};

} // namespace

// The Magellan send steps: every route and every track is sent whatever became of the one
// before, the step fails when any did; a failed waypoint ends the waypoint step.
TEST_F(MagellanTest, SendStepsGoOnPastAFailedRouteOrTrackAndFailTheStep)
{
    CRecordingGPS recorder(receiver.get());
    app.m_pGPS = &recorder;
    auto pDoc = DocumentWith(registry, {"A"});
    CWaypoint* pA = pDoc->FindWaypointByGPSName(u"A");
    std::vector<std::unique_ptr<CRoute>> routes;
    CPtrList routeList;
    // The legs add up to 10 + 5 + 7 = 22, the step count that each call must get. The first step
    // is the number of legs before the route: 0, 10 and 15. The second route fails, yet its five
    // legs are counted for the third.
    for (int nLegs : {10, 5, 7}) {
        routes.push_back(std::make_unique<CRoute>(pDoc.get(), u"R", u"", u"", u""));
        for (int i = 0; i < nLegs; ++i)
            pDoc->RouteAddWaypoint(routes.back().get(), pA, 0);
        routeList.AddTail(routes.back().get());
    }
    recorder.results = {GPS_OK, GPS_ERROR_SEND, GPS_OK};
    EXPECT_EQ(OnSendRouteMagellan(pDoc.get(), nullptr, &routeList, nullptr), GPS_ERROR_SEND);
    EXPECT_EQ(recorder.routeCalls, (std::vector<std::pair<int, int>>{{0, 22}, {10, 22}, {15, 22}}));

    std::vector<std::unique_ptr<CTrack>> tracks;
    CPtrList trackList;
    for (int t = 0; t < 2; ++t) {
        tracks.push_back(std::make_unique<CTrack>(u"T", u"", u"", u"", 0xF1F0F1));
        CString strError;
        for (int i = 0; i < 3; ++i)
            tracks.back()->AddPoint(
                nullptr, 0,
                new CTrackpoint(tracks.back().get(), 47.5, -122.25 + i * 0.001, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0,
                false, strError);
        trackList.AddTail(tracks.back().get());
    }
    // The first track uses two results, a success and the failure, and its third point is not
    // sent. The second track uses the other three, which makes 2 + 3 = 5 calls.
    recorder.results = {GPS_OK, GPS_ERROR_SEND, GPS_OK, GPS_OK, GPS_OK};
    EXPECT_EQ(OnSendTrackMagellan(pDoc.get(), nullptr, &trackList, nullptr), GPS_ERROR_SEND);
    EXPECT_EQ(recorder.nPoints, 5) << "the failed track's last point is left out, the next track is sent whole";

    CPtrList waypointList;
    waypointList.AddTail(pA);
    waypointList.AddTail(pA);
    recorder.results = {GPS_ERROR_SEND};
    EXPECT_EQ(OnSendWaypointsMagellan(pDoc.get(), nullptr, &waypointList, nullptr), GPS_ERROR_SEND);
    EXPECT_EQ(recorder.nWaypoints, 1);
    // The routes hold legs to a waypoint of the document and are stripped while it still exists.
    for (auto& pRoute : routes)
        pRoute->StripLegs(pDoc.get());
    app.m_pGPS = nullptr;
}

namespace {

// The program gpsunit run as its own process on a script: its standard input ends it, and it
// ends, whatever the test's outcome, with the object.
class CUnitProcess
{
public:
    explicit CUnitProcess(const std::vector<std::string>& arguments)
    {
        m_strErrors = (fs::path(AfxTestTempDir()) / "gpsunit-errors.txt").string();
        int in[2], out[2];
        // The child is given copies for 0 and 1 alone. Without close-on-exec it would also inherit
        // the writing end of its own input, and closing ours would not bring the end of file that
        // tells it to stop.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The file is shared by all objects of this class and emptied at each start, so Errors()
        // has to be read before the next process is made.
        posix_spawn_file_actions_addopen(&actions, 2, m_strErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args = {QUORVEL_GPSUNIT};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // Points into the strings of args, which must not change after the loop. posix_spawn
        // expects a null pointer as the last entry.
        std::vector<char*> argv;
        for (std::string& strArg : args)
            argv.push_back(strArg.data());
        argv.push_back(nullptr);
        // With -1 there is no process to signal or wait for later. The read below then meets the
        // end of file at once and the path stays empty.
        if (posix_spawn(&m_pid, QUORVEL_GPSUNIT, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // Our copy of the writing end has to go before the read: while it is open, a child that
        // ends without printing gives no end of file, and the read would not return.
        close(out[1]);
        m_nInput = in[1];
        // The first line is the terminal's path; a unit that refused its script prints none.
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            m_strPath += c;
        close(out[0]);
    }
    ~CUnitProcess()
    {
        // Sent ahead of the wait, so a unit that does not react to its closed input cannot hold up
        // the test. After an earlier Finish() the pid is -1, and no signal goes to a number that
        // may belong to another process by then.
        if (m_pid > 0)
            kill(m_pid, SIGTERM);
        Finish();
    }
    const std::string& Path() const { return m_strPath; }
    // Ends the unit; its exit status.
    int Finish()
    {
        // Can be called twice, as happens when a test calls it and the destructor follows. The
        // descriptor and the pid become -1 once used, and the second call returns the stored
        // status.
        if (m_nInput >= 0)
            close(m_nInput);
        m_nInput = -1;
        if (m_pid > 0) {
            int nStatus = 0;
            // A signal can interrupt the wait. Without the retry the child would not be collected
            // and its status would be lost.
            while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {}
            m_pid = -1;
            // A unit ended by a signal has no exit status and gives -1, which matches none of the
            // statuses the test expects.
            m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        }
        return m_nExit;
    }
    std::string Errors() const
    {
        std::ifstream in(m_strErrors);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    pid_t m_pid = -1;
    int m_nInput = -1;
    int m_nExit = -1;
    std::string m_strPath;
    std::string m_strErrors;
};

std::string WriteTempFile(const char* pszName, const std::string& strText)
{
    const fs::path path = fs::path(AfxTestTempDir()) / pszName;
    // The temporary stream is closed at the end of the statement, so another process can read the
    // whole file once the path is returned.
    std::ofstream(path, std::ios::binary) << strText;
    return path.string();
}

} // namespace

// The program's scripts against the driver, in real time and on a line that really goes away
// with the unit's process: a pause that outlasts the read's gap, a handshaking unit that
// records the upload, and the exit status that says whether the driver did what the script
// expects.
TEST_F(MagellanTest, TheUnitProgramsScriptsJudgeTheDriverOnARealLine)
{
    // The units here are processes of their own and wait in real time, so the driver must not run
    // on the virtual clock.
    clock.reset();
    const std::string strMemory =
        WriteTempFile("gpsunit-memory.txt", Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,,a") +
                                                Sentence("$PMGNWPL,4740.00000,N,12215.00000,W,10,M,ELM,,b"));
    // The upload below has to give these two sentences to the byte: 47.6666666667 degrees is 47 +
    // 40 / 60, written 4740.00000, and ELM's missing comment is an empty field.
    const std::string strUpload = Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,OAK,gate,a") +
                                  Sentence("$PMGNWPL,4740.00000,N,12215.00000,W,0,M,ELM,,b");
    const std::string strExpectedUpload = WriteTempFile("gpsunit-expected.txt", strUpload);
    enum Work
    {
        kDownload,
        kUpload
    };
    const struct
    {
        const char* pszWhat;
        // The arguments of the unit program. Its faults count sentences from the version as 1, so
        // "close" at 2 lets OAK through before the line goes, which gives one waypoint and then a
        // receive error.
        std::vector<std::string> script;
        Work work;
        int nResult;
        int nWaypoints;
        // 0 means the driver did what the script expects and 1 that it did not. This is apart from
        // the driver's own result: in the second case the download succeeds, but the expected
        // command does not come.
        int nExit;
        const char* pszComplaint;
    } cases[] = {
        {"a download as expected",
         {"memory", strMemory, "expect", "PMGNCMD,VERSION,2", "expect", "PMGNCMD,WAYPOINT"},
         kDownload,
         GPS_OK,
         2,
         0,
         ""},
        {"an expectation the driver does not meet",
         {"memory", strMemory, "expect", "PMGNCMD,ROUTE"},
         kDownload,
         GPS_OK,
         2,
         1,
         "PMGNCMD,ROUTE"},
        {"a sentence split by a pause", {"memory", strMemory, "fault", "split", "2"}, kDownload, GPS_OK, 2, 0, ""},
        {"a sentence too long to be read, at once",
         {"memory", strMemory, "long", "5000", "burst"},
         kDownload,
         GPS_OK,
         2,
         0,
         ""},
        {"the unit goes away", {"memory", strMemory, "fault", "close", "2"}, kDownload, GPS_ERROR_RECEIVE, 1, 0, ""},
        {"an upload to a handshaking unit",
         {"handshaking", "expect", "PMGNCMD,HANDOFF", "expect-record", strExpectedUpload},
         kUpload,
         GPS_OK,
         0,
         0,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CUnitProcess unit(c.script);
        // An empty path means that the program did not start or refused its script; its error
        // output then says why.
        ASSERT_FALSE(unit.Path().empty()) << unit.Errors();
        SetSerialOpenRedirect(AfxUtf8ToString(unit.Path().c_str()));
        // Made after the redirect points at the new unit, and anew for each case, since one of
        // them leaves the driver with a line that has gone away.
        magellan = std::make_unique<CMagellan>(receiver.get());
        int nResult = magellan->GPSBeginTransaction();
        int nWaypoints = 0;
        if (nResult == GPS_OK && c.work == kDownload) {
            nResult = magellan->GPSBeginReceiveWaypoints();
            // Stops at the first error or at the null that ends the list. Waypoints received
            // before an error have been counted by then.
            for (int n = 0; nResult == GPS_OK && n < 10; ++n) {
                CWaypoint* pWaypoint = nullptr;
                nResult = magellan->GPSReceiveWaypoint(&pWaypoint, nullptr, n, 0);
                if (!pWaypoint)
                    break;
                ++nWaypoints;
                delete pWaypoint;
            }
        } else if (nResult == GPS_OK) {
            std::unique_ptr<CWaypoint> pOak(NewWaypoint("OAK", 47.5, -122.25, 10, SymbolOfCode(registry, 'a'), "gate"));
            std::unique_ptr<CWaypoint> pElm(NewWaypoint("ELM", 47.6666666667, -122.25, 0, SymbolOfCode(registry, 'b')));
            nResult = magellan->GPSSendWaypoint(pOak.get(), nullptr, 0, 0);
            if (nResult == GPS_OK)
                nResult = magellan->GPSSendWaypoint(pElm.get(), nullptr, 1, 0);
        }
        // A failed begin leaves no open line, and ending it would be a program error.
        if (magellan->IsPortOpen())
            magellan->GPSEndTransaction();
        SetSerialOpenRedirect(pty.Path());
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(nWaypoints, c.nWaypoints);
        // The unit has to be finished before its complaints are searched: closing its input ends
        // it, and waiting for it makes sure that its error output is complete.
        EXPECT_EQ(unit.Finish(), c.nExit) << unit.Errors();
        EXPECT_NE(unit.Errors().find(c.pszComplaint), std::string::npos) << unit.Errors();
    }
    // A script with an unknown fault is refused before a terminal is offered, so there is no path,
    // and the status is 2 and not the 1 of an unmet expectation.
    CUnitProcess refused({"fault", "nosuch"});
    EXPECT_TRUE(refused.Path().empty());
    EXPECT_EQ(refused.Finish(), 2);
}
