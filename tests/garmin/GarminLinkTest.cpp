/*
 * Checks the lowest layer of the Garmin driver: how packets are framed as bytes, and how the
 * serial link copes with damaged, late or missing replies. The GarminFrames tests call the frame
 * builder and parser directly. The GarminLinkTest tests open the driver on a pseudo-terminal and
 * play the unit by hand, sending bytes with pty.Send and comparing what the driver wrote. Replies
 * are mostly queued before the driver is called, because the call blocks the test's own thread
 * until it has an answer or gives up.
 */
#include "GarminFixture.h"
#include "receivers/PseudoTerminal.h"

#include <chrono>
#include <thread>

namespace {

// The string is built from a byte range and not from a C string, so zero bytes such as the high
// byte of an acknowledged id stay in it.
std::string Frame(int nId, const std::vector<BYTE>& data)
{
    const std::vector<BYTE> frame = BuildGarminSerialFrame(nId, data.data(), static_cast<int>(data.size()));
    return std::string(frame.begin(), frame.end());
}

std::string HexText(const std::string& strHex)
{
    const std::vector<BYTE> bytes = Hex(strHex);
    return std::string(bytes.begin(), bytes.end());
}

class GarminLinkTest : public GarminFixture
{
protected:
    // The base SetUp runs first because it saves the redirect that OnSerial then changes; its
    // TearDown puts that one back.
    void SetUp() override
    {
        GarminFixture::SetUp();
        ASSERT_TRUE(pty.IsOpen());
        ASSERT_EQ(OnSerial(U8(pty.Path())).OpenSerialPort(), GPS_OK);
    }
    CPseudoTerminal pty;
};

} // namespace

