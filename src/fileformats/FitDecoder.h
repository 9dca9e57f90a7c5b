#pragma once
// The FIT decoder: the bytes of a FIT activity file, fed in pieces of any size, become one
// fixed-layout record per known data message. Every field the message table lists sits at
// a fixed offset of the record; a field the file does not carry holds its base type's
// invalid value. Developer data is skipped. Each import owns its decoder, so two imports
// never share state; the decoder allocates nothing.

#include <cstdint>

// One field of a table entry: the FIT field number, its size in bytes and its base type
// byte (type number in the low five bits, 0x80 for multi-byte types).
struct FitFieldDef
{
    uint8_t fieldNumber;
    uint8_t size;
    uint8_t baseType;
};

// One entry of the message table, shaped like a FIT definition record. A field's record
// offset is the sum of the sizes of the fields before it.
struct FitMessageDef
{
    uint8_t reserved;
    uint8_t architecture;
    uint16_t globalNumber;
    uint8_t fieldCount;
    const FitFieldDef* fields;
};

// Base type bytes of the FIT protocol.
enum : uint8_t
{
    FIT_BASE_ENUM = 0x00,
    FIT_BASE_SINT8 = 0x01,
    FIT_BASE_UINT8 = 0x02,
    FIT_BASE_SINT16 = 0x83,
    FIT_BASE_UINT16 = 0x84,
    FIT_BASE_SINT32 = 0x85,
    FIT_BASE_UINT32 = 0x86,
    FIT_BASE_STRING = 0x07,
    FIT_BASE_FLOAT32 = 0x88,
    FIT_BASE_FLOAT64 = 0x89,
    FIT_BASE_UINT8Z = 0x0A,
    FIT_BASE_UINT16Z = 0x8B,
    FIT_BASE_UINT32Z = 0x8C,
    FIT_BASE_BYTE = 0x0D,
    FIT_BASE_SINT64 = 0x8E,
    FIT_BASE_UINT64 = 0x8F,
    FIT_BASE_UINT64Z = 0x90,
};

constexpr int kFitMessageTableSize = 65;
constexpr int kFitMaxMappings = 91; // the field count of the largest table entry
constexpr int kFitRecordBufferSize = 256;
constexpr uint16_t kFitNoOffset = 0xFFFF;

// Results of FitDecoderRead and DecodeFitBytes.
enum : int
{
    FIT_READ_NEED_BYTES = 0, // the buffer is used up; feed the next piece
    FIT_READ_MESSAGE = 1,    // a record is ready; call again with the same buffer
    FIT_READ_ERROR = 2,      // CRC mismatch, message cut by the file's end, bad base type, bad definition
    FIT_READ_END = 3,        // end of the file with a correct CRC
    FIT_READ_PROTOCOL = 4,   // protocol version not supported
    FIT_READ_NOT_FIT = 5,    // no ".FIT" tag, or a header shorter than 12 bytes
    FIT_READ_DEFINITION = 6, // (stopAtDefinitions only) a definition's field count was read
};

struct FitFieldMap
{
    uint8_t baseType;        // as the file sends it
    uint16_t incomingOffset; // in the message content
    uint16_t recordOffset;   // in the decoded record
    uint8_t size;            // the smaller of the incoming and the table size
    uint8_t fieldNumber;
};

struct FitLocalDef
{
    uint8_t reserved;
    uint8_t architecture; // bit 0: 1 big-endian
    uint16_t globalNumber;
    uint8_t mappingCount;
    FitFieldMap maps[kFitMaxMappings];
};

class CFitDecoder
{
public:
    CFitDecoder();

    enum class State : uint8_t
    {
        FileHeader,
        RecordHeader,
        DefReserved,
        DefArchitecture,
        DefGlobalNumber1,
        DefGlobalNumber2,
        DefFieldCount,
        DefFieldNumber,
        DefFieldSize,
        DefFieldBaseType,
        DefDevFieldCount,
        DefDevFieldNumber,
        DefDevFieldSize,
        DefDevDataIndex,
        DataBytes,
        DevDataBytes,
    };

