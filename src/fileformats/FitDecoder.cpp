// The FIT decoder's state machine, CRC, base types and record layout.
#include "fileformats/FitDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// One row of the table below: the bytes of a single element, and the value that means the field
// holds nothing. Arrays repeat the element, so a field's size may be a multiple of this one.
struct BaseType
{
    uint8_t size;
    uint64_t invalid;
};

// Indexed by the type number (the low five bits of a base type byte).
constexpr BaseType kBaseTypes[17] = {
    {1, 0xFF},                  // enum
    {1, 0x7F},                  // sint8
    {1, 0xFF},                  // uint8
    {2, 0x7FFF},                // sint16
    {2, 0xFFFF},                // uint16
    {4, 0x7FFFFFFF},            // sint32
    {4, 0xFFFFFFFF},            // uint32
    {1, 0x00},                  // string
    {4, 0xFFFFFFFF},            // float32
    {8, 0xFFFFFFFFFFFFFFFFULL}, // float64
    {1, 0x00},                  // uint8z
    {2, 0x0000},                // uint16z
    {4, 0x00000000},            // uint32z
    {1, 0xFF},                  // byte
    {8, 0x7FFFFFFFFFFFFFFFULL}, // sint64
    {8, 0xFFFFFFFFFFFFFFFFULL}, // uint64
    {8, 0x0000000000000000ULL}, // uint64z
};

constexpr uint8_t kTypeNumberMask = 0x1F;
// Marks the base types whose elements have a byte order; CompleteField reverses only fields that
// carry it.
constexpr uint8_t kEndianFlag = 0x80;
constexpr uint8_t kTimestampField = 253;
constexpr uint8_t kNoField = 255;
// The signature checked in OnHeaderByte ends at byte 11, so a shorter header could not contain it.
constexpr uint8_t kMinHeaderLength = 12;
// Bytes of a longer header are counted and enter the CRC, but are not stored.
constexpr uint8_t kStoredHeaderLength = 14;

using State = CFitDecoder::State;

uint16_t ReadUint16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadUint32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Writes the low bytes of the value in the host's own order, so the record can be read back with
// memcpy. 0x7FFF in two bytes becomes FF 7F on a little-endian host and 7F FF on a big-endian one.
void WriteHostValue(uint8_t* p, uint64_t value, uint8_t size)
{
    for (uint8_t i = 0; i < size; ++i) {
        const int shift = FitHostBigEndian() ? (size - 1 - i) * 8 : i * 8;
        p[i] = static_cast<uint8_t>(value >> shift);
    }
}

uint32_t ReadHostUint32(const uint8_t* p)
{
    uint32_t value;
    // Fields lie in the record without padding, so the address may be unaligned; memcpy allows
    // that where a cast pointer would not.
    std::memcpy(&value, p, sizeof value);
    return value;
}

void WriteHostUint32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, sizeof value);
}

// A text field cut inside a multi-byte UTF-8 character loses that character.
void CutUtf8(uint8_t* field, uint8_t size)
{
    uint8_t i = 0;
    while (i < size) {
        const uint8_t lead = field[i];
        int length = 1;
        if (lead & 0x80) {
            length = 0;
            // The leading one bits give the character's length: 0xE2 is 11100010, hence three
            // bytes.
            for (uint8_t bit = 0x80; bit && (lead & bit); bit >>= 1)
                ++length;
        }
        // In a field of four bytes holding a, b, 0xE2, 0x82, the character at 2 would need bytes
        // up to 4, so the last two are zeroed. The same test keeps i from passing 255.
        if (i + length > size) {
            std::memset(field + i, 0, size - i);
            return;
        }
        i = static_cast<uint8_t>(i + length);
    }
}

bool ReverseElements(uint8_t* field, uint8_t size, uint8_t baseType)
{
    const uint8_t type = baseType & kTypeNumberMask;
    if (type > 16)
        return false;
    const uint8_t element = kBaseTypes[type].size;
    // Each element is turned on its own, so an array keeps its order: 01 02 03 04 as two uint16
    // values becomes 02 01 04 03. Bytes left over after the last whole element stay as they are.
    for (uint8_t start = 0; start + element <= size; start = static_cast<uint8_t>(start + element))
        std::reverse(field + start, field + start + element);
    return true;
}

