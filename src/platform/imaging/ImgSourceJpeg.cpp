// The imaging kit's JPEG reading, writing and marker lists over libjpeg.
#include "imaging/ImgSourcePrivate.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// The program's INT32 is already defined; libjpeg's own would clash.
#define XMD_H
#include <jpeglib.h>

namespace {

// The kit's lists belong to the calling thread, as its callers expect.
struct MarkerLists
{
    // Application segments from the last successful is6_ReadJPGMarkers, in file order.
    std::vector<IsJpegSegment> inputMarkers;
    // What is6_CopyJPGWithNewMarkers will write; reading a file does not change it.
    std::vector<IsJpegSegment> outputMarkers;
    // Comment segments are kept apart from the others, as bare payloads without a type.
    std::vector<std::vector<uint8_t>> inputText;
    std::vector<std::vector<uint8_t>> outputText;
};

// Each thread gets its own lists on first use, so reading, editing and writing the markers of one
// picture must happen on the same thread. The usual path is to read into the input lists, copy
// them to the output lists, replace single markers, and then write a file.
MarkerLists& Lists()
{
    thread_local MarkerLists lists;
    return lists;
}

// The application segments and comments are what the marker lists manage; other segments, such as
// tables and frame headers, are needed to decode the image and stay with it.
bool IsMetadataMarker(uint8_t type)
{
    return (type >= 0xE0 && type <= 0xEF) || type == kIsMarkerCom;
}

// These markers have no length field, so reading one after them would misplace the parser.
bool IsStandalone(uint8_t type)
{
    return type == 0x01 || (type >= 0xD0 && type <= 0xD7);
}

struct ErrorManager
{
    // Must stay the first member: OnJpegError casts the library's pointer to it back to the whole
    // struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// The library requires that its error exit does not return, so control goes back to the setjmp of
// the running call. No destructors run on the way, which is why those functions clean up by hand.
void OnJpegError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Replaces the default handler, which would print warnings to stderr.
void OnJpegMessage(j_common_ptr) {}

// Feeds libjpeg from a kit source in chunks, so that a header costs one read.
struct SourceManager
{
    // First for the same reason as in ErrorManager: the callbacks cast cinfo->src back to this
    // struct.
    jpeg_source_mgr base;
    HISSRC hSource;
    JOCTET buffer[16384];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* pManager = reinterpret_cast<SourceManager*>(cinfo->src);
    long n = IsReadSome(pManager->hSource, pManager->buffer, sizeof pManager->buffer);
    if (n <= 0) {
        // A fake end of image lets libjpeg stop with a warning instead of reading on.
        pManager->buffer[0] = 0xFF;
        pManager->buffer[1] = JPEG_EOI;
        n = 2;
    }
    pManager->base.next_input_byte = pManager->buffer;
    pManager->base.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

// A skip may be longer than what is buffered, so it drains and refills in turn: skipping 20000
// with 1000 buffered and full reads takes 1000, 16384 and 2616. A count of zero or less does
// nothing.
void SkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* pManager = reinterpret_cast<SourceManager*>(cinfo->src);
    while (count > 0) {
        if (pManager->base.bytes_in_buffer == 0)
            FillInputBuffer(cinfo);
        size_t step = std::min(static_cast<size_t>(count), pManager->base.bytes_in_buffer);
        pManager->base.next_input_byte += step;
        pManager->base.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

void AppendSegment(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& payload)
{
    // The length field counts its own two bytes but not the marker, so a payload of 14 is stored
    // as 00 10. The field has 16 bits, so a payload can be at most 65533 bytes.
    size_t length = payload.size() + 2;
    out.push_back(0xFF);
    out.push_back(type);
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length & 0xFF));
    out.insert(out.end(), payload.begin(), payload.end());
}

} // namespace

// Splits a JPEG into its header segments and one untouched tail from the first scan on. Only
// reaching a scan counts as success; on failure the layout may hold the segments found so far.
bool IsParseJpeg(const std::vector<uint8_t>& bytes, IsJpegLayout& layout)
{
    layout = IsJpegLayout();
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i < bytes.size()) {
        if (bytes[i] != 0xFF)
            return false;
        // Any number of 0xFF fill bytes may come before a marker's type.
        while (i < bytes.size() && bytes[i] == 0xFF)
            ++i;
        if (i >= bytes.size())
            return false;
        uint8_t type = bytes[i++];
        if (IsStandalone(type))
            continue;
        // An end of image or a second start before any scan means there is no picture to keep.
        if (type == 0xD9 || type == 0xD8)
            return false;
        if (type == 0xDA) {
            // Here i is just past the type byte, so going back two keeps the FF DA marker in the
            // tail. Later scans and the end marker come along unparsed.
            layout.scan.assign(bytes.begin() + static_cast<long>(i) - 2, bytes.end());
            return true;
        }
        if (i + 2 > bytes.size())
            return false;
        size_t length = (static_cast<size_t>(bytes[i]) << 8) | bytes[i + 1];
        // The length includes its own two bytes, so less than 2 is malformed, and the payload is
        // length - 2 bytes.
        if (length < 2 || i + length > bytes.size())
            return false;
        IsJpegSegment segment;
        segment.type = type;
        segment.payload.assign(bytes.begin() + static_cast<long>(i) + 2, bytes.begin() + static_cast<long>(i + length));
        layout.segments.push_back(std::move(segment));
        i += length;
    }
    return false;
}

