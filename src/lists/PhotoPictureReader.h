#pragma once
// Reads photo files into device-independent bitmaps on worker threads, so that a slow disk,
// a large photo or a file that is still arriving never holds up the window that shows it.
// Only the newest request counts: the result of an older one is thrown away.

#include "afx/afxwin.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A decoded picture: the bitmap (header, then pixels) reduced to fit the request's limit,
// and the pixel size of the file itself.
class CPhotoPicture
{
public:
    CPhotoPicture() = default;
    CPhotoPicture(BYTE* pDIB, UINT32 uFileWidth, UINT32 uFileHeight);
    ~CPhotoPicture();
    CPhotoPicture(CPhotoPicture&& other) noexcept;
    CPhotoPicture& operator=(CPhotoPicture&& other) noexcept;
    CPhotoPicture(const CPhotoPicture&) = delete;
    CPhotoPicture& operator=(const CPhotoPicture&) = delete;

    bool IsEmpty() const { return m_pDIB == nullptr; }
    void Free();
    const BITMAPINFO* GetInfo() const { return reinterpret_cast<const BITMAPINFO*>(m_pDIB); }
    const BYTE* GetPixels() const { return m_pPixels; }
    UINT32 GetFileWidth() const { return m_uFileWidth; }
    UINT32 GetFileHeight() const { return m_uFileHeight; }

private:
    BYTE* m_pDIB = nullptr;
    BYTE* m_pPixels = nullptr;
    UINT32 m_uFileWidth = 0;
    UINT32 m_uFileHeight = 0;
};

// Called on the worker thread before each file is read (tests hold a read back with it);
// returns the previous one.
using PhotoReadHook = std::function<void(const CString& strPath)>;
PhotoReadHook SetPhotoReadHook(PhotoReadHook hook);

class CPhotoPictureReader
{
public:
    CPhotoPictureReader();
    // Waits for the workers still reading.
    ~CPhotoPictureReader();
    CPhotoPictureReader(const CPhotoPictureReader&) = delete;
    CPhotoPictureReader& operator=(const CPhotoPictureReader&) = delete;

    // Starts reading the file, reduced to fit uMaxWidth x uMaxHeight; when the worker ends,
    // nMessage is posted to the window with the request's number as wParam. Every earlier
    // request no longer counts. With bFetchWebPicture, a web address of a ".jpg" is first
    // fetched into the download cache by the worker. Returns the request's number (never 0).
    UINT Read(const CString& strPath, HWND hWnd, UINT nMessage, UINT32 uMaxWidth, UINT32 uMaxHeight,
              bool bFetchWebPicture = false);
    // No request counts any more.
    void Cancel();
    // The picture of that request once its worker has ended and it is still the newest;
    // an empty picture when the file could not be read. FALSE for any other request.
    BOOL Take(UINT nRequest, CPhotoPicture& picture);

private:
    struct Shared;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> pDone;
    };
    // Joins the workers that have ended.
    void ReapWorkers();

    std::shared_ptr<Shared> m_pShared;
    std::vector<Worker> m_workers;
};