// Null means that the definition in this slot does not carry the field, or that the message table
// did not know it when the definition was read.
const FitFieldMap* FindMapping(const FitLocalDef& local, uint8_t fieldNumber)
{
    for (uint8_t i = 0; i < local.mappingCount; ++i) {
        if (local.maps[i].fieldNumber == fieldNumber)
            return &local.maps[i];
    }
    return nullptr;
}

void EnterDataMessage(CFitDecoder& d, bool bCompressedTimestamp)
{
    const FitLocalDef& local = d.m_locals[d.m_nLocalType];
    // Looked up afresh, because definitions for other slots may have been read since this one and
    // m_pMessageDef is shared by all of them.
    d.m_pMessageDef = FitMessageDefFind(local.globalNumber);
    // Filling the record with invalid values first makes a field the file does not send read as
    // absent, rather than keep the value of the message before. An unknown message leaves the
    // record untouched.
    FitMessageInit(d.m_pMessageDef, d.m_record);
    if (bCompressedTimestamp) {
        // The time of a compressed header is not among the data bytes, so it is put into the
        // record here, provided the message has a timestamp field.
        const uint16_t offset = FitFieldOffset(d.m_pMessageDef, kTimestampField);
        if (offset != kFitNoOffset)
            WriteHostUint32(d.m_record + offset, d.m_nTimestamp);
    }
    if (d.m_dataSize[d.m_nLocalType] > 0)
        d.m_state = State::DataBytes;
    else if (d.m_devDataSize[d.m_nLocalType] > 0)
        d.m_state = State::DevDataBytes;
    else
        d.m_state = State::RecordHeader;
}

// One byte of a record header; false for a data message of a local type this file has
// not defined (its length is unknown, so nothing after it can be read).
bool OnRecordHeader(CFitDecoder& d, uint8_t byte)
{
    // The counter has two uses after this reset: in a definition it sums the field sizes, in a
    // data message it counts the bytes received.
    d.m_nByteCounter = 0;
    d.m_nFieldIndex = 0;
    d.m_nFieldByteIndex = 0;
    if (byte & 0x80) {
        d.m_nLocalType = (byte >> 5) & 0x03;
        const uint8_t timeOffset = byte & 0x1F;
        // Only the low five bits of the time are sent, so the difference is taken modulo 32. From
        // offset 30 to offset 2 it is (2 - 30) & 31 = 4, and the timestamp advances by 4 across
        // the wrap.
        d.m_nTimestamp += (timeOffset - d.m_nLastTimeOffset) & 0x1F;
        d.m_nLastTimeOffset = timeOffset;
        if (!d.m_bLocalDefined[d.m_nLocalType])
            return false;
        EnterDataMessage(d, true);
        return true;
    }
    d.m_nLocalType = byte & 0x0F;
    if (byte & 0x40) {
        d.m_nDevDataFlag = (byte >> 5) & 0x01;
        // The sizes are summed up field by field while the definition is read, so they must start
        // from zero when a slot is defined again. The slot stays undefined until its field count
        // arrives.
        d.m_dataSize[d.m_nLocalType] = 0;
        d.m_devDataSize[d.m_nLocalType] = 0;
        d.m_bLocalDefined[d.m_nLocalType] = false;
        d.m_state = State::DefReserved;
        return true;
    }
    if (!d.m_bLocalDefined[d.m_nLocalType])
        return false;
    EnterDataMessage(d, false);
    return true;
}

