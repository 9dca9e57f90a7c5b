#pragma once
// A stopwatch on the performance counter, calibrated once for the cost of its own readings.

#include "win/WinTime.h"

class CHighResTimer
{
public:
    // Reads the counter's frequency and measures what a start and a stop reading cost.
    CHighResTimer();

    void Start();
    void Stop();
    // The seconds from the last Start to the last Stop, less the readings' own cost; never
    // below zero.
    double GetElapsedSeconds() const;
    // The counter ticks that a start and a stop reading take by themselves.
    LONGLONG GetOverheadTicks() const { return m_nOverhead; }
    LONGLONG GetFrequency() const { return m_nFrequency; }

private:
    LONGLONG m_nFrequency = 1;
    LONGLONG m_nOverhead = 0;
    LARGE_INTEGER m_start{};
    LARGE_INTEGER m_stop{};
};

// The stopwatch made at start-up.
extern CHighResTimer g_StartupTimer;
