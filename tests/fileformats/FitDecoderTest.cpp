// The FIT decoder against files made by a small FIT writer: the CRC, headers, definitions in
// both byte orders, compressed timestamps, field layout and invalid values, text cuts,
// feeding in pieces, and files that are damaged or hostile.

#include "fileformats/FitDecoder.h"
#include "FitWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace fit_test;

// One message as the decoder handed it over: its global number and a copy of the decoded record,
// which is laid out by the message table and not as the fields stood in the file.
struct Message
{
    uint16_t global;
    Bytes record;
};

// The messages of one file in the order they came, with the code that ended the reading. Decode
// replaces the -1 on both of its ways out.
struct Decoded
{
    std::vector<Message> messages;
    int result = -1;
};

// Feeds the file in pieces of the given size until a result other than "message" or
// "need bytes", or the end of the input.
Decoded Decode(CFitDecoder& decoder, const Bytes& file, size_t piece, bool init = true)
{
    // Starting the decoder again drops what an earlier file left in it, the local definitions
    // included. The test that runs two files through one decoder depends on this.
    if (init)
        FitDecoderInit(decoder, true);
    Decoded out;
    // The piece size must be above zero, since start advances by it. The 87 bytes of Activity in
    // pieces of 13 go in as six full pieces and one of 9. An empty file runs no turn at all and
    // ends as FIT_READ_NEED_BYTES.
    for (size_t start = 0; start < file.size(); start += piece) {
        const uint32_t size = static_cast<uint32_t>(std::min(piece, file.size() - start));
        // A piece can hold several messages, so the same pointer and size are offered again after
        // each one, and the decoder itself remembers how far it has read. Moving on to the next
        // piece is right only after FIT_READ_NEED_BYTES; doing so after a message would lose the
        // rest of the piece.
        for (;;) {
            const int result = FitDecoderRead(decoder, file.data() + start, size);
            if (result == FIT_READ_MESSAGE) {
                const uint16_t global = FitDecoderMessageNumber(decoder);
                const uint8_t* data = FitDecoderMessageData(decoder);
                // The record is copied before the next read, and its length comes from the message
                // table, not from the sizes the file declared.
                out.messages.push_back({global, Bytes(data, data + FitMessageSize(global))});
                continue;
            }
            if (result != FIT_READ_NEED_BYTES) {
                out.result = result;
                return out;
            }
            break;
        }
    }
    out.result = FIT_READ_NEED_BYTES;
    return out;
}

// The default piece of 1 MiB is larger than the files made here, so the decoder sees them whole.
Decoded Decode(const Bytes& file, size_t piece = 1 << 20)
{
    CFitDecoder decoder;
    return Decode(decoder, file, piece);
}

// Reads one field out of a decoded record by way of the table's offset. T must have the size the
// table gives the field, because sizeof value bytes are copied. A field the table lacks is a test
// failure and yields zero; EXPECT is used since ASSERT cannot return from a function with a value.
template <typename T>
T FieldValue(const Message& message, uint8_t fieldNumber)
{
    const uint16_t offset = FitFieldOffset(FitMessageDefFind(message.global), fieldNumber);
    EXPECT_NE(offset, kFitNoOffset) << "field " << int(fieldNumber);
    T value{};
    // Records are packed bytes and a field may lie at any address, so it is copied out instead of
    // read through a cast pointer.
    if (offset != kFitNoOffset)
        std::memcpy(&value, message.record.data() + offset, sizeof value);
    return value;
}

constexpr uint16_t kFileId = 0;
constexpr uint16_t kSport = 12;
constexpr uint16_t kRecord = 20;

// A record definition with timestamp, position, altitude and heart rate.
const std::vector<Field> kRecordFields = {{253, 4, FIT_BASE_UINT32},
                                          {0, 4, FIT_BASE_SINT32},
                                          {1, 4, FIT_BASE_SINT32},
                                          {2, 2, FIT_BASE_UINT16},
                                          {3, 1, FIT_BASE_UINT8}};

// The order and widths must follow kRecordFields exactly, 4 + 4 + 4 + 2 + 1 = 15 bytes, as the
// writer puts no check between a definition and its data. The casts keep the bit pattern of
// negative coordinates.
Bytes RecordContent(uint32_t time, int32_t lat, int32_t lon, uint16_t alt, uint8_t hr)
{
    return Join({Le(time, 4), Le(static_cast<uint32_t>(lat), 4), Le(static_cast<uint32_t>(lon), 4), Le(alt, 2), {hr}});
}

