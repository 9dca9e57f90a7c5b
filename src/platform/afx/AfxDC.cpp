// MFC's device context: its state, selected objects, mapping and the painter it draws with.
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxPrinterPrivate.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {

using Kind = AfxGdiObjectData::Kind;

// The registries live as long as the process: objects destroyed at exit still let go
// of their handles through them.
std::mutex& DCMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Owns the data of each live context, keyed by a handle that is simply the data's own address.
// Hold DCMutex() around any use of the map itself.
std::unordered_map<HDC, std::unique_ptr<AfxDCData>>& DCRegistry()
{
    static auto* registry = new std::unordered_map<HDC, std::unique_ptr<AfxDCData>>();
    return *registry;
}

// Takes one selection on each of the five handles in the state. The clip needs none, because it is
// kept as a QRegion by value. Each call must be matched by one ReleaseState on the same handles,
// whether the state is the current one or a saved copy.
void HoldState(const AfxDCState& state)
{
    for (HGDIOBJ h :
         {static_cast<HGDIOBJ>(state.pen), static_cast<HGDIOBJ>(state.brush), static_cast<HGDIOBJ>(state.font),
          static_cast<HGDIOBJ>(state.bitmap), static_cast<HGDIOBJ>(state.palette)})
        AfxGdiAddSelection(h);
}

void ReleaseState(const AfxDCState& state)
{
    for (HGDIOBJ h :
         {static_cast<HGDIOBJ>(state.pen), static_cast<HGDIOBJ>(state.brush), static_cast<HGDIOBJ>(state.font),
          static_cast<HGDIOBJ>(state.bitmap), static_cast<HGDIOBJ>(state.palette)})
        AfxGdiReleaseSelection(h);
}

// Puts h in the slot and moves the selection from the old object to the new one. It does not check
// what kind of object h is; the cast relies on the caller having done so.
template <typename Handle>
Handle Swap(Handle& slot, HGDIOBJ h)
{
    Handle old = slot;
    // The new object is held before the old one is let go, so selecting the object that is already
    // in the slot never leaves it without a selection in between.
    AfxGdiAddSelection(h);
    slot = static_cast<Handle>(h);
    AfxGdiReleaseSelection(old);
    return old;
}

// Only the resolution comes from the model context. Objects, colours and mapping start from the
// defaults, and with no model the screen's resolution is used.
std::unique_ptr<AfxDCData> NewMemoryData(const AfxDCData* like)
{
    auto data = std::make_unique<AfxDCData>();
    data->surface = AfxDCData::Surface::Memory;
    data->dpiX = like ? like->dpiX : AfxScreenDpiX();
    data->dpiY = like ? like->dpiY : AfxScreenDpiY();
    return data;
}

int RegionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Maps two logical corners to device pixels. The corners are put in order because a negative scale
// swaps them, and 1 is taken from the far side because a QRect built from two points includes both
// while a Windows rectangle leaves out its right and bottom edges. Without scaling or offset,
// (10,20)-(30,40) becomes columns 10 to 29 and rows 20 to 39. Equal corners give an empty
// rectangle.
QRect DeviceRect(const AfxDCState& state, int x1, int y1, int x2, int y2)
{
    const QTransform t = AfxDCTransform(state);
    const QPoint a = t.map(QPoint(x1, y1));
    const QPoint b = t.map(QPoint(x2, y2));
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

QRect SurfaceRect(const AfxDCData* dc)
{
    return QRect(QPoint(0, 0), AfxDCDeviceSize(dc));
}

} // namespace

// --- handles ---------------------------------------------------------------------------

HDC AfxDCNew(std::unique_ptr<AfxDCData> data)
{
    // The address is taken before the data moves into the registry, and serves both as the handle
    // and to fill in the state afterwards.
    AfxDCData* raw = data.get();
    HDC h = reinterpret_cast<HDC>(raw);
    {
        std::lock_guard lock(DCMutex());
        DCRegistry().emplace(h, std::move(data));
    }
    AfxDCState& state = raw->state;
    state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    state.palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    if (raw->surface == AfxDCData::Surface::Memory) {
        // As on Windows, a fresh memory context holds a 1 by 1 monochrome bitmap until another is
        // selected. The context owns this bitmap, and AfxDCDelete destroys it.
        raw->defaultBitmap = CreateBitmap(1, 1, 1, 1, nullptr);
        state.bitmap = raw->defaultBitmap;
    }
    // Must come after all the stock objects are in place: it takes the selections that AfxDCDelete
    // gives back.
    HoldState(state);
    return h;
}

// The handle is looked up and never dereferenced, so a null or unregistered one gives nullptr. The
// lock covers only the search; the returned pointer stays good until AfxDCDelete removes the
// context.
AfxDCData* AfxDCLookup(HDC hDC)
{
    if (!hDC)
        return nullptr;
    std::lock_guard lock(DCMutex());
    auto it = DCRegistry().find(hDC);
    return it == DCRegistry().end() ? nullptr : it->second.get();
}

// Takes the data out of the registry under the lock and does the rest after letting it go. From
// then on lookups of the handle fail, and the release callback or DeleteObject may look up
// contexts without blocking on a mutex this thread already holds.
void AfxDCDelete(HDC hDC)
{
    std::unique_ptr<AfxDCData> data;
    {
        std::lock_guard lock(DCMutex());
        auto it = DCRegistry().find(hDC);
        if (it == DCRegistry().end())
            return;
        data = std::move(it->second);
        DCRegistry().erase(it);
    }
    // The painter has to finish first, since it draws into pixels that belong to the selected
    // bitmap or the canvas, and the steps below may give those up.
    AfxDCEndPainter(data.get());
    if (data->release)
        data->release();
    // Each saved level took its own selections in SaveDC, so each gives them back here, then the
    // current state does. Only after that is the default bitmap deleted, when no state of this
    // context holds it any more.
    for (const AfxDCState& saved : data->saved)
        ReleaseState(saved);
    ReleaseState(data->state);
    DeleteObject(data->defaultBitmap);
    // The CDC objects may still be looked at after the context is gone. With a null handle the
    // owner's destructor finds nothing to delete a second time.
    if (data->owner) {
        data->owner->m_hDC = nullptr;
        data->owner->m_hAttribDC = nullptr;
    }
    if (data->temporary) {
        data->temporary->m_hDC = nullptr;
        data->temporary->m_hAttribDC = nullptr;
    }
}

// The canvas may be null. Drawing then goes to the image that openCanvas supplies, if one is set,
// or straight to the widget during its paint event. An empty paint region puts no limit on drawing
// beyond the surface.
HDC AfxDCNewForWidget(QWidget* pWidget, const QRegion& paintRegion, QImage* pCanvas)
{
    auto data = std::make_unique<AfxDCData>();
    data->surface = AfxDCData::Surface::Widget;
    data->widget = pWidget;
    data->canvas = pCanvas;
    data->paintRegion = paintRegion;
    data->dpiX = pWidget ? pWidget->logicalDpiX() : AfxScreenDpiX();
    data->dpiY = pWidget ? pWidget->logicalDpiY() : AfxScreenDpiY();
    return AfxDCNew(std::move(data));
}

// Finds what a painter should open on right now. The answer can change between calls, when another
// bitmap is selected or a paint event ends, so OpenPainter asks again for every drawing operation.
QPaintDevice* AfxDCDevice(AfxDCData* dc)
{
    if (!dc)
        return nullptr;
    switch (dc->surface) {
    case AfxDCData::Surface::Memory: {
        AfxGdiObjectData* bitmap = AfxDCBitmap(dc);
        return bitmap ? &bitmap->image : nullptr;
    }
    case AfxDCData::Surface::Widget:
        if (!dc->canvas && dc->openCanvas) {
            // The canvas is opened on first need. The callback is moved out and cleared before it
            // runs, so it runs at most once even if it leads back to this function or returns
            // null.
            const std::function<QImage*()> open = std::move(dc->openCanvas);
            dc->openCanvas = nullptr;
            dc->canvas = open();
        }
        if (dc->canvas)
            return dc->canvas;
        // Qt lets a widget be painted directly only inside its paint event. At other times,
        // without a canvas, there is no device and drawing does nothing.
        if (dc->widget && dc->widget->testAttribute(Qt::WA_WState_InPaintEvent))
            return dc->widget.data();
        return nullptr;
    // Screen and printer contexts have no device of their own. Printing draws through the print
    // job's painter, which OpenPainter picks before it ever asks here.
    case AfxDCData::Surface::Display:
        return nullptr;
    }
    return nullptr;
}

QSize AfxDCDeviceSize(const AfxDCData* dc)
{
    if (!dc)
        return QSize();
    switch (dc->surface) {
    case AfxDCData::Surface::Memory: {
        const AfxGdiObjectData* bitmap = AfxDCBitmap(dc);
        return bitmap ? bitmap->image.size() : QSize();
    }
    case AfxDCData::Surface::Widget:
        if (dc->canvas)
            return dc->canvas->size();
        return dc->widget ? dc->widget->size() : QSize();
    case AfxDCData::Surface::Display: {
        // A printer context also uses the Display surface, so the page must be checked before the
        // screen.
        if (dc->printerPage)
            return QSize(dc->printerPage->nPageWidth, dc->printerPage->nPageHeight);
        // The cast gives null when there is no application object or it has no GUI. The screen is
        // then not asked for, and 1024 by 768 stands in.
        const QScreen* screen =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        return screen ? screen->geometry().size() : QSize(1024, 768);
    }
    }
    return QSize();
}

bool AfxDCIsMonochrome(const AfxDCData* dc)
{
    if (!dc || dc->surface != AfxDCData::Surface::Memory)
        return false;
    const AfxGdiObjectData* bitmap = AfxDCBitmap(dc);
    return bitmap && bitmap->bitsPixel == 1;
}

// The context must not be null. A DIB section goes through AfxDibSyncIn on every call, so even a
// question about size or depth has that effect.
AfxGdiObjectData* AfxDCBitmap(const AfxDCData* dc)
{
    AfxGdiObjectData* bitmap = AfxGdiLookup(dc->state.bitmap);
    if (!bitmap || bitmap->kind != Kind::Bitmap)
        return nullptr;
    if (bitmap->dib)
        AfxDibSyncIn(*bitmap);
    return bitmap;
}

// Builds the logical to device mapping. Qt applies the step added last first, so a point has the
// window origin subtracted, is scaled, then has the viewport origin added. With MM_ANISOTROPIC,
// window extent 100 by 100, viewport extent 200 by -200 and viewport origin (0,300), the point
// (10,10) becomes (20,-20) and then (20,280).
QTransform AfxDCTransform(const AfxDCState& state)
{
    QTransform t;
    t.translate(state.viewportOrg.x(), state.viewportOrg.y());
    if (state.mapMode == MM_ANISOTROPIC || state.mapMode == MM_ISOTROPIC) {
        // A window extent of zero would divide by zero, so that axis keeps a scale of 1.
        double sx = state.windowExt.width() ? double(state.viewportExt.width()) / state.windowExt.width() : 1.0;
        double sy = state.windowExt.height() ? double(state.viewportExt.height()) / state.windowExt.height() : 1.0;
        if (state.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller magnitude, so shapes keep their proportions, while each
            // keeps its own sign and so its direction. Scales of 3 and -2 become 2 and -2.
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
        t.scale(sx, sy);
    }
    t.translate(-state.windowOrg.x(), -state.windowOrg.y());
    return t;
}

// The area that may be drawn on, in device pixels: the paint region or whole surface, cut by the
// selected clip. The clipped flag is tested rather than the clip being empty, because an empty
// clip that is set means nothing may be drawn.
QRegion AfxDCClipRegion(const AfxDCData* dc)
{
    QRegion region = dc->surface == AfxDCData::Surface::Widget && !dc->paintRegion.isEmpty() ? dc->paintRegion
                                                                                             : QRegion(SurfaceRect(dc));
    if (dc->state.clipped)
        region &= dc->state.clip;
    return region;
}

QFont AfxDCFont(const AfxDCData* dc)
{
    const AfxGdiObjectData* font = dc ? AfxGdiLookup(dc->state.font, Kind::Font) : nullptr;
    return font ? AfxFontFromLogFont(font->font) : QFont();
}

QPen AfxDCPen(const AfxDCData* dc)
{
    const AfxGdiObjectData* pen = AfxGdiLookup(dc->state.pen, Kind::Pen);
    if (!pen || (pen->pen.lopnStyle & PS_STYLE_MASK) == PS_NULL)
        return QPen(Qt::NoPen);
    QColor color = AfxColorFromRef(pen->pen.lopnColor);
    // R2_BLACK and R2_WHITE are done here through the colour, since ApplyRop2 leaves them in
    // ordinary drawing mode. AfxDCBrush does the same for fills.
    if (dc->state.rop2 == R2_BLACK)
        color = Qt::black;
    else if (dc->state.rop2 == R2_WHITE)
        color = Qt::white;
    const int width = pen->pen.lopnWidth.x;
    QPen qpen(color);
    // Qt draws a pen of width 0 one pixel wide whatever the transform. Wider pens keep their
    // logical width and grow with the mapping.
    qpen.setWidth(width <= 1 ? 0 : width);
    if (width <= 1) {
        // A one-pixel line leaves out its last point.
        qpen.setCapStyle(Qt::FlatCap);
        qpen.setJoinStyle(Qt::MiterJoin);
    } else {
        qpen.setCapStyle(Qt::RoundCap);
        qpen.setJoinStyle(Qt::RoundJoin);
    }
    switch (pen->pen.lopnStyle & PS_STYLE_MASK) {
    case PS_DASH:
        qpen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
        qpen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        qpen.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        qpen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    return qpen;
}

QBrush AfxDCBrush(const AfxDCData* dc)
{
    QBrush brush = AfxQBrush(AfxGdiLookup(dc->state.brush, Kind::Brush));
    if (brush.style() != Qt::NoBrush && (dc->state.rop2 == R2_BLACK || dc->state.rop2 == R2_WHITE))
        brush = QBrush(dc->state.rop2 == R2_BLACK ? Qt::black : Qt::white);
    return brush;
}

// --- painters kept open ----------------------------------------------------------------

namespace {

std::mutex& OpenPainterMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Records which owner has a painter open on each device. Contexts keep their painters open between
// operations, but Qt allows only one painter at a time on a device, so the others must be able to
// find it and have it closed.
std::unordered_map<const QPaintDevice*, AfxOpenPainter*>& OpenPainters()
{
    static auto* open = new std::unordered_map<const QPaintDevice*, AfxOpenPainter*>();
    return *open;
}

} // namespace

void AfxPainterOpened(const QPaintDevice* pDevice, AfxOpenPainter* pOwner)
{
    std::lock_guard lock(OpenPainterMutex());
    OpenPainters()[pDevice] = pOwner;
}

void AfxPainterClosed(const QPaintDevice* pDevice, AfxOpenPainter* pOwner)
{
    std::lock_guard lock(OpenPainterMutex());
    auto it = OpenPainters().find(pDevice);
    // The entry is removed only if it still names this owner. Another owner may have registered on
    // the same device since, and its entry must stay.
    if (it != OpenPainters().end() && it->second == pOwner)
        OpenPainters().erase(it);
}

void AfxPainterSettle(const QPaintDevice* pDevice)
{
    AfxOpenPainter* pOwner = nullptr;
    {
        std::lock_guard lock(OpenPainterMutex());
        auto it = OpenPainters().find(pDevice);
        if (it == OpenPainters().end())
            return;
        pOwner = it->second;
    }
    // Called after the lock is released, because ending a context's painter comes back to
    // AfxPainterClosed, which takes the same mutex.
    pOwner->EndOpenPainter();
}

// Covers data destroyed without going through AfxDCDelete. After AfxDCDelete the painter is
// already gone and this does nothing.
AfxDCData::~AfxDCData()
{
    AfxDCEndPainter(this);
}

void AfxDCData::EndOpenPainter()
{
    AfxDCEndPainter(this);
}

void AfxDCEndPainter(AfxDCData* dc)
{
    if (!dc || !dc->painter)
        return;
    // The painter is moved out first, so a nested call finds none and returns. The clip record is
    // cleared with it, since the next painter starts without a clip and must be given one even if
    // the region has not changed.
    std::unique_ptr<QPainter> painter = std::move(dc->painter);
    AfxPainterClosed(dc->paintDevice, dc);
    dc->paintDevice = nullptr;
    dc->clipSet = false;
    dc->appliedClip = QRegion();
    painter->end();
}

namespace {

// The context's painter, opened on its surface when it has none or the surface changed.
QPainter* OpenPainter(AfxDCData* dc)
{
    if (dc->printJob)
        return AfxPrintJobPainter(*dc->printJob);
    QPaintDevice* device = AfxDCDevice(dc);
    // The open painter belongs to a device that is no longer the current one, such as a bitmap
    // that was replaced or a widget whose paint event has ended.
    if (dc->painter && dc->paintDevice != device)
        AfxDCEndPainter(dc);
    if (!device)
        return nullptr;
    if (!dc->painter) {
        // Any other context still painting on this device is closed first, or begin() would fail.
        AfxPainterSettle(device);
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(device))
            return nullptr;
        painter->setRenderHint(QPainter::Antialiasing, false);
        // The painter's starting values are kept, so that later operations can tell what a
        // previous one changed. AfxDCPainter uses the hints this way.
        dc->freshHints = painter->renderHints();
        dc->freshPen = painter->pen();
        dc->freshBrush = painter->brush();
        dc->painter = std::move(painter);
        dc->paintDevice = device;
        AfxPainterOpened(device, dc);
    }
    return dc->painter.get();
}

// The clip goes to the painter in device units, and only when it changed.
void ApplyClip(AfxDCData* dc, QPainter& painter)
{
    // When painting straight on a widget, Qt already limits drawing to the area of the paint
    // event. The painter's own clip is needed only once the program selects one.
    const bool systemClipOnly = dc->surface == AfxDCData::Surface::Widget && !dc->canvas && !dc->state.clipped;
    if (systemClipOnly) {
        if (dc->clipSet) {
            painter.setClipping(false);
            dc->clipSet = false;
            dc->appliedClip = QRegion();
        }
        return;
    }
    QRegion region = AfxDCClipRegion(dc);
    if (dc->clipSet && region == dc->appliedClip)
        return;
    // setClipRegion reads its region through the current transform, while this region is already
    // in device pixels. The AfxDCPainter constructor sets the wanted transform again afterwards.
    painter.resetTransform();
    painter.setClipRegion(region);
    dc->appliedClip = std::move(region);
    dc->clipSet = true;
}

} // namespace

// --- one drawing operation -------------------------------------------------------------

AfxDCPainter::AfxDCPainter(AfxDCData* dc, bool logical) : m_dc(dc)
{
    // Brings the shared painter back to a known state for one operation. When there is nothing to
    // draw on, m_painter stays null, and the destructor, Touch and TouchDevice then do nothing.
    QPainter* painter = OpenPainter(dc);
    if (!painter)
        return;
    m_painter = painter;
    // setRenderHints only switches the listed hints on or off and leaves the others alone. So all
    // active hints are switched off first, then the starting ones switched on.
    if (painter->renderHints() != dc->freshHints) {
        painter->setRenderHints(painter->renderHints(), false);
        painter->setRenderHints(dc->freshHints);
    }
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    ApplyClip(dc, *painter);
    // Must follow ApplyClip, which may reset the transform. With logical false, coordinates are
    // taken as device pixels.
    const QTransform transform = logical ? AfxDCTransform(dc->state) : QTransform();
    if (painter->worldTransform() != transform)
        painter->setWorldTransform(transform);
}

AfxDCPainter::~AfxDCPainter()
{
    if (!m_painter)
        return;
    // Adds the drawn area to the canvas's record. An operation that never reported its area counts
    // as having touched the whole canvas, which costs more but misses nothing.
    if (m_dc->canvas)
        m_dc->drawn |= m_touchedKnown ? m_touched & m_dc->canvas->rect() : m_dc->canvas->rect();
    BringBack();
}

void AfxDCPainter::Touch(const QRectF& rect, qreal margin)
{
    if (!m_painter)
        return;
    // The margin is in logical units and is mapped along with the rectangle. Normalizing comes
    // first so that the margin grows a rectangle given with swapped corners too. Without scaling,
    // a span from 10 to 30 with margin 1 becomes 9 to 31, then 7 to 33 with the extra pixels.
    const QRectF area = rect.normalized().adjusted(-margin, -margin, margin, margin);
    // Two more pixels for rounding to the pixel grid.
    m_touched |= m_painter->combinedTransform().mapRect(area).toAlignedRect().adjusted(-2, -2, 2, 2);
    m_touchedKnown = true;
}

void AfxDCPainter::TouchDevice(const QRect& rect)
{
    if (!rect.isEmpty())
        m_touched |= rect;
    // Set even for an empty rectangle: the operation is then known to have touched nothing, rather
    // than being taken as having touched everything.
    m_touchedKnown = true;
}

// Repairs the pixels of a memory bitmap after drawing. Ordinary drawing on a colour bitmap needs
// no repair, so this returns early unless the bitmap is monochrome or a raster operation was used.
void AfxDCPainter::BringBack()
{
    if (m_dc->surface != AfxDCData::Surface::Memory)
        return;
    AfxGdiObjectData* bitmap = AfxDCBitmap(m_dc);
    if (!bitmap || (bitmap->bitsPixel != 1 && !m_rasterOp))
        return;
    QImage& image = bitmap->image;
    const QRect area = m_touchedKnown ? m_touched & image.rect() : image.rect();
    if (area.isEmpty())
        return;
    // The painter still draws into these pixels: they are changed in place, never detached.
    uchar* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    const bool mono = bitmap->bitsPixel == 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Pixels are read as 32-bit values for monochrome bitmaps too, so a bitmap's image must be
        // kept in a 32-bit format.
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = area.left(); x <= area.right(); ++x) {
            // Monochrome pixels are forced to pure black or white at a grey level of 128. A colour
            // of (200,100,50) has the Qt grey value 126 and turns black. Colour pixels keep their
            // colour and only get full opacity back after a bitwise mode.
            if (mono)
                line[x] = qGray(line[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
            else
                line[x] |= 0xFF000000u;
        }
    }
}

// Needs an open painter. The comparison works because Qt's enumeration places its raster
// operations together, starting with RasterOp_SourceOrDestination, after the blending modes.
void AfxDCPainter::SetCompositionMode(QPainter::CompositionMode mode)
{
    m_painter->setCompositionMode(mode);
    m_rasterOp = mode >= QPainter::RasterOp_SourceOrDestination;
}

// Returns false for R2_NOP, which tells the caller to draw nothing at all. The default case covers
// R2_COPYPEN as well as R2_BLACK and R2_WHITE, whose effect comes from the pen and brush colours.
bool AfxDCPainter::ApplyRop2()
{
    switch (m_dc->state.rop2) {
    case R2_NOP:
        return false;
    case R2_NOT:
        SetCompositionMode(QPainter::RasterOp_NotDestination);
        break;
    case R2_XORPEN:
        SetCompositionMode(QPainter::RasterOp_SourceXorDestination);
        break;
    case R2_NOTXORPEN:
        SetCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        break;
    case R2_MASKPEN:
        SetCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    case R2_MERGEPEN:
        SetCompositionMode(QPainter::RasterOp_SourceOrDestination);
        break;
    case R2_NOTCOPYPEN:
        SetCompositionMode(QPainter::RasterOp_NotSource);
        break;
    case R2_MASKPENNOT:
        SetCompositionMode(QPainter::RasterOp_SourceAndNotDestination);
        break;
    case R2_MASKNOTPEN:
        SetCompositionMode(QPainter::RasterOp_NotSourceAndDestination);
        break;
    case R2_MERGEPENNOT:
        SetCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
        break;
    case R2_MERGENOTPEN:
        SetCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
        break;
    case R2_NOTMERGEPEN:
        SetCompositionMode(QPainter::RasterOp_NotSourceAndNotDestination);
        break;
    case R2_NOTMASKPEN:
        SetCompositionMode(QPainter::RasterOp_NotSourceOrNotDestination);
        break;
    default:
        SetCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    return true;
}

// --- CDC: the context itself -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::CDC() = default;

// A CDC that owns its context deletes it. One that is only linked as the owner clears the link, or
// FromHandle would later hand out a pointer to a destroyed object.
CDC::~CDC()
{
    if (m_bOwnsContext)
        DeleteDC();
    else if (AfxDCData* data = AfxDCLookup(m_hDC); data && data->owner == this)
        data->owner = nullptr;
}

// Gives the CDC attached to the handle or, failing that, a temporary one made once and kept with
// the context. The temporary does not own the handle and dies with the context, so callers must
// not delete it or keep it longer.
CDC* CDC::FromHandle(HDC hDC)
{
    AfxDCData* data = AfxDCLookup(hDC);
    if (!data)
        return nullptr;
    if (data->owner)
        return data->owner;
    if (!data->temporary) {
        data->temporary = std::make_unique<CDC>();
        data->temporary->m_hDC = hDC;
        data->temporary->m_hAttribDC = hDC;
    }
    return data->temporary.get();
}

BOOL CDC::Attach(HDC hDC)
{
    AfxDCData* data = AfxDCLookup(hDC);
    if (!data || m_hDC)
        return FALSE;
    data->owner = this;
    m_hDC = m_hAttribDC = hDC;
    m_bOwnsContext = true;
    return TRUE;
}

// Gives up the handle without deleting the context; that becomes the caller's duty. On a CDC
// without a context it returns null.
HDC CDC::Detach()
{
    HDC h = m_hDC;
    if (AfxDCData* data = AfxDCLookup(h); data && data->owner == this)
        data->owner = nullptr;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwnsContext = false;
    return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    HDC h = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    if (!h)
        return FALSE;
    // Attach refuses when this CDC already has a context. The new one would then have no owner, so
    // it is deleted at once.
    if (!Attach(h)) {
        ::DeleteDC(h);
        return FALSE;
    }
    return TRUE;
}

BOOL CDC::CreateDC(LPCTSTR lpszDriverName, LPCTSTR lpszDeviceName, LPCTSTR lpszOutput, const void* lpInitData)
{
    HDC h = ::CreateDCW(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData);
    if (!h)
        return FALSE;
    if (!Attach(h)) {
        ::DeleteDC(h);
        return FALSE;
    }
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    HDC h = m_hDC;
    // Detaching clears m_hDC, which is why the handle is copied first. It also breaks the owner
    // link before the context is destroyed.
    Detach();
    return ::DeleteDC(h);
}

HDC CreateCompatibleDC(HDC hdc)
{
    const AfxDCData* like = AfxDCLookup(hdc);
    // A null handle means compatible with the screen, but a handle that is not null and not
    // registered is an error.
    if (hdc && !like)
        return nullptr;
    return AfxDCNew(NewMemoryData(like));
}

HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR, const void* pdm)
{
    const std::u16string_view display = u"DISPLAY";
    // The screen is meant when the driver is DISPLAY in any letter case, or when there is no
    // driver and the device is the first display. Everything else, including both names being
    // null, is tried as a printer.
    const bool isDisplay = (pwszDriver && CString(pwszDriver).CompareNoCase(display.data()) == 0) ||
                           (!pwszDriver && pwszDevice && CString(pwszDevice).CompareNoCase(u"\\\\.\\DISPLAY1") == 0);
    if (!isDisplay) {
        std::shared_ptr<const AfxPrinterPage> page = AfxPrinterPageOf(pwszDevice, static_cast<const DEVMODEW*>(pdm));
        if (!page)
            return nullptr;
        auto printer = std::make_unique<AfxDCData>();
        printer->surface = AfxDCData::Surface::Display;
        printer->dpiX = page->nDpiX;
        printer->dpiY = page->nDpiY;
        printer->printerPage = std::move(page);
        return AfxDCNew(std::move(printer));
    }
    auto data = std::make_unique<AfxDCData>();
    data->surface = AfxDCData::Surface::Display;
    data->dpiX = AfxScreenDpiX();
    data->dpiY = AfxScreenDpiY();
    return AfxDCNew(std::move(data));
}

BOOL DeleteDC(HDC hdc)
{
    if (!AfxDCLookup(hdc))
        return FALSE;
    AfxDCDelete(hdc);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    const AfxDCData* dc = AfxDCLookup(hdc);
    if (!dc)
        return 0;
    if (dc->printerPage)
        return AfxPrinterDeviceCaps(*dc->printerPage, index);
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return screenSize.width();
    case VERTRES:
        return screenSize.height();
    case HORZSIZE:
        // Pixels become millimetres through the resolution: 1920 pixels at 96 per inch give 1920 *
        // 25.4 / 96 = 508.
        return qRound(screenSize.width() * 25.4 / dc->dpiX);
    case VERTSIZE:
        return qRound(screenSize.height() * 25.4 / dc->dpiY);
    case BITSPIXEL:
        return AfxDCIsMonochrome(dc) ? 1 : 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // Windows reports -1 for devices with more than 256 colours.
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
        return dc->dpiX;
    case LOGPIXELSY:
        return dc->dpiY;
    case SIZEPALETTE:
        return 0;
    default:
        return 0;
    }
}

// Goes by the object's real kind, not the handle's static type. For most kinds it returns the
// handle selected before, which callers usually select again when they are done.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    AfxDCData* dc = AfxDCLookup(hdc);
    AfxGdiObjectData* object = AfxGdiLookup(h);
    if (!dc || !object)
        return nullptr;
    AfxDCState& state = dc->state;
    switch (object->kind) {
    case Kind::Pen:
        return Swap(state.pen, h);
    case Kind::Brush:
        return Swap(state.brush, h);
    case Kind::Font:
        return Swap(state.font, h);
    case Kind::Bitmap:
        if (dc->surface != AfxDCData::Surface::Memory)
            return nullptr;
        // The painter is open on the old bitmap's pixels and must finish before that bitmap leaves
        // the context. Selecting the same bitmap again keeps it open.
        if (h != state.bitmap)
            AfxDCEndPainter(dc);
        return Swap(state.bitmap, h);
    case Kind::Region: {
        // The region is copied, so later changes to the region object do not affect the clip. The
        // value returned is the region's kind and not a handle; it must not be selected or
        // deleted.
        state.clip = object->region;
        state.clipped = true;
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(RegionKind(state.clip)));
    }
    case Kind::Palette:
        return Swap(state.palette, h);
    }
    return nullptr;
}

HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL)
{
    AfxDCData* dc = AfxDCLookup(hdc);
    if (!dc || !AfxGdiLookup(hPal, Kind::Palette))
        return nullptr;
    return Swap(dc->state.palette, hPal);
}

UINT RealizePalette(HDC hdc)
{
    // A true-colour display maps no palette entries.
    return AfxDCLookup(hdc) ? 0 : static_cast<UINT>(-1);
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*)
{
    return 0;
}

int CDC::SaveDC()
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return 0;
    // The saved copy takes its own selections, so its objects stay held even when others are
    // selected afterwards. The returned level starts at 1, matching what RestoreDC accepts.
    HoldState(dc->state);
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL CDC::RestoreDC(int nSavedDC)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || nSavedDC == 0)
        return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // A negative number counts back from the newest level. With three saved, -1 means level 3 and
    // -3 means level 1, while -4 gives 0 and is refused.
    const int target = nSavedDC < 0 ? depth + nSavedDC + 1 : nSavedDC;
    if (target < 1 || target > depth)
        return FALSE;
    // Restoring will change the bitmap, so the painter on the present one has to finish first, as
    // in SelectObject.
    if (dc->saved[static_cast<size_t>(target - 1)].bitmap != dc->state.bitmap)
        AfxDCEndPainter(dc);
    // Levels above the target are thrown away along with their selections. The target itself is
    // also used up below, so it cannot be restored twice.
    while (static_cast<int>(dc->saved.size()) > target) {
        ReleaseState(dc->saved.back());
        dc->saved.pop_back();
    }
    ReleaseState(dc->state);
    // The selections taken by SaveDC pass to the current state along with the copy, so neither
    // HoldState nor ReleaseState is called for this level.
    dc->state = dc->saved.back();
    dc->saved.pop_back();
    return TRUE;
}

