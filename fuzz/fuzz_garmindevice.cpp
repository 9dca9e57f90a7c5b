// A unit's device description on a volume: found, read for a mounted unit and for one on MTP.
// No path read from it may leave the volume.

#include "FuzzSupport.h"

#include "receivers/Garmin.h"
#include "receivers/GarminMassStorage.h"
#include "win/WinVolumes.h"

#include <cstdlib>
#include <filesystem>

namespace {

// An empty field passes, since a description need not name every folder. Any other field must
// start with the root, compared as plain text.
void CheckBelow(const CString& strRoot, const CString& strField)
{
    if (!strField.IsEmpty() && strField.Left(strRoot.GetLength()) != strRoot)
        std::abort();
    // The prefix test alone is not enough: with root "/v/", the path "/v/../x" starts with it and
    // still climbs out.
    if (strField.Find(u"/../") >= 0)
        std::abort();
}

// For paths read without a root: no leading backslash and no ".." anywhere, so even a name such as
// "a..b" aborts.
void CheckRelative(const CString& strField)
{
    if (strField.Left(1) == u"\\" || strField.Find(u"..") >= 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    static const std::string volume = FuzzFolder() + "/unit/";
    // Runs once per process, and before the first write below, which needs the Garmin folder to
    // exist.
    static bool bOnce = [] {
        std::filesystem::create_directories(volume + "Garmin/GPX");
        AfxSetVolumeSeam([] { return std::vector<AfxVolume>{{AfxUtf8ToString(volume), u"GARMIN", true}}; });
        return true;
    }();
    (void)bOnce;
    FuzzWriteFile("unit/Garmin/GarminDevice.xml", data, size);
    FuzzRead([&] {
        CString strPath, strDrives, strRoot;
        // The file has just been written, so failing to find it is a finding whatever its bytes
        // are.
        if (!CGarmin::GetPathToGarminDeviceXML(strPath, strDrives, strRoot))
            std::abort();
        GarminDeviceDescription mounted;
        CString strError;
        if (CGarmin::ParseGarminDeviceXML(strRoot, strPath, mounted, strError)) {
            for (const CString* p :
                 {&mounted.GPXCurrent, &mounted.GPXSaved, &mounted.TCX, &mounted.ADM, &mounted.FITActivity,
                  &mounted.FITCourses, &mounted.FITLocations, &mounted.GPXInputFolder})
                CheckBelow(strRoot, *p);
        }
        GarminDeviceDescription onDevice;
        // An empty root stands for the unit on MTP, so the same file is now held to the relative
        // rule.
        if (CGarmin::ParseGarminDeviceXML(CString(), strPath, onDevice, strError)) {
            for (const CString* p :
                 {&onDevice.GPXCurrent, &onDevice.GPXSaved, &onDevice.TCX, &onDevice.ADM, &onDevice.FITActivity,
                  &onDevice.FITCourses, &onDevice.FITLocations, &onDevice.GPXInputFolder})
                CheckRelative(*p);
        }
    });
    return 0;
}
