// The image window: its display modes, alignment and layout, painting, and taking a
// static's place.
#include "controls/WndImage.h"

#include "afx/AfxCursor.h"

#include <algorithm>

namespace {

// A brush value of a system colour index + 1, as window classes take them.
HBRUSH ResolveBrush(HBRUSH hBrush)
{
    // A small value is a colour index plus 1, not a handle: the default background is stored as 16
    // and becomes the system brush of index 15. Null passes through unchanged.
    const auto nValue = reinterpret_cast<ULONG_PTR>(hBrush);
    if (nValue > 0 && nValue <= COLOR_MENUBAR + 1)
        return ::GetSysColorBrush(static_cast<int>(nValue) - 1);
    return hBrush;
}

} // namespace

BEGIN_MESSAGE_MAP(CWndImage, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CWndImage::CWndImage() : m_hBackground(reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(COLOR_BTNFACE + 1))) {}

CWndImage::~CWndImage()
{
    // Deletes an owned bitmap and detaches a borrowed one, which the CBitmap member's destructor
    // would otherwise delete.
    TakeImage(nullptr, false);
}

BOOL CWndImage::Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle)
{
    return CWnd::Create(nullptr, nullptr, dwStyle, rect, pParent, nID);
}

BOOL CWndImage::CreateFromStatic(CWnd* pStatic)
{
    if (!pStatic || !::IsWindow(pStatic->GetSafeHwnd()))
        return FALSE;
    CWnd* pParent = pStatic->GetParent();
    if (!pParent || !::IsWindow(pParent->GetSafeHwnd()))
        return FALSE;
    CRect rect;
    pStatic->GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    const DWORD dwStyle = pStatic->GetStyle();
    const DWORD dwExStyle = pStatic->GetExStyle();
    CString strText;
    pStatic->GetWindowText(strText);
    const UINT nID = static_cast<UINT>(pStatic->GetDlgCtrlID());
    const auto hBitmap = reinterpret_cast<HBITMAP>(pStatic->SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
    // Takes the bitmap out of the static before it is destroyed, so that the handle can pass to
    // this window.
    if (hBitmap)
        pStatic->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, 0);
    pStatic->DestroyWindow();
    if (!CreateEx(dwExStyle, nullptr, strText, dwStyle, rect, pParent, nID))
        return FALSE;
    if (hBitmap) {
        // Taken from the control, the bitmap is this window's now.
        TakeImage(hBitmap, true);
        SetMode(bltFitXY);
    }
    return TRUE;
}

// The one place where the bitmap is swapped, and where bOwned settles who deletes it. A new image
// also resets the source rectangle to the whole bitmap.
void CWndImage::TakeImage(HBITMAP hBitmap, bool bOwned)
{
    const HBITMAP hOld = static_cast<HBITMAP>(m_bitmap.GetSafeHandle());
    // Taking the current bitmap again must stop here, or an owned one would be deleted and then
    // attached.
    if (hBitmap == hOld && hBitmap)
        return;
    if (hOld) {
        m_bitmap.Detach();
        if (m_bOwnsBitmap)
            ::DeleteObject(hOld);
    }
    m_bOwnsBitmap = bOwned && hBitmap;
    m_size = CSize(0, 0);
    if (hBitmap) {
        m_bitmap.Attach(hBitmap);
        BITMAP bm{};
        if (m_bitmap.GetBitmap(&bm))
            m_size = CSize(bm.bmWidth, bm.bmHeight);
    }
    m_rcSource = CRect(0, 0, m_size.cx, m_size.cy);
    Layout();
}

void CWndImage::SetImage(HBITMAP hBitmap, BOOL)
{
    if (hBitmap && hBitmap == static_cast<HBITMAP>(m_bitmap.GetSafeHandle()))
        return;
    // The bitmap is borrowed: the caller keeps it alive while it is shown and deletes it
    // afterwards.
    TakeImage(hBitmap, false);
}

void CWndImage::SetImage(CBitmap* pBitmap)
{
    SetImage(pBitmap ? static_cast<HBITMAP>(pBitmap->GetSafeHandle()) : nullptr);
}

BOOL CWndImage::LoadResourceBitmap(LPCTSTR lpszName, HINSTANCE)
{
    CBitmap loaded;
    if (!loaded.LoadBitmap(lpszName))
        return FALSE;
    // Detach keeps the local CBitmap from deleting the handle that this window now owns.
    TakeImage(static_cast<HBITMAP>(loaded.Detach()), true);
    return TRUE;
}

