#pragma once
// The imaging kit's EXIF module: libexiv2 with the kit's EXIF code over it, built as a
// library of its own that the kit opens with its first EXIF block, so that a start does not
// load libexiv2. The kit's is6_EXIF functions forward to these.

#include "imaging/ImgSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct IsExifModule
{
    // Null when the TIFF block cannot be read.
    IsExifReader* (*createReader)(const uint8_t* pTiff, uint32_t uLength);
    void (*destroyReader)(IsExifReader* pReader);
    bool (*getString)(const IsExifReader* pReader, UINT32 uTag, UINT32 uDirMask, std::string& text);
    bool (*getTagData)(const IsExifReader* pReader, UINT32 uTag, UINT32 uDirMask, UINT32& uType,
                       std::vector<uint8_t>& bytes);
    bool (*getThumbnail)(const IsExifReader* pReader, std::vector<uint8_t>& bytes);
    IsExifWriter* (*createWriter)();
    void (*destroyWriter)(IsExifWriter* pWriter);
    bool (*copyTags)(IsExifWriter* pWriter, const IsExifReader* pReader);
    bool (*setThumbnail)(IsExifWriter* pWriter, const BYTE* pJpeg, UINT32 uLength);
    bool (*addTag)(IsExifWriter* pWriter, UINT32 uTag, UINT32 uType, UINT32 uCount, const void* pValues,
                   UINT32 uDirectory);
    // The TIFF block of the writer's tags; false when there is none or it cannot be made.
    bool (*encode)(IsExifWriter* pWriter, std::vector<uint8_t>& tiff);
};

// The one function the module exports, by this name.
inline constexpr const char* kIsExifModuleEntry = "IsExifModuleFunctions";
extern "C" const IsExifModule* IsExifModuleFunctions();
