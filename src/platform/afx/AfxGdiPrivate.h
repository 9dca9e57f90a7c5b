#pragma once
// What stands behind the drawing handles. Included only by the drawing stand-in's .cpp files.

#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

struct AfxGdiObjectData
{
    enum class Kind
    {
        Pen,
        Brush,
        Font,
        Bitmap,
        Region,
        Palette
    };

    explicit AfxGdiObjectData(Kind k) : kind(k) {}

    Kind kind;
    bool stock = false;
    int selections = 0;                    // device contexts holding it
    bool deletePending = false;            // deleted while selected: goes when the last DC lets it go
    CGdiObject* owner = nullptr;           // the C++ object that owns the handle
    std::unique_ptr<CGdiObject> temporary; // made by FromHandle for a handle without owner

    LOGPEN pen{};
    LOGBRUSH brush{};
    int sysColorIndex = -1; // a system-colour brush follows the palette
    QImage pattern;         // pattern brush
    LOGFONT font{};
    QImage image;       // bitmaps: always Format_RGB32
    int bitsPixel = 32; // 1 for monochrome bitmaps
    QRegion region;
    std::vector<PALETTEENTRY> palette;
    std::shared_ptr<struct AfxDibData> dib; // DIB sections: the pixel memory behind the image
};

// Registers a new object and returns its handle.
HGDIOBJ AfxGdiNewObject(std::unique_ptr<AfxGdiObjectData> data);
// The object behind a handle; null when the handle is not a live drawing object.
AfxGdiObjectData* AfxGdiLookup(HGDIOBJ h);
AfxGdiObjectData* AfxGdiLookup(HGDIOBJ h, AfxGdiObjectData::Kind kind);
void AfxGdiAddSelection(HGDIOBJ h);
void AfxGdiReleaseSelection(HGDIOBJ h);

QColor AfxColorFromRef(COLORREF cr);
COLORREF AfxColorToRef(const QColor& color);
QFont AfxFontFromLogFont(const LOGFONT& lf);
LOGFONT AfxLogFontFromFont(const QFont& font);
// The brush with its colour resolved now (system-colour brushes read the palette).
QBrush AfxQBrush(const AfxGdiObjectData* brush);
int AfxScreenDpiX();
int AfxScreenDpiY();

// Pixels of a device-independent bitmap, checked against the bytes there are; a null
// image when the header does not describe what the buffer holds.
QImage AfxImageFromDib(const BITMAPINFOHEADER& header, const RGBQUAD* colors, size_t nColors, const BYTE* bits,
                       size_t nBitsSize);
HBITMAP AfxBitmapFromImage(const QImage& image);
// A registered bitmap resource as registered (ARGB32 when its picture has alpha, else
// RGB32); a null image when there is none.
QImage AfxBitmapResourceImage(UINT nIDResource);

// DIB sections: the image takes what was written to the pixel memory since it was last
// in step with it; the description gives the memory's depth, row bytes and address.
void AfxDibSyncIn(AfxGdiObjectData& bitmap);
void AfxDibDescribe(const AfxGdiObjectData& bitmap, BITMAP& bm);

// A monochrome bitmap keeps only pure black and white.
void AfxMakeMonochrome(QImage& image, COLORREF crWhite);

// Painters kept open across drawing calls, at most one per paint device. Whoever reads,
// replaces or paints a device with a painter of its own settles the device first, which
// ends the painter open on it.
class AfxOpenPainter
{
public:
    virtual void EndOpenPainter() = 0;

protected:
    ~AfxOpenPainter() = default;
};
void AfxPainterOpened(const QPaintDevice* pDevice, AfxOpenPainter* pOwner);
void AfxPainterClosed(const QPaintDevice* pDevice, AfxOpenPainter* pOwner);
void AfxPainterSettle(const QPaintDevice* pDevice);

struct AfxDCState
{
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    HPALETTE palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = TA_TOP | TA_LEFT;
    int mapMode = MM_TEXT;
    QPoint viewportOrg;
    QPoint windowOrg;
    QSize viewportExt{1, 1};
    QSize windowExt{1, 1};
    bool clipped = false;
    QRegion clip; // device units
    QPoint position;
};

// Behind an HDC. The surface is the selected bitmap, a widget (inside its paint event), or
// nothing but metrics (the display).
struct AfxDCData : AfxOpenPainter
{
    ~AfxDCData();
    void EndOpenPainter() override;

    enum class Surface
    {
        Memory,
        Widget,
        Display
    };

    Surface surface = Surface::Memory;
    CDC* owner = nullptr;
    std::unique_ptr<CDC> temporary;
    QPointer<QWidget> widget;
    QImage* canvas = nullptr; // for Widget DCs outside a paint event: drawn later
    // Widget DCs outside a paint event: opens the canvas when the context first draws or reads.
    std::function<QImage*()> openCanvas;
    QRegion paintRegion; // Widget DCs: what may be painted, device units
    HBITMAP defaultBitmap = nullptr;
    std::function<void()> release; // runs when the context is deleted
    AfxDCState state;
    std::vector<AfxDCState> saved;
    int dpiX = 96;
    int dpiY = 96;
    // Printer contexts: the page whose metrics they answer (nothing is drawn on them here).
    std::shared_ptr<const struct AfxPrinterPage> printerPage;
    // Printing contexts: the job that their pages go to (see AfxPrint.h).
    std::shared_ptr<struct AfxPrintJob> printJob;

