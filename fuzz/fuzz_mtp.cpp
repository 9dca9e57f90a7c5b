// An MTP device's folder listing, built from the input: each line is "<depth> <f|d> <time>
// <name>". Scanned in both modes and searched for a folder; every file found must be
// named inside the work folder, and the walk must end.

#include "FuzzSupport.h"

#include "receivers/GarminMTP.h"
#include "wpd/PortableDevices.h"

#include <cstdlib>
#include <sstream>

namespace {

std::shared_ptr<WpdMemoryDevice> DeviceFrom(const std::string& text)
{
    auto device = std::make_shared<WpdMemoryDevice>();
    device->info = WpdDeviceInfo{u"usb\\vid_091e&pid_0001\\1-1", u"Garmin", u"Fuzz", u"MTP"};
    std::vector<WpdMemoryObject*> stack;
    std::istringstream lines(text);
    std::string line;
    int nObjects = 0;
    while (std::getline(lines, line) && nObjects < 2000) {
        std::istringstream fields(line);
        unsigned nDepth = 0;
        std::string kind;
        double dTime = 0;
        if (!(fields >> nDepth >> kind >> dTime))
            continue;
        std::string name;
        std::getline(fields, name);
        if (!name.empty() && name[0] == ' ')
            name.erase(0, 1);
        WpdMemoryObject object;
        object.strName = AfxUtf8ToString(name);
        object.bFolder = kind == "d";
        object.dModified = dTime;
        object.data = "x";
        if (nDepth > stack.size())
            nDepth = static_cast<unsigned>(stack.size());
        stack.resize(nDepth);
        std::vector<WpdMemoryObject>& siblings = stack.empty() ? device->storages : stack.back()->children;
        siblings.push_back(object);
        ++nObjects;
        // Pointers into the tree stay valid: a parent's children are only appended to after
        // the deeper entries of earlier siblings have been left.
        stack.push_back(&siblings.back());
    }
    return device;
}

void CheckFound(const CString& strFolder, const CStringArray& ids, const CStringArray& paths)
{
    if (ids.GetSize() != paths.GetSize())
        std::abort();
    for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        const CString& strPath = paths[i];
        if (strPath.Left(strFolder.GetLength() + 1) != strFolder + u"/" ||
            strPath.Mid(strFolder.GetLength() + 1).Find(u'/') >= 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzRead([&] {
        std::shared_ptr<WpdMemoryDevice> device = DeviceFrom(text);
        WpdSetMemoryDevices({device});
        std::unique_ptr<CWpdDevice> pDevice;
        if (WpdOpenDevice(device->info.strId, pDevice) != S_OK || !pDevice)
            std::abort();
        CString strWork, strError;
        if (!MTP_WorkFolder(strWork, strError))
            std::abort();
        for (bool bGarmin : {true, false}) {
            for (const char16_t* pszPath : {u"*", u"MyTracks\\gpx", u""}) {
                CStringArray ids, paths;
                bool bReached = false;
                MTP_RecursiveScanDevice(true, nullptr, CString(), u".gpx", strWork, ids, paths, u"DEVICE", *pDevice,
                                        bGarmin, pszPath, 1e9, bReached);
                CheckFound(strWork, ids, paths);
                CString strTarget = u"GPX";
                MTP_RecursiveFindFileOnDevice(CString(), strTarget, u"DEVICE", *pDevice, bGarmin, pszPath);
            }
        }
        WpdSetMemoryDevices({});
    });
    return 0;
}
