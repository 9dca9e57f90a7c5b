// The imaging kit's EXIF reading and writing over libexiv2.
#include "imaging/ImgSourcePrivate.h"

#include <bit>
#include <cstring>
#include <mutex>

// The library's 0.27 headers still hand out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

struct IsExifReader
{
    Exiv2::ExifData data;
    Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
};

struct IsExifWriter
{
    Exiv2::ExifData data;
    Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
};

namespace {

const char kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};

const Exiv2::ByteOrder kHostOrder = std::endian::native == std::endian::little ? Exiv2::littleEndian : Exiv2::bigEndian;

void QuietLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// The reader's directory masks in search order, and the writer's directory numbers.
struct Directory
{
    UINT32 mask;
    UINT32 number;
    const char* group;
};
const Directory kDirectories[] = {
    {1, 0, "Image"}, {2, 2, "Photo"}, {4, 1, "Thumbnail"}, {8, 3, "Iop"}, {16, 4, "GPSInfo"},
};

const Exiv2::Exifdatum* FindTag(const HISEXIFREADER hReader, UINT32 uTag, UINT32 uDirMask)
{
    for (const Directory& directory : kDirectories) {
        if (!(uDirMask & directory.mask))
            continue;
        auto it = hReader->data.findKey(Exiv2::ExifKey(static_cast<uint16_t>(uTag), directory.group));
        if (it != hReader->data.end())
            return &*it;
    }
    return nullptr;
}

