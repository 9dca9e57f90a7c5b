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

} // namespace res
