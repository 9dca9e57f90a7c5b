#include "GPSUnit.h"
#include "PseudoTerminal.h"
#include "common/DatumFixtures.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

class SerialLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        ASSERT_TRUE(pty.IsOpen());
        m_previous = SetSerialOpenRedirect(pty.Path());
        receiver =
            std::make_unique<CGPSReceiver>(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        gps = std::make_unique<CGPS>(receiver.get());
    }
    void TearDown() override
    {
        gps.reset();
        SetSerialOpenRedirect(m_previous);
    }

    CPseudoTerminal pty;
    std::unique_ptr<CGPSReceiver> receiver;
    std::unique_ptr<CGPS> gps;

private:
    CString m_previous;
};

} // namespace

TEST_F(SerialLineTest, TheLineIsSetToTheReceiversSpeedAndCarriesBytesBothWays)
{
    for (int nRate : {4800, 76800, 115200}) {
        SCOPED_TRACE(nRate);
        receiver->SetBaudRate(nRate);
        ASSERT_EQ(gps->OpenSerialPort(), GPS_OK) << AfxStringToUtf8(gps->GetErrorDetail());
        EXPECT_TRUE(gps->IsPortOpen());
        EXPECT_EQ(gps->GetSerialPort()->GetBaudRate(), nRate);
        ASSERT_TRUE(gps->WriteToGPS(reinterpret_cast<const BYTE*>("$PMGNCMD,VERSION*0E\r\n"), 21));
        EXPECT_EQ(pty.Received(), "$PMGNCMD,VERSION*0E\r\n");
        // Two bursts inside the pause are one read; the count ends it early.
        pty.Send("$GPGLL,1*");
        pty.Send("00\r\n");
        BYTE buffer[64];
        int nCount = 64;
        EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), nCount), "$GPGLL,1*00\r\n");
        pty.Send("abcdef");
        nCount = 4;
        EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), nCount), "abcd");
        EXPECT_TRUE(gps->CloseSerialPort());
        EXPECT_FALSE(gps->IsPortOpen());
    }
}

TEST_F(SerialLineTest, ASilentUnitGivesNothingAfterTheTimeOut)
{
    ASSERT_EQ(gps->OpenSerialPort(), GPS_OK);
    BYTE buffer[8];
    int nCount = 8;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_OK);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(nCount, 0);
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "EEEEEEEE");
    gps->CloseSerialPort();
    // What waited before the open is purged: the check hears a silent unit.
    pty.Send("$GPGLL");
    EXPECT_EQ(gps->GPSCheckForData(), GPS_OK);
    EXPECT_FALSE(gps->IsPortOpen());
}

// The same waits on a test clock, against a unit at 4800 baud whose answer is split by a
// pause: nothing for the whole time-out, then a read that ends at the gap after the first
// half, then the rest.
TEST_F(SerialLineTest, ReadsWaitOnTheSerialClock)
{
    gpsunit::CVirtualClock clock;
    const std::string strAnswer = gpsunit::Sentence("$PMGNVER,33,4.01,eXplorist 500,,12345");
    gpsunit::Script script = gpsunit::Script::Replies({{0, strAnswer}});
    script.fault = gpsunit::Fault::Split;
    script.nFaultAt = 1;
    gpsunit::CLineUnit unit(pty, script);
    receiver->SetBaudRate(4800);
    ASSERT_EQ(gps->OpenSerialPort(), GPS_OK);
    BYTE buffer[128];
    int nCount = sizeof buffer;
    int64_t nStart = clock.NowMs();
    EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_OK);
    EXPECT_EQ(nCount, 0);
    EXPECT_EQ(clock.NowMs() - nStart, 500);

    ASSERT_TRUE(gps->WriteToGPS(reinterpret_cast<const BYTE*>("$PMGNCMD,VERSION*0E\r\n"), 21));
    const size_t nHalf = strAnswer.size() / 2;
    nStart = clock.NowMs();
    nCount = sizeof buffer;
    EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), nCount), strAnswer.substr(0, nHalf));
    // The question's and the half answer's time on the line, then the gap.
    const int64_t nLineMs = static_cast<int64_t>((21 + nHalf) * 10 * 1000 / 4800);
    EXPECT_GE(clock.NowMs() - nStart, nLineMs + 50);
    EXPECT_LE(clock.NowMs() - nStart, nLineMs + 52);
    nCount = sizeof buffer;
    EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), nCount), strAnswer.substr(nHalf));
    gps->CloseSerialPort();
}

