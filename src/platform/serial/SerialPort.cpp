// The serial line over the kernel's terminal interface.
#include "serial/SerialPort.h"
#include "serial/SerialClock.h"

// termios2 carries any speed; it cannot be declared beside <termios.h>.
#include <algorithm>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A local static is built at first use, so it is ready even for callers that run during static
// initialisation.
std::mutex& RedirectLock()
{
    static std::mutex lock;
    return lock;
}

CString& Redirect()
{
    static CString path;
    return path;
}

} // namespace

// Folds errno into three codes: 5 for denied or busy, 2 for a device that is not there, 31 for the
// rest. A failed lock gives EWOULDBLOCK, so a port held by another opener reports 5.
DWORD SerialErrorCode(int nErrno)
{
    switch (nErrno) {
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
        return 5;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return 2;
    default:
        return 31;
    }
}

// Reading the old path and storing the new one happen under one lock; the caller can pass the
// returned path back later to restore it.
CString SetSerialOpenRedirect(const CString& strPath)
{
    std::lock_guard<std::mutex> guard(RedirectLock());
    CString previous = Redirect();
    Redirect() = strPath;
    return previous;
}

CString GetSerialOpenRedirect()
{
    std::lock_guard<std::mutex> guard(RedirectLock());
    return Redirect();
}

CSerialPort::~CSerialPort()
{
    Close();
}

// Keeps a readable reason made of the action, the path and the system's error text, and returns
// the matching code. Callers must hand over errno before another call can change it.
DWORD CSerialPort::Fail(int nErrno, LPCSTR pszWhat)
{
    m_strReason = AfxUtf8ToString(
        (std::string(pszWhat) + " " + AfxStringToUtf8(m_strPath) + ": " + std::strerror(nErrno)).c_str());
    return SerialErrorCode(nErrno);
}

// Drops any port already open first. m_fd is set only once the lock is held, so a failed Open
// leaves the object closed and later reads and writes fail with EBADF.
DWORD CSerialPort::Open(const CString& strPath)
{
    Close();
    m_strPath = strPath;
    const std::string strDevice = AfxStringToUtf8(strPath);
    // O_NONBLOCK keeps the open from waiting for a carrier and lets Read and Write do their own
    // timed waiting; O_NOCTTY keeps the line from becoming the controlling terminal.
    const int fd = ::open(strDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, "open");
    // TIOCEXCL keeps other openers out but not root; the lock keeps out every cooperating one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since close may overwrite errno.
        const int nError = errno;
        ::close(fd);
        return Fail(nError, "lock");
    }
    ::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    return 0;
}

void CSerialPort::Close()
{
    if (m_fd < 0)
        return;
    ::ioctl(m_fd, TIOCNXCL);
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    // Makes a repeated Close do nothing, as when the destructor follows an explicit one.
    m_fd = -1;
}

// Sets a raw line with 8 data bits, no parity, one stop bit and no flow control. The present
// settings are read first, so flags not named here stay as they were.
DWORD CSerialPort::Configure(int nBaudRate)
{
    if (m_fd < 0)
        return Fail(EBADF, "configure");
    struct termios2 tio;
    if (::ioctl(m_fd, TCGETS2, &tio) != 0)
        return Fail(errno, "read the settings of");
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                          IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    // BOTHER makes the kernel take the speeds as plain numbers from c_ispeed and c_ospeed, the
    // shifted one being for input. CLOCAL ignores the modem's carrier line.
    tio.c_cflag |= CS8 | CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(nBaudRate);
    tio.c_ospeed = static_cast<speed_t>(nBaudRate);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(m_fd, TCSETS2, &tio) != 0)
        return Fail(errno, "set the line of");
    return 0;
}

int CSerialPort::GetBaudRate() const
{
    struct termios2 tio;
    if (m_fd < 0 || ::ioctl(m_fd, TCGETS2, &tio) != 0)
        return 0;
    return static_cast<int>(tio.c_ospeed);
}

// TIOCMBIS only raises lines and TIOCMBIC only drops them, so a mixed request needs both: DTR on
// with RTS off sets the one and clears the other. The second call is made even if the first fails.
bool CSerialPort::SetControlLines(bool bDTR, bool bRTS)
{
    if (m_fd < 0)
        return false;
    int nSet = (bDTR ? TIOCM_DTR : 0) | (bRTS ? TIOCM_RTS : 0);
    int nClear = (bDTR ? 0 : TIOCM_DTR) | (bRTS ? 0 : TIOCM_RTS);
    bool bDone = true;
    if (nSet && ::ioctl(m_fd, TIOCMBIS, &nSet) != 0)
        bDone = false;
    if (nClear && ::ioctl(m_fd, TIOCMBIC, &nClear) != 0)
        bDone = false;
    return bDone;
}

