// The performance-counter stopwatch and the one made at start-up.
#include "tiles/HighResTimer.h"

#include "win/WinSync.h"

#include <algorithm>

CHighResTimer::CHighResTimer()
{
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0)
        m_nFrequency = frequency.QuadPart;
    // A fresh time slice, so that the calibration is not cut by the scheduler.
    Sleep(0);
    Start();
    Stop();
    m_nOverhead = std::max<LONGLONG>(m_stop.QuadPart - m_start.QuadPart, 0);
    m_start = m_stop = LARGE_INTEGER{};
}

void CHighResTimer::Start()
{
    QueryPerformanceCounter(&m_start);
}

void CHighResTimer::Stop()
{
    QueryPerformanceCounter(&m_stop);
}

double CHighResTimer::GetElapsedSeconds() const
{
    const LONGLONG nTicks = m_stop.QuadPart - m_start.QuadPart - m_nOverhead;
    return nTicks > 0 ? static_cast<double>(nTicks) / static_cast<double>(m_nFrequency) : 0.0;
}

// Calibrated while the program starts, before any tile is timed.
CHighResTimer g_StartupTimer;
