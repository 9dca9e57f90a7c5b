#pragma once
// The Photo Viewer: one modeless, resizable window that shows a document's photo scaled to
// fit, its description as a caption over it, seven icon buttons with their keys and a slide
// show. The photo is read on a worker thread; the window paints black until it arrives.
// What it does to photos it asks of the main frame as photo actions of the active document.

#include "controls/ButtonST.h"
#include "controls/Label.h"
#include "controls/ResizableSolvantricDialog.h"
#include "lists/PhotoPictureReader.h"

#include <cstdint>

class CTerraDoc;
class CPhoto;

class CDlgPhotoViewer : public CResizableSolvantricDialog
{
public:
    static constexpr UINT IDD = 3055;
    static constexpr UINT_PTR kSlideshowTimer = 1011;
    static constexpr int kButtonCount = 7;

    explicit CDlgPhotoViewer(CWnd* pParent);
    ~CDlgPhotoViewer() override;

    BOOL Create();
    void ShowPhoto(CTerraDoc* pDoc, int64_t nPhotoId);
    // Keeps the photo's proportions in the window rectangle: the bottom edge follows for a
    // landscape photo, the right edge otherwise.
    void FitWindowToPhoto(CRect& rect);

    // The rectangle that step keeps proportions with: the client size and the frame's
    // width and height around it, the photo's size.
    static void FitRectToPhoto(CRect& rect, CSize client, CSize frame, int nPhotoWidth, int nPhotoHeight);
    // The window turned to a photo of the other orientation (a landscape photo in a client
    // taller than wide, a portrait one in a client wider than tall); FALSE when it needs no turn.
    static BOOL TurnRectToPhoto(CRect& rect, CSize client, CSize frame, int nPhotoWidth, int nPhotoHeight);

    CTerraDoc* GetDocument() const { return m_pDoc; }
    int64_t GetPhotoId() const { return m_nPhotoId; }
    BOOL IsSlideshowRunning() const { return m_bSlideshow; }
    BOOL HasPicture() const { return !m_picture.IsEmpty(); }
    const CPhotoPicture& GetPicture() const { return m_picture; }
    CString GetCaptionText() const { return m_caption.GetCaption(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnSizing(UINT nSide, LPRECT lpRect);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    afx_msg void OnSlideshow();
    afx_msg void OnViewPhoto();
    afx_msg void OnEditPhoto();
    afx_msg void OnOptions();
    afx_msg void OnDeletePhoto();
    afx_msg LRESULT OnPictureRead(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CPhoto* GetShownPhoto() const;
    void PostPhotoAction(int nAction);
    // The window fitted to the photo once its picture has been read.
    void FitToPicture(CPhoto* pPhoto);
    void DrawPicture(CDC* pDC);
    void SetCaptionText(const CString& strText);
    void StartSlideshowTimer();
    void StopSlideshow();
    void ApplyCaptionSettings();

    CWnd* m_pParent;
    CLabel m_caption;
    CButtonST m_buttons[kButtonCount];
    CTerraDoc* m_pDoc = nullptr;
    int64_t m_nPhotoId = 0;
    BOOL m_bButtonsInitialised = FALSE;
    BOOL m_bSlideshow = FALSE;
    CPhotoPicture m_picture;
    CPhotoPictureReader m_reader;
    UINT m_nRequest = 0;
    bool m_bFitting = false;
};

// Makes the application's photo viewer this one; the program calls it at start-up.
void InstallPhotoViewer();