// A field of a data message is complete: byte order, text cut, and the timestamp once the
// last mapped field is in. Returns FIT_READ_MESSAGE, FIT_READ_ERROR or -1 to go on.
int CompleteField(CFitDecoder& d)
{
    FitLocalDef& local = d.m_locals[d.m_nLocalType];
    const FitFieldMap& map = local.maps[d.m_nFieldIndex];
    uint8_t* field = d.m_record + map.recordOffset;
    // Bit 0 of the architecture is 1 for big-endian data, the same coding as FitHostBigEndian
    // returns, so inequality means the bytes must be turned.
    if ((map.baseType & kEndianFlag) && (local.architecture & 0x01) != FitHostBigEndian()) {
        if (!ReverseElements(field, map.size, map.baseType))
            return FIT_READ_ERROR;
    }
    if (map.baseType == FIT_BASE_STRING)
        CutUtf8(field, map.size);
    // Cleared for the next field and also for developer data, whose bytes DecodeFitBytes counts
    // with the same index.
    d.m_nFieldByteIndex = 0;
    if (++d.m_nFieldIndex < local.mappingCount)
        return -1;
    // By now the fields have the host's byte order, so the timestamp can be read directly. An
    // invalid one leaves the running time alone; a valid one becomes the base for later compressed
    // headers.
    const uint16_t offset = FitFieldOffset(d.m_pMessageDef, kTimestampField);
    if (offset != kFitNoOffset) {
        const uint32_t timestamp = ReadHostUint32(d.m_record + offset);
        if (timestamp != 0xFFFFFFFF) {
            d.m_nTimestamp = timestamp;
            d.m_nLastTimeOffset = timestamp & 0x1F;
        }
    }
    d.m_nFieldIndex = 0;
    // With developer data still to come, the message is reported after their last byte instead.
    // Without them it is reported now, even if unmapped bytes follow; the state then still is
    // DataBytes and the next call passes over them.
    return d.m_devDataSize[d.m_nLocalType] == 0 ? FIT_READ_MESSAGE : -1;
}

int OnDataByte(CFitDecoder& d, uint8_t byte)
{
    FitLocalDef& local = d.m_locals[d.m_nLocalType];
    ++d.m_nByteCounter;
    // The state moves on before the byte is stored, so that when CompleteField reports a message
    // on the last byte, the decoder already expects what follows.
    if (d.m_nByteCounter == d.m_dataSize[d.m_nLocalType])
        d.m_state = d.m_devDataSize[d.m_nLocalType] ? State::DevDataBytes : State::RecordHeader;
    // Bytes of an unknown message, or of one without mapped fields, are merely counted, which
    // keeps the decoder in step with the file.
    if (!d.m_pMessageDef || d.m_nFieldIndex >= local.mappingCount)
        return -1;
    const FitFieldMap& map = local.maps[d.m_nFieldIndex];
    // Takes a byte only at the position the current mapping waits for; others belong to unmapped
    // fields or to the surplus of a shortened one. With incomingOffset 4 and size 2, the counter
    // values 5 and 6 are taken.
    if (d.m_nByteCounter != map.incomingOffset + d.m_nFieldByteIndex + 1)
        return -1;
    d.m_record[map.recordOffset + d.m_nFieldByteIndex] = byte;
    if (++d.m_nFieldByteIndex < map.size)
        return -1;
    return CompleteField(d);
}

