// Text output and measurement of the device context.
#include "afx/AfxGdiPrivate.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A negative nCount means the text ends at its terminating zero, which the loop looks for. A null
// pointer gives an empty string, so callers that accept null measure zero width instead of reading
// through it.
QString ToQString(LPCTSTR lpsz, int nCount)
{
    if (!lpsz)
        return QString();
    if (nCount < 0) {
        nCount = 0;
        while (lpsz[nCount])
            ++nCount;
    }
    return QString::fromUtf16(lpsz, nCount);
}

// Widths with tab stops: every `tabWidth` pixels from the origin, or at the given stops.
class TextMeasure
{
public:
    // With tabWidth 0 and no stops, tabs are not expanded at all: the string is measured and drawn
    // in one call. A positive tabWidth or a list of stops turns on the splitting at tabs, and
    // Width and Draw test the same condition so that they agree.
    TextMeasure(const QFont& font, int tabWidth, std::vector<int> stops = {})
        : m_metrics(font), m_tabWidth(tabWidth), m_stops(std::move(stops))
    {}

    const QFontMetrics& Metrics() const { return m_metrics; }
    int LineHeight() const { return m_metrics.ascent() + m_metrics.descent(); }

    // With tabs expanded, Pieces moves x to where the last piece begins and returns just that
    // piece, so the loop adds one advance and x ends at the right edge of the text.
    int Width(const QString& text) const
    {
        if (m_tabWidth <= 0 && m_stops.empty())
            return m_metrics.horizontalAdvance(text);
        int x = 0;
        for (const QString& piece : Pieces(text, x))
            x += m_metrics.horizontalAdvance(piece);
        return x;
    }

    void Draw(QPainter& painter, int x, int baseline, const QString& text) const
    {
        if (m_tabWidth <= 0 && m_stops.empty()) {
            painter.drawText(QPoint(x, baseline), text);
            return;
        }
        // pos is relative to x, so tab stops count from the start of the text and not from the
        // edge of the device. It must advance exactly as in Pieces, or backgrounds, alignment and
        // underlines computed from Width would not match the glyphs.
        int pos = 0;
        const QStringList pieces = text.split(QLatin1Char('\t'));
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                pos = NextStop(pos);
            painter.drawText(QPoint(x + pos, baseline), pieces[i]);
            pos += m_metrics.horizontalAdvance(pieces[i]);
        }
    }

private:
    // The pieces between tabs; `x` ends at the start of the last piece.
    QStringList Pieces(const QString& text, int& x) const
    {
        const QStringList pieces = text.split(QLatin1Char('\t'));
        int pos = 0;
        // The last piece is left out because no tab follows it. split returns at least one piece
        // even for empty text, so pieces.last() below is valid.
        for (int i = 0; i + 1 < pieces.size(); ++i)
            pos = NextStop(pos + m_metrics.horizontalAdvance(pieces[i]));
        x = pos;
        return QStringList{pieces.last()};
    }

    // Returns the first stop strictly beyond pos, so a tab met exactly on a stop still moves on.
    // The scan takes the first match and therefore relies on the stops being in ascending order.
    int NextStop(int pos) const
    {
        for (int stop : m_stops)
            if (stop > pos)
                return stop;
        // Used when no listed stop lies beyond pos. A single stop acts as a repeating interval,
        // while after several stops the tabs continue at multiples of eight average characters.
        const int step = m_tabWidth > 0 ? m_tabWidth : (m_stops.size() == 1 ? m_stops[0] : 8 * AverageWidth());
        // A lone stop of zero or less would give a division by zero or a move backwards, so such a
        // tab takes no width.
        if (step <= 0)
            return pos;
        // Rounds up to the next multiple of step: with step 48, pos 50 gives (1 + 1) * 48 = 96,
        // and pos 48 gives 96 as well.
        return (pos / step + 1) * step;
    }

    int AverageWidth() const { return std::max(1, m_metrics.averageCharWidth()); }

    QFontMetrics m_metrics;
    int m_tabWidth;
    std::vector<int> m_stops;
};

struct Line
{
    QString text;
    // Counts in the stripped text, not in the caller's string, and is -1 when nothing is
    // underlined.
    int prefix = -1; // index of the underlined mnemonic character
};

