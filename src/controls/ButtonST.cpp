// The self-painting push button: its faces, frames, pictures, colours and tooltip.
#include "controls/ButtonST.h"

#include "afx/AfxBrowser.h"

#include <algorithm>
#include <cstring>

// Paints a push button by itself and turns clicks into a check toggle, a drop menu or an opened
// link, in that order of precedence. The setters store colours, pictures and options and ask for a
// repaint; mouse, focus and activation messages maintain the hover flag; DrawItem takes the
// remaining state from the draw request and paints background, frame, picture and caption in that
// order. Picture slot 0 serves the hovered or pressed button, slot 1 the resting one if it is
// filled. The button owns its pictures, cursor, menu and captured background, and frees them when
// they are replaced or it is destroyed.
IMPLEMENT_DYNAMIC(CButtonST, CButton)

BEGIN_MESSAGE_MAP(CButtonST, CButton)
    ON_WM_SETCURSOR()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_SYSCOLORCHANGE()
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
    ON_WM_ACTIVATE()
    ON_WM_ENABLE()
    ON_WM_CANCELMODE()
    ON_WM_GETDLGCODE()
    ON_WM_CTLCOLOR_REFLECT()
    ON_MESSAGE(BM_SETSTYLE, OnSetStyle)
    ON_WM_MOUSELEAVE()
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
END_MESSAGE_MAP()

CButtonST::CButtonST()
    : m_grayDisabledBitmap(TRUE), m_imageMargin{3, 3}, m_pressOffset{1, 1}, m_flat(TRUE), m_hovering(FALSE),
      m_parentBackground(FALSE), m_pressed(FALSE), m_focused(FALSE), m_disabled(FALSE), m_defaultStyle(FALSE),
      m_checkBox(FALSE), m_placement(ST_ALIGN_HORIZ), m_border(TRUE), m_flatFocus(FALSE), m_colors{},
      m_menuOwner(nullptr), m_menuOpen(FALSE), m_menu(nullptr), m_cursor(nullptr), m_previousBitmap(nullptr),
      m_hoverWhenInactive(TRUE), m_checked(0), m_hintStyle(0), m_link{}
{
    ResetColors(FALSE);
}

CButtonST::~CButtonST()
{
    // The hint window may have gone with the button's own window already, hence the handle test
    // below; the other resources do not depend on a window and are released in any case.
    DiscardBackground();
    FreeResources();
    if (m_cursor)
        ::DestroyCursor(m_cursor);
    if (m_menu)
        ::DestroyMenu(m_menu);
    if (m_hint.GetSafeHwnd())
        m_hint.DestroyWindow();
}

void CButtonST::Repaint(BOOL bRepaint)
{
    // The setters may run before the window exists; they then just store their value and the first
    // paint picks it up.
    if (bRepaint && GetSafeHwnd())
        Invalidate();
}

