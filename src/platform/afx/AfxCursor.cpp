// Cursors and icons: the standard ones and the program's own.
#include "afx/AfxCursor.h"

#include "afx/AfxGdiPrivate.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStyle>

#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// The registries live as long as the process: objects destroyed at exit still let go
// of their handles through them.
std::mutex& IconMutex()
{
    // Guards the icon table, the resource tables and the caches of standard pictures. It is not
    // recursive, so AfxIconNew and AfxIconLookup, which lock it themselves, must not be called
    // while it is held.
    static auto* mutex = new std::mutex();
    return *mutex;
}

// Owns the data of the icons and cursors alike. The handle is the address of the data, but it is
// looked up here before use.
std::unordered_map<HICON, std::unique_ptr<AfxIconData>>& Icons()
{
    static auto* icons = new std::unordered_map<HICON, std::unique_ptr<AfxIconData>>();
    return *icons;
}

// Holds handles without owning them; the data stays in Icons(), marked shared so that DestroyIcon
// leaves it there.
std::map<UINT, HICON>& IconResources()
{
    static auto* resources = new std::map<UINT, HICON>();
    return *resources;
}

std::map<UINT, HCURSOR>& CursorResources()
{
    static auto* resources = new std::map<UINT, HCURSOR>();
    return *resources;
}

// The handle last passed to SetCursor, recorded even while a wait cursor covers it.
HCURSOR g_current = nullptr;
int g_waitDepth = 0;

// A resource name is either a string pointer or a small number cast to a pointer. For a real
// string this returns false and leaves id alone.
bool IsId(LPCTSTR name, UINT& id)
{
    if (!IS_INTRESOURCE(name))
        return false;
    id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
    return true;
}

// Returns -1 for an unknown id, because 0 is already taken by Qt::ArrowCursor. AfxQCursor relies
// on the same convention when it tests for a shape of 0 or more.
int StandardCursorShape(UINT id)
{
    switch (id) {
    case 32512:
        return Qt::ArrowCursor;
    case 32513:
        return Qt::IBeamCursor;
    case 32514:
        return Qt::WaitCursor;
    case 32515:
        return Qt::CrossCursor;
    case 32516:
        return Qt::UpArrowCursor;
    case 32642:
        return Qt::SizeFDiagCursor;
    case 32643:
        return Qt::SizeBDiagCursor;
    case 32644:
        return Qt::SizeHorCursor;
    case 32645:
        return Qt::SizeVerCursor;
    case 32646:
        return Qt::SizeAllCursor;
    case 32648:
        return Qt::ForbiddenCursor;
    case 32649:
        return Qt::PointingHandCursor;
    case 32650:
        return Qt::BusyCursor;
    case 32651:
        return Qt::WhatsThisCursor;
    default:
        return -1;
    }
}

// Gives the same handle for an id on each call, making the picture on first use. The lock is
// released around make and AfxIconNew, since the latter takes it again.
HICON Shared(std::map<UINT, HICON>& cache, UINT id, const std::function<std::unique_ptr<AfxIconData>()>& make)
{
    {
        std::lock_guard lock(IconMutex());
        auto it = cache.find(id);
        if (it != cache.end())
            return it->second;
    }
    std::unique_ptr<AfxIconData> data = make();
    // A failure is not cached, so a call made before the application object exists can succeed
    // when repeated later.
    if (!data)
        return nullptr;
    data->shared = true;
    HICON h = AfxIconNew(std::move(data));
    std::lock_guard lock(IconMutex());
    // If another thread stored a handle in the meantime, emplace keeps that one and both callers
    // get it.
    return cache.emplace(id, h).first->second;
}

std::unique_ptr<AfxIconData> StandardIcon(UINT id)
{
    // Styles belong to QApplication; with a plain core or GUI application, or none, there is no
    // standard icon.
    QStyle* style = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
    if (!style)
        return nullptr;
    QStyle::StandardPixmap pixmap;
    switch (id) {
    case 32512:
    case 32517:
        pixmap = QStyle::SP_DesktopIcon;
        break;
    case 32513:
        pixmap = QStyle::SP_MessageBoxCritical;
        break;
    case 32514:
        pixmap = QStyle::SP_MessageBoxQuestion;
        break;
    case 32515:
        pixmap = QStyle::SP_MessageBoxWarning;
        break;
    case 32516:
        pixmap = QStyle::SP_MessageBoxInformation;
        break;
    case 32518:
        pixmap = QStyle::SP_VistaShield;
        break;
    default:
        return nullptr;
    }
    QIcon icon = style->standardIcon(pixmap);
    // The program's own window icon takes precedence for this id. Shared keeps the first result,
    // so a window icon set later does not change a handle already made.
    if (id == 32512 && !QApplication::windowIcon().isNull())
        icon = QApplication::windowIcon();
    const int size = GetSystemMetrics(SM_CXICON);
    auto data = std::make_unique<AfxIconData>();
    data->icon = icon;
    data->image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    // QIcon::pixmap may return less than the size asked for, for instance 16x16 when 32x32 was
    // wanted, so the image is brought to the full square.
    if (data->image.isNull() || data->image.size() != QSize(size, size))
        data->image = data->image.isNull() ? QImage(size, size, QImage::Format_ARGB32) : data->image.scaled(size, size);
    data->hotspot = QPoint(size / 2, size / 2);
    return data;
}