// Removes '&' prefixes: "&&" is one '&', "&x" underlines x.
Line StripPrefix(const QString& text)
{
    Line line;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            // The size before the append is the index the marked character is about to get:
            // "S&ave" becomes "Save" with prefix 1. With several marks the last one wins, and "&&"
            // leaves the prefix untouched.
            if (text[i] != QLatin1Char('&'))
                line.prefix = static_cast<int>(line.text.size());
        } else if (text[i] == QLatin1Char('&')) {
            // A lone '&' at the very end has nothing to mark and is dropped.
            continue;
        }
        line.text += text[i];
    }
    return line;
}

// Shortens text that is wider than width. The path form keeps the last component and is tried
// first; when that cannot fit, or there is no usable separator, the end of the text is cut
// instead.
QString Elide(const TextMeasure& m, const QString& text, int width, UINT nFormat)
{
    const QString dots = QStringLiteral("...");
    if (m.Width(text) <= width)
        return text;
    if (nFormat & DT_PATH_ELLIPSIS) {
        const int cut =
            static_cast<int>(std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/'))));
        // A separator at index 0 leaves no head to shorten, so such text goes to the cut at the
        // end. For "C:\dir\file.txt" cut is 6: the tail is "\file.txt" and characters are dropped
        // from the end of "C:\dir".
        if (cut > 0) {
            const QString tail = text.mid(cut);
            QString head = text.left(cut);
            // The joined string is measured on each pass, not the sum of its parts, because tabs
            // make the width of the tail depend on where it starts.
            while (!head.isEmpty() && m.Width(head + dots + tail) > width)
                head.chop(1);
            if (!head.isEmpty() || m.Width(dots + tail) <= width)
                return head + dots + tail;
        }
    }
    QString head = text;
    // The loop stops at an empty head, so a width too small even for the dots still returns "..."
    // and the result can be wider than asked.
    while (!head.isEmpty() && m.Width(head + dots) > width)
        head.chop(1);
    return head + dots;
}

// Breaks one paragraph at blanks; a word wider than the rectangle stays whole unless the
// text is laid out as an edit control's, which breaks it where it must.
std::vector<QString> BreakWords(const TextMeasure& m, const QString& paragraph, int width, bool breakWords)
{
    std::vector<QString> lines;
    QString current;
    int i = 0;
    const int n = static_cast<int>(paragraph.size());
    while (i < n) {
        // One pass takes a word, i to j, and the blanks after it, j to k. They are kept apart so
        // that the blanks following a word do not count when deciding whether that word fits.
        int j = i;
        while (j < n && paragraph[j] != QLatin1Char(' '))
            ++j;
        int k = j;
        while (k < n && paragraph[k] == QLatin1Char(' '))
            ++k;
        const QString word = paragraph.mid(i, j - i);
        const QString blanks = paragraph.mid(j, k - j);
        // The blanks already in current do count, since they separate it from the new word. An
        // empty current is not flushed, which keeps a too wide first word from producing an empty
        // line before it.
        if (!current.isEmpty() && m.Width(current + word) > width) {
            lines.push_back(current);
            current.clear();
        }
        QString piece = word;
        if (current.isEmpty() && breakWords) {
            while (m.Width(piece) > width && piece.size() > 1) {
                // Starting at one character guarantees progress even when a single character is
                // wider than the rectangle. What remains after the last cut stays in piece and can
                // share its line with the following words.
                int fit = 1;
                while (fit < piece.size() && m.Width(piece.left(fit + 1)) <= width)
                    ++fit;
                lines.push_back(piece.left(fit));
                piece = piece.mid(fit);
            }
        }
        current += piece + blanks;
        i = k;
    }
    // Pushed even when empty, so an empty paragraph still yields one line and keeps its height in
    // the layout.
    lines.push_back(current);
    // Blanks at a break are dropped only now, because they were needed for measuring while the
    // line was still growing. Without this, centered and right-aligned lines would be shifted by
    // them.
    for (QString& line : lines)
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    return lines;
}

// Turns the text into the lines to draw, in a fixed order: split into paragraphs, strip the
// prefixes, wrap, then shorten. Wrapping must see the stripped text, or the '&' characters would
// count towards the width.
std::vector<Line> LayOut(const TextMeasure& m, const QString& text, int width, UINT nFormat)
{
    std::vector<QString> paragraphs;
    if (nFormat & DT_SINGLELINE) {
        // Line breaks are removed without a blank in their place, so "a\r\nb" becomes "ab".
        QString one = text;
        one.remove(QLatin1Char('\r'));
        one.remove(QLatin1Char('\n'));
        paragraphs.push_back(one);
    } else {
        QString normal = text;
        // The pair has to be replaced before the single '\r'; the other way round "\r\n" would
        // turn into two breaks and add an empty line.
        normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& p : normal.split(QLatin1Char('\n')))
            paragraphs.push_back(p);
    }
    std::vector<Line> lines;
    for (const QString& paragraph : paragraphs) {
        Line stripped = (nFormat & DT_NOPREFIX) ? Line{paragraph, -1} : StripPrefix(paragraph);
        // The '&' characters are already gone at this point, so this flag suppresses just the
        // underline, whereas DT_NOPREFIX keeps them as ordinary text.
        if ((nFormat & DT_HIDEPREFIX) != 0)
            stripped.prefix = -1;
        if ((nFormat & DT_WORDBREAK) && !(nFormat & DT_SINGLELINE)) {
            int offset = 0;
            for (const QString& piece : BreakWords(m, stripped.text, width, (nFormat & DT_EDITCONTROL) != 0)) {
                Line line{piece, -1};
                // BreakWords returns bare strings, so each piece is searched for again to carry
                // the mnemonic over. "Open &file" has prefix 5; if it wraps, "file" is found at 5
                // and its line gets prefix 0. Searching from offset keeps a repeated word from
                // matching its earlier occurrence.
                const int at = static_cast<int>(stripped.text.indexOf(piece, offset));
                if (stripped.prefix >= 0 && at >= 0 && stripped.prefix >= at && stripped.prefix < at + piece.size())
                    line.prefix = stripped.prefix - at;
                offset = at >= 0 ? at + static_cast<int>(piece.size()) : offset;
                lines.push_back(line);
            }
        } else {
            lines.push_back(stripped);
        }
    }
    if (nFormat & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Line& line : lines) {
            const QString elided = Elide(m, line.text, width, nFormat);
            if (elided != line.text) {
                line.text = elided;
                // The index refers to the uncut text and may now point at a dot or past the end,
                // so the underline is given up.
                line.prefix = -1;
            }
        }
    return lines;
}