bool IsReadJpegLayout(HISSRC hSource, IsJpegLayout& layout)
{
    std::vector<uint8_t> bytes;
    return IsReadRest(hSource, bytes) && IsParseJpeg(bytes, layout);
}

// The leading name that tells apart segments sharing a type, with its zero byte included: a
// payload starting "Exif", 0, 0 gives five characters. Without a zero byte the first 40 bytes
// serve.
std::string IsPayloadIdentifier(const std::vector<uint8_t>& payload)
{
    std::string identifier;
    for (size_t i = 0; i < payload.size() && i < 40; ++i) {
        identifier.push_back(static_cast<char>(payload[i]));
        if (payload[i] == 0)
            break;
    }
    return identifier;
}

// Gives the first match in file order, or null. The pointer goes into the layout, so it holds only
// while the layout's segments are left unchanged.
const IsJpegSegment* IsFindSegment(const IsJpegLayout& layout, uint8_t type, const std::string& prefix)
{
    for (const IsJpegSegment& segment : layout.segments) {
        if (segment.type == type && segment.payload.size() >= prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), segment.payload.begin()))
            return &segment;
    }
    return nullptr;
}

// Reads just the header, without decoding pixels. Any of the output pointers may be null, and they
// are written only on success.
BOOL is6_GetJPGDims(HISSRC hSource, UINT32* puWidth, UINT32* puHeight, UINT32* puBitsPerPixel, UINT32* puDensityUnit,
                    UINT32* puXDensity, UINT32* puYDensity)
{
    if (!hSource)
        return FALSE;
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = OnJpegMessage;
    auto* pManager = new SourceManager;
    // Errors from the library calls below land here. The manager is allocated before this point
    // and its pointer never changes afterwards, so it still holds its value after the jump and can
    // be freed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete pManager;
        return FALSE;
    }
    jpeg_create_decompress(&cinfo);
    pManager->hSource = hSource;
    pManager->base.init_source = InitSource;
    pManager->base.fill_input_buffer = FillInputBuffer;
    pManager->base.skip_input_data = SkipInputData;
    pManager->base.resync_to_restart = jpeg_resync_to_restart;
    pManager->base.term_source = TermSource;
    // Starting empty makes the library call FillInputBuffer for its first byte.
    pManager->base.bytes_in_buffer = 0;
    pManager->base.next_input_byte = nullptr;
    cinfo.src = &pManager->base;
    // TRUE demands an image, so a stream holding only tables is an error.
    bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && cinfo.image_width > 0 && cinfo.image_height > 0;
    if (ok) {
        if (puWidth)
            *puWidth = cinfo.image_width;
        if (puHeight)
            *puHeight = cinfo.image_height;
        // Counts 8 bits for each component: 24 for three, 8 for grey.
        if (puBitsPerPixel)
            *puBitsPerPixel = static_cast<UINT32>(cinfo.num_components) * 8;
        if (puDensityUnit)
            *puDensityUnit = cinfo.density_unit;
        if (puXDensity)
            *puXDensity = cinfo.X_density;
        if (puYDensity)
            *puYDensity = cinfo.Y_density;
    }
    jpeg_destroy_decompress(&cinfo);
    delete pManager;
    return ok ? TRUE : FALSE;
}

