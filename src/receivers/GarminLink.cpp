// The bottom of the Garmin protocol: frames on the serial line and on USB, reading one packet
// with its underflow and bad-data rules, and the ACK/NAK handshake of serial lines.
#include "foundation/Errors.h"
#include "garminusb/GarminUsb.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "serial/SerialPort.h"

#include <cstring>

namespace {

// Empty waits allowed for one incomplete frame before it is given up: 5 waits of 100 ms are about
// half a second of silence.
constexpr int kFurtherAttempts = 5;
constexpr int kUnderflowWaitMs = 100;
constexpr int kFirstByteMs = 500;
// A checksum that stays wrong after this many resends is bad data.
constexpr int kChecksumResends = 3;
// Each wait for a reply in SendPacket gets this time anew, so one stray packet can stretch a send
// to about twice this.
constexpr int kSerialAckSeconds = 15;

// A DLE within the size, data or checksum goes out twice, so that a single DLE can only open or
// close a frame. The parser drops the second one again.
void PutByte(std::vector<BYTE>& out, BYTE b)
{
    out.push_back(b);
    if (b == kGarminDLE)
        out.push_back(kGarminDLE);
}

// The body of an ACK or NAK is the id it answers, low byte first: 0x0102 becomes the bytes 02 01.
CGarminPacket MakeIdPacket(int nPacketId, int nId)
{
    const BYTE data[2] = {static_cast<BYTE>(nId & 0xFF), static_cast<BYTE>((nId >> 8) & 0xFF)};
    return CGarminPacket(nPacketId, 2, data);
}

} // namespace

// A null pointer or a size of zero or less gives a packet with an id and no data.
CGarminPacket::CGarminPacket(int nId, int nSize, const void* pData) : m_nId(nId)
{
    if (nSize > 0 && pData)
        m_data.assign(static_cast<const BYTE*>(pData), static_cast<const BYTE*>(pData) + nSize);
}

// Reads two bytes, low byte first: 34 12 gives 0x1234. If either byte lies outside the data the
// result is 0, which a caller cannot tell from a stored zero.
int CGarminPacket::GetWord(int nOffset) const
{
    if (nOffset < 0 || nOffset + 2 > GetSize())
        return 0;
    return m_data[static_cast<size_t>(nOffset)] | (m_data[static_cast<size_t>(nOffset) + 1] << 8);
}

// Lays out DLE, id, size, data, checksum, DLE, ETX. The size has to fit one byte, so anything
// outside 0 to 255 yields an empty vector, which WritePacket takes as a refusal.
std::vector<BYTE> BuildGarminSerialFrame(int nId, const BYTE* pData, int nSize)
{
    std::vector<BYTE> out;
    if (nSize < 0 || nSize > 255)
        return out;
    // The worst case doubles every data byte and also the size and the checksum: two bytes each
    // for those, plus DLE, id, DLE and ETX, make the 8.
    out.reserve(static_cast<size_t>(nSize) * 2 + 8);
    out.push_back(kGarminDLE);
    const BYTE id = static_cast<BYTE>(nId & 0xFF);
    out.push_back(id);
    unsigned nSum = id + static_cast<unsigned>(nSize);
    PutByte(out, static_cast<BYTE>(nSize));
    for (int i = 0; i < nSize; ++i) {
        nSum += pData[i];
        PutByte(out, pData[i]);
    }
    // The checksum makes id, size, data and itself add up to a multiple of 256, counted before
    // doubling. Id 6, size 2 and data 10, 0 sum to 18, so 238 is sent. The outer mask turns 256
    // into 0 when the sum is already a multiple.
    PutByte(out, static_cast<BYTE>((256 - (nSum & 0xFF)) & 0xFF));
    out.push_back(kGarminDLE);
    out.push_back(kGarminETX);
    return out;
}

// The vector starts zeroed, so header bytes not set below go out as 0. A negative size is treated
// as no data.
std::vector<BYTE> BuildGarminUsbFrame(int nPacketType, int nId, const BYTE* pData, int nSize)
{
    std::vector<BYTE> out(kGarminUsbHeaderSize + static_cast<size_t>(nSize > 0 ? nSize : 0), 0);
    out[0] = static_cast<BYTE>(nPacketType);
    out[4] = static_cast<BYTE>(nId & 0xFF);
    out[5] = nPacketType == 20 ? 0 : static_cast<BYTE>((nId >> 8) & 0xFF);
    const uint32_t nLength = static_cast<uint32_t>(nSize > 0 ? nSize : 0);
    // The length is written low byte first: 300 is 0x12C and goes out as 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[8 + static_cast<size_t>(i)] = static_cast<BYTE>(nLength >> (8 * i));
    if (nSize > 0)
        std::memcpy(out.data() + kGarminUsbHeaderSize, pData, static_cast<size_t>(nSize));
    return out;
}

