// The NMEA sentence reader and sender of the serial drivers.
#include "receivers/NMEA.h"

#include "foundation/Errors.h"
#include "receivers/GPSReceiver.h"
#include "serial/SerialClock.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr char kSourceFile[] = "receivers/NMEA";
constexpr int kLoggedSentences = 20;
// Longest address that names a refused sentence in its message.
constexpr int kMaxNamedAddress = 16;

} // namespace

CNMEA::CNMEA(CGPSReceiver* pReceiver) : CTrackingGPS(pReceiver)
{
    SetLogging(1);
}

int CNMEA::GPSBeginTransaction()
{
    const int nResult = OpenSerialPort();
    if (nResult != GPS_OK) {
        LogValueA("GPSBeginTransaction - no connect", static_cast<DWORD>(nResult));
        return nResult;
    }
    m_sent.RemoveAll();
    m_received.RemoveAll();
    // What the last connection left unread belongs to it, not to this one.
    m_nDataLength = 0;
    m_buffer[0] = 0;
    m_nBadChecksums = 0;
    m_bDroppingLongSentence = false;
    return GPS_OK;
}

int CNMEA::GPSEndTransaction()
{
    if (!m_bPortOpen)
        return GPS_ERROR_PROGRAM;
    CloseSerialPort();
    LogValueA("Sent Packets", static_cast<DWORD>(m_sent.GetCount()));
    LogValueA("Received Packets", static_cast<DWORD>(m_received.GetCount()));
    m_sent.RemoveAll();
    m_received.RemoveAll();
    return GPS_OK;
}

int CNMEA::ProcessPacket()
{
    std::unique_ptr<CNMEAPacket> pPacket;
    const int nResult = GetPacketOrTimeout(pPacket, 2);
    if (pPacket)
        pPacket->BuildSentence();
    return nResult;
}

void CNMEA::OnRawData(const char*, int) {}

int CNMEA::SendPacket(const CNMEAPacket& packet)
{
    const std::string strSentence = packet.BuildSentence();
    // The units read a sentence into a small buffer of their own.
    if (static_cast<int>(strSentence.size()) > kNMEAMaxSentence) {
        LogPacket("<!", strSentence.c_str(), packet.GetType(), static_cast<int>(strSentence.size()));
        return GPS_ERROR_SEND;
    }
    m_sent.AddTail(AfxAnsiToString(strSentence));
    LogPacket("->", strSentence.c_str(), packet.GetType(), -1);
    // A sentence the unit got only in part is one it cannot read: the step fails.
    if (!WriteToGPS(reinterpret_cast<const BYTE*>(strSentence.data()), static_cast<int>(strSentence.size())))
        return GPS_ERROR_SEND;
    return GPS_OK;
}

void CNMEA::Consume(int nUsed)
{
    if (nUsed < 0 || nUsed > m_nDataLength) {
        ReportAssertion(nUsed, m_nDataLength, kSourceFile, __LINE__);
        nUsed = m_nDataLength;
    }
    std::memmove(m_buffer, m_buffer + nUsed, static_cast<size_t>(m_nDataLength - nUsed));
    m_nDataLength -= nUsed;
    m_nBytesTaken += static_cast<uint64_t>(nUsed);
    m_buffer[m_nDataLength] = 0;
}

int CNMEA::Fill()
{
    int nCount = kNMEABufferSize - m_nDataLength;
    if (nCount <= 0)
        return GPS_OK;
    const int nResult = ReadFromGPS(reinterpret_cast<BYTE*>(m_buffer + m_nDataLength), nCount);
    if (nResult != GPS_OK)
        return nResult;
    m_nDataLength += nCount;
    m_nBytesRead += static_cast<uint64_t>(nCount);
    m_buffer[m_nDataLength] = 0;
    return GPS_OK;
}

int CNMEA::GetPacket(std::unique_ptr<CNMEAPacket>& pPacket)
{
    pPacket.reset();
    try {
        return TakePacket(pPacket);
    } catch (CException* e) {
        pPacket.reset();
        const std::string strHeld(m_buffer, static_cast<size_t>(m_nDataLength));
        LogPacket("!<", "Exception 2", 0, -1);
        LogPacket("!<", strHeld.c_str(), 0, -1);
        ReportException(
            static_cast<DWORD>(m_nDataLength), kSourceFile, __LINE__,
            AfxFormatString(_T("An error occurred while reading NMEA data.\r\n%s"), AfxAnsiToString(strHeld.c_str())),
            e);
        e->Delete();
        return GPS_ERROR_RECEIVE;
    }
}

