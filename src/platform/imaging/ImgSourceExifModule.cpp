// The EXIF module: the imaging kit's EXIF reading and writing over libexiv2.
#include "imaging/ImgSourceExifModule.h"

#include <bit>
#include <cstring>
#include <mutex>

// The library's 0.27 headers still hand out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// Reads and writes EXIF tags through libexiv2 behind a table of plain functions that the kit
// calls. A reader is decoded from a TIFF block and then queried by tag number and directory mask.
// A writer collects tags one at a time or copied from a reader, and Encode turns them into a new
// TIFF block. Each handle is heap-allocated and must go back to the destroy function of its own
// kind. Exceptions from decoding, text conversion, tag editing and encoding are caught here and
// reported as null or false.
struct IsExifReader
{
    Exiv2::ExifData data;
    Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
};

struct IsExifWriter
{
    Exiv2::ExifData data;
    // Stays little-endian unless CopyTags takes over a reader's order; Encode writes the block in
    // it.
    Exiv2::ByteOrder byteOrder = Exiv2::littleEndian;
};

namespace {

// Values cross this interface in the machine's own order, so callers can read and pass numbers as
// ordinary integers whatever the block's order.
const Exiv2::ByteOrder kHostOrder = std::endian::native == std::endian::little ? Exiv2::littleEndian : Exiv2::bigEndian;

// The log level is global to libexiv2, so it is set once, by whichever of CreateReader or
// CreateWriter runs first. Without it the library would print its warnings about odd EXIF blocks.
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
// Masks are bits and can be combined, while numbers are single choices. The thumbnail directory
// has mask 4 but number 1, so the two columns must not be mixed up.
const Directory kDirectories[] = {
    {1, 0, "Image"}, {2, 2, "Photo"}, {4, 1, "Thumbnail"}, {8, 3, "Iop"}, {16, 4, "GPSInfo"},
};

// The table order decides which directory wins: mask 3 tries Image first and looks in Photo only
// if the tag is absent there. The result points into the reader's own data, so it must not outlive
// the reader.
const Exiv2::Exifdatum* FindTag(const IsExifReader* pReader, UINT32 uTag, UINT32 uDirMask)
{
    for (const Directory& directory : kDirectories) {
        if (!(uDirMask & directory.mask))
            continue;
        auto it = pReader->data.findKey(Exiv2::ExifKey(static_cast<uint16_t>(uTag), directory.group));
        if (it != pReader->data.end())
            return &*it;
    }
    return nullptr;
}

// Bytes per element of a type; 0 marks a type that AddTag refuses.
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

IsExifReader* CreateReader(const uint8_t* pTiff, uint32_t uLength)
{
    QuietLibrary();
    auto* pReader = new IsExifReader;
    try {
        pReader->byteOrder = Exiv2::ExifParser::decode(pReader->data, pTiff, uLength);
    } catch (const std::exception&) {
        delete pReader;
        return nullptr;
    }
    // The decoder can also report an unusable block through its return value instead of throwing,
    // so both paths have to free the reader.
    if (pReader->byteOrder == Exiv2::invalidByteOrder) {
        delete pReader;
        return nullptr;
    }
    return pReader;
}

void DestroyReader(IsExifReader* pReader)
{
    delete pReader;
}

bool GetString(const IsExifReader* pReader, UINT32 uTag, UINT32 uDirMask, std::string& text)
{
    const Exiv2::Exifdatum* pTag = FindTag(pReader, uTag, uDirMask);
    if (!pTag)
        return false;
    try {
        text = pTag->toString();
    } catch (const std::exception&) {
        return false;
    }
    // Cuts the text at the first zero byte, so padding after it is dropped. With no zero byte,
    // find gives npos and the whole text stays.
    text = text.substr(0, text.find('\0'));
    return true;
}

bool GetTagData(const IsExifReader* pReader, UINT32 uTag, UINT32 uDirMask, UINT32& uType, std::vector<uint8_t>& bytes)
{
    const Exiv2::Exifdatum* pTag = FindTag(pReader, uTag, uDirMask);
    if (!pTag)
        return false;
    // The buffer takes its full size first because copy writes straight into it. An empty value
    // skips the copy and still counts as found.
    bytes.assign(static_cast<size_t>(pTag->size()), 0);
    if (!bytes.empty())
        pTag->copy(bytes.data(), kHostOrder);
    uType = static_cast<UINT32>(pTag->typeId());
    return true;
}

bool GetThumbnail(const IsExifReader* pReader, std::vector<uint8_t>& bytes)
{
    Exiv2::DataBuf thumbnail;
    try {
        thumbnail = Exiv2::ExifThumbC(pReader->data).copy();
    } catch (const std::exception&) {
        return false;
    }
    // A block without a thumbnail yields an empty buffer, not an exception.
    if (thumbnail.size_ <= 0)
        return false;
    bytes.assign(thumbnail.pData_, thumbnail.pData_ + thumbnail.size_);
    return true;
}

IsExifWriter* CreateWriter()
{
    QuietLibrary();
    return new IsExifWriter;
}

void DestroyWriter(IsExifWriter* pWriter)
{
    delete pWriter;
}

// Merges the reader's tags into the writer, the reader's value winning for a key both have. If it
// fails midway, the tags already copied stay and the writer keeps its byte order.
bool CopyTags(IsExifWriter* pWriter, const IsExifReader* pReader)
{
    try {
        for (const Exiv2::Exifdatum& tag : pReader->data) {
            auto it = pWriter->data.findKey(Exiv2::ExifKey(tag.key()));
            // Adding does not replace in libexiv2, so without this the key would be there twice.
            if (it != pWriter->data.end())
                pWriter->data.erase(it);
            pWriter->data.add(tag);
        }
    } catch (const std::exception&) {
        return false;
    }
    pWriter->byteOrder = pReader->byteOrder;
    return true;
}

bool SetThumbnail(IsExifWriter* pWriter, const BYTE* pJpeg, UINT32 uLength)
{
    try {
        Exiv2::ExifThumb(pWriter->data).setJpegThumbnail(pJpeg, static_cast<long>(uLength));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool AddTag(IsExifWriter* pWriter, UINT32 uTag, UINT32 uType, UINT32 uCount, const void* pValues, UINT32 uDirectory)
{
    long size = TypeSize(uType);
    // A null pointer is accepted only with a count of zero.
    if (size == 0 || (!pValues && uCount))
        return false;
    const char* pszGroup = nullptr;
    for (const Directory& directory : kDirectories) {
        if (directory.number == uDirectory)
            pszGroup = directory.group;
    }
    if (!pszGroup)
        return false;
    try {
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(static_cast<Exiv2::TypeId>(uType));
        if (uType == IS_EXIF_ASCII) {
            const char* pText = static_cast<const char*>(pValues);
            // For text, a count of 0 means up to the terminator, and any other count is an upper
            // limit: "abc" with a count of 10 gives length 3.
            size_t length = pText ? strnlen(pText, uCount ? uCount : SIZE_MAX) : 0;
            // Other types are read as raw host-order elements, so three rationals take 8 * 3 = 24
            // bytes from pValues.
            value->read(std::string(pText ? pText : "", length));
        } else if (value->read(static_cast<const Exiv2::byte*>(pValues), size * static_cast<long>(uCount),
                               kHostOrder) != 0) {
            return false;
        }
        Exiv2::ExifKey key(static_cast<uint16_t>(uTag), pszGroup);
        auto it = pWriter->data.findKey(key);
        if (it != pWriter->data.end())
            pWriter->data.erase(it);
        // The library stores its own copy of the value, so the auto pointer still frees this one.
        pWriter->data.add(key, value.get());
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool Encode(IsExifWriter* pWriter, std::vector<uint8_t>& tiff)
{
    Exiv2::Blob blob;
    try {
        // Passing no original block makes the library build a new one from the tags alone.
        Exiv2::ExifParser::encode(blob, nullptr, 0, pWriter->byteOrder, pWriter->data);
    } catch (const std::exception&) {
        return false;
    }
    tiff.assign(blob.begin(), blob.end());
    return !tiff.empty();
}

// Filled by position, so the order here must follow the fields of IsExifModule exactly.
const IsExifModule kModule = {CreateReader,  DestroyReader, GetString,    GetTagData, GetThumbnail, CreateWriter,
                              DestroyWriter, CopyTags,      SetThumbnail, AddTag,     Encode};

} // namespace

// C linkage keeps the name unmangled and the visibility attribute keeps it exported, so it can be
// looked up by the name in kIsExifModuleEntry.
extern "C" __attribute__((visibility("default"))) const IsExifModule* IsExifModuleFunctions()
{
    return &kModule;
}
