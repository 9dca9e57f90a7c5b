// Image lists: pictures of one size with their masks, drawn and dragged.
#include "afx/AfxImageListPrivate.h"

#include "afx/AfxGdiPrivate.h"

#include <QPixmap>

#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using Kind = AfxGdiObjectData::Kind;

// One image list. Its handle is the address of this object, and an image's index is its position
// in `images`. Each image has exactly the list's size, and transparency is held in its alpha
// channel, so there is no separate mask to keep in step.
struct ImageListData
{
    QSize size;
    UINT flags = 0;
    // CLR_NONE means that nothing is painted behind the images.
    COLORREF bkColor = CLR_NONE;
    std::vector<QImage> images; // ARGB32
};

// The registries live as long as the process: objects destroyed at exit still let go
// of their handles through them.
std::mutex& ListMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

// The key is the address of the object its entry owns. Holding it by unique_ptr keeps that address
// fixed when the map rehashes.
std::unordered_map<HIMAGELIST, std::unique_ptr<ImageListData>>& Lists()
{
    static auto* lists = new std::unordered_map<HIMAGELIST, std::unique_ptr<ImageListData>>();
    return *lists;
}

// At most one fill waits for a list; it is taken out when it runs or when the list is destroyed.
std::unordered_map<HIMAGELIST, std::function<void()>>& DeferredFills()
{
    static auto* fills = new std::unordered_map<HIMAGELIST, std::function<void()>>();
    return *fills;
}

// The list as it stands, without running a deferred fill: for its size.
ImageListData* LookupShape(HIMAGELIST himl)
{
    if (!himl)
        return nullptr;
    // The lock guards the maps, not the list: the returned pointer is used after it is released,
    // so a list must not be destroyed while another call works on it.
    std::lock_guard lock(ListMutex());
    auto it = Lists().find(himl);
    return it == Lists().end() ? nullptr : it->second.get();
}

// The list with its images; a deferred fill runs first, outside the lock, as it adds them
// through the calls below.
ImageListData* Lookup(HIMAGELIST himl)
{
    if (!himl)
        return nullptr;
    std::function<void()> fill;
    {
        std::lock_guard lock(ListMutex());
        // The fill is removed before it runs. It adds images through functions that call Lookup
        // again, and finding itself still registered there would make it recurse without end.
        if (auto it = DeferredFills().find(himl); it != DeferredFills().end()) {
            fill = std::move(it->second);
            DeferredFills().erase(it);
        }
    }
    if (fill)
        fill();
    // Looked up after the fill, which might itself have destroyed the list.
    return LookupShape(himl);
}

bool Masked(const ImageListData* list)
{
    return (list->flags & ILC_MASK) != 0;
}

// Cuts a strip into images of the list's width; transparency comes from `isClear`.
template <typename Clear>
std::vector<QImage> Cut(const ImageListData* list, const QImage& strip, Clear isClear)
{
    std::vector<QImage> images;
    const int w = list->size.width();
    const int h = list->size.height();
    // An empty result tells the callers that nothing could be cut. The test for a width of 0 also
    // keeps the loop below from standing still.
    if (w <= 0 || strip.width() < w)
        return images;
    // Only whole images are taken: a strip 40 wide cut at 16 gives two, and the last 8 columns are
    // dropped.
    for (int left = 0; left + w <= strip.width(); left += w) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // Rows the strip lacks stay transparent, and rows beyond the list's height are ignored.
        for (int y = 0; y < h && y < strip.height(); ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb px = strip.pixel(left + x, y);
                // Pixels that are kept become fully opaque whatever alpha the strip had. A list
                // without ILC_MASK never asks isClear.
                image.setPixel(x, y, Masked(list) && isClear(left + x, y, px) ? 0u : (px | 0xFF000000u));
            }
        images.push_back(image);
    }
    return images;
}

std::vector<QImage> CutWithMask(const ImageListData* list, HBITMAP hbmImage, HBITMAP hbmMask)
{
    const AfxGdiObjectData* image = AfxGdiLookup(hbmImage, Kind::Bitmap);
    if (!image)
        return {};
    const AfxGdiObjectData* mask = AfxGdiLookup(hbmMask, Kind::Bitmap);
    // The test receives strip coordinates, so the mask must be laid out like the image strip.
    // Light mask pixels, grey 128 and up, are clear; where the mask is absent or too small the
    // image stays opaque.
    return Cut(list, image->image, [mask](int x, int y, QRgb) {
        return mask && mask->image.rect().contains(x, y) && qGray(mask->image.pixel(x, y)) >= 128;
    });
}