// One byte of a definition message; false for a definition the slot cannot hold.
bool OnDefinitionByte(CFitDecoder& d, uint8_t byte, bool& bStopHere)
{
    FitLocalDef& local = d.m_locals[d.m_nLocalType];
    switch (d.m_state) {
    case State::DefReserved:
        local.reserved = byte;
        d.m_state = State::DefArchitecture;
        return true;
    case State::DefArchitecture:
        local.architecture = byte;
        d.m_state = State::DefGlobalNumber1;
        return true;
    case State::DefGlobalNumber1:
        local.globalNumber = byte;
        d.m_state = State::DefGlobalNumber2;
        return true;
    case State::DefGlobalNumber2:
        // The first byte was kept as it came and the architecture is known by now. Big-endian 00
        // 14 and little-endian 14 00 both give 20.
        local.globalNumber = (local.architecture & 0x01) ? static_cast<uint16_t>((local.globalNumber << 8) | byte)
                                                         : static_cast<uint16_t>(local.globalNumber | (byte << 8));
        // Drops the mappings of the slot's former definition; the new ones are written from the
        // start of maps.
        local.mappingCount = 0;
        d.m_pMessageDef = FitMessageDefFind(local.globalNumber);
        d.m_state = State::DefFieldCount;
        return true;
    case State::DefFieldCount:
        d.m_nFieldCount = byte;
        // The slot counts as defined from here on, which also covers a definition with no fields.
        d.m_bLocalDefined[d.m_nLocalType] = true;
        if (byte == 0) {
            d.m_state = d.m_nDevDataFlag ? State::DefDevFieldCount : State::RecordHeader;
            return true;
        }
        d.m_nFieldIndex = 0;
        d.m_state = State::DefFieldNumber;
        // Lets DecodeFitBytes return before any field is matched. A definition set with
        // FitDecoderSetMessageDef at this stop is the one the fields are then looked up in.
        bStopHere = true;
        return true;
    case State::DefFieldNumber: {
        d.m_nMatchedField = kNoField;
        if (d.m_pMessageDef) {
            uint16_t recordOffset = 0;
            for (uint8_t i = 0; i < d.m_pMessageDef->fieldCount; ++i) {
                const FitFieldDef& field = d.m_pMessageDef->fields[i];
                if (field.fieldNumber == byte) {
                    // The test comes before the entry is written, so a definition with too many
                    // known fields fails instead of running past maps.
                    if (local.mappingCount >= kFitMaxMappings)
                        return false;
                    d.m_nMatchedField = byte;
                    FitFieldMap& map = local.maps[local.mappingCount];
                    map.fieldNumber = byte;
                    // The counter holds the sizes of the fields before this one: with sizes 4, 4
                    // and 2 the offsets are 0, 4 and 8. Unmapped fields count too, since their
                    // bytes are also in the data.
                    map.incomingOffset = d.m_nByteCounter;
                    map.recordOffset = recordOffset;
                    map.size = field.size;
                    break;
                }
                // The record holds the table's fields back to back in table order, whatever order
                // the file sends them in. FitMessageInit and FitFieldOffset sum the same sizes, so
                // all three must agree.
                recordOffset = static_cast<uint16_t>(recordOffset + field.size);
            }
        }
        d.m_state = State::DefFieldSize;
        return true;
    }
    case State::DefFieldSize:
        // At most 255 fields of 255 bytes make 65025, which fits the 16 bits of the counter and of
        // the data size.
        d.m_nByteCounter = static_cast<uint16_t>(d.m_nByteCounter + byte);
        // The smaller size wins. If the file sends 8 bytes for a field of 4, only 4 are stored and
        // the rest skipped, so the next field is not overwritten; if it sends 2, only those 2 are
        // replaced.
        if (d.m_nMatchedField != kNoField && byte < local.maps[local.mappingCount].size)
            local.maps[local.mappingCount].size = byte;
        d.m_dataSize[d.m_nLocalType] = static_cast<uint16_t>(d.m_dataSize[d.m_nLocalType] + byte);
        d.m_state = State::DefFieldBaseType;
        return true;
    case State::DefFieldBaseType:
        if (d.m_nMatchedField != kNoField)
            local.maps[local.mappingCount++].baseType = byte;
        ++d.m_nFieldIndex;
        if (d.m_nFieldIndex < d.m_nFieldCount)
            d.m_state = State::DefFieldNumber;
        else
            d.m_state = d.m_nDevDataFlag ? State::DefDevFieldCount : State::RecordHeader;
        return true;
    case State::DefDevFieldCount:
        d.m_nFieldCount = byte;
        d.m_nFieldIndex = 0;
        d.m_state = byte ? State::DefDevFieldNumber : State::RecordHeader;
        return true;
    case State::DefDevFieldNumber:
        d.m_state = State::DefDevFieldSize;
        return true;
    case State::DefDevFieldSize:
        // Of a developer field only the size is used, to know how many bytes to pass over in each
        // data message; its number and data index are read and dropped.
        d.m_devDataSize[d.m_nLocalType] = static_cast<uint16_t>(d.m_devDataSize[d.m_nLocalType] + byte);
        d.m_state = State::DefDevDataIndex;
        return true;
    case State::DefDevDataIndex:
        ++d.m_nFieldIndex;
        d.m_state = d.m_nFieldIndex < d.m_nFieldCount ? State::DefDevFieldNumber : State::RecordHeader;
        return true;
    default:
        return false;
    }
}

