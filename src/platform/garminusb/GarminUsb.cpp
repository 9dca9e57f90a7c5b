// The Garmin USB device over libusb: the first device of vendor 091e whose interface has bulk
// in, bulk out and interrupt in endpoints, taken from the kernel's serial driver and claimed.
#include "garminusb/GarminUsb.h"

#include "win/WinModule.h"

#include <libusb.h>
#include <mutex>

namespace {
// libusb, and the device manager library it brings along, are opened with the first look for
// a unit rather than at start-up.
struct UsbCalls
{
    // Each pointer takes its type from libusb's own header. decltype does not evaluate its
    // operand, so naming the functions here makes no link-time reference to the library.
    decltype(&::libusb_bulk_transfer) bulk_transfer = nullptr;
    decltype(&::libusb_claim_interface) claim_interface = nullptr;
    decltype(&::libusb_close) close = nullptr;
    decltype(&::libusb_detach_kernel_driver) detach_kernel_driver = nullptr;
    decltype(&::libusb_exit) exit = nullptr;
    decltype(&::libusb_free_config_descriptor) free_config_descriptor = nullptr;
    decltype(&::libusb_free_device_list) free_device_list = nullptr;
    decltype(&::libusb_get_active_config_descriptor) get_active_config_descriptor = nullptr;
    decltype(&::libusb_get_config_descriptor) get_config_descriptor = nullptr;
    decltype(&::libusb_get_device_descriptor) get_device_descriptor = nullptr;
    decltype(&::libusb_get_device_list) get_device_list = nullptr;
    decltype(&::libusb_init) init = nullptr;
    decltype(&::libusb_interrupt_transfer) interrupt_transfer = nullptr;
    decltype(&::libusb_kernel_driver_active) kernel_driver_active = nullptr;
    decltype(&::libusb_open) open = nullptr;
    decltype(&::libusb_release_interface) release_interface = nullptr;
    decltype(&::libusb_strerror) strerror = nullptr;
    // True when the library opened and the whole list of names was found. Open and
    // GetGarminUsbLibraryPath test it before their first call through a pointer; with it false,
    // some pointers may still be null.
    bool bLoaded = false;
};

// Opened once and kept to the process's end.
const UsbCalls& Usb()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failed load is kept as well, so a library installed later is not noticed until the process
    // restarts.
    static const UsbCalls s_calls = [] {
        UsbCalls calls;
        // The chain stops at the first name that is not found and leaves the later pointers null,
        // so a partly usable library counts as not loaded. The library handle is not closed here,
        // which keeps the stored pointers valid.
        if (void* pLibrary = AfxOpenLibrary(kAfxUsbLibrary))
            calls.bLoaded =
                AfxFindFunction(pLibrary, "libusb_bulk_transfer", calls.bulk_transfer) &&
                AfxFindFunction(pLibrary, "libusb_claim_interface", calls.claim_interface) &&
                AfxFindFunction(pLibrary, "libusb_close", calls.close) &&
                AfxFindFunction(pLibrary, "libusb_detach_kernel_driver", calls.detach_kernel_driver) &&
                AfxFindFunction(pLibrary, "libusb_exit", calls.exit) &&
                AfxFindFunction(pLibrary, "libusb_free_config_descriptor", calls.free_config_descriptor) &&
                AfxFindFunction(pLibrary, "libusb_free_device_list", calls.free_device_list) &&
                AfxFindFunction(pLibrary, "libusb_get_active_config_descriptor", calls.get_active_config_descriptor) &&
                AfxFindFunction(pLibrary, "libusb_get_config_descriptor", calls.get_config_descriptor) &&
                AfxFindFunction(pLibrary, "libusb_get_device_descriptor", calls.get_device_descriptor) &&
                AfxFindFunction(pLibrary, "libusb_get_device_list", calls.get_device_list) &&
                AfxFindFunction(pLibrary, "libusb_init", calls.init) &&
                AfxFindFunction(pLibrary, "libusb_interrupt_transfer", calls.interrupt_transfer) &&
                AfxFindFunction(pLibrary, "libusb_kernel_driver_active", calls.kernel_driver_active) &&
                AfxFindFunction(pLibrary, "libusb_open", calls.open) &&
                AfxFindFunction(pLibrary, "libusb_release_interface", calls.release_interface) &&
                AfxFindFunction(pLibrary, "libusb_strerror", calls.strerror);
        return calls;
    }();
    return s_calls;
}

