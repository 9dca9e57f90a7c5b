// Portable devices over libmtp, or the in-memory devices of the tests.
#include "wpd/PortableDevices.h"

#include "win/WinModule.h"

#include <libmtp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

namespace {

// Guards only the vector below, not the devices in it or any libmtp call. The public functions
// release it before they touch USB, so a slow bus scan doesn't hold up WpdSetMemoryDevices.
std::mutex g_mutex;
// Whether this is empty decides the source for the whole program: with one entry or more, listing
// and opening use these devices alone and libmtp isn't loaded; when empty, they go to libmtp.
std::vector<std::shared_ptr<WpdMemoryDevice>> g_memoryDevices;

// The id above the storages. Its children are the storages, and GetInfo leaves its info at the
// defaults. It has no colon, so CMtpDevice::Parse refuses it, and it can be neither read as a file
// nor used as an upload's parent.
constexpr TCHAR kDeviceObject[] = _T("DEVICE");

// Local copies never replace a file or follow a link planted under their name.
int CreateExclusive(const CString& strPath)
{
    // The caller owns the descriptor and gets a negative value when the name is taken. Mode 0600
    // leaves the copy to its owner, and O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile. Because of O_EXCL, a copy that failed halfway blocks a second try under the same
    // name until its file is removed.
    return ::open(AfxStringToUtf8(strPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// A null pointer becomes an empty string, so the names libmtp hands out can be passed in without a
// test of their own.
CString Utf8(const char* psz)
{
    return psz ? AfxUtf8ToString(psz) : CString();
}

// ---- In memory ------------------------------------------------------------------------------

class CMemoryDevice : public CWpdDevice
{
public:
    // Numbers the whole tree once, here. The entries point into the shared device, so its objects
    // must stay where they are while this is open, and objects added later get no id. Storages are
    // "1:0", "2:0" and so on.
    explicit CMemoryDevice(std::shared_ptr<WpdMemoryDevice> pDevice) : m_pDevice(std::move(pDevice))
    {
        for (size_t i = 0; i < m_pDevice->storages.size(); ++i) {
            CString strId;
            strId.Format(_T("%u:0"), static_cast<unsigned>(i + 1));
            m_roots.push_back(strId);
            Number(static_cast<unsigned>(i + 1), m_pDevice->storages[i], strId, CString());
        }
    }

    HRESULT GetChildren(const CString& strId, std::vector<CString>& children) override
    {
        children.clear();
        // Read anew on each call, so a test can make an open device busy and free it again.
        if (m_pDevice->bBusy)
            return WPD_E_BUSY;
        if (strId == kDeviceObject) {
            children = m_roots;
            return S_OK;
        }
        auto it = m_objects.find(strId);
        if (it == m_objects.end())
            return E_FAIL;
        children = it->second.children;
        return S_OK;
    }

    HRESULT GetInfo(const CString& strId, WpdObjectInfo& info) override
    {
        info = WpdObjectInfo();
        if (m_pDevice->bBusy)
            return WPD_E_BUSY;
        if (strId == kDeviceObject)
            return S_OK;
        auto it = m_objects.find(strId);
        if (it == m_objects.end())
            return E_FAIL;
        info.strName = it->second.pObject->strName;
        info.bFolder = it->second.pObject->bFolder;
        // Only a storage's path is its name alone; objects below have the parent's path and a
        // slash in front. "Card" is thus a storage, and "Card/a.txt" is not.
        info.bStorage = it->second.strPath == info.strName;
        info.dModified = it->second.pObject->dModified;
        const WpdMemoryObject& object = *it->second.pObject;
        // A given size of 0 or more is reported in place of the real one, so a device can announce
        // a length that differs from its data. ReadToFile goes by the data and not by this figure.
        info.nSize = object.nGivenSize >= 0 ? object.nGivenSize : static_cast<LONGLONG>(object.data.size());
        return S_OK;
    }

    HRESULT ReadToFile(const CString& strId, const CString& strLocalPath, LONGLONG nMostBytes) override
    {
        if (m_pDevice->bBusy)
            return WPD_E_BUSY;
        auto it = m_objects.find(strId);
        if (it == m_objects.end() || it->second.pObject->bFolder || it->second.pObject->bUnreadable)
            return E_FAIL;
        const int fd = CreateExclusive(strLocalPath);
        if (fd < 0)
            return E_FAIL;
        const std::string& data = it->second.pObject->data;
        // A negative bound means no bound. The sign is tested first, because -1 cast to unsigned
        // would become the largest value. Data exactly as long as the bound still passes.
        const bool bTooLarge = nMostBytes >= 0 && static_cast<unsigned long long>(data.size()) >
                                                      static_cast<unsigned long long>(nMostBytes);
        // With a bound of 10 and 25 bytes of data, the first 10 are written and the answer is
        // WPD_E_TOO_LARGE; the shortened file stays on disk for the caller to deal with.
        const size_t nCopied = bTooLarge ? static_cast<size_t>(nMostBytes) : data.size();
        const bool bWritten = ::write(fd, data.data(), nCopied) == static_cast<ssize_t>(nCopied);
        // Closed before any result is looked at, so the descriptor is released on every path from
        // here.
        const bool bClosed = ::close(fd) == 0;
        if (bTooLarge)
            return WPD_E_TOO_LARGE;
        return bClosed && bWritten ? S_OK : E_FAIL;
    }

    HRESULT CreateFromFile(const CString& strParentId, const CString& strName, const CString& strLocalPath) override
    {
        if (m_pDevice->bBusy)
            return WPD_E_BUSY;
        auto it = m_objects.find(strParentId);
        if (it == m_objects.end() || !it->second.pObject->bFolder)
            return E_FAIL;
        std::ifstream in(AfxStringToUtf8(strLocalPath), std::ios::binary);
        if (!in)
            return E_FAIL;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // The upload is only recorded, with the parent's path, the new name and the bytes. It
        // doesn't join the tree, so GetChildren won't show it afterwards.
        m_pDevice->uploads.push_back(WpdMemoryDevice::Upload{it->second.strPath, strName, bytes.str()});
        return S_OK;
    }

private:
    // One numbered object: a pointer into the device's tree, which m_pDevice keeps alive, its path
    // from the storage down, and its children's ids in tree order.
    struct Entry
    {
        WpdMemoryObject* pObject = nullptr;
        CString strPath;
        std::vector<CString> children;
    };

    // Walks the tree depth first, entering an object before its children. The storage number is
    // handed down unchanged, while the part after the colon comes from one counter for the whole
    // device. If storage 1 holds a folder with one file in it, these become "1:1" and "1:2", and
    // the first object in storage 2 is "2:3".
    void Number(unsigned nStorage, WpdMemoryObject& object, const CString& strId, const CString& strParentPath)
    {
        Entry& entry = m_objects[strId];
        entry.pObject = &object;
        entry.strPath = strParentPath.IsEmpty() ? object.strName : strParentPath + _T("/") + object.strName;
        const CString strPath = entry.strPath;
        std::vector<CString> children;
        for (WpdMemoryObject& child : object.children) {
            CString strChild;
            // Counting up before use makes the first number 1, so no child can collide with the
            // ":0" of its storage.
            strChild.Format(_T("%u:%u"), nStorage, ++m_nNext);
            children.push_back(strChild);
            Number(nStorage, child, strChild, strPath);
        }
        m_objects[strId].children = children;
    }

    std::shared_ptr<WpdMemoryDevice> m_pDevice;
    std::vector<CString> m_roots;
    std::map<CString, Entry> m_objects;
    unsigned m_nNext = 0;
};

// ---- libmtp ---------------------------------------------------------------------------------

// libmtp, with libusb and the crypto library it brings along, is opened with the first look for
// a device rather than at start-up.
struct MtpCalls
{
    // decltype takes each signature from libmtp's header without calling or linking to the
    // function, so the header is needed to build but the library isn't needed to start. A new call
    // needs a member here and a lookup in Mtp().
    decltype(&::LIBMTP_Detect_Raw_Devices) Detect_Raw_Devices = nullptr;
    decltype(&::LIBMTP_Get_File_To_Handler) Get_File_To_Handler = nullptr;
    decltype(&::LIBMTP_Get_Filemetadata) Get_Filemetadata = nullptr;
    decltype(&::LIBMTP_Get_Files_And_Folders) Get_Files_And_Folders = nullptr;
    decltype(&::LIBMTP_Get_Friendlyname) Get_Friendlyname = nullptr;
    decltype(&::LIBMTP_Get_Manufacturername) Get_Manufacturername = nullptr;
    decltype(&::LIBMTP_Get_Modelname) Get_Modelname = nullptr;
    decltype(&::LIBMTP_Get_Storage) Get_Storage = nullptr;
    decltype(&::LIBMTP_Init) Init = nullptr;
    decltype(&::LIBMTP_Open_Raw_Device_Uncached) Open_Raw_Device_Uncached = nullptr;
    decltype(&::LIBMTP_Release_Device) Release_Device = nullptr;
    decltype(&::LIBMTP_Send_File_From_File_Descriptor) Send_File_From_File_Descriptor = nullptr;
    decltype(&::LIBMTP_destroy_file_t) destroy_file_t = nullptr;
    decltype(&::LIBMTP_new_file_t) new_file_t = nullptr;
    // True only when the library opened and every function was found. The lookups stop at the
    // first failure and leave the later pointers null, so nothing may be called through this table
    // before InitOnce has answered true.
    bool bLoaded = false;
};

// Opened once and kept to the process's end.
const MtpCalls& Mtp()
{
    // The initialisation of a local static runs once even when several threads arrive together. A
    // failed load is kept as well: a library installed later is noticed only by the next run.
    static const MtpCalls s_calls = [] {
        MtpCalls calls;
        if (void* pLibrary = AfxOpenLibrary(kAfxMtpLibrary))
            calls.bLoaded =
                AfxFindFunction(pLibrary, "LIBMTP_Detect_Raw_Devices", calls.Detect_Raw_Devices) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_File_To_Handler", calls.Get_File_To_Handler) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_Filemetadata", calls.Get_Filemetadata) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_Files_And_Folders", calls.Get_Files_And_Folders) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_Friendlyname", calls.Get_Friendlyname) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_Manufacturername", calls.Get_Manufacturername) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_Modelname", calls.Get_Modelname) &&
                AfxFindFunction(pLibrary, "LIBMTP_Get_Storage", calls.Get_Storage) &&
                AfxFindFunction(pLibrary, "LIBMTP_Init", calls.Init) &&
                AfxFindFunction(pLibrary, "LIBMTP_Open_Raw_Device_Uncached", calls.Open_Raw_Device_Uncached) &&
                AfxFindFunction(pLibrary, "LIBMTP_Release_Device", calls.Release_Device) &&
                AfxFindFunction(pLibrary, "LIBMTP_Send_File_From_File_Descriptor",
                                calls.Send_File_From_File_Descriptor) &&
                AfxFindFunction(pLibrary, "LIBMTP_destroy_file_t", calls.destroy_file_t) &&
                AfxFindFunction(pLibrary, "LIBMTP_new_file_t", calls.new_file_t);
        return calls;
    }();
    return s_calls;
}

// False when libmtp is not installed.
bool InitOnce()
{
    // Tested before call_once, since Init is a null pointer when the library or a function is
    // missing.
    if (!Mtp().bLoaded)
        return false;
    static std::once_flag once;
    // LIBMTP_Init has to come before the other libmtp calls. Both WpdListDevices and WpdOpenDevice
    // pass through here first, and call_once makes a second thread wait until the first has
    // finished.
    std::call_once(once, [] { Mtp().Init(); });
    return true;
}

// Builds the id from the USB vendor, product, bus and device number: vendor 0x1234, product 0xab
// on bus 1 as device 5 gives "usb\vid_1234&pid_00ab\1-5". Bus and device number tell two units of
// the same model apart, but they belong to the present connection, so an id isn't fit for storing:
// plugging the device in again can change it.
CString RawId(const LIBMTP_raw_device_t& raw)
{
    CString strId;
    strId.Format(_T("usb\\vid_%04x&pid_%04x\\%u-%u"), static_cast<unsigned>(raw.device_entry.vendor_id),
                 static_cast<unsigned>(raw.device_entry.product_id), static_cast<unsigned>(raw.bus_location),
                 static_cast<unsigned>(raw.devnum));
    return strId;
}

constexpr TCHAR kHeldText[] = _T(" (held by another program, such as the desktop's MTP service: unmount it in the "
                                 "file manager)");

// A device that another program holds: it lists, but every call is refused as busy.
class CHeldDevice : public CWpdDevice
{
public:
    HRESULT GetChildren(const CString&, std::vector<CString>& children) override
    {
        children.clear();
        return WPD_E_BUSY;
    }
    HRESULT GetInfo(const CString&, WpdObjectInfo& info) override
    {
        info = WpdObjectInfo();
        return WPD_E_BUSY;
    }
    HRESULT ReadToFile(const CString&, const CString&, LONGLONG) override { return WPD_E_BUSY; }
    HRESULT CreateFromFile(const CString&, const CString&, const CString&) override { return WPD_E_BUSY; }
};

// An opened libmtp device, which this object owns and releases in its destructor. Ids are
// "storage:object" in decimal, made by GetChildren and taken apart by Parse; the object half alone
// addresses a file, and the storage half serves listing, storage info and uploads.
class CMtpDevice : public CWpdDevice
{
public:
    explicit CMtpDevice(LIBMTP_mtpdevice_t* pDevice) : m_pDevice(pDevice) {}
    ~CMtpDevice() override { Mtp().Release_Device(m_pDevice); }

