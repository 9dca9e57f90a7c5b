#pragma once
// Icon resources held as PNG files, registered by id with the program's pictures by the
// code that uses them.

#include <cstddef>
#include <cstdint>

namespace res {

struct IconResource
{
    uint32_t id;
    const unsigned char* data;
    size_t size;
};

// The small (16 pixels) and large (32 pixels) button icons of the photo viewer, in id order.
const IconResource* PhotoViewerIcons() noexcept;
size_t PhotoViewerIconCount() noexcept;
// The small (16 pixels) row pictures of the lists, in id order.
const IconResource* ListRowIcons() noexcept;
size_t ListRowIconCount() noexcept;

// The window icons of the main frame (1000) and of the document windows (1001).
const IconResource* FrameIcons() noexcept;
size_t FrameIconCount() noexcept;

} // namespace res