BOOL CWndImage::LoadBitmapFile(LPCTSTR lpszPath)
{
    const auto hBitmap = static_cast<HBITMAP>(::LoadImage(nullptr, lpszPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!hBitmap)
        return FALSE;
    TakeImage(hBitmap, true);
    return TRUE;
}

HBITMAP CWndImage::GetImage(BOOL bDetach)
{
    const auto hBitmap = static_cast<HBITMAP>(m_bitmap.GetSafeHandle());
    if (bDetach && hBitmap) {
        // Handed back: the window no longer deletes it.
        m_bOwnsBitmap = false;
        TakeImage(nullptr, false);
    }
    return hBitmap;
}

void CWndImage::SetMode(int nMode)
{
    if (nMode < bltScale || nMode > bltTile)
        nMode = bltNormal;
    if (nMode == m_nMode)
        return;
    m_nMode = nMode;
    Layout();
}

void CWndImage::SetAlignment(int nHorizontal, int nVertical)
{
    // 0 stands for no change: a value out of range or already set becomes 0, and the other axis is
    // still applied.
    if (nHorizontal < 0 || nHorizontal > 4 || nHorizontal == m_nAlignX)
        nHorizontal = 0;
    if (nVertical < 0 || nVertical > 4 || nVertical == m_nAlignY)
        nVertical = 0;
    if (nHorizontal == 0 && nVertical == 0)
        return;
    if (nHorizontal != 0)
        m_nAlignX = nHorizontal;
    if (nVertical != 0)
        m_nAlignY = nVertical;
    Layout();
}

void CWndImage::SetSourceRect(const RECT& rect)
{
    CRect rcSource;
    // Clipped to the bitmap. A rectangle wholly outside it leaves an empty source, and then no
    // image is drawn.
    rcSource.IntersectRect(&rect, CRect(0, 0, m_size.cx, m_size.cy));
    m_rcSource = rcSource;
    Layout();
}

void CWndImage::ResetSourceRect()
{
    m_rcSource = CRect(0, 0, m_size.cx, m_size.cy);
    Layout();
}

void CWndImage::SetScale(double dScaleX, double dScaleY)
{
    m_dScaleX = dScaleX;
    m_dScaleY = dScaleY;
    // Set directly, because SetMode returns early when the mode is already bltScale and the new
    // factors would not be laid out.
    m_nMode = bltScale;
    Layout();
}

void CWndImage::SetOffset(int x, int y)
{
    SetOffsetX(x);
    SetOffsetY(y);
}

void CWndImage::SetOffsetX(int x)
{
    m_nOffsetX = x;
    // Layout keeps the stored offset only for bltCustom; with another alignment it overwrites it.
    m_nAlignX = bltCustom;
    Layout();
}

void CWndImage::SetOffsetY(int y)
{
    m_nOffsetY = y;
    m_nAlignY = bltCustom;
    Layout();
}

void CWndImage::SetBackgroundSysColor(int nIndex)
{
    // Index 0 means no background and gets the null brush, which paints nothing, so the system
    // colour of index 0 cannot be chosen here.
    m_hBackground = nIndex == 0 ? static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))
                                : reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(nIndex + 1));
    if (GetSafeHwnd())
        Invalidate();
}

void CWndImage::SetBackgroundBrush(CBrush* pBrush)
{
    SetBackgroundBrush(pBrush ? static_cast<HBRUSH>(pBrush->GetSafeHandle()) : nullptr);
}

void CWndImage::SetBackgroundBrush(HBRUSH hBrush)
{
    // The handle is kept and is not deleted here, so the brush must live as long as the window
    // uses it.
    m_hBackground = hBrush;
    if (GetSafeHwnd())
        Invalidate();
}

int CWndImage::AlignedOffset(int nAlign, int nStored, int nClient, int nDest) const
{
    switch (nAlign) {
    case bltCustom:
        return nStored;
    case 3:
        // In a client width of 200, an image 80 wide is centred at 60; one 300 wide starts at -50
        // and loses the same amount on both sides.
        return (nClient - nDest) / 2;
    case 4:
        return nClient - nDest;
    default:
        return 0;
    }
}

