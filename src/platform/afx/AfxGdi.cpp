// MFC's drawing objects: pens, brushes, fonts, bitmaps, regions and palettes.
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxResource.h"

#include "afx/AfxException.h"
#include "win/WinCountedFailure.h"
#include "win/WinLargeMemory.h"
#include "win/WinSystem.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

using Kind = AfxGdiObjectData::Kind;

// The registries live as long as the process: objects destroyed at exit still let go
// of their handles through them.
std::mutex& RegistryMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The key of an entry is the address of the object it owns, so erasing the entry is what ends a
// handle. Callers hold RegistryMutex() while they use the map.
std::unordered_map<HGDIOBJ, std::unique_ptr<AfxGdiObjectData>>& Registry()
{
    static auto* registry = new std::unordered_map<HGDIOBJ, std::unique_ptr<AfxGdiObjectData>>();
    return *registry;
}

// Takes the object out of the registry under the lock and then unties it from its wrappers outside
// it. An unknown handle is ignored. After this call pointers from AfxGdiLookup to the object are
// dangling.
void FreeObject(HGDIOBJ h)
{
    // Declared outside the locked block, so the object and the temporary wrapper it owns are
    // destroyed after the mutex is released. The mutex is not recursive: a registry lookup made
    // during that destruction would otherwise deadlock.
    std::unique_ptr<AfxGdiObjectData> data;
    {
        std::lock_guard lock(RegistryMutex());
        auto it = Registry().find(h);
        if (it == Registry().end())
            return;
        data = std::move(it->second);
        Registry().erase(it);
    }
    // The image is about to be destroyed, so a context still drawing into it has to finish first.
    if (data->kind == Kind::Bitmap)
        AfxPainterSettle(&data->image);
    // The owning wrapper outlives the object. Its handle is cleared because the address may be
    // reused by a later object, which the wrapper would then take for its own.
    if (data->owner)
        data->owner->m_hObject = nullptr;
    // The temporary wrapper is destroyed together with the data. With its handle null, its
    // destructor's DeleteObject returns at once.
    if (data->temporary)
        data->temporary->m_hObject = nullptr;
}

// Makes an empty wrapper of the class that fits the kind. FromHandle fills in the handle and gives
// the wrapper to the object's data, which owns it from then on.
CGdiObject* NewWrapper(Kind kind)
{
    switch (kind) {
    case Kind::Pen:
        return new CPen;
    case Kind::Brush:
        return new CBrush;
    case Kind::Font:
        return new CFont;
    case Kind::Bitmap:
        return new CBitmap;
    case Kind::Region:
        return new CRgn;
    case Kind::Palette:
        return new CPalette;
    }
    return new CGdiObject;
}

// A negative width becomes 0, and the top byte of the colour is dropped: width -3 with colour
// 0x020000FF is stored as width 0 and 0x000000FF.
std::unique_ptr<AfxGdiObjectData> NewPen(int nStyle, int nWidth, COLORREF cr)
{
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Pen);
    data->pen.lopnStyle = static_cast<UINT>(nStyle);
    data->pen.lopnWidth = POINT{std::max(0, nWidth), 0};
    data->pen.lopnColor = cr & 0x00FFFFFFu;
    return data;
}

// The hatch value matters for BS_HATCHED only. A pattern picture or a system colour index is added
// by the caller afterwards, before the object is registered.
std::unique_ptr<AfxGdiObjectData> NewBrush(UINT nStyle, COLORREF cr, ULONG_PTR hatch)
{
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Brush);
    data->brush = LOGBRUSH{nStyle, cr & 0x00FFFFFFu, hatch};
    return data;
}

// Stops at the first null or after LF_FACESIZE characters, so a name that fills the array without
// a terminator is not read past its end.
QString FaceName(const LOGFONT& lf)
{
    int n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    return QString::fromUtf16(lf.lfFaceName, n);
}

// The array is cleared first and at most LF_FACESIZE - 1 characters are copied, which leaves a
// terminating null: with 32 places, a name of 40 characters keeps its first 31.
void SetFaceName(LOGFONT& lf, const QString& name)
{
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    const int n = std::min<int>(static_cast<int>(name.size()), LF_FACESIZE - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), n, lf.lfFaceName);
}

