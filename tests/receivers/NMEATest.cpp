#include "receivers/NMEA.h"
#include "GPSUnit.h"
#include "PseudoTerminal.h"
#include "common/DatumFixtures.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/NMEAPacket.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string WithChecksum(const std::string& strBody)
{
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", CNMEAPacket::ComputeChecksum(strBody.c_str()));
    return strBody + sum;
}

std::vector<std::string> Fields(const CNMEAPacket& packet)
{
    std::vector<std::string> fields;
    for (int i = 0; i <= packet.GetLastFieldIndex(); ++i) {
        std::string strField;
        packet.GetField(i, strField);
        fields.push_back(strField);
    }
    return fields;
}

} // namespace

TEST(NMEAPacketTest, SentencesParseIntoTheirTypeAndFields)
{
    std::string strSixty = "$GPGSV";
    for (int i = 0; i < 60; ++i)
        strSixty += "," + std::to_string(i);
    std::string strLowerCase = WithChecksum("$PMGNCMD,END");
    for (char& c : strLowerCase)
        if (c >= 'A' && c <= 'F' && &c > &strLowerCase[strLowerCase.find('*')])
            c = static_cast<char>(c - 'A' + 'a');
    const bool bHasHexLetter = strLowerCase.find_first_of("abcdef", strLowerCase.find('*')) != std::string::npos;
    const struct
    {
        const char* pszWhat;
        std::string input;
        int nResult;
        int nType;
        std::vector<std::string> fields;
        int nUsed; // -1: the whole input
    } cases[] = {
        {"an empty field", WithChecksum("$GPGGA,1,,3"), NMEA_PARSED, 3, {"1", "", "3"}, -1},
        {"any talker", WithChecksum("$GNRMC,A"), NMEA_PARSED, 8, {"A"}, -1},
        {"an address written whole", WithChecksum("$PMGNCSM,1F"), NMEA_PARSED, NMEA_PMGNCSM, {"1F"}, -1},
        {"a longer proprietary address", WithChecksum("$XXPMGNCSM,1F"), NMEA_REFUSED, kNMEAUnknownType, {"1F"}, -1},
        {"sixty fields", WithChecksum(strSixty), NMEA_PARSED, 6, {}, -1},
        {"bytes before the $", "abc" + WithChecksum("$GPGLL,1"), NMEA_PARSED, 4, {"1"}, -1},
        {"a wrong checksum", "$GPGLL,1*00\r\n", NMEA_BAD_CHECKSUM, 4, {"1"}, -1},
        {"cut before its line end", WithChecksum("$GPGLL,1").substr(0, 10), NMEA_INCOMPLETE, kNMEAUnknownType, {}, 10},
        {"cut in a field", "$GPGLL,12", NMEA_INCOMPLETE, kNMEAUnknownType, {}, 9},
        // Without a checksum the line feed ends it, and the next "$" stays for the next call.
        {"ended by a line feed", "$GPGLL,1\n$GPGGA", NMEA_PARSED, 4, {"1"}, 9},
        {"an address ended by a line feed", "$GPGLL\n$GPGGA,1", NMEA_REFUSED, kNMEAUnknownType, {}, 7},
        {"an unknown type ended by a line feed", "$GPXYZ,t1\n$GPGGA", NMEA_REFUSED, kNMEAUnknownType, {"t1"}, 10},
        {"the separator row", WithChecksum("$GPLAST_NMEA,1"), NMEA_REFUSED, kNMEAUnknownType, {"1"}, -1},
        {"no fields", WithChecksum("$GPRMC"), NMEA_PARSED, 8, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CNMEAPacket packet;
        const char* pStart = nullptr;
        int nLength = static_cast<int>(c.input.size());
        EXPECT_EQ(packet.ParseSentence(false, c.input.c_str(), &pStart, nLength), c.nResult);
        EXPECT_EQ(nLength, c.nUsed < 0 ? static_cast<int>(c.input.size()) : c.nUsed);
        if (c.nResult == NMEA_INCOMPLETE)
            continue;
        EXPECT_EQ(packet.GetType(), c.nType);
        if (std::string(c.pszWhat) == "sixty fields") {
            EXPECT_EQ(packet.GetLastFieldIndex(), 49);
            std::string strLast;
            packet.GetField(49, strLast);
            EXPECT_EQ(strLast, "49");
        } else if (c.nResult != NMEA_REFUSED || !c.fields.empty()) {
            EXPECT_EQ(Fields(packet), c.fields);
        }
    }
    if (bHasHexLetter) {
        CNMEAPacket packet;
        int nLength = static_cast<int>(strLowerCase.size());
        EXPECT_EQ(packet.ParseSentence(false, strLowerCase.c_str(), nullptr, nLength), NMEA_BAD_CHECKSUM)
            << "lower-case digits";
    }
}

TEST(NMEAPacketTest, OverLongAddressesAndFieldsAreRefusedWhereTheyStop)
{
    const std::string strAddress = "$" + std::string(2000, 'A') + ",1*00\r\n";
    const std::string strField = "$GPGLL," + std::string(5000, '1') + "*00\r\n";
    for (const std::string& input : {strAddress, strField}) {
        CNMEAPacket packet;
        int nLength = static_cast<int>(input.size());
        EXPECT_EQ(packet.ParseSentence(false, input.c_str(), nullptr, nLength), NMEA_REFUSED);
        EXPECT_GT(nLength, 0);
        EXPECT_LT(nLength, static_cast<int>(input.size()));
    }
}

TEST(NMEAPacketTest, SentencesAreBuiltWithTheirChecksumAndRoundTrip)
{
    CNMEAPacket version(NMEA_PMGNVER);
    version.SetField(0, "2");
    EXPECT_EQ(version.BuildSentence(), WithChecksum("$PMGNVER,2"));
    EXPECT_EQ(CNMEAPacket(8).BuildSentence(), WithChecksum("$GPRMC"));
    CNMEAPacket sparse(NMEA_PMGNCMD);
    sparse.SetField(3, "X");
    EXPECT_EQ(sparse.BuildSentence(), WithChecksum("$PMGNCMD,,,,X"));
    CNMEAPacket cut(NMEA_PMGNWPL);
    cut.SetField(0, std::string(100, 'n').c_str());
    cut.SetField(1, "abcdef", 3);
    EXPECT_FALSE(cut.SetField(50, "x"));
    EXPECT_FALSE(cut.SetField(-1, "x"));
    EXPECT_EQ(Fields(cut), (std::vector<std::string>{std::string(80, 'n'), "abc"}));

    const std::string strBuilt = cut.BuildSentence();
    CNMEAPacket read;
    int nLength = static_cast<int>(strBuilt.size());
    ASSERT_EQ(read.ParseSentence(false, strBuilt.c_str(), nullptr, nLength), NMEA_PARSED);
    EXPECT_EQ(read.GetType(), NMEA_PMGNWPL);
    EXPECT_EQ(Fields(read), Fields(cut));
    EXPECT_EQ(read.BuildSentence(), strBuilt);
}

namespace {

class NMEADriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        ASSERT_TRUE(pty.IsOpen());
        m_previous = SetSerialOpenRedirect(pty.Path());
        receiver =
            std::make_unique<CGPSReceiver>(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        nmea = std::make_unique<CNMEA>(receiver.get());
        ASSERT_EQ(nmea->GPSBeginTransaction(), GPS_OK);
    }
    void TearDown() override
    {
        nmea.reset();
        SetSerialOpenRedirect(m_previous);
    }
    std::string Next(int* pResult = nullptr)
    {
        std::unique_ptr<CNMEAPacket> pPacket;
        const int nResult = nmea->GetPacket(pPacket);
        if (pResult)
            *pResult = nResult;
        return pPacket ? pPacket->BuildSentence() : std::string();
    }

    CPseudoTerminal pty;
    // The serial waits' time: a read finding nothing gives up at once.
    gpsunit::CVirtualClock clock;
    std::unique_ptr<CGPSReceiver> receiver;
    std::unique_ptr<CNMEA> nmea;

private:
    CString m_previous;
};

} // namespace

