// The system's clock for the serial waits.
#include "serial/SerialClock.h"

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

namespace {

CSerialClock g_systemClock;
// Null selects g_systemClock. A replacement is not owned here and must outlive every use of the
// reference GetSerialClock returned.
std::atomic<CSerialClock*> g_pClock{nullptr};

} // namespace

int64_t CSerialClock::NowMs()
{
    // A steady clock does not jump when the system time is set, so deadlines hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool CSerialClock::WaitForLine(int fd, bool bWrite, int64_t nMs)
{
    struct pollfd poller = {fd, static_cast<short>(bWrite ? POLLOUT : POLLIN), 0};
    // poll takes an int and waits without end on a negative one, so the time is held between 0 and
    // 0x7fffffff.
    const int nReady = ::poll(&poller, 1, nMs > 0x7fffffff ? 0x7fffffff : static_cast<int>(nMs < 0 ? 0 : nMs));
    return nReady > 0 && (poller.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void CSerialClock::Sleep(int64_t nMs)
{
    if (nMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
}

CSerialClock& GetSerialClock()
{
    CSerialClock* pClock = g_pClock.load();
    return pClock ? *pClock : g_systemClock;
}

CSerialClock* SetSerialClock(CSerialClock* pClock)
{
    return g_pClock.exchange(pClock);
}