// A host that writes faster than the line: the unit takes each byte only once the line could
// have carried it, so the terminal fills and the writes wait for room, and yet every sentence
// arrives, in no less than the line's own time. On the wall's clock, since the kernel hands
// the room on in a worker of its own; being late can only make the times longer. (A
// pseudo-terminal gives a writer room about a kilobyte at a time, more than the line carries
// within a write's time-out below 20,000 baud.)
TEST_F(SerialLineTest, AHostWritingFasterThanTheLineWaitsForIt)
{
    std::string strUpload;
    for (int i = 0; strUpload.size() < 30'000; ++i)
        strUpload += gpsunit::Sentence("$PMGNWPL,4730.00000,N,12215.00000,W,10,M,WP" + std::to_string(i) + ",,a");
    constexpr int kBaud = 115200;
    gpsunit::CLineUnit unit(pty, gpsunit::Script::Replies({}));
    receiver->SetBaudRate(kBaud);
    ASSERT_EQ(gps->OpenSerialPort(), GPS_OK);
    const double dLineSeconds = static_cast<double>(strUpload.size()) * 10 / kBaud;
    const auto start = std::chrono::steady_clock::now();
    bool bAllWritten = true;
    for (size_t nAt = 0; nAt < strUpload.size();) {
        const size_t nEnd = strUpload.find('\n', nAt) + 1;
        bAllWritten =
            gps->WriteToGPS(reinterpret_cast<const BYTE*>(strUpload.data() + nAt), static_cast<int>(nEnd - nAt)) &&
            bAllWritten;
        nAt = nEnd;
    }
    EXPECT_TRUE(bAllWritten);
    // The writes cannot return before the line has carried what the terminal cannot hold.
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), dLineSeconds / 4);
    unit.Stop();
    std::string strTaken;
    for (const std::string& strLine : unit.Lines())
        strTaken += strLine;
    EXPECT_TRUE(strTaken == strUpload) << strTaken.size() << " of " << strUpload.size() << " bytes";
    const gpsunit::CLineUnit::Stats stats = unit.GetStats();
    EXPECT_EQ(stats.nBytesIn, strUpload.size());
    EXPECT_GE(stats.dInSeconds, dLineSeconds - 0.001);
    gps->CloseSerialPort();
}

TEST_F(SerialLineTest, AHeldPortIsRefusedWithItsPathAndAClosedUnitFailsTheRead)
{
    ASSERT_EQ(gps->OpenSerialPort(), GPS_OK);
    CGPS second(receiver.get());
    EXPECT_EQ(second.OpenSerialPort(), GPS_ERROR_SERIAL_OPEN);
    EXPECT_NE(second.GetErrorDetail().Find(pty.Path()), -1) << AfxStringToUtf8(second.GetErrorDetail());
    EXPECT_EQ(CheckSerialPortAvailable(receiver->GetCOMPort()), 5u);
    const GPSReport report = second.BuildGPSErrorReport(GPS_ERROR_SERIAL_OPEN, 1516);
    EXPECT_NE(report.strMessage.Find(pty.Path()), -1) << AfxStringToUtf8(report.strMessage);

    pty.CloseMaster();
    BYTE buffer[8];
    int nCount = 8;
    EXPECT_EQ(gps->ReadFromGPS(buffer, nCount), GPS_ERROR_RECEIVE);
    EXPECT_EQ(nCount, 0);
}

TEST_F(SerialLineTest, WithoutARedirectAPortBelowOneNeverOpens)
{
    SetSerialOpenRedirect(CString());
    receiver->SetCOMPort(0);
    EXPECT_EQ(gps->OpenSerialPort(), GPS_ERROR_SERIAL_OPEN);
    EXPECT_EQ(AfxStringToUtf8(gps->GetErrorDetail()), "COM0 names no device of this computer.");
    // The redirect reaches even a receiver without a port.
    SetSerialOpenRedirect(pty.Path());
    EXPECT_EQ(gps->OpenSerialPort(), GPS_OK);
}

TEST(PacketLogTest, BytesAreRenderedTwoCharactersEach)
{
    const struct
    {
        std::string bytes;
        const char* pszRendered;
    } cases[] = {
        {"$GPGGA,1", "$_G_P_G_G_A_,_1_"},
        {std::string("\0\r\n \t\xFF", 6), "/0crlfsptbFF"},
        {"a.b-c_d#e*", "a_._b_-_c___d_#_e_*_"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGPS::FormatLogBytes(c.bytes.data(), static_cast<int>(c.bytes.size())), c.pszRendered);
    EXPECT_EQ(CGPS::FormatLogBytes("AB", -1), "A_B_");
    CGPS gps(nullptr);
    gps.SetLogging(1);
    gps.SetLogging(2);
    EXPECT_TRUE(gps.IsLogging());
    gps.SetLogging(0);
    EXPECT_FALSE(gps.IsLogging());
}