// Tells the Windows interface faces, compared without regard to case. For these AfxFontFromLogFont
// keeps the application's own family instead of asking Qt for the named one.
bool IsDialogFace(const QString& face)
{
    static const char* const kFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",       "Segoe UI",
                                         "Tahoma",       "System",         "Microsoft Sans Serif"};
    for (const char* f : kFaces)
        if (face.compare(QLatin1String(f), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QFont ApplicationFont()
{
    // The cast gives null both before an application exists and for one without a GUI; a default
    // QFont stands in then.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
}

// The height for a LOGFONT that asks for none. Qt reports a pixel size of -1 for a font set in
// points, which is then converted at the screen's resolution: 9 points at 96 dpi give 9 * 96 / 72
// = 12 pixels.
int DefaultPixelSize()
{
    const QFont font = ApplicationFont();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return std::max(1, qRound(font.pointSizeF() * AfxScreenDpiY() / 72.0));
}

// The LOGFONT is kept as it was given, so GetObject returns the caller's own values and not those
// of the font Qt would choose.
std::unique_ptr<AfxGdiObjectData> NewFont(const LOGFONT& lf)
{
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Font);
    data->font = lf;
    return data;
}

std::unique_ptr<AfxGdiObjectData> StockFont(int nIndex)
{
    QFont font = ApplicationFont();
    if (nIndex == OEM_FIXED_FONT || nIndex == ANSI_FIXED_FONT || nIndex == SYSTEM_FIXED_FONT)
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The Qt font is turned into a LOGFONT, so stock fonts are stored in the same form as created
    // ones and can be read back by GetObject.
    LOGFONT lf = AfxLogFontFromFont(font);
    if (nIndex == SYSTEM_FONT)
        lf.lfWeight = FW_BOLD;
    return NewFont(lf);
}

// Builds the data of one stock object, or null for an index that has none. GetStockObject calls
// this while holding its own mutex, which is not recursive, so nothing in here may ask for another
// stock object.
std::unique_ptr<AfxGdiObjectData> NewStock(int nIndex)
{
    switch (nIndex) {
    case WHITE_BRUSH:
        return NewBrush(BS_SOLID, RGB(255, 255, 255), 0);
    case LTGRAY_BRUSH:
        return NewBrush(BS_SOLID, RGB(192, 192, 192), 0);
    case GRAY_BRUSH:
        return NewBrush(BS_SOLID, RGB(128, 128, 128), 0);
    case DKGRAY_BRUSH:
        return NewBrush(BS_SOLID, RGB(64, 64, 64), 0);
    case BLACK_BRUSH:
    // Shares the values of BLACK_BRUSH but not its handle, since GetStockObject keeps one object
    // per index.
    case DC_BRUSH:
        return NewBrush(BS_SOLID, RGB(0, 0, 0), 0);
    case NULL_BRUSH:
        return NewBrush(BS_NULL, 0, 0);
    case WHITE_PEN:
        return NewPen(PS_SOLID, 0, RGB(255, 255, 255));
    case BLACK_PEN:
    case DC_PEN:
        return NewPen(PS_SOLID, 0, RGB(0, 0, 0));
    case NULL_PEN:
        return NewPen(PS_NULL, 0, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        return StockFont(nIndex);
    case DEFAULT_PALETTE: {
        auto data = std::make_unique<AfxGdiObjectData>(Kind::Palette);
        // The order of these colours is part of the pixel format: StandardColorTable uses the
        // palette as the colour table of 4-bit DIBs, so an entry's position is the pixel value
        // that selects it.
        static const BYTE kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                         {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                         {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                         {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        for (const auto& c : kVga)
            data->palette.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        return data;
    }
    default:
        return nullptr;
    }
}

// The count that AfxFailBitmapsAfter sets and NewBitmap hands to AfxCountedFailureDue. The start
// value -1 stands for no limit.
std::atomic<long long> g_nBitmapsAllowed{-1};

// No bitmap when its pixels cannot be had: QImage then gives a null picture, which no
// painter can draw on.
std::unique_ptr<AfxGdiObjectData> NewBitmap(int nWidth, int nHeight, int nBitsPixel)
{
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Bitmap);
    // When a failure is due the image simply stays null, so a forced failure takes the same way
    // out as a real lack of memory. Sizes of 0 are raised to 1, as an empty QImage would count as
    // a failure too.
    if (!AfxCountedFailureDue(g_nBitmapsAllowed))
        data->image = QImage(std::max(1, nWidth), std::max(1, nHeight), QImage::Format_RGB32);
    if (data->image.isNull())
        return nullptr;
    // QImage leaves new pixels uninitialised.
    data->image.fill(Qt::black);
    // Pixels are held as 32-bit values at either depth. This field records what the bitmap claims
    // to be, and any depth other than 1 is recorded as 32.
    data->bitsPixel = nBitsPixel == 1 ? 1 : 32;
    return data;
}

// A picture is decoded from its registered bytes the first time it is asked for: a start
// registers every picture of the program, and most of them (the tile placeholders, the print
// logo, the symbol strips) are never shown in a run or only much later. A GDI+ picture is
// kept once decoded, as every map view shares the placeholders and the logo; a bitmap handle
// is a copy that a toolbar or an image list cuts up and lets go, so its picture is not kept.
struct BitmapResource
{
    // Kept apart from the image because a picture that fails to decode leaves a null image. The
    // flag still marks it as done, so it is not decoded again.
    bool bDecoded = false;
    QImage image;
};

// Guards BitmapResources() and is held through a decoding, so two threads that ask for the same
// kept picture decode it once.
std::mutex g_bitmapResourcesMutex;

std::map<UINT, BitmapResource>& BitmapResources()
{
    static auto* resources = new std::map<UINT, BitmapResource>();
    return *resources;
}

// Kept with its alpha for GDI+ pictures; the bitmap handles drop it.
QImage DecodedBitmapResource(UINT nIDResource, bool bKeep)
{
    std::lock_guard<std::mutex> lock(g_bitmapResourcesMutex);
    auto it = BitmapResources().find(nIDResource);
    // An id that was not registered gives a null image.
    if (it == BitmapResources().end())
        return QImage();
    BitmapResource& resource = it->second;
    // A picture kept by an earlier call is used whatever bKeep says now, so bitmap handles profit
    // from it too.
    if (resource.bDecoded)
        return resource.image;
    HRSRC hInfo = FindResource(nullptr, MAKEINTRESOURCE(nIDResource), RT_BITMAP);
    const auto* pBytes = static_cast<const uchar*>(LockResource(LoadResource(nullptr, hInfo)));
    QImage image;
    // Bytes that cannot be decoded leave the image null, which is also what callers get. Pictures
    // that can are brought to a 32-bit format, with alpha only if they have an alpha channel.
    if (pBytes && image.loadFromData(pBytes, static_cast<int>(SizeofResource(nullptr, hInfo))))
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Without bKeep nothing is recorded, and the next call decodes the bytes again.
    if (bKeep) {
        resource.image = image;
        resource.bDecoded = true;
    }
    return image;
}

// Gives the region type that the CRgn methods return. One rectangle is simple; a region of two or
// more is complex.
int RegionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Win32 rectangles exclude their right and bottom edges, while a QRect built from two points
// includes them, hence the - 1. The corners may come in any order: (10, 20, 0, 0) gives the points
// (0, 0) and (9, 19), which is 10 by 20. Equal coordinates give an empty QRect.
QRect QRectFromRect(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

// Bytes in a DIB row, rounded up to 32 bits. Five pixels of 24 bits are 120 bits: (120 + 31) / 32
// = 4 words, so 16 bytes.
int Stride(int nWidth, int nBits)
{
    return ((nWidth * nBits + 31) / 32) * 4;
}

// Colour tables of the depths a DIB may have without its own.
std::vector<QRgb> StandardColorTable(int nBits)
{
    // Stays empty for 24 and 32 bits, where pixels hold their colour directly.
    std::vector<QRgb> table;
    if (nBits == 1) {
        // Black must come first: GetDIBits sets a bit for any index other than 0, and a set bit
        // means white.
        table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (nBits == 4) {
        HGDIOBJ hPal = GetStockObject(DEFAULT_PALETTE);
        for (const PALETTEENTRY& e : AfxGdiLookup(hPal)->palette)
            table.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
    } else if (nBits == 8) {
        // A cube of six levels per channel, 51 apart, gives 216 entries, with colour (r, g, b) at
        // index r * 36 + g * 6 + b.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    table.push_back(qRgb(r * 51, g * 51, b * 51));
        // Forty greys fill the places 216 to 255. They run from 0 at i = 0 through 6 at i = 1 (255
        // / 39 rounded down) to 255 at i = 39.
        for (int i = 0; i < 40; ++i) {
            const int v = (i * 255) / 39;
            table.push_back(qRgb(v, v, v));
        }
    }
    return table;
}

// Searches the whole table for the smallest squared distance. On a tie the lower index wins, and
// an empty table gives 0. Grey 128 against black and white is 3 * 128 * 128 = 49152 from black and
// 3 * 127 * 127 = 48387 from white, so it becomes index 1.
int NearestIndex(const std::vector<QRgb>& table, QRgb rgb)
{
    int best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
        const int dr = qRed(table[i]) - qRed(rgb);
        const int dg = qGreen(table[i]) - qGreen(rgb);
        const int db = qBlue(table[i]) - qBlue(rgb);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

// --- registry -------------------------------------------------------------------------

HGDIOBJ AfxGdiNewObject(std::unique_ptr<AfxGdiObjectData> data)
{
    // Makers return null data when they fail, and this turns it into a null handle without a check
    // at the caller.
    if (!data)
        return nullptr;
    // Read before the move below, which empties the pointer.
    HGDIOBJ h = data.get();
    std::lock_guard lock(RegistryMutex());
    Registry().emplace(h, std::move(data));
    return h;
}

// A handle is searched for and not dereferenced, so a stale or foreign one gives null. The mutex
// covers the search alone: the returned pointer stays valid only until the object is freed.
AfxGdiObjectData* AfxGdiLookup(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(h);
    return it == Registry().end() ? nullptr : it->second.get();
}

AfxGdiObjectData* AfxGdiLookup(HGDIOBJ h, Kind kind)
{
    AfxGdiObjectData* data = AfxGdiLookup(h);
    // A handle of another kind is treated like an unknown one, so callers may use the fields of
    // the kind they asked for without a further check.
    if (!data || data->kind != kind)
        return nullptr;
    // Whoever asks for a bitmap reads or changes its pixels: a context drawing into them
    // finishes first.
    if (kind == Kind::Bitmap)
        AfxPainterSettle(&data->image);
    return data;
}

// Counts one more use of the object as a selected one. While the count is above 0, DeleteObject
// only marks the object; each call needs its AfxGdiReleaseSelection.
void AfxGdiAddSelection(HGDIOBJ h)
{
    if (AfxGdiObjectData* data = AfxGdiLookup(h))
        ++data->selections;
}

void AfxGdiReleaseSelection(HGDIOBJ h)
{
    AfxGdiObjectData* data = AfxGdiLookup(h);
    if (!data)
        return;
    // Carries out a deletion that DeleteObject put off. With one selection and a pending delete,
    // the count goes from 1 to 0 and the object is freed here, so neither data nor h may be used
    // after this.
    if (--data->selections <= 0 && data->deletePending)
        FreeObject(h);
}

// --- conversions ----------------------------------------------------------------------

QColor AfxColorFromRef(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

COLORREF AfxColorToRef(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

int AfxScreenDpiX()
{
    // Without a GUI application there is no screen to ask, and 96 dpi is assumed below.
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

int AfxScreenDpiY()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

// Starts from the application's font and changes only what the LOGFONT settles, so an empty face
// or one of the dialog faces keeps the application's family.
QFont AfxFontFromLogFont(const LOGFONT& lf)
{
    QFont font = ApplicationFont();
    const QString face = FaceName(lf);
    if (!face.isEmpty() && !IsDialogFace(face))
        font.setFamily(face);
    // The low two bits of the field hold the pitch and the high four the family. Either one can
    // ask for a fixed-width font.
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) {
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    }
    // A negative height is the character height without internal leading, which is what Qt takes
    // as the pixel size.
    if (lf.lfHeight < 0) {
        font.setPixelSize(-lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        // A positive height is the whole cell: ascent plus descent.
        font.setPixelSize(lf.lfHeight);
        // The font is measured at the asked height first, and the size is then scaled so that the
        // cell has that height. For height 20 and a measured cell of 24, (400 + 12) / 24 gives 17;
        // adding half the cell rounds to the nearest pixel.
        const QFontMetrics metrics(font);
        const int cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            font.setPixelSize(std::max(1, (lf.lfHeight * lf.lfHeight + cell / 2) / cell));
    } else {
        font.setPixelSize(DefaultPixelSize());
    }
    // A weight of 0 leaves the choice open and becomes normal. Others are held between 100 and 900
    // and passed on unchanged, as Qt's weights use the same scale.
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Qt kerns by default, whereas GDI's plain text output does not.
    font.setKerning(false);
    if (lf.lfQuality == 3)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

LOGFONT AfxLogFontFromFont(const QFont& font)
{
    LOGFONT lf{};
    // The height is written as a negative number, so AfxFontFromLogFont takes it back as a pixel
    // size without measuring a cell. A font of 9 points at 96 dpi gives -12.
    if (font.pixelSize() > 0)
        lf.lfHeight = -font.pixelSize();
    else
        lf.lfHeight = -std::max(1, qRound(font.pointSizeF() * AfxScreenDpiY() / 72.0));
    lf.lfWeight = font.weight();
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = font.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
    // QFontInfo names the family that is really used, which can differ from the one the QFont
    // asked for.
    SetFaceName(lf, QFontInfo(font).family());
    return lf;
}

// Turns the stored brush into one Qt can paint with. No brush data and BS_NULL both give a brush
// that paints nothing.
QBrush AfxQBrush(const AfxGdiObjectData* brush)
{
    if (!brush || brush->brush.lbStyle == BS_NULL)
        return QBrush(Qt::NoBrush);
    if (brush->brush.lbStyle == BS_PATTERN)
        return QBrush(brush->pattern);
    // A system colour is looked up at every conversion, so the brush follows a change of the
    // system colours. The colour stored at its creation is not used then.
    const QColor color =
        AfxColorFromRef(brush->sysColorIndex >= 0 ? GetSysColor(brush->sysColorIndex) : brush->brush.lbColor);
    if (brush->brush.lbStyle == BS_HATCHED) {
        static const Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch number is an index into the table, whose order is that of the HS_ constants
        // from 0 to 5. The cap keeps a larger number inside the six entries.
        const ULONG_PTR hatch = std::min<ULONG_PTR>(brush->brush.lbHatch, 5);
        return QBrush(color, kHatches[hatch]);
    }
    return QBrush(color);
}

// There is no threshold: a pixel exactly equal to crWhite turns white and any other turns black,
// light greys included. Alpha is left out of the comparison. The image must have 32-bit pixels, as
// its lines are read as QRgb.
void AfxMakeMonochrome(QImage& image, COLORREF crWhite)
{
    const QRgb white = AfxColorFromRef(crWhite).rgb() & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] & 0x00FFFFFFu) == white ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

// --- Win32 free functions ---------------------------------------------------------------

HGDIOBJ GetStockObject(int i)
{
    // One slot per index, filled at the first request, so repeated calls return the same handle.
    // DC_PEN is the highest index accepted.
    static std::array<HGDIOBJ, DC_PEN + 1> stock{};
    static std::mutex mutex;
    if (i < 0 || i > DC_PEN)
        return nullptr;
    std::lock_guard lock(mutex);
    if (!stock[i]) {
        std::unique_ptr<AfxGdiObjectData> data = NewStock(i);
        // An index without a stock object leaves its slot empty.
        if (!data)
            return nullptr;
        // Set before the object gets a handle, so DeleteObject refuses it from the start.
        data->stock = true;
        stock[i] = AfxGdiNewObject(std::move(data));
    }
    return stock[i];
}

// Fails for unknown handles and stock objects.
BOOL DeleteObject(HGDIOBJ hObject)
{
    AfxGdiObjectData* data = AfxGdiLookup(hObject);
    if (!data || data->stock)
        return FALSE;
    // A selected object is still in use. It is only marked, which counts as success, and the last
    // AfxGdiReleaseSelection frees it.
    if (data->selections > 0) {
        data->deletePending = true;
        return TRUE;
    }
    FreeObject(hObject);
    return TRUE;
}

int GetObject(HANDLE h, int c, LPVOID pv)
{
    const AfxGdiObjectData* data = AfxGdiLookup(h);
    if (!data)
        return 0;
    // With a null buffer the answer is the size needed. Otherwise at most c bytes are copied and
    // their number is returned, so a short buffer gets the start of the structure, and a count of
    // 0 or less gets nothing.
    auto copyOut = [&](const void* src, int size) {
        if (!pv)
            return size;
        const int n = std::min(c, size);
        if (n <= 0)
            return 0;
        std::memcpy(pv, src, static_cast<size_t>(n));
        return n;
    };
    switch (data->kind) {
    case Kind::Pen:
        return copyOut(&data->pen, sizeof(LOGPEN));
    case Kind::Brush: {
        // A copy, so the current system colour can be reported without changing the stored brush.
        LOGBRUSH lb = data->brush;
        if (data->sysColorIndex >= 0)
            lb.lbColor = GetSysColor(data->sysColorIndex);
        return copyOut(&lb, sizeof(LOGBRUSH));
    }
    case Kind::Font:
        return copyOut(&data->font, sizeof(LOGFONT));
    case Kind::Bitmap: {
        BITMAP bm{};
        bm.bmWidth = data->image.width();
        bm.bmHeight = data->image.height();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(data->bitsPixel);
        // Rows are described as padded to 16 bits, the layout in which CreateBitmap reads
        // monochrome data: 17 pixels need (17 + 15) / 16 = 2 words, so 4 bytes.
        bm.bmWidthBytes = data->bitsPixel == 1 ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
        if (data->dib)
            AfxDibDescribe(*data, bm);
        return copyOut(&bm, sizeof(BITMAP));
    }
    case Kind::Palette: {
        // For a palette only the number of entries is given; the entries come from
        // GetPaletteEntries.
        const WORD count = static_cast<WORD>(data->palette.size());
        return copyOut(&count, sizeof(WORD));
    }
    case Kind::Region:
        return 0;
    }
    return 0;
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    // Only the style bits are compared, so other flags in iStyle do not make the call fail.
    if ((iStyle & PS_STYLE_MASK) > PS_INSIDEFRAME)
        return nullptr;
    return static_cast<HPEN>(AfxGdiNewObject(NewPen(iStyle, cWidth, color)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return static_cast<HBRUSH>(AfxGdiNewObject(NewBrush(BS_SOLID, color, 0)));
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color)
{
    // The hatch styles are consecutive numbers, so a range check is enough. Beyond them there
    // would be no Qt pattern in AfxQBrush.
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS)
        return nullptr;
    return static_cast<HBRUSH>(AfxGdiNewObject(NewBrush(BS_HATCHED, color, static_cast<ULONG_PTR>(iHatch))));
}

HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    if (!lplf)
        return nullptr;
    return static_cast<HFONT>(AfxGdiNewObject(NewFont(*lplf)));
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1)
        return nullptr;
    // Bitmaps exist at two depths here: 1 stays 1, and others, such as 16, become 32. A width or
    // height of 0 gives a monochrome bitmap, which NewBitmap makes at least one pixel wide and
    // high.
    const int bits = nBitCount == 1 || nWidth == 0 || nHeight == 0 ? 1 : 32;
    auto data = NewBitmap(nWidth, nHeight, bits);
    if (!data)
        return nullptr;
    // Without initial bits the bitmap stays black, as NewBitmap filled it.
    if (lpBits && nWidth > 0 && nHeight > 0) {
        const auto* src = static_cast<const BYTE*>(lpBits);
        if (bits == 1) {
            // Rows of a monochrome bitmap are padded to 16 bits; a set bit is white.
            const int stride = ((nWidth + 15) / 16) * 2;
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x) {
                    // The leftmost pixel is the highest bit of its byte: x = 9 is bit 6 of the
                    // second byte.
                    const bool white = (src[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    data->image.setPixel(x, y, white ? 0xFFFFFFFFu : 0xFF000000u);
                }
        } else if (nBitCount == 32 || nBitCount == 24) {
            const int bytes = static_cast<int>(nBitCount / 8);
            // Rows are padded to 16 bits here, not to 32 as in a DIB: three pixels of 24 bits take
            // 9 bytes and are padded to 10.
            const int stride = ((nWidth * bytes + 1) / 2) * 2;
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x) {
                    const BYTE* p = src + y * stride + x * bytes;
                    // The source holds blue, green, red. A fourth byte at 32 bits is ignored, and
                    // the pixel is stored opaque.
                    data->image.setPixel(x, y, qRgb(p[2], p[1], p[0]));
                }
        } else {
            // Initial bits at another depth are refused, although the same depth without bits
            // gives a blank bitmap. No handle exists yet, so the data is freed on return.
            return nullptr;
        }
    }
    return static_cast<HBITMAP>(AfxGdiNewObject(std::move(data)));
}

HPALETTE CreatePalette(const LOGPALETTE* plpal)
{
    if (!plpal || plpal->palVersion != 0x300 || plpal->palNumEntries == 0)
        return nullptr;
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Palette);
    // palPalEntry is declared with one element but is followed by palNumEntries of them in the
    // caller's memory. They are copied, so that memory may go afterwards.
    data->palette.assign(plpal->palPalEntry, plpal->palPalEntry + plpal->palNumEntries);
    return static_cast<HPALETTE>(AfxGdiNewObject(std::move(data)));
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2)
{
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Region);
    // Equal coordinates give an empty region, which still gets a valid handle.
    data->region = QRegion(QRectFromRect(x1, y1, x2, y2));
    return static_cast<HRGN>(AfxGdiNewObject(std::move(data)));
}

void AfxFailBitmapsAfter(long long nAllowed)
{
    // The count applies to bitmaps made by NewBitmap. Those made from a ready picture by
    // AfxBitmapFromImage, loaded resources among them, do not use it up.
    g_nBitmapsAllowed.store(nAllowed < 0 ? -1 : nAllowed);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    if (cx < 0 || cy < 0)
        return nullptr;
    int bits = 32;
    // The bitmap takes its depth from the context: monochrome for a monochrome one, 32 bits
    // otherwise. As in CreateBitmap, an empty size gives a monochrome bitmap.
    if (AfxDCIsMonochrome(AfxDCLookup(hdc)))
        bits = 1;
    if (cx == 0 || cy == 0)
        bits = 1;
    return static_cast<HBITMAP>(AfxGdiNewObject(NewBitmap(cx, cy, bits)));
}

// Works in three ways. A bit count of 0 only fills in the header; a format without a buffer fills
// in the header and the colour table; with a buffer the scan lines are converted as well. Returns
// the number of lines, or 0 on failure.
int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, LPBITMAPINFO lpbmi, UINT usage)
{
    AfxGdiObjectData* data = AfxGdiLookup(hbm, Kind::Bitmap);
    if (!data || !lpbmi || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS)
        return 0;
    if (data->dib)
        AfxDibSyncIn(*data);
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    const QImage& image = data->image;
    if (header.biBitCount == 0) {
        header.biWidth = image.width();
        header.biHeight = image.height();
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(data->bitsPixel);
        header.biCompression = BI_RGB;
        // A monochrome bitmap of 10 by 4 needs 4 bytes per row and so 16 in all; at 32 bits it
        // would be 40 per row and 160.
        header.biSizeImage = static_cast<DWORD>(Stride(image.width(), header.biBitCount) * image.height());
        return image.height();
    }
    const int bits = header.biBitCount;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || header.biCompression != BI_RGB)
        return 0;
    // The caller's width is replaced by the bitmap's, as nothing is scaled. The buffer must have
    // rows of that width, padded to 32 bits.
    header.biWidth = image.width();
    // A height given by the caller is kept, because its sign chooses the row order below: positive
    // is bottom-up, negative top-down. Zero becomes the bitmap's height and so bottom-up.
    if (header.biHeight == 0)
        header.biHeight = image.height();
    header.biPlanes = 1;
    const int stride = Stride(image.width(), bits);
    header.biSizeImage = static_cast<DWORD>(stride * image.height());
    const std::vector<QRgb> table = StandardColorTable(bits);
    // Writes 2, 16 or 256 entries at the depths of 1, 4 and 8 bits. The caller must have that much
    // room behind the header, as BITMAPINFO itself declares one entry.
    for (size_t i = 0; i < table.size(); ++i)
        lpbmi->bmiColors[i] = RGBQUAD{static_cast<BYTE>(qBlue(table[i])), static_cast<BYTE>(qGreen(table[i])),
                                      static_cast<BYTE>(qRed(table[i])), 0};
    if (!lpvBits)
        return image.height();

    const bool bottomUp = header.biHeight > 0;
    const UINT height = static_cast<UINT>(image.height());
    if (start >= height)
        return 0;
    // The remaining lines are found by subtraction, which the check above keeps from going below
    // 0; adding start and cLines could overflow. Ten lines from start 8 leave 2, even if 5 are
    // asked for.
    const UINT lines = std::min(cLines, height - start);
    auto* out = static_cast<BYTE*>(lpvBits);
    for (UINT row = 0; row < lines; ++row) {
        // Row 0 of the buffer is scan line `start` counted from the bottom (bottom-up DIBs).
        const int dibLine = static_cast<int>(start + row);
        const int y = bottomUp ? image.height() - 1 - dibLine : dibLine;
        BYTE* dst = out + static_cast<size_t>(row) * stride;
        // The 4-bit and 1-bit cases below only add bits to a byte, so it has to start at zero.
        // This also clears the row's padding and the fourth byte of 32-bit pixels.
        std::memset(dst, 0, static_cast<size_t>(stride));
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = src[x];
            switch (bits) {
            case 32:
                dst[x * 4] = static_cast<BYTE>(qBlue(px));
                dst[x * 4 + 1] = static_cast<BYTE>(qGreen(px));
                dst[x * 4 + 2] = static_cast<BYTE>(qRed(px));
                break;
            case 24:
                dst[x * 3] = static_cast<BYTE>(qBlue(px));
                dst[x * 3 + 1] = static_cast<BYTE>(qGreen(px));
                dst[x * 3 + 2] = static_cast<BYTE>(qRed(px));
                break;
            case 8:
                dst[x] = static_cast<BYTE>(NearestIndex(table, px));
                break;
            case 4:
                // Two pixels share a byte, the even one in the high half.
                dst[x / 2] |= static_cast<BYTE>(NearestIndex(table, px) << (x % 2 ? 0 : 4));
                break;
            case 1:
                // In the two-colour table index 1 is white, so a set bit is a pixel nearer to
                // white. The leftmost pixel is the highest bit.
                if (NearestIndex(table, px))
                    dst[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                break;
            }
        }
    }
    return static_cast<int>(lines);
}

// Decodes an uncompressed DIB into a 32-bit image with the top row first. The result is a null
// image when the format is not handled, a side is longer than 32767 pixels or the bits are too few
// for the stated size.
QImage AfxImageFromDib(const BITMAPINFOHEADER& header, const RGBQUAD* colors, size_t nColors, const BYTE* bits,
                       size_t nBitsSize)
{
    const int bitCount = header.biBitCount;
    if (header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32))
        return QImage();
    const int64_t width = header.biWidth;
    // Widened to 64 bits before the sign is changed, since the smallest 32-bit number has no
    // positive counterpart.
    const int64_t height = header.biHeight < 0 ? -static_cast<int64_t>(header.biHeight) : header.biHeight;
    // This limit also keeps the int arithmetic in Stride from overflowing: 32767 pixels of 32 bits
    // are about a million bits.
    if (width > 32767 || height > 32767)
        return QImage();
    const int stride = Stride(static_cast<int>(width), bitCount);
    // Each row must be present in full, padding included: 3 by 2 pixels of 24 bits need two rows
    // of 12 bytes, so 24.
    if (static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > nBitsSize)
        return QImage();
    std::vector<QRgb> table;
    if (bitCount <= 8) {
        // The standard table is the base, and the caller's colours replace its first entries. A
        // table that is too short leaves the standard colours in the rest, and colours beyond the
        // depth's range are ignored.
        table = StandardColorTable(bitCount);
        for (size_t i = 0; i < nColors && i < table.size(); ++i)
            table[i] = qRgb(colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue);
    }
    // If the pixels cannot be had, the image is null with a height of 0, so the loop does not run
    // and the null image is returned.
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // A positive height means that the last row of the image is stored first.
        const int row = header.biHeight > 0 ? image.height() - 1 - y : y;
        const BYTE* src = bits + static_cast<size_t>(row) * stride;
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            switch (bitCount) {
            case 32:
            case 24: {
                const BYTE* p = src + x * (bitCount / 8);
                dst[x] = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 8:
                dst[x] = table[src[x] % table.size()];
                break;
            case 4:
                dst[x] = table[((src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F) % table.size()];
                break;
            case 1:
                dst[x] = table[(src[x / 8] >> (7 - x % 8)) & 1];
                break;
            }
        }
    }
    return image;
}

HBITMAP AfxBitmapFromImage(const QImage& image)
{
    if (image.isNull())
        return nullptr;
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Bitmap);
    // The conversion drops any alpha channel, and the caller's image is left as it was.
    data->image = image.convertToFormat(QImage::Format_RGB32);
    return static_cast<HBITMAP>(AfxGdiNewObject(std::move(data)));
}

// The size of the new bitmap comes from pbmih and the pixels from pbmi. Without CBM_INIT, or
// without bits or pbmi, the bitmap is returned blank.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits, const BITMAPINFO* pbmi,
                       UINT iUsage)
{
    if (!pbmih || pbmih->biWidth <= 0 || pbmih->biHeight == 0 || iUsage != DIB_RGB_COLORS)
        return nullptr;
    const int height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    HBITMAP hBitmap = CreateCompatibleBitmap(hdc ? hdc : nullptr, pbmih->biWidth, height);
    if (!(flInit & CBM_INIT) || !pjBits || !pbmi)
        return hBitmap;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    size_t nColors = 0;
    // A used count of 0 stands for the full table of the depth, 256 colours at 8 bits.
    if (header.biBitCount <= 8)
        nColors = header.biClrUsed ? header.biClrUsed : (size_t{1} << header.biBitCount);
    // The length passed on is reckoned with the height in pbmih. If pbmi states more rows than
    // that, AfxImageFromDib finds the bits too few and the call fails.
    const size_t stride = static_cast<size_t>(Stride(header.biWidth, header.biBitCount));
    const QImage image = AfxImageFromDib(header, pbmi->bmiColors, nColors, static_cast<const BYTE*>(pjBits),
                                         stride * static_cast<size_t>(height));
    AfxGdiObjectData* data = AfxGdiLookup(hBitmap, Kind::Bitmap);
    // Also covers a bitmap that could not be made: the lookup of its null handle gives null, and
    // deleting it does nothing.
    if (image.isNull() || !data) {
        DeleteObject(hBitmap);
        return nullptr;
    }
    data->image = image;
    // The depth was fixed by the context, so for a monochrome one the colours are reduced: pure
    // white stays white and the rest turns black.
    if (data->bitsPixel == 1)
        AfxMakeMonochrome(data->image, RGB(255, 255, 255));
    return hBitmap;
}

// --- CGdiObject and its kinds ------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)

CGdiObject::~CGdiObject()
{
    // Frees the object only if this wrapper owns it. A temporary wrapper from FromHandle merely
    // lets go.
    DeleteObject();
}

// Returns the wrapper that owns the handle, or else a temporary one that is made once and reused.
// The temporary belongs to the object's data: callers must not delete it, and it goes when the
// object is freed.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject)
{
    AfxGdiObjectData* data = AfxGdiLookup(hObject);
    if (!data)
        return nullptr;
    if (data->owner)
        return data->owner;
    if (!data->temporary) {
        data->temporary.reset(NewWrapper(data->kind));
        data->temporary->m_hObject = hObject;
    }
    return data->temporary.get();
}

// Makes this wrapper the owner, after letting go of what it held. The Create methods pass their
// new handle straight in: a null one from a failed creation gives FALSE and leaves the current
// object in place.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    AfxGdiObjectData* data = AfxGdiLookup(hObject);
    if (!data)
        return FALSE;
    DeleteObject();
    data->owner = this;
    m_hObject = hObject;
    return TRUE;
}

// Hands the handle back without freeing it. From then on no wrapper deletes the object, so the
// caller has to.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    if (AfxGdiObjectData* data = AfxGdiLookup(h); data && data->owner == this)
        data->owner = nullptr;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    AfxGdiObjectData* data = AfxGdiLookup(m_hObject);
    // The handle is borrowed or already freed, so it is only forgotten.
    if (!data || data->owner != this) {
        m_hObject = nullptr;
        return FALSE;
    }
    // Cut before the deletion, which may be put off while the object is selected: the data can
    // then outlive this wrapper and must not point back to it.
    data->owner = nullptr;
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    // For a stock object this gives FALSE and the object lives on, but the wrapper has already let
    // go of it.
    return ::DeleteObject(h);
}

