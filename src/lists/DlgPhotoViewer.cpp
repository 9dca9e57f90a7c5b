// The Photo Viewer window, and the factory through which the application makes it.
#include "lists/DlgPhotoViewer.h"

#include "afx/AfxCursor.h"
#include "afx/AfxDib.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "lists/DlgPhotoViewerOptions.h"
#include "photos/Photo.h"
#include "res/IconResources.h"
#include "shell/PhotoViewerHost.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kNameStringId = 2911;
constexpr UINT kPhotoActionMessage = 0x8009;
constexpr UINT kPictureReadMessage = WM_APP + 0x231;

enum PhotoAction
{
    kShowPrevious = 1,
    kShowNext = 2,
    kEdit = 4,
    kDelete = 5,
};

struct ToolbarButton
{
    int nId;
    int nSmallIcon;
    int nLargeIcon;
    int nTooltip;
};

constexpr ToolbarButton kToolbar[CDlgPhotoViewer::kButtonCount] = {
    {1212, 1055, 3347, 5804}, {3154, 1056, 3348, 5805}, {3155, 1058, 3349, 5806}, {3156, 1059, 3350, 5807},
    {3157, 1060, 3351, 5808}, {3158, 1061, 3353, 5809}, {3247, 1063, 3352, 5810},
};

COLORREF CaptionColour()
{
    return static_cast<COLORREF>(GetSettingInt(_T("Photo"), _T("Text Overlay Color"), -1)) & 0xFFFFFF;
}

int CaptionSize()
{
    return GetSettingInt(_T("Photo"), _T("Text Overlay Font Size"), 12);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgPhotoViewer, CResizableSolvantricDialog)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_SIZING()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_BN_CLICKED(1212, OnPrevious)
    ON_BN_CLICKED(3154, OnNext)
    ON_BN_CLICKED(3155, OnSlideshow)
    ON_BN_CLICKED(3156, OnViewPhoto)
    ON_BN_CLICKED(3157, OnEditPhoto)
    ON_BN_CLICKED(3158, OnOptions)
    ON_BN_CLICKED(3247, OnDeletePhoto)
    ON_MESSAGE(kPictureReadMessage, OnPictureRead)
END_MESSAGE_MAP()

CDlgPhotoViewer::CDlgPhotoViewer(CWnd* pParent)
    : CResizableSolvantricDialog(IDD, kNameStringId, _T("dlg-photo-viewer.asp"), pParent), m_pParent(pParent)
{}