void CButtonST::PreSubclassWindow()
{
    // The type has to be read before ModifyStyle replaces it with BS_OWNERDRAW. From then on the
    // window style no longer tells a check box or a default button apart, and the two flags are
    // the record of it.
    const UINT nStyle = GetButtonStyle();
    if (nStyle & BS_CHECKBOX)
        m_checkBox = TRUE;
    if ((nStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        m_defaultStyle = TRUE;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW, SWP_FRAMECHANGED);
    CButton::PreSubclassWindow();
}

BOOL CButtonST::PreTranslateMessage(MSG* pMsg)
{
    // The hint is created at the first message if SetHintText has not done so. It sees the mouse
    // through RelayEvent, without which it would not know when to appear.
    CreateHint();
    m_hint.RelayEvent(pMsg);
    // Of two fast clicks the second would arrive as a double click; turned into a plain press, it
    // counts as a click of its own.
    if (pMsg->message == WM_LBUTTONDBLCLK)
        pMsg->message = WM_LBUTTONDOWN;
    return CButton::PreTranslateMessage(pMsg);
}

void CButtonST::CreateHint()
{
    // Does nothing once the hint exists or while the button has no window, so callers may call it
    // freely. The hint starts inactive and stays so until a text is set; the maximum width lets
    // long texts wrap.
    if (m_hint.GetSafeHwnd() || !GetSafeHwnd())
        return;
    m_hint.Create(this, m_hintStyle);
    m_hint.Activate(FALSE);
    m_hint.SetMaxTipWidth(400);
}

// ----- set-up

DWORD CButtonST::SetImagePlacement(BYTE byPlacement, BOOL bRepaint)
{
    if (byPlacement > ST_ALIGN_OVERLAP)
        return BTNST_INVALIDALIGN;
    m_placement = byPlacement;
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetFlatStyle(BOOL bFlat, BOOL bRepaint)
{
    m_flat = bFlat;
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetPressedOffset(BYTE byMode, BOOL bRepaint)
{
    switch (byMode) {
    case 0:
        m_pressOffset = {1, 1};
        break;
    case 1:
        m_pressOffset = {0, 2};
        break;
    default:
        return BTNST_INVALIDPRESSEDSTYLE;
    }
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetCheckState(int nCheck, BOOL bRepaint)
{
    // On a button that is not a check box the call changes nothing and still reports BTNST_OK. Any
    // nonzero state, including an indeterminate one, is stored as 1.
    if (m_checkBox) {
        m_checked = nCheck != 0 ? 1 : 0;
        Repaint(bRepaint);
    }
    return BTNST_OK;
}

DWORD CButtonST::ResetColors(BOOL bRepaint)
{
    // The colours lie in pairs, the background at the even index and its text colour after it, so
    // the loop steps by 2.
    for (int i = 0; i < BTNST_MAX_COLORS; i += 2) {
        m_colors[i] = ::GetSysColor(COLOR_BTNFACE);
        m_colors[i + 1] = ::GetSysColor(COLOR_BTNTEXT);
    }
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetStateColor(BYTE byIndex, COLORREF crColor, BOOL bRepaint)
{
    if (byIndex >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    m_colors[byIndex] = crColor;
    Repaint(bRepaint);
    return BTNST_OK;
}

// The pointer must be valid; it is written to when the index is in range and left alone otherwise.
DWORD CButtonST::GetStateColor(BYTE byIndex, COLORREF* crpColor) const
{
    if (byIndex >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    *crpColor = m_colors[byIndex];
    return BTNST_OK;
}

DWORD CButtonST::ShiftStateColor(BYTE byIndex, short shOffset, BOOL bRepaint)
{
    if (byIndex >= BTNST_MAX_COLORS)
        return BTNST_INVALIDINDEX;
    if (shOffset < -255 || shOffset > 255)
        return BTNST_BADPARAM;
    const COLORREF cr = m_colors[byIndex];
    const int channels[3] = {GetRValue(cr), GetGValue(cr), GetBValue(cr)};
    // All three channels move by the same amount, so the hue does not drift when one reaches its
    // limit. For (200, 100, 50) and an offset of 80, 200 + 80 exceeds 255, the shift drops to 55
    // and the result is (255, 155, 105). Downwards, (20, 100, 50) with -30 shifts by -20 to (0,
    // 80, 30).
    int shift = shOffset;
    for (int c : channels) {
        if (shOffset > 0 && c + shOffset > 255)
            shift = std::min(shift, 255 - c);
        else if (shOffset <= 0 && c + shOffset < 0)
            shift = std::max(shift, -c);
    }
    m_colors[byIndex] = RGB(channels[0] + shift, channels[1] + shift, channels[2] + shift);
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetHoverWhenInactive(BOOL bAlways)
{
    m_hoverWhenInactive = bAlways;
    return BTNST_OK;
}

DWORD CButtonST::SetFlatBorder(BOOL bDraw, BOOL bRepaint)
{
    m_border = bDraw;
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetFlatFocusFrame(BOOL bDraw, BOOL bRepaint)
{
    m_flatFocus = bDraw;
    Repaint(bRepaint);
    return BTNST_OK;
}

void CButtonST::SetHintText(LPCTSTR lpszText, BOOL bActivate)
{
    // A hint needs the button's window, so a text given before creation is dropped and has to be
    // set again later.
    if (!lpszText || !GetSafeHwnd())
        return;
    CreateHint();
    // The first call registers the client area, as large as it is then, as tool 1. Later calls
    // find the tool and replace just its text.
    if (m_hint.GetToolCount() == 0) {
        CRect rect;
        GetClientRect(&rect);
        m_hint.AddTool(this, lpszText, &rect, 1);
    }
    m_hint.UpdateTipText(lpszText, this, 1);
    m_hint.Activate(bActivate);
}

void CButtonST::LoadHintText(int nText, BOOL bActivate)
{
    CString strText;
    strText.LoadString(static_cast<UINT>(nText));
    // A missing or empty string resource leaves the present hint as it was.
    if (!strText.IsEmpty())
        SetHintText(strText, bActivate);
}

void CButtonST::ActivateHint(BOOL bActivate)
{
    if (m_hint.GetSafeHwnd() && m_hint.GetToolCount() > 0)
        m_hint.Activate(bActivate);
}

DWORD CButtonST::SetHoverCursor(int nCursorId, BOOL bRepaint)
{
    if (m_cursor) {
        ::DestroyCursor(m_cursor);
        m_cursor = nullptr;
    }
    if (nCursorId == 0)
        return BTNST_OK;
    // Loaded without LR_SHARED, the cursor belongs to the button, which is why the destructor and
    // the next call destroy it. When loading fails, the button is left without a cursor of its
    // own.
    m_cursor = static_cast<HCURSOR>(
        ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nCursorId), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    Repaint(bRepaint);
    return m_cursor ? BTNST_OK : BTNST_INVALIDRESOURCE;
}

DWORD CButtonST::SetLinkTarget(LPCTSTR lpszLink)
{
    // Zeroing the whole buffer first does two jobs: it supplies the terminator for the copy below,
    // and it leaves no link at all when the argument is null or too long.
    std::fill(std::begin(m_link), std::end(m_link), TCHAR(0));
    if (lpszLink) {
        // An address that does not fit would open somewhere else when cut, so it is refused.
        const size_t nLength = std::char_traits<TCHAR>::length(lpszLink);
        if (nLength >= std::size(m_link))
            return BTNST_BADPARAM;
        std::copy(lpszLink, lpszLink + nLength, m_link);
    }
    return BTNST_OK;
}

DWORD CButtonST::SetDropMenu(UINT nMenu, CWnd* pOwner, BOOL bRepaint)
{
    if (m_menu)
        ::DestroyMenu(m_menu);
    // The fields are cleared before loading, so a failed load leaves a button without a menu
    // rather than with the handle of the destroyed one.
    m_menu = nullptr;
    m_menuOwner = nullptr;
    m_menuOpen = FALSE;
    if (nMenu != 0) {
        m_menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(nMenu));
        if (!m_menu)
            return BTNST_INVALIDRESOURCE;
        m_menuOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    }
    Repaint(bRepaint);
    return BTNST_OK;
}

DWORD CButtonST::SetDropMenuNotify(CWnd* pWnd, UINT nMessage, LPARAM lParam)
{
    // OnClicked sends this message just before the menu opens, with the submenu's handle as
    // wParam, so the receiver can still adjust the items. A null window turns the notification
    // off.
    m_menuNotify.hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    m_menuNotify.message = nMessage;
    m_menuNotify.lParam = lParam;
    return BTNST_OK;
}

void CButtonST::FitToImage()
{
    // The margin goes to zero so that the picture fills the button it determines the size of. This
    // also happens when slot 0 holds no picture, in which case the size stays as it is.
    m_imageMargin = {0, 0};
    LONG cx = 0, cy = 0;
    if (m_icons[0].hIcon)
        cx = m_icons[0].width, cy = m_icons[0].height;
    else if (m_bitmaps[0].hBitmap)
        cx = m_bitmaps[0].width, cy = m_bitmaps[0].height;
    else
        return;
    SetWindowPos(nullptr, -1, -1, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

// ----- parent background

void CButtonST::DiscardBackground()
{
    // GDI does not delete a bitmap that is selected into a device context, so the original one
    // goes back in first. The members end up empty, which makes DrawItem capture the parent again
    // at the next paint.
    if (m_backDC.GetSafeHdc() && m_previousBitmap)
        m_backDC.SelectObject(m_previousBitmap);
    m_previousBitmap = nullptr;
    m_backBitmap.DeleteObject();
    m_backDC.DeleteDC();
}

DWORD CButtonST::UseParentBackground(BOOL bRepaint)
{
    m_parentBackground = TRUE;
    DiscardBackground();
    Repaint(bRepaint);
    return BTNST_OK;
}

// Expects an empty device context and bitmap, so captures call DiscardBackground first or run when
// nothing has been captured. The bitmap that was selected before is handed back through pPrevious
// for DiscardBackground to restore.
static void FillBackground(CDC& backDC, CBitmap& backBitmap, CBitmap*& pPrevious, CDC* pParentDC, const CRect& client,
                           const CRect& inParent)
{
    backDC.CreateCompatibleDC(pParentDC);
    backBitmap.CreateCompatibleBitmap(pParentDC, client.Width(), client.Height());
    pPrevious = backDC.SelectObject(&backBitmap);
    backDC.BitBlt(0, 0, client.Width(), client.Height(), pParentDC, inParent.left, inParent.top, SRCCOPY);
}

DWORD CButtonST::CaptureBackground(CDC* pParentDC)
{
    // Lets a parent supply the device context to copy from. It is refused until
    // UseParentBackground has been called, since the capture would not be used.
    if (!m_parentBackground || !pParentDC || !GetSafeHwnd() || !GetParent())
        return BTNST_BADPARAM;
    DiscardBackground();
    CRect client, inParent;
    GetClientRect(&client);
    GetWindowRect(&inParent);
    // In the parent's coordinates the rectangle is also the source position: a button at (30, 40)
    // copies the pixels that start there.
    GetParent()->ScreenToClient(&inParent);
    FillBackground(m_backDC, m_backBitmap, m_previousBitmap, pParentDC, client, inParent);
    return BTNST_OK;
}

void CButtonST::CaptureParentBackground()
{
    CWnd* pParent = GetParent();
    if (!pParent)
        return;
    // This reads the parent's pixels as they are on the screen now. DrawItem calls it just when no
    // background is held, so later changes of the parent show after the capture is discarded.
    CClientDC parentDC(pParent);
    CRect client, inParent;
    GetClientRect(&client);
    GetWindowRect(&inParent);
    pParent->ScreenToClient(&inParent);
    FillBackground(m_backDC, m_backBitmap, m_previousBitmap, &parentDC, client, inParent);
}

// ----- painting

void CButtonST::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    // A check box looks pressed for as long as it is checked, another button for as long as its
    // drop menu is open, even after the mouse button is released.
    if (m_checkBox)
        m_pressed = (lpDIS->itemState & ODS_SELECTED) || m_checked;
    else
        m_pressed = (lpDIS->itemState & ODS_SELECTED) || m_menuOpen;
    m_focused = (lpDIS->itemState & ODS_FOCUS) != 0;
    m_disabled = (lpDIS->itemState & ODS_DISABLED) != 0;

    // PaintFace shrinks this copy by a pixel when it draws the black outline, so that PaintFrame
    // lands inside it. Picture, caption and focus frame work from the unshrunk rectangle.
    CRect itemRect = lpDIS->rcItem;
    pDC->SetBkMode(TRANSPARENT);

    if (m_parentBackground) {
        if (!m_backDC.GetSafeHdc())
            CaptureParentBackground();
        if (m_backDC.GetSafeHdc())
            pDC->BitBlt(0, 0, itemRect.Width(), itemRect.Height(), &m_backDC, 0, 0, SRCCOPY);
    } else {
        PaintFace(pDC, &itemRect);
    }
    PaintFrame(pDC, &itemRect);

    CString strTitle;
    if (GetSafeHwnd())
        GetWindowText(strTitle);
    // Placing the picture takes its share off this rectangle, so the caption has to be painted
    // after the picture. Icons win over bitmaps.
    CRect captionRect = lpDIS->rcItem;

    if (m_icons[0].hIcon) {
        PaintIcon(pDC, !strTitle.IsEmpty(), &lpDIS->rcItem, &captionRect, m_pressed, m_disabled);
    } else if (m_bitmaps[0].hBitmap) {
        // A monochrome mask is drawn in the background colour where its bits are 1. White there
        // keeps the destination under SRCAND, which is what makes the transparent pixels work in
        // PaintBitmap.
        pDC->SetBkColor(RGB(255, 255, 255));
        PaintBitmap(pDC, !strTitle.IsEmpty(), &lpDIS->rcItem, &captionRect, m_pressed, m_disabled);
    }
    if (!strTitle.IsEmpty())
        PaintCaption(pDC, strTitle, &lpDIS->rcItem, &captionRect, m_pressed, m_disabled);

    // A flat button shows the dotted frame just when SetFlatFocusFrame asked for it.
    if (m_focused && (!m_flat || m_flatFocus)) {
        CRect focusRect = lpDIS->rcItem;
        focusRect.DeflateRect(3, 3);
        pDC->DrawFocusRect(&focusRect);
    }
}

DWORD CButtonST::PaintFace(CDC* pDC, CRect* pRect)
{
    if (!m_flat && (m_focused || m_defaultStyle)) {
        CBrush black;
        black.CreateSolidBrush(RGB(0, 0, 0));
        pDC->FrameRect(pRect, &black);
        pRect->DeflateRect(1, 1);
    }
    COLORREF crFace;
    // Hovering or pressing wins over the focus. PaintCaption chooses in the same order, so that
    // text and face come from the same pair of colours.
    if (m_hovering || m_pressed)
        crFace = m_colors[BTNST_COLOR_BK_IN];
    else if (m_focused)
        crFace = m_colors[BTNST_COLOR_BK_FOCUS];
    else
        crFace = m_colors[BTNST_COLOR_BK_OUT];
    CBrush face;
    face.CreateSolidBrush(crFace);
    pDC->FillRect(pRect, &face);
    return BTNST_OK;
}

DWORD CButtonST::PaintFrame(CDC* pDC, CRect* pRect)
{
    // The pressed look leaves early, so a pressed flat button keeps its sunken edge even while the
    // mouse hovers over it.
    if (m_pressed) {
        if (!m_flat) {
            CBrush shadow;
            shadow.CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
            pDC->FrameRect(pRect, &shadow);
        } else if (m_border) {
            pDC->Draw3dRect(pRect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        }
        return BTNST_OK;
    }
    if (!m_flat) {
        const LONG l = pRect->left, t = pRect->top, r = pRect->right, b = pRect->bottom;
        // Two light lines run along the left and top, two dark ones along the bottom and right.
        // Polyline leaves out its last point, so a line to r ends at r - 1 and one to t - 1 ends
        // at t. The dark lines are drawn later and win at the shared corners.
        const struct
        {
            int color;
            POINT points[3];
        } lines[] = {
            {COLOR_BTNHIGHLIGHT, {{l, b - 1}, {l, t}, {r, t}}},
            {COLOR_3DLIGHT, {{l + 1, b - 1}, {l + 1, t + 1}, {r, t + 1}}},
            {COLOR_3DDKSHADOW, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t - 1}}},
            {COLOR_BTNSHADOW, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t}}},
        };
        CPen* pOldPen = nullptr;
        CPen pens[4];
        for (int i = 0; i < 4; ++i) {
            pens[i].CreatePen(PS_SOLID, 1, ::GetSysColor(lines[i].color));
            CPen* pPrevious = pDC->SelectObject(&pens[i]);
            // The first call alone returns the pen that was there originally; later ones return
            // the pen of the round before. It has to be back in place before the local pens are
            // destroyed.
            if (i == 0)
                pOldPen = pPrevious;
            pDC->Polyline(lines[i].points, 3);
        }
        pDC->SelectObject(pOldPen);
    } else if (m_hovering && m_border) {
        pDC->Draw3dRect(pRect, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    }
    return BTNST_OK;
}

int CButtonST::ImageIndex(BOOL bPressed, bool bHasOut) const
{
    // A check box shows its state through the picture, so hovering must not change it. Without a
    // second picture, slot 0 serves both cases.
    const bool bIn = m_checkBox ? bool(bPressed) : (bPressed || m_hovering);
    if (bIn)
        return 0;
    return bHasOut ? 1 : 0;
}

void CButtonST::PlaceImage(BOOL bHasTitle, const RECT* rpItem, CRect* rpCaption, BOOL bPressed, DWORD dwWidth,
                           DWORD dwHeight, CRect* rpImage) const
{
    // Callers use just the top left corner of the resulting rectangle; its right and bottom are
    // not fitted to the picture. For a 100 x 24 item, a 16 x 16 picture, a margin of 3 and a
    // title, the horizontal case puts the picture at (3, 4) and starts the caption at 19.
    const LONG w = LONG(dwWidth), h = LONG(dwHeight);
    rpImage->CopyRect(rpItem);
    const LONG width = rpImage->Width(), height = rpImage->Height();
    switch (m_placement) {
    case ST_ALIGN_HORIZ:
        if (bHasTitle) {
            rpImage->left += m_imageMargin.x;
            rpCaption->left += w + m_imageMargin.x;
        } else {
            rpImage->left += (width - w) / 2;
        }
        rpImage->top += (height - h) / 2;
        break;
    case ST_ALIGN_VERT:
        rpImage->left += (width - w) / 2;
        if (bHasTitle) {
            rpImage->top = m_imageMargin.y;
            rpCaption->top += h;
        } else {
            rpImage->top += (height - h) / 2;
        }
        break;
    case ST_ALIGN_HORIZ_RIGHT:
        if (bHasTitle) {
            CRect client;
            if (GetSafeHwnd())
                GetClientRect(&client);
            else
                client = *rpItem;
            // The right edge comes first because Width depends on the left one. With an item from
            // 0 to 100, a 16-pixel picture and a margin of 3, the caption spans 3 to 81 and the
            // picture starts at 81; setting the left edge first would give 78.
            rpCaption->right = rpCaption->Width() - w - m_imageMargin.x;
            rpCaption->left = m_imageMargin.x;
            rpImage->left = client.right - w - m_imageMargin.x;
            rpImage->top += (height - h) / 2;
        } else {
            rpImage->left += (width - w) / 2;
        }
        break;
    // Other placements, such as ST_ALIGN_OVERLAP, leave the picture at the item's top left corner
    // and the caption its full rectangle.
    default:
        break;
    }
    // For a check box, pressed can mean checked, and a lasting state should not look like a button
    // held down. PaintCaption applies the same rule, so picture and text move together.
    if (bPressed && !m_checkBox)
        rpImage->OffsetRect(m_pressOffset.x, m_pressOffset.y);
}

void CButtonST::PaintIcon(CDC* pDC, BOOL bHasTitle, RECT* rpItem, CRect* rpCaption, BOOL bPressed, BOOL bDisabled)
{
    const IconRecord& icon = m_icons[ImageIndex(bPressed, m_icons[1].hIcon != nullptr)];
    CRect imageRect;
    PlaceImage(bHasTitle, rpItem, rpCaption, bPressed, DWORD(icon.width), DWORD(icon.height), &imageRect);
    // The size comes from ExamineIcon. DrawState produces the disabled look itself, so no grey
    // copy of the icon is needed.
    pDC->DrawState(imageRect.TopLeft(), CSize(icon.width, icon.height), icon.hIcon,
                   DST_ICON | (bDisabled ? DSS_DISABLED : DSS_NORMAL), static_cast<CBrush*>(nullptr));
}

void CButtonST::PaintBitmap(CDC* pDC, BOOL bHasTitle, RECT* rpItem, CRect* rpCaption, BOOL bPressed, BOOL bDisabled)
{
    const BitmapRecord& bitmap = m_bitmaps[ImageIndex(bPressed, m_bitmaps[1].hBitmap != nullptr)];
    CRect imageRect;
    PlaceImage(bHasTitle, rpItem, rpCaption, bPressed, DWORD(bitmap.width), DWORD(bitmap.height), &imageRect);

    CDC sourceDC;
    sourceDC.CreateCompatibleDC(pDC);
    // DrawState takes one bitmap and no mask, so the picture is first composed over white in a
    // temporary bitmap, which is then drawn in the disabled style.
    if (bDisabled && m_grayDisabledBitmap) {
        CDC composedDC;
        composedDC.CreateCompatibleDC(pDC);
        CBitmap composed;
        composed.CreateCompatibleBitmap(pDC, bitmap.width, bitmap.height);
        CBitmap* pOldComposed = composedDC.SelectObject(&composed);
        composedDC.FillSolidRect(0, 0, bitmap.width, bitmap.height, RGB(255, 255, 255));
        composedDC.SetBkColor(RGB(255, 255, 255));
        CBitmap* pOldSource = sourceDC.SelectObject(CBitmap::FromHandle(bitmap.hMask));
        composedDC.BitBlt(0, 0, bitmap.width, bitmap.height, &sourceDC, 0, 0, SRCAND);
        sourceDC.SelectObject(CBitmap::FromHandle(bitmap.hBitmap));
        composedDC.BitBlt(0, 0, bitmap.width, bitmap.height, &sourceDC, 0, 0, SRCPAINT);
        sourceDC.SelectObject(pOldSource);
        // Taken out of its device context before DrawState uses it, because a bitmap can be
        // selected into one device context at a time.
        composedDC.SelectObject(pOldComposed);
        pDC->DrawState(imageRect.TopLeft(), CSize(bitmap.width, bitmap.height), &composed, DST_BITMAP | DSS_DISABLED,
                       nullptr);
        return;
    }
    // Transparency takes two steps. The mask blackens the picture's shape and keeps the rest; the
    // picture is then added with OR. Its transparent pixels add nothing because MakeMask has
    // turned them black.
    CBitmap* pOldSource = sourceDC.SelectObject(CBitmap::FromHandle(bitmap.hMask));
    pDC->BitBlt(imageRect.left, imageRect.top, bitmap.width, bitmap.height, &sourceDC, 0, 0, SRCAND);
    sourceDC.SelectObject(CBitmap::FromHandle(bitmap.hBitmap));
    pDC->BitBlt(imageRect.left, imageRect.top, bitmap.width, bitmap.height, &sourceDC, 0, 0, SRCPAINT);
    sourceDC.SelectObject(pOldSource);
}

void CButtonST::PaintCaption(CDC* pDC, LPCTSTR lpszText, RECT* /*rpItem*/, CRect* rpCaption, BOOL bPressed,
                             BOOL bDisabled)
{
    if (bPressed && !m_checkBox)
        rpCaption->OffsetRect(m_pressOffset.x, m_pressOffset.y);
    CRect centerRect = *rpCaption;
    // DT_CALCRECT draws nothing and shrinks the rectangle to the text's size. The shift then
    // centres it: a 40 x 16 text in a 100 x 30 area moves by 30 and 7.
    pDC->DrawText(lpszText, -1, rpCaption, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    rpCaption->OffsetRect((centerRect.Width() - rpCaption->Width()) / 2,
                          (centerRect.Height() - rpCaption->Height()) / 2);
    pDC->SetBkMode(TRANSPARENT);
    if (bDisabled) {
        // The light copy one pixel to the lower right, partly covered by the dark one, gives the
        // engraved look of disabled text.
        rpCaption->OffsetRect(1, 1);
        pDC->SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        pDC->DrawText(lpszText, -1, rpCaption, DT_WORDBREAK | DT_CENTER);
        rpCaption->OffsetRect(-1, -1);
        pDC->SetTextColor(::GetSysColor(COLOR_BTNSHADOW));
        pDC->DrawText(lpszText, -1, rpCaption, DT_WORDBREAK | DT_CENTER);
        return;
    }
    int nText = BTNST_COLOR_FG_OUT, nBack = BTNST_COLOR_BK_OUT;
    if (m_hovering || bPressed)
        nText = BTNST_COLOR_FG_IN, nBack = BTNST_COLOR_BK_IN;
    else if (m_focused)
        nText = BTNST_COLOR_FG_FOCUS, nBack = BTNST_COLOR_BK_FOCUS;
    pDC->SetTextColor(m_colors[nText]);
    pDC->SetBkColor(m_colors[nBack]);
    pDC->DrawText(lpszText, -1, rpCaption, DT_WORDBREAK | DT_CENTER);
}

// ----- images

COLORREF CButtonST::GrayColor(COLORREF cr)
{
    // Weighted by how bright the eye sees each channel: pure red gives 255 * 0.299, cut to 76.
    const int g = int(GetRValue(cr) * 0.299 + GetGValue(cr) * 0.587 + GetBValue(cr) * 0.114) & 0xFF;
    return RGB(g, g, g);
}

COLORREF CButtonST::DarkenColor(COLORREF cr, double dFactor)
{
    // The factor is the share taken away: 0.25 turns 200 into 150 and 1 gives black. Outside that
    // range the colour comes back unchanged.
    if (dFactor <= 0.0 || dFactor > 1.0)
        return cr;
    auto dark = [dFactor](int c) { return int(c - dFactor * c); };
    return RGB(dark(GetRValue(cr)), dark(GetGValue(cr)), dark(GetBValue(cr)));
}

void CButtonST::FreeResources(BOOL /*bCheckForNull*/)
{
    for (IconRecord& icon : m_icons) {
        if (icon.hIcon)
            ::DestroyIcon(icon.hIcon);
        // Emptying the record keeps a later call, such as the one from the destructor, from
        // destroying the same handle twice.
        icon = IconRecord{};
    }
    for (BitmapRecord& bitmap : m_bitmaps) {
        if (bitmap.hBitmap)
            ::DeleteObject(bitmap.hBitmap);
        if (bitmap.hMask)
            ::DeleteObject(bitmap.hMask);
        bitmap = BitmapRecord{};
    }
}

bool CButtonST::ExamineIcon(IconRecord& record)
{
    ICONINFO info{};
    if (!::GetIconInfo(record.hIcon, &info))
        return false;
    // For an icon, GetIconInfo reports the centre as the hotspot, so a hotspot of 16 means a side
    // of 32.
    record.width = LONG(info.xHotspot * 2);
    record.height = LONG(info.yHotspot * 2);
    // GetIconInfo makes copies of both bitmaps, which would leak if they were not deleted here.
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    return true;
}

// Each pixel other than the kept colour goes through the grey or the darkening transform.
static void ShadePixels(CDC& dc, int cx, int cy, COLORREF crKeep, bool bGray)
{
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            const COLORREF cr = dc.GetPixel(x, y);
            // The transparent colour has to survive exactly, because MakeMask finds the
            // transparent pixels by comparing with it.
            if (cr == crKeep)
                continue;
            dc.SetPixel(x, y, bGray ? CButtonST::GrayColor(cr) : CButtonST::DarkenColor(cr, 0.25));
        }
}

HBITMAP CButtonST::MakeShadedBitmap(HBITMAP hBitmap, COLORREF crTransparent, bool bGray)
{
    BITMAP bm{};
    if (!::GetObject(hBitmap, sizeof(bm), &bm))
        return nullptr;
    CDC sourceDC, targetDC;
    if (!sourceDC.CreateCompatibleDC(nullptr) || !targetDC.CreateCompatibleDC(nullptr))
        return nullptr;
    // A new memory device context holds a monochrome bitmap, and a bitmap compatible with it would
    // lose the colours; the screen's format keeps them.
    CClientDC screen(nullptr);
    HBITMAP hResult = ::CreateCompatibleBitmap(screen.GetSafeHdc(), bm.bmWidth, bm.bmHeight);
    if (!hResult)
        return nullptr;
    CBitmap* pOldSource = sourceDC.SelectObject(CBitmap::FromHandle(hBitmap));
    CBitmap* pOldTarget = targetDC.SelectObject(CBitmap::FromHandle(hResult));
    targetDC.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &sourceDC, 0, 0, SRCCOPY);
    ShadePixels(targetDC, bm.bmWidth, bm.bmHeight, crTransparent, bGray);
    targetDC.SelectObject(pOldTarget);
    sourceDC.SelectObject(pOldSource);
    // The copy belongs to the caller; null stands for a failure at one of the steps above.
    return hResult;
}

HICON CButtonST::MakeShadedIcon(HICON hIcon, bool bGray)
{
    ICONINFO info{};
    if (!::GetIconInfo(hIcon, &info))
        return nullptr;
    HICON hResult = nullptr;
    const int cx = int(info.xHotspot * 2), cy = int(info.yHotspot * 2);
    CDC dc;
    // An icon without a colour bitmap is monochrome and cannot be shaded this way; the result is
    // then null and the button goes on with slot 0.
    if (info.hbmColor && dc.CreateCompatibleDC(nullptr)) {
        BITMAP bm{};
        ::GetObject(info.hbmColor, sizeof(bm), &bm);
        HBITMAP hShaded = ::CreateBitmap(cx, cy, bm.bmPlanes, bm.bmBitsPixel, nullptr);
        CDC sourceDC;
        if (hShaded && sourceDC.CreateCompatibleDC(nullptr)) {
            CBitmap* pOldSource = sourceDC.SelectObject(CBitmap::FromHandle(info.hbmColor));
            CBitmap* pOld = dc.SelectObject(CBitmap::FromHandle(hShaded));
            dc.BitBlt(0, 0, cx, cy, &sourceDC, 0, 0, SRCCOPY);
            // Black is kept because the transparent parts of an icon's colour bitmap are black and
            // have to stay so.
            ShadePixels(dc, cx, cy, RGB(0, 0, 0), bGray);
            dc.SelectObject(pOld);
            sourceDC.SelectObject(pOldSource);
            // CreateIconIndirect copies the bitmaps it is given, so the shaded one and both from
            // GetIconInfo are deleted afterwards, whether or not it succeeded.
            ICONINFO made{TRUE, 0, 0, info.hbmMask, hShaded};
            hResult = ::CreateIconIndirect(&made);
        }
        if (hShaded)
            ::DeleteObject(hShaded);
    }
    if (info.hbmMask)
        ::DeleteObject(info.hbmMask);
    if (info.hbmColor)
        ::DeleteObject(info.hbmColor);
    return hResult;
}

DWORD CButtonST::SetButtonIcons(HICON hIconIn, HICON hIconOut)
{
    // This destroys the present icons and bitmaps alike, so the new handles must not be ones the
    // button already holds. A null first icon leaves the button without a picture.
    FreeResources();
    if (hIconIn) {
        m_icons[0].hIcon = hIconIn;
        if (!ExamineIcon(m_icons[0])) {
            FreeResources();
            return BTNST_INVALIDRESOURCE;
        }
        if (hIconOut) {
            // The second argument may carry a special value in place of a handle, which asks for a
            // shaded copy of the first icon. If that copy cannot be made, slot 1 stays empty and
            // slot 0 is used throughout.
            const INT_PTR nOut = reinterpret_cast<INT_PTR>(hIconOut);
            if (nOut == BTNST_AUTO_DARKER || nOut == BTNST_AUTO_GRAY)
                hIconOut = MakeShadedIcon(hIconIn, nOut == BTNST_AUTO_GRAY);
            m_icons[1].hIcon = hIconOut;
            if (hIconOut && !ExamineIcon(m_icons[1])) {
                FreeResources();
                return BTNST_INVALIDRESOURCE;
            }
        }
    }
    Repaint(TRUE);
    return BTNST_OK;
}

// Besides returning the mask, this changes the source bitmap: its transparent pixels become black,
// as the OR step in PaintBitmap needs.
HBITMAP CButtonST::MakeMask(HBITMAP hSource, DWORD dwWidth, DWORD dwHeight, COLORREF crTransparent)
{
    HBITMAP hMask = ::CreateBitmap(int(dwWidth), int(dwHeight), 1, 1, nullptr);
    if (!hMask)
        return nullptr;
    CDC sourceDC, maskDC;
    sourceDC.CreateCompatibleDC(nullptr);
    maskDC.CreateCompatibleDC(nullptr);
    CBitmap* pOldSource = sourceDC.SelectObject(CBitmap::FromHandle(hSource));
    CBitmap* pOldMask = maskDC.SelectObject(CBitmap::FromHandle(hMask));
    // When a colour bitmap is copied to a monochrome one, pixels equal to the source's background
    // colour become 1 and the others 0. That gives a mask with 1 at the transparent places.
    const COLORREF crOldBack = sourceDC.SetBkColor(crTransparent);
    maskDC.BitBlt(0, 0, int(dwWidth), int(dwHeight), &sourceDC, 0, 0, SRCCOPY);
    // Now the mask is copied back with its 1 bits drawn black and its 0 bits white, so the AND
    // blackens the transparent pixels and leaves the rest untouched.
    const COLORREF crOldText = sourceDC.SetTextColor(RGB(255, 255, 255));
    sourceDC.SetBkColor(RGB(0, 0, 0));
    sourceDC.BitBlt(0, 0, int(dwWidth), int(dwHeight), &maskDC, 0, 0, SRCAND);
    sourceDC.SetTextColor(crOldText);
    sourceDC.SetBkColor(crOldBack);
    maskDC.SelectObject(pOldMask);
    sourceDC.SelectObject(pOldSource);
    return hMask;
}

DWORD CButtonST::SetButtonBitmaps(HBITMAP hBitmapIn, COLORREF crTransIn, HBITMAP hBitmapOut, COLORREF crTransOut)
{
    FreeResources();
    if (hBitmapIn) {
        BitmapRecord& in = m_bitmaps[0];
        in.hBitmap = hBitmapIn;
        in.crTransparent = crTransIn;
        BITMAP bm{};
        if (!::GetObject(hBitmapIn, sizeof(bm), &bm)) {
            FreeResources();
            return BTNST_INVALIDRESOURCE;
        }
        in.width = bm.bmWidth;
        in.height = bm.bmHeight;
        const INT_PTR nOut = reinterpret_cast<INT_PTR>(hBitmapOut);
        // The shaded copy has to be made before MakeMask runs on the first bitmap, which loses its
        // transparent colour there. The copy still contains that colour, so it takes over the same
        // one.
        if (nOut == BTNST_AUTO_DARKER || nOut == BTNST_AUTO_GRAY) {
            hBitmapOut = MakeShadedBitmap(hBitmapIn, crTransIn, nOut == BTNST_AUTO_GRAY);
            crTransOut = crTransIn;
        }
        in.hMask = MakeMask(in.hBitmap, DWORD(in.width), DWORD(in.height), crTransIn);
        if (!in.hMask) {
            // The shaded copy is not in a slot yet, so FreeResources would miss it.
            if (hBitmapOut && (nOut == BTNST_AUTO_DARKER || nOut == BTNST_AUTO_GRAY))
                ::DeleteObject(hBitmapOut);
            FreeResources();
            return BTNST_FAILEDMASK;
        }
        // Slot 1 gets its own size and mask, since the second bitmap may differ from the first. A
        // failure here empties both slots.
        if (hBitmapOut) {
            BitmapRecord& out = m_bitmaps[1];
            out.hBitmap = hBitmapOut;
            out.crTransparent = crTransOut;
            if (!::GetObject(hBitmapOut, sizeof(bm), &bm)) {
                FreeResources();
                return BTNST_INVALIDRESOURCE;
            }
            out.width = bm.bmWidth;
            out.height = bm.bmHeight;
            out.hMask = MakeMask(out.hBitmap, DWORD(out.width), DWORD(out.height), crTransOut);
            if (!out.hMask) {
                FreeResources();
                return BTNST_FAILEDMASK;
            }
        }
    }
    Repaint(TRUE);
    return BTNST_OK;
}

// The out argument is a resource id or one of the special values; 0 means none.
static HANDLE LoadOutImage(INT_PTR nOut, UINT nType, int cx, int cy)
{
    // The value travels on in place of a handle; SetButtonIcons or SetButtonBitmaps turns it into
    // a shaded copy.
    if (nOut == CButtonST::BTNST_AUTO_GRAY || nOut == CButtonST::BTNST_AUTO_DARKER)
        return reinterpret_cast<HANDLE>(nOut);
    if (nOut == 0)
        return nullptr;
    return ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nOut), nType, cx, cy, LR_DEFAULTCOLOR);
}

DWORD CButtonST::LoadButtonIcons(int nIconIn, int cxIn, int cyIn, INT_PTR nIconOut, int cxOut, int cyOut)
{
    HICON hIn = static_cast<HICON>(
        ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nIconIn), IMAGE_ICON, cxIn, cyIn, LR_DEFAULTCOLOR));
    // The second icon is loaded just when the first one was, because SetButtonIcons ignores it
    // without a first and nobody would destroy it.
    HICON hOut = hIn ? static_cast<HICON>(LoadOutImage(nIconOut, IMAGE_ICON, cxOut, cyOut)) : nullptr;
    return SetButtonIcons(hIn, hOut);
}

DWORD CButtonST::LoadButtonBitmaps(int nBitmapIn, COLORREF crTransIn, INT_PTR nBitmapOut, COLORREF crTransOut)
{
    HBITMAP hIn = static_cast<HBITMAP>(
        ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nBitmapIn), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    HBITMAP hOut = hIn ? static_cast<HBITMAP>(LoadOutImage(nBitmapOut, IMAGE_BITMAP, 0, 0)) : nullptr;
    return SetButtonBitmaps(hIn, crTransIn, hOut, crTransOut);
}

// ----- messages

void CButtonST::EndHover()
{
    // Testing the flag first avoids a repaint, and its flicker, when several messages report the
    // same end of hovering.
    if (m_flat && m_hovering) {
        m_hovering = FALSE;
        Invalidate();
    }
}

BOOL CButtonST::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_cursor) {
        ::SetCursor(m_cursor);
        // TRUE ends the handling, so the default does not put the class cursor back.
        return TRUE;
    }
    return CButton::OnSetCursor(pWnd, nHitTest, message);
}

