// A .bmp file as both bitmap readers take it: the DIB section and the device bitmap.

#include "FuzzSupport.h"

#include "afx/AfxFile.h"
#include "controls/DIBSectionLite.h"
#include "controls/MBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const CString strPath = AfxUtf8ToString(FuzzWriteFile("input.bmp", data, size));
    FuzzRead([&] {
        CDIBSectionLite dib;
        if (dib.LoadFile(strPath))
            dib.GetBits();
        CMBitmap bitmap;
        bitmap.LoadFile(strPath);
    });
    return 0;
}