// The wrapper is tied to the shared stock handle like an owner. Its destructor cannot free it,
// because ::DeleteObject refuses stock objects.
BOOL CGdiObject::CreateStockObject(int nIndex)
{
    HGDIOBJ h = GetStockObject(nIndex);
    return h ? Attach(h) : FALSE;
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return ::GetObject(m_hObject, nCount, lpObject);
}

// Gives 0 for a wrapper without a live object.
UINT CGdiObject::GetObjectType() const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject);
    if (!data)
        return 0;
    switch (data->kind) {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::Palette:
        return OBJ_PAL;
    }
    return 0;
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
    // A constructor has no return value to report a failure with, so a style that ::CreatePen
    // refuses ends in a resource exception.
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePenIndirect(const LOGPEN* lpLogPen)
{
    // Only the x part of the width is used, as in a pen's stored data.
    return lpLogPen ? CreatePen(static_cast<int>(lpLogPen->lopnStyle), lpLogPen->lopnWidth.x, lpLogPen->lopnColor)
                    : FALSE;
}

CBrush::CBrush(COLORREF crColor)
{
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}

CBrush::CBrush(int nIndex, COLORREF crColor)
{
    if (!CreateHatchBrush(nIndex, crColor))
        AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    return Attach(::CreateSolidBrush(crColor));
}

BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor)
{
    return Attach(::CreateHatchBrush(nIndex, crColor));
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap)
{
    // The lookup by kind makes a context that is drawing into the bitmap finish first, so the copy
    // below has its output.
    const AfxGdiObjectData* bitmap = pBitmap ? AfxGdiLookup(pBitmap->m_hObject, Kind::Bitmap) : nullptr;
    if (!bitmap)
        return FALSE;
    auto data = NewBrush(BS_PATTERN, 0, 0);
    // A deep copy: the bitmap may be changed or deleted afterwards without affecting the brush.
    data->pattern = bitmap->image.copy();
    return Attach(AfxGdiNewObject(std::move(data)));
}

BOOL CBrush::CreateSysColorBrush(int nIndex)
{
    auto data = NewBrush(BS_SOLID, GetSysColor(nIndex), 0);
    // This index, and not the colour above, decides what is painted: AfxQBrush and GetObject look
    // the system colour up again.
    data->sysColorIndex = nIndex;
    return Attach(AfxGdiNewObject(std::move(data)));
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush)
{
    if (!lpLogBrush)
        return FALSE;
    switch (lpLogBrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lpLogBrush->lbColor);
    case BS_NULL:
        return Attach(AfxGdiNewObject(NewBrush(BS_NULL, 0, 0)));
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(lpLogBrush->lbHatch), lpLogBrush->lbColor);
    // Pattern styles are refused here; CreatePatternBrush makes those from a bitmap.
    default:
        return FALSE;
    }
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    return Attach(::CreateFontIndirect(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfEscapement = nEscapement;
    lf.lfOrientation = nOrientation;
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    lf.lfUnderline = bUnderline;
    lf.lfStrikeOut = cStrikeOut;
    lf.lfCharSet = nCharSet;
    lf.lfOutPrecision = nOutPrecision;
    lf.lfClipPrecision = nClipPrecision;
    lf.lfQuality = nQuality;
    lf.lfPitchAndFamily = nPitchAndFamily;
    // Without a face name the field stays empty, and AfxFontFromLogFont then keeps the
    // application's family. A name that is too long is cut.
    if (lpszFacename)
        SetFaceName(lf, QString::fromUtf16(lpszFacename));
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Still in tenths of a point; CreatePointFontIndirect makes pixels of it.
    lf.lfHeight = nPointSize;
    if (lpszFaceName)
        SetFaceName(lf, QString::fromUtf16(lpszFaceName));
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    if (!lpLogFont)
        return FALSE;
    // Works on a copy, so the caller's LOGFONT keeps its height in tenths of a point.
    LOGFONT lf = *lpLogFont;
    const int dpi = pDC && pDC->m_hDC ? pDC->GetDeviceCaps(LOGPIXELSY) : AfxScreenDpiY();
    // lfHeight holds tenths of a point here.
    lf.lfHeight = -std::abs(MulDiv(lf.lfHeight, dpi, 720));
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap)
{
    return lpBitmap ? CreateBitmap(lpBitmap->bmWidth, lpBitmap->bmHeight, lpBitmap->bmPlanes, lpBitmap->bmBitsPixel,
                                   lpBitmap->bmBits)
                    : FALSE;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    return Attach(AfxLoadBitmapResource(nIDResource));
}

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    // Resources are registered by number, so a name given as text cannot be found.
    if (!IS_INTRESOURCE(lpszResourceName))
        return FALSE;
    return LoadBitmap(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszResourceName)));
}