// The sample most tests start from: one file id message and two records. Its content is 12 + 6 +
// 21 + 16 + 16 = 71 bytes, and File makes 87 of them with a 14-byte header and the CRC. The two
// records differ in every field, so a test can tell which one it got.
FitWriter Activity()
{
    FitWriter w;
    w.Definition(0, kFileId, {{4, 4, FIT_BASE_UINT32}, {0, 1, FIT_BASE_ENUM}});
    w.Data(0, Join({Le(1000000000, 4), {4}}));
    w.Definition(1, kRecord, kRecordFields);
    w.Data(1, RecordContent(1000000030, 566000000, -12000000, 2600, 120));
    w.Data(1, RecordContent(1000000031, 566000100, -12000100, 2605, 121));
    return w;
}

TEST(FitCrc, CheckValueOfTheNineDigits)
{
    // The length of 9 leaves out the string's closing null. 0xBB3D is the common check value of
    // CRC-16/ARC for these digits.
    const char* digits = "123456789";
    EXPECT_EQ(FitCrcCompute(reinterpret_cast<const uint8_t*>(digits), 9), 0xBB3D);
}

TEST(FitMessageTable, EntriesHaveTheirFieldCountsAndRecordSizes)
{
    struct Row
    {
        uint16_t global;
        uint8_t fields;
        uint16_t size;
    };
    // The rows stand in the table's own order, because they are compared by index; a message added
    // in the middle of the table needs its row at the same place here.
    const Row rows[] = {
        {105, 0, 0},   {0, 7, 35},    {49, 2, 3},   {35, 3, 20},    {106, 2, 4},   {1, 4, 13},    {37, 6, 26},
        {38, 5, 8},    {39, 5, 8},    {2, 17, 36},  {3, 25, 50},    {4, 5, 7},     {5, 8, 14},    {6, 32, 59},
        {127, 13, 36}, {7, 5, 6},     {12, 3, 18},  {8, 3, 19},     {53, 3, 20},   {131, 3, 19},  {9, 3, 20},
        {10, 4, 6},    {258, 2, 17},  {15, 13, 27}, {34, 8, 18},    {18, 91, 209}, {19, 83, 189}, {101, 18, 38},
        {20, 48, 99},  {21, 14, 23},  {23, 18, 51}, {72, 6, 17},    {78, 1, 2},    {128, 16, 93}, {129, 6, 26},
        {177, 3, 89},  {178, 12, 26}, {185, 3, 84}, {186, 3, 254},  {225, 1, 2},   {31, 4, 22},   {32, 8, 36},
        {148, 9, 15},  {149, 6, 16},  {150, 6, 20}, {142, 73, 210}, {151, 7, 17},  {26, 7, 27},   {158, 7, 11},
        {27, 12, 90},  {264, 4, 206}, {28, 7, 18},  {33, 9, 29},    {30, 13, 25},  {51, 11, 21},  {103, 2, 8},
        {55, 12, 31},  {132, 6, 13},  {80, 6, 25},  {81, 6, 25},    {200, 4, 4},   {201, 6, 6},   {202, 11, 11},
        {206, 10, 90}, {207, 5, 39},
    };
    // This has to be fatal: the loop below indexes rows by the table's size and would read past
    // the array if the table were longer.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kFitMessageTableSize));
    for (int i = 0; i < kFitMessageTableSize; ++i) {
        const FitMessageDef* def = FitMessageDefAt(i);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->globalNumber, rows[i].global) << "entry " << i;
        EXPECT_EQ(def->fieldCount, rows[i].fields) << "message " << rows[i].global;
        EXPECT_EQ(FitMessageSizeAt(i), rows[i].size) << "message " << rows[i].global;
        // Looking a number up must lead back to the same entry, so a global number that occurs
        // twice in the table fails here.
        EXPECT_EQ(FitMessageDefFind(rows[i].global), def);
        for (uint8_t f = 0; f < def->fieldCount; ++f) {
            uint8_t element = 0;
            uint64_t invalid = 0;
            // Fatal as well, since element stays 0 for an unknown base type and the next line
            // divides by it. That line asks for whole elements: a field of 6 bytes passes with a
            // 2-byte type and fails with a 4-byte one.
            ASSERT_TRUE(FitBaseTypeInfo(def->fields[f].baseType, element, invalid));
            EXPECT_EQ(def->fields[f].size % element, 0) << "message " << rows[i].global << " field " << f;
            EXPECT_EQ(FitFieldOffset(def, def->fields[f].fieldNumber) != kFitNoOffset, true);
        }
    }
    // The table has 65 entries, so 65 is the first index past its end. Unknown indexes and numbers
    // give a null definition and a size of 0, which callers can test for.
    EXPECT_EQ(FitMessageDefAt(65), nullptr);
    EXPECT_EQ(FitMessageDefFind(9999), nullptr);
    EXPECT_EQ(FitMessageSize(9999), 0);
}

