#pragma once
// The Garmin USB device as the driver uses it: bulk out for frames, the interrupt-in pipe and
// the bulk-in pipe for what the unit sends. A read that times out brings no bytes; a device
// that went away fails the read.

#include "afx/afx.h"

#include <functional>
#include <memory>

enum class GarminUsbOpen
{
    Opened,
    NoDevice,     // the library started and found no unit of vendor 091e
    Busy,         // another program or driver holds the unit
    NoPermission, // the device node may not be opened by this user
    NoLibrary,    // the USB library could not start
    Failed,
};

class IGarminUsbTransport
{
public:
    virtual ~IGarminUsbTransport() = default;
    // The system's words for a failure go into strReason.
    virtual GarminUsbOpen Open(CString& strReason) = 0;
    virtual bool BulkWrite(const BYTE* pData, DWORD nCount) = 0;
    // False when the device failed or went away; nRead 0 after a time-out.
    virtual bool InterruptRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) = 0;
    virtual bool BulkRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) = 0;
    virtual void Close() = 0;
};

// The transport of the current seam, else one over libusb.
std::unique_ptr<IGarminUsbTransport> CreateGarminUsbTransport();
// Tests put a simulated device behind the transport; an empty factory ends it. Returns the
// previous one.
using GarminUsbFactory = std::function<std::unique_ptr<IGarminUsbTransport>()>;
GarminUsbFactory SetGarminUsbFactory(GarminUsbFactory factory);
// Where the USB library was loaded from; empty when it cannot start.
CString GetGarminUsbLibraryPath();
