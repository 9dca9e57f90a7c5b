// The imaging kit's EXIF reading and writing: the JPEG side here, the EXIF block itself in
// the EXIF module, opened with the first use.
#include "imaging/ImgSourceExifModule.h"
#include "imaging/ImgSourcePrivate.h"
#include "win/WinModule.h"

#include <cstring>

namespace {

// Bridges JPEG files and a separately loaded EXIF module: finds the EXIF segment and hands its
// TIFF block to the module, or wraps a block the module encoded into a segment. The module is
// reached through a table of functions fetched once. Reader and writer handles come only from that
// table, so the functions that take a handle use it without testing for null again. Results arrive
// in local containers and are copied into global blocks that the caller frees.
const char kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

// Null when the module is not installed: then no JPEG has EXIF tags and none are written.
const IsExifModule* ExifModule()
{
    // Initialised once, on the first call from any thread. A null result is kept as well, so a
    // module that could not be loaded is not tried again while the program runs.
    static const IsExifModule* const pModule = [] {
        const IsExifModule* (*pEntry)() = nullptr;
        return AfxFindFunction(AfxOpenLibrary(kAfxExifModule), kIsExifModuleEntry, pEntry) ? pEntry() : nullptr;
    }();
    return pModule;
}

} // namespace

HISEXIFREADER is6_EXIFCreateReader(HISSRC hSource, UINT32, UINT32)
{
    const IsExifModule* pModule = ExifModule();
    if (!pModule)
        return nullptr;
    IsJpegLayout layout;
    if (!IsReadJpegLayout(hSource, layout))
        return nullptr;
    // The prefix is built with its explicit size because it ends in two zero bytes, which a plain
    // C string would lose. The marker type alone is not enough: XMP blocks use APP1 too.
    const IsJpegSegment* pSegment = IsFindSegment(layout, kIsMarkerApp1, std::string(kExifPrefix, sizeof kExifPrefix));
    if (!pSegment || pSegment->payload.size() <= sizeof kExifPrefix)
        return nullptr;
    // The module sees only the TIFF block after the six prefix bytes. Those bytes belong to the
    // local layout and are gone once this function returns.
    return pModule->createReader(pSegment->payload.data() + sizeof kExifPrefix,
                                 static_cast<uint32_t>(pSegment->payload.size() - sizeof kExifPrefix));
}

BOOL is6_EXIFDestroyReader(HISEXIFREADER hReader)
{
    if (!hReader)
        return FALSE;
    ExifModule()->destroyReader(hReader);
    return TRUE;
}

BOOL is6_EXIFGetString(HISEXIFREADER hReader, UINT32 uTag, UINT32 uDirMask, char** ppText, UINT32* puLength)
{
    if (!hReader || !ppText)
        return FALSE;
    std::string text;
    // A tag that is not found leaves the caller's pointer unchanged, while a failed allocation
    // below sets it to null.
    if (!ExifModule()->getString(hReader, uTag, uDirMask, text))
        return FALSE;
    *ppText = reinterpret_cast<char*>(IsNewBlock(text.data(), text.size(), true));
    if (!*ppText)
        return FALSE;
    if (puLength)
        *puLength = static_cast<UINT32>(text.size());
    return TRUE;
}

BOOL is6_EXIFGetTagData(HISEXIFREADER hReader, UINT32 uTag, UINT32 uDirMask, UINT32* puType, BYTE** ppData,
                        UINT32* puLength)
{
    if (!hReader || !ppData)
        return FALSE;
    UINT32 uType = 0;
    std::vector<uint8_t> bytes;
    if (!ExifModule()->getTagData(hReader, uTag, uDirMask, uType, bytes))
        return FALSE;
    *ppData = IsNewBlock(bytes.data(), bytes.size());
    if (!*ppData)
        return FALSE;
    if (puType)
        *puType = uType;
    // Counts bytes, not values: one RATIONAL gives 8.
    if (puLength)
        *puLength = static_cast<UINT32>(bytes.size());
    return TRUE;
}

BOOL is6_EXIFGetThumbnail(HISEXIFREADER hReader, BYTE** ppData, UINT32* puLength)
{
    if (!hReader || !ppData)
        return FALSE;
    std::vector<uint8_t> thumbnail;
    if (!ExifModule()->getThumbnail(hReader, thumbnail))
        return FALSE;
    *ppData = IsNewBlock(thumbnail.data(), thumbnail.size());
    if (!*ppData)
        return FALSE;
    if (puLength)
        *puLength = static_cast<UINT32>(thumbnail.size());
    return TRUE;
}

HISEXIFWRITER is6_EXIFCreateWriter(UINT32)
{
    const IsExifModule* pModule = ExifModule();
    return pModule ? pModule->createWriter() : nullptr;
}

BOOL is6_EXIFDestroyWriter(HISEXIFWRITER hWriter, UINT32)
{
    if (!hWriter)
        return FALSE;
    ExifModule()->destroyWriter(hWriter);
    return TRUE;
}

BOOL is6_EXIFCopyTagsToWriter(HISEXIFWRITER hWriter, HISEXIFREADER hReader, UINT32)
{
    if (!hWriter || !hReader)
        return FALSE;
    return ExifModule()->copyTags(hWriter, hReader) ? TRUE : FALSE;
}

BOOL is6_EXIFSetThumbnailInWriter(HISEXIFWRITER hWriter, const BYTE* pJpeg, UINT32 uLength, UINT32)
{
    if (!hWriter || !pJpeg || uLength == 0)
        return FALSE;
    return ExifModule()->setThumbnail(hWriter, pJpeg, uLength) ? TRUE : FALSE;
}

BOOL is6_EXIFWriterAddTag(HISEXIFWRITER hWriter, UINT32 uTag, UINT32 uType, UINT32 uCount, const void* pValues,
                          UINT32 uDirectory)
{
    if (!hWriter)
        return FALSE;
    // Only the handle is checked here; type, count, values and directory go to the module as
    // given, and its answer is returned.
    return ExifModule()->addTag(hWriter, uTag, uType, uCount, pValues, uDirectory) ? TRUE : FALSE;
}

BOOL is6_EXIFWriteTags(HISEXIFWRITER hWriter, BYTE** ppBlock, UINT32* puLength)
{
    if (!hWriter || !ppBlock)
        return FALSE;
    std::vector<uint8_t> tiff;
    if (!ExifModule()->encode(hWriter, tiff))
        return FALSE;
    const size_t payload = sizeof kExifPrefix + tiff.size();
    // The limit applies to prefix and TIFF block together, since the segment's length field has
    // only 16 bits.
    if (payload > kIsMaxSegmentPayload)
        return FALSE;
    std::vector<uint8_t> block(4 + payload);
    block[0] = 0xFF;
    block[1] = kIsMarkerApp1;
    // The length counts its own two bytes but not the marker. A TIFF block of 1000 bytes makes a
    // payload of 1006 and a length of 1008, stored as 03 F0, in a block of 1010 bytes. The output
    // marker list takes payloads only, so a caller passing this block there must skip its first 4
    // bytes.
    block[2] = static_cast<uint8_t>((payload + 2) >> 8);
    block[3] = static_cast<uint8_t>((payload + 2) & 0xFF);
    std::memcpy(&block[4], kExifPrefix, sizeof kExifPrefix);
    std::memcpy(&block[4 + sizeof kExifPrefix], tiff.data(), tiff.size());
    *ppBlock = IsNewBlock(block.data(), block.size());
    if (!*ppBlock)
        return FALSE;
    if (puLength)
        *puLength = static_cast<UINT32>(block.size());
    return TRUE;
}