// Copies the picture's own 32-bit rows, top row first, for a monochrome bitmap too. The smaller of
// dwCount and the picture's size is copied and returned.
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Bitmap);
    if (!data || !lpBits)
        return 0;
    const size_t size = data->image.sizeInBytes();
    const size_t n = std::min<size_t>(dwCount, size);
    std::memcpy(lpBits, data->image.constBits(), n);
    return static_cast<DWORD>(n);
}

// Takes bytes in the layout GetBitmapBits gives. Fewer bytes than the picture holds replace only
// its beginning.
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits)
{
    AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Bitmap);
    if (!data || !lpBits)
        return 0;
    const size_t n = std::min<size_t>(dwCount, data->image.sizeInBytes());
    std::memcpy(data->image.bits(), lpBits, n);
    // Format_RGB32 expects the top byte of a pixel to be 0xFF, whereas the caller's bytes may hold
    // anything there.
    for (int y = 0; y < data->image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(data->image.scanLine(y));
        for (int x = 0; x < data->image.width(); ++x)
            line[x] |= 0xFF000000u;
    }
    // Brings a monochrome bitmap back to pure black and white, whatever colours were copied in.
    if (data->bitsPixel == 1)
        AfxMakeMonochrome(data->image, RGB(255, 255, 255));
    return static_cast<DWORD>(n);
}

