// The toolbar resources: button size, commands and picture strips.
#include "res/ToolbarResources.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>

namespace res {
namespace {

// A zero takes a position but no picture, so positions and image numbers drift apart: 4058 is at
// position 5 but uses image 4. The 17 entries make 14 buttons, and moving one means moving its
// picture too.
constexpr uint32_t kMainToolbarCommands[] = {
    57600, 57601, 57603, 4568, 0, 4058, 4050, 0, 4180, 4206, 4194, 4204, 4188, 4202, 0, 4461, 4462,
};

// Keep in ascending id order.
constexpr ToolbarResource kToolbars[] = {
    {kMainToolbar, 48, 46, 0, kMainToolbarCommands, std::size(kMainToolbarCommands)},
};

std::mutex g_registeredMutex;
// A deque keeps the addresses that FindToolbar handed out when more are registered.
std::deque<ToolbarResource>& Registered()
{
    static std::deque<ToolbarResource> registered;
    return registered;
}

} // namespace

const ToolbarResource* FindToolbar(uint32_t id) noexcept
{
    {
        // Only the registered list can change, so the lock ends before the built-in table is
        // searched.
        std::lock_guard<std::mutex> lock(g_registeredMutex);
        for (const ToolbarResource& toolbar : Registered())
            if (toolbar.id == id)
                return &toolbar;
    }
    const ToolbarResource* end = kToolbars + std::size(kToolbars);
    const ToolbarResource* it =
        std::lower_bound(kToolbars, end, id, [](const ToolbarResource& t, uint32_t v) { return t.id < v; });
    return it != end && it->id == id ? it : nullptr;
}

// Keeps one record per id. A known id is overwritten where it stands, so pointers already handed
// out show the new record.
void RegisterToolbar(const ToolbarResource& toolbar)
{
    std::lock_guard<std::mutex> lock(g_registeredMutex);
    auto& registered = Registered();
    auto it = std::find_if(registered.begin(), registered.end(),
                           [&](const ToolbarResource& t) { return t.id == toolbar.id; });
    if (it != registered.end())
        *it = toolbar;
    else
        registered.push_back(toolbar);
}

} // namespace res
