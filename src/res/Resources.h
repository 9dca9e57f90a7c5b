#pragma once
// The program's resource tables, kept as plain data in id order.

#include <cstddef>
#include <cstdint>

namespace res {

struct StringEntry
{
    uint32_t id;
    const char16_t* text;
};

// The string table in ascending id order.
const StringEntry* StringTable() noexcept;
size_t StringTableSize() noexcept;

// The text of string id, or nullptr when the table has none.
const char16_t* FindString(uint32_t id) noexcept;

} // namespace res
