#pragma once
// The driver layer of units that talk NMEA 0183 sentences over a serial line: the serial
// transaction, a sentence reader over a receive buffer with time-outs, a sentence sender and
// the sentences sent and received in the transaction.

#include "receivers/GPS.h"
#include "receivers/NMEAPacket.h"

#include <cstdint>
#include <memory>

constexpr int kNMEABufferSize = 4096;
constexpr int kNMEAMaxSentence = 255;

class CNMEA : public CTrackingGPS
{
public:
    explicit CNMEA(CGPSReceiver* pReceiver);
    ~CNMEA() override = default;

    int GPSBeginTransaction() override;
    int GPSEndTransaction() override;
    // Waits up to 2 seconds for a sentence and drops it.
    int ProcessPacket() override;
    virtual void OnRawData(const char* pszText, int nLength);

    // 0; 10 when the line took the sentence only in part or not at all, and for a sentence
    // too long to send, which is not written.
    int SendPacket(const CNMEAPacket& packet);
    // The next sentence: 0 with the packet, 22 when no whole sentence is there (also after a
    // bad checksum), 23 for a sentence too long to read, 24 for a sentence of an unknown type
    // with a checksum, 20 (after a failure inside the reader, reported) or the line's result.
    int GetPacket(std::unique_ptr<CNMEAPacket>& pPacket);
    // GetPacket until a sentence or another result than 22 comes, or the seconds have passed
    // on the serial clock with no sentence growing in the buffer; 23 when the rest of a
    // sentence refused as too long is still coming then.
    int GetPacketOrTimeout(std::unique_ptr<CNMEAPacket>& pPacket, int nSeconds);

    const CStringList& GetSentList() const { return m_sent; }
    const CStringList& GetReceivedList() const { return m_received; }
    int GetBufferedLength() const { return m_nDataLength; }
    // Sentences dropped for their checksum since the line was opened.
    int GetBadChecksumCount() const { return m_nBadChecksums; }
    // Sentences refused as too long to be read since the driver was made; whether the rest of
    // the last one is still to come, and what was told of it.
    int GetLongSentenceCount() const { return m_nLongSentences; }
    bool IsDroppingLongSentence() const { return m_bDroppingLongSentence; }
    const CString& GetLongSentenceText() const { return m_strLongSentence; }

protected:
    // Moves the bytes after the first nUsed to the buffer's start.
    void Consume(int nUsed);
    // GetPacket without its catch.
    int TakePacket(std::unique_ptr<CNMEAPacket>& pPacket);
    // 23, with the reason as the error detail: a sentence too long to be read came, nLength
    // bytes of it from its "$" held (all of a full buffer, or as far as the parse stopped);
    // what is left of it is dropped as it comes.
    int RefuseLongSentence(const char* pStart, int nLength, bool bFillsBuffer);
    // Drops the rest of a refused sentence, up to its line end or the next sentence's start;
    // false while its end has not come.
    bool DropLongSentenceRest();
    // Reads from the line into the free end of the buffer; the line's result.
    int Fill();

    char m_buffer[kNMEABufferSize + 1] = {};
    int m_nDataLength = 0;
    int m_nBadChecksums = 0;
    int m_nLongSentences = 0;
    bool m_bDroppingLongSentence = false;
    CString m_strLongSentence;
    // Bytes read from the line and bytes taken out of the buffer since the driver was made.
    uint64_t m_nBytesRead = 0;
    uint64_t m_nBytesTaken = 0;
    CStringList m_sent;
    CStringList m_received;
};
