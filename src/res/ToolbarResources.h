#pragma once
// Toolbar resources: the button size, the command of each button (0 for a separator) and
// the strip bitmap that holds one image per button, in button order without separators (0
// when the images are given to the toolbar as image lists instead).

#include <cstddef>
#include <cstdint>

namespace res {

struct ToolbarResource
{
    uint32_t id;
    int buttonWidth;
    int buttonHeight;
    uint32_t bitmapId;
    const uint32_t* commands;
    size_t commandCount;
};

// The toolbar with this id, or nullptr. Registered toolbars are found before the built-in ones.
const ToolbarResource* FindToolbar(uint32_t id) noexcept;

// Makes a toolbar findable by id (the record and its commands must outlive every lookup).
void RegisterToolbar(const ToolbarResource& toolbar);

// The main toolbar and its strips: one 48 x 46 picture per button, grey 192,192,192 transparent.
constexpr uint32_t kMainToolbar = 3334;
constexpr uint32_t kMainToolbarBitmap = 3332;
constexpr uint32_t kMainToolbarDisabledBitmap = 3333;

// A strip as the bytes of a PNG file, for the bitmap resources of the window layer.
struct ToolbarBitmap
{
    uint32_t id;
    const unsigned char* bytes;
    size_t size;
};

// The strip with this id, or nullptr.
const ToolbarBitmap* FindToolbarBitmap(uint32_t id) noexcept;

} // namespace res
