#pragma once
// Menu and accelerator resources. A menu is a flat list of items in display order: an item
// with the popup flag opens a submenu made of the items that follow it one level deeper.
// Texts keep "&" before the mnemonic and a tab before the shortcut shown on the right.

#include <cstddef>
#include <cstdint>

namespace res {

// Item flags, with the values of the menu calls' flags.
constexpr uint32_t kMenuGrayed = 0x0001;
constexpr uint32_t kMenuChecked = 0x0008;
constexpr uint32_t kMenuPopup = 0x0010;
constexpr uint32_t kMenuSeparator = 0x0800;

struct MenuItemRecord
{
    uint8_t depth; // 0 for the items of the menu itself, 1 for those of its popups ...
    uint32_t flags;
    uint32_t id;          // the command (0 for popups and separators)
    const char16_t* text; // nullptr for separators
};

struct MenuResource
{
    uint32_t id;
    const MenuItemRecord* items;
    size_t itemCount;
};

// Accelerator flags, with the values of ACCEL::fVirt.
constexpr uint8_t kAccelVirtualKey = 0x01;
constexpr uint8_t kAccelShift = 0x04;
constexpr uint8_t kAccelControl = 0x08;
constexpr uint8_t kAccelAlt = 0x10;

struct AcceleratorRecord
{
    uint8_t flags;
    uint16_t key; // a virtual-key code with kAccelVirtualKey, else a character
    uint16_t command;
};

struct AcceleratorResource
{
    uint32_t id;
    const AcceleratorRecord* entries;
    size_t entryCount;
};

// The program's own tables in ascending id order (MenuTable.cpp, AcceleratorTable.cpp).
extern const MenuResource* const kProgramMenus;
extern const size_t kProgramMenuCount;
extern const AcceleratorResource* const kProgramAccelerators;
extern const size_t kProgramAcceleratorCount;

// The resource with this id, or nullptr; registered ones are found before the program's own.
const MenuResource* FindMenu(uint32_t id) noexcept;
const AcceleratorResource* FindAcceleratorTable(uint32_t id) noexcept;

// Makes a resource findable by id (the record and its items must outlive every lookup).
void RegisterMenu(const MenuResource& menu);
void RegisterAcceleratorTable(const AcceleratorResource& table);

} // namespace res
