// The FIT message table: for each message the program can decode, the fields it keeps, with
// the numbers, sizes and base types of the FIT profile, in record order.
#include "fileformats/FitDecoder.h"

namespace {

// A row reads as {field number, size in bytes, base type}. The size counts bytes, not elements, so
// the number of values is the size divided by the width of the type: {2, 8, U32} is two 4-byte
// numbers and {4, 2, EN} is two one-byte ones. The float and 64-bit types have no short name
// because no row here uses them.
constexpr uint8_t EN = FIT_BASE_ENUM;
constexpr uint8_t S8 = FIT_BASE_SINT8;
constexpr uint8_t U8 = FIT_BASE_UINT8;
constexpr uint8_t S16 = FIT_BASE_SINT16;
constexpr uint8_t U16 = FIT_BASE_UINT16;
constexpr uint8_t S32 = FIT_BASE_SINT32;
constexpr uint8_t U32 = FIT_BASE_UINT32;
// A text row reserves a fixed number of bytes. A field map takes the smaller of the file's size
// and this one, so a 40-byte text meeting a 16-byte row brings 16 bytes into the record.
constexpr uint8_t STR = FIT_BASE_STRING;
// The Z types are as wide as their plain counterparts but have zero as their invalid value, where
// U8, U16 and U32 have all bits set. Swapping U32Z and U32 in a row keeps every offset and still
// changes what an absent field looks like.
constexpr uint8_t U8Z = FIT_BASE_UINT8Z;
constexpr uint8_t U16Z = FIT_BASE_UINT16Z;
constexpr uint8_t U32Z = FIT_BASE_UINT32Z;
constexpr uint8_t BYT = FIT_BASE_BYTE;

// The pad message (105) has no fields.
constexpr FitFieldDef kFileId[] = {{3, 4, U32Z}, {4, 4, U32}, {8, 20, STR}, {1, 2, U16},
                                   {2, 2, U16},  {5, 2, U16}, {0, 1, EN}};
constexpr FitFieldDef kFileCreator[] = {{0, 2, U16}, {1, 1, U8}};
// FIT gives 253 (timestamp) and 254 (message index) the same meaning in whatever message carries
// them, so wherever they occur below they have the same size and type. Rows need not ascend by
// field number; only their position decides the record offset.
constexpr FitFieldDef kSoftware[] = {{254, 2, U16}, {3, 2, U16}, {5, 16, STR}};
constexpr FitFieldDef kSlaveDevice[] = {{0, 2, U16}, {1, 2, U16}};
// Field 0 is an array of four one-byte values. With field 1 at offset 4, the two 4-byte fields
// land at 5 and 9, and the record is 13 bytes long: nothing is padded to an alignment.
constexpr FitFieldDef kCapabilities[] = {{0, 4, U8Z}, {1, 1, U8Z}, {21, 4, U32Z}, {23, 4, U32Z}};
constexpr FitFieldDef kFileCapabilities[] = {{254, 2, U16}, {0, 1, EN},  {1, 1, U8Z},
                                             {2, 16, STR},  {3, 2, U16}, {4, 4, U32}};
constexpr FitFieldDef kMesgCapabilities[] = {{254, 2, U16}, {0, 1, EN}, {1, 2, U16}, {2, 1, EN}, {3, 2, U16}};
constexpr FitFieldDef kFieldCapabilities[] = {{254, 2, U16}, {0, 1, EN}, {1, 2, U16}, {2, 1, U8}, {3, 2, U16}};
// Offsets follow the rows without gaps, so wide fields can start at odd places: field 1 (4 bytes)
// is at 1, field 2 (two 4-byte values) at 5, field 4 at 13 and field 39 at 19. Such values have to
// be copied out of the record bytewise, since a cast pointer would be misaligned.
constexpr FitFieldDef kDeviceSettings[] = {{0, 1, U8},   {1, 4, U32}, {2, 8, U32},  {4, 2, EN},   {5, 2, S8},
                                           {12, 1, EN},  {36, 1, EN}, {39, 4, U32}, {40, 2, U16}, {46, 1, EN},
                                           {47, 1, EN},  {55, 1, EN}, {56, 1, EN},  {57, 2, U16}, {58, 2, U16},
                                           {59, 2, U16}, {80, 1, EN}};
// Field 23 is a block of six raw bytes at offset 22. The 18 one-byte rows after it fill 28 to 45,
// which puts fields 31 and 32 at 46 and 48 and makes the record 50 bytes.
constexpr FitFieldDef kUserProfile[] = {{0, 16, STR}, {254, 2, U16}, {4, 2, U16}, {22, 2, U16}, {23, 6, BYT},
                                        {1, 1, EN},   {2, 1, U8},    {3, 1, U8},  {5, 1, EN},   {6, 1, EN},
                                        {7, 1, EN},   {8, 1, U8},    {9, 1, U8},  {10, 1, U8},  {11, 1, U8},
                                        {12, 1, EN},  {13, 1, EN},   {14, 1, EN}, {16, 1, EN},  {17, 1, EN},
                                        {18, 1, EN},  {21, 1, EN},   {30, 1, EN}, {31, 2, U16}, {32, 2, U16}};
constexpr FitFieldDef kHrmProfile[] = {{254, 2, U16}, {0, 1, EN}, {1, 2, U16Z}, {2, 1, EN}, {3, 1, U8Z}};
constexpr FitFieldDef kSdmProfile[] = {{254, 2, U16}, {0, 1, EN}, {1, 2, U16Z}, {2, 2, U16},
                                       {3, 4, U32},   {4, 1, EN}, {5, 1, U8Z},  {7, 1, U8}};
// After the 16-byte text come the 4-byte, the 2-byte and then the one-byte rows, the last group
// starting at offset 38, for 59 bytes in total. Inserting a row anywhere but at the end shifts the
// offset of every row behind it.
constexpr FitFieldDef kBikeProfile[] = {
    {0, 16, STR}, {3, 4, U32},  {254, 2, U16}, {4, 2, U16Z}, {5, 2, U16Z}, {6, 2, U16Z}, {7, 2, U16Z}, {8, 2, U16},
    {9, 2, U16},  {10, 2, U16}, {11, 2, U16},  {1, 1, EN},   {2, 1, EN},   {12, 1, EN},  {13, 1, EN},  {14, 1, U8},
    {15, 1, EN},  {16, 1, EN},  {17, 1, EN},   {18, 1, EN},  {19, 1, U8},  {20, 1, EN},  {21, 1, U8Z}, {22, 1, U8Z},
    {23, 1, U8Z}, {24, 1, U8Z}, {37, 1, U8},   {38, 1, U8Z}, {39, 1, U8Z}, {40, 1, U8Z}, {41, 1, U8Z}, {44, 1, EN}};
constexpr FitFieldDef kConnectivity[] = {{3, 24, STR}, {0, 1, EN},  {1, 1, EN}, {2, 1, EN}, {4, 1, EN},
                                         {5, 1, EN},   {6, 1, EN},  {7, 1, EN}, {8, 1, EN}, {9, 1, EN},
                                         {10, 1, EN},  {11, 1, EN}, {12, 1, EN}};
constexpr FitFieldDef kZonesTarget[] = {{1, 1, U8}, {2, 1, U8}, {3, 2, U16}, {5, 1, EN}, {7, 1, EN}};
constexpr FitFieldDef kSport[] = {{3, 16, STR}, {0, 1, EN}, {1, 1, EN}};
constexpr FitFieldDef kHrZone[] = {{254, 2, U16}, {1, 1, U8}, {2, 16, STR}};
constexpr FitFieldDef kSpeedZone[] = {{254, 2, U16}, {0, 2, U16}, {1, 16, STR}};
constexpr FitFieldDef kCadenceZone[] = {{254, 2, U16}, {0, 1, U8}, {1, 16, STR}};
constexpr FitFieldDef kPowerZone[] = {{254, 2, U16}, {1, 2, U16}, {2, 16, STR}};
constexpr FitFieldDef kMetZone[] = {{254, 2, U16}, {1, 1, U8}, {2, 2, U16}, {3, 1, U8}};
constexpr FitFieldDef kDiveSettings[] = {{0, 16, STR}, {1, 1, EN}};
constexpr FitFieldDef kGoal[] = {{254, 2, U16}, {0, 1, EN},  {1, 1, EN}, {2, 4, U32}, {3, 4, U32},
                                 {4, 1, EN},    {5, 4, U32}, {6, 1, EN}, {7, 4, U32}, {8, 1, EN},
                                 {9, 2, U16},   {10, 1, EN}, {11, 1, EN}};
constexpr FitFieldDef kActivity[] = {{253, 4, U32}, {0, 4, U32}, {5, 4, U32}, {1, 2, U16},
                                     {2, 1, EN},    {3, 1, EN},  {4, 1, EN},  {6, 1, U8}};
// The largest entry by field count: 25 + 43 + 23 = 91 rows, exactly kFitMaxMappings, which sizes
// the map array of a local definition. Adding a row here means raising that constant too. The
// record takes 25 x 4 + 43 x 2 + 23 = 209 bytes of the 256-byte record buffer.
constexpr FitFieldDef kSession[] = {
    // 4-byte fields
    {253, 4, U32},
    {2, 4, U32},
    {3, 4, S32},
    {4, 4, S32},
    {7, 4, U32},
    {8, 4, U32},
    {9, 4, U32},
    {10, 4, U32},
    {29, 4, S32},
    {30, 4, S32},
    {31, 4, S32},
    {32, 4, S32},
    {41, 4, U32},
    {48, 4, U32},
    {59, 4, U32},
    {65, 4, U32},
    {66, 4, U32},
    {67, 4, U32},
    {68, 4, U32},
    {69, 4, U32},
    {124, 4, U32},
    {125, 4, U32},
    {126, 4, U32},
    {127, 4, U32},
    {128, 4, U32},
    // 2-byte fields
    {254, 2, U16},
    {11, 2, U16},
    {13, 2, U16},
    {14, 2, U16},
    {15, 2, U16},
    {20, 2, U16},
    {21, 2, U16},
    {22, 2, U16},
    {23, 2, U16},
    {25, 2, U16},
    {26, 2, U16},
    {33, 2, U16},
    {34, 2, U16},
    {35, 2, U16},
    {36, 2, U16},
    {37, 2, U16},
    {42, 2, U16},
    {44, 2, U16},
    {45, 2, U16},
    {47, 2, U16},
    {49, 2, U16},
    {50, 2, U16},
    {52, 2, S16},
    {53, 2, S16},
    {54, 2, S16},
    {55, 2, S16},
    {56, 2, S16},
    {60, 2, S16},
    {61, 2, S16},
    {62, 2, S16},
    {63, 2, S16},
    {70, 2, U16},
    {71, 2, U16},
    {82, 2, U16},
    {83, 2, U16},
    {85, 2, U16},
    {86, 2, U16},
    {87, 2, U16},
    {88, 2, U16},
    {89, 2, U16},
    {90, 2, U16},
    {91, 2, U16},
    {139, 2, U16},
    // 1-byte fields
    {0, 1, EN},
    {1, 1, EN},
    {5, 1, EN},
    {6, 1, EN},
    {16, 1, U8},
    {17, 1, U8},
    {18, 1, U8},
    {19, 1, U8},
    {24, 1, U8},
    {27, 1, U8},
    {28, 1, EN},
    {43, 1, EN},
    {46, 1, EN},
    {51, 1, U8},
    {57, 1, S8},
    {58, 1, S8},
    {64, 1, U8},
    {84, 1, STR},
    {92, 1, U8},
    {93, 1, U8},
    {94, 1, U8},
    {111, 1, U8},
    {137, 1, U8}};
// Grouping by width makes offsets easy to check: 21 four-byte rows end at 84, where field 254
// starts; 43 two-byte rows end at 170, where field 0 starts; 19 one-byte rows bring the record to
// 189 bytes.
constexpr FitFieldDef kLap[] = {
    // 4-byte fields
    {253, 4, U32},
    {2, 4, U32},
    {3, 4, S32},
    {4, 4, S32},
    {5, 4, S32},
    {6, 4, S32},
    {7, 4, U32},
    {8, 4, U32},
    {9, 4, U32},
    {10, 4, U32},
    {41, 4, U32},
    {52, 4, U32},
    {57, 4, U32},
    {58, 4, U32},
    {59, 4, U32},
    {60, 4, U32},
    {110, 4, U32},
    {111, 4, U32},
    {112, 4, U32},
    {113, 4, U32},
    {114, 4, U32},
    // 2-byte fields
    {254, 2, U16},
    {11, 2, U16},
    {12, 2, U16},
    {13, 2, U16},
    {14, 2, U16},
    {19, 2, U16},
    {20, 2, U16},
    {21, 2, U16},
    {22, 2, U16},
    {32, 2, U16},
    {33, 2, U16},
    {34, 2, U16},
    {35, 2, U16},
    {37, 2, U16},
    {40, 2, U16},
    {42, 2, U16},
    {43, 2, U16},
    {45, 2, S16},
    {46, 2, S16},
    {47, 2, S16},
    {48, 2, S16},
    {49, 2, S16},
    {53, 2, S16},
    {54, 2, S16},
    {55, 2, S16},
    {56, 2, S16},
    {61, 2, U16},
    {62, 2, U16},
    {71, 2, U16},
    {74, 2, U16},
    {75, 2, U16},
    {76, 2, U16},
    {77, 2, U16},
    {78, 2, U16},
    {79, 2, U16},
    {83, 2, U16},
    {84, 2, U16},
    {85, 2, U16},
    {86, 2, U16},
    {87, 2, U16},
    {88, 2, U16},
    {89, 2, U16},
    {99, 2, U16},
    // 1-byte fields
    {0, 1, EN},
    {1, 1, EN},
    {15, 1, U8},
    {16, 1, U8},
    {17, 1, U8},
    {18, 1, U8},
    {23, 1, EN},
    {24, 1, EN},
    {25, 1, EN},
    {26, 1, U8},
    {38, 1, EN},
    {39, 1, EN},
    {44, 1, U8},
    {50, 1, S8},
    {51, 1, S8},
    {63, 1, U8},
    {80, 1, U8},
    {81, 1, U8},
    {82, 1, U8}};
constexpr FitFieldDef kLength[] = {{253, 4, U32}, {2, 4, U32},  {3, 4, U32},  {4, 4, U32},  {254, 2, U16}, {5, 2, U16},
                                   {6, 2, U16},   {11, 2, U16}, {18, 2, U16}, {19, 2, U16}, {20, 2, U16},  {21, 2, U16},
                                   {0, 1, EN},    {1, 1, EN},   {7, 1, EN},   {9, 1, U8},   {10, 1, U8},   {12, 1, EN}};
// The 9 four-byte and 18 two-byte rows take 36 bytes each, so field 3 is at offset 72. The last
// group is not purely one byte wide: field 8 is three raw bytes at 74 and field 17 is five
// one-byte values at 80, which pushes field 18 to 85. The record is 99 bytes.
constexpr FitFieldDef kRecord[] = {
    // 4-byte fields
    {253, 4, U32},
    {0, 4, S32},
    {1, 4, S32},
    {5, 4, U32},
    {11, 4, S32},
    {19, 4, U32},
    {29, 4, U32},
    {73, 4, U32},
    {78, 4, U32},
    // 2-byte fields
    {2, 2, U16},
    {6, 2, U16},
    {7, 2, U16},
    {9, 2, S16},
    {28, 2, U16},
    {32, 2, S16},
    {33, 2, U16},
    {39, 2, U16},
    {40, 2, U16},
    {41, 2, U16},
    {51, 2, U16},
    {52, 2, U16},
    {54, 2, U16},
    {55, 2, U16},
    {56, 2, U16},
    {57, 2, U16},
    {58, 2, U16},
    {59, 2, U16},
    // then
    {3, 1, U8},
    {4, 1, U8},
    {8, 3, BYT},
    {10, 1, U8},
    {12, 1, U8},
    {13, 1, S8},
    {17, 5, U8},
    {18, 1, U8},
    {30, 1, U8},
    {31, 1, U8},
    {42, 1, EN},
    {43, 1, U8},
    {44, 1, U8},
    {45, 1, U8},
    {46, 1, U8},
    {47, 1, U8},
    {48, 1, U8},
    {49, 1, EN},
    {50, 1, U8},
    {53, 1, U8},
    {62, 1, U8}};
constexpr FitFieldDef kEvent[] = {{253, 4, U32}, {3, 4, U32},  {2, 2, U16}, {7, 2, U16}, {8, 2, U16},
                                  {0, 1, EN},    {1, 1, EN},   {4, 1, U8},  {9, 1, U8Z}, {10, 1, U8Z},
                                  {11, 1, U8Z},  {12, 1, U8Z}, {13, 1, U8}, {21, 1, EN}};
// The 20-byte text stands last, at offset 31, so changing its length alters the record size (51
// bytes) but moves no other field.
constexpr FitFieldDef kDeviceInfo[] = {{253, 4, U32}, {3, 4, U32Z}, {7, 4, U32},   {2, 2, U16},  {4, 2, U16},
                                       {5, 2, U16},   {10, 2, U16}, {21, 2, U16Z}, {0, 1, U8},   {1, 1, U8},
                                       {6, 1, U8},    {11, 1, U8},  {18, 1, EN},   {20, 1, U8Z}, {22, 1, EN},
                                       {25, 1, EN},   {32, 1, U8},  {27, 20, STR}};
constexpr FitFieldDef kTrainingFile[] = {{253, 4, U32}, {0, 1, EN},   {1, 2, U16},
                                         {2, 2, U16},   {3, 4, U32Z}, {4, 4, U32}};
// There is room for one 2-byte value. As the smaller size wins, a file that sends a longer array
// in this field has its first two bytes mapped.
constexpr FitFieldDef kHrv[] = {{0, 2, U16}};
// The 64-byte text sits in the middle, from offset 14 to 77, so its length also decides where
// fields 9 to 14 begin: field 9 is at 78. The record is 93 bytes.
constexpr FitFieldDef kWeatherConditions[] = {
    {253, 4, U32}, {0, 1, EN},   {1, 1, S8},  {2, 1, EN},   {3, 2, U16},  {4, 2, U16}, {5, 1, U8},  {6, 1, S8},
    {7, 1, U8},    {8, 64, STR}, {9, 4, U32}, {10, 4, S32}, {11, 4, S32}, {12, 1, EN}, {13, 1, S8}, {14, 1, S8}};
constexpr FitFieldDef kWeatherAlert[] = {{253, 4, U32}, {0, 12, STR}, {1, 4, U32}, {2, 4, U32}, {3, 1, EN}, {4, 1, EN}};
constexpr FitFieldDef kNmeaSentence[] = {{253, 4, U32}, {0, 2, U16}, {1, 83, STR}};
constexpr FitFieldDef kAviationAttitude[] = {{253, 4, U32}, {0, 2, U16}, {1, 4, U32}, {2, 2, S16},
                                             {3, 2, S16},   {4, 2, S16}, {5, 2, S16}, {6, 2, S16},
                                             {7, 1, EN},    {8, 1, U8},  {9, 2, U16}, {10, 2, U16}};
constexpr FitFieldDef kVideoTitle[] = {{254, 2, U16}, {0, 2, U16}, {1, 80, STR}};
// The longest record of the table: 2 + 2 + 250 = 254 bytes, two short of kFitRecordBufferSize. A
// row's size is a uint8_t, so a single field could not go beyond 255 bytes in any case.
constexpr FitFieldDef kVideoDescription[] = {{254, 2, U16}, {0, 2, U16}, {1, 250, STR}};
constexpr FitFieldDef kSet[] = {{3, 2, U16}};
constexpr FitFieldDef kCourse[] = {{4, 1, EN}, {5, 16, STR}, {6, 4, U32Z}, {7, 1, EN}};
constexpr FitFieldDef kCoursePoint[] = {{254, 2, U16}, {1, 4, U32}, {2, 4, S32},  {3, 4, S32},
                                        {4, 4, U32},   {5, 1, EN},  {6, 16, STR}, {8, 1, EN}};
// Fields 0 and 1 are texts with one byte of room each, so a longer text in the file is mapped by
// its first byte only. Giving them more room would move every field after them.
constexpr FitFieldDef kSegmentId[] = {{0, 1, STR}, {1, 1, STR}, {2, 1, EN}, {3, 1, EN}, {4, 4, U32},
                                      {5, 4, U32}, {6, 1, U8},  {7, 1, EN}, {8, 1, EN}};
constexpr FitFieldDef kSegmentLeaderboardEntry[] = {{254, 2, U16}, {0, 1, STR}, {1, 1, EN},
                                                    {2, 4, U32},   {3, 4, U32}, {4, 4, U32}};
constexpr FitFieldDef kSegmentPoint[] = {{254, 2, U16}, {1, 4, S32}, {2, 4, S32},
                                         {3, 4, U32},   {4, 2, U16}, {5, 4, U32}};
// The two texts come after the numeric groups, which end at 84 + 54 + 23 = 161. Field 29 is
// therefore at 161 and field 65 at 177, and its 33 bytes make the record 210 bytes long.
constexpr FitFieldDef kSegmentLap[] = {
    // 4-byte fields
    {253, 4, U32},
    {2, 4, U32},
    {3, 4, S32},
    {4, 4, S32},
    {5, 4, S32},
    {6, 4, S32},
    {7, 4, U32},
    {8, 4, U32},
    {9, 4, U32},
    {10, 4, U32},
    {25, 4, S32},
    {26, 4, S32},
    {27, 4, S32},
    {28, 4, S32},
    {33, 4, U32},
    {44, 4, U32},
    {49, 4, U32},
    {50, 4, U32},
    {51, 4, U32},
    {52, 4, U32},
    {56, 4, U32},
    // 2-byte fields
    {254, 2, U16},
    {11, 2, U16},
    {12, 2, U16},
    {13, 2, U16},
    {14, 2, U16},
    {19, 2, U16},
    {20, 2, U16},
    {21, 2, U16},
    {22, 2, U16},
    {30, 2, U16},
    {31, 2, U16},
    {34, 2, U16},
    {35, 2, U16},
    {37, 2, S16},
    {38, 2, S16},
    {39, 2, S16},
    {40, 2, S16},
    {41, 2, S16},
    {45, 2, S16},
    {46, 2, S16},
    {47, 2, S16},
    {48, 2, S16},
    {53, 2, U16},
    {54, 2, U16},
    {57, 2, U16},
    {69, 2, U16},
    {70, 2, U16},
    // 1-byte fields
    {0, 1, EN},
    {1, 1, EN},
    {15, 1, U8},
    {16, 1, U8},
    {17, 1, U8},
    {18, 1, U8},
    {23, 1, EN},
    {24, 1, U8},
    {32, 1, EN},
    {36, 1, U8},
    {42, 1, S8},
    {43, 1, S8},
    {55, 1, U8},
    {58, 1, EN},
    {59, 1, U8},
    {60, 1, U8},
    {61, 1, U8},
    {62, 1, U8},
    {63, 1, U8},
    {64, 1, EN},
    {66, 1, U8},
    {67, 1, U8},
    {68, 1, U8},
    // texts
    {29, 16, STR},
    {65, 33, STR}};
constexpr FitFieldDef kSegmentFile[] = {{254, 2, U16}, {1, 1, STR}, {3, 1, EN}, {4, 4, U32},
                                        {7, 1, EN},    {8, 4, U32}, {9, 4, U32}};
constexpr FitFieldDef kWorkout[] = {{4, 1, EN},  {5, 4, U32Z}, {6, 2, U16}, {8, 16, STR},
                                    {11, 1, EN}, {14, 2, U16}, {15, 1, EN}};
constexpr FitFieldDef kWorkoutSession[] = {{254, 2, U16}, {0, 1, EN},  {1, 1, EN}, {2, 2, U16},
                                           {3, 2, U16},   {4, 2, U16}, {5, 1, EN}};
// Rows follow the field numbers here rather than their widths, so offsets are irregular: the
// 16-byte text at 2 puts field 1 at 18 and field 2 at 19, and the 50-byte text at 37 puts field 9
// at 87. The record is 90 bytes.
constexpr FitFieldDef kWorkoutStep[] = {{254, 2, U16}, {0, 16, STR}, {1, 1, EN},  {2, 4, U32},
                                        {3, 1, EN},    {4, 4, U32},  {5, 4, U32}, {6, 4, U32},
                                        {7, 1, EN},    {8, 50, STR}, {9, 1, EN},  {10, 2, U16}};
constexpr FitFieldDef kExerciseTitle[] = {{254, 2, U16}, {0, 2, U16}, {1, 2, U16}, {2, 200, STR}};
constexpr FitFieldDef kSchedule[] = {{0, 2, U16}, {1, 2, U16}, {2, 4, U32Z}, {3, 4, U32},
                                     {4, 1, EN},  {5, 1, EN},  {6, 4, U32}};
constexpr FitFieldDef kTotals[] = {{254, 2, U16}, {253, 4, U32}, {0, 4, U32}, {1, 4, U32}, {2, 4, U32},
                                   {3, 1, EN},    {4, 4, U32},   {5, 2, U16}, {6, 4, U32}};
constexpr FitFieldDef kWeightScale[] = {{253, 4, U32}, {0, 2, U16}, {1, 2, U16}, {2, 2, U16}, {3, 2, U16},
                                        {4, 2, U16},   {5, 2, U16}, {7, 2, U16}, {9, 2, U16}, {12, 2, U16},
                                        {8, 1, U8},    {10, 1, U8}, {11, 1, U8}};
constexpr FitFieldDef kBloodPressure[] = {{253, 4, U32}, {0, 2, U16}, {1, 2, U16}, {2, 2, U16},
                                          {3, 2, U16},   {4, 2, U16}, {5, 2, U16}, {6, 1, U8},
                                          {7, 1, EN},    {8, 1, EN},  {9, 2, U16}};
constexpr FitFieldDef kMonitoringInfo[] = {{253, 4, U32}, {0, 4, U32}};
constexpr FitFieldDef kMonitoring[] = {{253, 4, U32}, {0, 1, U8}, {1, 2, U16}, {2, 4, U32}, {3, 4, U32},  {4, 4, U32},
                                       {5, 1, EN},    {6, 1, EN}, {8, 2, U16}, {9, 2, U16}, {10, 2, U16}, {11, 4, U32}};
constexpr FitFieldDef kHr[] = {{253, 4, U32}, {0, 2, U16}, {1, 1, U8}, {6, 1, U8}, {9, 4, U32}, {10, 1, BYT}};
constexpr FitFieldDef kAntRx[] = {{253, 4, U32}, {0, 2, U16}, {1, 1, BYT}, {2, 9, BYT}, {3, 1, U8}, {4, 8, BYT}};
// The same rows as the table above, 25 bytes in all, but kept as an array of its own because the
// two belong to different global numbers, 80 and 81. A change to one layout does not reach the
// other.
constexpr FitFieldDef kAntTx[] = {{253, 4, U32}, {0, 2, U16}, {1, 1, BYT}, {2, 9, BYT}, {3, 1, U8}, {4, 8, BYT}};
constexpr FitFieldDef kExdScreenConfiguration[] = {{0, 1, U8}, {1, 1, U8}, {2, 1, EN}, {3, 1, EN}};
constexpr FitFieldDef kExdDataFieldConfiguration[] = {{0, 1, U8}, {1, 1, BYT}, {2, 1, U8},
                                                      {3, 1, U8}, {4, 1, EN},  {5, 1, STR}};
constexpr FitFieldDef kExdDataConceptConfiguration[] = {{0, 1, U8}, {1, 1, BYT}, {2, 1, U8}, {3, 1, U8},
                                                        {4, 1, U8}, {5, 1, U8},  {6, 1, U8}, {8, 1, EN},
                                                        {9, 1, EN}, {10, 1, EN}, {11, 1, EN}};
// This message and the next describe developer fields, but they are ordinary data messages and are
// listed like any other; it is the developer data attached to messages that the decoder skips. The
// texts at offsets 3 and 69 leave field 13 at 85, and the record is 90 bytes.
constexpr FitFieldDef kFieldDescription[] = {{0, 1, U8}, {1, 1, U8},   {2, 1, U8},   {3, 64, STR}, {6, 1, U8},
                                             {7, 1, S8}, {8, 16, STR}, {13, 2, U16}, {14, 2, U16}, {15, 1, U8}};
constexpr FitFieldDef kDeveloperDataId[] = {{0, 16, BYT}, {1, 16, BYT}, {2, 2, U16}, {3, 1, U8}, {4, 4, U32}};

// Builds an entry from one of the arrays above. Taking the array by reference lets the compiler
// deduce N, so the field count cannot drift from the rows. The entry keeps only a pointer, which
// stays valid because the arrays have static storage. A message without rows cannot go through
// here, as C++ has no zero-length arrays.
template <size_t N>
constexpr FitMessageDef Entry(uint16_t globalNumber, const FitFieldDef (&fields)[N])
{
    // The reserved and architecture bytes stay zero in the table. The cast narrows the count to
    // the uint8_t of the entry; N must stay at or below 255, and the largest array has 91 rows.
    return {0, 0, globalNumber, static_cast<uint8_t>(N), fields};
}

// The order matters only to lookups by index; it follows neither the global numbers nor their
// size. Each global number may appear once, since a search stops at its first match. The declared
// size must go up with each added entry: too many entries do not compile, but too few would
// silently leave zeroed ones at the end, with global number 0 and no fields.
constexpr FitMessageDef kMessages[kFitMessageTableSize] = {
    {0, 0, 105, 0, nullptr},
    Entry(0, kFileId),
    Entry(49, kFileCreator),
    Entry(35, kSoftware),
    Entry(106, kSlaveDevice),
    Entry(1, kCapabilities),
    Entry(37, kFileCapabilities),
    Entry(38, kMesgCapabilities),
    Entry(39, kFieldCapabilities),
    Entry(2, kDeviceSettings),
    Entry(3, kUserProfile),
    Entry(4, kHrmProfile),
    Entry(5, kSdmProfile),
    Entry(6, kBikeProfile),
    Entry(127, kConnectivity),
    Entry(7, kZonesTarget),
    Entry(12, kSport),
    Entry(8, kHrZone),
    Entry(53, kSpeedZone),
    Entry(131, kCadenceZone),
    Entry(9, kPowerZone),
    Entry(10, kMetZone),
    Entry(258, kDiveSettings),
    Entry(15, kGoal),
    Entry(34, kActivity),
    Entry(18, kSession),
    Entry(19, kLap),
    Entry(101, kLength),
    Entry(20, kRecord),
    Entry(21, kEvent),
    Entry(23, kDeviceInfo),
    Entry(72, kTrainingFile),
    Entry(78, kHrv),
    Entry(128, kWeatherConditions),
    Entry(129, kWeatherAlert),
    Entry(177, kNmeaSentence),
    Entry(178, kAviationAttitude),
    Entry(185, kVideoTitle),
    Entry(186, kVideoDescription),
    Entry(225, kSet),
    Entry(31, kCourse),
    Entry(32, kCoursePoint),
    Entry(148, kSegmentId),
    Entry(149, kSegmentLeaderboardEntry),
    Entry(150, kSegmentPoint),
    Entry(142, kSegmentLap),
    Entry(151, kSegmentFile),
    Entry(26, kWorkout),
    Entry(158, kWorkoutSession),
    Entry(27, kWorkoutStep),
    Entry(264, kExerciseTitle),
    Entry(28, kSchedule),
    Entry(33, kTotals),
    Entry(30, kWeightScale),
    Entry(51, kBloodPressure),
    Entry(103, kMonitoringInfo),
    Entry(55, kMonitoring),
    Entry(132, kHr),
    Entry(80, kAntRx),
    Entry(81, kAntTx),
    Entry(200, kExdScreenConfiguration),
    Entry(201, kExdDataFieldConfiguration),
    Entry(202, kExdDataConceptConfiguration),
    Entry(206, kFieldDescription),
    Entry(207, kDeveloperDataId),
};

} // namespace

// Takes a position in the table, not a message number: index 28 gives the entry of global number
// 20, while global number 28 belongs to another entry. The pointer refers to constant static data,
// so it stays valid for the whole run and must not be freed.
const FitMessageDef* FitMessageDefAt(int index)
{
    // The index is signed, so both ends are tested; -1 and 65 both give null, which lets a caller
    // walk upwards from 0 until null.
    return index >= 0 && index < kFitMessageTableSize ? &kMessages[index] : nullptr;
}

// Looks an entry up by its global number and returns null for one the table does not list. A
// non-null result does not promise fields: 105 is found with a count of 0 and a null field
// pointer, so callers must go by fieldCount before touching fields.
const FitMessageDef* FitMessageDefFind(uint16_t globalNumber)
{
    // A linear search, because the entries are not sorted; it costs at most 65 comparisons. The
    // loop variable has to be a reference: the address of a copy would dangle after the return.
    for (const FitMessageDef& def : kMessages) {
        // The comparison needs the full 16 bits, as 258 and 264 are in the table; cut to a byte
        // they would be mistaken for 2 and 8.
        if (def.globalNumber == globalNumber)
            return &def;
    }
    // Reached only after all entries were compared, for example for 11 or 22, which have no entry.
    return nullptr;
}
