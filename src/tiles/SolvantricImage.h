#pragma once
// The decoded picture of one map tile.

#include "afx/AfxString.h"

#include <memory>
#include <mutex>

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
    BOOL Open(const CString& strPath);

    // With attributes the top-left 256 x 256 pixels are drawn, else the whole bitmap.
    // FALSE without a surface or a bitmap.
    BOOL DrawImage(Gdiplus::Graphics* pGraphics, int nLeft, int nTop, int nWidth, int nHeight,
                   const Gdiplus::ImageAttributes* pAttributes = nullptr) const;

    // Shared so that a paint or a download thread keeps drawing a bitmap that another
    // thread clears meanwhile; the last holder frees it.
    std::shared_ptr<Gdiplus::Bitmap> GetBitmap() const;
    bool HasBitmap() const { return GetBitmap() != nullptr; }
    void DeleteBitmap();

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Gdiplus::Bitmap> m_pBitmap;
};
