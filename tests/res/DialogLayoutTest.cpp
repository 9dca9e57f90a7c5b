// The controls a user clicks or types into never lie over one another in a dialog template:
// the later one would hide the earlier, which then can neither be seen nor reached.
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kButtonKindMask = 0x0F; // BS_TYPEMASK
constexpr uint32_t kGroupBox = 0x07;       // BS_GROUPBOX

std::string Utf8(const char16_t* pszText)
{
    std::string text;
    for (const char16_t* p = pszText; p && *p; ++p)
        text += *p < 128 ? static_cast<char>(*p) : '?';
    return text;
}

bool IsClass(const res::DialogControl& control, const char16_t* pszClass)
{
    return control.className && std::u16string(control.className) == pszClass;
}

constexpr uint32_t kDisabled = 0x08000000; // WS_DISABLED

// Buttons (not group boxes), edit boxes and combo boxes: the controls that take input. One made
// disabled (the file information's hidden style sheet) is never reached anyway.
bool TakesInput(const res::DialogControl& control)
{
    if (control.style & kDisabled)
        return false;
    if (IsClass(control, u"Button"))
        return (control.style & kButtonKindMask) != kGroupBox;
    return IsClass(control, u"Edit") || IsClass(control, u"ComboBox");
}

// A combo box's template height includes its open list; closed it is one line high.
int ShownHeight(const res::DialogControl& control)
{
    return IsClass(control, u"ComboBox") ? std::min<int>(control.cy, 14) : control.cy;
}

bool Overlap(const res::DialogControl& a, const res::DialogControl& b)
{
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + ShownHeight(b) && b.y < a.y + ShownHeight(a);
}

TEST(DialogLayoutTest, NoControlThatTakesInputLiesOverAnother)
{
    const res::DialogTemplate* templates = res::DialogTemplates();
    ASSERT_GT(res::DialogTemplateCount(), 0u);
    for (size_t t = 0; t < res::DialogTemplateCount(); ++t) {
        const res::DialogTemplate& dialog = templates[t];
        for (size_t i = 0; i < dialog.controlCount; ++i) {
            const res::DialogControl& a = dialog.controls[i];
            if (!TakesInput(a))
                continue;
            for (size_t j = i + 1; j < dialog.controlCount; ++j) {
                const res::DialogControl& b = dialog.controls[j];
                EXPECT_FALSE(TakesInput(b) && Overlap(a, b))
                    << "dialog " << dialog.id << " (" << Utf8(dialog.caption) << "): control " << a.id << " \""
                    << Utf8(a.text) << "\" and " << b.id << " \"" << Utf8(b.text) << "\" overlap";
            }
        }
    }
}

} // namespace
