/*
 * Checks reading and writing of NMEA sentences at three levels. First CNMEAPacket alone parses and
 * builds text in memory. Then the CNMEA driver reads from a pseudo terminal: the fixture redirects
 * the serial open to it and opens a transaction, so a test sends raw bytes at one end and takes
 * packets at the other, while a virtual clock makes timeouts pass at once. Last, a simulated unit
 * streams a log written by GPSBabel, and the positions are compared. Expected sentences are mostly
 * made by WithChecksum, and packets are compared through Fields or by building them into text
 * again.
 */
#include "receivers/NMEA.h"
#include "CommandOutput.h"
#include "GPSUnit.h"
#include "PseudoTerminal.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/NMEAPacket.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Completes a body such as "$GPRMC" with star, two upper-case hex digits and CR LF. The sum comes
// from CNMEAPacket::ComputeChecksum, handed the text with its "$", so expected texts follow the
// class's own arithmetic and not a second one.
std::string WithChecksum(const std::string& strBody)
{
    // Star, two digits, CR, LF and the closing zero take 6 of the 8 bytes.
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X\r\n", CNMEAPacket::ComputeChecksum(strBody.c_str()));
    return strBody + sum;
}

std::vector<std::string> Fields(const CNMEAPacket& packet)
{
    std::vector<std::string> fields;
    // The last index is itself a field, hence <=. A packet without fields gives -1, so the loop
    // does not run and the list stays empty.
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
    // Field i holds the number i, so the text of the last field kept shows that the first ones
    // stayed and the later ones were dropped.
    std::string strSixty = "$GPGSV";
    for (int i = 0; i < 60; ++i)
        strSixty += "," + std::to_string(i);
    // Lowers only the letters after the star. The A to F in the body, as in "END", must stay, or
    // the checksum would be wrong for another reason than its case.
    std::string strLowerCase = WithChecksum("$PMGNCMD,END");
    for (char& c : strLowerCase)
        if (c >= 'A' && c <= 'F' && &c > &strLowerCase[strLowerCase.find('*')])
            c = static_cast<char>(c - 'A' + 'a');
    // A sum made of decimal digits alone reads the same in both cases and would prove nothing, so
    // the lower-case check at the end of the test runs only when there is a letter.
    const bool bHasHexLetter = strLowerCase.find_first_of("abcdef", strLowerCase.find('*')) != std::string::npos;
    // The plain type numbers go with the addresses in the rows: 3 for GPGGA, 4 for GPGLL, 6 for
    // GPGSV, and 8 for both GPRMC and GNRMC, since the talker does not count. A proprietary
    // address such as PMGNCSM is matched whole, so two letters more in front make it unknown.
    const struct
    {
        const char* pszWhat;
        std::string input;
        int nResult;
        // Not compared when the result is NMEA_INCOMPLETE; the unknown type there is a filler.
        int nType;
        // An empty list means "not compared" for a refused sentence and for the sixty fields,
        // which have their own check. For a parsed sentence it means that there must be no fields.
        std::vector<std::string> fields;
        // For example "$GPGLL,1" is 8 bytes: with a line feed 9 are used, with "*" and CR LF 11,
        // and with "*4" before the next "$" 10.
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
        {"an unknown type ended by a line feed", "$GPXYZ,t1\n$GPGGA", NMEA_PARSED, kNMEAUnknownType, {"t1"}, 10},
        {"an unknown type with a checksum", WithChecksum("$GPXYZ,t1"), NMEA_REFUSED, kNMEAUnknownType, {"t1"}, -1},
        {"the separator row after a talker", WithChecksum("$GPLAST_NMEA,1"), NMEA_PARSED, 14, {"1"}, -1},
        {"the separator row written whole", WithChecksum("$LAST_NMEA,1"), NMEA_REFUSED, kNMEAUnknownType, {"1"}, -1},
        {"no fields: the * ends the address", WithChecksum("$GPRMC"), NMEA_PARSED, 8, {}, -1},
        {"a whole address without fields", WithChecksum("$PMGNCMD"), NMEA_PARSED, NMEA_PMGNCMD, {}, -1},
        // What follows a checksum cut short, or a line feed alone, is the next sentence's.
        {"a checksum cut short by the line end", "$GPGLL,1*\r\n$GPGGA", NMEA_BAD_CHECKSUM, 4, {"1"}, 11},
        {"a checksum cut short by the next sentence", "$GPGLL,1*4$GPGGA", NMEA_BAD_CHECKSUM, 4, {"1"}, 10},
        {"a line feed alone after the checksum",
         WithChecksum("$GPGLL,1").substr(0, 11) + "\n$GPGGA",
         NMEA_PARSED,
         4,
         {"1"},
         12},
        {"the next sentence right after the checksum",
         WithChecksum("$GPGLL,1").substr(0, 11) + "$GPGGA",
         NMEA_PARSED,
         4,
         {"1"},
         11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CNMEAPacket packet;
        const char* pStart = nullptr;
        // Goes in as the bytes available and comes back as the bytes used, so it must be set again
        // for each call.
        int nLength = static_cast<int>(c.input.size());
        EXPECT_EQ(packet.ParseSentence(false, c.input.c_str(), &pStart, nLength), c.nResult);
        EXPECT_EQ(nLength, c.nUsed < 0 ? static_cast<int>(c.input.size()) : c.nUsed);
        // An unfinished sentence has no type or fields to compare; that no more than the input was
        // counted as used has been checked above.
        if (c.nResult == NMEA_INCOMPLETE)
            continue;
        EXPECT_EQ(packet.GetType(), c.nType);
        if (std::string(c.pszWhat) == "sixty fields") {
            // Fifty fields are kept, 0 to 49. The ten beyond them are dropped without an error:
            // the result is still NMEA_PARSED and the whole input counts as used.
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

TEST(NMEAPacketTest, OverLongAddressesAndFieldsAreTooLongWhereTheyStop)
{
    // One input for each limit: an address of 2000 letters, and a field of 5000 digits after a
    // normal address. The checksum "00" is not reached, because parsing stops earlier with
    // NMEA_TOO_LONG.
    const std::string strAddress = "$" + std::string(2000, 'A') + ",1*00\r\n";
    const std::string strField = "$GPGLL," + std::string(5000, '1') + "*00\r\n";
    for (const std::string& input : {strAddress, strField}) {
        CNMEAPacket packet;
        int nLength = static_cast<int>(input.size());
        EXPECT_EQ(packet.ParseSentence(false, input.c_str(), nullptr, nLength), NMEA_TOO_LONG);
        // The parser must stop inside the input but past its start. With 0 bytes used, a caller
        // that drops what was used and tries again would not get on.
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
    // Setting field 3 alone leaves fields 0 to 2 empty, and they are still written: three bare
    // commas come before ",X", which keeps X at its index.
    sparse.SetField(3, "X");
    EXPECT_EQ(sparse.BuildSentence(), WithChecksum("$PMGNCMD,,,,X"));
    // A field is cut to 80 characters, so 100 letters become 80, and the third argument of
    // SetField cuts "abcdef" to "abc". Indexes outside 0 to 49 return false and add nothing, so
    // the packet ends with two fields.
    CNMEAPacket cut(NMEA_PMGNWPL);
    cut.SetField(0, std::string(100, 'n').c_str());
    cut.SetField(1, "abcdef", 3);
    EXPECT_FALSE(cut.SetField(50, "x"));
    EXPECT_FALSE(cut.SetField(-1, "x"));
    EXPECT_EQ(Fields(cut), (std::vector<std::string>{std::string(80, 'n'), "abc"}));

    const std::string strBuilt = cut.BuildSentence();
    // The way back: parsing the built text must give the same type and fields, and building again
    // the same bytes. The cut made by SetField has already happened, so nothing more is lost here.
    CNMEAPacket read;
    int nLength = static_cast<int>(strBuilt.size());
    ASSERT_EQ(read.ParseSentence(false, strBuilt.c_str(), nullptr, nLength), NMEA_PARSED);
    EXPECT_EQ(read.GetType(), NMEA_PMGNWPL);
    EXPECT_EQ(Fields(read), Fields(cut));
    EXPECT_EQ(read.BuildSentence(), strBuilt);

    // A sentence built without fields reads back as its own type.
    for (int nType : {8, NMEA_PMGNCMD}) {
        const std::string strEmpty = CNMEAPacket(nType).BuildSentence();
        CNMEAPacket empty;
        int nEmpty = static_cast<int>(strEmpty.size());
        EXPECT_EQ(empty.ParseSentence(false, strEmpty.c_str(), nullptr, nEmpty), NMEA_PARSED) << strEmpty;
        EXPECT_EQ(empty.GetType(), nType) << strEmpty;
        // No empty field 0 may appear from the "*" that directly follows the address.
        EXPECT_EQ(empty.GetLastFieldIndex(), -1) << strEmpty;
    }
}

namespace {

// Gives each driver test a fresh terminal, receiver and driver with an open transaction.
class NMEADriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        ASSERT_TRUE(pty.IsOpen());
        // Must come before GPSBeginTransaction, which opens the port: the redirect sends that open
        // to the pseudo terminal. The old value is kept for TearDown.
        m_previous = SetSerialOpenRedirect(pty.Path());
        receiver =
            std::make_unique<CGPSReceiver>(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
        nmea = std::make_unique<CNMEA>(receiver.get());
        ASSERT_EQ(nmea->GPSBeginTransaction(), GPS_OK);
    }
    void TearDown() override
    {
        // The driver goes first, while the receiver it points to and the terminal still exist;
        // then the redirect is put back for the tests that follow.
        nmea.reset();
        SetSerialOpenRedirect(m_previous);
    }
    // Takes one step with GetPacket and returns the packet as text, or an empty string when none
    // came. As the text is built anew, it equals what was sent for sentences in the form
    // WithChecksum writes.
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
    // Declared before nmea, which holds a raw pointer to it: members are destroyed in reverse
    // order, so the receiver outlives the driver.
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
    // Both sentences go out in one write, so a single read may bring them together; each call must
    // still hand out one.
    pty.Send(strFirst + strSecond);
    int nResult = -1;
    EXPECT_EQ(Next(&nResult), strFirst);
    EXPECT_EQ(nResult, GPS_OK);
    EXPECT_EQ(nmea->GetBufferedLength(), static_cast<int>(strSecond.size())) << "the second waits in the buffer";
    EXPECT_EQ(Next(&nResult), strSecond);

    // A sentence whose end has not come yet stays for the next call.
    const std::string strSplit = WithChecksum("$PMGNWPL,4917.2,N");
    // The first 8 bytes are exactly "$PMGNWPL", so the cut falls between the address and its first
    // comma.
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
    // The unknown sentence ends its call with an error but takes only its own bytes: the next call
    // finds strFirst whole, which is type 4.
    pty.Send(WithChecksum("$GPXYZ,1") + strFirst);
    EXPECT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_ERROR_NMEA_DATA);
    EXPECT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_OK);
    ASSERT_TRUE(pPacket);
    EXPECT_EQ(pPacket->GetType(), 4);

    // The good sentences only: strFirst, strSecond, strSplit and strFirst again. Neither the bad
    // checksum nor the unknown type is entered.
    EXPECT_EQ(nmea->GetReceivedList().GetCount(), 4);
    CNMEAPacket request(NMEA_PMGNCMD);
    request.SetField(0, "VERSION");
    EXPECT_EQ(nmea->SendPacket(request), GPS_OK);
    EXPECT_EQ(pty.Received(), WithChecksum("$PMGNCMD,VERSION"));
    EXPECT_EQ(nmea->GetSentList().GetCount(), 1);
    EXPECT_EQ(nmea->GPSEndTransaction(), GPS_OK);
    // Ending the transaction empties the list of sent sentences, so its count has to be read
    // before that.
    EXPECT_EQ(nmea->GetSentList().GetCount(), 0);
    EXPECT_EQ(nmea->GPSEndTransaction(), GPS_ERROR_PROGRAM) << "the port is closed";
}

TEST_F(NMEADriverTest, TheFirstTwentySentencesOfAConnectionAreLoggedWhole)
{
    // The log belongs to the whole process and an earlier test may have opened it, so it is opened
    // only when there is no path yet.
    if (GetMessageLogPath().IsEmpty())
        OpenMessageLog(u"Quorvel");
    const std::string strPath = AfxStringToUtf8(GetMessageLogPath());
    // Counts the places where "Good: " stands directly before the mark. One that follows "Msg: "
    // adds 100 instead of 1, so a single line of that form spoils the expected count. The test for
    // at < 5 keeps at - 5 from wrapping below zero.
    auto goodLines = [&strPath](const std::string& strMark) {
        std::ifstream log(strPath, std::ios::binary);
        std::string strLog((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        // The log is UTF-16: its ASCII text without the high bytes.
        strLog.erase(std::remove(strLog.begin(), strLog.end(), '\0'), strLog.end());
        int nCount = 0;
        for (size_t at = 0; (at = strLog.find("Good: " + strMark, at)) != std::string::npos; ++at)
            nCount += at < 5 || strLog.compare(at - 5, 5, "Msg: ") != 0 ? 1 : 100;
        return nCount;
    };
    std::string strStream;
    // Five sentences more than the twenty that are logged, each with its number in the text, so
    // the log shows which ones were written.
    for (int i = 0; i < 25; ++i)
        strStream += WithChecksum("$GPGGA,LOGGED" + std::to_string(i));
    pty.Send(strStream);
    int nResult = -1;
    for (int i = 0; i < 25; ++i) {
        Next(&nResult);
        ASSERT_EQ(nResult, GPS_OK) << i;
    }
    EXPECT_EQ(goodLines("$GPGGA,LOGGED"), 20) << "the text alone, no value line";
    // Numbers start at 0, so 19 is the twentieth sentence and 20 the first one left out. The star
    // closes the number; without it a mark ending in "LOGGED1" would also match 10 to 19.
    EXPECT_EQ(goodLines("$GPGGA,LOGGED19*"), 1);
    EXPECT_EQ(goodLines("$GPGGA,LOGGED20*"), 0);
}

TEST_F(NMEADriverTest, AFullBufferWithoutASentenceKeepsOnlyItsLastStart)
{
    // 3000 bytes without a "$", then a 13 byte start and 1200 digits: 4213 bytes, more than the
    // buffer takes. The digits alone are below the limit for a field, so the start remains
    // readable once the bytes before it are dropped.
    pty.Send(std::string(3000, 'x') + "$GPGLL,1,2,3," + std::string(1200, '9'));
    int nResult = -1;
    // One read need not bring all the bytes, so up to three calls are made, ending early if the
    // buffer stands full.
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

// A sentence too long to be read is told once, by what made it so, and passed over up to its
// line end or the next sentence's start, however it came; the sentence after it is read.
TEST_F(NMEADriverTest, ASentenceTooLongToBeReadIsToldOnceAndTheNextIsRead)
{
    const std::string kNext = WithChecksum("$GPGGA,1,,3");
    // The rows reach different limits. Two fields of 3000 pass the field limit of 3999 each, but
    // with address, comma and line end make 6013 bytes, over 4096. One field of 4500 breaks the
    // field limit first, and an address of 2000 letters leaves no name to put in brackets.
    const struct
    {
        const char* pszWhat;
        std::string strSent;
        const char* pszTold;
        bool bNextRead; // else the wait ends on the rest still to come
    } cases[] = {
        {"longer than the buffer",
         WithChecksum("$GPGLL," + std::string(3000, '1') + "," + std::string(3000, '2')) + kNext,
         "Your GPS sent a sentence too long to be read (GPGLL): more than 4096 bytes.", true},
        {"a field too long", WithChecksum("$GPGLL,1," + std::string(4500, '1')) + kNext,
         "Your GPS sent a sentence too long to be read (GPGLL): a field of more than 3999 bytes.", true},
        {"an address too long", WithChecksum("$" + std::string(2000, 'A') + ",1") + kNext,
         "Your GPS sent a sentence too long to be read: an address of more than 1007 bytes.", true},
        {"its rest runs into the next sentence",
         "$GPGLL," + std::string(3000, '1') + "," + std::string(3000, '2') + kNext,
         "Your GPS sent a sentence too long to be read (GPGLL): more than 4096 bytes.", true},
        {"its end never comes",
         "$GPGLL," + std::string(3000, '1') + "," + std::string(3000, '2') + "," + std::string(3000, '3'),
         "Your GPS sent a sentence too long to be read (GPGLL): more than 4096 bytes.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // SetUp has already begun a transaction, so in the first round this is a second begin,
        // which must also give GPS_OK. Later rounds open the port again after the end below.
        ASSERT_EQ(nmea->GPSBeginTransaction(), GPS_OK);
        // The count is compared as a difference, so the check holds whatever earlier rounds left
        // in it.
        const int nLongBefore = nmea->GetLongSentenceCount();
        pty.Send(c.strSent);
        std::unique_ptr<CNMEAPacket> pPacket;
        EXPECT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_ERROR_NOT_UNDERSTOOD);
        EXPECT_EQ(U8(nmea->GetErrorDetail()), c.pszTold);
        // The second call passes over the rest of the long sentence. It stops at a line end or at
        // the next "$" and then returns kNext; with neither, the time runs out and the same text
        // comes back with a remark added.
        const int nResult = nmea->GetPacketOrTimeout(pPacket, 2);
        if (c.bNextRead) {
            EXPECT_EQ(nResult, GPS_OK);
            EXPECT_EQ(pPacket ? pPacket->BuildSentence() : std::string(), kNext);
        } else {
            EXPECT_EQ(nResult, GPS_ERROR_NOT_UNDERSTOOD);
            EXPECT_EQ(U8(nmea->GetErrorDetail()), std::string(c.pszTold) + " Its end did not come.");
        }
        // In the last row the error is returned twice, but it is one sentence and counts once.
        EXPECT_EQ(nmea->GetLongSentenceCount(), nLongBefore + 1) << "told once";
        EXPECT_EQ(nmea->GPSEndTransaction(), GPS_OK);
    }
}

// A sentence whose checksum or line end is cut short takes none of the next sentence's bytes.
TEST_F(NMEADriverTest, ASentenceCutShortAfterItsStarLeavesTheNextWhole)
{
    const std::string kNext = WithChecksum("$GPGGA,1,,3");
    const struct
    {
        const char* pszWhat;
        std::string strSent;
        // With 0 the shortened sentence is still good, because both its digits came, and it is
        // handed out before kNext. With 1 it is dropped.
        int nBadChecksums;
    } cases[] = {
        {"ended at its star", "$PMGNCMD,END,N,*\r\n", 1},
        {"one digit", "$GPGLL,1*4\r\n", 1},
        {"the next sentence at its star", "$GPGLL,1*", 1},
        {"the next sentence after its checksum", WithChecksum("$GPGLL,1").substr(0, 11), 0},
        {"a line feed alone", WithChecksum("$GPGLL,1").substr(0, 11) + "\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_EQ(nmea->GPSBeginTransaction(), GPS_OK);
        pty.Send(c.strSent + kNext);
        std::unique_ptr<CNMEAPacket> pPacket;
        if (c.nBadChecksums == 0) {
            ASSERT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_OK);
            EXPECT_EQ(pPacket->GetType(), 4);
        }
        // In the rows with a bad checksum this is the first call: it drops the broken sentence and
        // goes on to kNext without returning in between.
        ASSERT_EQ(nmea->GetPacketOrTimeout(pPacket, 2), GPS_OK);
        EXPECT_EQ(pPacket->BuildSentence(), kNext);
        EXPECT_EQ(nmea->GetBufferedLength(), 0);
        // Compared as a plain number, since beginning a transaction after an end sets the count
        // back to 0.
        EXPECT_EQ(nmea->GetBadChecksumCount(), c.nBadChecksums);
        EXPECT_EQ(nmea->GPSEndTransaction(), GPS_OK);
    }
}

TEST_F(NMEADriverTest, ATooLongSentenceIsNotSent)
{
    CNMEAPacket packet(NMEA_PMGNWPL);
    // Each field is 40 letters, below the 80 at which SetField cuts, so it is the whole sentence
    // of 423 bytes that is too long. SendPacket refuses it and does not enter it in the sent list.
    for (int i = 0; i < 10; ++i)
        packet.SetField(i, std::string(40, 'a').c_str());
    EXPECT_EQ(nmea->SendPacket(packet), GPS_ERROR_SEND);
    EXPECT_EQ(nmea->GetSentList().GetCount(), 0);
}

TEST_F(NMEADriverTest, ANewConnectionStartsWithNothingTheLastOneLeft)
{
    const std::string strFirst = WithChecksum("$GPGLL,4916.45,N,12311.12,W");
    // Leaves something of each kind behind: two good sentences, one with a bad checksum that
    // raises the count, and a start whose end does not come before the port is closed.
    pty.Send(strFirst + WithChecksum("$GPGGA,1,,3") + "$GPGLL,1*00\r\n" + "$PMGNWPL,49");
    int nResult = -1;
    EXPECT_EQ(Next(&nResult), strFirst);
    EXPECT_EQ(Next(&nResult), WithChecksum("$GPGGA,1,,3"));
    // GetPacket returns without a packet for a bad checksum, unlike GetPacketOrTimeout, which goes
    // on reading.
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

namespace {

std::string Output(const std::string& strCommand)
{
    // Error output is dropped so that only what the command prints as its result is searched or
    // parsed.
    return CommandOutput(strCommand + " 2>/dev/null");
}

// "47.50000 -122.25000" of a position in the sentences' ddmm.mmm form.
std::string Position(const std::string& strLat, const std::string& strNS, const std::string& strLon,
                     const std::string& strEW)
{
    // The first digits are whole degrees and the rest minutes: "4730.000" with 2 gives 47 + 30/60
    // = 47.5, and "12215.000" with 3 gives 122 + 15/60 = 122.25. South and west then turn the
    // sign.
    auto degrees = [](const std::string& strValue, int nDegreeDigits) {
        return std::atof(strValue.substr(0, static_cast<size_t>(nDegreeDigits)).c_str()) +
               std::atof(strValue.substr(static_cast<size_t>(nDegreeDigits)).c_str()) / 60;
    };
    char sz[64];
    std::snprintf(sz, sizeof sz, "%.5f %.5f", degrees(strLat, 2) * (strNS == "S" ? -1 : 1),
                  degrees(strLon, 3) * (strEW == "W" ? -1 : 1));
    return sz;
}

} // namespace

// A unit streaming a log GPSBabel wrote: the driver reads every sentence in turn with result
// 0 and the positions GPSBabel wrote, and GPSBabel itself takes one of them from the stream.
TEST(NMEAStreamTest, AStreamingUnitsLogReadsSentenceBySentenceWithGPSBabelsPositions)
{
    // The capital letters matter: a shell's message that "gpsbabel" was not found does not match,
    // and the test is skipped.
    if (Output("gpsbabel -V").find("GPSBabel") == std::string::npos)
        GTEST_SKIP() << "gpsbabel is not installed (tools/install-deps.sh installs it)";
    AfxTestEnsureDatumTable();
    namespace fs = std::filesystem;
    const fs::path gpx = fs::path(AfxTestTempDir()) / "stream.gpx";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // GPSBabel opens the file.
    std::ofstream(gpx) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>Walk</name><trkseg>"
                          "<trkpt lat=\"47.5\" lon=\"-122.25\"><ele>10</ele><time>2024-05-01T10:00:00Z</time>"
                          "<fix>3d</fix><sat>8</sat></trkpt>"
                          "<trkpt lat=\"47.501\" lon=\"-122.251\"><ele>11</ele><time>2024-05-01T10:00:10Z</time>"
                          "<fix>3d</fix><sat>8</sat></trkpt>"
                          "<trkpt lat=\"-33.9\" lon=\"18.4\"><ele>12</ele><time>2024-05-01T10:00:20Z</time>"
                          "<fix>3d</fix><sat>8</sat></trkpt></trkseg></trk></gpx>\n";
    gpsunit::Script script;
    script.bNMEA = true;
    script.strLog = Output("gpsbabel -t -i gpx -f '" + gpx.string() + "' -o nmea -F -");
    std::vector<std::string> logLines;
    for (size_t at = 0, end; (end = script.strLog.find('\n', at)) != std::string::npos; at = end + 1)
        logLines.push_back(script.strLog.substr(at, end - at));
    // Also guards the loop below, which takes i modulo the number of lines and could not do so
    // with an empty log.
    ASSERT_GE(logLines.size(), 6u) << script.strLog;
    const std::vector<std::string> kPositions = {"47.50000 -122.25000", "47.50100 -122.25100", "-33.90000 18.40000"};

    CGPSReceiver receiver(GPSModelTable::FindModelByName(_T("Windows Generic NMEA GPS Receiver")));
    {
        // The virtual clock lives in this block only, because GPSBabel, run after it, is a process
        // of its own and waits in real time.
        gpsunit::CVirtualClock clock;
        gpsunit::CLineUnit unit(script);
        const CString strPrevious = SetSerialOpenRedirect(AfxUtf8ToString(unit.SlavePath().c_str()));
        CNMEA nmea(&receiver);
        ASSERT_EQ(nmea.GPSBeginTransaction(), GPS_OK);
        std::vector<std::string> positions;
        // Once round the log and into its second round.
        for (size_t i = 0; i < logLines.size() + 2; ++i) {
            SCOPED_TRACE(logLines[i % logLines.size()]);
            std::unique_ptr<CNMEAPacket> pPacket;
            ASSERT_EQ(nmea.GetPacketOrTimeout(pPacket, 2), GPS_OK);
            ASSERT_TRUE(pPacket);
            EXPECT_EQ(AfxStringToUtf8(nmea.GetReceivedList().GetTail()), logLines[i % logLines.size()] + "\r\n")
                << "sent as the log has it, ended by CR LF";
            const std::vector<std::string> fields = Fields(*pPacket);
            // Positions are taken from the RMC sentences alone and from the first round alone;
            // otherwise each point could be listed more than once. Fields 2 to 5 are latitude, N
            // or S, longitude and E or W, hence at least six fields.
            if (logLines[i % logLines.size()].rfind("$GPRMC", 0) == 0 && i < logLines.size()) {
                ASSERT_GE(fields.size(), 6u);
                positions.push_back(Position(fields[2], fields[3], fields[4], fields[5]));
            }
        }
        EXPECT_EQ(positions, kPositions);
        EXPECT_EQ(nmea.GPSEndTransaction(), GPS_OK);
        SetSerialOpenRedirect(strPrevious);
    }

    // GPSBabel waits in real time: so does this unit.
    gpsunit::CLineUnit unit(script);
    // The limit of 60 seconds ends GPSBabel if no position arrives, so the test fails instead of
    // hanging.
    const std::string strGPX = Output("timeout 60 gpsbabel -i nmea,get_posn -f " + unit.SlavePath() + " -o gpx -F -");
    const size_t nAt = strGPX.find("<wpt lat=\"");
    ASSERT_NE(nAt, std::string::npos) << strGPX;
    char sz[64];
    // The offsets 10 and 5 are the lengths of the two searched texts, up to and including the
    // opening quote; atof stops at the closing one.
    std::snprintf(sz, sizeof sz, "%.5f %.5f", std::atof(strGPX.c_str() + nAt + 10),
                  std::atof(strGPX.c_str() + strGPX.find("lon=\"", nAt) + 5));
    // Which point GPSBabel catches depends on when it starts to read the stream, so any of the
    // three is right.
    EXPECT_NE(std::find(kPositions.begin(), kPositions.end(), sz), kPositions.end()) << sz;
}