// Result in pixels, with 0 meaning that tabs are not expanded. With DT_TABSTOP the size in
// characters comes from bits 8 to 15: a value of 4 there and an average width of 7 give 28. A size
// of 0 is raised to 1.
int TabWidth(const QFontMetrics& metrics, UINT nFormat)
{
    if (!(nFormat & DT_EXPANDTABS))
        return 0;
    const int chars = (nFormat & DT_TABSTOP) ? static_cast<int>((nFormat >> 8) & 0xFF) : 8;
    return std::max(1, chars) * std::max(1, metrics.averageCharWidth());
}

} // namespace

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return 0;
    const QFont font = AfxDCFont(dc);
    // The tab size must be read here, before the second byte of nFormat is cleared below. That
    // byte overlaps flags such as DT_CALCRECT, which has the same bit as a tab size of 4, so those
    // flags have no effect together with DT_TABSTOP.
    const TextMeasure m(font, TabWidth(QFontMetrics(font), nFormat));
    // With DT_TABSTOP the second byte is the tab size, not flags.
    if (nFormat & DT_TABSTOP)
        nFormat &= ~0x0000FF00u;
    const int width = lpRect->right - lpRect->left;
    const std::vector<Line> lines = LayOut(m, ToQString(lpszString, nCount), width, nFormat);
    int lineHeight = m.LineHeight();
    if (nFormat & DT_EXTERNALLEADING)
        lineHeight += std::max(0, m.Metrics().leading());

    // Measures without painting. The incoming width has already been used for wrapping; afterwards
    // right is set to the widest line, so the rectangle can shrink or grow, while left and top
    // stay as they were.
    if (nFormat & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, m.Width(line.text));
        lpRect->right = lpRect->left + widest;
        lpRect->bottom = lpRect->top + lineHeight * static_cast<int>(lines.size());
        return lineHeight * static_cast<int>(lines.size());
    }

    const int height = lpRect->bottom - lpRect->top;
    int count = static_cast<int>(lines.size());
    // An edit control's layout shows whole lines only, but at least one: a height of 50 with lines
    // of 16 draws 3. The inner max guards the division against a line height of 0.
    if ((nFormat & DT_EDITCONTROL) && count > 1)
        count = std::max(1, std::min(count, height / std::max(1, lineHeight)));
    int top = lpRect->top;
    // Vertical alignment applies to single-line text only. A height of 30 and a line of 16 put the
    // text 7 below the top; a line taller than the rectangle starts above it.
    if (nFormat & DT_SINGLELINE) {
        if (nFormat & DT_VCENTER)
            top = lpRect->top + (height - lineHeight) / 2;
        else if (nFormat & DT_BOTTOM)
            top = lpRect->bottom - lineHeight;
    }
    AfxDCPainter p(dc);
    if (p.IsActive()) {
        p->save();
        p.TouchDevice(QRect());
        if (!(nFormat & DT_NOCLIP)) {
            // Intersecting keeps a clip already set on the painter in force; replacing it would
            // let text paint outside it. The surrounding save and restore undo the clip, font and
            // pen.
            p->setClipRect(QRect(lpRect->left, lpRect->top, width, height), Qt::IntersectClip);
            p.Touch(QRect(lpRect->left, lpRect->top, width, height));
        }
        p->setFont(font);
        for (int i = 0; i < count; ++i) {
            const Line& line = lines[static_cast<size_t>(i)];
            // A line wider than the rectangle gives a negative offset below, so centered text
            // overhangs both sides and right-aligned text overhangs the left one.
            const int w = m.Width(line.text);
            int x = lpRect->left;
            if (nFormat & DT_CENTER)
                x += (width - w) / 2;
            else if (nFormat & DT_RIGHT)
                x += width - w;
            const int y = top + i * lineHeight;
            // Filled before the glyphs, and just behind the line's own width, not across the whole
            // rectangle.
            if (dc->state.bkMode == OPAQUE)
                p->fillRect(QRect(x, y, w, lineHeight), AfxColorFromRef(dc->state.bkColor));
            p->setPen(AfxColorFromRef(dc->state.textColor));
            const int baseline = y + m.Metrics().ascent();
            m.Draw(*p, x, baseline, line.text);
            if (line.prefix >= 0 && !(nFormat & DT_HIDEPREFIX)) {
                // Measured through TextMeasure so that tabs before the mnemonic are taken into
                // account, which places the bar under the glyph that Draw put there.
                const int ux = x + m.Width(line.text.left(line.prefix));
                const int uw = m.Metrics().horizontalAdvance(line.text.mid(line.prefix, 1));
                p->fillRect(QRect(ux, baseline + 1, uw, 1), AfxColorFromRef(dc->state.textColor));
            }
            // Glyphs may reach out of their line's box by up to a line's height.
            if (nFormat & DT_NOCLIP)
                p.Touch(QRect(x, y, w, lineHeight), lineHeight);
        }
        p->restore();
    }
    // Computed outside the painter block, so the height is returned even when the painter is not
    // active.
    const int drawn = lineHeight * count;
    // For these alignments the result is the distance from the rectangle's top to the bottom of
    // the text: 7 + 16 = 23 in a centered case with height 30 and line height 16.
    if ((nFormat & DT_SINGLELINE) && (nFormat & (DT_VCENTER | DT_BOTTOM)))
        return top - lpRect->top + drawn;
    return drawn;
}