void CButtonST::OnKillFocus(CWnd* pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    EndHover();
}

void CButtonST::OnMouseMove(UINT nFlags, CPoint point)
{
    CButton::OnMouseMove(nFlags, point);
    POINT cursor = point;
    ClientToScreen(&cursor);
    CWnd* pUnder = CWnd::WindowFromPoint(cursor);
    // A mouse dragged in with the button held does not start hovering. If hovering began before
    // the press, the code goes on and can end it once the pointer has left.
    if (((nFlags & MK_LBUTTON) && !m_hovering) || !m_flat)
        return;
    if (pUnder && pUnder->GetSafeHwnd() == GetSafeHwnd() && (m_hoverWhenInactive || CWnd::GetActiveWindow())) {
        if (!m_hovering) {
            m_hovering = TRUE;
            Invalidate();
        }
        return;
    }
    EndHover();
}

void CButtonST::OnMouseLeave()
{
    EndHover();
}

void CButtonST::OnSysColorChange()
{
    CButton::OnSysColorChange();
    // The captured pixels show the old colours, so they are taken again at the next paint. Colours
    // set through SetStateColor give way to the system ones and have to be set again.
    DiscardBackground();
    ResetColors(TRUE);
}

BOOL CButtonST::OnClicked()
{
    SetFocus();
    if (m_checkBox) {
        m_checked = !m_checked;
        Invalidate();
    } else if (m_menu) {
        CRect rect;
        GetWindowRect(&rect);
        // TrackPopupMenu does not return until the menu closes; the flag keeps the button drawn as
        // pressed for that time.
        m_menuOpen = TRUE;
        Invalidate();
        HMENU hSub = ::GetSubMenu(m_menu, 0);
        if (m_menuNotify.hWnd)
            ::SendMessage(m_menuNotify.hWnd, m_menuNotify.message, reinterpret_cast<WPARAM>(hSub), m_menuNotify.lParam);
        // With TPM_RETURNCMD and TPM_NONOTIFY the choice comes back as the result instead of as a
        // message; 0 means the menu was dismissed.
        const BOOL nCommand = ::TrackPopupMenu(hSub, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, rect.left,
                                               rect.bottom, 0, m_menuOwner, nullptr);
        m_menuOpen = FALSE;
        Invalidate();
        // Posted rather than sent, so the command runs after this handler has returned.
        if (nCommand && m_menuOwner)
            ::PostMessage(m_menuOwner, WM_COMMAND, MAKEWPARAM(LOWORD(nCommand), 0), 0);
    } else if (m_link[0] != 0) {
        AfxOpenUrl(m_link);
    }
    // For a reflected notification FALSE means not finished, so the parent receives the click as
    // well.
    return FALSE;
}