int CDC::GetDeviceCaps(int nIndex) const
{
    return ::GetDeviceCaps(m_hDC, nIndex);
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return pPen ? CPen::FromHandle(static_cast<HPEN>(::SelectObject(m_hDC, pPen->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return pBrush ? CBrush::FromHandle(static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return pFont ? CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont->m_hObject))) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    return pBitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap->m_hObject))) : nullptr;
}

int CDC::SelectObject(CRgn* pRgn)
{
    return SelectClipRgn(pRgn);
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    if (!pObject)
        return nullptr;
    // Regions are refused here because ::SelectObject answers them with a kind and not a handle,
    // which FromHandle could not wrap.
    const AfxGdiObjectData* data = AfxGdiLookup(pObject->m_hObject);
    if (!data || data->kind == Kind::Region)
        return nullptr;
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    HGDIOBJ h = GetStockObject(nIndex);
    return h ? CGdiObject::FromHandle(::SelectObject(m_hDC, h)) : nullptr;
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    return pPalette ? CPalette::FromHandle(::SelectPalette(m_hDC, *pPalette, bForceBackground)) : nullptr;
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

CPen* CDC::GetCurrentPen() const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    return dc ? CPen::FromHandle(dc->state.pen) : nullptr;
}

CBrush* CDC::GetCurrentBrush() const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    return dc ? CBrush::FromHandle(dc->state.brush) : nullptr;
}