int CNMEA::TakePacket(std::unique_ptr<CNMEAPacket>& pPacket)
{
    if (m_nDataLength == 0) {
        const int nResult = Fill();
        if (nResult != GPS_OK)
            return nResult;
    }
    if (m_nDataLength == 0)
        return GPS_ERROR_NO_DATA;
    for (int nTry = 0;; ++nTry) {
        if (!DropLongSentenceRest() || m_nDataLength == 0)
            return GPS_ERROR_NO_DATA;
        auto pParsed = std::make_unique<CNMEAPacket>();
        const char* pStart = m_buffer;
        int nUsed = m_nDataLength;
        const int nParse = pParsed->ParseSentence(false, m_buffer, &pStart, nUsed);
        switch (nParse) {
        case NMEA_PARSED: {
            const int nSkipped = static_cast<int>(pStart - m_buffer);
            const std::string strText(pStart, static_cast<size_t>(nUsed - nSkipped));
            if (m_received.GetCount() < kLoggedSentences)
                LogText(_T("Good: ") + AfxAnsiToString(strText));
            m_received.AddTail(AfxAnsiToString(strText));
            LogPacket("<<", strText.c_str(), pParsed->GetType(), -1);
            Consume(nUsed);
            pPacket = std::move(pParsed);
            return GPS_OK;
        }
        case NMEA_BAD_CHECKSUM:
            ++m_nBadChecksums;
            OnRawData("\r\nBAD_CHECKSUM\r\n", 16);
            LogPacket("!<", "Bad Checksum", 0, -1);
            Consume(nUsed);
            return GPS_ERROR_NO_DATA;
        case NMEA_REFUSED:
            Consume(nUsed);
            return GPS_ERROR_NMEA_DATA;
        case NMEA_TOO_LONG: {
            const int nResult = RefuseLongSentence(pStart, nUsed - static_cast<int>(pStart - m_buffer), false);
            Consume(nUsed);
            return nResult;
        }
        default:
            break;
        }
        if (m_nDataLength >= kNMEABufferSize) {
            // A full buffer without a whole sentence: keep only what may start one. A sentence
            // that fills the buffer alone came, but cannot be read.
            const char* pLast = static_cast<const char*>(memrchr(m_buffer, '$', static_cast<size_t>(m_nDataLength)));
            if (pLast && pLast != m_buffer) {
                Consume(static_cast<int>(pLast - m_buffer));
                return GPS_ERROR_NO_DATA;
            }
            if (m_buffer[0] != '$') {
                Consume(m_nDataLength);
                return GPS_ERROR_NO_DATA;
            }
            const int nResult = RefuseLongSentence(m_buffer, m_nDataLength, true);
            Consume(m_nDataLength);
            return nResult;
        }
        if (nTry == 2)
            return GPS_ERROR_NO_DATA;
        GetSerialClock().Sleep(100);
        const int nResult = Fill();
        if (nResult != GPS_OK)
            return nResult;
    }
}

int CNMEA::RefuseLongSentence(const char* pStart, int nLength, bool bFillsBuffer)
{
    ++m_nLongSentences;
    m_bDroppingLongSentence = true;
    const char* pEnd = pStart + nLength;
    const char* pAddressEnd = std::find_if(pStart + 1, pEnd, [](char c) { return c == ',' || c == '*' || c == '\n'; });
    // The sentence is named by its address when that came whole and reads as one.
    const bool bNamed =
        pAddressEnd != pEnd && pAddressEnd - pStart > 1 && pAddressEnd - pStart - 1 <= kMaxNamedAddress &&
        std::all_of(pStart + 1, pAddressEnd, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    CString strWhat;
    if (bFillsBuffer)
        strWhat.Format(_T("more than %d bytes"), kNMEABufferSize);
    else if (pAddressEnd == pEnd)
        strWhat.Format(_T("an address of more than %d bytes"), kNMEAMaxAddress);
    else
        strWhat.Format(_T("a field of more than %d bytes"), kNMEAMaxField);
    const CString strName =
        bNamed ? _T(" (") + AfxAnsiToString(std::string(pStart + 1, pAddressEnd).c_str()) + _T(")") : CString();
    m_strLongSentence = _T("Your GPS sent a sentence too long to be read") + strName + _T(": ") + strWhat + _T(".");
    m_strErrorDetail = m_strLongSentence;
    LogMessage(m_strErrorDetail);
    return GPS_ERROR_NOT_UNDERSTOOD;
}

bool CNMEA::DropLongSentenceRest()
{
    if (!m_bDroppingLongSentence)
        return true;
    for (int i = 0; i < m_nDataLength; ++i) {
        if (m_buffer[i] == '$' || m_buffer[i] == '\n') {
            Consume(m_buffer[i] == '\n' ? i + 1 : i);
            m_bDroppingLongSentence = false;
            return true;
        }
    }
    Consume(m_nDataLength);
    return false;
}

int CNMEA::GetPacketOrTimeout(std::unique_ptr<CNMEAPacket>& pPacket, int nSeconds)
{
    CSerialClock& clock = GetSerialClock();
    const int64_t nStart = clock.NowMs();
    const int64_t nWaitMs = static_cast<int64_t>(nSeconds) * 1000;
    // A sentence that has begun and still grows is data coming, however slowly the unit sends
    // it: the wait starts again with each piece of it, for as long as a full buffer takes on
    // the line, so that a unit trickling bytes still ends the wait.
    const int nBaud = m_pReceiver && m_pReceiver->GetBaudRate() > 0 ? m_pReceiver->GetBaudRate() : 9600;
    const int64_t nGrowingMs = nWaitMs + static_cast<int64_t>(kNMEABufferSize) * 10 * 1000 / nBaud;
    int64_t nQuietSince = nStart;
    for (;;) {
        const uint64_t nReadBefore = m_nBytesRead;
        const uint64_t nTakenBefore = m_nBytesTaken;
        const int nResult = GetPacket(pPacket);
        if (nResult != GPS_ERROR_NO_DATA)
            return nResult;
        const int64_t nNow = clock.NowMs();
        // The rest of a refused sentence still coming is data too, though it is dropped.
        const bool bGrowing =
            m_nBytesRead != nReadBefore &&
            (m_bDroppingLongSentence || (m_nBytesTaken == nTakenBefore &&
                                         std::memchr(m_buffer, '$', static_cast<size_t>(m_nDataLength)) != nullptr));
        if (bGrowing && nNow - nStart < nGrowingMs)
            nQuietSince = nNow;
        if (nNow - nQuietSince < nWaitMs)
            continue;
        // A sentence too long to be read whose end never came is what the unit sent.
        if (m_bDroppingLongSentence) {
            m_strErrorDetail = m_strLongSentence + _T(" Its end did not come.");
            return GPS_ERROR_NOT_UNDERSTOOD;
        }
        return GPS_ERROR_NO_DATA;
    }
}