std::unique_ptr<AfxIconData> StandardCursor(UINT id)
{
    const int shape = StandardCursorShape(id);
    if (shape < 0)
        return nullptr;
    auto data = std::make_unique<AfxIconData>();
    data->isCursor = true;
    data->cursorShape = shape;
    // AfxQCursor uses the shape and ignores this image. It is there so that code reading the
    // pixels, such as GetIconInfo, finds a valid picture.
    data->image = QImage(32, 32, QImage::Format_ARGB32);
    data->image.fill(Qt::transparent);
    return data;
}

// Sets the cursor on the widget under the mouse, where it stays until changed. With no widget of
// this program there, nothing happens.
void ApplyCursor(HCURSOR hCursor)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* widget = QApplication::widgetAt(QCursor::pos());
    if (!widget)
        return;
    widget->setCursor(AfxQCursor(hCursor));
}

// Qt detects the picture format from the bytes; null or undecodable data gives nullptr. The
// hotspot starts in the middle, (16, 16) for a 32x32 picture, and a cursor registration replaces
// it.
std::unique_ptr<AfxIconData> IconFromBytes(const BYTE* pData, size_t nSize)
{
    QImage image;
    if (!pData || !image.loadFromData(pData, static_cast<int>(nSize)))
        return nullptr;
    auto data = std::make_unique<AfxIconData>();
    data->image = image.convertToFormat(QImage::Format_ARGB32);
    data->icon = QIcon(QPixmap::fromImage(data->image));
    data->hotspot = QPoint(image.width() / 2, image.height() / 2);
    return data;
}

} // namespace

// The table keeps ownership, and the lock is gone on return, so the pointer is good until
// DestroyIcon removes the handle.
AfxIconData* AfxIconLookup(HICON hIcon)
{
    if (!hIcon)
        return nullptr;
    std::lock_guard lock(IconMutex());
    auto it = Icons().find(hIcon);
    return it == Icons().end() ? nullptr : it->second.get();
}

HICON AfxIconNew(std::unique_ptr<AfxIconData> data)
{
    if (!data)
        return nullptr;
    // The address has to be taken before the move; moving the unique_ptr does not change it.
    HICON h = reinterpret_cast<HICON>(data.get());
    std::lock_guard lock(IconMutex());
    Icons().emplace(h, std::move(data));
    return h;
}

HICON AfxIconFromImage(const QImage& image, bool isCursor)
{
    if (image.isNull())
        return nullptr;
    auto data = std::make_unique<AfxIconData>();
    data->image = image.convertToFormat(QImage::Format_ARGB32);
    data->icon = QIcon(QPixmap::fromImage(data->image));
    data->hotspot = QPoint(image.width() / 2, image.height() / 2);
    data->isCursor = isCursor;
    return AfxIconNew(std::move(data));
}

HICON AfxIconFromQIcon(const QIcon& icon, int nSize)
{
    if (icon.isNull())
        return nullptr;
    auto data = std::make_unique<AfxIconData>();
    // The QIcon keeps whatever sizes it holds, while image is a single rendering for code that
    // needs pixels.
    data->icon = icon;
    data->image = icon.pixmap(nSize, nSize).toImage().convertToFormat(QImage::Format_ARGB32);
    data->hotspot = QPoint(nSize / 2, nSize / 2);
    return AfxIconNew(std::move(data));
}

// A null or unknown handle gives a blank cursor, so SetCursor(nullptr) hides the pointer over the
// widget.
QCursor AfxQCursor(HCURSOR hCursor)
{
    const AfxIconData* data = AfxIconLookup(hCursor);
    if (!data)
        return QCursor(Qt::BlankCursor);
    if (data->cursorShape >= 0)
        return QCursor(static_cast<Qt::CursorShape>(data->cursorShape));
    return QCursor(QPixmap::fromImage(data->image), data->hotspot.x(), data->hotspot.y());
}

