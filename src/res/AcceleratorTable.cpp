// The program's accelerator table.
#include "res/MenuResources.h"

#include <iterator>

namespace res {
namespace {

// Maps key strokes of the main frame to command ids in one constant table, which is exported with
// its count through a list of tables. Each combination below includes kAccelVirtualKey, so the
// codes are virtual keys, not characters; for letters these equal the capital's character code,
// hence 'N'.
constexpr uint8_t kVirt = kAccelVirtualKey;
constexpr uint8_t kCtrl = kAccelVirtualKey | kAccelControl;
constexpr uint8_t kShift = kAccelVirtualKey | kAccelShift;
constexpr uint8_t kAlt = kAccelVirtualKey | kAccelAlt;
constexpr uint8_t kCtrlShift = kAccelVirtualKey | kAccelControl | kAccelShift;

// Virtual-key codes of the keys below that are not letters.
constexpr uint16_t kKeyBack = 0x08;
// Insert doubles the clipboard letters: Ctrl+Insert sends the same command as Ctrl+C, and
// Shift+Insert the same as Ctrl+V.
constexpr uint16_t kKeyInsert = 0x2D;
constexpr uint16_t kKeyDelete = 0x2E;
constexpr uint16_t kKeyAdd = 0x6B;
constexpr uint16_t kKeySubtract = 0x6D;
constexpr uint16_t kKeyF1 = 0x70;
constexpr uint16_t kKeyF3 = 0x72;
constexpr uint16_t kKeyF5 = 0x74;
constexpr uint16_t kKeyF6 = 0x75;

// The main frame's keys, with and without a document.
constexpr AcceleratorRecord kFrameAccelerators[] = {
    {kCtrl, 'N', 57600},     {kCtrl, 'O', 57601},         {kCtrl, 'S', 57603},         {kCtrl, 'P', 4568},
    {kCtrl, 'M', 5797},      {kCtrl, 'Q', 57665},         {kCtrl, 'Z', 57643},         {kAlt, kKeyBack, 57643},
    {kCtrl, 'Y', 57644},     {kCtrl, 'X', 57635},         {kCtrl, 'C', 57634},         {kCtrl, kKeyInsert, 57634},
    {kCtrl, 'V', 57637},     {kShift, kKeyInsert, 57637}, {kShift, kKeyDelete, 4120},  {kCtrl, 'A', 4399},
    {kCtrl, kKeyBack, 4138}, {kVirt, kKeyF5, 4144},       {kCtrl, kKeyF5, 5883},       {kCtrlShift, 'H', 5661},
    {kVirt, kKeyF3, 4673},   {kVirt, kKeyAdd, 4676},      {kVirt, kKeySubtract, 4678}, {kVirt, kKeyF1, 57670},
    {kVirt, kKeyF6, 57680},  {kShift, kKeyF6, 57681},     {kShift, kKeyF1, 57669},
};

// The first value is the table's resource id; std::size keeps the count right when keys are added.
constexpr AcceleratorResource kTables[] = {
    {1000, kFrameAccelerators, std::size(kFrameAccelerators)},
};

} // namespace

// The program's accelerator tables in ascending id order.
const AcceleratorResource* const kProgramAccelerators = kTables;
// Counts tables, not keys.
const size_t kProgramAcceleratorCount = std::size(kTables);

} // namespace res