// One byte of the file header; returns FIT_READ_NOT_FIT, FIT_READ_PROTOCOL or -1.
int OnHeaderByte(CFitDecoder& d, uint8_t byte)
{
    const uint16_t n = d.m_nByteCounter++;
    if (n < kStoredHeaderLength)
        d.m_record[n] = byte;
    if (n == 0) {
        if (byte < kMinHeaderLength)
            return FIT_READ_NOT_FIT;
        d.m_nHeaderLength = byte;
        // A provisional count for the header alone. It stands at 3 when the last header byte
        // arrives, so DecodeFitBytes does not mistake any header byte for the CRC.
        d.m_nFileBytesLeft = static_cast<uint32_t>(byte) + 2;
    }
    if (n + 1 < d.m_nHeaderLength)
        return -1;
    // Bytes 4 to 7 give the length of the data, low byte first; the two added are the CRC at the
    // end. From here the count covers the rest of the file.
    d.m_nFileBytesLeft = ReadUint32(d.m_record + 4) + 2;
    if (std::memcmp(d.m_record + 8, ".FIT", 4) != 0)
        return FIT_READ_NOT_FIT;
    // The high four bits are the major version of the protocol: 0x20 gives 2 and is accepted, 0x30
    // gives 3 and is refused.
    if ((d.m_record[1] >> 4) > 2)
        return FIT_READ_PROTOCOL;
    d.m_nByteCounter = 0;
    d.m_state = State::RecordHeader;
    return -1;
}

} // namespace

CFitDecoder::CFitDecoder()
{
    FitDecoderInit(*this, true);
}

void FitDecoderInit(CFitDecoder& decoder, bool readHeader)
{
    std::memset(decoder.m_record, 0, sizeof decoder.m_record);
    std::memset(decoder.m_locals, 0, sizeof decoder.m_locals);
    std::fill(std::begin(decoder.m_bLocalDefined), std::end(decoder.m_bLocalDefined), false);
    std::fill(std::begin(decoder.m_dataSize), std::end(decoder.m_dataSize), 0);
    std::fill(std::begin(decoder.m_devDataSize), std::end(decoder.m_devDataSize), 0);
    decoder.m_nCrc = 0;
    decoder.m_nInputOffset = 0;
    decoder.m_nByteCounter = 0;
    decoder.m_nTimestamp = 0;
    decoder.m_nLastTimeOffset = 0;
    decoder.m_pMessageDef = nullptr;
    decoder.m_nDevDataFlag = 0;
    decoder.m_nLocalType = 0;
    decoder.m_nFieldCount = 0;
    decoder.m_nMatchedField = kNoField;
    decoder.m_nFieldIndex = 0;
    decoder.m_nFieldByteIndex = 0;
    decoder.m_nHeaderLength = 0;
    decoder.m_state = readHeader ? State::FileHeader : State::RecordHeader;
    // The first byte lowers the 3 to 2, clear of the values 1 and 0 that mark the CRC;
    // OnHeaderByte then sets the real count. With 0, for bare records, DecodeFitBytes neither
    // counts nor checks a CRC and never returns FIT_READ_END.
    decoder.m_nFileBytesLeft = readHeader ? 3 : 0;
}

int FitDecoderRead(CFitDecoder& decoder, const uint8_t* data, uint32_t size)
{
    return DecodeFitBytes(decoder, data, size, false);
}