// Decodes one frame from the start of the buffer and consumes nothing itself. Complete only means
// that the framing is right; the caller must still look at bChecksumOk. Once the id has been read
// it stays in the frame even on Underflow, and GetPacketSerial names it in its NAK.
GarminParse ParseGarminSerialFrame(const BYTE* p, size_t n, GarminFrame& frame)
{
    frame = GarminFrame();
    frame.nId = -1;
    size_t i = 0;
    // One byte with its doubling; Underflow or Bad when it cannot be read.
    auto next = [&](BYTE& b, bool bDoubled) -> GarminParse {
        if (i >= n)
            return GarminParse::Underflow;
        b = p[i++];
        if (bDoubled && b == kGarminDLE) {
            // A DLE as the last byte held is not yet an error, since its twin may still be on the
            // way.
            if (i >= n)
                return GarminParse::Underflow;
            if (p[i++] != kGarminDLE)
                return GarminParse::Bad;
        }
        return GarminParse::Complete;
    };
    BYTE b = 0;
    GarminParse r = next(b, false);
    if (r != GarminParse::Complete)
        return r;
    if (b != kGarminDLE)
        return GarminParse::Bad;
    if ((r = next(b, false)) != GarminParse::Complete)
        return r;
    frame.nId = b;
    // An id of DLE or ETX cannot start a frame: what follows a stray DLE is no packet.
    if (b == kGarminDLE || b == kGarminETX)
        return GarminParse::Bad;
    BYTE size = 0;
    if ((r = next(size, true)) != GarminParse::Complete)
        return r;
    unsigned nSum = frame.nId + size;
    frame.data.resize(size);
    for (size_t k = 0; k < size; ++k) {
        if ((r = next(frame.data[k], true)) != GarminParse::Complete)
            return r;
        nSum += frame.data[k];
    }
    BYTE checksum = 0;
    if ((r = next(checksum, true)) != GarminParse::Complete)
        return r;
    BYTE end1 = 0, end2 = 0;
    if ((r = next(end1, false)) != GarminParse::Complete)
        return r;
    if (end1 != kGarminDLE)
        return GarminParse::Bad;
    if ((r = next(end2, false)) != GarminParse::Complete)
        return r;
    if (end2 != kGarminETX)
        return GarminParse::Bad;
    // In the example of 6, 2, 10, 0 and checksum 238 the total is 256, whose low byte is 0.
    frame.bChecksumOk = ((nSum + checksum) & 0xFF) == 0;
    // Counts raw bytes, doubled ones included, so that DropHeld removes exactly this frame.
    frame.nLength = i;
    return GarminParse::Complete;
}

GarminParse ParseGarminUsbPacket(const BYTE* p, size_t n, GarminFrame& frame)
{
    frame = GarminFrame();
    frame.nId = -1;
    if (n == 0)
        return GarminParse::Underflow;
    if (p[0] != 20)
        return GarminParse::Bad;
    // The id is filled in before the header is complete, so an Underflow can already carry it;
    // with fewer than 6 bytes it stays -1.
    if (n >= 6)
        frame.nId = p[4] | (p[5] << 8);
    if (n < static_cast<size_t>(kGarminUsbHeaderSize))
        return GarminParse::Underflow;
    const uint32_t nSize = static_cast<uint32_t>(p[8]) | (static_cast<uint32_t>(p[9]) << 8) |
                           (static_cast<uint32_t>(p[10]) << 16) | (static_cast<uint32_t>(p[11]) << 24);
    // A packet larger than the receive buffer could never be completed, so it is Bad at once
    // instead of an endless Underflow.
    if (nSize > static_cast<uint32_t>(kGarminBufferSize - kGarminUsbHeaderSize))
        return GarminParse::Bad;
    if (n < kGarminUsbHeaderSize + static_cast<size_t>(nSize))
        return GarminParse::Underflow;
    frame.data.assign(p + kGarminUsbHeaderSize, p + kGarminUsbHeaderSize + nSize);
    frame.nLength = kGarminUsbHeaderSize + nSize;
    return GarminParse::Complete;
}

bool CGarmin::ConnectsViaUSB() const
{
    return GetGPSReceiver() && GetGPSReceiver()->ConnectsViaUSB();
}

bool CGarmin::WriteBytes(const BYTE* pData, int nCount)
{
    if (ConnectsViaUSB())
        return m_pUsb && m_pUsb->BulkWrite(pData, static_cast<DWORD>(nCount));
    return WriteToGPS(pData, nCount);
}