// Gives the icon at exactly the list's size, or a null image for an unknown handle. The stored
// picture is preferred when it already fits.
QImage IconImage(const ImageListData* list, HICON hIcon)
{
    const AfxIconData* icon = AfxIconLookup(hIcon);
    if (!icon)
        return QImage();
    QImage image = icon->image.size() == list->size ? icon->image : icon->icon.pixmap(list->size).toImage();
    image = image.convertToFormat(QImage::Format_ARGB32);
    // QIcon may deliver a pixmap smaller than requested, so the size is enforced here; drawing and
    // cutting rely on it.
    if (image.size() != list->size)
        image = image.scaled(list->size);
    return image;
}

// Returns the index of the first image added, or -1 when there is none: two images added to a list
// of three give 3.
int Append(ImageListData* list, std::vector<QImage> images)
{
    if (images.empty())
        return -1;
    const int first = static_cast<int>(list->images.size());
    for (QImage& image : images)
        list->images.push_back(std::move(image));
    return first;
}

// Mixes each colour channel in whole numbers and keeps the alpha of px. A channel of 200 blended
// with 100 at 25 percent gives (200 * 75 + 100 * 25) / 100 = 175.
QRgb Blend(QRgb px, QRgb with, int percentOfWith)
{
    auto mix = [&](int a, int b) { return (a * (100 - percentOfWith) + b * percentOfWith) / 100; };
    return qRgba(mix(qRed(px), qRed(with)), mix(qGreen(px), qGreen(with)), mix(qBlue(px), qBlue(with)), qAlpha(px));
}

} // namespace

// Returns the image by value, so it stays valid when the list changes or is destroyed. A bad
// handle or index gives a null image, which the callers test for.
QImage AfxImageListImage(HIMAGELIST himl, int i)
{
    const ImageListData* list = Lookup(himl);
    if (!list || i < 0 || i >= static_cast<int>(list->images.size()))
        return QImage();
    return list->images[static_cast<size_t>(i)];
}

QIcon AfxImageListIcon(HIMAGELIST himl, int i)
{
    const QImage image = AfxImageListImage(himl, i);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QSize AfxImageListSize(HIMAGELIST himl)
{
    // Uses LookupShape so that asking for the size does not set off a deferred fill.
    const ImageListData* list = LookupShape(himl);
    return list ? list->size : QSize();
}

// Registers work for the first Lookup of the list. An unknown handle or an empty function is
// ignored, and a second registration replaces one still waiting.
void AfxImageListFillOnFirstUse(HIMAGELIST himl, std::function<void()> fill)
{
    std::lock_guard lock(ListMutex());
    if (himl && fill && Lists().count(himl))
        DeferredFills()[himl] = std::move(fill);
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto data = std::make_unique<ImageListData>();
    data->size = QSize(cx, cy);
    data->flags = flags;
    // A negative count turned into size_t would become an enormous reservation, hence the max.
    data->images.reserve(static_cast<size_t>(std::max(0, cInitial)));
    // Taken before the move below, which leaves `data` empty.
    HIMAGELIST h = reinterpret_cast<HIMAGELIST>(data.get());
    std::lock_guard lock(ListMutex());
    Lists().emplace(h, std::move(data));
    return h;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    // Declared before the lock so that it is destroyed after it: the images are freed once the
    // mutex is released.
    std::unique_ptr<ImageListData> data;
    std::lock_guard lock(ListMutex());
    // A waiting fill has to go too, as a later list may be given the same address and would
    // inherit it.
    DeferredFills().erase(himl);
    auto it = Lists().find(himl);
    if (it == Lists().end())
        return FALSE;
    data = std::move(it->second);
    Lists().erase(it);
    return TRUE;
}

// Counts through Lookup, so images still waiting in a deferred fill are added first and included.
int ImageList_GetImageCount(HIMAGELIST himl)
{
    const ImageListData* list = Lookup(himl);
    return list ? static_cast<int>(list->images.size()) : 0;
}

// Shrinking drops images from the end; growing adds transparent ones, which give ImageList_Replace
// valid indexes to write to.
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount)
{
    ImageListData* list = Lookup(himl);
    if (!list)
        return FALSE;
    QImage blank(list->size, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    list->images.resize(uNewCount, blank);
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    const ImageListData* list = LookupShape(himl);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->size.width();
    *cy = list->size.height();
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageListData* list = Lookup(himl);
    return list ? Append(list, CutWithMask(list, hbmImage, hbmMask)) : -1;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    ImageListData* list = Lookup(himl);
    const AfxGdiObjectData* image = AfxGdiLookup(hbmImage, Kind::Bitmap);
    if (!list || !image)
        return -1;
    // Just the colour is compared; the alpha byte is masked off on both sides so that it cannot
    // prevent a match.
    const QRgb clear = AfxColorFromRef(crMask).rgb() & 0x00FFFFFFu;
    // A mask colour makes a list masked even when it was created without ILC_MASK.
    list->flags |= ILC_MASK;
    // Cut consults ILC_MASK, so the flag must be set before this call or the mask colour would be
    // copied as opaque pixels.
    return Append(list, Cut(list, image->image, [clear](int, int, QRgb px) { return (px & 0x00FFFFFFu) == clear; }));
}

// A negative index appends, while one at or past the end fails. Returns the index where the icon
// landed, or -1.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    ImageListData* list = Lookup(himl);
    if (!list)
        return -1;
    const QImage image = IconImage(list, hicon);
    if (image.isNull())
        return -1;
    if (i < 0) {
        list->images.push_back(image);
        return static_cast<int>(list->images.size()) - 1;
    }
    if (i >= static_cast<int>(list->images.size()))
        return -1;
    list->images[static_cast<size_t>(i)] = image;
    return i;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageListData* list = Lookup(himl);
    if (!list || i < 0 || i >= static_cast<int>(list->images.size()))
        return FALSE;
    std::vector<QImage> images = CutWithMask(list, hbmImage, hbmMask);
    if (images.empty())
        return FALSE;
    // A wider bitmap may have been cut into several images; the first is used and the others are
    // discarded.
    list->images[static_cast<size_t>(i)] = images.front();
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    ImageListData* list = Lookup(himl);
    if (!list)
        return FALSE;
    // -1 empties the list and has to be caught before the range check, which rejects negative
    // indexes.
    if (i == -1) {
        list->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(list->images.size()))
        return FALSE;
    // Later images move down by one: after removing index 1 of four, the former 2 and 3 are 1 and
    // 2.
    list->images.erase(list->images.begin() + i);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    ImageListData* list = Lookup(himl);
    if (!list)
        return CLR_NONE;
    const COLORREF old = list->bkColor;
    // The high byte is stripped from real colours. CLR_NONE is kept apart because masking would
    // turn it into 0x00FFFFFF, plain white.
    list->bkColor = clrBk == CLR_NONE ? CLR_NONE : (clrBk & 0x00FFFFFFu);
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    const ImageListData* list = Lookup(himl);
    return list ? list->bkColor : CLR_NONE;
}

