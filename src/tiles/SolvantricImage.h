#pragma once
// The decoded picture of one map tile.

#include "afx/AfxString.h"

#include <memory>
#include <mutex>

struct IPicture;
struct HDC__;

namespace Gdiplus {
class Bitmap;
class Graphics;
class ImageAttributes;
} // namespace Gdiplus

class CSolvantricImage
{
public:
    CSolvantricImage() = default;
    CSolvantricImage(const CSolvantricImage&) = delete;
    CSolvantricImage& operator=(const CSolvantricImage&) = delete;
    virtual ~CSolvantricImage();

    // Decodes the file into a 32-bit premultiplied bitmap. FALSE only when the file cannot
    // be read at all; a file that reads but does not decode gives TRUE and no bitmap.
    BOOL Open(const CString& strPath) { return Open(strPath, TRUE); }
    // Without GDI+ the file is loaded as an OLE picture: FALSE when that fails.
    BOOL Open(const CString& strPath, BOOL bUseGdiPlus);
    // The OLE picture into the rectangle; FALSE without one or when drawing fails.
    BOOL DrawPicture(HDC__* hDC, int nLeft, int nTop, int nWidth, int nHeight) const;
    // The OLE picture's size in the context's pixels; 0, 0 without picture or context.
    void GetImageSize(HDC__* hDC, int& nWidth, int& nHeight) const;
    bool HasPicture() const { return m_pPicture != nullptr; }
    // The text in the ANSI code page as a wide text in task memory (CoTaskMemFree); null for
    // null. E_OUTOFMEMORY when the memory cannot be had.
    static HRESULT AnsiToUnicode(const char* pszA, char16_t** ppszW);

    // With attributes the top-left 256 x 256 pixels are drawn, else the whole bitmap; without
    // a bitmap the OLE picture is drawn through the surface's device context. FALSE without a
    // surface or anything to draw.
    BOOL DrawImage(Gdiplus::Graphics* pGraphics, int nLeft, int nTop, int nWidth, int nHeight,
                   const Gdiplus::ImageAttributes* pAttributes = nullptr) const;

    // Shared so that a paint or a download thread keeps drawing a bitmap that another
    // thread clears meanwhile; the last holder frees it.
    std::shared_ptr<Gdiplus::Bitmap> GetBitmap() const;
    bool HasBitmap() const { return GetBitmap() != nullptr; }
    void DeleteBitmap();

private:
    IPicture* m_pPicture = nullptr;
    mutable std::mutex m_mutex;
    std::shared_ptr<Gdiplus::Bitmap> m_pBitmap;
};