void CButtonST::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CButton::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_INACTIVE)
        EndHover();
}

void CButtonST::OnEnable(BOOL bEnable)
{
    CButton::OnEnable(bEnable);
    if (!bEnable) {
        CWnd* pParent = GetParent();
        CWnd* pNext = GetNextWindow(GW_HWNDNEXT);
        // A disabled window that keeps the focus would swallow the keyboard. The search goes
        // through the following siblings for a visible, enabled tab stop; if none is left, the
        // parent gets the focus.
        while (pNext && !((pNext->GetStyle() & WS_TABSTOP) && pNext->IsWindowEnabled() && pNext->IsWindowVisible()))
            pNext = pNext->GetNextWindow(GW_HWNDNEXT);
        if (pNext)
            pNext->SetFocus();
        else if (pParent)
            pParent->SetFocus();
        EndHover();
    }
}

void CButtonST::OnCancelMode()
{
    CButton::OnCancelMode();
    EndHover();
}

UINT CButtonST::OnGetDlgCode()
{
    // The owner-draw style hides the button type from the dialog, so the flag answers for it and
    // the Enter key still finds the default button.
    return CButton::OnGetDlgCode() | (m_defaultStyle ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

HBRUSH CButtonST::CtlColor(CDC* /*pDC*/, UINT /*nCtlColor*/)
{
    // An empty brush stops the background from being erased before DrawItem paints it, which would
    // flicker.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

LRESULT CButtonST::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    const UINT nType = UINT(wParam) & BS_TYPEMASK;
    if (nType == BS_DEFPUSHBUTTON)
        m_defaultStyle = TRUE;
    else if (nType == BS_PUSHBUTTON)
        m_defaultStyle = FALSE;
    // Dialogs send this message to move the default mark. Passed on unchanged it would replace
    // BS_OWNERDRAW and Windows would paint the button, so the type is kept in the flag and the
    // owner-draw style put back.
    return DefWindowProc(BM_SETSTYLE, (wParam & ~WPARAM(BS_TYPEMASK)) | BS_OWNERDRAW, lParam);
}

LRESULT CButtonST::OnSetCheck(WPARAM wParam, LPARAM /*lParam*/)
{
    // There is no third state: indeterminate counts as checked.
    SetCheckState(wParam == BST_CHECKED || wParam == BST_INDETERMINATE ? 1 : 0, TRUE);
    return 0;
}

LRESULT CButtonST::OnGetCheck(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // An owner-drawn button has no check state in Windows, so the answer comes from the member.
    return m_checked;
}

BEGIN_MESSAGE_MAP(CButtonSTNoFocus, CButtonST)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

void CButtonSTNoFocus::OnSetFocus(CWnd* pOldWnd)
{
    CButtonST::OnSetFocus(pOldWnd);
    // The focus goes straight back to the window that had it, so this button can be clicked
    // without taking the focus away. With no previous window it keeps the focus.
    if (pOldWnd && pOldWnd->GetSafeHwnd() && ::IsWindow(pOldWnd->GetSafeHwnd()))
        pOldWnd->SetFocus();
}