CSize CBitmap::GetBitmapDimension() const
{
    return CSize(0, 0);
}

BOOL AfxRegisterBitmapResource(UINT nIDResource, const BYTE* pData, size_t nSize)
{
    if (!pData || nSize == 0)
        return FALSE;
    // Only the header is read here; the whole picture is decoded on first use.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(nSize));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A picture whose header is sound but whose pixels are damaged is accepted here, and shows
    // itself as a null image on first use.
    if (!reader.canRead() || !reader.size().isValid())
        return FALSE;
    // Held over both steps, so no decoding runs between the change of the bytes and the reset of
    // the entry.
    std::lock_guard<std::mutex> lock(g_bitmapResourcesMutex);
    AfxRegisterRawResource(RT_BITMAP, nIDResource, pData, nSize);
    // A fresh entry drops a picture decoded earlier under the same id, so registering an id again
    // takes effect.
    BitmapResources()[nIDResource] = BitmapResource();
    return TRUE;
}

QImage AfxBitmapResourceImage(UINT nIDResource)
{
    return DecodedBitmapResource(nIDResource, true);
}

HBITMAP AfxLoadBitmapResource(UINT nIDResource)
{
    // The picture is not kept, and each successful call makes a new bitmap that the caller owns.
    const QImage image = DecodedBitmapResource(nIDResource, false);
    return image.isNull() ? nullptr : AfxBitmapFromImage(image);
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect)
{
    return lpRect ? CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom) : FALSE;
}

BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Region);
    // The ellipse that fits in the rectangle, with its corners in any order.
    data->region = QRegion(QRectFromRect(x1, y1, x2, y2), QRegion::Ellipse);
    return Attach(AfxGdiNewObject(std::move(data)));
}

BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect)
{
    return lpRect ? CreateEllipticRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom) : FALSE;
}

BOOL CRgn::CreatePolygonRgn(const POINT* lpPoints, int nCount, int nMode)
{
    if (!lpPoints || nCount < 2)
        return FALSE;
    QPolygon polygon;
    for (int i = 0; i < nCount; ++i)
        polygon << QPoint(lpPoints[i].x, lpPoints[i].y);
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Region);
    // Where the outline crosses itself, WINDING fills by winding number; any other mode counts as
    // odd-even.
    data->region = QRegion(polygon, nMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return Attach(AfxGdiNewObject(std::move(data)));
}

// Changes the region in place, so its handle stays the same. Without a region object nothing
// happens.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2)
{
    if (AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Region))
        data->region = QRegion(QRectFromRect(x1, y1, x2, y2));
}

void CRgn::SetRectRgn(LPCRECT lpRect)
{
    if (lpRect)
        SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

// Writes the result into this object's region, which must already exist, and returns its type.
// This object may also be one of the sources, since Qt builds the result as a new region before it
// is assigned.
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
{
    AfxGdiObjectData* dst = AfxGdiLookup(m_hObject, Kind::Region);
    const AfxGdiObjectData* a = pRgn1 ? AfxGdiLookup(pRgn1->m_hObject, Kind::Region) : nullptr;
    const AfxGdiObjectData* b = pRgn2 ? AfxGdiLookup(pRgn2->m_hObject, Kind::Region) : nullptr;
    // RGN_COPY reads the first source only, so the second may be missing for that mode alone.
    if (!dst || !a || (nCombineMode != RGN_COPY && !b))
        return RGN_ERROR;
    switch (nCombineMode) {
    case RGN_AND:
        dst->region = a->region.intersected(b->region);
        break;
    case RGN_OR:
        dst->region = a->region.united(b->region);
        break;
    case RGN_XOR:
        dst->region = a->region.xored(b->region);
        break;
    case RGN_DIFF:
        dst->region = a->region.subtracted(b->region);
        break;
    case RGN_COPY:
        dst->region = a->region;
        break;
    default:
        return RGN_ERROR;
    }
    return RegionKind(dst->region);
}

int CRgn::CopyRgn(const CRgn* pRgnSrc)
{
    return CombineRgn(pRgnSrc, nullptr, RGN_COPY);
}

BOOL CRgn::EqualRgn(const CRgn* pRgn) const
{
    const AfxGdiObjectData* a = AfxGdiLookup(m_hObject, Kind::Region);
    const AfxGdiObjectData* b = pRgn ? AfxGdiLookup(pRgn->m_hObject, Kind::Region) : nullptr;
    // If either side has no region the answer is FALSE, even when both have none.
    return a && b && a->region == b->region;
}

int CRgn::OffsetRgn(int x, int y)
{
    AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Region);
    if (!data)
        return RGN_ERROR;
    data->region.translate(x, y);
    return RegionKind(data->region);
}