    // The painter open on the surface, and the clip last given to it.
    std::unique_ptr<QPainter> painter;
    QPaintDevice* paintDevice = nullptr;
    bool clipSet = false;
    QRegion appliedClip;
    // What the painter had when it began, for calls that draw with a painter as it comes.
    QPainter::RenderHints freshHints;
    QPen freshPen;
    QBrush freshBrush;
    QRect drawn; // what the context's calls touched on a canvas, device units
};

AfxDCData* AfxDCLookup(HDC hDC);
HDC AfxDCNew(std::unique_ptr<AfxDCData> data);
// Deselects every object and frees the context.
void AfxDCDelete(HDC hDC);
// Attaches hDC's widget surface; the device context reads and draws on the widget.
HDC AfxDCNewForWidget(QWidget* pWidget, const QRegion& paintRegion, QImage* pCanvas);
// Ends the context's open painter (its pixels are then all in its surface).
void AfxDCEndPainter(AfxDCData* dc);
// The bitmap selected into a memory context, without settling its painter.
AfxGdiObjectData* AfxDCBitmap(const AfxDCData* dc);
// The window's paint event has ended: painters opened on it inside the event end with it,
// and what it painted is there to be read.
void AfxDCPaintEnded(QWidget* pWidget);
// The window is to paint itself again: what client contexts drew over it goes.
void AfxDCWindowInvalidated(QWidget* pWidget);
// What the window showed when it last painted itself, from its back buffer.
QImage AfxDCWindowPixels(QWidget* pWidget);

// The device a context draws on (null for the display and for widgets that cannot be
// painted now) and its size in pixels.
QPaintDevice* AfxDCDevice(AfxDCData* dc);
QSize AfxDCDeviceSize(const AfxDCData* dc);
QTransform AfxDCTransform(const AfxDCState& state);

// The selected font, pen and brush as Qt sees them.
QFont AfxDCFont(const AfxDCData* dc);
QPen AfxDCPen(const AfxDCData* dc);
QBrush AfxDCBrush(const AfxDCData* dc);
// The region drawing may reach, device units (the whole surface when nothing clips).
QRegion AfxDCClipRegion(const AfxDCData* dc);
bool AfxDCIsMonochrome(const AfxDCData* dc);

// One drawing operation on the context's open painter: clipped, in logical units (or device
// units), antialiasing off. When it ends, what it touched of a monochrome bitmap is brought
// back to black and white, and of a bitmap after raster operations made opaque again; an
// operation that tells nothing of what it touched has the whole bitmap brought back.
class AfxDCPainter
{
public:
    explicit AfxDCPainter(AfxDCData* dc, bool logical = true);
    ~AfxDCPainter();
    AfxDCPainter(const AfxDCPainter&) = delete;
    AfxDCPainter& operator=(const AfxDCPainter&) = delete;

    bool IsActive() const { return m_painter != nullptr; }
    QPainter* operator->() { return m_painter; }
    QPainter& operator*() { return *m_painter; }
    // The context's mixing mode for pens and brushes; false for R2_NOP (draw nothing).
    bool ApplyRop2();
    void SetCompositionMode(QPainter::CompositionMode mode);
    // What the operation may change, in the painter's present coordinates, widened by
    // margin on each side; an empty rectangle says nothing changes.
    void Touch(const QRectF& rect, qreal margin = 0);
    void TouchDevice(const QRect& rect);

private:
    void BringBack();

    AfxDCData* m_dc;
    QPainter* m_painter = nullptr;
    bool m_rasterOp = false;
    bool m_touchedKnown = false;
    QRect m_touched;
};

// Icons and cursors.
struct AfxIconData
{
    QIcon icon;
    QImage image; // the icon at its own size
    QPoint hotspot;
    bool isCursor = false;
    int cursorShape = -1; // a Qt::CursorShape for the standard cursors
    bool shared = false;  // standard and resource icons are never destroyed
};
AfxIconData* AfxIconLookup(HICON hIcon);
HICON AfxIconNew(std::unique_ptr<AfxIconData> data);
// An icon handle for a picture (the hot spot in the middle).
HICON AfxIconFromImage(const QImage& image, bool isCursor = false);
HICON AfxIconFromQIcon(const QIcon& icon, int nSize);
// The program's registered icon of that id, or null. Frames find theirs by it: the resource
// handle that Windows would search is always null here.
HICON AfxFindIconResource(UINT nIDResource);
// A frame's window icon from the icon of its resource id; with none it keeps what it has.
class CWnd;
void AfxSetFrameIcon(CWnd* pFrame, UINT nIDResource);
// What a cursor handle shows; a null handle hides the cursor.
QCursor AfxQCursor(HCURSOR hCursor);
