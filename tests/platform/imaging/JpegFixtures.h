#pragma once
// Small JPEG files made in the test through the imaging kit: a few encoded pixels, then
// EXIF and IPTC blocks added by the kit's own writers.

#include "afx/afx.h"
#include "common/TestSupport.h"
#include "imaging/ImgSource.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace jpegfixtures {

inline CString Wide(const std::string& path)
{
    return CString(path.c_str());
}

// A w x h JPEG of a colour gradient.
inline void MakeJpeg(const std::string& path, UINT32 width = 16, UINT32 height = 8)
{
    std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3);
    for (UINT32 y = 0; y < height; ++y) {
        for (UINT32 x = 0; x < width; ++x) {
            BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<BYTE>(x * 255 / width);
            p[1] = static_cast<BYTE>(y * 255 / height);
            p[2] = 128;
        }
    }
    HISDEST hDest = is6_OpenFileDestW(Wide(path), 0);
    is6_WriteJPG(hDest, rgb.data(), width, height, width * 3, 80, 0);
    is6_CloseDest(hDest);
}

// What a fixture adds: tags into the EXIF writer, datasets into the IPTC writer. A writer
// that gets nothing leaves the file without that block.
struct Blocks
{
    std::function<void(HISEXIFWRITER)> exif;
    std::function<void(HISIPTCWRITER)> iptc;
};

// The source JPEG copied to the destination under the new blocks; false when a kit step failed.
inline bool AddBlocks(const std::string& source, const std::string& destination, const Blocks& blocks)
{
    CFile in;
    if (!in.Open(Wide(source), CFile::modeRead))
        return false;
    HISSRC hSource = is6_OpenHandleSource(in.m_hFile);
    bool ok = hSource && is6_ReadJPGMarkers(hSource, 0) && is6_CopyJPGInputMetadataToOutputMetadata();
    if (ok && blocks.exif) {
        HISEXIFWRITER hWriter = is6_EXIFCreateWriter(0);
        blocks.exif(hWriter);
        BYTE* pBlock = nullptr;
        UINT32 nBlock = 0;
        ok = is6_EXIFWriteTags(hWriter, &pBlock, &nBlock) && is6_ReplaceJPGOutputMarker(225, pBlock + 4, nBlock - 4, 0);
        GlobalFree(reinterpret_cast<HGLOBAL>(pBlock));
        is6_EXIFDestroyWriter(hWriter, 0);
    }
    if (ok && blocks.iptc) {
        HISIPTCWRITER hWriter = is6_IPTCWriteInit();
        blocks.iptc(hWriter);
        BYTE* pBlock = nullptr;
        UINT32 nBlock = 0;
        ok = is6_IPTCExport(hWriter, &pBlock, &nBlock, 0) && is6_ReplaceJPGOutputMarker(237, pBlock, nBlock, 0);
        GlobalFree(reinterpret_cast<HGLOBAL>(pBlock));
        is6_IPTCWriteDestroy(hWriter);
    }
    HISDEST hDest = ok ? is6_OpenFileDestW(Wide(destination), 0) : nullptr;
    ok = ok && is6_Seek(hSource, 0, 0) && is6_CopyJPGWithNewMarkers(hSource, hDest, 0);
    if (hDest)
        ok = is6_CloseDest(hDest) && ok;
    if (hSource)
        is6_CloseSource(hSource);
    is6_ClearJPGInputMarkers();
    is6_ClearJPGOutputMarkers();
    is6_ClearJPGInputText();
    is6_ClearJPGOutputText();
    return ok;
}

inline void AddAscii(HISEXIFWRITER hWriter, UINT32 tag, const char* text, UINT32 directory)
{
    is6_EXIFWriterAddTag(hWriter, tag, IS_EXIF_ASCII, static_cast<UINT32>(std::strlen(text) + 1), text, directory);
}

inline void AddRationals(HISEXIFWRITER hWriter, UINT32 tag, std::vector<UINT32> pairs, UINT32 directory)
{
    is6_EXIFWriterAddTag(hWriter, tag, IS_EXIF_RATIONAL, static_cast<UINT32>(pairs.size() / 2), pairs.data(),
                         directory);
}

inline void AddIptcText(HISIPTCWRITER hWriter, UINT32 dataset, const std::string& text)
{
    is6_IPTCWriteAddTagData(hWriter, 2, dataset, reinterpret_cast<const BYTE*>(text.data()),
                            static_cast<UINT32>(text.size()));
}

// Everything from the first start of scan on: the compressed image data.
inline std::string ScanBytes(const std::string& path)
{
    std::string bytes = AfxTestReadFile(path);
    size_t i = 2;
    while (i + 4 <= bytes.size() && static_cast<uint8_t>(bytes[i]) == 0xFF &&
           static_cast<uint8_t>(bytes[i + 1]) != 0xDA)
        i += 2 + ((static_cast<uint8_t>(bytes[i + 2]) << 8) | static_cast<uint8_t>(bytes[i + 3]));
    return i + 4 <= bytes.size() ? bytes.substr(i) : std::string();
}

// The marker types of the segments before the compressed data, in file order.
inline std::vector<int> SegmentTypes(const std::string& path)
{
    std::string bytes = AfxTestReadFile(path);
    std::vector<int> types;
    size_t i = 2;
    while (i + 4 <= bytes.size() && static_cast<uint8_t>(bytes[i]) == 0xFF) {
        int type = static_cast<uint8_t>(bytes[i + 1]);
        if (type == 0xDA)
            break;
        types.push_back(type);
        i += 2 + ((static_cast<uint8_t>(bytes[i + 2]) << 8) | static_cast<uint8_t>(bytes[i + 3]));
    }
    return types;
}

} // namespace jpegfixtures
