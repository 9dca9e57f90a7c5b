// A photo file as the photo list reads it: its JPEG size, EXIF position, times and camera
// data, and IPTC texts.

#include "FuzzSupport.h"

#include "photos/Photo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const CString strPath = AfxUtf8ToString(FuzzWriteFile("input.jpg", data, size));
    FuzzRead([&] {
        CPhoto photo(strPath);
        CString strError;
        photo.LoadPhoto(nullptr, AfxUtf8ToString(FuzzFolder()), strError);
    });
    return 0;
}