BOOL is6_WriteJPG(HISDEST hDest, const BYTE* pRGB, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uQuality,
                  UINT32)
{
    // Rows may be padded beyond their three bytes per pixel, but not shorter.
    if (!hDest || !pRGB || uWidth == 0 || uHeight == 0 || uRowStride < uWidth * 3)
        return FALSE;
    jpeg_compress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = OnJpegMessage;
    unsigned char* pOut = nullptr;
    unsigned long nOut = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(pOut);
        return FALSE;
    }
    jpeg_create_compress(&cinfo);
    // The library allocates the output with malloc and replaces it as it grows, so it is released
    // with free, not delete.
    jpeg_mem_dest(&cinfo, &pOut, &nOut);
    cinfo.image_width = uWidth;
    cinfo.image_height = uHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // quality, so the quality has to come after.
    jpeg_set_defaults(&cinfo);
    // Out-of-range values are pulled in, 0 to 1 and 150 to 100. TRUE keeps the tables within
    // baseline limits.
    jpeg_set_quality(&cinfo, static_cast<int>(std::clamp<UINT32>(uQuality, 1, 100)), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // The library's row type is not const, but the compressor only reads the row. The scanline
        // counter is advanced by the write call itself.
        JSAMPROW row = const_cast<JSAMPROW>(pRGB + static_cast<size_t>(cinfo.next_scanline) * uRowStride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer and its size are final only once compression has finished.
    bool ok = IsWrite(hDest, pOut, nOut);
    std::free(pOut);
    return ok ? TRUE : FALSE;
}

void is6_ClearJPGInputMarkers()
{
    Lists().inputMarkers.clear();
}

// With both output lists empty, is6_CopyJPGWithNewMarkers strips a picture's metadata.
void is6_ClearJPGOutputMarkers()
{
    Lists().outputMarkers.clear();
}

void is6_ClearJPGInputText()
{
    Lists().inputText.clear();
}

void is6_ClearJPGOutputText()
{
    Lists().outputText.clear();
}

BOOL is6_ReadJPGMarkers(HISSRC hSource, UINT32)
{
    IsJpegLayout layout;
    // The source is parsed before the lists are touched, so a failed read leaves the earlier
    // contents in place.
    if (!IsReadJpegLayout(hSource, layout))
        return FALSE;
    MarkerLists& lists = Lists();
    lists.inputMarkers.clear();
    lists.inputText.clear();
    for (IsJpegSegment& segment : layout.segments) {
        if (segment.type == kIsMarkerCom)
            lists.inputText.push_back(std::move(segment.payload));
        else if (IsMetadataMarker(segment.type))
            lists.inputMarkers.push_back(std::move(segment));
    }
    return TRUE;
}

// Overwrites the output lists, dropping markers set earlier, so call it before
// is6_ReplaceJPGOutputMarker. The input lists stay as they were.
BOOL is6_CopyJPGInputMetadataToOutputMetadata()
{
    MarkerLists& lists = Lists();
    lists.outputMarkers = lists.inputMarkers;
    lists.outputText = lists.inputText;
    return TRUE;
}

// Replaces the first output marker with the same type and identifier, keeping its place, or adds a
// new one. An Exif APP1 thus leaves an APP1 with another identifier alone.
BOOL is6_ReplaceJPGOutputMarker(UINT32 uMarkerType, const BYTE* pPayload, UINT32 uLength, UINT32)
{
    if (uMarkerType < 0xE0 || uMarkerType > 0xEF || (!pPayload && uLength) || uLength > kIsMaxSegmentPayload)
        return FALSE;
    IsJpegSegment segment;
    segment.type = static_cast<uint8_t>(uMarkerType);
    segment.payload.assign(pPayload, pPayload + uLength);
    const std::string identifier = IsPayloadIdentifier(segment.payload);
    std::vector<IsJpegSegment>& markers = Lists().outputMarkers;
    for (IsJpegSegment& existing : markers) {
        if (existing.type == segment.type && IsPayloadIdentifier(existing.payload) == identifier) {
            existing.payload = std::move(segment.payload);
            return TRUE;
        }
    }
    // Searches from the back for the last marker whose type is not higher, and base() is the
    // position just after it. Adding E2 to E0, E1, ED puts it after E1; if every type is higher,
    // it goes to the front.
    auto after =
        std::find_if(markers.rbegin(), markers.rend(), [&](const IsJpegSegment& m) { return m.type <= segment.type; });
    markers.insert(after.base(), std::move(segment));
    return TRUE;
}

// Rebuilds the file without recompressing: start marker, output markers, comments, the source's
// other segments in their order, then its scan data byte for byte. The source's own metadata is
// dropped, so whatever should survive must be in the output lists.
BOOL is6_CopyJPGWithNewMarkers(HISSRC hSource, HISDEST hDest, UINT32)
{
    if (!hDest)
        return FALSE;
    IsJpegLayout layout;
    if (!IsReadJpegLayout(hSource, layout))
        return FALSE;
    const MarkerLists& lists = Lists();
    std::vector<uint8_t> out = {0xFF, 0xD8};
    for (const IsJpegSegment& marker : lists.outputMarkers)
        AppendSegment(out, marker.type, marker.payload);
    for (const std::vector<uint8_t>& text : lists.outputText)
        AppendSegment(out, kIsMarkerCom, text);
    for (const IsJpegSegment& segment : layout.segments) {
        if (!IsMetadataMarker(segment.type))
            AppendSegment(out, segment.type, segment.payload);
    }
    out.insert(out.end(), layout.scan.begin(), layout.scan.end());
    return IsWrite(hDest, out.data(), out.size()) ? TRUE : FALSE;
}