TEST(FitMessageTable, ImportedFieldsSitAtTheirOffsets)
{
    // Offsets follow the table's order, not the field numbers: field 78 of a record lies at 32,
    // ahead of field 2 at 36. In the file id, field 0 at 34 is the last of the 35 bytes.
    const FitMessageDef* record = FitMessageDefFind(kRecord);
    EXPECT_EQ(FitFieldOffset(record, 253), 0);
    EXPECT_EQ(FitFieldOffset(record, 0), 4);
    EXPECT_EQ(FitFieldOffset(record, 78), 32);
    EXPECT_EQ(FitFieldOffset(record, 2), 36);
    EXPECT_EQ(FitFieldOffset(record, 3), 72);
    EXPECT_EQ(FitFieldOffset(record, 13), 79);
    EXPECT_EQ(FitFieldOffset(record, 99), kFitNoOffset);
    const FitMessageDef* fileId = FitMessageDefFind(kFileId);
    EXPECT_EQ(FitFieldOffset(fileId, 8), 8);
    EXPECT_EQ(FitFieldOffset(fileId, 0), 34);
    const FitMessageDef* session = FitMessageDefFind(18);
    EXPECT_EQ(FitFieldOffset(session, 8), 20);
    EXPECT_EQ(FitFieldOffset(session, 254), 100);
    EXPECT_EQ(FitFieldOffset(session, 0), 186);
    // A field that is not found comes back as a definition with number 255 and size 0, not as a
    // null pointer.
    const FitFieldDef absent = FitFieldDefFind(session, 200);
    EXPECT_EQ(absent.fieldNumber, 255);
    EXPECT_EQ(absent.size, 0);
}

TEST(FitDecoder, CompleteFileDecodesInAnyPieceSize)
{
    const Bytes file = Activity().File();
    // With pieces of one byte each value, header and CRC wider than a byte is split between calls,
    // so the decoder must carry its state across them. The other sizes put the cuts in different
    // places, and the last one has no cut.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(13), file.size()}) {
        SCOPED_TRACE(piece);
        const Decoded out = Decode(file, piece);
        EXPECT_EQ(out.result, FIT_READ_END);
        // Five records are in the file, but the two definitions are not reported as messages.
        ASSERT_EQ(out.messages.size(), 3u);
        EXPECT_EQ(out.messages[0].global, kFileId);
        EXPECT_EQ(FieldValue<uint32_t>(out.messages[0], 4), 1000000000u);
        EXPECT_EQ(FieldValue<uint8_t>(out.messages[0], 0), 4);
        EXPECT_EQ(FieldValue<uint32_t>(out.messages[0], 3), 0u) << "uint32z invalid is 0";
        EXPECT_EQ(out.messages[1].global, kRecord);
        EXPECT_EQ(FieldValue<int32_t>(out.messages[1], 0), 566000000);
        EXPECT_EQ(FieldValue<int32_t>(out.messages[1], 1), -12000000);
        EXPECT_EQ(FieldValue<uint16_t>(out.messages[2], 2), 2605);
        EXPECT_EQ(FieldValue<uint8_t>(out.messages[2], 3), 121);
        EXPECT_EQ(FieldValue<uint32_t>(out.messages[2], 78), 0xFFFFFFFFu) << "absent field keeps its invalid value";
        EXPECT_EQ(FieldValue<int8_t>(out.messages[2], 13), 0x7F);
    }
}