constexpr uint16_t kGarminVendor = 0x091e;
// Bounds how long one read blocks. Read treats running out of this time as a quiet pipe, not as a
// failure.
constexpr unsigned kReadTimeoutMs = 500;
// Applies per transfer. BulkWrite may make two, the data and the closing empty packet, so one call
// can block for about 4000 ms.
constexpr unsigned kWriteTimeoutMs = 2000;

// Guards g_factory in both CreateGarminUsbTransport and SetGarminUsbFactory.
std::mutex g_factoryLock;
GarminUsbFactory g_factory;

// One unit with its own libusb context. Open walks the device list, FindEndpoints records the
// interface number and endpoint addresses, and OpenDevice claims that interface; the transfers
// then use the recorded addresses. Between calls a non-null m_pHandle means opened and claimed.
// Nothing here locks, so Close must not run while another thread is inside a read or write.
class CLibUsbTransport : public IGarminUsbTransport
{
public:
    ~CLibUsbTransport() override { Close(); }

    GarminUsbOpen Open(CString& strReason) override
    {
        // Opening again starts from nothing, so an earlier handle and context are released before
        // their pointers are overwritten.
        Close();
        if (!Usb().bLoaded || Usb().init(&m_pContext) != 0) {
            // Close must not pass a context to exit that init did not set up.
            m_pContext = nullptr;
            strReason = _T("libusb could not start.");
            return GarminUsbOpen::NoLibrary;
        }
        libusb_device** ppList = nullptr;
        // libusb reports an error here as a negative count; the loop then runs zero times and the
        // result stays NoDevice.
        const ssize_t nDevices = Usb().get_device_list(m_pContext, &ppList);
        GarminUsbOpen result = GarminUsbOpen::NoDevice;
        // The first unit with fitting endpoints decides the result. If it turns out Busy, the loop
        // ends and a second unit is not tried.
        for (ssize_t i = 0; i < nDevices && result == GarminUsbOpen::NoDevice; ++i) {
            libusb_device_descriptor descriptor{};
            if (Usb().get_device_descriptor(ppList[i], &descriptor) != 0 || descriptor.idVendor != kGarminVendor)
                continue;
            // Reads descriptors without opening the device, and must come before OpenDevice, which
            // claims the m_nInterface stored here.
            if (!FindEndpoints(ppList[i]))
                continue;
            result = OpenDevice(ppList[i], strReason);
        }
        // The 1 also drops the list's reference on its devices. This has to wait until after
        // OpenDevice; an open handle holds a reference of its own, so the chosen device outlives
        // the list.
        if (ppList)
            Usb().free_device_list(ppList, 1);
        if (result != GarminUsbOpen::Opened)
            Close();
        return result;
    }

    // Succeeds when the whole count was taken and, where needed, the empty packet too. With
    // 64-byte packets, 100 bytes end in a short packet of 36 and need nothing more, while 128
    // bytes fill two packets and are followed by an empty one.
    bool BulkWrite(const BYTE* pData, DWORD nCount) override
    {
        if (!m_pHandle)
            return false;
        int nDone = 0;
        // libusb uses one non-const buffer type for both directions; an out transfer just reads
        // it, which makes the const_cast harmless. A short count is treated as a failure, not
        // continued.
        if (Usb().bulk_transfer(m_pHandle, m_nBulkOut, const_cast<BYTE*>(pData), static_cast<int>(nCount), &nDone,
                                kWriteTimeoutMs) != 0 ||
            nDone != static_cast<int>(nCount))
            return false;
        // A transfer that fills its last packet exactly is ended by an empty one.
        if (m_nPacketSize > 0 && nCount % m_nPacketSize == 0)
            return Usb().bulk_transfer(m_pHandle, m_nBulkOut, nullptr, 0, &nDone, kWriteTimeoutMs) == 0;
        return true;
    }