TEST_F(NMEADriverTest, SentencesComeOneACallWhateverTheReadsBrought)
{
    const std::string strFirst = WithChecksum("$GPGLL,4916.45,N,12311.12,W");
    const std::string strSecond = WithChecksum("$GPGGA,1,,3");
    pty.Send(strFirst + strSecond);
    int nResult = -1;
    EXPECT_EQ(Next(&nResult), strFirst);
    EXPECT_EQ(nResult, GPS_OK);
    EXPECT_EQ(nmea->GetBufferedLength(), static_cast<int>(strSecond.size())) << "the second waits in the buffer";
    EXPECT_EQ(Next(&nResult), strSecond);

    // A sentence whose end has not come yet stays for the next call.
    const std::string strSplit = WithChecksum("$PMGNWPL,4917.2,N");
    pty.Send(strSplit.substr(0, 8));
    EXPECT_EQ(Next(&nResult), "");
    EXPECT_EQ(nResult, GPS_ERROR_NO_DATA);
    pty.Send(strSplit.substr(8));
    EXPECT_EQ(Next(&nResult), strSplit);

    // A bad checksum is dropped and reading goes on until the time is up; an unknown type is
    // told at once.
    pty.Send("$GPGLL,1*00\r\n");
    std::unique_ptr<CNMEAPacket> pPacket;
    EXPECT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_ERROR_NO_DATA);
    EXPECT_EQ(nmea->GetBufferedLength(), 0);
    pty.Send(WithChecksum("$GPXYZ,1") + strFirst);
    EXPECT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_ERROR_NMEA_DATA);
    EXPECT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_OK);
    ASSERT_TRUE(pPacket);
    EXPECT_EQ(pPacket->GetType(), 4);

    EXPECT_EQ(nmea->GetReceivedList().GetCount(), 4);
    CNMEAPacket request(NMEA_PMGNCMD);
    request.SetField(0, "VERSION");
    EXPECT_EQ(nmea->SendPacket(request), GPS_OK);
    EXPECT_EQ(pty.Received(), WithChecksum("$PMGNCMD,VERSION"));
    EXPECT_EQ(nmea->GetSentList().GetCount(), 1);
    EXPECT_EQ(nmea->GPSEndTransaction(), GPS_OK);
    EXPECT_EQ(nmea->GetSentList().GetCount(), 0);
    EXPECT_EQ(nmea->GPSEndTransaction(), GPS_ERROR_PROGRAM) << "the port is closed";
}