CDlgPhotoViewer::~CDlgPhotoViewer()
{
    m_reader.Cancel();
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CDlgPhotoViewer::Create()
{
    return CDialog::Create(IDD, m_pParent);
}

CPhoto* CDlgPhotoViewer::GetShownPhoto() const
{
    return m_pDoc ? m_pDoc->PhotoGetById(m_nPhotoId) : nullptr;
}

void CDlgPhotoViewer::ShowPhoto(CTerraDoc* pDoc, int64_t nPhotoId)
{
    m_pDoc = pDoc;
    m_nPhotoId = nPhotoId;
    m_picture.Free();
    m_reader.Cancel();
    m_nRequest = 0;
    if (!pDoc)
        return;
    CPhoto* pPhoto = pDoc->PhotoGetById(nPhotoId);
    const CString strLocal = pPhoto ? pPhoto->GetLocalPath(pDoc, pDoc->GetFileInfo()->m_strBaseDirectory) : CString();
    if (!strLocal.IsEmpty() && GetSafeHwnd()) {
        SetWindowText(pPhoto->m_strTitle.IsEmpty() ? m_strName : pPhoto->m_strTitle);
        SetCaptionText(CString());
        // A reduced picture as large as the screen is all the window can show.
        m_nRequest = m_reader.Read(strLocal, m_hWnd, kPictureReadMessage, GetSystemMetrics(SM_CXSCREEN),
                                   GetSystemMetrics(SM_CYSCREEN));
    }
    if (GetSafeHwnd())
        Invalidate();
}

LRESULT CDlgPhotoViewer::OnPictureRead(WPARAM wParam, LPARAM)
{
    CPhotoPicture picture;
    if (!m_reader.Take(static_cast<UINT>(wParam), picture))
        return 0;
    m_nRequest = 0;
    CPhoto* pPhoto = GetShownPhoto();
    if (!pPhoto) {
        Invalidate();
        return 0;
    }
    if (!picture.IsEmpty()) {
        pPhoto->m_nWidth = static_cast<int32_t>(picture.GetFileWidth());
        pPhoto->m_nHeight = static_cast<int32_t>(picture.GetFileHeight());
        m_picture = std::move(picture);
    }
    FitToPicture(pPhoto);
    return 0;
}

void CDlgPhotoViewer::FitToPicture(CPhoto* pPhoto)
{
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    const CRect before = window;
    const CSize frame(window.Width() - client.Width(), window.Height() - client.Height());
    const int pw = pPhoto->m_nWidth;
    const int ph = pPhoto->m_nHeight;
    if (pw != 0 && ph != 0) {
        if (!TurnRectToPhoto(window, client.Size(), frame, pw, ph))
            FitWindowToPhoto(window);
        SetCaptionText(CaptionSize() != 0 ? pPhoto->m_strDescription : CString());
    } else {
        SetCaptionText(pPhoto->m_strPath + _T(" could not be displayed."));
    }
    SetWindowText(pPhoto->m_strTitle.IsEmpty() ? m_strName : pPhoto->m_strTitle);
    if (window.right != before.right || window.bottom != before.bottom) {
        m_bFitting = true;
        MoveWindow(&window);
        m_bFitting = false;
    }
    Invalidate();
}

BOOL CDlgPhotoViewer::TurnRectToPhoto(CRect& rect, CSize client, CSize frame, int nPhotoWidth, int nPhotoHeight)
{
    const int cw = client.cx;
    const int ch = client.cy;
    if (nPhotoWidth > nPhotoHeight) {
        if (ch <= cw)
            return FALSE;
        rect.right = rect.left + ch + frame.cx;
        rect.bottom = rect.top + static_cast<int>(static_cast<double>(ch) * nPhotoHeight / nPhotoWidth) + frame.cy;
        return TRUE;
    }
    if (cw <= ch)
        return FALSE;
    rect.right = rect.left + static_cast<int>(static_cast<double>(cw) * nPhotoWidth / nPhotoHeight) + frame.cx;
    rect.bottom = rect.top + cw + frame.cy;
    return TRUE;
}

void CDlgPhotoViewer::FitRectToPhoto(CRect& rect, CSize client, CSize frame, int nPhotoWidth, int nPhotoHeight)
{
    if (nPhotoWidth == 0 || nPhotoHeight == 0)
        return;
    if (nPhotoWidth > nPhotoHeight)
        rect.bottom = rect.top + nPhotoHeight * client.cx / nPhotoWidth + frame.cy;
    else
        rect.right = rect.left + nPhotoWidth * client.cy / nPhotoHeight + frame.cx;
}

void CDlgPhotoViewer::FitWindowToPhoto(CRect& rect)
{
    const CPhoto* pPhoto = GetShownPhoto();
    if (!pPhoto || pPhoto->m_nWidth == 0 || pPhoto->m_nHeight == 0)
        return;
    CRect client;
    GetClientRect(&client);
    CRect window;
    GetWindowRect(&window);
    FitRectToPhoto(rect, client.Size(), CSize(window.Width() - client.Width(), window.Height() - client.Height()),
                   pPhoto->m_nWidth, pPhoto->m_nHeight);
}

void CDlgPhotoViewer::DrawPicture(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    const CPhoto* pPhoto = GetShownPhoto();
    // Black around the picture too: nothing of an earlier photo stays beside a narrower one.
    pDC->FillSolidRect(&client, RGB(0, 0, 0));
    if (pPhoto && pPhoto->m_nWidth != 0 && pPhoto->m_nHeight != 0 && !m_picture.IsEmpty()) {
        const double dScale = std::min(static_cast<double>(client.Width()) / pPhoto->m_nWidth,
                                       static_cast<double>(client.Height()) / pPhoto->m_nHeight);
        const int w = static_cast<int>(pPhoto->m_nWidth * dScale);
        const int h = static_cast<int>(pPhoto->m_nHeight * dScale);
        const BITMAPINFOHEADER& header = m_picture.GetInfo()->bmiHeader;
        pDC->SetStretchBltMode(HALFTONE);
        StretchDIBits(pDC->GetSafeHdc(), client.left + (client.Width() - w) / 2, client.top + (client.Height() - h) / 2,
                      w, h, 0, 0, header.biWidth, std::abs(header.biHeight), m_picture.GetPixels(), m_picture.GetInfo(),
                      DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // While the picture is still being read the caption waits for it.
    if (m_nRequest == 0 && m_pDoc)
        SetCaptionText(pPhoto ? pPhoto->m_strPath + _T(" could not be found.") : CString());
}

BOOL CDlgPhotoViewer::OnEraseBkgnd(CDC* pDC)
{
    DrawPicture(pDC);
    return TRUE;
}

void CDlgPhotoViewer::OnPaint()
{
    CPaintDC dc(this);
    DrawPicture(&dc);
}

void CDlgPhotoViewer::SetCaptionText(const CString& strText)
{
    if (!m_caption.GetSafeHwnd() || m_caption.GetCaption() == strText)
        return;
    m_caption.SetCaption(strText);
    m_caption.Invalidate();
}

void CDlgPhotoViewer::OnSizing(UINT nSide, LPRECT lpRect)
{
    CRect rect(lpRect);
    FitWindowToPhoto(rect);
    *lpRect = rect;
    CResizableSolvantricDialog::OnSizing(nSide, lpRect);
}

void CDlgPhotoViewer::OnSize(UINT nType, int cx, int cy)
{
    CResizableSolvantricDialog::OnSize(nType, cx, cy);
    // Nothing reports the rectangle while it is dragged here, so the proportions are
    // restored once the size has changed.
    if (!m_bFitting && nType == SIZE_RESTORED) {
        CRect window;
        GetWindowRect(&window);
        CRect fitted = window;
        FitWindowToPhoto(fitted);
        if (fitted != window) {
            m_bFitting = true;
            MoveWindow(&fitted);
            m_bFitting = false;
        }
    }
    Invalidate();
}

void CDlgPhotoViewer::PostPhotoAction(int nAction)
{
    if (CShellServices* pShell = GetShellServices())
        pShell->PostToMainFrame(kPhotoActionMessage, static_cast<WPARAM>(m_nPhotoId), nAction);
}

void CDlgPhotoViewer::OnPrevious()
{
    PostPhotoAction(kShowPrevious);
}

void CDlgPhotoViewer::OnNext()
{
    PostPhotoAction(kShowNext);
}

void CDlgPhotoViewer::OnEditPhoto()
{
    PostPhotoAction(kEdit);
}

void CDlgPhotoViewer::OnDeletePhoto()
{
    PostPhotoAction(kDelete);
}

void CDlgPhotoViewer::OnViewPhoto()
{
    const CPhoto* pPhoto = GetShownPhoto();
    if (!pPhoto)
        return;
    if (CShellServices* pShell = GetShellServices())
        pShell->LaunchLink(pPhoto->m_strPath, m_pDoc);
}

void CDlgPhotoViewer::StartSlideshowTimer()
{
    SetTimer(kSlideshowTimer, static_cast<UINT>(GetSettingInt(_T("Photo"), _T("Slideshow Delay"), 3)) * 1000, nullptr);
}

void CDlgPhotoViewer::StopSlideshow()
{
    if (!m_bSlideshow)
        return;
    m_bSlideshow = FALSE;
    KillTimer(kSlideshowTimer);
}

void CDlgPhotoViewer::OnSlideshow()
{
    m_bSlideshow = !m_bSlideshow;
    if (m_bSlideshow)
        StartSlideshowTimer();
    else
        KillTimer(kSlideshowTimer);
}

void CDlgPhotoViewer::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kSlideshowTimer)
        return;
    try {
        PostPhotoAction(kShowNext);
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgPhotoViewer::OnTimer", e);
        e->Delete();
    }
}

void CDlgPhotoViewer::ApplyCaptionSettings()
{
    const int nSize = CaptionSize();
    const CPhoto* pPhoto = GetShownPhoto();
    SetCaptionText(nSize != 0 && pPhoto ? pPhoto->m_strDescription : CString());
    m_caption.SetRaisedTextColor(CaptionColour());
    if (nSize > 0)
        m_caption.SetPointSize(nSize);
}

void CDlgPhotoViewer::OnOptions()
{
    KillTimer(kSlideshowTimer);
    CDlgPhotoViewerOptions dlg;
    dlg.DoModal();
    ApplyCaptionSettings();
    // The show goes on at the interval just chosen.
    if (m_bSlideshow)
        StartSlideshowTimer();
}

void CDlgPhotoViewer::OnClose()
{
    StopSlideshow();
    SetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0);
    ShowWindow(SW_HIDE);
}

