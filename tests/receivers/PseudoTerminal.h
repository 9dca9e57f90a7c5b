#pragma once
// A pseudo-terminal pair for the serial tests: the test holds the master as the unit's side,
// the driver opens the slave by its path.

#include "GPSUnit.h"
#include "afx/afx.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <unistd.h>

class CPseudoTerminal : public gpsunit::CPty
{
public:
    CString Path() const { return AfxUtf8ToString(SlavePath().c_str()); }
    void Send(const std::string& bytes) { ASSERT_TRUE(Write(bytes)); }
    // What the driver wrote, waiting up to a second for the first byte.
    std::string Received() { return ReceivedWithin(1000); }
    std::string ReceivedWithin(int nFirstMs)
    {
        std::string bytes;
        struct pollfd poller = {Master(), POLLIN, 0};
        int nWait = nFirstMs;
        while (poll(&poller, 1, nWait) > 0) {
            char buffer[256];
            const ssize_t n = read(Master(), buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
            nWait = 50;
        }
        return bytes;
    }
};
