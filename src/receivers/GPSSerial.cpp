// The serial line of the receiver drivers and their packet log.
#include "foundation/Errors.h"
#include "receivers/GPS.h"
#include "receivers/GPSReceiver.h"
#include "receivers/SerialPortList.h"
#include "serial/SerialClock.h"
#include "serial/SerialPort.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Opens, sets up, writes, reads and closes the serial line of a CGPS driver, and appends its
// packets in readable form to a message log. OpenSerialPort hands the port to m_pSerial only once
// it is configured, so WriteToGPS and ReadFromGPS work only between a successful open and
// CloseSerialPort. Failures come back as GPS_ codes or false, with details in the log. Packet
// times are differences on a steady millisecond clock, kept in one value that the drivers share.
uint64_t TickCount()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// The time of the previous packet line, shared by every driver of the run; 0 before the first.
std::atomic<uint64_t> g_previousPacketTick{0};

void LogFailure(LPCSTR pszWhat, DWORD dwCode, const CString& strReason)
{
    LogValueA(pszWhat, dwCode);
    LogWindowsError(dwCode);
    if (!strReason.IsEmpty())
        LogValue(strReason, dwCode);
}

} // namespace

CString GetSerialDeviceForPort(int nPort)
{
    // A redirect wins over the port number, so even the -1 of a driver without a receiver then
    // names a device.
    const CString strRedirect = GetSerialOpenRedirect();
    if (!strRedirect.IsEmpty())
        return strRedirect;
    return GetSerialPortPath(nPort);
}

DWORD CheckSerialPortAvailable(int nPort)
{
    const CString strDevice = GetSerialDeviceForPort(nPort);
    // An empty path gets code 2 without an open attempt, as in OpenSerialPort; 0 means the port
    // could be opened.
    if (strDevice.IsEmpty())
        return 2;
    CSerialPort port;
    return port.Open(strDevice);
}

int CGPS::OpenSerialPort()
{
    // An earlier connection is released first, so a failed reopen leaves the driver closed, with
    // m_bPortOpen false.
    CloseSerialPort();
    const int nPort = m_pReceiver ? m_pReceiver->GetCOMPort() : -1;
    const CString strDevice = GetSerialDeviceForPort(nPort);
    auto pSerial = std::make_unique<CSerialPort>();
    const DWORD dwOpen = strDevice.IsEmpty() ? 2 : pSerial->Open(strDevice);
    if (dwOpen != 0) {
        LogValueA("Open COM failed", static_cast<DWORD>(nPort));
        LogFailure("Open COM failed", dwOpen, pSerial->GetLastReason());
        m_strErrorDetail = pSerial->GetLastReason();
        // With no device there was no open attempt to give a reason, so the text is built from the
        // port number.
        if (strDevice.IsEmpty())
            m_strErrorDetail.Format(_T("COM%d names no device of this computer."), nPort);
        return GPS_ERROR_SERIAL_OPEN;
    }
    static const struct
    {
        LPCSTR pszAnnounce;
        LPCSTR pszFailure;
        bool bInput;
    } purges[] = {
        {"calling PurgeComm RX Clear...", "PurgeComm RX Clear", true},
        {"calling PurgeComm RX...", "PurgeComm RX Abort", true},
        {"calling PurgeComm TX Clear...", "PurgeComm TX Clear", false},
        {"calling PurgeComm TX...", "PurgeComm TX Abort", false},
    };
    for (const auto& purge : purges) {
        LogValueA(purge.pszAnnounce, 0);
        // Exactly one direction is purged in each pass: input for the first two rows, output for
        // the last two. A failed purge is only logged and setup goes on.
        if (!pSerial->Purge(purge.bInput, !purge.bInput))
            LogValueA(purge.pszFailure, 31);
    }
    LogValueA("Configuring Comm Timeouts...", 0);
    const DWORD dwSetUp = pSerial->Configure(m_pReceiver ? m_pReceiver->GetBaudRate() : 9600);
    if (dwSetUp != 0) {
        LogFailure("SetCommState", dwSetUp, pSerial->GetLastReason());
        m_strErrorDetail = pSerial->GetLastReason();
        return GPS_ERROR_SERIAL_INIT;
    }
    // A pseudo-terminal has no modem lines: their refusal is no failure.
    pSerial->SetControlLines(true, true);
    LogValueA("COM Configuration complete.", 0);
    m_pSerial = std::move(pSerial);
    m_bPortOpen = true;
    return GPS_OK;
}

bool CGPS::CloseSerialPort()
{
    if (m_pSerial) {
        // What the last sentences wrote may still be on its way at the line's speed, and on a
        // pseudo-terminal an output purge drops what the other end has not read yet: only
        // the input is dropped, once the output is gone.
        m_pSerial->WaitUntilSent();
        m_pSerial->SetControlLines(false, true);
        m_pSerial->Purge(true, false);
        m_pSerial->Close();
        m_pSerial.reset();
    }
    m_bPortOpen = false;
    return true;
}