// Leaves the size and origin in params at zero, which ImageList_DrawIndirect takes as the whole
// image, and asks for the list's own background colour.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    IMAGELISTDRAWPARAMS params{};
    params.cbSize = sizeof(params);
    params.himl = himl;
    params.i = i;
    params.hdcDst = hdcDst;
    params.x = x;
    params.y = y;
    params.rgbBk = CLR_DEFAULT;
    params.rgbFg = CLR_DEFAULT;
    params.fStyle = fStyle;
    params.dwRop = SRCCOPY;
    return ImageList_DrawIndirect(&params);
}

BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* p)
{
    if (!p)
        return FALSE;
    const ImageListData* list = Lookup(p->himl);
    AfxDCData* dc = AfxDCLookup(p->hdcDst);
    if (!list || !dc || p->i < 0 || p->i >= static_cast<int>(list->images.size()))
        return FALSE;
    const QImage& source = list->images[static_cast<size_t>(p->i)];
    const int w = p->cx > 0 ? p->cx : source.width();
    const int h = p->cy > 0 ? p->cy : source.height();
    // A copy, so the blending below does not touch the stored image. Parts of the rectangle
    // outside the source come out transparent.
    QImage image = source.copy(p->xBitmap, p->yBitmap, w, h);

    const UINT blend = p->fStyle & (ILD_BLEND50 | ILD_BLEND25);
    if (blend) {
        const QRgb with =
            AfxColorFromRef(p->rgbFg == CLR_DEFAULT || p->rgbFg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : p->rgbFg)
                .rgb();
        // The 50 percent flag wins when both are set.
        const int percent = (blend & ILD_BLEND50) ? 50 : 25;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // Fully clear pixels are left alone, so the tint follows the shape of the image.
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]))
                    line[x] = Blend(line[x], with, percent);
        }
    }

    // CLR_DEFAULT stands for the list's colour, which may itself be CLR_NONE. An unmasked list or
    // ILD_TRANSPARENT suppresses the background even when a colour was passed explicitly.
    COLORREF back = p->rgbBk == CLR_DEFAULT ? list->bkColor : p->rgbBk;
    if ((p->fStyle & ILD_TRANSPARENT) || !Masked(list))
        back = CLR_NONE;
    AfxDCPainter painter(dc);
    // An inactive painter is not treated as an error: the arguments were valid, so the result is
    // TRUE with nothing drawn.
    if (!painter.IsActive())
        return TRUE;
    const QRect target(p->x, p->y, w, h);
    painter.Touch(target);
    // Painted before the image, whose transparent pixels then let the colour show through.
    if (back != CLR_NONE)
        painter->fillRect(target, AfxColorFromRef(back));
    painter->drawImage(target.topLeft(), image);
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT)
{
    const QImage image = AfxImageListImage(himl, i);
    return image.isNull() ? nullptr : AfxIconFromImage(image);
}

