// Font families, fonts and string formats.
#include "afx/AfxDC.h"
#include "afx/AfxGdiPrivate.h"
#include "gdiplus/GdiplusPrivate.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

namespace Gdiplus {

namespace {

// Fonts are laid out at this pixel size and scaled, so that measuring and drawing agree on
// every device and at fractional sizes.
constexpr int kReferencePixels = 256;

// Compares the whole name with each listed family, ignoring case, so "arial" finds "Arial". The
// list is fetched anew on each call, and an empty name is turned down before that.
bool FamilyInstalled(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QString& family : QFontDatabase::families())
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The cast relies on LPCTSTR pointing to 16-bit units, as utf16() does; the explicit length means
// no terminator has to be found.
CString CStringOf(const QString& s)
{
    return CString(reinterpret_cast<LPCTSTR>(s.utf16()), static_cast<int>(s.size()));
}

QString QStringOf(const CString& s)
{
    return QString::fromUtf16(s.GetString(), s.GetLength());
}

// QFontInfo reports the family Qt really matched, which need not be one the database lists. The
// first listed family then stands in; only with an empty database does the unlisted name stay, and
// the object carries FontFamilyNotFound.
const FontFamily* GenericFamily(QFontDatabase::SystemFont kind, QFont::StyleHint hint)
{
    QFont font = QFontDatabase::systemFont(kind);
    font.setStyleHint(hint);
    QString name = QFontInfo(font).family();
    if (!FamilyInstalled(name) && !QFontDatabase::families().isEmpty())
        name = QFontDatabase::families().first();
    const CString cname = CStringOf(name);
    return new FontFamily(cname.GetString());
}

} // namespace

FontFamily::FontFamily(const WCHAR* name) : m_name(name ? name : u"")
{
    m_status = FamilyInstalled(QStringOf(m_name)) ? Ok : FontFamilyNotFound;
}

FontFamily* FontFamily::Clone() const
{
    auto* copy = new FontFamily();
    copy->m_name = m_name;
    copy->m_status = m_status;
    return copy;
}

Status FontFamily::GetFamilyName(WCHAR name[32]) const
{
    if (!name)
        return InvalidParameter;
    // Leaves room for the terminator: a name of 40 units is cut to its first 31, with the zero at
    // index 31. The copy is made even when the returned status is not Ok.
    const int n = std::min(31, m_name.GetLength());
    std::copy(m_name.GetString(), m_name.GetString() + n, name);
    name[n] = 0;
    return m_status;
}

const FontFamily* FontFamily::GenericSansSerif()
{
    // Built on the first call and shared from then on, so callers must not delete it. Qt's font
    // database needs the application object to exist by that time.
    static const FontFamily* family = GenericFamily(QFontDatabase::GeneralFont, QFont::SansSerif);
    return family;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily* family = [] {
        QFont font;
        font.setStyleHint(QFont::Serif);
        font.setFamily(QStringLiteral("serif"));
        const QString name = QFontInfo(font).family();
        // The clone gives this getter an object of its own when no serif family is installed.
        return FamilyInstalled(name) ? new FontFamily(CStringOf(name).GetString()) : GenericSansSerif()->Clone();
    }();
    return family;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily* family = GenericFamily(QFontDatabase::FixedFont, QFont::Monospace);
    return family;
}

// Unlike the constructor that takes a name, this one does not fall back: a family that is not
// installed keeps its name and yields FontFamilyNotFound. A null family or a size of zero or less
// is tested first and wins.
Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit)
    : m_family(family ? family->Name() : CString()), m_size(emSize), m_style(style), m_unit(unit)
{
    if (!family || emSize <= 0)
        m_status = InvalidParameter;
    else if (!family->IsAvailable())
        m_status = FontFamilyNotFound;
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit)
    : m_family(familyName ? familyName : u""), m_size(emSize), m_style(style), m_unit(unit)
{
    // A face that is not installed falls back to the sans-serif family.
    if (!FamilyInstalled(QStringOf(m_family)))
        m_family = FontFamily::GenericSansSerif()->Name();
    // Replacing the family is no error, so here only the size can make the font unavailable.
    if (emSize <= 0)
        m_status = InvalidParameter;
}

Font::Font(HDC hdc)
{
    // Handle to context data to selected font: a miss at either step leaves the size at 0 and the
    // status InvalidParameter. The values are copied, so selecting another font later does not
    // change this one.
    AfxDCData* dc = AfxDCLookup(hdc);
    const AfxGdiObjectData* font = dc ? AfxGdiLookup(dc->state.font, AfxGdiObjectData::Kind::Font) : nullptr;
    if (!font) {
        m_status = InvalidParameter;
        return;
    }
    FromLogFont(font->font);
}

Font::Font(HDC, const LOGFONTW* logfont)
{
    if (!logfont) {
        m_status = InvalidParameter;
        return;
    }
    FromLogFont(*logfont);
}

// Heights of -16, 20 and 0 give sizes of 16, 20 and 12. They count as pixels, so GetSizeInPixels
// returns them whatever the resolution. Weights from 600 up become bold: 700 does, 500 does not.
void Font::FromLogFont(const LOGFONTW& lf)
{
    m_family = CString(lf.lfFaceName);
    if (!FamilyInstalled(QStringOf(m_family)))
        m_family = FontFamily::GenericSansSerif()->Name();
    // A negative height is the em size; a positive one the cell height, taken for it.
    m_size = static_cast<REAL>(lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight ? lf.lfHeight : 12));
    m_unit = UnitPixel;
    m_style = (lf.lfWeight >= 600 ? FontStyleBold : 0) | (lf.lfItalic ? FontStyleItalic : 0) |
              (lf.lfUnderline ? FontStyleUnderline : 0) | (lf.lfStrikeOut ? FontStyleStrikeout : 0);
}

