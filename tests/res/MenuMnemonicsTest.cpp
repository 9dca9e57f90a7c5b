// The menu bar's letters: Alt and one letter must open one popup, and one letter in a popup must
// choose one item, or the keyboard user gets whichever comes next at each press.
#include "res/MenuResources.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

// The letter after the first single "&", lower case, or 0.
char Mnemonic(const char16_t* pszText)
{
    for (const char16_t* p = pszText; p && *p && *p != u'\t'; ++p) {
        if (*p != u'&')
            continue;
        if (p[1] == u'&') {
            ++p;
            continue;
        }
        return p[1] < 128 ? static_cast<char>(std::tolower(static_cast<int>(p[1]))) : 0;
    }
    return 0;
}

std::string MenuAscii(const char16_t* pszText)
{
    std::string text;
    for (const char16_t* p = pszText; p && *p; ++p)
        text += *p < 128 ? static_cast<char>(*p) : '?';
    return text;
}

// The items of each level: the menu bar, then every popup's own items (not its submenus').
std::vector<std::vector<const res::MenuItemRecord*>> Levels(const res::MenuResource& menu)
{
    std::vector<std::vector<const res::MenuItemRecord*>> levels(1);
    // The level each depth's items belong to while walking down the flat list.
    std::vector<size_t> open = {0};
    for (size_t i = 0; i < menu.itemCount; ++i) {
        const res::MenuItemRecord& item = menu.items[i];
        open.resize(item.depth + 1);
        levels[open[item.depth]].push_back(&item);
        if (item.flags & res::kMenuPopup) {
            levels.emplace_back();
            open.push_back(levels.size() - 1);
        }
    }
    return levels;
}

TEST(MenuMnemonicsTest, EachLetterOpensOnePopupAndChoosesOneItem)
{
    ASSERT_GT(res::kProgramMenuCount, 0u);
    for (size_t m = 0; m < res::kProgramMenuCount; ++m) {
        const res::MenuResource& menu = res::kProgramMenus[m];
        for (const auto& level : Levels(menu)) {
            std::map<char, std::string> taken;
            for (const res::MenuItemRecord* item : level) {
                if (item->flags & res::kMenuSeparator)
                    continue;
                const char letter = Mnemonic(item->text);
                // The recent-command help rows are numbered by their update handler.
                if (letter == 0 && item->id >= 6007 && item->id <= 6011)
                    continue;
                EXPECT_NE(letter, 0) << "menu " << menu.id << ": \"" << MenuAscii(item->text) << "\" has no letter";
                if (letter == 0)
                    continue;
                const auto [it, bNew] = taken.emplace(letter, MenuAscii(item->text));
                EXPECT_TRUE(bNew) << "menu " << menu.id << ": \"" << MenuAscii(item->text) << "\" and \"" << it->second
                                  << "\" share the letter " << letter;
            }
        }
    }
}

} // namespace
