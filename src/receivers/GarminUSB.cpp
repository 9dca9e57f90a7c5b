// Garmin units on USB: the session, packets from the interrupt-in or the bulk-in pipe, and
// the explanation when no unit is attached.
#include "garminusb/GarminUsb.h"
#include "afx/AfxWinApp.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemInformation.h"
#include "receivers/Garmin.h"
#include "win/WinVolumes.h"

#include <mutex>
#include <sys/stat.h>

namespace {

// GetPacketUSB takes an interrupt transfer of exactly this size as a sign that more follows, so
// 150 bytes arrive as 64, 64 and 22, and the short read ends the loop.
constexpr int kInterruptChunk = 64;
constexpr int kFirstBulkRead = 4096;
constexpr int kSessionSeconds = 5;
constexpr int kFurtherAttempts = 5;

// Guards g_volumeLister, which SetVolumeLister swaps while DiagnoseMissingUsbDevice may be calling
// it.
std::mutex g_volumeLock;
CGarmin::VolumeLister g_volumeLister;

std::vector<BYTE> StartSessionPacket()
{
    return BuildGarminUsbFrame(0, kGarminPidStartSession, nullptr, 0);
}

// The removable volumes, as the mass-storage search sees them.
std::vector<std::pair<CString, CString>> MountedMedia()
{
    std::vector<std::pair<CString, CString>> volumes;
    for (const AfxVolume& volume : AfxListVolumes())
        if (volume.bRemovable)
            volumes.emplace_back(volume.strRoot, volume.strLabel);
    return volumes;
}

bool HoldsDeviceDescription(const CString& strRoot)
{
    // The path is resolved without regard to case, as a volume may spell the folder or file
    // differently. An empty result counts as not found, and a directory of that name fails the
    // S_ISREG test.
    const std::string strFile = AfxStringToUtf8(AfxResolvePathNoCase(strRoot, _T("Garmin/GarminDevice.xml")));
    struct stat info
    {};
    return !strFile.empty() && ::stat(strFile.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Returns the lister it replaces, so a caller can put that one back later. Setting an empty lister
// brings back MountedMedia, which DiagnoseMissingUsbDevice falls back on.
CGarmin::VolumeLister CGarmin::SetVolumeLister(VolumeLister lister)
{
    std::lock_guard<std::mutex> guard(g_volumeLock);
    VolumeLister previous = std::move(g_volumeLister);
    g_volumeLister = std::move(lister);
    return previous;
}

// Opens the transport, sends the start packet on the bulk pipe and waits on the interrupt pipe for
// the session-started reply. The mode goes back to 0, so the first GetPacketUSB of the new session
// works out afresh which pipe carries the data. Failures leave m_pUsb null, and m_bPortOpen is set
// once the reply is in.
int CGarmin::ConnectUSB()
{
    m_nUsbMode = 0;
    if (m_pUsb)
        m_pUsb->Close();
    m_pUsb = CreateGarminUsbTransport();
    CString strReason;
    const GarminUsbOpen opened = m_pUsb->Open(strReason);
    // The format must hold one %d, which takes nError; the same number goes to the log. Dropping
    // the transport here lets later calls see a null m_pUsb as "not connected".
    auto fail = [this](LPCTSTR lpszFormat, int nError) {
        CStringUtils::Format(m_strErrorDetail, lpszFormat, nError);
        LogValue(m_strErrorDetail, static_cast<DWORD>(nError));
        m_pUsb.reset();
        return GPS_ERROR_USB_FAILED;
    };
    switch (opened) {
    case GarminUsbOpen::Opened:
        break;
    case GarminUsbOpen::NoDevice:
    case GarminUsbOpen::NoLibrary:
        m_pUsb.reset();
        return DiagnoseMissingUsbDevice(opened == GarminUsbOpen::NoDevice ? 2 : 126);
    case GarminUsbOpen::Busy:
        return fail(_T("The Garmin USB drivers are already in use. Try restarting your computer. %d"), 16);
    case GarminUsbOpen::NoPermission:
        return fail(_T("Could not open the Garmin USB drivers.  %d  Allow your user the unit with the udev rule ")
                    _T("SUBSYSTEM==\"usb\", ATTR{idVendor}==\"091e\", TAG+=\"uaccess\""),
                    13);
    case GarminUsbOpen::Failed:
        return fail(_T("Could not open the Garmin USB drivers.  %d"), 31);
    }
    const std::vector<BYTE> start = StartSessionPacket();
    if (!m_pUsb->BulkWrite(start.data(), static_cast<DWORD>(start.size()))) {
        m_pUsb->Close();
        return fail(_T("Start Session failed.  %d"), 31);
    }
    // Packets other than the session-started one are read and dropped until five seconds have
    // passed. The reply is tested before the clock, so one that comes in with the last read still
    // counts.
    const time_t began = Now();
    BYTE reply[4096];
    for (;;) {
        DWORD nRead = 0;
        const bool bRead = m_pUsb->InterruptRead(reply, sizeof reply, nRead);
        // The packet ID is two bytes at offset 4, low byte first, hence the need for at least six
        // bytes: 0x06 then 0x00 gives 6.
        if (bRead && nRead >= 6 && (reply[4] | (reply[5] << 8)) == kGarminPidSessionStarted)
            break;
        if (!bRead || Now() - began >= kSessionSeconds) {
            m_pUsb->Close();
            return fail(_T("Start Session failed.  %d"), bRead ? 1460 : 31);
        }
    }
    m_bPortOpen = true;
    return GPS_OK;
}

// Sends the start packet once more as the closing one, then releases the transport whether or not
// that worked. It returns true in either case; a failed write shows in m_strErrorDetail and the
// log. A null m_pUsb takes the failure path too.
bool CGarmin::DisconnectUSB()
{
    const std::vector<BYTE> start = StartSessionPacket();
    if (!m_pUsb || !m_pUsb->BulkWrite(start.data(), static_cast<DWORD>(start.size()))) {
        // A unit gone away cannot take the closing packet; the device is released all the same, so
        // the connection is closed and the step's own failure is the one reported.
        m_strErrorDetail.Format(_T("DisconnectUSB - Start Session failed.  %d"), 31);
        LogValue(m_strErrorDetail, 31);
    }
    if (m_pUsb)
        m_pUsb->Close();
    m_pUsb.reset();
    m_bPortOpen = false;
    m_nUsbMode = 0;
    return true;
}

// Picks the most helpful explanation in order: a file-based unit found on a volume, then a library
// that is present without a unit, then a missing library. The first two return
// GPS_ERROR_USB_NO_DEVICE, the last GPS_ERROR_USB_NOT_INSTALLED. dwError goes to the log and, in
// the last case, into the message.
int CGarmin::DiagnoseMissingUsbDevice(DWORD dwError)
{
    std::vector<std::pair<CString, CString>> volumes;
    {
        // The lock is held while the lister runs, so a lister must not call SetVolumeLister:
        // std::mutex is not recursive and the thread would wait on itself.
        std::lock_guard<std::mutex> guard(g_volumeLock);
        volumes = g_volumeLister ? g_volumeLister() : MountedMedia();
    }
    CString strDrives;
    for (const auto& volume : volumes) {
        CString strRoot = volume.first;
        if (strRoot.Right(1) != _T("/"))
            strRoot += _T("/");
        bool bFound = HoldsDeviceDescription(strRoot);
        if (!bFound) {
            strRoot += _T("Internal Storage/");
            bFound = HoldsDeviceDescription(strRoot);
        }
        if (bFound) {
            CString strApp =
                AfxGetApp() && AfxGetApp()->m_pszAppName ? CString(AfxGetApp()->m_pszAppName) : CString(_T("Quorvel"));
            CStringUtils::Format(m_strErrorDetail,
                                 _T("Found a different, file-based Garmin GPS attached as %s. Select the correct GPS ")
                                 _T("model in %s and try again."),
                                 strRoot, strApp);
            LogValue(m_strErrorDetail, dwError);
            return GPS_ERROR_USB_NO_DEVICE;
        }
        if (!strDrives.IsEmpty())
            strDrives += _T(", ");
        strDrives += strRoot + _T(" ") + volume.second;
    }
    const CString strRegistered = IsGarminUsbDriverInstalled() ? _T("and registered") : _T("but not registered");
    const CString strLibrary = GetGarminUsbLibraryPath();
    if (!strLibrary.IsEmpty()) {
        if (!strDrives.IsEmpty())
            CStringUtils::Format(m_strErrorDetail,
                                 _T("Garmin USB drivers are installed %s on this computer at %s. Removable drives: %s"),
                                 strRegistered, strLibrary, strDrives);
        else
            CStringUtils::Format(m_strErrorDetail, _T("Garmin USB drivers are installed %s on this computer at %s."),
                                 strRegistered, strLibrary);
        LogValue(m_strErrorDetail, dwError);
        return GPS_ERROR_USB_NO_DEVICE;
    }
    CStringUtils::Format(m_strErrorDetail,
                         IsGarminUsbDriverInstalled()
                             ? _T("The Garmin USB drivers need to be installed on this computer.  File not found: %s. ")
                               _T("Error: %d")
                             : _T("The Garmin USB drivers need to be installed and registered on this computer.  File ")
                               _T("not found: %s. Error: %d"),
                         CString(_T("libusb-1.0.so.0")), static_cast<int>(dwError));
    LogValue(m_strErrorDetail, dwError);
    return GPS_ERROR_USB_NOT_INSTALLED;
}

// Bytes held from an earlier call are parsed before the device is read again. m_nUsbMode is 0
// while undecided, 1 for the bulk pipe and 2 for the interrupt pipe; once chosen, it stays until
// the session is opened or closed again.
int CGarmin::GetPacketUSB(std::unique_ptr<CGarminPacket>& pPacket)
{
    pPacket.reset();
    if (!m_pUsb)
        return GPS_ERROR_RECEIVE;
    // One read of the pipe of the mode behind the held bytes; false when the device failed.
    auto readOnce = [this](bool bInterrupt, int nMax, DWORD& nRead) {
        nRead = 0;
        const DWORD nRoom = kGarminBufferSize - m_nHeld;
        const DWORD nAsk = std::min<DWORD>(nRoom, static_cast<DWORD>(nMax));
        // A full buffer counts as a successful read of 0 bytes. The parse loop below then treats
        // it as an empty attempt and ends after five, instead of writing past the buffer.
        if (nAsk == 0)
            return true;
        const bool bOk = bInterrupt ? m_pUsb->InterruptRead(m_receiveBuffer + m_nHeld, nAsk, nRead)
                                    : m_pUsb->BulkRead(m_receiveBuffer + m_nHeld, nAsk, nRead);
        if (bOk)
            m_nHeld += nRead;
        return bOk;
    };
    DWORD nRead = 0;
    if (m_nHeld == 0) {
        if (m_nUsbMode != 1) {
            do {
                if (!readOnce(true, kInterruptChunk, nRead)) {
                    LogValueA("CGarmin::GetPacketUSB read failed", 20);
                    return GPS_ERROR_RECEIVE;
                }
            } while (nRead == static_cast<DWORD>(kInterruptChunk) &&
                     m_nHeld < static_cast<uint32_t>(kGarminBufferSize));
            if (m_nUsbMode == 0) {
                if (m_nHeld == 0)
                    return GPS_ERROR_NO_DATA;
                // A first byte of 0 from the interrupt pipe switches the session to the bulk pipe.
                // Those interrupt bytes are dropped, and the bulk read below fetches the data
                // itself.
                if (m_receiveBuffer[0] == 0) {
                    m_nUsbMode = 1;
                    LogValueA("CGarmin::GetPacket Bulk In", 0);
                    m_nHeld = 0;
                } else {
                    m_nUsbMode = 2;
                }
            }
        }
        if (m_nUsbMode == 1 && !readOnce(false, kFirstBulkRead, nRead)) {
            LogValueA("CGPS::ReadFromGPS ReadFile", 20);
            return GPS_ERROR_RECEIVE;
        }
    }
    // Counts the empty reads of the whole call; a read that brings bytes does not set it back.
    int nEmpty = 0;
    for (;;) {
        if (m_nHeld == 0)
            return GPS_ERROR_NO_DATA;
        GarminFrame frame;
        const GarminParse parse = ParseGarminUsbPacket(m_receiveBuffer, m_nHeld, frame);
        if (parse == GarminParse::Complete) {
            TakePacket(frame, pPacket);
            return GPS_OK;
        }
        if (parse == GarminParse::Bad) {
            LogValueA("CGarmin::GetPacket Bad Data!", m_nHeld);
            m_nHeld = 0;
            return GPS_ERROR_NOT_UNDERSTOOD;
        }
        LogValueA("CGarmin::GetPacket Underflow!", m_nHeld);
        LogValueA("retry", m_nHeld);
        // The frame is still incomplete, so more bytes are appended from the same pipe and the
        // whole buffer is parsed again from its start.
        if (!readOnce(m_nUsbMode != 1, m_nUsbMode == 1 ? kFirstBulkRead : kInterruptChunk, nRead)) {
            LogValueA("CGarmin::GetPacketUSB read failed", 20);
            return GPS_ERROR_RECEIVE;
        }
        if (nRead > 0)
            continue;
        if (++nEmpty >= kFurtherAttempts) {
            // The refusal carries the ID of the unfinished packet, low byte first, so 0x0133 is
            // sent as 0x33, 0x01. An ID not yet known goes out as 0, 0.
            const BYTE nak[2] = {static_cast<BYTE>(frame.nId > 0 ? frame.nId & 0xFF : 0),
                                 static_cast<BYTE>(frame.nId > 0 ? (frame.nId >> 8) & 0xFF : 0)};
            WritePacket(CGarminPacket(kGarminPidNak, 2, nak));
            LogValueA("CGarmin::GetPacket Timeout!", m_nHeld);
            return GPS_ERROR_NO_DATA;
        }
    }
}