namespace {

// Where text starts for the alignment flags, relative to the reference point.
QPoint AlignedOrigin(const AfxDCState& state, const QFontMetrics& metrics, int x, int y, int width)
{
    // The flags share bits: TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of
    // TA_BOTTOM. The wider value must therefore be compared in full and first. For x 100 and width
    // 40, centering gives 80 and right alignment 60.
    const UINT align = state.textAlign;
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        y -= metrics.ascent();
    else if (align & TA_BOTTOM)
        y -= metrics.ascent() + metrics.descent();
    return QPoint(x, y);
}

// Shared by the TextOut family. It finds the text's top-left corner, moves the painter's origin
// there and draws in local coordinates, then advances the current position if the alignment asks
// for it.
BOOL DrawLineOfText(AfxDCData* dc, int x, int y, UINT nOptions, LPCRECT lpRect, const QString& text,
                    const TextMeasure& m)
{
    const QFont font = AfxDCFont(dc);
    const QFontMetrics& metrics = m.Metrics();
    const bool updateCP = (dc->state.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the caller's coordinates are ignored and the text starts at the stored
    // position, so successive calls continue one another.
    if (updateCP) {
        x = dc->state.position.x();
        y = dc->state.position.y();
    }
    const int width = m.Width(text);
    const QPoint origin = AlignedOrigin(dc->state, metrics, x, y, width);
    AfxDCPainter p(dc);
    if (p.IsActive()) {
        p->save();
        if (lpRect && (nOptions & ETO_OPAQUE)) {
            // The right and bottom edges of the rectangle are exclusive, while a QRect built from
            // two points includes both, hence the - 1. The fill and the clip come before the
            // transform, so they stay upright when the text is rotated.
            const QRect box(QPoint(lpRect->left, lpRect->top), QPoint(lpRect->right - 1, lpRect->bottom - 1));
            p.Touch(box);
            p->fillRect(box, AfxColorFromRef(dc->state.bkColor));
        }
        if (lpRect && (nOptions & ETO_CLIPPED))
            p->setClipRect(QRect(QPoint(lpRect->left, lpRect->top), QPoint(lpRect->right - 1, lpRect->bottom - 1)),
                           Qt::IntersectClip);
        const AfxGdiObjectData* fontData = AfxGdiLookup(dc->state.font, AfxGdiObjectData::Kind::Font);
        const int escapement = fontData ? fontData->font.lfEscapement : 0;
        // Escapement is in tenths of a degree, counterclockwise, whereas QPainter turns clockwise
        // for positive angles: 900 becomes -90. Translating to (x, y) first makes the reference
        // point the pivot, and the last translate then applies the alignment offset along the
        // rotated axes.
        if (escapement != 0) {
            p->translate(x, y);
            p->rotate(-escapement / 10.0);
            p->translate(origin.x() - x, origin.y() - y);
        } else {
            p->translate(origin);
        }
        const int height = metrics.ascent() + metrics.descent();
        // Glyphs may reach out of the text's box by up to a line's height.
        p.Touch(QRect(0, 0, width, height), height);
        if (dc->state.bkMode == OPAQUE && !text.isEmpty())
            p->fillRect(QRect(0, 0, width, height), AfxColorFromRef(dc->state.bkColor));
        p->setFont(font);
        p->setPen(AfxColorFromRef(dc->state.textColor));
        m.Draw(*p, 0, metrics.ascent(), text);
        p->restore();
    }
    if (updateCP) {
        // TA_CENTER covers all the horizontal bits, so it also serves as the mask. Left-aligned
        // text moves the position to its right end, right-aligned text to its left end, and
        // centered text leaves it alone.
        const UINT horizontal = dc->state.textAlign & TA_CENTER;
        if (horizontal == TA_LEFT)
            dc->state.position.rx() += width;
        else if (horizontal == TA_RIGHT)
            dc->state.position.rx() -= width;
    }
    return TRUE;
}

} // namespace

BOOL CDC::TextOut(int x, int y, LPCTSTR lpszString, int nCount)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpszString)
        return FALSE;
    // A tab width of 0 leaves tabs unexpanded; TabbedTextOut is the variant that honors them.
    return DrawLineOfText(dc, x, y, 0, nullptr, ToQString(lpszString, nCount), TextMeasure(AfxDCFont(dc), 0));
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString, UINT nCount, LPINT)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return FALSE;
    // A null string is accepted here, unlike in TextOut: with ETO_OPAQUE the call then just fills
    // the rectangle.
    const QString text = lpszString ? ToQString(lpszString, static_cast<int>(nCount)) : QString();
    return DrawLineOfText(dc, x, y, nOptions, lpRect, text, TextMeasure(AfxDCFont(dc), 0));
}

CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions,
                         int nTabOrigin)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpszString)
        return CSize();
    std::vector<int> stops;
    for (int i = 0; i < nTabPositions && lpnTabStopPositions; ++i)
        stops.push_back(lpnTabStopPositions[i] - (nTabOrigin - x));
    const QFont font = AfxDCFont(dc);
    // Without stops, tabs fall every eight average characters. With stops the tab width is 0,
    // which lets NextStop treat a single stop as an interval.
    const TextMeasure measure = stops.empty()
                                    ? TextMeasure(font, 8 * std::max(1, QFontMetrics(font).averageCharWidth()))
                                    : TextMeasure(font, 0, stops);
    const QString text = ToQString(lpszString, nCount);
    DrawLineOfText(dc, x, y, 0, nullptr, text, measure);
    return CSize(measure.Width(text), measure.LineHeight());
}

CSize CDC::GetTabbedTextExtent(LPCTSTR lpszString, int nCount, int nTabPositions, LPINT lpnTabStopPositions) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpszString)
        return CSize();
    // There is no tab origin here, so the stops are distances from the start of the text.
    std::vector<int> stops;
    for (int i = 0; i < nTabPositions && lpnTabStopPositions; ++i)
        stops.push_back(lpnTabStopPositions[i]);
    const QFont font = AfxDCFont(dc);
    const TextMeasure m = stops.empty() ? TextMeasure(font, 8 * std::max(1, QFontMetrics(font).averageCharWidth()))
                                        : TextMeasure(font, 0, stops);
    return CSize(m.Width(ToQString(lpszString, nCount)), m.LineHeight());
}