CFont* CDC::GetCurrentFont() const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    return dc ? CFont::FromHandle(dc->state.font) : nullptr;
}

CBitmap* CDC::GetCurrentBitmap() const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    return dc ? CBitmap::FromHandle(dc->state.bitmap) : nullptr;
}

// --- colours and modes -------------------------------------------------------------------

namespace {

// Stores a value in one field of the state and returns the old one, or the failure value when the
// handle has no context. Values are not checked here; the mode setters do that through SetMode.
template <typename T>
T SetField(HDC hDC, T AfxDCState::*field, T value, T failure)
{
    AfxDCData* dc = AfxDCLookup(hDC);
    if (!dc)
        return failure;
    T old = dc->state.*field;
    dc->state.*field = value;
    return old;
}

// A mode outside its range is refused with 0, as Windows does.
int SetMode(HDC hDC, int AfxDCState::*field, int value, bool valid)
{
    return valid ? SetField(hDC, field, value, 0) : 0;
}

template <typename T>
T GetField(HDC hDC, T AfxDCState::*field, T failure)
{
    const AfxDCData* dc = AfxDCLookup(hDC);
    return dc ? dc->state.*field : failure;
}

} // namespace

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    // The top byte is cleared, so a stored colour can never equal CLR_INVALID, which is returned
    // for failure.
    return SetField(m_hDC, &AfxDCState::textColor, crColor & 0x00FFFFFFu, CLR_INVALID);
}
COLORREF CDC::GetTextColor() const
{
    return GetField(m_hDC, &AfxDCState::textColor, CLR_INVALID);
}
COLORREF CDC::SetBkColor(COLORREF crColor)
{
    return SetField(m_hDC, &AfxDCState::bkColor, crColor & 0x00FFFFFFu, CLR_INVALID);
}
COLORREF CDC::GetBkColor() const
{
    return GetField(m_hDC, &AfxDCState::bkColor, CLR_INVALID);
}
int CDC::SetBkMode(int nBkMode)
{
    return SetMode(m_hDC, &AfxDCState::bkMode, nBkMode, nBkMode == TRANSPARENT || nBkMode == OPAQUE);
}
int CDC::GetBkMode() const
{
    return GetField(m_hDC, &AfxDCState::bkMode, 0);
}
int CDC::SetROP2(int nDrawMode)
{
    return SetMode(m_hDC, &AfxDCState::rop2, nDrawMode, nDrawMode >= R2_BLACK && nDrawMode <= R2_WHITE);
}
int CDC::GetROP2() const
{
    return GetField(m_hDC, &AfxDCState::rop2, 0);
}
int CDC::SetStretchBltMode(int nStretchMode)
{
    return SetMode(m_hDC, &AfxDCState::stretchMode, nStretchMode,
                   nStretchMode >= BLACKONWHITE && nStretchMode <= HALFTONE);
}
int CDC::GetStretchBltMode() const
{
    return GetField(m_hDC, &AfxDCState::stretchMode, 0);
}
UINT CDC::SetTextAlign(UINT nFlags)
{
    return SetField(m_hDC, &AfxDCState::textAlign, nFlags, static_cast<UINT>(0xFFFFFFFFu));
}
UINT CDC::GetTextAlign() const
{
    return GetField(m_hDC, &AfxDCState::textAlign, static_cast<UINT>(0xFFFFFFFFu));
}
int CDC::SetMapMode(int nMapMode)
{
    // The fixed-unit modes such as MM_LOMETRIC are refused with 0. Going back to MM_TEXT leaves
    // the stored extents alone; AfxDCTransform just ignores them in that mode.
    return SetMode(m_hDC, &AfxDCState::mapMode, nMapMode,
                   nMapMode == MM_TEXT || nMapMode == MM_ISOTROPIC || nMapMode == MM_ANISOTROPIC);
}
int CDC::GetMapMode() const
{
    return GetField(m_hDC, &AfxDCState::mapMode, 0);
}

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->SetTextColor(color) : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->SetBkColor(color) : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->SetBkMode(mode) : 0;
}