bool CGPS::WriteToGPS(const BYTE* pData, int nCount)
{
    // A negative count would turn into a huge DWORD in the cast below.
    if (!m_pSerial || nCount < 0)
        return false;
    DWORD nWritten = 0;
    DWORD dwError = m_pSerial->Write(pData, static_cast<DWORD>(nCount), nWritten);
    if (dwError != 0) {
        // One retry, two seconds later on the serial clock, with the whole buffer; only its result
        // counts from here on.
        GetSerialClock().Sleep(2000);
        dwError = m_pSerial->Write(pData, static_cast<DWORD>(nCount), nWritten);
    }
    if (dwError != 0) {
        LogFailure("CGPS::WriteToGPS", dwError, m_pSerial->GetLastReason());
        return false;
    }
    // Bytes the unit never got leave a sentence it cannot read: that is a failed write too.
    if (nWritten != static_cast<DWORD>(nCount)) {
        LogValueA("CGPS::WriteToGPS short", nWritten);
        return false;
    }
    return true;
}

// nCount is the room in pBuffer on entry and the number of bytes received on return; each failure
// sets it to 0. GPS_OK may come with fewer bytes than asked for, or none, so callers must look at
// nCount too.
int CGPS::ReadFromGPS(BYTE* pBuffer, int& nCount)
{
    if (nCount < 0)
        nCount = 0;
    std::memset(pBuffer, 69, static_cast<size_t>(nCount));
    if (!m_pSerial) {
        nCount = 0;
        return GPS_ERROR_RECEIVE;
    }
    DWORD nRead = 0;
    const DWORD dwError = m_pSerial->Read(pBuffer, static_cast<DWORD>(nCount), nRead);
    if (dwError != 0) {
        LogFailure("CGPS::ReadFromGPS ReadFile", dwError, m_pSerial->GetLastReason());
        nCount = 0;
        return GPS_ERROR_RECEIVE;
    }
    nCount = static_cast<int>(nRead);
    // Changes on a successful read only; after an error it keeps the previous length.
    m_nLastReadLength = nCount;
    return GPS_OK;
}

// Does one read of up to 10 bytes on a freshly opened line and closes it again. Silence is the
// good result: 0 bytes give GPS_OK, while 4 bytes give GPS_ERROR_RECEIVE, the same code as a
// failed read. A connection that was open before the call is not restored.
int CGPS::GPSCheckForData()
{
    const int nOpen = OpenSerialPort();
    if (nOpen != GPS_OK)
        return nOpen;
    BYTE buffer[10];
    int nCount = static_cast<int>(sizeof buffer);
    const int nRead = ReadFromGPS(buffer, nCount);
    CloseSerialPort();
    if (nRead != GPS_OK)
        return nRead;
    return nCount > 0 ? GPS_ERROR_RECEIVE : GPS_OK;
}

// Each byte becomes exactly two characters, which is why the reserve is twice the length. The
// underscore keeps plain characters apart from hex: the bytes 'A' and 'B' give "A_B_", the single
// byte 0xAB gives "AB".
std::string CGPS::FormatLogBytes(const void* pData, int nLength)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    // A negative length means zero-terminated text; with a given length, zeros are data and show
    // up as "/0".
    const size_t nBytes = nLength < 0 ? std::strlen(static_cast<const char*>(pData)) : static_cast<size_t>(nLength);
    std::string strOut;
    strOut.reserve(nBytes * 2);
    for (size_t i = 0; i < nBytes; ++i) {
        const unsigned char c = p[i];
        if (c == 0)
            strOut += "/0";
        else if (c == 10)
            strOut += "lf";
        else if (c == 13)
            strOut += "cr";
        else if (c == '.')
            strOut += "._";
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' || c == '*' ||
                 c == ',' || c == '-' || c == '_' || c == '#') {
            strOut += static_cast<char>(c);
            strOut += '_';
        } else if (c == ' ')
            strOut += "sp";
        else if (c == 9)
            strOut += "tb";
        else {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", c);
            strOut += hex;
        }
    }
    return strOut;
}

void CGPS::LogPacket(LPCSTR pszTag, const void* pData, int nPacketId, int nLength)
{
    if (!m_bLogging)
        return;
    uint64_t nPrevious = 0;
    const uint64_t nNow = TickCount();
    // The first line of the run measures from itself.
    g_previousPacketTick.compare_exchange_strong(nPrevious, nNow);
    // The exchange leaves nPrevious at 0 when it succeeds, so the shared value is loaded again for
    // both cases. A packet at 5000 after one at 4200 logs 800.
    nPrevious = g_previousPacketTick.load();
    const CString strPath = GetMessageLogPath();
    if (strPath.IsEmpty())
        return;
    std::ofstream log(AfxStringToUtf8(strPath), std::ios::binary | std::ios::app);
    if (!log)
        return;
    char head[96];
    // Another thread may have stored a time later than nNow; the unsigned difference would then
    // wrap, so 0 is logged. A long tag is cut to fit the buffer.
    std::snprintf(head, sizeof head, "%llu\t%s\t#%3d\t%3d\t",
                  static_cast<unsigned long long>(nNow >= nPrevious ? nNow - nPrevious : 0), pszTag ? pszTag : "",
                  nPacketId, nLength);
    log << head << FormatLogBytes(pData, nLength) << "\r\n";
    // Past the returns for a missing path or file, so packets dropped there do not move a
    // reference time that is already set.
    g_previousPacketTick.store(nNow);
}