// Tabs are not expanded and '&' counts as an ordinary character. A null string gives width 0 but
// still the full line height.
CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return CSize();
    const QFontMetrics metrics(AfxDCFont(dc));
    return CSize(metrics.horizontalAdvance(ToQString(lpszString, nCount)), metrics.ascent() + metrics.descent());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpMetrics)
        return FALSE;
    const QFont font = AfxDCFont(dc);
    const QFontMetrics metrics(font);
    // Filled in a zeroed local and copied out at the end, so members not set below read as 0.
    TEXTMETRIC tm{};
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    // The part of the height beyond the font's pixel size: a height of 19 for a 16 pixel font
    // gives 3.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - std::max(1, font.pixelSize()));
    tm.tmExternalLeading = std::max(0, metrics.leading());
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    tm.tmWeight = font.weight();
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = dc->dpiX;
    tm.tmDigitizedAspectY = dc->dpiY;
    tm.tmFirstChar = u' ';
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = u' ';
    tm.tmItalic = font.italic() ? 1 : 0;
    tm.tmUnderlined = font.underline() ? 1 : 0;
    tm.tmStruckOut = font.strikeOut() ? 1 : 0;
    // The pitch bit is set for a variable-pitch font, as Windows has it.
    tm.tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | (font.fixedPitch() ? 0 : TMPF_FIXED_PITCH));
    tm.tmCharSet = DEFAULT_CHARSET;
    *lpMetrics = tm;
    return TRUE;
}

// Copies the name stored in the font object, not the family Qt may have substituted. At most
// nCount - 1 characters are copied, so the terminator has room, and the result does not count it.
int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    const AfxGdiObjectData* font = dc ? AfxGdiLookup(dc->state.font, AfxGdiObjectData::Kind::Font) : nullptr;
    if (!font || !lpszFacename || nCount <= 0)
        return 0;
    int n = 0;
    while (n < LF_FACESIZE && font->font.lfFaceName[n] && n < nCount - 1) {
        lpszFacename[n] = font->font.lfFaceName[n];
        ++n;
    }
    lpszFacename[n] = 0;
    return n;
}

int CDC::GetTextFace(CString& rString) const
{
    TCHAR buffer[LF_FACESIZE];
    const int n = GetTextFace(LF_FACESIZE, buffer);
    // The buffer is not written when the lookup fails; passing n, which is then 0, keeps its
    // contents out of the string.
    rString = CString(buffer, n);
    return n;
}

// The functions from here on take a handle, find its CDC and forward to the member, so both forms
// share one implementation. An unknown handle yields the failure value.
int GetTextExtentPoint32(HDC hdc, LPCTSTR lpString, int c, LPSIZE psizl)
{
    CDC* pDC = CDC::FromHandle(hdc);
    if (!pDC || !psizl)
        return FALSE;
    *psizl = pDC->GetTextExtent(lpString, c);
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->GetTextMetrics(lptm) : FALSE;
}

int DrawText(HDC hdc, LPCTSTR lpchText, int cchText, LPRECT lprc, UINT format)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->DrawText(lpchText, cchText, lprc, format) : 0;
}

BOOL TextOut(HDC hdc, int x, int y, LPCTSTR lpString, int c)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->TextOut(x, y, lpString, c) : FALSE;
}