    bool InterruptRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override { return Read(true, pBuffer, nMax, nRead); }

    bool BulkRead(BYTE* pBuffer, DWORD nMax, DWORD& nRead) override { return Read(false, pBuffer, nMax, nRead); }

    void Close() override
    {
        // The order matters: the interface is released through the open handle, and the handle is
        // closed before its context goes. Clearing both pointers makes a second call do nothing,
        // which Open and the destructor rely on.
        if (m_pHandle) {
            Usb().release_interface(m_pHandle, m_nInterface);
            Usb().close(m_pHandle);
            m_pHandle = nullptr;
        }
        if (m_pContext) {
            Usb().exit(m_pContext);
            m_pContext = nullptr;
        }
    }

private:
    bool Read(bool bInterrupt, BYTE* pBuffer, DWORD nMax, DWORD& nRead)
    {
        nRead = 0;
        if (!m_pHandle)
            return false;
        int nDone = 0;
        const int nResult = bInterrupt ? Usb().interrupt_transfer(m_pHandle, m_nInterruptIn, pBuffer,
                                                                  static_cast<int>(nMax), &nDone, kReadTimeoutMs)
                                       : Usb().bulk_transfer(m_pHandle, m_nBulkIn, pBuffer, static_cast<int>(nMax),
                                                             &nDone, kReadTimeoutMs);
        // A transfer that times out may already have delivered some bytes, so the count is passed
        // on whatever the result.
        nRead = static_cast<DWORD>(nDone > 0 ? nDone : 0);
        // A pipe that stays quiet for 500 ms gives true with nRead 0; other errors give false.
        return nResult == 0 || nResult == LIBUSB_ERROR_TIMEOUT;
    }

    // Looks for one alternate setting that has all three endpoints. The members are written on a
    // full match, so a device that does not fit leaves them as they were.
    bool FindEndpoints(libusb_device* pDevice)
    {
        libusb_config_descriptor* pConfig = nullptr;
        // A device that is not configured has no active descriptor, so the first configuration is
        // read instead.
        if (Usb().get_active_config_descriptor(pDevice, &pConfig) != 0 &&
            Usb().get_config_descriptor(pDevice, 0, &pConfig) != 0)
            return false;
        bool bFound = false;
        for (int i = 0; i < pConfig->bNumInterfaces && !bFound; ++i) {
            for (int a = 0; a < pConfig->interface[i].num_altsetting && !bFound; ++a) {
                const libusb_interface_descriptor& setting = pConfig->interface[i].altsetting[a];
                // Reset for each setting, so endpoints of different settings are not mixed.
                // Addresses fit in a byte, which leaves -1 free to mean not seen.
                int nBulkIn = -1, nBulkOut = -1, nInterruptIn = -1, nSize = 0;
                for (int e = 0; e < setting.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
                    const int nType = endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
                    // The top bit of the address gives the direction: 0x81 is an in endpoint, 0x02
                    // an out endpoint.
                    const bool bIn = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
                    if (nType == LIBUSB_TRANSFER_TYPE_BULK && bIn)
                        nBulkIn = endpoint.bEndpointAddress;
                    else if (nType == LIBUSB_TRANSFER_TYPE_BULK) {
                        nBulkOut = endpoint.bEndpointAddress;
                        // The out endpoint's size is the one kept, because BulkWrite needs it to
                        // decide on the empty packet.
                        nSize = endpoint.wMaxPacketSize;
                    } else if (nType == LIBUSB_TRANSFER_TYPE_INTERRUPT && bIn)
                        nInterruptIn = endpoint.bEndpointAddress;
                }
                if (nBulkIn >= 0 && nBulkOut >= 0 && nInterruptIn >= 0) {
                    bFound = true;
                    m_nInterface = setting.bInterfaceNumber;
                    m_nBulkIn = static_cast<unsigned char>(nBulkIn);
                    m_nBulkOut = static_cast<unsigned char>(nBulkOut);
                    m_nInterruptIn = static_cast<unsigned char>(nInterruptIn);
                    m_nPacketSize = static_cast<DWORD>(nSize);
                }
            }
        }
        // The values were copied into members, so nothing points into the descriptor any more.
        Usb().free_config_descriptor(pConfig);
        return bFound;
    }