TEST(FitDecoder, HeadersOfTwelveAndFourteenBytesAndProtocolVersions)
{
    struct Case
    {
        uint8_t headerLength;
        uint8_t protocol;
        const char* tag;
        int result;
    };
    // The high half of the protocol byte is the major version: 1 and 2 are read, 3 is refused with
    // a result of its own. A wrong tag is reported as no FIT file, which callers can tell apart
    // from a damaged one.
    const Case cases[] = {
        {14, 0x20, ".FIT", FIT_READ_END},
        {12, 0x10, ".FIT", FIT_READ_END},
        {14, 0x30, ".FIT", FIT_READ_PROTOCOL},
        {14, 0x20, ".FIX", FIT_READ_NOT_FIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.headerLength) << " " << int(c.protocol) << " " << c.tag);
        EXPECT_EQ(Decode(Activity().File(c.headerLength, c.protocol, c.tag)).result, c.result);
    }
    Bytes shortHeader = Activity().File(12);
    // Twelve bytes is the shortest header there is, so a length of 11 is refused as no FIT file.
    shortHeader[0] = 11;
    EXPECT_EQ(Decode(shortHeader).result, FIT_READ_NOT_FIT);
}

TEST(FitDecoder, AnyChangedBitAfterTheHeaderIsAnError)
{
    const Bytes file = Activity().File();
    // One bit is flipped in each byte in turn, from the header's own CRC at 12 and 13 to the
    // closing CRC. The first twelve bytes are left out because damage there can end in another
    // result, such as FIT_READ_NOT_FIT for the tag.
    for (size_t at = 12; at < file.size(); ++at) {
        Bytes damaged = file;
        damaged[at] ^= 0x04;
        const Decoded out = Decode(damaged);
        EXPECT_EQ(out.result, FIT_READ_ERROR) << "byte " << at;
    }
}

TEST(FitDecoder, FileThatEndsInsideAMessageIsAnError)
{
    FitWriter w = Activity();
    w.Data(1, RecordContent(1000000032, 1, 2, 3, 4));
    // The content is now 87 bytes and the file 103. Byte 4 is the low byte of the content size and
    // goes from 87 to 85. Cutting 4 bytes removes the old CRC and the last 2 bytes of the record,
    // and a new CRC over the remaining 99 makes 101 = 14 + 85 + 2.
    Bytes file = w.File();
    // Claim two bytes fewer: the CRC then arrives inside the last record.
    file[4] = static_cast<uint8_t>(file[4] - 2);
    file.resize(file.size() - 4);
    const uint16_t crc = FitCrcCompute(file.data(), static_cast<uint32_t>(file.size()));
    file.push_back(static_cast<uint8_t>(crc));
    file.push_back(static_cast<uint8_t>(crc >> 8));
    EXPECT_EQ(Decode(file).result, FIT_READ_ERROR);

    const Bytes whole = Activity().File();
    // Cutting 5 bytes takes the CRC and 3 bytes of the last record while the header still claims
    // them all. The decoder cannot know that no more will come, so it asks for bytes.
    EXPECT_EQ(Decode(Bytes(whole.begin(), whole.end() - 5)).result, FIT_READ_NEED_BYTES) << "a cut file runs dry";
}

TEST(FitDecoder, CompressedTimestampsAdvanceFromTheLastFullOne)
{
    FitWriter w;
    w.Definition(0, kRecord, kRecordFields);
    const uint32_t full = 1000000030; // low five bits 30
    ASSERT_EQ(full & 0x1F, 30u);
    w.Data(0, RecordContent(full, 1, 2, 3, 4));
    w.Definition(1, kRecord, {{3, 1, FIT_BASE_UINT8}});
    // The offset replaces the low five bits of the last timestamp and moves forward when it is
    // smaller. From 30 to 3 is (3 - 30) & 31 = 5 seconds; the new time ends in 3, so 10 adds 7
    // more and gives full + 12.
    w.Compressed(1, 3, {77});
    w.Compressed(1, 10, {78});
    const Decoded out = Decode(w.File());
    ASSERT_EQ(out.result, FIT_READ_END);
    ASSERT_EQ(out.messages.size(), 3u);
    EXPECT_EQ(FieldValue<uint32_t>(out.messages[1], 253), full + 5);
    EXPECT_EQ(FieldValue<uint8_t>(out.messages[1], 3), 77);
    EXPECT_EQ(FieldValue<uint32_t>(out.messages[2], 253), full + 12);
}