TEST(GarminFrames, SerialAndUsbFramesAreTheBytesOfTheProtocol)
{
    // The checksum is the two's complement of the low byte of id, size and data summed. For the
    // ACK row, 06 + 02 + FF + 00 is 0x107, whose low byte 07 gives F9. A size, data or checksum
    // byte of 0x10 is doubled, so that a lone DLE can only belong to the framing. USB frames carry
    // no checksum: the packet type comes first, the id at byte 4 and the size at byte 8, low byte
    // first.
    std::vector<BYTE> sixteen(16, 0x41);
    // A checksum of 16: id 0x20, size 1, data 0xD0 sums to 0xF1, whose complement is 0x0F; 0xCF gives 0x10.
    const struct
    {
        const char* pszWhat;
        std::vector<BYTE> frame;
        const char* pszBytes;
    } cases[] = {
        {"product request", BuildGarminSerialFrame(254, nullptr, 0), "10 FE 00 02 10 03"},
        {"ACK of product data", BuildGarminSerialFrame(6, Hex("FF 00").data(), 2), "10 06 02 FF 00 F9 10 03"},
        {"records(1)", BuildGarminSerialFrame(27, Hex("01 00").data(), 2), "10 1B 02 01 00 E2 10 03"},
        {"a size of 16", BuildGarminSerialFrame(35, sixteen.data(), 16),
         "10 23 10 10 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 BD 10 03"},
        {"DLE in the data", BuildGarminSerialFrame(34, Hex("10 01").data(), 2), "10 22 02 10 10 01 CB 10 03"},
        {"a checksum of 16", BuildGarminSerialFrame(32, Hex("CF").data(), 1), "10 20 01 CF 10 10 10 03"},
        {"USB start session", BuildGarminUsbFrame(0, kGarminPidStartSession, nullptr, 0),
         "00 00 00 00 05 00 00 00 00 00 00 00"},
        {"USB application packet", BuildGarminUsbFrame(20, 254, nullptr, 0), "14 00 00 00 FE 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexOf(c.frame), c.pszBytes) << c.pszWhat;
    EXPECT_TRUE(BuildGarminSerialFrame(35, sixteen.data(), 256).empty()) << "no size byte holds 256";
}

TEST(GarminFrames, ParsingTellsCompleteIncompleteAndBadFramesApart)
{
    // The good frame is 10 22 02 10 10 01 CB 10 03. Its first four bytes end after one DLE, and
    // only the next byte could tell a doubled DLE from the end of the frame, so the parser has to
    // ask for more.
    const std::vector<BYTE> good = BuildGarminSerialFrame(34, Hex("10 01").data(), 2);
    const struct
    {
        const char* pszWhat;
        std::vector<BYTE> bytes;
        GarminParse expected;
        int nId;
        bool bChecksumOk;
    } cases[] = {
        {"a whole frame", good, GarminParse::Complete, 34, true},
        {"cut in a doubled DLE", std::vector<BYTE>(good.begin(), good.begin() + 4), GarminParse::Underflow, 34, true},
        {"cut before its id", Hex("10"), GarminParse::Underflow, -1, true},
        {"not starting with DLE", Hex("41 10 22"), GarminParse::Bad, -1, true},
        {"a DLE not doubled", Hex("10 22 02 10 01 01 CB 10 03"), GarminParse::Bad, 34, true},
        {"no DLE ETX at the end", Hex("10 22 01 01 DC 10 04"), GarminParse::Bad, 34, true},
        {"a wrong checksum", Hex("10 22 01 01 DD 10 03"), GarminParse::Complete, 34, false},
    };
    for (const auto& c : cases) {
        GarminFrame frame;
        EXPECT_EQ(ParseGarminSerialFrame(c.bytes.data(), c.bytes.size(), frame), c.expected) << c.pszWhat;
        // The id is reported as soon as it has been read, even for a cut or bad frame, and is -1
        // before that. The link needs it to name the packet in a NAK.
        EXPECT_EQ(frame.nId, c.nId) << c.pszWhat;
        // A wrong checksum still counts as Complete, so the flag is compared for complete frames
        // alone; its value in the other rows has no effect.
        if (c.expected == GarminParse::Complete)
            EXPECT_EQ(frame.bChecksumOk, c.bChecksumOk) << c.pszWhat;
    }
}

TEST_F(GarminLinkTest, SerialFaultsEndAsTheLinkSays)
{
    const std::string kAckOf35 = Frame(6, {35, 0});
    const std::string kNakOf35 = Frame(21, {35, 0});
    const std::string kGood = Frame(35, {1, 2, 3});
    std::string strBadChecksum = kGood;
    // The last two bytes are DLE ETX, so the third from the end is the checksum. It changes from
    // D4 to D5, neither of which is a DLE that would need doubling.
    strBadChecksum[strBadChecksum.size() - 3] ^= 0x01;
    // The doubling turns 150 data bytes into 300 on the wire, and the whole frame into 306, while
    // the size byte still says 150.
    std::vector<BYTE> dles(150, kGarminDLE);
    const struct
    {
        const char* pszWhat;
        std::string strArrives;
        std::string strLater; // arrives while the driver waits
        int nResult;
        int nId;
        std::string strDriverWrites;
    } cases[] = {
        {"a whole frame", kGood, "", GPS_OK, 35, ""},
        {"a frame split over two reads", kGood.substr(0, 4), kGood.substr(4), GPS_OK, 35, ""},
        {"garbage", "garbage", "", GPS_ERROR_NOT_UNDERSTOOD, 0, ""},
        {"a frame that never completes", kGood.substr(0, 5), "", GPS_ERROR_NO_DATA, 0, kNakOf35},
        {"a frame cut before its id", "\x10", "", GPS_ERROR_NO_DATA, 0, Frame(21, {0, 0})},
        {"a wrong checksum once", strBadChecksum + kGood, "", GPS_OK, 35, kNakOf35},
        {"a wrong checksum always", strBadChecksum + strBadChecksum + strBadChecksum + strBadChecksum, "",
         GPS_ERROR_NOT_UNDERSTOOD, 0, kNakOf35 + kNakOf35 + kNakOf35},
        {"a frame of 300 bytes", Frame(35, dles), "", GPS_OK, 35, ""},
        {"silence", "", "", GPS_ERROR_NO_DATA, 0, ""},
    };
    for (const auto& c : cases) {
        // A driver of its own: what an incomplete frame leaves held stays with it.
        ASSERT_EQ(OnSerial(U8(pty.Path())).OpenSerialPort(), GPS_OK);
        // Empties what the driver wrote in the case before, so that the comparison below sees this
        // case's bytes alone.
        pty.ReceivedWithin(0);
        if (!c.strArrives.empty())
            pty.Send(c.strArrives);
        // The rest of a split frame must arrive while GetPacket is already waiting, hence a second
        // thread. It uses c by reference and has to be joined before the next case, since
        // destroying a joinable thread ends the program.
        std::thread later;
        if (!c.strLater.empty())
            later = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                pty.Send(c.strLater);
            });
        std::unique_ptr<CGarminPacket> pPacket;
        const int nResult = garmin->GetPacket(pPacket);
        if (later.joinable())
            later.join();
        EXPECT_EQ(nResult, c.nResult) << c.pszWhat;
        EXPECT_EQ(pPacket ? pPacket->GetId() : 0, c.nId) << c.pszWhat;
        if (c.nResult == GPS_ERROR_NOT_UNDERSTOOD)
            EXPECT_EQ(garmin->GetHeldCount(), 0u) << c.pszWhat << ": bad data empties the buffer";
        // A NAK may take a moment to come through the terminal, so an expected one is waited for.
        // Where none is expected, only what is already there is read.
        EXPECT_EQ(pty.ReceivedWithin(c.strDriverWrites.empty() ? 0 : 1000), c.strDriverWrites) << c.pszWhat;
        if (c.nId == 35 && c.strArrives.size() > 200)
            EXPECT_EQ(pPacket->GetSize(), 150) << c.pszWhat;
    }
}

