#pragma once
// Shared by the imaging kit's .cpp files: the streams, the kit's blocks and the JPEG
// segment layout.

#include "imaging/ImgSource.h"

#include <cstdint>
#include <string>
#include <vector>

struct IsSource
{
    int fd = -1;
    int64_t position = 0;
};

struct IsDest
{
    int fd = -1;
    bool ownsFd = false;
    bool failed = false;
};

// Reads from the source's position to the end of the file; the position moves to the end.
bool IsReadRest(HISSRC hSource, std::vector<uint8_t>& bytes);
// Up to count bytes at the source's position; the number read, -1 on an error.
long IsReadSome(HISSRC hSource, void* buffer, size_t count);
bool IsWrite(HISDEST hDest, const void* data, size_t count);

// A fixed global block holding the bytes (and a zero after them when bTerminate); its
// address is its handle.
BYTE* IsNewBlock(const void* data, size_t count, bool bTerminate = false);

// One JPEG segment before the compressed data: the marker type (the byte after FF) and the
// payload without the length bytes.
struct IsJpegSegment
{
    uint8_t type = 0;
    std::vector<uint8_t> payload;
};

// A JPEG taken apart: the segments from the start of image to the first start of scan,
// and everything from that start of scan to the end of the file, byte for byte.
struct IsJpegLayout
{
    std::vector<IsJpegSegment> segments;
    std::vector<uint8_t> scan;
};

bool IsParseJpeg(const std::vector<uint8_t>& bytes, IsJpegLayout& layout);
// The JPEG at the source's position, taken apart; the position is left at the end.
bool IsReadJpegLayout(HISSRC hSource, IsJpegLayout& layout);

constexpr uint8_t kIsMarkerApp0 = 0xE0;
constexpr uint8_t kIsMarkerApp1 = 0xE1;
constexpr uint8_t kIsMarkerApp13 = 0xED;
constexpr uint8_t kIsMarkerCom = 0xFE;
constexpr size_t kIsMaxSegmentPayload = 65533;

// The payload's identifier: its bytes up to and including the first zero (at most 40).
std::string IsPayloadIdentifier(const std::vector<uint8_t>& payload);
// The payload of the first segment of that type whose payload begins with the prefix.
const IsJpegSegment* IsFindSegment(const IsJpegLayout& layout, uint8_t type, const std::string& prefix);