int SaveDC(HDC hdc)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->SaveDC() : 0;
}

BOOL RestoreDC(HDC hdc, int nSavedDC)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->RestoreDC(nSavedDC) : FALSE;
}

// --- coordinates -----------------------------------------------------------------------

namespace {

CPoint SetPoint(HDC hDC, QPoint AfxDCState::*field, QPoint value, bool offset)
{
    AfxDCData* dc = AfxDCLookup(hDC);
    if (!dc)
        return CPoint();
    const QPoint old = dc->state.*field;
    dc->state.*field = offset ? old + value : value;
    return CPoint(old.x(), old.y());
}

// Zero extents are refused, which keeps the scale finite and the mapping invertible. Outside the
// two scalable modes the old extent is returned but nothing is stored, so SetMapMode has to be
// called before the extents are set.
CSize SetExtent(HDC hDC, QSize AfxDCState::*field, int cx, int cy)
{
    AfxDCData* dc = AfxDCLookup(hDC);
    if (!dc || cx == 0 || cy == 0)
        return CSize();
    const QSize old = dc->state.*field;
    if (dc->state.mapMode == MM_ANISOTROPIC || dc->state.mapMode == MM_ISOTROPIC)
        dc->state.*field = QSize(cx, cy);
    return CSize(old.width(), old.height());
}

// Converts the points in place, with the same transform used for drawing or its inverse. Results
// are rounded to the nearest whole number, halves away from zero: at a scale of 2, device 25
// becomes 12.5 and then 13.
void MapPoints(HDC hDC, LPPOINT lpPoints, int nCount, bool toDevice)
{
    const AfxDCData* dc = AfxDCLookup(hDC);
    if (!dc || !lpPoints)
        return;
    QTransform t = AfxDCTransform(dc->state);
    if (!toDevice)
        t = t.inverted();
    for (int i = 0; i < nCount; ++i) {
        const QPointF p = t.map(QPointF(lpPoints[i].x, lpPoints[i].y));
        lpPoints[i].x = static_cast<LONG>(std::lround(p.x()));
        lpPoints[i].y = static_cast<LONG>(std::lround(p.y()));
    }
}

void MapSize(HDC hDC, LPSIZE lpSize, bool toDevice)
{
    // A size is mapped as the distance between two mapped points, so the origins cancel out. The
    // sign follows the axis: at a vertical scale of -2, a height of 10 becomes -20. lpSize must
    // not be null.
    POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    MapPoints(hDC, pts, 2, toDevice);
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

} // namespace

CPoint CDC::SetViewportOrg(int x, int y)
{
    return SetPoint(m_hDC, &AfxDCState::viewportOrg, QPoint(x, y), false);
}
CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    return SetPoint(m_hDC, &AfxDCState::viewportOrg, QPoint(nWidth, nHeight), true);
}
CPoint CDC::GetViewportOrg() const
{
    const QPoint p = GetField(m_hDC, &AfxDCState::viewportOrg, QPoint());
    return CPoint(p.x(), p.y());
}
CPoint CDC::SetWindowOrg(int x, int y)
{
    return SetPoint(m_hDC, &AfxDCState::windowOrg, QPoint(x, y), false);
}
CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight)
{
    return SetPoint(m_hDC, &AfxDCState::windowOrg, QPoint(nWidth, nHeight), true);
}
CPoint CDC::GetWindowOrg() const
{
    const QPoint p = GetField(m_hDC, &AfxDCState::windowOrg, QPoint());
    return CPoint(p.x(), p.y());
}
CSize CDC::SetViewportExt(int cx, int cy)
{
    return SetExtent(m_hDC, &AfxDCState::viewportExt, cx, cy);
}
CSize CDC::GetViewportExt() const
{
    const QSize s = GetField(m_hDC, &AfxDCState::viewportExt, QSize());
    return CSize(s.width(), s.height());
}
CSize CDC::SetWindowExt(int cx, int cy)
{
    return SetExtent(m_hDC, &AfxDCState::windowExt, cx, cy);
}
CSize CDC::GetWindowExt() const
{
    const QSize s = GetField(m_hDC, &AfxDCState::windowExt, QSize());
    return CSize(s.width(), s.height());
}

