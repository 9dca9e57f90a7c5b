#pragma once

// Whether the host has read what a simulator wrote to its pseudo-terminal, so that the
// simulator can hang up without taking back bytes already sent: closing the master hangs the
// slave up, and a hang-up drops every byte the host has not read.

#include <poll.h>
#include <sys/ioctl.h>

namespace simulators {

// True when the slave holds no byte its reader has not read, counting the bytes still on
// their way from the master: those wait in the kernel's flip buffer until a worker hands them
// to the slave's line discipline, and FIONREAD counts only the latter. A poll of the slave
// that finds nothing to read first waits for that hand-over, so after it FIONREAD counts
// every byte not read yet.
inline bool SlaveQueueEmpty(int slave)
{
    if (slave < 0)
        return true;
    struct pollfd poller = {slave, POLLIN, 0};
    if (::poll(&poller, 1, 0) < 0 || (poller.revents & POLLIN) != 0)
        return false;
    int nWaiting = 0;
    return ::ioctl(slave, FIONREAD, &nWaiting) == 0 && nWaiting == 0;
}

} // namespace simulators
