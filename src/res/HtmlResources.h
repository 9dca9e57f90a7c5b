#pragma once
// The HTML pages built into the program, by resource id.

#include <cstddef>
#include <cstdint>

namespace res {

struct HtmlResource
{
    uint32_t id;
    const unsigned char* bytes;
    size_t size;
};

// The page of that id, or nullptr when the program has none.
const HtmlResource* FindHtmlResource(uint32_t id) noexcept;

} // namespace res