TEST_F(NMEADriverTest, AFullBufferWithoutASentenceKeepsOnlyItsLastStart)
{
    pty.Send(std::string(3000, 'x') + "$GPGLL,1,2,3," + std::string(1200, '9'));
    int nResult = -1;
    for (int i = 0; i < 3 && nmea->GetBufferedLength() < kNMEABufferSize; ++i)
        Next(&nResult);
    EXPECT_EQ(nResult, GPS_ERROR_NO_DATA);
    EXPECT_LT(nmea->GetBufferedLength(), kNMEABufferSize);
    const std::string strEnd = std::string(100, '9') + "\r\n";
    pty.Send(strEnd);
    Next(&nResult);
    // The kept start now ends at the line feed: a sentence without checksum.
    EXPECT_EQ(nResult, GPS_OK);
}

TEST_F(NMEADriverTest, ATooLongSentenceIsNotSent)
{
    CNMEAPacket packet(NMEA_PMGNWPL);
    for (int i = 0; i < 10; ++i)
        packet.SetField(i, std::string(40, 'a').c_str());
    EXPECT_EQ(nmea->SendPacket(packet), GPS_ERROR_SEND);
    EXPECT_EQ(nmea->GetSentList().GetCount(), 0);
}

TEST_F(NMEADriverTest, ANewConnectionStartsWithNothingTheLastOneLeft)
{
    const std::string strFirst = WithChecksum("$GPGLL,4916.45,N,12311.12,W");
    pty.Send(strFirst + WithChecksum("$GPGGA,1,,3") + "$GPGLL,1*00\r\n" + "$PMGNWPL,49");
    int nResult = -1;
    EXPECT_EQ(Next(&nResult), strFirst);
    EXPECT_EQ(Next(&nResult), WithChecksum("$GPGGA,1,,3"));
    EXPECT_EQ(Next(&nResult), "") << "the bad checksum";
    EXPECT_EQ(nmea->GetBadChecksumCount(), 1);
    ASSERT_EQ(nmea->GPSEndTransaction(), GPS_OK);
    ASSERT_EQ(nmea->GPSBeginTransaction(), GPS_OK);
    EXPECT_EQ(nmea->GetBufferedLength(), 0);
    EXPECT_EQ(nmea->GetBadChecksumCount(), 0);
    const std::string strNext = WithChecksum("$GPGGA,2,,4");
    pty.Send(strNext);
    EXPECT_EQ(Next(&nResult), strNext) << "not joined to the end of the last connection";
    EXPECT_EQ(nResult, GPS_OK);
}