Font* Font::Clone() const
{
    // The arguments are placeholders: all five fields are overwritten below, so a failed status is
    // carried over too.
    auto* copy = new Font(u"", 1);
    copy->m_family = m_family;
    copy->m_size = m_size;
    copy->m_style = m_style;
    copy->m_unit = m_unit;
    copy->m_status = m_status;
    return copy;
}

Status Font::GetFamily(FontFamily* family) const
{
    if (!family)
        return InvalidParameter;
    FontFamily found(m_family.GetString());
    *family = found;
    return found.GetLastStatus();
}

REAL Font::GetSizeInPixels(REAL dpi) const
{
    // 12 points at 96 dpi give 12 * 96 / 72 = 16 pixels, and 300 document units give 96. World,
    // display and pixel sizes pass through unchanged.
    switch (m_unit) {
    case UnitPoint:
        return m_size * dpi / 72;
    case UnitInch:
        return m_size * dpi;
    case UnitDocument:
        return m_size * dpi / 300;
    case UnitMillimeter:
        return m_size * dpi / 25.4f;
    default:
        return m_size;
    }
}

REAL Font::GetHeight(REAL dpi) const
{
    const GdipFontScale fs = GdipQFont(*this, dpi);
    return static_cast<REAL>(QFontMetricsF(fs.font).lineSpacing() * fs.scale);
}

StringFormat::StringFormat(const StringFormat* format)
{
    // The flags are the one field without a default initialiser, so the null case must set them;
    // the assignment copies the typographic mark as well.
    if (format)
        *this = *format;
    else
        m_flags = 0;
}

Status StringFormat::SetFormatFlags(INT flags)
{
    m_flags = flags;
    return Ok;
}

Status StringFormat::SetAlignment(StringAlignment align)
{
    m_align = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align)
{
    m_lineAlign = align;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming)
{
    m_trimming = trimming;
    return Ok;
}

const StringFormat* StringFormat::GenericDefault()
{
    static const StringFormat format;
    return &format;
}

const StringFormat* StringFormat::GenericTypographic()
{
    // A lambda inside a member function may reach the private fields, which is needed because the
    // typographic mark has no setter.
    static const StringFormat format = [] {
        StringFormat f(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
        f.m_trimming = StringTrimmingNone;
        f.m_typographic = true;
        return f;
    }();
    return &format;
}

// Goes through the constructor that takes a name, so a family that is not installed is replaced by
// the sans-serif one.
GdipFontScale GdipQFont(const CString& family, REAL emSize, INT style, Unit unit, REAL dpi)
{
    Font font(family.GetString(), emSize, style, unit);
    return GdipQFont(font, dpi);
}

GdipFontScale GdipQFont(const Font& font, REAL dpi)
{
    GdipFontScale fs;
    fs.font = QFont(QStringOf(font.FamilyName()));
    fs.font.setPixelSize(kReferencePixels);
    fs.font.setBold((font.GetStyle() & FontStyleBold) != 0);
    fs.font.setItalic((font.GetStyle() & FontStyleItalic) != 0);
    fs.font.setUnderline((font.GetStyle() & FontStyleUnderline) != 0);
    fs.font.setStrikeOut((font.GetStyle() & FontStyleStrikeout) != 0);
    // Hinting would fit glyphs to the 256-pixel grid, and the metrics would no longer scale
    // evenly.
    fs.font.setHintingPreference(QFont::PreferNoHinting);
    // Whoever uses the font must apply this factor to its metrics, as GetHeight does: 16 pixels
    // give 16 / 256 = 0.0625, so a line spacing of 300 becomes 18.75.
    fs.scale = font.GetSizeInPixels(dpi) / kReferencePixels;
    return fs;
}

int GdipTextFlags(const StringFormat* format, bool bounded)
{
    const StringFormat* f = format ? format : StringFormat::GenericDefault();
    int flags = 0;
    switch (f->GetAlignment()) {
    case StringAlignmentNear:
        flags |= Qt::AlignLeft;
        break;
    case StringAlignmentCenter:
        flags |= Qt::AlignHCenter;
        break;
    case StringAlignmentFar:
        flags |= Qt::AlignRight;
        break;
    }
    switch (f->GetLineAlignment()) {
    case StringAlignmentNear:
        flags |= Qt::AlignTop;
        break;
    case StringAlignmentCenter:
        flags |= Qt::AlignVCenter;
        break;
    case StringAlignmentFar:
        flags |= Qt::AlignBottom;
        break;
    }
    // Without bounds there is no width to wrap at and nothing to clip to. A centred, top-aligned
    // format without bounds gives AlignHCenter, AlignTop and TextDontClip.
    if (bounded && !(f->GetFormatFlags() & StringFormatFlagsNoWrap))
        flags |= Qt::TextWordWrap;
    if (!bounded || (f->GetFormatFlags() & StringFormatFlagsNoClip))
        flags |= Qt::TextDontClip;
    return flags;
}

} // namespace Gdiplus
