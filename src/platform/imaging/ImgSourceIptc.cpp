// The imaging kit's IPTC datasets, read and written in the JPEG's APP13 segments.
#include "imaging/ImgSourcePrivate.h"

#include <cstdio>

// IPTC-IIM datasets live in the Photoshop resource 0x0404 of APP13 segments; both
// layers are small enough to read and write here, byte for byte.

namespace {

// Reads IPTC datasets out of a JPEG's APP13 segments and builds such a segment's payload from
// datasets. Reading runs in two layers: the Photoshop resources are walked to gather the IPTC
// bytes, and those bytes are then split into datasets, which the reader handle keeps in file
// order. Writing goes the other way: a writer handle gathers datasets, and the export wraps them
// in one resource behind the Photoshop prefix. Both handles belong to the caller until released or
// destroyed.
struct Dataset
{
    UINT32 record;
    UINT32 dataset;
    std::vector<uint8_t> bytes;
};

// Its sizeof is 14, as the terminating zero is part of the signature in the segment; the code
// below relies on that count.
const char kPhotoshopPrefix[] = "Photoshop 3.0";
constexpr uint16_t kIptcResource = 0x0404;

// Holds at most four bytes; with a larger count the leading ones would be shifted out.
uint32_t ReadBigEndian(const uint8_t* p, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Writes the highest of the count bytes first: 0x0404 with a count of 2 gives 04 04, and a length
// of 5 with a count of 4 gives 00 00 00 05.
void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value, size_t count)
{
    for (size_t i = count; i-- > 0;)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The IPTC resources' bytes of one APP13 payload, appended to iim.
void CollectIptcResources(const std::vector<uint8_t>& payload, std::vector<uint8_t>& iim)
{
    // Starts behind the prefix, which the caller must already have checked. The 12 bytes asked for
    // in the loop are the smallest resource header: signature 4, id 2, empty name 2, size 4.
    size_t i = sizeof kPhotoshopPrefix;
    while (i + 12 <= payload.size() &&
           std::equal(payload.begin() + static_cast<long>(i), payload.begin() + static_cast<long>(i) + 4, "8BIM")) {
        uint16_t id = static_cast<uint16_t>(ReadBigEndian(&payload[i + 4], 2));
        size_t nameLength = payload[i + 6];
        // The length byte and the name together are padded to an even size: a name of 0 takes 2
        // bytes, of 3 takes 4, and of 4 takes 6.
        size_t at = i + 6 + ((nameLength + 2) & ~size_t(1)); // the name's length byte and padding
        if (at + 4 > payload.size())
            return;
        size_t size = ReadBigEndian(&payload[at], 4);
        at += 4;
        if (at + size > payload.size())
            return;
        if (id == kIptcResource)
            iim.insert(iim.end(), payload.begin() + static_cast<long>(at),
                       payload.begin() + static_cast<long>(at + size));
        // An odd-sized resource is followed by a pad byte that its size does not count.
        i = at + size + (size & 1);
    }
}

// Stops at the first byte that does not start a dataset or at the first length that overruns the
// data, and keeps the datasets read up to there.
void ParseDatasets(const std::vector<uint8_t>& iim, std::vector<Dataset>& datasets)
{
    size_t i = 0;
    while (i + 5 <= iim.size() && iim[i] == 0x1C) {
        Dataset dataset{iim[i + 1], iim[i + 2], {}};
        size_t length = ReadBigEndian(&iim[i + 3], 2);
        i += 5;
        // With the top bit set, the other 15 bits tell how many bytes hold the real length: 0x8004
        // means that the next four bytes are the length. More than four would not fit
        // ReadBigEndian.
        if (length & 0x8000) {
            size_t lengthBytes = length & 0x7FFF;
            if (lengthBytes == 0 || lengthBytes > 4 || i + lengthBytes > iim.size())
                return;
            length = ReadBigEndian(&iim[i], lengthBytes);
            i += lengthBytes;
        }
        if (i + length > iim.size())
            return;
        dataset.bytes.assign(iim.begin() + static_cast<long>(i), iim.begin() + static_cast<long>(i + length));
        datasets.push_back(std::move(dataset));
        i += length;
    }
}

} // namespace

struct IsIptcReader
{
    std::vector<Dataset> datasets;
};

struct IsIptcWriter
{
    std::vector<Dataset> datasets;
};

HISIPTCREADER is6_IPTCInitialize(HISSRC hSource, UINT32, UINT32)
{
    IsJpegLayout layout;
    if (!IsReadJpegLayout(hSource, layout))
        return nullptr;
    std::vector<uint8_t> iim;
    // Built with an explicit size so that the terminating zero takes part in the comparison.
    const std::string prefix(kPhotoshopPrefix, sizeof kPhotoshopPrefix);
    // The bytes of all matching segments are joined before parsing, so a dataset that runs on from
    // one segment's resource into the next is read whole.
    for (const IsJpegSegment& segment : layout.segments) {
        if (segment.type == kIsMarkerApp13 && segment.payload.size() > prefix.size() &&
            std::equal(prefix.begin(), prefix.end(), segment.payload.begin()))
            CollectIptcResources(segment.payload, iim);
    }
    auto* pReader = new IsIptcReader;
    ParseDatasets(iim, pReader->datasets);
    // A picture without datasets gives no reader, so a null handle covers both "no IPTC" and "not
    // readable".
    if (pReader->datasets.empty()) {
        delete pReader;
        return nullptr;
    }
    return pReader;
}

BOOL is6_IPTCRelease(HISIPTCREADER hReader)
{
    if (!hReader)
        return FALSE;
    delete hReader;
    return TRUE;
}

BOOL is6_IPTCGetTag(HISIPTCREADER hReader, UINT32 uRecord, UINT32 uDataset, UINT32 uIndex, BYTE** ppData,
                    UINT32* puLength)
{
    if (!hReader || !ppData)
        return FALSE;
    UINT32 seen = 0;
    for (const Dataset& dataset : hReader->datasets) {
        // The counter moves only when record and dataset both match, because the tests before it
        // cut the expression short. With uIndex 1 the first match is passed over and the second
        // returned.
        if (dataset.record != uRecord || dataset.dataset != uDataset || seen++ != uIndex)
            continue;
        *ppData = IsNewBlock(dataset.bytes.data(), dataset.bytes.size());
        if (!*ppData)
            return FALSE;
        if (puLength)
            *puLength = static_cast<UINT32>(dataset.bytes.size());
        return TRUE;
    }
    return FALSE;
}

// Lists one "record,dataset,index" line per dataset, where the index is the one is6_IPTCGetTag
// takes. Datasets 2/25, 2/80, 2/25 give "2,25,0", "2,80,0" and "2,25,1".
BOOL is6_IPTCGetTagList(HISIPTCREADER hReader, char** ppList, UINT32* puLength, UINT32)
{
    if (!hReader || !ppList)
        return FALSE;
    std::string list;
    for (size_t i = 0; i < hReader->datasets.size(); ++i) {
        const Dataset& dataset = hReader->datasets[i];
        UINT32 index = 0;
        for (size_t j = 0; j < i; ++j)
            index += hReader->datasets[j].record == dataset.record && hReader->datasets[j].dataset == dataset.dataset;
        // Three 32-bit numbers of up to 10 digits, two commas, the newline and the terminator need
        // 34 bytes at most.
        char line[40];
        std::snprintf(line, sizeof line, "%u,%u,%u\n", dataset.record, dataset.dataset, index);
        list += line;
    }
    *ppList = reinterpret_cast<char*>(IsNewBlock(list.data(), list.size(), true));
    if (!*ppList)
        return FALSE;
    if (puLength)
        *puLength = static_cast<UINT32>(list.size());
    return TRUE;
}

HISIPTCWRITER is6_IPTCWriteInit()
{
    return new IsIptcWriter;
}

BOOL is6_IPTCWriteDestroy(HISIPTCWRITER hWriter)
{
    if (!hWriter)
        return FALSE;
    delete hWriter;
    return TRUE;
}

BOOL is6_IPTCWriteAddTagData(HISIPTCWRITER hWriter, UINT32 uRecord, UINT32 uDataset, const BYTE* pData, UINT32 uLength)
{
    // Record and dataset numbers take one byte each in the encoded form, so larger ones are
    // refused here instead of being cut in is6_IPTCExport.
    if (!hWriter || uRecord > 255 || uDataset > 255 || (!pData && uLength))
        return FALSE;
    hWriter->datasets.push_back({uRecord, uDataset, std::vector<uint8_t>(pData, pData + uLength)});
    return TRUE;
}

BOOL is6_IPTCExport(HISIPTCWRITER hWriter, BYTE** ppBlock, UINT32* puLength, UINT32)
{
    if (!hWriter || !ppBlock)
        return FALSE;
    std::vector<uint8_t> iim;
    for (const Dataset& dataset : hWriter->datasets) {
        iim.push_back(0x1C);
        iim.push_back(static_cast<uint8_t>(dataset.record));
        iim.push_back(static_cast<uint8_t>(dataset.dataset));
        // The short form has 15 bits for the length, since the top bit marks the long one. A
        // dataset of 0x8000 bytes therefore gets 80 04 00 00 80 00.
        if (dataset.bytes.size() < 0x8000) {
            AppendBigEndian(iim, static_cast<uint32_t>(dataset.bytes.size()), 2);
        } else {
            AppendBigEndian(iim, 0x8004, 2);
            AppendBigEndian(iim, static_cast<uint32_t>(dataset.bytes.size()), 4);
        }
        iim.insert(iim.end(), dataset.bytes.begin(), dataset.bytes.end());
    }
    std::vector<uint8_t> payload(kPhotoshopPrefix, kPhotoshopPrefix + sizeof kPhotoshopPrefix);
    payload.insert(payload.end(), {'8', 'B', 'I', 'M'});
    AppendBigEndian(payload, kIptcResource, 2);
    AppendBigEndian(payload, 0, 2); // an empty name, padded to an even size
    // The size leaves out the pad byte added below, as CollectIptcResources expects.
    AppendBigEndian(payload, static_cast<uint32_t>(iim.size()), 4);
    payload.insert(payload.end(), iim.begin(), iim.end());
    if (iim.size() & 1)
        payload.push_back(0);
    // The result must fit one segment; larger data is refused, not split. A writer with no
    // datasets still gives a payload of 14 + 4 + 2 + 2 + 4 = 26 bytes.
    if (payload.size() > kIsMaxSegmentPayload)
        return FALSE;
    *ppBlock = IsNewBlock(payload.data(), payload.size());
    if (!*ppBlock)
        return FALSE;
    if (puLength)
        *puLength = static_cast<UINT32>(payload.size());
    return TRUE;
}