    // On failure m_pHandle is null again, so the Close that follows in Open does not release an
    // interface that was not claimed.
    GarminUsbOpen OpenDevice(libusb_device* pDevice, CString& strReason)
    {
        const int nOpen = Usb().open(pDevice, &m_pHandle);
        if (nOpen != 0) {
            m_pHandle = nullptr;
            strReason = AfxUtf8ToString(Usb().strerror(static_cast<libusb_error>(nOpen)));
            return nOpen == LIBUSB_ERROR_ACCESS ? GarminUsbOpen::NoPermission : GarminUsbOpen::Failed;
        }
        // The kernel's garmin_gps serial driver holds the interface otherwise.
        if (Usb().kernel_driver_active(m_pHandle, m_nInterface) == 1)
            Usb().detach_kernel_driver(m_pHandle, m_nInterface);
        // Must follow the detach. If the driver could not be detached, it still holds the
        // interface and the claim fails.
        const int nClaim = Usb().claim_interface(m_pHandle, m_nInterface);
        if (nClaim != 0) {
            strReason = AfxUtf8ToString(Usb().strerror(static_cast<libusb_error>(nClaim)));
            Usb().close(m_pHandle);
            m_pHandle = nullptr;
            return nClaim == LIBUSB_ERROR_BUSY ? GarminUsbOpen::Busy : GarminUsbOpen::Failed;
        }
        return GarminUsbOpen::Opened;
    }

    libusb_context* m_pContext = nullptr;
    libusb_device_handle* m_pHandle = nullptr;
    int m_nInterface = 0;
    unsigned char m_nBulkIn = 0;
    unsigned char m_nBulkOut = 0;
    unsigned char m_nInterruptIn = 0;
    // Packet size of the bulk out endpoint. Zero means none is known, and BulkWrite then skips the
    // remainder test that would divide by it.
    DWORD m_nPacketSize = 0;
};

} // namespace

std::unique_ptr<IGarminUsbTransport> CreateGarminUsbTransport()
{
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        // The factory runs with the lock held, and std::mutex is not recursive, so a factory must
        // not call either of these two functions.
        if (g_factory)
            return g_factory();
    }
    return std::make_unique<CLibUsbTransport>();
}

// Hands back the factory that was in place, so a caller can put it back afterwards by passing it
// in again.
GarminUsbFactory SetGarminUsbFactory(GarminUsbFactory factory)
{
    std::lock_guard<std::mutex> guard(g_factoryLock);
    GarminUsbFactory previous = std::move(g_factory);
    g_factory = std::move(factory);
    return previous;
}

CString GetGarminUsbLibraryPath()
{
    libusb_context* pContext = nullptr;
    // A trial start in a context of its own, ended at once, so an open transport is not disturbed.
    if (!Usb().bLoaded || Usb().init(&pContext) != 0)
        return CString();
    Usb().exit(pContext);
    Dl_info info{};
    // dladdr finds the loaded file that contains the address of init. When it cannot, the plain
    // library name is returned, so the result is not mistaken for a library that failed to start.
    if (dladdr(reinterpret_cast<void*>(Usb().init), &info) == 0 || !info.dli_fname)
        return _T("libusb-1.0");
    return AfxUtf8ToString(info.dli_fname);
}
