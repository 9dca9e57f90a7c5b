// The HTML pages built into the program: none; pages are written by the program.
#include "res/HtmlResources.h"

namespace res {

const HtmlResource* FindHtmlResource(uint32_t) noexcept
{
    return nullptr;
}

} // namespace res