// After a message or a definition stop, call again with the same data and size: m_nInputOffset
// remembers where to go on. Only FIT_READ_NEED_BYTES means the block is used up, and a new block
// may be passed then. A record may be split between blocks, since the whole state is kept in the
// decoder.
int DecodeFitBytes(CFitDecoder& d, const uint8_t* data, uint32_t size, bool stopAtDefinitions)
{
    while (d.m_nInputOffset < size) {
        const uint8_t byte = data[d.m_nInputOffset++];
        if (d.m_nFileBytesLeft > 0) {
            d.m_nCrc = FitCrcByte(d.m_nCrc, byte);
            if (--d.m_nFileBytesLeft == 1) {
                // One byte left means that this byte is the first of the CRC. It must follow a
                // complete record, and it skips the state machine, which would take it for a
                // record header. In any other state a record was cut short.
                if (d.m_state == State::RecordHeader)
                    continue;
                return FIT_READ_ERROR;
            }
            if (d.m_nFileBytesLeft == 0)
                return d.m_nCrc ? FIT_READ_ERROR : FIT_READ_END;
        }
        int result = -1;
        bool bStopHere = false;
        switch (d.m_state) {
        case State::FileHeader:
            result = OnHeaderByte(d, byte);
            break;
        case State::RecordHeader:
            if (!OnRecordHeader(d, byte))
                result = FIT_READ_ERROR;
            break;
        case State::DataBytes:
            result = OnDataByte(d, byte);
            break;
        case State::DevDataBytes:
            // Developer bytes are counted but not stored. The last one reports the message that
            // CompleteField held back; a message with no mapped fields is reported here too.
            if (++d.m_nFieldByteIndex >= d.m_devDataSize[d.m_nLocalType]) {
                d.m_state = State::RecordHeader;
                result = FIT_READ_MESSAGE;
            }
            break;
        default:
            if (!OnDefinitionByte(d, byte, bStopHere))
                result = FIT_READ_ERROR;
            else if (bStopHere && stopAtDefinitions)
                result = FIT_READ_DEFINITION;
            break;
        }
        if (result >= 0)
            return result;
    }
    // The next call brings a new block, which is read from its start.
    d.m_nInputOffset = 0;
    return FIT_READ_NEED_BYTES;
}

// Tells the message just reported. Ask before reading on, because the next record header may
// select another slot.
uint16_t FitDecoderMessageNumber(const CFitDecoder& decoder)
{
    return decoder.m_locals[decoder.m_nLocalType].globalNumber;
}

// Points into the decoder's own buffer, which the next data message overwrites; copy what must
// outlast the next read.
const uint8_t* FitDecoderMessageData(const CFitDecoder& decoder)
{
    return decoder.m_record;
}

bool FitBaseTypeInfo(uint8_t baseType, uint8_t& size, uint64_t& invalid)
{
    const uint8_t type = baseType & kTypeNumberMask;
    if (type > 16)
        return false;
    size = kBaseTypes[type].size;
    invalid = kBaseTypes[type].invalid;
    return true;
}

// Lays out the record with each field holding its type's invalid value. False for no definition or
// an unknown base type; in the second case the fields before it are already filled.
bool FitMessageInit(const FitMessageDef* def, uint8_t* record)
{
    if (!def)
        return false;
    uint16_t offset = 0;
    for (uint8_t i = 0; i < def->fieldCount; ++i) {
        const FitFieldDef& field = def->fields[i];
        uint8_t element = 0;
        uint64_t invalid = 0;
        if (!FitBaseTypeInfo(field.baseType, element, invalid))
            return false;
        // Arrays get the invalid value in each element: a uint16 field of 6 bytes receives 0xFFFF
        // three times.
        for (uint8_t at = 0; at + element <= field.size; at = static_cast<uint8_t>(at + element))
            WriteHostValue(record + offset + at, invalid, element);
        offset = static_cast<uint16_t>(offset + field.size);
    }
    return true;
}

// A field's offset is the sum of the sizes before it: behind fields of 4 and 2 bytes, the third
// starts at 6. kFitNoOffset stands for no definition as well as for a field it lacks, so callers
// need only one test.
uint16_t FitFieldOffset(const FitMessageDef* def, uint8_t fieldNumber)
{
    if (!def)
        return kFitNoOffset;
    uint16_t offset = 0;
    for (uint8_t i = 0; i < def->fieldCount; ++i) {
        if (def->fields[i].fieldNumber == fieldNumber)
            return offset;
        offset = static_cast<uint16_t>(offset + def->fields[i].size);
    }
    return kFitNoOffset;
}

