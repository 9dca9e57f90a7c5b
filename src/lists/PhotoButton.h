#pragma once
// An owner-drawn button that shows a picture file scaled to fit. The file is read and decoded
// on a worker thread (a web address is fetched there first), reduced while it is decoded to
// at most the screen's size; until the picture arrives the button paints its face, and only
// the newest load counts.

#include "afx/afxwin.h"
#include "lists/PhotoPictureReader.h"

class CPhotoButton : public CButton
{
public:
    // Replaces the picture with the file's, or with none when it cannot be read.
    void LoadPhoto(const CString& strPath);
    // True from LoadPhoto until its picture (or its failure) has arrived.
    bool IsLoading() const { return m_nRequest != 0; }
    // The pixel size of the file shown; 0 without a picture.
    UINT32 GetPictureWidth() const { return m_picture.GetFileWidth(); }
    UINT32 GetPictureHeight() const { return m_picture.GetFileHeight(); }
    // Where Draw puts the picture in the rectangle: fitted, centred, then 7 pixels right and down.
    static CRect PictureRect(const CRect& rect, UINT32 nWidth, UINT32 nHeight);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void Draw(CDC* pDC, const CRect& rect);

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnPictureRead(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CPhotoPictureReader m_reader;
    UINT m_nRequest = 0;
    CPhotoPicture m_picture;
};
