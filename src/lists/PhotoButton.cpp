// The picture button of the Edit Photo dialog.
#include "lists/PhotoButton.h"

#include "afx/AfxDib.h"
#include "controls/MemoryDC.h"
#include "foundation/Errors.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Loads a picture in the background and paints it into the button. LoadPhoto drops the old picture
// and starts a read that answers with WM_PHOTO_READ; OnPictureRead takes the result and asks for a
// repaint, which reaches Draw through DrawItem. A nonzero m_nRequest marks the time in between.
constexpr UINT WM_PHOTO_READ = WM_APP + 0x231;
constexpr int kPictureShift = 7;
} // namespace

BEGIN_MESSAGE_MAP(CPhotoButton, CButton)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_PHOTO_READ, OnPictureRead)
END_MESSAGE_MAP()

void CPhotoButton::LoadPhoto(const CString& strPath)
{
    m_picture.Free();
    m_nRequest = 0;
    m_reader.Cancel();
    // Without a window there is nothing to receive the answer, so the button is just left empty
    // and not loading.
    if (GetSafeHwnd()) {
        m_nRequest = m_reader.Read(strPath, m_hWnd, WM_PHOTO_READ, GetSystemMetrics(SM_CXSCREEN),
                                   GetSystemMetrics(SM_CYSCREEN), true);
        Invalidate(TRUE);
    }
}

LRESULT CPhotoButton::OnPictureRead(WPARAM wParam, LPARAM)
{
    CPhotoPicture picture;
    // When Take yields nothing, m_nRequest stays as it is, because it may belong to a newer load.
    if (!m_reader.Take(static_cast<UINT>(wParam), picture))
        return 0;
    m_nRequest = 0;
    m_picture = std::move(picture);
    Invalidate(TRUE);
    return 0;
}

BOOL CPhotoButton::OnEraseBkgnd(CDC*)
{
    // TRUE suppresses the default erase, which would flicker before the buffered drawing.
    return TRUE;
}

CRect CPhotoButton::PictureRect(const CRect& rect, UINT32 nWidth, UINT32 nHeight)
{
    if (nWidth == 0 || nHeight == 0)
        return CRect();
    // The smaller ratio makes both sides fit. A 400 by 400 picture in a 200 by 100 rectangle at
    // the origin is scaled by 0.25 to 100 by 100 and placed at x 50 + 7 = 57, y 0 + 7 = 7.
    const double dScale =
        std::min(static_cast<double>(rect.Width()) / nWidth, static_cast<double>(rect.Height()) / nHeight);
    const int w = static_cast<int>(nWidth * dScale);
    const int h = static_cast<int>(nHeight * dScale);
    const int x = rect.left + (rect.Width() - w) / 2 + kPictureShift;
    const int y = rect.top + (rect.Height() - h) / 2 + kPictureShift;
    return CRect(x, y, x + w, y + h);
}

void CPhotoButton::Draw(CDC* pDC, const CRect& rect)
{
    try {
        if (const BITMAPINFO* pInfo = m_picture.IsEmpty() ? nullptr : m_picture.GetInfo()) {
            const int nWidth = pInfo->bmiHeader.biWidth;
            // A top-down bitmap has a negative height; the sign gives only the row order.
            const int nHeight = std::abs(pInfo->bmiHeader.biHeight);
            const CRect target = PictureRect(rect, static_cast<UINT32>(nWidth), static_cast<UINT32>(nHeight));
            pDC->SetStretchBltMode(HALFTONE);
            StretchDIBits(pDC->GetSafeHdc(), target.left, target.top, target.Width(), target.Height(), 0, 0, nWidth,
                          nHeight, m_picture.GetPixels(), pInfo, DIB_RGB_COLORS, SRCCOPY);
            return;
        }
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CPhotoButton::Draw", e);
        e->Delete();
    }
}

void CPhotoButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (!pDC)
        return;
    const CRect rect(lpDrawItemStruct->rcItem);
    CMemoryDC memory(pDC, &rect);
    Draw(&memory, rect);
}