    HRESULT GetChildren(const CString& strId, std::vector<CString>& children) override
    {
        children.clear();
        if (strId == kDeviceObject) {
            // Refreshes the storage list inside m_pDevice, which the loop below and GetInfo then
            // read.
            if (Mtp().Get_Storage(m_pDevice, LIBMTP_STORAGE_SORTBY_NOTSORTED) != 0)
                return E_FAIL;
            for (LIBMTP_devicestorage_t* p = m_pDevice->storage; p; p = p->next) {
                CString strChild;
                // A storage's own id carries libmtp's root marker, 0xffffffff, as its object:
                // storage 65537 becomes "65537:4294967295". Passed back in, it lists the storage's
                // top level without a special case.
                strChild.Format(_T("%u:%u"), p->id, LIBMTP_FILES_AND_FOLDERS_ROOT);
                children.push_back(strChild);
            }
            return S_OK;
        }
        unsigned nStorage = 0, nObject = 0;
        if (!Parse(strId, nStorage, nObject))
            return E_FAIL;
        LIBMTP_file_t* pFiles = Mtp().Get_Files_And_Folders(m_pDevice, nStorage, nObject);
        for (LIBMTP_file_t* p = pFiles; p;) {
            CString strChild;
            strChild.Format(_T("%u:%u"), nStorage, p->item_id);
            children.push_back(strChild);
            // The link is read before the node is destroyed, because destroy_file_t frees the node
            // along with its name. It frees one node only, so the list has to be walked to its
            // end.
            LIBMTP_file_t* pNext = p->next;
            Mtp().destroy_file_t(p);
            p = pNext;
        }
        return S_OK;
    }