bool CSerialPort::Purge(bool bInput, bool bOutput)
{
    if (m_fd < 0 || (!bInput && !bOutput))
        return false;
    const int nQueue = bInput && bOutput ? TCIOFLUSH : (bInput ? TCIFLUSH : TCOFLUSH);
    return ::ioctl(m_fd, TCFLSH, nQueue) == 0;
}

bool CSerialPort::WaitUntilSent()
{
    if (m_fd < 0)
        return false;
    int nPending = 0;
    if (::ioctl(m_fd, TIOCOUTQ, &nPending) != 0)
        return false;
    CSerialClock& clock = GetSerialClock();
    // An unreadable or zero speed counts as 9600, which also avoids dividing by zero.
    const int nBaud = GetBaudRate() > 0 ? GetBaudRate() : 9600;
    // A byte takes ten bits with its start and stop bits: 960 bytes at 9600 baud need 1000 ms, so
    // the deadline lies 1500 ms ahead. The estimate is capped at 60 seconds before the 500 ms are
    // added.
    const int64_t nLineMs = static_cast<int64_t>(nPending) * 10 * 1000 / nBaud;
    const int64_t nDeadline = clock.NowMs() + std::min<int64_t>(nLineMs, 60000) + 500;
    while (nPending > 0) {
        if (clock.NowMs() >= nDeadline)
            return false;
        clock.Sleep(5);
        if (::ioctl(m_fd, TIOCOUTQ, &nPending) != 0)
            return false;
    }
    return true;
}

// A time-out also returns 0, so the caller must look at nRead, which can be anything from 0 to
// nCount.
DWORD CSerialPort::Read(BYTE* pBuffer, DWORD nCount, DWORD& nRead, int nTotalMs, int nGapMs)
{
    nRead = 0;
    if (m_fd < 0)
        return Fail(EBADF, "read");
    CSerialClock& clock = GetSerialClock();
    // Before the first byte the whole time-out counts; after it only the pause since the last.
    int64_t nDeadline = clock.NowMs() + nTotalMs;
    bool bHungUp = false;
    while (nRead < nCount) {
        // The line is read before every wait: a read also takes in what the far end of a
        // pseudo-terminal has written but the kernel has not handed over yet.
        const ssize_t nGot = ::read(m_fd, pBuffer + nRead, nCount - nRead);
        if (nGot > 0) {
            nRead += static_cast<DWORD>(nGot);
            // With nTotalMs 1000 and nGapMs 50, a byte arriving at 300 ms moves the deadline to
            // 350 ms.
            nDeadline = clock.NowMs() + nGapMs;
            continue;
        }
        const int nError = nGot < 0 ? errno : 0;
        if (nError == EINTR)
            continue;
        // Raw without a minimum count, an empty line reads as 0 bytes.
        if ((nGot == 0 || nError == EAGAIN) && !bHungUp) {
            const int64_t nLeft = nDeadline - clock.NowMs();
            if (nLeft <= 0)
                break;
            // A hang-up does not end the loop at once: reading goes on until nothing more comes,
            // so bytes still queued are delivered.
            bHungUp = clock.WaitForLine(m_fd, false, nLeft);
            continue;
        }
        // The other end went away (a pseudo-terminal's master closed gives EIO).
        if (nRead > 0)
            break;
        // An empty read after a hang-up carries no error of its own, so EIO stands in for it.
        return Fail(nError != 0 && nError != EAGAIN ? nError : EIO, "read");
    }
    return 0;
}

// Success means the kernel took the bytes, not that they have left; WaitUntilSent waits for that.
// On a time-out the result is 0 with nWritten below nCount.
DWORD CSerialPort::Write(const BYTE* pData, DWORD nCount, DWORD& nWritten, int nTotalMs)
{
    nWritten = 0;
    if (m_fd < 0)
        return Fail(EBADF, "write");
    CSerialClock& clock = GetSerialClock();
    // One deadline covers the whole write; unlike in Read, progress does not extend it.
    const int64_t nDeadline = clock.NowMs() + nTotalMs;
    while (nWritten < nCount) {
        const ssize_t nPut = ::write(m_fd, pData + nWritten, nCount - nWritten);
        if (nPut > 0) {
            nWritten += static_cast<DWORD>(nPut);
            continue;
        }
        if (nPut < 0 && errno != EAGAIN && errno != EINTR)
            return Fail(errno, "write");
        const int64_t nLeft = nDeadline - clock.NowMs();
        if (nLeft <= 0)
            break;
        clock.WaitForLine(m_fd, true, nLeft);
    }
    return 0;
}
