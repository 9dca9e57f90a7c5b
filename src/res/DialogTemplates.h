#pragma once
// Dialog templates: caption, style, font and controls with their rectangles in dialog units.
// The program's templates are a table in id order; a module may add a table of its own.

#include <cstddef>
#include <cstdint>

namespace res {

struct DialogControl
{
    const char16_t* className; // "Button", "Edit", "Static", "ComboBox", "SysListView32" ...
    const char16_t* text;      // may be nullptr
    int32_t id;                // -1 for statics nobody addresses
    int16_t x, y, cx, cy;      // dialog units
    uint32_t style;            // WS_CHILD and WS_VISIBLE are added when the dialog is built
    uint32_t exStyle;
};

struct DialogTemplate
{
    uint32_t id;
    const char16_t* caption;
    uint32_t style;
    uint32_t exStyle;
    const char16_t* fontFace;
    uint16_t pointSize;
    int16_t x, y, cx, cy; // dialog units
    const DialogControl* controls;
    size_t controlCount;
};

// The program's own templates in ascending id order.
const DialogTemplate* DialogTemplates() noexcept;
size_t DialogTemplateCount() noexcept;

// Adds a table (kept by reference, so it must live as long as the program) whose templates
// are found after the program's own; a table added twice is kept once.
void AddDialogTemplates(const DialogTemplate* table, size_t count);

// The template with this id, or nullptr.
const DialogTemplate* FindDialogTemplate(uint32_t id) noexcept;

} // namespace res