    HRESULT GetInfo(const CString& strId, WpdObjectInfo& info) override
    {
        info = WpdObjectInfo();
        if (strId == kDeviceObject)
            return S_OK;
        unsigned nStorage = 0, nObject = 0;
        if (!Parse(strId, nStorage, nObject))
            return E_FAIL;
        // The root marker names no real object, so there is no metadata to fetch. The answer comes
        // from the storage list that m_pDevice holds.
        if (nObject == LIBMTP_FILES_AND_FOLDERS_ROOT) {
            for (LIBMTP_devicestorage_t* p = m_pDevice->storage; p; p = p->next)
                if (p->id == nStorage) {
                    info.strName = Utf8(p->StorageDescription);
                    info.bFolder = true;
                    info.bStorage = true;
                    return S_OK;
                }
            return E_FAIL;
        }
        LIBMTP_file_t* pFile = Mtp().Get_Filemetadata(m_pDevice, nObject);
        if (!pFile)
            return E_FAIL;
        info.strName = Utf8(pFile->filename);
        info.bFolder = pFile->filetype == LIBMTP_FILETYPE_FOLDER;
        // Seconds since 1970, as time_t counts them.
        info.dModified = static_cast<double>(pFile->modificationdate);
        info.nSize = static_cast<LONGLONG>(pFile->filesize);
        Mtp().destroy_file_t(pFile);
        return S_OK;
    }

