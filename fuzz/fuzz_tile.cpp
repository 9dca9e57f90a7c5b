// A downloaded tile body as the cache takes it: the kit's decoder (the check before a body
// is stored and the block split), the tile image's GDI+ open and the OLE picture load.

#include "FuzzSupport.h"

#include "afx/AfxFile.h"
#include "afx/AfxOleMemory.h"
#include "imaging/ImgSource.h"
#include "tiles/Picture.h"
#include "tiles/SolvantricImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const CString strPath = AfxUtf8ToString(FuzzWriteFile("tile.png", data, size));
    FuzzRead([&] {
        CFile file;
        if (file.Open(strPath, CFile::modeRead)) {
            HISSRC hSource = is6_OpenHandleSource(file.m_hFile);
            UINT32 uWidth = 0, uHeight = 0;
            if (BYTE* pImage = is6_ReadImage(hSource, &uWidth, &uHeight, 0, 0)) {
                // Touch the last byte: the block split reads the whole decoded image.
                volatile BYTE last = pImage[static_cast<size_t>(uWidth) * uHeight * 3 - 1];
                (void)last;
                GlobalFree(reinterpret_cast<HGLOBAL>(pImage));
            }
            is6_CloseSource(hSource);
        }
        CSolvantricImage image;
        image.Open(strPath);
        image.DeleteBitmap();
        IStream* pStream = SHCreateMemStream(data, static_cast<UINT>(size));
        CPicture picture;
        picture.Load(pStream);
        pStream->Release();
    });
    return 0;
}