void CWndImage::Layout()
{
    // Before the window exists the settings are just stored; OnSize lays them out later.
    if (!GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    const int cx = client.Width();
    const int cy = client.Height();
    // An empty source must end here, since the fit modes divide by its width and height.
    if (cx == 0 || cy == 0 || m_rcSource.IsRectEmpty()) {
        m_rcDest.SetRectEmpty();
    } else {
        const int sx = m_rcSource.Width();
        const int sy = m_rcSource.Height();
        CSize dest = m_rcDest.Size();
        const auto fit = [&](double dFactor) {
            // The fitted factor overwrites the stored scale, so a later SetMode(bltScale) keeps
            // the size last fitted.
            m_dScaleX = m_dScaleY = dFactor;
            dest = CSize(static_cast<int>(sx * dFactor), static_cast<int>(sy * dFactor));
        };
        switch (m_nMode) {
        case bltScale:
            dest = CSize(static_cast<int>(sx * m_dScaleX), static_cast<int>(sy * m_dScaleY));
            break;
        case bltNormal:
            dest = CSize(sx, sy);
            break;
        case bltStretch:
            dest = CSize(cx, cy);
            break;
        case bltFitX:
            fit(static_cast<double>(cx) / sx);
            break;
        case bltFitY:
            fit(static_cast<double>(cy) / sy);
            break;
        case bltFitXY:
            // For a 400 by 200 source in a 200 by 200 client the factors are 0.5 and 1.0. bltFitXY
            // takes the smaller and shows the whole image at 200 by 100; bltFitSm takes the
            // larger, which fills the client and crops the width.
            fit(std::min(static_cast<double>(cx) / sx, static_cast<double>(cy) / sy));
            break;
        case bltFitSm:
            fit(std::max(static_cast<double>(cx) / sx, static_cast<double>(cy) / sy));
            break;
        default:
            break;
        }
        m_nOffsetX = AlignedOffset(m_nAlignX, m_nOffsetX, cx, dest.cx);
        m_nOffsetY = AlignedOffset(m_nAlignY, m_nOffsetY, cy, dest.cy);
        m_rcDest = CRect(CPoint(m_nOffsetX, m_nOffsetY), dest);
        if (m_nMode == bltTile)
            m_rcDest = client;
    }
    Invalidate(TRUE);
}

void CWndImage::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout();
}

BOOL CWndImage::OnEraseBkgnd(CDC*)
{
    // Erasing is skipped so that the background does not flash before OnPaint draws.
    return TRUE;
}

void CWndImage::OnPaint()
{
    // Made before the visibility test, because its BeginPaint validates the update region; without
    // that, WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!(GetStyle() & WS_VISIBLE))
        return;
    CRect client;
    GetClientRect(&client);
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap* pOld = m_bitmap.GetSafeHandle() ? memDC.SelectObject(&m_bitmap) : nullptr;
    dc.SetStretchBltMode(HALFTONE);
    if (m_nMode != bltTile) {
        if (!m_rcDest.IsRectEmpty() && m_bitmap.GetSafeHandle())
            dc.StretchBlt(m_rcDest.left, m_rcDest.top, m_rcDest.Width(), m_rcDest.Height(), &memDC, m_rcSource.left,
                          m_rcSource.top, m_rcSource.Width(), m_rcSource.Height(), SRCCOPY);
        const HBRUSH hBrush = ResolveBrush(m_hBackground);
        const CRect dest = m_rcDest.IsRectEmpty() ? CRect(0, 0, 0, 0) : m_rcDest;
        // Left, top, right and bottom of the image, so the image's own pixels are not painted
        // twice. With no image the right band is the whole client area; a band past the client's
        // edge comes out empty and is skipped.
        const CRect bands[] = {
            CRect(0, 0, dest.left, client.bottom),
            CRect(dest.left, 0, dest.right, dest.top),
            CRect(dest.right, 0, client.right, client.bottom),
            CRect(dest.left, dest.bottom, dest.right, client.bottom),
        };
        for (const CRect& band : bands)
            if (!band.IsRectEmpty() && hBrush)
                ::FillRect(dc.GetSafeHdc(), &band, hBrush);
    } else if (!m_rcSource.IsRectEmpty() && m_bitmap.GetSafeHandle()) {
        const int sx = m_rcSource.Width();
        const int sy = m_rcSource.Height();
        // Tiles keep their natural size and step right and down from the offset: with offset 10, a
        // source 50 wide and a client 130 wide, they start at 10, 60 and 110.
        for (int x = m_nOffsetX; x < client.right; x += sx)
            for (int y = m_nOffsetY; y < client.bottom; y += sy)
                if (x > -client.Width() && y > -client.Height())
                    dc.BitBlt(x, y, sx, sy, &memDC, m_rcSource.left, m_rcSource.top, SRCCOPY);
    }
    // The bitmap must leave the memory DC, since it can be selected into one DC at a time and
    // cannot be deleted while selected.
    if (pOld)
        memDC.SelectObject(pOld);
}