TEST(FitDecoder, BigEndianDefinitionsAreSwappedIntoHostOrder)
{
    FitWriter w;
    w.Definition(0, kRecord, kRecordFields, true);
    // The content goes in through Append with its header byte 0 written out. Each field has to be
    // built with Be, because the definition announces big-endian data; the one-byte heart rate has
    // no order.
    w.Append(Join({{0}, Be(1000000030, 4), Be(static_cast<uint32_t>(-5), 4), Be(7, 4), Be(0x1234, 2), {0x56}}));
    const Decoded out = Decode(w.File());
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(FieldValue<uint32_t>(out.messages[0], 253), 1000000030u);
    EXPECT_EQ(FieldValue<int32_t>(out.messages[0], 0), -5);
    EXPECT_EQ(FieldValue<uint16_t>(out.messages[0], 2), 0x1234);
    EXPECT_EQ(FieldValue<uint8_t>(out.messages[0], 3), 0x56);
}

TEST(FitDecoder, FieldsLongerOrShorterThanTheTableAndTextsCutInsideACharacter)
{
    FitWriter w;
    // A sport name of 16 bytes whose last byte begins a two-byte character, an altitude
    // sent in one byte, a heart rate sent in two.
    w.Definition(0, kSport, {{3, 16, FIT_BASE_STRING}, {0, 1, FIT_BASE_ENUM}});
    Bytes name(15, 'a');
    name.push_back(0xC3);
    w.Data(0, Join({name, {2}}));
    w.Definition(1, kRecord, {{2, 1, FIT_BASE_UINT16}, {3, 2, FIT_BASE_UINT8}});
    // The altitude takes 0x11 into its low byte and keeps 0xFF above it from the invalid value
    // 0xFFFF. The heart rate takes 0x22, and 0x33 is read and dropped.
    w.Data(1, {0x11, 0x22, 0x33});
    const Decoded out = Decode(w.File());
    ASSERT_EQ(out.result, FIT_READ_END);
    ASSERT_EQ(out.messages.size(), 2u);
    const Bytes& sport = out.messages[0].record;
    EXPECT_EQ(std::string(sport.begin(), sport.begin() + 15), std::string(15, 'a'));
    // The name fills all 16 bytes and ends in half a character. That lone lead byte is cleared,
    // which leaves valid text and a closing null.
    EXPECT_EQ(sport[15], 0);
    EXPECT_EQ(FieldValue<uint8_t>(out.messages[0], 0), 2);
    EXPECT_EQ(FieldValue<uint16_t>(out.messages[1], 2), 0xFF11) << "only the first byte is filled";
    EXPECT_EQ(FieldValue<uint8_t>(out.messages[1], 3), 0x22) << "cut to the table's size";
}

TEST(FitDecoder, UnknownMessagesAndDeveloperDataAreSkipped)
{
    FitWriter w;
    w.Definition(0, 9999, {{1, 4, FIT_BASE_UINT32}});
    // Data of an unknown message still has to be stepped over by the sizes in its definition, or
    // the next header would be read from the middle of it.
    w.Data(0, Le(5, 4));
    // Developer fields of 200 + 200 bytes: more than an 8-bit count holds.
    w.Definition(1, kRecord, {{3, 1, FIT_BASE_UINT8}}, false, {{0, 200, 0}, {1, 200, 0}});
    w.Data(1, Join({{99}, Bytes(400, 0x42)}));
    // The second message shows that the skip was exact: a total kept in 8 bits would wrap from 400
    // to 144 and leave the decoder inside the 0x42 bytes.
    w.Data(1, Join({{98}, Bytes(400, 0x43)}));
    const Decoded out = Decode(w.File());
    EXPECT_EQ(out.result, FIT_READ_END);
    ASSERT_EQ(out.messages.size(), 2u);
    EXPECT_EQ(FieldValue<uint8_t>(out.messages[0], 3), 99);
    EXPECT_EQ(FieldValue<uint8_t>(out.messages[1], 3), 98);
}