namespace {

// The program's registered picture of that id, or with no instance the standard one.
HICON LoadPicture(HINSTANCE hInstance, LPCTSTR lpName, std::map<UINT, HICON>& resources,
                  std::map<UINT, HICON>& standard, std::unique_ptr<AfxIconData> (*make)(UINT))
{
    UINT id = 0;
    if (!IsId(lpName, id))
        return nullptr;
    // With an instance, just the registered pictures are searched; an unknown id does not fall
    // back to the standard set.
    if (hInstance) {
        std::lock_guard lock(IconMutex());
        auto it = resources.find(id);
        return it == resources.end() ? nullptr : it->second;
    }
    return Shared(standard, id, [id, make] { return make(id); });
}

} // namespace

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName)
{
    // Cursors and icons need separate caches because their ids overlap: 32512 is the arrow here
    // and the desktop or window icon in LoadIcon.
    static std::map<UINT, HICON> standard;
    return LoadPicture(hInstance, lpCursorName, CursorResources(), standard, StandardCursor);
}

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName)
{
    static std::map<UINT, HICON> standard;
    return LoadPicture(hInstance, lpIconName, IconResources(), standard, StandardIcon);
}

HICON AfxFindIconResource(UINT nIDResource)
{
    std::lock_guard lock(IconMutex());
    auto it = IconResources().find(nIDResource);
    return it == IconResources().end() ? nullptr : it->second;
}

BOOL AfxRegisterCursorResource(UINT nIDResource, const BYTE* pData, size_t nSize, int xHotspot, int yHotspot)
{
    std::unique_ptr<AfxIconData> data = IconFromBytes(pData, nSize);
    if (!data)
        return FALSE;
    data->isCursor = true;
    data->shared = true;
    // Replaces the centre set by IconFromBytes.
    data->hotspot = QPoint(xHotspot, yHotspot);
    // Must come before the lock below, because AfxIconNew takes the same mutex.
    HCURSOR h = AfxIconNew(std::move(data));
    std::lock_guard lock(IconMutex());
    // Registering an id again redirects later loads. A handle given out earlier keeps working, as
    // its shared data stays in the table.
    CursorResources()[nIDResource] = h;
    return TRUE;
}

BOOL AfxRegisterIconResource(UINT nIDResource, const BYTE* pData, size_t nSize)
{
    std::unique_ptr<AfxIconData> data = IconFromBytes(pData, nSize);
    if (!data)
        return FALSE;
    data->shared = true;
    HICON h = AfxIconNew(std::move(data));
    std::lock_guard lock(IconMutex());
    IconResources()[nIDResource] = h;
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR old = g_current;
    g_current = hCursor;
    // During a wait cursor the new one is just recorded, and the widget keeps the cursor it had.
    if (g_waitDepth == 0)
        ApplyCursor(hCursor);
    return old;
}

HCURSOR GetCursor()
{
    return g_current;
}

BOOL DestroyIcon(HICON hIcon)
{
    // Declared before the lock so that it is destroyed after it: the picture is freed once the
    // mutex has been released.
    std::unique_ptr<AfxIconData> data;
    std::lock_guard lock(IconMutex());
    auto it = Icons().find(hIcon);
    if (it == Icons().end())
        return FALSE;
    // Standard and registered pictures report success but stay, since other callers hold the same
    // handle.
    if (it->second->shared)
        return TRUE;
    data = std::move(it->second);
    Icons().erase(it);
    return TRUE;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    return DestroyIcon(hCursor);
}

HICON CopyIcon(HICON hIcon)
{
    const AfxIconData* data = AfxIconLookup(hIcon);
    if (!data)
        return nullptr;
    auto copy = std::make_unique<AfxIconData>(*data);
    // The copy belongs to the caller, so DestroyIcon must be able to free it even if the source
    // was shared.
    copy->shared = false;
    return AfxIconNew(std::move(copy));
}

// Splits the picture into a colour and a mask bitmap, both newly made on each call and left to the
// caller to delete.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    const AfxIconData* data = AfxIconLookup(hIcon);
    if (!data || !piconinfo)
        return FALSE;
    QImage color(data->image.size(), QImage::Format_RGB32);
    QImage mask(data->image.size(), QImage::Format_RGB32);
    for (int y = 0; y < data->image.height(); ++y)
        for (int x = 0; x < data->image.width(); ++x) {
            const QRgb px = data->image.pixel(x, y);
            // Partial transparency is cut at half: alpha 200 keeps its colour with a black mask
            // pixel, alpha 100 becomes black with a white mask pixel.
            const bool opaque = qAlpha(px) >= 128;
            color.setPixel(x, y, opaque ? (px | 0xFF000000u) : 0xFF000000u);
            mask.setPixel(x, y, opaque ? 0xFF000000u : 0xFFFFFFFFu);
        }
    piconinfo->fIcon = data->isCursor ? FALSE : TRUE;
    piconinfo->xHotspot = static_cast<DWORD>(data->hotspot.x());
    piconinfo->yHotspot = static_cast<DWORD>(data->hotspot.y());
    piconinfo->hbmColor = AfxBitmapFromImage(color);
    HBITMAP hMask = AfxBitmapFromImage(mask);
    // The mask is stored with 32 bits per pixel but has to describe itself as monochrome.
    if (AfxGdiObjectData* maskData = AfxGdiLookup(hMask, AfxGdiObjectData::Kind::Bitmap))
        maskData->bitsPixel = 1;
    piconinfo->hbmMask = hMask;
    return TRUE;
}