bool CGarmin::WritePacket(const CGarminPacket& packet)
{
    const std::vector<BYTE> frame = ConnectsViaUSB()
                                        ? BuildGarminUsbFrame(20, packet.GetId(), packet.GetData(), packet.GetSize())
                                        : BuildGarminSerialFrame(packet.GetId(), packet.GetData(), packet.GetSize());
    // Only the serial builder returns an empty frame, for data over 255 bytes; a USB frame has at
    // least its header.
    if (frame.empty()) {
        LogValueA("CGarmin::WritePacket too long", static_cast<DWORD>(packet.GetSize()));
        return false;
    }
    return WriteBytes(frame.data(), static_cast<int>(frame.size()));
}

void CGarmin::DropHeld(size_t nCount)
{
    if (nCount >= m_nHeld) {
        m_nHeld = 0;
        return;
    }
    // Source and target overlap when more is kept than dropped, hence memmove and not memcpy.
    std::memmove(m_receiveBuffer, m_receiveBuffer + nCount, m_nHeld - nCount);
    m_nHeld -= static_cast<uint32_t>(nCount);
}

void CGarmin::TakePacket(const GarminFrame& frame, std::unique_ptr<CGarminPacket>& pPacket)
{
    pPacket = std::make_unique<CGarminPacket>(frame.nId, static_cast<int>(frame.data.size()), frame.data.data());
    DropHeld(frame.nLength);
    char id[8];
    // A 16-bit id has at most five digits, which with the tab and the terminator take seven of the
    // eight bytes.
    std::snprintf(id, sizeof id, "%03d\t", frame.nId);
    m_packetLog.AddTail(CString(id) +
                        CString(FormatLogBytes(frame.data.data(), static_cast<int>(frame.data.size())).c_str()) +
                        _T("\r\n"));
}

// Appends to what is held, so a frame can arrive in pieces. A full buffer returns GPS_OK with nGot
// 0, and the caller has to notice that it cannot grow.
int CGarmin::ReadMore(int nFirstMs, int& nGot)
{
    nGot = 0;
    const DWORD nRoom = kGarminBufferSize - m_nHeld;
    if (nRoom == 0 || !m_pSerial)
        return m_pSerial ? GPS_OK : GPS_ERROR_RECEIVE;
    DWORD nRead = 0;
    const DWORD dwError = m_pSerial->Read(m_receiveBuffer + m_nHeld, nRoom, nRead, nFirstMs, 0);
    if (dwError != 0) {
        LogValueA("CGPS::ReadFromGPS ReadFile", dwError);
        return GPS_ERROR_RECEIVE;
    }
    m_nHeld += nRead;
    nGot = static_cast<int>(nRead);
    return GPS_OK;
}

int CGarmin::GetPacket(std::unique_ptr<CGarminPacket>& pPacket)
{
    pPacket.reset();
    if (ConnectsViaUSB())
        return GetPacketUSB(pPacket);
    return GetPacketSerial(pPacket);
}