int CRgn::GetRgnBox(LPRECT lpRect) const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Region);
    if (!data || !lpRect)
        return RGN_ERROR;
    const QRect box = data->region.boundingRect();
    // An empty region gives a zeroed rectangle and NULLREGION. Otherwise 1 is added to the
    // inclusive Qt edges: a box up to (9, 19) is reported with right 10 and bottom 20.
    if (box.isEmpty())
        SetRectEmpty(lpRect);
    else
        SetRect(lpRect, box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    return RegionKind(data->region);
}

BOOL CRgn::PtInRegion(int x, int y) const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Region);
    return data && data->region.contains(QPoint(x, y));
}

BOOL CRgn::RectInRegion(LPCRECT lpRect) const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Region);
    // An overlap is enough; the rectangle need not lie wholly inside.
    return data && lpRect &&
           data->region.intersects(QRectFromRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom));
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette)
{
    return Attach(::CreatePalette(lpLogPalette));
}

int CPalette::GetEntryCount() const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Palette);
    return data ? static_cast<int>(data->palette.size()) : 0;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, PALETTEENTRY* lpPaletteColors) const
{
    const AfxGdiObjectData* data = AfxGdiLookup(m_hObject, Kind::Palette);
    if (!data || !lpPaletteColors || nStartIndex >= data->palette.size())
        return 0;
    // The check above guarantees that the start is inside the palette, so the subtraction cannot
    // wrap. With 16 entries, 20 asked for from index 10 give 6.
    const UINT n = std::min<UINT>(nNumEntries, static_cast<UINT>(data->palette.size()) - nStartIndex);
    std::copy_n(data->palette.begin() + nStartIndex, n, lpPaletteColors);
    return n;
}