// The reverse of GetIconInfo. The mask is required and the colour bitmap optional; the input
// bitmaps are just read, and the result has its own image.
HICON CreateIconIndirect(PICONINFO piconinfo)
{
    if (!piconinfo)
        return nullptr;
    const AfxGdiObjectData* mask = AfxGdiLookup(piconinfo->hbmMask, AfxGdiObjectData::Kind::Bitmap);
    const AfxGdiObjectData* color = AfxGdiLookup(piconinfo->hbmColor, AfxGdiObjectData::Kind::Bitmap);
    if (!mask)
        return nullptr;
    const QSize size = color ? color->image.size() : mask->image.size();
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // White in the mask means transparent. Pixels beyond the mask's edge, when the colour
            // bitmap is larger, count as opaque.
            const bool transparent =
                mask->image.rect().contains(x, y) && (mask->image.pixel(x, y) & 0x00FFFFFFu) == 0x00FFFFFFu;
            // Without a colour bitmap the opaque pixels come out black.
            const QRgb px = color ? color->image.pixel(x, y) : 0xFF000000u;
            image.setPixel(x, y, transparent ? 0u : (px | 0xFF000000u));
        }
    auto data = std::make_unique<AfxIconData>();
    data->image = image;
    data->icon = QIcon(QPixmap::fromImage(image));
    data->isCursor = !piconinfo->fIcon;
    // The given hotspot counts for cursors alone; an icon gets its centre.
    data->hotspot = piconinfo->fIcon
                        ? QPoint(size.width() / 2, size.height() / 2)
                        : QPoint(static_cast<int>(piconinfo->xHotspot), static_cast<int>(piconinfo->yHotspot));
    return AfxIconNew(std::move(data));
}

void AfxBeginWaitCursor()
{
    // Returns before counting, so the matching AfxEndWaitCursor finds depth 0 and does nothing
    // either.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    ++g_waitDepth;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void AfxEndWaitCursor()
{
    // An unmatched call must not pop an override cursor that other code has pushed.
    if (g_waitDepth == 0)
        return;
    --g_waitDepth;
    QGuiApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore()
{
    // Changes the top of Qt's override stack without pushing, so the depth and the number of calls
    // needed to end it stay the same.
    if (g_waitDepth > 0)
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
}

HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    QImage image;
    if (fuLoad & LR_LOADFROMFILE) {
        // Loading from a file needs a real string, so a number cast to a pointer is refused before
        // it is read as text.
        if (!name || IS_INTRESOURCE(name) || !image.load(QString::fromUtf16(name)))
            return nullptr;
    } else {
        UINT id = 0;
        if (!IsId(name, id))
            return nullptr;
        if (type == IMAGE_BITMAP)
            return AfxLoadBitmapResource(id);
        HICON h = type == IMAGE_CURSOR ? LoadCursor(hInst, name) : LoadIcon(hInst, name);
        const AfxIconData* data = AfxIconLookup(h);
        // If no other size is wanted, the shared handle itself is returned. Otherwise its image
        // goes on to be scaled below and comes back under a new handle.
        if (!data || ((cx <= 0 || cx == data->image.width()) && (cy <= 0 || cy == data->image.height())))
            return h;
        image = data->image;
    }
    if (type == IMAGE_BITMAP) {
        if (cx > 0 && cy > 0)
            image = image.scaled(cx, cy);
        return AfxBitmapFromImage(image);
    }
    // Each side is settled on its own: a 32x32 picture with cx 48, cy 0 and no LR_DEFAULTSIZE
    // becomes 48x32.
    const int w = cx > 0 ? cx : ((fuLoad & LR_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : image.width());
    const int h = cy > 0 ? cy : ((fuLoad & LR_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : image.height());
    if (image.size() != QSize(w, h))
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return AfxIconFromImage(image, type == IMAGE_CURSOR);
}
