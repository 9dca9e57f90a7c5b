#pragma once
// Portable devices on MTP. Each device is a tree of objects under the object "DEVICE", whose
// children are the device's storages (named by their descriptions, "Internal Storage"); other
// objects are folders and files with ids "storage:object". Calls return HRESULTs: S_OK,
// HRESULT_FROM_WIN32(ERROR_BUSY) when another program holds the device (the desktop's MTP
// service), E_FAIL otherwise.
//
// Over libmtp unless a test puts in-memory devices in its place (WpdSetMemoryDevices).

#include "afx/afx.h"

#include <memory>
#include <vector>

constexpr HRESULT WPD_E_BUSY = static_cast<HRESULT>(0x800700AAu);
// HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE): an object larger than the copy may take.
constexpr HRESULT WPD_E_TOO_LARGE = static_cast<HRESULT>(0x800700DFu);

struct WpdDeviceInfo
{
    CString strId; // "usb\vid_%04x&pid_%04x\bus-dev"
    CString strManufacturer;
    CString strFriendlyName; // libmtp's friendly name, else the model, else "unnamed USB device"
    CString strProtocol;     // "MTP"
};

struct WpdObjectInfo
{
    CString strName; // the original file name; empty for the device object
    bool bFolder = false;
    bool bStorage = false; // a child of "DEVICE"
    double dModified = 0;  // seconds since 1970 UTC, 0 when unknown
    LONGLONG nSize = 0;
};

class CWpdDevice
{
public:
    virtual ~CWpdDevice() = default;
    virtual HRESULT GetChildren(const CString& strId, std::vector<CString>& children) = 0;
    virtual HRESULT GetInfo(const CString& strId, WpdObjectInfo& info) = 0;
    // The object's bytes into the local file, created anew. With a bound of 0 or more, the copy
    // stops when the object brings more bytes than that and answers WPD_E_TOO_LARGE, the bytes
    // before the bound left in the file for the caller to remove.
    virtual HRESULT ReadToFile(const CString& strId, const CString& strLocalPath, LONGLONG nMostBytes) = 0;
    // A new file object under the folder from the local file.
    virtual HRESULT CreateFromFile(const CString& strParentId, const CString& strName, const CString& strLocalPath) = 0;
};

// The devices attached, in the system's order. A device held by another program is listed
// with the reason in its friendly name and opens with WPD_E_BUSY.
std::vector<WpdDeviceInfo> WpdListDevices();
HRESULT WpdOpenDevice(const CString& strId, std::unique_ptr<CWpdDevice>& pDevice);

// ---- In-memory devices (tests) ------------------------------------------------------------

struct WpdMemoryObject
{
    CString strName;
    bool bFolder = false;
    double dModified = 0;
    std::string data;
    bool bUnreadable = false; // its copy fails
    LONGLONG nGivenSize = -1; // the size the device gives, when not that of the data
    std::vector<WpdMemoryObject> children;
};

struct WpdMemoryDevice
{
    WpdDeviceInfo info;
    std::vector<WpdMemoryObject> storages; // the children of "DEVICE"
    bool bBusy = false;                    // every call after the open answers WPD_E_BUSY
    // What was created: the parent's name path ("Internal Storage/Garmin/NewFiles"), the
    // name and the bytes.
    struct Upload
    {
        CString strFolder;
        CString strName;
        std::string data;
    };
    std::vector<Upload> uploads;
};

// In place of libmtp while set; an empty list goes back to it. The devices are shared with
// the test, which sees uploads in them.
void WpdSetMemoryDevices(std::vector<std::shared_ptr<WpdMemoryDevice>> devices);
bool WpdUsingMemoryDevices();