void CDlgPhotoViewer::OnCancel()
{
    OnClose();
}

BOOL CDlgPhotoViewer::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN) {
        void (CDlgPhotoViewer::*pHandler)() = nullptr;
        switch (pMsg->wParam) {
        case VK_UP:
        case VK_LEFT:
            pHandler = &CDlgPhotoViewer::OnPrevious;
            break;
        case VK_DOWN:
        case VK_RIGHT:
        case VK_SPACE:
            pHandler = &CDlgPhotoViewer::OnNext;
            break;
        case VK_RETURN:
        case VK_F2:
            pHandler = &CDlgPhotoViewer::OnEditPhoto;
            break;
        case VK_DELETE:
            pHandler = &CDlgPhotoViewer::OnDeletePhoto;
            break;
        default:
            break;
        }
        if (pHandler) {
            (this->*pHandler)();
            return TRUE;
        }
    }
    return CResizableSolvantricDialog::PreTranslateMessage(pMsg);
}

BOOL CDlgPhotoViewer::OnInitDialog()
{
    AddAnchor(1222, TOP_LEFT, BOTTOM_RIGHT);
    for (const ToolbarButton& button : kToolbar)
        AddAnchor(static_cast<UINT>(button.nId), TOP_LEFT);
    CResizableSolvantricDialog::OnInitDialog();
    m_caption.MakeTransparent(TRUE)
        .MakeBold(TRUE)
        .SetForeground(RGB(0, 0, 0))
        .SetRaisedText(TRUE)
        .SetRaisedTextColor(CaptionColour());
    if (CaptionSize() > 0)
        m_caption.SetPointSize(CaptionSize());
    SetCaptionText(CString());
    return TRUE;
}