void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const
{
    MapPoints(m_hDC, lpPoints, nCount, true);
}
void CDC::LPtoDP(LPRECT lpRect) const
{
    // A RECT is laid out as two POINTs, top left and then bottom right. The corners are not put
    // back in order, so a flipped axis leaves top greater than bottom.
    MapPoints(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2, true);
}
void CDC::LPtoDP(LPSIZE lpSize) const
{
    MapSize(m_hDC, lpSize, true);
}
void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const
{
    MapPoints(m_hDC, lpPoints, nCount, false);
}
void CDC::DPtoLP(LPRECT lpRect) const
{
    MapPoints(m_hDC, reinterpret_cast<LPPOINT>(lpRect), 2, false);
}
void CDC::DPtoLP(LPSIZE lpSize) const
{
    MapSize(m_hDC, lpSize, false);
}

// --- clipping ----------------------------------------------------------------------------

int CDC::GetClipBox(LPRECT lpRect) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return RGN_ERROR;
    const QRegion region = AfxDCClipRegion(dc);
    const QRect box = region.boundingRect();
    if (box.isEmpty()) {
        SetRectEmpty(lpRect);
        return NULLREGION;
    }
    // QRect's right and bottom are the last pixels inside, while a RECT's lie just past them,
    // hence the 1. The box is then turned into logical units, as the clip itself is kept in device
    // pixels.
    SetRect(lpRect, box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    DPtoLP(lpRect);
    return RegionKind(region);
}