FitFieldDef FitFieldDefFind(const FitMessageDef* def, uint8_t fieldNumber)
{
    if (def) {
        for (uint8_t i = 0; i < def->fieldCount; ++i) {
            if (def->fields[i].fieldNumber == fieldNumber)
                return def->fields[i];
        }
    }
    // A caller recognises the missing field by number 255 and size 0.
    return {kNoField, 0, FIT_BASE_UINT8};
}

uint16_t FitMessageDefRecordSize(const FitMessageDef* def)
{
    // Five fixed bytes (reserved, architecture, two for the global number, field count) and three
    // per field (number, size, base type); four fields make 17. The record header byte is not
    // included.
    return def ? static_cast<uint16_t>(5 + 3 * def->fieldCount) : 0;
}

uint16_t FitMessageSizeAt(int index)
{
    const FitMessageDef* def = FitMessageDefAt(index);
    if (!def)
        return 0;
    uint16_t size = 0;
    for (uint8_t i = 0; i < def->fieldCount; ++i)
        size = static_cast<uint16_t>(size + def->fields[i].size);
    return size;
}

uint16_t FitMessageSize(uint16_t globalNumber)
{
    for (int i = 0; i < kFitMessageTableSize; ++i) {
        if (FitMessageDefAt(i)->globalNumber == globalNumber)
            return FitMessageSizeAt(i);
    }
    return 0;
}

// Returns 1 or 0 rather than a bool, because CompleteField compares it with the architecture bit.
int FitHostBigEndian()
{
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 0 ? 1 : 0;
}

