#pragma once
// A unit on a real pseudo-terminal for the harnesses of the serial readers: the input's bytes
// reach the line in pieces, on a serial clock that moves only in the driver's waits. A 0x01
// byte and the byte N after it pause N times 20 ms (up to 5 s, more than a wait for a packet);
// 0x01 0x01 is one 0x01 of the data. What the driver writes is read and dropped. Every open of
// a serial port goes to the line while it exists.

#include "serial/SerialClock.h"

#include "afx/afx.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

class CFuzzSerialLine : public CSerialClock
{
public:
    // The input's pieces, and after them the closing bytes.
    CFuzzSerialLine(const uint8_t* pData, size_t nSize, const std::string& strClosing);
    ~CFuzzSerialLine() override;
    CFuzzSerialLine(const CFuzzSerialLine&) = delete;
    CFuzzSerialLine& operator=(const CFuzzSerialLine&) = delete;

    // The unit starts sending once the driver has opened the line: an open drops what came
    // before.
    void Start();
    // Whether every byte has reached the line.
    bool AllSent() const { return m_pieces.empty(); }

    int64_t NowMs() override { return m_nNowMs; }
    bool WaitForLine(int fd, bool bWrite, int64_t nMs) override;
    void Sleep(int64_t nMs) override;

private:
    struct Piece
    {
        int64_t nDueMs;
        std::string bytes;
    };
    // Drops what the driver wrote and writes what is due and fits; whether anything was written.
    bool Send();

    int m_nMaster = -1;
    std::deque<Piece> m_pieces;
    int64_t m_nNowMs = 0;
    int64_t m_nStartMs = 0;
    bool m_bStarted = false;
    CSerialClock* m_pPreviousClock = nullptr;
    CString m_strPreviousRedirect;
};

// Once per process: the datum table made, and the program-fault reports counted in the number
// this gives instead of shown. A harness sets it to 0 before each input.
int& FuzzReaderReports();
