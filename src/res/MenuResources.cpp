// Looking up the menu and accelerator resources.
#include "res/MenuResources.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace res {
namespace {

// One lock serves both lists below. The program's own tables are constant, so they are searched
// without it.
std::mutex g_registeredMutex;

// Deques keep the addresses handed out when more are registered.
std::deque<MenuResource>& RegisteredMenus()
{
    // Built on the first call, so a registration made while other globals are still being
    // constructed already finds a live list.
    static std::deque<MenuResource> menus;
    return menus;
}

std::deque<AcceleratorResource>& RegisteredAccelerators()
{
    static std::deque<AcceleratorResource> tables;
    return tables;
}

template <typename Resource>
const Resource* Find(const std::deque<Resource>& registered, const Resource* table, size_t count, uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(g_registeredMutex);
        for (const Resource& resource : registered)
            if (resource.id == id)
                return &resource;
    }
    if (!table)
        return nullptr;
    const Resource* end = table + count;
    // The search by halves needs ascending ids. With a table of 1000 and 1001, id 1002 ends at the
    // end pointer and id 999 stops at 1000, where the equality test turns it down; both give
    // nullptr.
    const Resource* it = std::lower_bound(table, end, id, [](const Resource& r, uint32_t v) { return r.id < v; });
    return it != end && it->id == id ? it : nullptr;
}

template <typename Resource>
void Register(std::deque<Resource>& registered, const Resource& resource)
{
    std::lock_guard<std::mutex> lock(g_registeredMutex);
    for (Resource& existing : registered)
        if (existing.id == resource.id) {
            // Overwriting in place keeps one entry per id, and a pointer that Find returned
            // earlier now shows the new record.
            existing = resource;
            return;
        }
    registered.push_back(resource);
}

} // namespace

const MenuResource* FindMenu(uint32_t id) noexcept
{
    return Find(RegisteredMenus(), kProgramMenus, kProgramMenuCount, id);
}

const AcceleratorResource* FindAcceleratorTable(uint32_t id) noexcept
{
    return Find(RegisteredAccelerators(), kProgramAccelerators, kProgramAcceleratorCount, id);
}

void RegisterMenu(const MenuResource& menu)
{
    Register(RegisteredMenus(), menu);
}

void RegisterAcceleratorTable(const AcceleratorResource& table)
{
    Register(RegisteredAccelerators(), table);
}

} // namespace res