    HRESULT ReadToFile(const CString& strId, const CString& strLocalPath, LONGLONG nMostBytes) override
    {
        unsigned nStorage = 0, nObject = 0;
        if (!Parse(strId, nStorage, nObject))
            return E_FAIL;
        Sink sink;
        sink.fd = CreateExclusive(strLocalPath);
        if (sink.fd < 0)
            return E_FAIL;
        sink.nMostBytes = nMostBytes;
        // libmtp hands the file over in pieces to Sink::Put, which writes them and enforces the
        // bound. The call returns only when the transfer has ended, so a Sink on the stack is
        // enough.
        const int nResult = Mtp().Get_File_To_Handler(m_pDevice, nObject, &Sink::Put, &sink, nullptr, nullptr);
        // The close counts towards success, since some file systems report a failed write only
        // then.
        const bool bClosed = ::close(sink.fd) == 0;
        // Comes before the test of nResult: stopping at the bound makes the transfer itself fail,
        // and the caller would otherwise see a plain E_FAIL.
        if (sink.bTooLarge)
            return WPD_E_TOO_LARGE;
        return nResult == 0 && bClosed && !sink.bFailed ? S_OK : E_FAIL;
    }

    HRESULT CreateFromFile(const CString& strParentId, const CString& strName, const CString& strLocalPath) override
    {
        unsigned nStorage = 0, nParent = 0;
        if (!Parse(strParentId, nStorage, nParent))
            return E_FAIL;
        const int fd = ::open(AfxStringToUtf8(strLocalPath).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return E_FAIL;
        struct stat info
        {};
        // The size is needed before sending, because MTP announces an object's length ahead of its
        // data.
        if (::fstat(fd, &info) != 0) {
            ::close(fd);
            return E_FAIL;
        }
        LIBMTP_file_t* pFile = Mtp().new_file_t();
        const std::string name = AfxStringToUtf8(strName);
        // Has to be a malloc copy, as destroy_file_t frees the name with the struct.
        pFile->filename = ::strdup(name.c_str());
        pFile->filesize = static_cast<uint64_t>(info.st_size);
        pFile->filetype = LIBMTP_FILETYPE_UNKNOWN;
        // The root marker is for listing only; in this struct a parent id of 0 stands for no
        // parent folder. Other parents go through unchanged.
        pFile->parent_id = nParent == LIBMTP_FILES_AND_FOLDERS_ROOT ? 0 : nParent;
        pFile->storage_id = nStorage;
        const int nResult = Mtp().Send_File_From_File_Descriptor(m_pDevice, fd, pFile, nullptr, nullptr);
        Mtp().destroy_file_t(pFile);
        ::close(fd);
        return nResult == 0 ? S_OK : E_FAIL;
    }

private:
    // Where a copy's pieces go: the file, up to the bound.
    struct Sink
    {
        int fd = -1;
        // Negative for no bound, as in ReadToFile's parameter.
        LONGLONG nMostBytes = -1;
        unsigned long long nWritten = 0;
        bool bTooLarge = false;
        bool bFailed = false;

        // Called by libmtp for each piece, with the Sink as its second argument. What it returns
        // decides whether the transfer goes on, is cancelled or fails; the flags keep the reason
        // for ReadToFile.
        static uint16_t Put(void*, void* pSink, uint32_t nLength, unsigned char* pData, uint32_t* pTaken)
        {
            auto& sink = *static_cast<Sink*>(pSink);
            *pTaken = 0;
            // Tested before writing, so a piece is taken whole or not at all. With a bound of 100
            // and 96 bytes written, a piece of 8 would make 104: it is refused and the file stays
            // at 96. A piece of 4 reaches 100 and is taken.
            if (sink.nMostBytes >= 0 && sink.nWritten + nLength > static_cast<unsigned long long>(sink.nMostBytes)) {
                sink.bTooLarge = true;
                return LIBMTP_HANDLER_RETURN_CANCEL;
            }
            // write may take less than it is given, so the loop goes on from where it stopped; a
            // result of 0 or less ends the transfer.
            for (uint32_t nDone = 0; nDone < nLength;) {
                const ssize_t n = ::write(sink.fd, pData + nDone, nLength - nDone);
                if (n <= 0) {
                    sink.bFailed = true;
                    return LIBMTP_HANDLER_RETURN_ERROR;
                }
                nDone += static_cast<uint32_t>(n);
            }
            sink.nWritten += nLength;
            *pTaken = nLength;
            return LIBMTP_HANDLER_RETURN_OK;
        }
    };

    static bool Parse(const CString& strId, unsigned& nStorage, unsigned& nObject)
    {
        // Both numbers must be read, so "65537:12" gives 65537 and 12, while "DEVICE" is refused.
        // %u matches the format the ids are written with, and the root marker fits in 32 bits.
        return std::sscanf(AfxStringToUtf8(strId).c_str(), "%u:%u", &nStorage, &nObject) == 2;
    }

    LIBMTP_mtpdevice_t* m_pDevice;
};

// Scans the bus anew and compares ids, as libmtp opens a raw device record and not an id. False
// when the device has gone or the scan fails.
bool FindRaw(const CString& strId, LIBMTP_raw_device_t& found)
{
    LIBMTP_raw_device_t* pRaw = nullptr;
    int nCount = 0;
    if (Mtp().Detect_Raw_Devices(&pRaw, &nCount) != LIBMTP_ERROR_NONE || !pRaw)
        return false;
    bool bFound = false;
    for (int i = 0; i < nCount && !bFound; ++i)
        if (RawId(pRaw[i]) == strId) {
            // Copied out by value, because the array is freed before the caller uses the record.
            found = pRaw[i];
            bFound = true;
        }
    std::free(pRaw);
    return bFound;
}

} // namespace

void WpdSetMemoryDevices(std::vector<std::shared_ptr<WpdMemoryDevice>> devices)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Devices already open go on working, since each CMemoryDevice shares ownership of its own. An
    // empty vector leads back to libmtp.
    g_memoryDevices = std::move(devices);
}