void CDlgPhotoViewer::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Control(pDX, 1222, m_caption);
    for (int i = 0; i < kButtonCount; ++i)
        DDX_Control(pDX, kToolbar[i].nId, m_buttons[i]);
    if (m_bButtonsInitialised)
        return;
    m_bButtonsInitialised = TRUE;
    const bool bLarge = g_pApp && g_pApp->GetIconSize() >= 32;
    const int nSize = bLarge ? 32 : 16;
    for (int i = 0; i < kButtonCount; ++i) {
        m_buttons[i].LoadButtonIcons(bLarge ? kToolbar[i].nLargeIcon : kToolbar[i].nSmallIcon, nSize, nSize);
        CString strTip;
        if (strTip.LoadString(static_cast<UINT>(kToolbar[i].nTooltip)) && !strTip.IsEmpty())
            m_buttons[i].SetHintText(strTip);
    }
}

namespace {

class CPhotoViewerWindow : public CPhotoViewerHost
{
public:
    BOOL Create(CWnd* pParent) override
    {
        m_pViewer = std::make_unique<CDlgPhotoViewer>(pParent);
        return m_pViewer->Create();
    }
    void SetPhoto(CTerraDoc* pDoc, int64_t nPhotoId) override
    {
        if (m_pViewer)
            m_pViewer->ShowPhoto(pDoc, nPhotoId);
    }
    CWnd* GetWindow() override { return m_pViewer.get(); }

private:
    std::unique_ptr<CDlgPhotoViewer> m_pViewer;
};

std::unique_ptr<CPhotoViewerHost> MakePhotoViewer()
{
    return std::make_unique<CPhotoViewerWindow>();
}

} // namespace

void InstallPhotoViewer()
{
    static const bool bRegistered = [] {
        for (size_t i = 0; i < res::PhotoViewerIconCount(); ++i) {
            const res::IconResource& icon = res::PhotoViewerIcons()[i];
            AfxRegisterIconResource(icon.id, icon.data, icon.size);
        }
        return true;
    }();
    (void)bRegistered;
    SetPhotoViewerFactory(MakePhotoViewer);
}