namespace {

// Entry i is i shifted right four times through the polynomial.
constexpr std::array<uint16_t, 16> MakeCrcTable()
{
    std::array<uint16_t, 16> table = {};
    for (uint16_t i = 0; i < 16; ++i) {
        uint16_t crc = i;
        // For i = 1 the four steps give 0xA001, 0xF001, 0xD801 and 0xCC01, and the last is the
        // entry.
        for (int bit = 0; bit < 4; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 16> kCrcTable = MakeCrcTable();

// Advances the CRC by four bits. The entries for the CRC's low bits and for the nibble are
// combined by xor, which equals a single look-up with the two joined, since the table is linear
// under xor.
uint16_t FoldNibble(uint16_t crc, uint8_t nibble)
{
    const uint16_t tmp = kCrcTable[crc & 0xF];
    crc = static_cast<uint16_t>((crc >> 4) & 0x0FFF);
    return static_cast<uint16_t>(crc ^ tmp ^ kCrcTable[nibble & 0xF]);
}

} // namespace

uint16_t FitCrcByte(uint16_t crc, uint8_t byte)
{
    // The low nibble goes first, as the CRC shifts towards its low end; the other order would give
    // a different sum.
    return FoldNibble(FoldNibble(crc, byte & 0xF), static_cast<uint8_t>(byte >> 4));
}

// Data may come in pieces: start with 0 and pass each result on to the next call.
uint16_t FitCrcUpdate(uint16_t crc, const uint8_t* data, uint32_t size)
{
    for (uint32_t i = 0; i < size; ++i)
        crc = FitCrcByte(crc, data[i]);
    return crc;
}

uint16_t FitCrcCompute(const uint8_t* data, uint32_t size)
{
    return FitCrcUpdate(0, data, size);
}

// Walks the records without decoding them and returns the slot of the message found, with offset
// at its first data byte, just behind the record header. 255 means that a read came up short or a
// data message had no definition. The walk must begin before the definitions it needs, since none
// are kept between calls.
uint8_t FitStreamFindMessage(uint16_t globalNumber, uint16_t occurrence, uint32_t& offset, FitReadFunction read,
                             void* context, bool skipHeader)
{
    constexpr uint8_t kNotFound = 255;
    if (skipHeader) {
        uint8_t headerSize = 0;
        if (read(context, &headerSize, offset, 1) != 1)
            return kNotFound;
        // The header's first byte is its length. It replaces the offset rather than adding to it,
        // so the header has to start at position 0.
        offset = headerSize;
    }
    uint16_t globals[16] = {};
    uint32_t sizes[16] = {};
    bool defined[16] = {};
    uint16_t matches = 0;
    for (;;) {
        uint8_t header = 0;
        if (read(context, &header, offset, 1) != 1)
            return kNotFound;
        ++offset;
        const bool bCompressed = (header & 0x80) != 0;
        const uint8_t local = bCompressed ? (header >> 5) & 0x03 : header & 0x0F;
        if (!bCompressed && (header & 0x40)) {
            uint8_t definition[5];
            if (read(context, definition, offset, 5) != 5)
                return kNotFound;
            offset += 5;
            uint32_t size = 0;
            for (uint8_t i = 0; i < definition[4]; ++i) {
                uint8_t field[3];
                if (read(context, field, offset, 3) != 3)
                    return kNotFound;
                offset += 3;
                size += field[1];
            }
            globals[local] = ReadUint16(definition + 2);
            sizes[local] = size;
            defined[local] = true;
            continue;
        }
        if (!defined[local])
            return kNotFound;
        if (globals[local] == globalNumber) {
            // Occurrences count from zero, so 2 returns the third match; 0xFFFF takes the first
            // one met.
            if (occurrence == 0xFFFF || matches == occurrence)
                return local;
            ++matches;
        }
        // The header byte has been passed already, so adding the data size leads to the next
        // record header.
        offset += sizes[local];
    }
}

// Calculates the position instead of reading the file, so it needs records of one message to lie
// back to back in their full table size. 0xFFFFFFFF means that the directory lacks the message or
// has too few of it.
uint32_t FitFileMessageOffset(const FitDirectoryEntry* directory, int entries, uint16_t globalNumber, uint16_t index)
{
    for (int i = 0; i < entries; ++i) {
        const FitDirectoryEntry& entry = directory[i];
        if (entry.globalNumber != globalNumber)
            continue;
        if (index >= entry.count)
            return 0xFFFFFFFF;
        // Each record takes one header byte besides its data. With an entry at 100, a message size
        // of 20 and index 3, the result is 100 + 3 * 21 = 163, the position of the record header.
        return entry.fileOffset + static_cast<uint32_t>(index) * (FitMessageSize(globalNumber) + 1u);
    }
    return 0xFFFFFFFF;
}

// Holds only until the next definition or data message begins, as both look the definition up in
// the table again.
void FitDecoderSetMessageDef(CFitDecoder& decoder, const FitMessageDef* def)
{
    decoder.m_pMessageDef = def;
}

// Keeps earlier values for fields the current message did not send: saved must be a record of the
// same layout. The result is the number of fields in the definition, not of those restored.
uint8_t FitDecoderRestoreFields(CFitDecoder& decoder, const uint8_t* saved)
{
    const FitMessageDef* def = decoder.m_pMessageDef;
    if (!def)
        return 0;
    const FitLocalDef& local = decoder.m_locals[decoder.m_nLocalType];
    uint16_t offset = 0;
    for (uint8_t i = 0; i < def->fieldCount; ++i) {
        const FitFieldDef& field = def->fields[i];
        if (!FindMapping(local, field.fieldNumber))
            std::memcpy(decoder.m_record + offset, saved + offset, field.size);
        offset = static_cast<uint16_t>(offset + field.size);
    }
    return def->fieldCount;
}

// The size actually stored, the smaller of the file's and the table's, or 0 when the file does not
// send the field. This tells a short field from a full one.
uint8_t FitDecoderFieldSize(const CFitDecoder& decoder, uint8_t fieldNumber)
{
    const FitFieldMap* map = FindMapping(decoder.m_locals[decoder.m_nLocalType], fieldNumber);
    return map ? map->size : 0;
}