// Splits one image back into a colour and a mask bitmap. A pixel with any alpha is black in the
// mask; a clear one is white there and black in the colour bitmap, the same sense that CutWithMask
// reads.
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo)
{
    const QImage image = AfxImageListImage(himl, i);
    if (image.isNull() || !pImageInfo)
        return FALSE;
    QImage color(image.size(), QImage::Format_RGB32);
    QImage mask(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            color.setPixel(x, y, qAlpha(px) ? (px | 0xFF000000u) : 0xFF000000u);
            mask.setPixel(x, y, qAlpha(px) ? 0xFF000000u : 0xFFFFFFFFu);
        }
    // The caller owns these copies, unlike Windows' shared strips.
    pImageInfo->hbmImage = AfxBitmapFromImage(color);
    pImageInfo->hbmMask = AfxBitmapFromImage(mask);
    // Marks the mask as one bit per pixel although it was made from a 32-bit image.
    if (AfxGdiObjectData* maskData = AfxGdiLookup(pImageInfo->hbmMask, Kind::Bitmap))
        maskData->bitsPixel = 1;
    // Each bitmap holds this one image, so the rectangle starts at 0, 0 whatever the index.
    SetRect(&pImageInfo->rcImage, 0, 0, image.width(), image.height());
    return TRUE;
}

// --- CImageList --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList()
{
    // The object owns its list; call Detach first if the handle has to outlive it.
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    // The old list goes first, so a failed creation leaves the object without any.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
    return m_hImageList != nullptr;
}

// Builds the list from a bitmap strip whose height becomes the image height and whose width is cut
// at cx. A failed load returns before the current list is touched.
BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nBitmapID))
        return FALSE;
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    if (!Create(cx, bm.bmHeight, ILC_COLOR32 | (crMask == CLR_NONE ? 0u : ILC_MASK), 0, nGrow))
        return FALSE;
    const int added = crMask == CLR_NONE ? Add(&bitmap, static_cast<CBitmap*>(nullptr)) : Add(&bitmap, crMask);
    // Nothing could be cut, for instance because the strip is narrower than cx; the empty list is
    // removed so that FALSE means no list.
    if (added < 0) {
        DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    // Detach clears the member before the list is destroyed, so a second call finds nothing and
    // returns FALSE.
    HIMAGELIST h = Detach();
    return ImageList_Destroy(h);
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    // Checked before the current list is given up, so an unknown handle leaves the object
    // unchanged. Lookup also runs a waiting fill at this point.
    if (!Lookup(hImageList))
        return FALSE;
    DeleteImageList();
    m_hImageList = hImageList;
    return TRUE;
}

// Passes ownership to the caller, who must then call ImageList_Destroy.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask)
{
    return pbmImage ? ImageList_Add(m_hImageList, *pbmImage, pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr) : -1;
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask)
{
    return pbmImage ? ImageList_AddMasked(m_hImageList, *pbmImage, crMask) : -1;
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask)
{
    return pbmImage
               ? ImageList_Replace(m_hImageList, nImage, *pbmImage, pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr)
               : FALSE;
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle)
{
    return pDC ? ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle) : FALSE;
}

// Draws part of an image: ptOrigin is the corner inside the image and sz the extent, where a value
// of 0 or less means the image's full width or height.
BOOL CImageList::DrawIndirect(CDC* pDC, int nImage, POINT pt, SIZE sz, POINT ptOrigin, UINT fStyle, DWORD dwRop,
                              COLORREF rgbBack, COLORREF rgbFore)
{
    if (!pDC)
        return FALSE;
    IMAGELISTDRAWPARAMS params{};
    params.cbSize = sizeof(params);
    params.himl = m_hImageList;
    params.i = nImage;
    params.hdcDst = pDC->m_hDC;
    params.x = pt.x;
    params.y = pt.y;
    params.cx = sz.cx;
    params.cy = sz.cy;
    params.xBitmap = ptOrigin.x;
    params.yBitmap = ptOrigin.y;
    params.rgbBk = rgbBack;
    params.rgbFg = rgbFore;
    params.fStyle = fStyle;
    params.dwRop = dwRop;
    return ImageList_DrawIndirect(&params);
}
