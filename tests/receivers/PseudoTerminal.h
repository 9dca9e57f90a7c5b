#pragma once
// A pseudo-terminal pair for the serial tests.

#include "afx/afx.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// A pseudo-terminal pair: the test holds the master as the unit's side, the driver opens the
// slave by its path.
class CPseudoTerminal
{
public:
    CPseudoTerminal()
    {
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_path = name;
        struct termios tio;
        tcgetattr(m_master, &tio);
        cfmakeraw(&tio);
        tcsetattr(m_master, TCSANOW, &tio);
    }
    ~CPseudoTerminal()
    {
        CloseMaster();
        if (m_slave >= 0)
            close(m_slave);
    }
    bool IsOpen() const { return m_master >= 0; }
    CString Path() const { return AfxUtf8ToString(m_path.c_str()); }
    void Send(const std::string& bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // What the driver wrote, waiting up to a second for the first byte.
    std::string Received() { return ReceivedWithin(1000); }
    std::string ReceivedWithin(int nFirstMs)
    {
        std::string bytes;
        struct pollfd poller = {m_master, POLLIN, 0};
        int nWait = nFirstMs;
        while (poll(&poller, 1, nWait) > 0) {
            char buffer[256];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
            nWait = 50;
        }
        return bytes;
    }
    void CloseMaster()
    {
        if (m_master >= 0)
            close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};