int CDC::IntersectClipRect(int x1, int y1, int x2, int y2)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return RGN_ERROR;
    // The rectangle is mapped with the settings in force now, so changing the origin or extents
    // later does not move the clip.
    const QRect r = DeviceRect(dc->state, x1, y1, x2, y2);
    dc->state.clip = dc->state.clipped ? dc->state.clip.intersected(r) : QRegion(r);
    dc->state.clipped = true;
    // The kind reported is that of the area really open to drawing, so a clip lying wholly outside
    // the surface gives NULLREGION.
    return RegionKind(AfxDCClipRegion(dc));
}

int CDC::IntersectClipRect(LPCRECT lpRect)
{
    return lpRect ? IntersectClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom) : RGN_ERROR;
}

int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return RGN_ERROR;
    const QRect r = DeviceRect(dc->state, x1, y1, x2, y2);
    // Something is needed to cut from, so without a clip the whole surface is taken. The clip then
    // keeps the surface's size as it was at this moment.
    const QRegion current = dc->state.clipped ? dc->state.clip : QRegion(SurfaceRect(dc));
    dc->state.clip = current.subtracted(r);
    dc->state.clipped = true;
    return RegionKind(AfxDCClipRegion(dc));
}

int CDC::ExcludeClipRect(LPCRECT lpRect)
{
    return lpRect ? ExcludeClipRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom) : RGN_ERROR;
}

