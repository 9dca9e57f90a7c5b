#pragma once
// An owner-drawn button that shows a picture file scaled to fit. The file is read and decoded
// on a worker thread (a web address is fetched there first); until the picture arrives the
// button paints its face, and only the newest load counts.

#include "afx/afxwin.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPhotoButton : public CButton
{
public:
    CPhotoButton();
    ~CPhotoButton() override;

    // Replaces the picture with the file's, or with none when it cannot be read.
    void LoadPhoto(const CString& strPath);
    // True from LoadPhoto until its picture (or its failure) has arrived.
    bool IsLoading() const;
    UINT32 GetPictureWidth() const { return m_nWidth; }
    UINT32 GetPictureHeight() const { return m_nHeight; }
    // Where Draw puts the picture in the rectangle: fitted, centred, then 7 pixels right and down.
    static CRect PictureRect(const CRect& rect, UINT32 nWidth, UINT32 nHeight);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void Draw(CDC* pDC, const CRect& rect);

    struct Shared;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPictureRead(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::shared_ptr<Shared> m_pShared;
    // 0xAARRGGBB, row by row.
    std::vector<uint32_t> m_pixels;
    UINT32 m_nWidth = 0;
    UINT32 m_nHeight = 0;
};