TEST(FitDecoder, HostileDefinitionsAndUndefinedTypesAreErrors)
{
    // 92 fields is one more than the largest message in the table has, which is 91 for message 18.
    std::vector<Field> repeated(92, Field{3, 1, FIT_BASE_UINT8});
    FitWriter tooMany;
    tooMany.Definition(0, kRecord, repeated);
    EXPECT_EQ(Decode(tooMany.File()).result, FIT_READ_ERROR);

    FitWriter undefined;
    undefined.Data(5, {1, 2, 3});
    EXPECT_EQ(Decode(undefined.File()).result, FIT_READ_ERROR);

    FitWriter compressedUndefined;
    compressedUndefined.Compressed(2, 1, {1});
    EXPECT_EQ(Decode(compressedUndefined.File()).result, FIT_READ_ERROR);

    // A new file starts without the last file's definitions.
    CFitDecoder decoder;
    ASSERT_EQ(Decode(decoder, Activity().File(), 64).result, FIT_READ_END);
    FitWriter reuses;
    // Local type 1 was defined in the file before, so this data would decode if the definition had
    // survived the new start.
    reuses.Data(1, RecordContent(1, 2, 3, 4, 5));
    EXPECT_EQ(Decode(decoder, reuses.File(), 64).result, FIT_READ_ERROR);
}

TEST(FitDecoder, StopsAtDefinitionsWhenAsked)
{
    const Bytes file = Activity().File();
    CFitDecoder decoder;
    FitDecoderInit(decoder, true);
    std::vector<int> results;
    for (;;) {
        // The last argument makes the decoder return at definitions too. The whole file is passed
        // each time, and the decoder goes on from where it stopped.
        const int result = DecodeFitBytes(decoder, file.data(), static_cast<uint32_t>(file.size()), true);
        results.push_back(result);
        if (result != FIT_READ_MESSAGE && result != FIT_READ_DEFINITION)
            break;
    }
    const std::vector<int> expected = {FIT_READ_DEFINITION, FIT_READ_MESSAGE, FIT_READ_DEFINITION,
                                       FIT_READ_MESSAGE,    FIT_READ_MESSAGE, FIT_READ_END};
    EXPECT_EQ(results, expected);
}

struct Stream
{
    const Bytes* bytes;
};

// The reader FitStreamFindMessage calls back: it copies up to size bytes from offset and returns
// how many it copied. A short count is normal near the end, and 0 says there is nothing more. The
// early return also keeps the subtraction below from wrapping.
uint32_t ReadStream(void* context, uint8_t* buffer, uint32_t offset, uint32_t size)
{
    const Bytes& bytes = *static_cast<Stream*>(context)->bytes;
    if (offset >= bytes.size())
        return 0;
    const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(bytes.size() - offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
}

TEST(FitStream, FindsAnOccurrenceOfAMessageWithoutDecoding)
{
    const Bytes file = Activity().File();
    Stream stream{&file};
    uint32_t offset = 0;
    // Occurrences count from 0, so 1 is the second record. The offset comes back at the message's
    // first content byte, past its header: 70 in this file, with the latitude at 74 after the
    // 4-byte timestamp.
    ASSERT_EQ(FitStreamFindMessage(kRecord, 1, offset, ReadStream, &stream, true), 1);
    int32_t lat = 0;
    std::memcpy(&lat, file.data() + offset + 4, 4);
    EXPECT_EQ(lat, 566000100);
    offset = 0;
    EXPECT_EQ(FitStreamFindMessage(kRecord, 5, offset, ReadStream, &stream, true), 255) << "runs out of bytes";

    const FitDirectoryEntry directory[] = {{100, kFileId, 1}, {200, kRecord, 3}};
    // A directory entry gives the first offset, the message number and the count. Messages lie
    // side by side, each a header byte and the 99 bytes of a record, so index 2 is at 200 + 2 *
    // 100 = 400. Index 3 is past the count of 3.
    EXPECT_EQ(FitFileMessageOffset(directory, 2, kRecord, 2), 200u + 2 * (99 + 1));
    EXPECT_EQ(FitFileMessageOffset(directory, 2, kRecord, 3), 0xFFFFFFFFu);
    EXPECT_EQ(FitFileMessageOffset(directory, 2, kSport, 0), 0xFFFFFFFFu);
}

} // namespace
