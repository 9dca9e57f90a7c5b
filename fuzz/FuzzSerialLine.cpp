/*
 * Cuts fuzz input into timed pieces and plays them into a pseudo-terminal on a simulated clock.
 * The constructor installs the object as both serial clock and open redirect; the destructor puts
 * the previous ones back. After Start, the driver's own calls of WaitForLine and Sleep move the
 * time and let Send write what has come due, so no second thread or real delay is needed.
 */
#include "FuzzSerialLine.h"

#include "foundation/Errors.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"
#include "serial/SerialPort.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

CFuzzSerialLine::CFuzzSerialLine(const uint8_t* pData, size_t nSize, const std::string& strClosing)
{
    m_pieces.push_back({0, std::string()});
    for (size_t i = 0; i < nSize; ++i) {
        if (pData[i] == 0x01 && i + 1 < nSize && pData[i + 1] != 0x01) {
            // Pauses add up: 01 05 A 01 0A B makes A due 100 ms and B 300 ms after Start.
            m_pieces.push_back({m_pieces.back().nDueMs + 20 * pData[++i], std::string()});
            continue;
        }
        if (pData[i] == 0x01 && i + 1 < nSize)
            ++i;
        m_pieces.back().bytes += static_cast<char>(pData[i]);
    }
    m_pieces.back().bytes += strClosing;

    m_nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    const char* pszSlave =
        m_nMaster >= 0 && ::grantpt(m_nMaster) == 0 && ::unlockpt(m_nMaster) == 0 ? ::ptsname(m_nMaster) : nullptr;
    if (!pszSlave)
        std::abort();
    m_pPreviousClock = SetSerialClock(this);
    m_strPreviousRedirect = SetSerialOpenRedirect(AfxUtf8ToString(pszSlave));
}

CFuzzSerialLine::~CFuzzSerialLine()
{
    SetSerialOpenRedirect(m_strPreviousRedirect);
    SetSerialClock(m_pPreviousClock);
    ::close(m_nMaster);
}

void CFuzzSerialLine::Start()
{
    m_nStartMs = m_nNowMs;
    m_bStarted = true;
    Send();
}

bool CFuzzSerialLine::WaitForLine(int, bool, int64_t nMs)
{
    if (Send())
        return false;
    const int64_t nUntil = m_nNowMs + std::max<int64_t>(nMs, 1);
    // Jumps to the next piece's time but not past the wait: at 100 with a wait of 500, a piece due
    // at 300 gives 300 and one due at 900 gives 600. An overdue piece that did not fit gives 101.
    m_nNowMs = !m_bStarted || m_pieces.empty()
                   ? nUntil
                   : std::min(nUntil, std::max(m_nStartMs + m_pieces.front().nDueMs, m_nNowMs + 1));
    Send();
    return false;
}

void CFuzzSerialLine::Sleep(int64_t nMs)
{
    m_nNowMs += std::max<int64_t>(nMs, 1);
    Send();
}

bool CFuzzSerialLine::Send()
{
    char discard[4096];
    // Emptied first so that the driver's output does not pile up; the master is non-blocking, so
    // the loop ends when nothing is left.
    while (::read(m_nMaster, discard, sizeof discard) > 0) {}
    bool bWrote = false;
    while (m_bStarted && !m_pieces.empty() && m_nStartMs + m_pieces.front().nDueMs <= m_nNowMs) {
        std::string& bytes = m_pieces.front().bytes;
        const ssize_t n = bytes.empty() ? 0 : ::write(m_nMaster, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.erase(0, static_cast<size_t>(n));
            bWrote = true;
        }
        // When the line is full, the rest stays at the front, in order, for the next call.
        if (!bytes.empty())
            break;
        m_pieces.pop_front();
    }
    return bWrote;
}

int& FuzzReaderReports()
{
    static int nReports = 0;
    static const bool bReady = [] {
        if (GetDatumList().IsEmpty())
            BuildDatumTable();
        SetErrorReportPresenter([](const CString&, const CString&) {
            ++nReports;
            return false;
        });
        return true;
    }();
    (void)bReady;
    return nReports;
}