TEST_F(GarminLinkTest, TwoPacketsOfOneReadAreTakenOneAfterTheOther)
{
    // Both frames go out in one write, so the first read can bring in both. GetPacket has to keep
    // the bytes behind the first frame for the next call. A log entry is the id in three digits, a
    // tab, the data in hex and a line end.
    pty.Send(Frame(35, {1}) + Frame(12, {7, 0}));
    std::unique_ptr<CGarminPacket> pFirst, pSecond;
    ASSERT_EQ(garmin->GetPacket(pFirst), GPS_OK);
    EXPECT_EQ(pFirst->GetId(), 35);
    EXPECT_GT(garmin->GetHeldCount(), 0u) << "the second packet is already held";
    ASSERT_EQ(garmin->GetPacket(pSecond), GPS_OK);
    EXPECT_EQ(pSecond->GetId(), 12);
    EXPECT_EQ(pSecond->GetWord(0), 7);
    EXPECT_EQ(garmin->GetPacketLog().GetCount(), 2);
    EXPECT_EQ(U8(garmin->GetPacketLog().GetHead()), "035\t01\r\n");
}

TEST_F(GarminLinkTest, SendingWaitsForTheAcknowledgement)
{
    const CGarminPacket records(kGarminPidRecords, 2, Hex("01 00").data());
    const std::string kRecordsFrame = HexText("10 1B 02 01 00 E2 10 03");
    const struct
    {
        const char* pszWhat;
        std::string strReply;
        int nResult;
    } cases[] = {
        {"an ACK", Frame(6, {27, 0}), GPS_OK},
        {"an ACK naming another id", Frame(6, {99, 0}), GPS_OK},
        {"a NAK", Frame(21, {27, 0}), GPS_ERROR_REFUSED},
        {"a stray reply, then the ACK", Frame(35, {1}) + Frame(6, {27, 0}), GPS_OK},
        {"two stray replies", Frame(35, {1}) + Frame(35, {2}), GPS_ERROR_SEND},
        {"silence", "", GPS_ERROR_NO_DATA},
    };
    for (const auto& c : cases) {
        // The reply is queued before the request because SendPacket does not return until it has
        // read an answer.
        pty.Send(c.strReply);
        EXPECT_EQ(garmin->SendPacket(records), c.nResult) << c.pszWhat;
        // The driver wrote the request once and nothing else: it does not repeat it after a NAK or
        // silence, nor acknowledge a stray reply. One stray packet is passed over, a second ends
        // the call with GPS_ERROR_SEND.
        EXPECT_EQ(pty.ReceivedWithin(0), kRecordsFrame) << c.pszWhat;
    }
}

TEST_F(GarminLinkTest, AReceivedPacketIsAcknowledgedWithItsId)
{
    pty.Send(Frame(255, {1, 0}));
    std::unique_ptr<CGarminPacket> pPacket;
    ASSERT_EQ(garmin->GetPacketAndAck(pPacket, 15), GPS_OK);
    const std::string strAck = pty.Received();
    // The ACK carries the id it answers as two bytes, low byte first, so 255 becomes FF 00.
    EXPECT_EQ(HexOf(std::vector<BYTE>(strAck.begin(), strAck.end())), "10 06 02 FF 00 F9 10 03");
}