bool WpdUsingMemoryDevices()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return !g_memoryDevices.empty();
}

// Gives an empty list, not an error, when libmtp is missing, the scan fails or nothing is
// attached. Each real device is opened for its names and released again before the next one, so
// listing talks to the hardware and may be slow.
std::vector<WpdDeviceInfo> WpdListDevices()
{
    std::vector<WpdDeviceInfo> list;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_memoryDevices.empty()) {
            for (const auto& pDevice : g_memoryDevices)
                list.push_back(pDevice->info);
            return list;
        }
    }
    if (!InitOnce())
        return list;
    LIBMTP_raw_device_t* pRaw = nullptr;
    int nCount = 0;
    if (Mtp().Detect_Raw_Devices(&pRaw, &nCount) != LIBMTP_ERROR_NONE || !pRaw)
        return list;
    for (int i = 0; i < nCount; ++i) {
        WpdDeviceInfo info;
        info.strId = RawId(pRaw[i]);
        info.strProtocol = _T("MTP");
        info.strManufacturer = Utf8(pRaw[i].device_entry.vendor);
        // The names stored in the device are preferred to those of libmtp's USB table, which serve
        // when it can't be opened. The friendly name, often one the owner chose, falls back to the
        // model name.
        if (LIBMTP_mtpdevice_t* pDevice = Mtp().Open_Raw_Device_Uncached(&pRaw[i])) {
            char* pszMaker = Mtp().Get_Manufacturername(pDevice);
            char* pszFriendly = Mtp().Get_Friendlyname(pDevice);
            char* pszModel = Mtp().Get_Modelname(pDevice);
            if (pszMaker && *pszMaker)
                info.strManufacturer = Utf8(pszMaker);
            info.strFriendlyName = pszFriendly && *pszFriendly ? Utf8(pszFriendly) : Utf8(pszModel);
            // libmtp allocates these strings for the caller; free accepts the null ones.
            std::free(pszMaker);
            std::free(pszFriendly);
            std::free(pszModel);
            Mtp().Release_Device(pDevice);
        } else {
            // A device that doesn't open stays in the list, with the likely cause and the remedy
            // in its name, so the user can see why it can't be used.
            info.strFriendlyName = Utf8(pRaw[i].device_entry.product) + kHeldText;
        }
        info.strManufacturer.Trim();
        info.strFriendlyName.Trim();
        // Tested after trimming, so a name made only of spaces also gets the substitute.
        if (info.strFriendlyName.IsEmpty())
            info.strFriendlyName = _T("unnamed USB device");
        list.push_back(info);
    }
    std::free(pRaw);
    return list;
}

HRESULT WpdOpenDevice(const CString& strId, std::unique_ptr<CWpdDevice>& pDevice)
{
    // Destroys a device the caller still holds there, and so releases it, before the new one is
    // opened. After a failure the pointer is empty.
    pDevice.reset();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const auto& pMemory : g_memoryDevices)
            if (pMemory->info.strId == strId) {
                pDevice = std::make_unique<CMemoryDevice>(pMemory);
                return S_OK;
            }
        // With memory devices set, an unknown id fails here and is not looked for on the USB bus.
        if (!g_memoryDevices.empty())
            return E_FAIL;
    }
    LIBMTP_raw_device_t raw{};
    if (!InitOnce() || !FindRaw(strId, raw))
        return E_FAIL;
    LIBMTP_mtpdevice_t* pOpened = Mtp().Open_Raw_Device_Uncached(&raw);
    if (!pOpened) {
        // Opening succeeds even so: the caller learns of the trouble as WPD_E_BUSY from its first
        // call on the device, and can tell it from the E_FAIL of one that isn't there.
        pDevice = std::make_unique<CHeldDevice>();
        return S_OK;
    }
    pDevice = std::make_unique<CMtpDevice>(pOpened);
    return S_OK;
}