    uint32_t m_nFileBytesLeft;
    uint32_t m_nInputOffset;
    uint32_t m_nTimestamp;
    uint8_t m_nLastTimeOffset;
    uint8_t m_record[kFitRecordBufferSize];
    FitLocalDef m_locals[16];
    bool m_bLocalDefined[16];
    const FitMessageDef* m_pMessageDef;
    uint16_t m_nCrc;
    State m_state;
    uint8_t m_nDevDataFlag;
    uint8_t m_nLocalType;
    uint16_t m_dataSize[16];
    uint16_t m_devDataSize[16];
    uint16_t m_nByteCounter;
    uint8_t m_nFieldCount;
    uint8_t m_nMatchedField;
    uint8_t m_nFieldIndex;
    uint16_t m_nFieldByteIndex;
    uint8_t m_nHeaderLength;
};

// Starts a file: every state is cleared, the local definitions included. With readHeader
// the file header comes first and the file CRC is checked; without it the bytes start with
// a record header and no CRC accounting is done.
void FitDecoderInit(CFitDecoder& decoder, bool readHeader);
int FitDecoderRead(CFitDecoder& decoder, const uint8_t* data, uint32_t size);
int DecodeFitBytes(CFitDecoder& decoder, const uint8_t* data, uint32_t size, bool stopAtDefinitions);
// Valid after FIT_READ_MESSAGE: the global message number and the decoded record.
uint16_t FitDecoderMessageNumber(const CFitDecoder& decoder);
const uint8_t* FitDecoderMessageData(const CFitDecoder& decoder);

// The message table.
const FitMessageDef* FitMessageDefFind(uint16_t globalNumber);
const FitMessageDef* FitMessageDefAt(int index);
bool FitMessageInit(const FitMessageDef* def, uint8_t* record);
uint16_t FitFieldOffset(const FitMessageDef* def, uint8_t fieldNumber);
FitFieldDef FitFieldDefFind(const FitMessageDef* def, uint8_t fieldNumber);
uint16_t FitMessageDefRecordSize(const FitMessageDef* def);
uint16_t FitMessageSize(uint16_t globalNumber);
uint16_t FitMessageSizeAt(int index);
int FitHostBigEndian();

// Base types: element size and invalid value (in host byte order); false above type 16.
bool FitBaseTypeInfo(uint8_t baseType, uint8_t& size, uint64_t& invalid);

// The FIT CRC-16 (reflected polynomial 0xA001, start 0), a nibble at a time.
uint16_t FitCrcByte(uint16_t crc, uint8_t byte);
uint16_t FitCrcUpdate(uint16_t crc, const uint8_t* data, uint32_t size);
uint16_t FitCrcCompute(const uint8_t* data, uint32_t size);

// Stream and directory helpers over a FIT file that is read, not decoded.
using FitReadFunction = uint32_t (*)(void* context, uint8_t* buffer, uint32_t offset, uint32_t size);
// Scans from offset (with skipHeader, from the header's size) for a data message of the
// global number: its occurrence (0xFFFF for any). Returns its local type with offset at its
// content, or 255 for an undefined local type or a short read.
uint8_t FitStreamFindMessage(uint16_t globalNumber, uint16_t occurrence, uint32_t& offset, FitReadFunction read,
                             void* context, bool skipHeader);
struct FitDirectoryEntry
{
    uint32_t fileOffset;
    uint16_t globalNumber;
    uint16_t count;
};
// offset + index x (record size + 1) of the entry's messages, 0xFFFFFFFF when absent.
uint32_t FitFileMessageOffset(const FitDirectoryEntry* directory, int entries, uint16_t globalNumber, uint16_t index);

void FitDecoderSetMessageDef(CFitDecoder& decoder, const FitMessageDef* def);
// Copies from saved every field of the current entry that the current local type does not
// map; returns the entry's field count.
uint8_t FitDecoderRestoreFields(CFitDecoder& decoder, const uint8_t* saved);
uint8_t FitDecoderFieldSize(const CFitDecoder& decoder, uint8_t fieldNumber);
