#pragma once

// The simulator programs serve on their pseudo-terminal until their standard input closes
// (the process that started them ended or let them go) or they are told to stop.

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace simulators {

inline volatile std::sig_atomic_t g_stopServing = 0;

inline void OnStopSignal(int)
{
    g_stopServing = 1;
}

// Before the slave path is printed, so that a stop sent as soon as it is read is caught.
inline void CatchStopSignals()
{
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGINT, OnStopSignal);
}

inline void ServeUntilInputCloses()
{
    while (!g_stopServing) {
        struct pollfd poller = {0, POLLIN, 0};
        if (::poll(&poller, 1, 200) > 0) {
            char buffer[64];
            if (::read(0, buffer, sizeof buffer) <= 0)
                break;
        }
    }
}

} // namespace simulators
