#pragma once
// A serial line as the receiver drivers use it: opened exclusively, raw 8N1 without flow
// control at any speed, reads and writes bounded by time-outs. Errors come back as the
// Windows codes the messages are written for (5 busy or refused, 2 no such device, 31
// other), with the system's own words beside them.

#include "afx/afx.h"

#include <cstdint>

class CSerialPort
{
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // 0 when the device opened; nobody else may hold it while it is open here.
    DWORD Open(const CString& strPath);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const CString& GetPath() const { return m_strPath; }

    // Raw 8 data bits, no parity, 1 stop bit, no flow control, the given speed (any speed,
    // 76800 too). 0 or the error.
    DWORD Configure(int nBaudRate);
    // The speed the line is set to now; 0 when it cannot be read.
    int GetBaudRate() const;
    // DTR and RTS; false where the device has no such lines (a pseudo-terminal).
    bool SetControlLines(bool bDTR, bool bRTS);
    // Drops what waits in the input, the output or both.
    bool Purge(bool bInput, bool bOutput);
    // Waits until what was written has left the line, for the time the bytes still waiting
    // take at the line's speed and a margin; false when they had not all gone by then.
    bool WaitUntilSent();

    // Reads at most nCount bytes: waits up to the total time-out for the first byte, then
    // returns once the line pauses for the gap or the count is reached. 0 with nRead set,
    // else the error (the line closed at the other end is 31).
    DWORD Read(BYTE* pBuffer, DWORD nCount, DWORD& nRead, int nTotalMs = 500, int nGapMs = 50);
    // Writes within the time-out; a short write is reported through nWritten.
    DWORD Write(const BYTE* pData, DWORD nCount, DWORD& nWritten, int nTotalMs = 500);

    // The system's words for the last failure, with the device path.
    const CString& GetLastReason() const { return m_strReason; }

private:
    DWORD Fail(int nErrno, LPCSTR pszWhat);

    int m_fd = -1;
    CString m_strPath;
    CString m_strReason;
};

// The Windows code of a system error number.
DWORD SerialErrorCode(int nErrno);

// Every open goes to this path instead of the one asked for (tests run a simulated unit on a
// pseudo-terminal); empty ends it. Returns the previous path.
CString SetSerialOpenRedirect(const CString& strPath);
CString GetSerialOpenRedirect();
