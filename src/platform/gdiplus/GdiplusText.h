/*
 * Describes text requests by plain values: a family name checked against the installed fonts, a
 * font with its size, style and unit, and a layout format. No Qt font is held here; the objects
 * are turned into Qt fonts and alignment flags only when text is measured or drawn. Constructors
 * cannot return an error, so families and fonts record a status that callers should check before
 * use. Clones belong to the caller, while the generic families and formats are shared and must not
 * be deleted.
 */
#pragma once
// Font families, fonts and string formats.

#include "afx/AfxString.h"
#include "gdiplus/GdiplusTypes.h"

namespace Gdiplus {

// Bits to be combined and tested with a mask: bold italic is 1 | 2 = 3, and adding underline makes
// 7.
enum FontStyle
{
    FontStyleRegular = 0,
    FontStyleBold = 1,
    FontStyleItalic = 2,
    FontStyleBoldItalic = 3,
    FontStyleUnderline = 4,
    FontStyleStrikeout = 8,
};

// One set of names serves both directions: GdipTextFlags maps near to left or top, and far to
// right or bottom.
enum StringAlignment
{
    StringAlignmentNear = 0,
    StringAlignmentCenter = 1,
    StringAlignmentFar = 2,
};

// Each value is a single bit. GdipTextFlags reads only NoWrap and NoClip.
enum StringFormatFlags
{
    StringFormatFlagsDirectionRightToLeft = 0x0001,
    StringFormatFlagsDirectionVertical = 0x0002,
    StringFormatFlagsNoFitBlackBox = 0x0004,
    StringFormatFlagsDisplayFormatControl = 0x0020,
    StringFormatFlagsNoFontFallback = 0x0400,
    StringFormatFlagsMeasureTrailingSpaces = 0x0800,
    StringFormatFlagsNoWrap = 0x1000,
    StringFormatFlagsLineLimit = 0x2000,
    StringFormatFlagsNoClip = 0x4000,
};

enum StringTrimming
{
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

class FontFamily
{
public:
    FontFamily() = default;
    // A family that is not installed is not available (Status FontFamilyNotFound).
    explicit FontFamily(const WCHAR* name);
    FontFamily* Clone() const;
    BOOL IsAvailable() const { return m_status == Ok; }
    Status GetFamilyName(WCHAR name[32]) const;
    const CString& Name() const { return m_name; }
    Status GetLastStatus() const { return m_status; }

    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

private:
    CString m_name;
    // A default-constructed family is unavailable until a real one is assigned to it, as
    // Font::GetFamily does.
    Status m_status = InvalidParameter;
};

class Font
{
public:
    // Only the name is taken from the family, so the family may be destroyed before the font.
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    // The GDI font selected into the context.
    explicit Font(HDC hdc);
    Font(HDC hdc, const LOGFONTW* logfont);
    Font* Clone() const;
    BOOL IsAvailable() const { return m_status == Ok; }
    Status GetFamily(FontFamily* family) const;
    const CString& FamilyName() const { return m_family; }
    REAL GetSize() const { return m_size; }
    INT GetStyle() const { return m_style; }
    Unit GetUnit() const { return m_unit; }
    // The line spacing in pixels at 96 dots per inch.
    REAL GetHeight(REAL dpi = 96) const;
    // The em size in pixels at the given resolution.
    REAL GetSizeInPixels(REAL dpi = 96) const;
    Status GetLastStatus() const { return m_status; }

private:
    void FromLogFont(const LOGFONTW& lf);
    CString m_family;
    // Counted in m_unit, so two sizes compare only after GetSizeInPixels.
    REAL m_size = 0;
    INT m_style = FontStyleRegular;
    Unit m_unit = UnitPoint;
    Status m_status = Ok;
};

class StringFormat
{
public:
    explicit StringFormat(INT formatFlags = 0) : m_flags(formatFlags) {}
    StringFormat(const StringFormat* format);
    StringFormat* Clone() const { return new StringFormat(this); }
    Status SetFormatFlags(INT flags);
    INT GetFormatFlags() const { return m_flags; }
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return m_align; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return m_trimming; }
    Status GetLastStatus() const { return Ok; }
    // Typographic: no padding around the text, no wrapping of text that does not fit.
    bool IsTypographic() const { return m_typographic; }

    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

private:
    // Has no default initialiser, so each constructor has to set it.
    INT m_flags;
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
    StringTrimming m_trimming = StringTrimmingCharacter;
    bool m_typographic = false;
};

} // namespace Gdiplus
