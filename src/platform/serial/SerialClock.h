#pragma once
// The time every serial wait counts: time-outs, pauses between bytes, retries and the
// drivers' waits for a whole sentence. The system's clock waits for real; a test puts in a
// clock of its own that moves only as the simulated line does, so that a time-out passes
// without being waited for.

#include <cstdint>

class CSerialClock
{
public:
    virtual ~CSerialClock() = default;
    // Milliseconds on a steady scale.
    virtual int64_t NowMs();
    // Returns once the descriptor may be read (or written), the line hung up or the
    // milliseconds passed; the caller looks at the line itself. True when it hung up.
    virtual bool WaitForLine(int fd, bool bWrite, int64_t nMs);
    virtual void Sleep(int64_t nMs);
};

CSerialClock& GetSerialClock();
// Returns the previous clock; null puts the system's back.
CSerialClock* SetSerialClock(CSerialClock* pClock);
