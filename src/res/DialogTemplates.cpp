#include "res/DialogTemplates.h"

#include "platform/afx/AfxCtrlStyles.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

namespace res {
namespace {

constexpr uint32_t kModal = DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr DialogControl kAbout[] = {
    {u"Button", u"", 1288, 8, 3, 111, 42, BS_GROUPBOX, 0},
    {u"Static", u"Version", 1184, 14, 14, 100, 8, SS_LEFT, 0},
    {u"Static", u"Copyright", 3159, 14, 31, 100, 8, SS_LEFT, 0},
    {u"Button", u"OK", 1, 129, 7, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {u"Button", u"Cancel", 2, 129, 25, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};

// Keep in ascending id order: lookups search it by halves.
constexpr DialogTemplate kTemplates[] = {
    {2282, u"About", kModal, 0, u"Segoe UI", 9, 0, 0, 186, 52, kAbout, std::size(kAbout)},
};

struct AddedTable
{
    const DialogTemplate* table;
    size_t count;
};

std::mutex& AddedLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<AddedTable>& Added()
{
    static std::vector<AddedTable> tables;
    return tables;
}

} // namespace

const DialogTemplate* DialogTemplates() noexcept
{
    return kTemplates;
}

size_t DialogTemplateCount() noexcept
{
    return std::size(kTemplates);
}

void AddDialogTemplates(const DialogTemplate* table, size_t count)
{
    std::lock_guard<std::mutex> guard(AddedLock());
    auto& tables = Added();
    if (std::none_of(tables.begin(), tables.end(), [&](const AddedTable& t) { return t.table == table; }))
        tables.push_back({table, count});
}

const DialogTemplate* FindDialogTemplate(uint32_t id) noexcept
{
    const DialogTemplate* end = kTemplates + std::size(kTemplates);
    const DialogTemplate* it = std::lower_bound(kTemplates, end, id, [](const DialogTemplate& t, uint32_t v) { return t.id < v; });
    if (it != end && it->id == id)
        return it;
    std::lock_guard<std::mutex> guard(AddedLock());
    for (const AddedTable& t : Added())
        for (size_t i = 0; i < t.count; ++i)
            if (t.table[i].id == id)
                return &t.table[i];
    return nullptr;
}

} // namespace res
