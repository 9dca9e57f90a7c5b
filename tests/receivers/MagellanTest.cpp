#include "receivers/Magellan.h"
#include "PseudoTerminal.h"
#include "common/DatumFixtures.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Sentence(const std::string& strBody)
{
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", CNMEAPacket::ComputeChecksum(strBody.c_str()));
    return strBody + sum;
}

// A unit on the master side of the pseudo-terminal: it records every line it gets and
// answers the n-th line with the script's reply for n (nothing when there is none). It
// stops with the test, whatever the outcome.
class CScriptedUnit
{
public:
    CScriptedUnit(CPseudoTerminal& pty, std::map<int, std::string> replies)
        : m_pty(pty), m_replies(std::move(replies)), m_thread([this] { Run(); })
    {}
    ~CScriptedUnit()
    {
        m_bStop = true;
        m_thread.join();
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }

private:
    void Run()
    {
        std::string strPending;
        while (!m_bStop) {
            const std::string bytes = m_pty.ReceivedWithin(20);
            strPending += bytes;
            for (size_t nEnd; (nEnd = strPending.find("\r\n")) != std::string::npos;) {
                int nIndex = 0;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_lines.push_back(strPending.substr(0, nEnd + 2));
                    nIndex = static_cast<int>(m_lines.size()) - 1;
                }
                strPending.erase(0, nEnd + 2);
                const auto reply = m_replies.find(nIndex);
                if (reply != m_replies.end())
                    m_pty.Send(reply->second);
            }
        }
    }

    CPseudoTerminal& m_pty;
    std::map<int, std::string> m_replies;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

class MagellanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        ASSERT_TRUE(pty.IsOpen());
        m_previous = SetSerialOpenRedirect(pty.Path());
        // Every look at the clock is two seconds later: a wait ends after a few silent reads.
        m_previousClock = CNMEA::SetClock([this] { return m_now += 2; });
        int nModel = -1;
        for (int i = 0; i < GPSModelTable::GetModelCount() && nModel < 0; ++i)
            if (GPSModelTable::GetFamily(i) == GPS_FAMILY_MAGELLAN)
                nModel = i;
        receiver = std::make_unique<CGPSReceiver>(nModel);
        magellan = std::make_unique<CMagellan>(receiver.get());
    }
    void TearDown() override
    {
        magellan.reset();
        CNMEA::SetClock(m_previousClock);
        SetSerialOpenRedirect(m_previous);
    }

    CPseudoTerminal pty;
    std::unique_ptr<CGPSReceiver> receiver;
    std::unique_ptr<CMagellan> magellan;

private:
    CString m_previous;
    CNMEA::Clock m_previousClock;
    time_t m_now = 1000;
};

const std::string kVersion = Sentence("$PMGNCMD,VERSION,2");
const std::string kReply = Sentence("$PMGNVER,33,4.01,eXplorist 500,,12345");
const std::string kAck = Sentence("$PMGNCSM,2D");

} // namespace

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
        magellan = std::make_unique<CMagellan>(receiver.get());
        std::vector<std::string> lines;
        {
            CScriptedUnit unit(pty, c.replies);
            EXPECT_EQ(magellan->GPSBeginTransaction(), c.nResult);
            EXPECT_EQ(magellan->IsPortOpen(), c.nResult == GPS_OK) << "a failed begin leaves no open line";
            lines = unit.Lines();
        }
        EXPECT_EQ(lines, c.sent);
        EXPECT_EQ(magellan->GetProductName(), c.pszProductName);
        if (c.nResult == GPS_OK)
            EXPECT_EQ(magellan->GPSEndTransaction(), GPS_OK);
        EXPECT_EQ(magellan->GPSEndTransaction(), GPS_ERROR_PROGRAM);
        pty.ReceivedWithin(20);
    }
    magellan = std::make_unique<CMagellan>(receiver.get());
    {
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
    EXPECT_EQ(magellan->SendCommand("WAYPOINT", nullptr), GPS_ERROR_PROGRAM);
    {
        CScriptedUnit unit(pty, {{0, kReply}});
        ASSERT_EQ(magellan->GPSBeginTransaction(), GPS_OK);
        EXPECT_EQ(magellan->GPSDelete(3), GPS_ERROR_NO_DATA) << "the unit stays silent";
        EXPECT_EQ(unit.Lines(), (std::vector<std::string>{kVersion, Sentence("$PMGNCMD,DELETE,ALL")}));
    }
    magellan->GPSEndTransaction();
}