int CDC::SelectClipRgn(CRgn* pRgn)
{
    return SelectClipRgn(pRgn, RGN_COPY);
}

// Combines a region, taken as device pixels and not mapped, with the current clip. The clipped
// flag is set only after a valid mode, so an unknown mode leaves the clip as it was.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return RGN_ERROR;
    const AfxGdiObjectData* rgn = pRgn ? AfxGdiLookup(pRgn->m_hObject, Kind::Region) : nullptr;
    if (!rgn) {
        // Without a usable region only RGN_COPY makes sense, and it removes the clip altogether.
        // That differs from copying an empty region, which blocks all drawing.
        if (nMode != RGN_COPY)
            return RGN_ERROR;
        dc->state.clipped = false;
        dc->state.clip = QRegion();
        return RegionKind(AfxDCClipRegion(dc));
    }
    const QRegion current = dc->state.clipped ? dc->state.clip : QRegion(SurfaceRect(dc));
    switch (nMode) {
    case RGN_AND:
        dc->state.clip = current.intersected(rgn->region);
        break;
    case RGN_OR:
        dc->state.clip = current.united(rgn->region);
        break;
    case RGN_XOR:
        dc->state.clip = current.xored(rgn->region);
        break;
    case RGN_DIFF:
        dc->state.clip = current.subtracted(rgn->region);
        break;
    case RGN_COPY:
        dc->state.clip = rgn->region;
        break;
    default:
        return RGN_ERROR;
    }
    dc->state.clipped = true;
    return RegionKind(AfxDCClipRegion(dc));
}

BOOL CDC::PtVisible(int x, int y) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return FALSE;
    // The point is mapped first, because the clip is in device pixels.
    return AfxDCClipRegion(dc).contains(AfxDCTransform(dc->state).map(QPoint(x, y)));
}

BOOL CDC::RectVisible(LPCRECT lpRect) const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return FALSE;
    // True as soon as any part of the rectangle can be drawn on. An empty rectangle covers no
    // pixels.
    return AfxDCClipRegion(dc).intersects(
        DeviceRect(dc->state, lpRect->left, lpRect->top, lpRect->right, lpRect->bottom));
}