int CGarmin::GetPacketSerial(std::unique_ptr<CGarminPacket>& pPacket)
{
    int nGot = 0;
    // Bytes left behind by the previous packet are parsed first; the line is read only when
    // nothing is held.
    if (m_nHeld == 0) {
        const int nRead = ReadMore(kFirstByteMs, nGot);
        if (nRead != GPS_OK)
            return nRead;
    }
    int nEmptyWaits = 0;
    int nBadChecksums = 0;
    for (;;) {
        if (m_nHeld == 0)
            return GPS_ERROR_NO_DATA;
        GarminFrame frame;
        const GarminParse parse = ParseGarminSerialFrame(m_receiveBuffer, m_nHeld, frame);
        if (parse == GarminParse::Complete && frame.bChecksumOk) {
            // The unit's next frame waits for this ACK: it goes before the packet is built
            // and logged.
            if (m_bAckOnTake)
                WritePacket(MakeIdPacket(kGarminPidAck, frame.nId & 0xFFFF));
            TakePacket(frame, pPacket);
            return GPS_OK;
        }
        if (parse == GarminParse::Bad) {
            LogValueA("CGarmin::GetPacket Bad Data!", m_nHeld);
            // Without valid framing there is no telling where the next frame starts, so everything
            // held is thrown away.
            m_nHeld = 0;
            return GPS_ERROR_NOT_UNDERSTOOD;
        }
        if (parse == GarminParse::Complete) {
            // A damaged frame is refused like an incomplete one; the unit sends it again.
            LogValueA("CGarmin::GetPacket Bad Checksum!", static_cast<DWORD>(frame.nId));
            DropHeld(frame.nLength);
            // The count lasts for one call: three damaged frames are answered with a NAK, the
            // fourth ends the call.
            if (++nBadChecksums > kChecksumResends) {
                m_nHeld = 0;
                return GPS_ERROR_NOT_UNDERSTOOD;
            }
            WritePacket(MakeIdPacket(kGarminPidNak, frame.nId));
            nEmptyWaits = 0;
            // Another frame may already follow the damaged one; it is parsed before any more
            // waiting.
            if (m_nHeld > 0)
                continue;
        } else {
            LogValueA("CGarmin::GetPacket Underflow!", m_nHeld);
            // A full buffer that still holds no whole frame can take no further bytes, so waiting
            // would not help.
            if (m_nHeld >= static_cast<uint32_t>(kGarminBufferSize)) {
                LogValueA("CGarmin::GetPacket Bad Data!", m_nHeld);
                m_nHeld = 0;
                return GPS_ERROR_NOT_UNDERSTOOD;
            }
        }
        // After a NAK the unit has to start a new frame, which gets the longer first-byte wait;
        // the rest of a started frame gets the short one.
        const int nRead = ReadMore(parse == GarminParse::Complete ? kFirstByteMs : kUnderflowWaitMs, nGot);
        if (nRead != GPS_OK)
            return nRead;
        if (nGot > 0)
            continue;
        if (m_nHeld == 0)
            return GPS_ERROR_NO_DATA;
        // Only a wait that brings nothing counts against the frame.
        if (++nEmptyWaits >= kFurtherAttempts) {
            // Parsed once more only for the id; if that had not arrived either, the NAK carries 0.
            GarminFrame partial;
            ParseGarminSerialFrame(m_receiveBuffer, m_nHeld, partial);
            WritePacket(MakeIdPacket(kGarminPidNak, partial.nId > 0 ? partial.nId : 0));
            LogValueA("CGarmin::GetPacket Timeout!", m_nHeld);
            return GPS_ERROR_NO_DATA;
        }
    }
}

// Only GPS_ERROR_NO_DATA is tried again. The clock is looked at after a failed read, so there is
// at least one attempt even with nSeconds 0, and the last read can run past the limit.
int CGarmin::GetPacketOrTimeoutNoAck(std::unique_ptr<CGarminPacket>& pPacket, int nSeconds)
{
    const time_t start = Now();
    for (;;) {
        const int nResult = GetPacket(pPacket);
        if (nResult == GPS_OK)
            return GPS_OK;
        if (nResult != GPS_ERROR_NO_DATA) {
            LogValueA("GetPacketOrTimeoutNoAck - other error!", static_cast<DWORD>(nResult));
            return nResult;
        }
        if (Now() - start >= nSeconds) {
            LogValueA("GetPacketOrTimeoutNoAck - timeout!", static_cast<DWORD>(nResult));
            return GPS_ERROR_NO_DATA;
        }
    }
}

int CGarmin::GetPacketAndAck(std::unique_ptr<CGarminPacket>& pPacket, int nSeconds)
{
    // On a serial line the packet that comes is acknowledged where it is taken.
    struct AckOnTake
    {
        // The flag is cleared by the destructor, so later reads outside this call, such as
        // SendPacket waiting for its ACK, do not acknowledge what they take.
        explicit AckOnTake(bool& bFlag, bool bOn) : m_bFlag(bFlag) { m_bFlag = bOn; }
        ~AckOnTake() { m_bFlag = false; }
        bool& m_bFlag;
    } ack(m_bAckOnTake, !ConnectsViaUSB());
    return GetPacketOrTimeoutNoAck(pPacket, nSeconds);
}

int CGarmin::SendPacket(const CGarminPacket& packet)
{
    WritePacket(packet);
    if (ConnectsViaUSB())
        return GPS_OK;
    // One packet that is neither ACK nor NAK is logged and dropped; the second ends the send with
    // GPS_ERROR_SEND.
    for (int nStray = 0;; ++nStray) {
        std::unique_ptr<CGarminPacket> pReply;
        const int nResult = GetPacketOrTimeoutNoAck(pReply, kSerialAckSeconds);
        if (nResult != GPS_OK)
            return nResult;
        if (pReply->GetId() == kGarminPidAck)
            return GPS_OK;
        if (pReply->GetId() == kGarminPidNak) {
            LogPacket("<!", "SendPacket: Got NAK!", pReply->GetId(), -1);
            return GPS_ERROR_REFUSED;
        }
        LogPacket("<!", "Got bad packet waiting on Ack!", pReply->GetId(), -1);
        if (nStray == 1)
            return GPS_ERROR_SEND;
    }
}