long TypeSize(UINT32 uType)
{
    switch (uType) {
    case IS_EXIF_BYTE:
    case IS_EXIF_ASCII:
    case IS_EXIF_SBYTE:
    case IS_EXIF_UNDEFINED:
        return 1;
    case IS_EXIF_SHORT:
    case IS_EXIF_SSHORT:
        return 2;
    case IS_EXIF_LONG:
    case IS_EXIF_SLONG:
    case IS_EXIF_FLOAT:
        return 4;
    case IS_EXIF_RATIONAL:
    case IS_EXIF_SRATIONAL:
    case IS_EXIF_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

} // namespace

HISEXIFREADER is6_EXIFCreateReader(HISSRC hSource, UINT32, UINT32)
{
    QuietLibrary();
    IsJpegLayout layout;
    if (!IsReadJpegLayout(hSource, layout))
        return nullptr;
    const IsJpegSegment* pSegment = IsFindSegment(layout, kIsMarkerApp1, std::string(kExifPrefix, sizeof kExifPrefix));
    if (!pSegment || pSegment->payload.size() <= sizeof kExifPrefix)
        return nullptr;
    auto* pReader = new IsExifReader;
    try {
        const uint8_t* pTiff = pSegment->payload.data() + sizeof kExifPrefix;
        pReader->byteOrder = Exiv2::ExifParser::decode(
            pReader->data, pTiff, static_cast<uint32_t>(pSegment->payload.size() - sizeof kExifPrefix));
    } catch (const std::exception&) {
        delete pReader;
        return nullptr;
    }
    if (pReader->byteOrder == Exiv2::invalidByteOrder) {
        delete pReader;
        return nullptr;
    }
    return pReader;
}

BOOL is6_EXIFDestroyReader(HISEXIFREADER hReader)
{
    if (!hReader)
        return FALSE;
    delete hReader;
    return TRUE;
}

BOOL is6_EXIFGetString(HISEXIFREADER hReader, UINT32 uTag, UINT32 uDirMask, char** ppText, UINT32* puLength)
{
    if (!hReader || !ppText)
        return FALSE;
    const Exiv2::Exifdatum* pTag = FindTag(hReader, uTag, uDirMask);
    if (!pTag)
        return FALSE;
    std::string text;
    try {
        text = pTag->toString();
    } catch (const std::exception&) {
        return FALSE;
    }
    text = text.substr(0, text.find('\0'));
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
    const Exiv2::Exifdatum* pTag = FindTag(hReader, uTag, uDirMask);
    if (!pTag)
        return FALSE;
    std::vector<uint8_t> bytes(static_cast<size_t>(pTag->size()));
    if (!bytes.empty())
        pTag->copy(bytes.data(), kHostOrder);
    *ppData = IsNewBlock(bytes.data(), bytes.size());
    if (!*ppData)
        return FALSE;
    if (puType)
        *puType = static_cast<UINT32>(pTag->typeId());
    if (puLength)
        *puLength = static_cast<UINT32>(bytes.size());
    return TRUE;
}

BOOL is6_EXIFGetThumbnail(HISEXIFREADER hReader, BYTE** ppData, UINT32* puLength)
{
    if (!hReader || !ppData)
        return FALSE;
    Exiv2::DataBuf thumbnail;
    try {
        thumbnail = Exiv2::ExifThumbC(hReader->data).copy();
    } catch (const std::exception&) {
        return FALSE;
    }
    if (thumbnail.size_ <= 0)
        return FALSE;
    *ppData = IsNewBlock(thumbnail.pData_, static_cast<size_t>(thumbnail.size_));
    if (!*ppData)
        return FALSE;
    if (puLength)
        *puLength = static_cast<UINT32>(thumbnail.size_);
    return TRUE;
}

HISEXIFWRITER is6_EXIFCreateWriter(UINT32)
{
    QuietLibrary();
    return new IsExifWriter;
}

BOOL is6_EXIFDestroyWriter(HISEXIFWRITER hWriter, UINT32)
{
    if (!hWriter)
        return FALSE;
    delete hWriter;
    return TRUE;
}

BOOL is6_EXIFCopyTagsToWriter(HISEXIFWRITER hWriter, HISEXIFREADER hReader, UINT32)
{
    if (!hWriter || !hReader)
        return FALSE;
    try {
        for (const Exiv2::Exifdatum& tag : hReader->data) {
            auto it = hWriter->data.findKey(Exiv2::ExifKey(tag.key()));
            if (it != hWriter->data.end())
                hWriter->data.erase(it);
            hWriter->data.add(tag);
        }
    } catch (const std::exception&) {
        return FALSE;
    }
    hWriter->byteOrder = hReader->byteOrder;
    return TRUE;
}

BOOL is6_EXIFSetThumbnailInWriter(HISEXIFWRITER hWriter, const BYTE* pJpeg, UINT32 uLength, UINT32)
{
    if (!hWriter || !pJpeg || uLength == 0)
        return FALSE;
    try {
        Exiv2::ExifThumb(hWriter->data).setJpegThumbnail(pJpeg, static_cast<long>(uLength));
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL is6_EXIFWriterAddTag(HISEXIFWRITER hWriter, UINT32 uTag, UINT32 uType, UINT32 uCount, const void* pValues,
                          UINT32 uDirectory)
{
    long size = TypeSize(uType);
    if (!hWriter || size == 0 || (!pValues && uCount))
        return FALSE;
    const char* pszGroup = nullptr;
    for (const Directory& directory : kDirectories) {
        if (directory.number == uDirectory)
            pszGroup = directory.group;
    }
    if (!pszGroup)
        return FALSE;
    try {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(uType));
        if (uType == IS_EXIF_ASCII) {
            const char* pText = static_cast<const char*>(pValues);
            size_t length = pText ? strnlen(pText, uCount ? uCount : SIZE_MAX) : 0;
            value->read(std::string(pText ? pText : "", length));
        } else if (value->read(static_cast<const Exiv2::byte*>(pValues), size * static_cast<long>(uCount),
                               kHostOrder) != 0) {
            return FALSE;
        }
        Exiv2::ExifKey key(static_cast<uint16_t>(uTag), pszGroup);
        auto it = hWriter->data.findKey(key);
        if (it != hWriter->data.end())
            hWriter->data.erase(it);
        hWriter->data.add(key, value.get());
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL is6_EXIFWriteTags(HISEXIFWRITER hWriter, BYTE** ppBlock, UINT32* puLength)
{
    if (!hWriter || !ppBlock)
        return FALSE;
    Exiv2::Blob tiff;
    try {
        Exiv2::ExifParser::encode(tiff, nullptr, 0, hWriter->byteOrder, hWriter->data);
    } catch (const std::exception&) {
        return FALSE;
    }
    const size_t payload = sizeof kExifPrefix + tiff.size();
    if (tiff.empty() || payload > kIsMaxSegmentPayload)
        return FALSE;
    std::vector<uint8_t> block(4 + payload);
    block[0] = 0xFF;
    block[1] = kIsMarkerApp1;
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
