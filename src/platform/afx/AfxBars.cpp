// Control bars of a frame: the toolbar, the status bar and the dialog bar.
#include "afx/AfxBars.h"

#include "afx/AfxFrame.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxImageListPrivate.h"
#include "afx/AfxWndStatePrivate.h"
#include "res/ToolbarResources.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

// MFC-style toolbars, rebars and status bars are built here on Qt widgets. CreateBar stores the
// style, creates the window, whose widget comes from CreateWidget, and enters the bar in its
// frame's list until it is destroyed. On idle, OnIdleUpdateCmdUI finds the frame and has the bar
// update its items through small CCmdUI objects that write to Qt actions or status panes. Toolbar
// clicks travel the other way, as WM_COMMAND messages to the frame. Image lists and pane texts
// pass through window messages handled in DefWindowProc, so code that sends those messages and
// code that calls the methods reach the same state.
Qt::ToolBarArea AreaOfStyle(DWORD dwStyle)
{
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (dwStyle & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (dwStyle & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

// The part of a string-table text after its first "\n" (the tooltip), or before it (the prompt).
CString CommandTextPart(UINT nID, bool bTip)
{
    CString strFull;
    if (!strFull.LoadString(nID))
        return CString();
    // "Open a file\nOpen" gives the prompt "Open a file" and the tip "Open". A text without a line
    // break is all prompt and has no tip.
    int nNewLine = strFull.Find(_T('\n'));
    if (nNewLine < 0)
        return bTip ? CString() : strFull;
    return bTip ? strFull.Mid(nNewLine + 1) : strFull.Left(nNewLine);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() : m_bAutoDelete(FALSE), m_dwStyle(0), m_dwDockStyle(0), m_pDockSite(nullptr) {}

// Toolbars and rebars are toolbars of the main window, in its toolbar area of the bar's side.
QWidget* CControlBar::CreateWidget(CREATESTRUCT& cs, QWidget* pParent)
{
    auto* pBar = new QToolBar(pParent);
    // The main window keeps its bars' places by their names, which their ids make unique.
    pBar->setObjectName(QStringLiteral("ControlBar%1").arg(reinterpret_cast<quintptr>(cs.hMenu)));
    pBar->setFloatable(false);
    // The grip is read from m_dwStyle, which CreateBar must therefore set before it creates the
    // window.
    pBar->setMovable((m_dwStyle & CBRS_GRIPPER) != 0);
    // Under any other parent the bar is just a child widget and takes no toolbar area.
    if (auto* pMain = qobject_cast<QMainWindow*>(pParent))
        pMain->addToolBar(AreaOfStyle(m_dwStyle), pBar);
    return pBar;
}

// Needed for a bar that is deleted without OnDestroy having run, since the frame's list would keep
// a dangling pointer. After OnDestroy the dock site is null and nothing happens here.
CControlBar::~CControlBar()
{
    if (m_pDockSite)
        if (POSITION pos = m_pDockSite->m_listControlBars.Find(this))
            m_pDockSite->m_listControlBars.RemoveAt(pos);
}

// This just stores the bits. The side and the grip were applied when the widget was made and do
// not follow a later change.
void CControlBar::SetBarStyle(DWORD dwStyle)
{
    m_dwStyle = dwStyle;
}

CFrameWnd* CControlBar::GetDockingFrame() const
{
    return m_pDockSite;
}

// Fails when the bar already has a window or the parent has none. A style of 0x50002000 leaves
// 0x2000 in m_dwStyle and passes 0x50000000 on as the window's style.
BOOL CControlBar::CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    if (GetSafeHwnd() || !pParentWnd || !pParentWnd->GetSafeHwnd())
        return FALSE;
    // The low word of the style holds the bar's own bits, the high word the window's.
    m_dwStyle = dwStyle & 0x0000FFFF;
    if (!CreateEx(0, nullptr, nullptr, (dwStyle & 0xFFFF0000) | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // The parent is the dock site if it is a frame; otherwise, as for a bar inside a rebar, it is
    // the frame above the parent.
    m_pDockSite = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd);
    if (!m_pDockSite && pParentWnd)
        m_pDockSite = pParentWnd->GetParentFrame();
    if (m_pDockSite)
        m_pDockSite->m_listControlBars.AddTail(this);
    return TRUE;
}

void CControlBar::OnDestroy()
{
    if (m_pDockSite)
        if (POSITION pos = m_pDockSite->m_listControlBars.Find(this))
            m_pDockSite->m_listControlBars.RemoveAt(pos);
    // The destructor may run after the frame is gone, so it must not find the old pointer here.
    m_pDockSite = nullptr;
    CWnd::OnDestroy();
}

// With m_bAutoDelete set the object must come from new, and it must not be used after its window
// is destroyed.
void CControlBar::PostNcDestroy()
{
    if (m_bAutoDelete)
        delete this;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    // Hidden bars are not updated; they catch up at the first idle message after they are shown.
    if (!IsWindowVisible())
        return 0;
    CFrameWnd* pTarget = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
    if (!pTarget)
        pTarget = GetParentFrame();
    // wParam carries the flag that asks for commands without a handler to be disabled.
    if (pTarget)
        OnUpdateCmdUI(pTarget, BOOL(wParam));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CToolBar

struct CToolBar::Impl
{
    // The position in the list is the index that the public methods use, with separators counted.
    // nImage counts real buttons alone: a button, a separator and a button have the indexes 0, 1,
    // 2 and the images 0, -1, 1.
    struct Button
    {
        UINT nID;
        QAction* pAction;
        int nImage; // -1 for a separator
    };

    // Null until CreateEx succeeds, so buttons cannot be loaded before the window exists.
    QToolBar* pBar = nullptr;
    std::vector<Button> buttons;
    // Used until SetSizes changes it; CreateEx applies whatever is stored here by then.
    QSize imageSize{16, 15};
    std::vector<QPixmap> ownImages; // cut from the resource's strip bitmap
    // An image from these lists goes before the one cut from the resource.
    HIMAGELIST hNormal = nullptr;
    HIMAGELIST hDisabled = nullptr;
    HIMAGELIST hHot = nullptr;
    // The objects behind the handles when they came through CToolBarCtrl.
    CImageList* pNormalList = nullptr;
    // DefWindowProc clears these pointers when a new handle arrives, and SetList fills them in
    // again.
    CImageList* pDisabledList = nullptr;
    CImageList* pHotList = nullptr;

    // Separators are passed over, so an ID of 0 finds nothing. The pointer goes into the vector
    // and is no longer valid once SetButtons rebuilds it.
    const Button* Find(UINT nID) const
    {
        for (const Button& button : buttons)
            if (button.nID == nID && button.pAction && button.nImage >= 0)
                return &button;
        return nullptr;
    }
};

// Buttons show their prompt as a flyby text in the frame's message pane and their tip as a
// tooltip, when the bar's style asks for them.
class CToolButtonWatcher : public QObject
{
public:
    // The button is the watcher's QObject parent, so Qt deletes the watcher together with it.
    CToolButtonWatcher(CToolBar* pToolBar, UINT nID, QObject* pParent)
        : QObject(pParent), m_pToolBar(pToolBar), m_nID(nID)
    {}

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            // Entering shows the command's prompt, and leaving brings back the idle message. The
            // style is read at each event, so a change by SetBarStyle works at once.
            if (m_pToolBar->GetBarStyle() & CBRS_FLYBY)
                if (CFrameWnd* pFrame = m_pToolBar->GetParentFrame())
                    pFrame->SetMessageText(pEvent->type() == QEvent::Enter ? m_nID : UINT(AFX_IDS_IDLEMESSAGE));
            break;
        case QEvent::ToolTip: {
            CString strTip = (m_pToolBar->GetBarStyle() & CBRS_TOOLTIPS) ? CommandTextPart(m_nID, true) : CString();
            auto* pHelp = static_cast<QHelpEvent*>(pEvent);
            if (strTip.IsEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(pHelp->globalPos(), AfxQString(strTip), qobject_cast<QWidget*>(pWatched));
            // The event ends here; Qt would otherwise show a tooltip of its own, made from the
            // action's text, which is the prompt.
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    CToolBar* m_pToolBar;
    UINT m_nID;
};

// The state of one button during the idle update.
class CToolCmdUI : public CCmdUI
{
public:
    explicit CToolCmdUI(QAction* pAction) : m_pAction(pAction) {}

    void Enable(BOOL bOn) override
    {
        // Tells DoUpdate that a handler has decided the state, so that it does not disable the
        // command for want of one.
        m_bEnableChanged = TRUE;
        m_pAction->setEnabled(bOn != FALSE);
    }
    void SetCheck(int nCheck) override
    {
        // A Qt action does not show a check until it is checkable, so this has to come first.
        m_pAction->setCheckable(true);
        m_pAction->setChecked(nCheck != 0);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // Buttons keep the text they got in SetButtons; a handler's text is ignored.
    void SetText(LPCTSTR) override {}

private:
    QAction* m_pAction;
};

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

CToolBar::CToolBar() : m_pImpl(std::make_unique<Impl>()), m_ctrl(this) {}

CToolBar::~CToolBar() = default;

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD /*dwCtrlStyle*/, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    if (!CreateBar(pParentWnd, dwStyle, nID))
        return FALSE;
    QToolBar* pBar = qobject_cast<QToolBar*>(AfxGetWidget(this));
    pBar->setContentsMargins(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
    // Picks up a size that was set before the window existed.
    pBar->setIconSize(m_pImpl->imageSize);
    m_pImpl->pBar = pBar;
    return TRUE;
}

// Just the image size matters; Qt works out the button's size from the icon.
void CToolBar::SetSizes(SIZE /*sizeButton*/, SIZE sizeImage)
{
    m_pImpl->imageSize = QSize(sizeImage.cx, sizeImage.cy);
    if (m_pImpl->pBar)
        m_pImpl->pBar->setIconSize(m_pImpl->imageSize);
}

// Needs a created bar. It takes the sizes first, then cuts the images, and sets the buttons last,
// because SetButtons draws their icons from those images.
BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    const res::ToolbarResource* pResource = res::FindToolbar(nIDResource);
    if (!pResource || !m_pImpl->pBar)
        return FALSE;
    SetSizes(CSize(pResource->buttonWidth + 7, pResource->buttonHeight + 7),
             CSize(pResource->buttonWidth, pResource->buttonHeight));

    // Cleared even when the new resource has no bitmap, so its buttons cannot show the images of
    // the previous one.
    m_pImpl->ownImages.clear();
    if (pResource->bitmapId) {
        HBITMAP hBitmap = AfxLoadBitmapResource(pResource->bitmapId);
        AfxGdiObjectData* pData = AfxGdiLookup(hBitmap, AfxGdiObjectData::Kind::Bitmap);
        // The bar keeps its old buttons in this case, though the new image size is already set.
        if (!pData)
            return FALSE;
        // Light grey is the strip's transparent colour, as in every toolbar bitmap.
        QImage strip = pData->image.convertToFormat(QImage::Format_ARGB32);
        const QRgb transparent = qRgb(192, 192, 192);
        for (int y = 0; y < strip.height(); ++y) {
            auto* pLine = reinterpret_cast<QRgb*>(strip.scanLine(y));
            // The alpha byte is masked out, so just the colour is compared; 0 makes the pixel
            // fully transparent.
            for (int x = 0; x < strip.width(); ++x)
                if ((pLine[x] & 0x00FFFFFF) == (transparent & 0x00FFFFFF))
                    pLine[x] = 0;
        }
        // Just whole images are cut: a strip 50 pixels wide with buttons of 16 gives three, at 0,
        // 16 and 32, and the last 2 pixels are left over.
        for (int x = 0; x + pResource->buttonWidth <= strip.width(); x += pResource->buttonWidth)
            m_pImpl->ownImages.push_back(
                QPixmap::fromImage(strip.copy(x, 0, pResource->buttonWidth, pResource->buttonHeight)));
        ::DeleteObject(hBitmap);
    }

    std::vector<UINT> ids(pResource->commands, pResource->commands + pResource->commandCount);
    return SetButtons(ids.data(), int(ids.size()));
}

// Replaces all buttons. A null array makes every entry a separator, since the ID is then 0.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    QToolBar* pBar = m_pImpl->pBar;
    if (!pBar)
        return FALSE;
    pBar->clear();
    m_pImpl->buttons.clear();
    int nImage = 0;
    for (int i = 0; i < nIDCount; ++i) {
        UINT nID = lpIDArray ? lpIDArray[i] : 0;
        if (nID == ID_SEPARATOR) {
            m_pImpl->buttons.push_back({0, pBar->addSeparator(), -1});
            continue;
        }
        QAction* pAction = pBar->addAction(AfxQString(CommandTextPart(nID, false)));
        // The image number advances for real buttons alone, because the strip has no image for a
        // separator.
        m_pImpl->buttons.push_back({nID, pAction, nImage++});
        // With pBar as the context, Qt drops the connection when the widget goes. The message
        // looks like one from a control, with the bar's window in lParam.
        QObject::connect(pAction, &QAction::triggered, pBar, [this, nID]() {
            // A bar inside a rebar still reports to the frame.
            CWnd* pOwner = DYNAMIC_DOWNCAST(CFrameWnd, GetOwner());
            if (!pOwner)
                pOwner = GetParentFrame();
            if (pOwner)
                pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
        });
        // The watcher goes on the button widget and not the action, as the widget is what receives
        // the mouse and tooltip events.
        if (QWidget* pButton = pBar->widgetForAction(pAction))
            pButton->installEventFilter(new CToolButtonWatcher(this, nID, pButton));
    }
    RefreshIcons();
    return TRUE;
}

// Builds each icon afresh from the lists and the cut images. It runs after SetButtons and after
// each change of an image list, so the two may come in either order.
void CToolBar::RefreshIcons()
{
    for (const Impl::Button& button : m_pImpl->buttons) {
        if (button.nImage < 0)
            continue;
        QIcon icon;
        QPixmap normal = QPixmap::fromImage(AfxImageListImage(m_pImpl->hNormal, button.nImage));
        if (normal.isNull() && button.nImage < int(m_pImpl->ownImages.size()))
            normal = m_pImpl->ownImages[size_t(button.nImage)];
        if (!normal.isNull())
            icon.addPixmap(normal, QIcon::Normal);
        // Without a disabled image Qt derives a greyed one from the normal image.
        QPixmap disabled = QPixmap::fromImage(AfxImageListImage(m_pImpl->hDisabled, button.nImage));
        if (!disabled.isNull())
            icon.addPixmap(disabled, QIcon::Disabled);
        QPixmap hot = QPixmap::fromImage(AfxImageListImage(m_pImpl->hHot, button.nImage));
        if (!hot.isNull())
            icon.addPixmap(hot, QIcon::Active);
        button.pAction->setIcon(icon);
    }
}

// Separators never match, so the result is -1 for their ID too.
int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_pImpl->buttons.size(); ++i)
        if (m_pImpl->buttons[i].nID == nIDFind && m_pImpl->buttons[i].nImage >= 0)
            return int(i);
    return -1;
}

// An index out of range gives 0, the same as a separator.
UINT CToolBar::GetItemID(int nIndex) const
{
    if (nIndex < 0 || size_t(nIndex) >= m_pImpl->buttons.size())
        return 0;
    return m_pImpl->buttons[size_t(nIndex)].nID;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = CRect(0, 0, 0, 0);
    if (nIndex < 0 || size_t(nIndex) >= m_pImpl->buttons.size() || !m_pImpl->pBar)
        return;
    if (QWidget* pButton = m_pImpl->pBar->widgetForAction(m_pImpl->buttons[size_t(nIndex)].pAction)) {
        // QRect::right() lies one pixel inside the edge, while CRect's right lies past it. A
        // button at 10 with a width of 23 must give 33, hence left plus width.
        QRect r = pButton->geometry();
        *lpRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
}

int CToolBar::GetCount() const
{
    return int(m_pImpl->buttons.size());
}

void CToolBar::SetBarStyle(DWORD dwStyle)
{
    CControlBar::SetBarStyle(dwStyle);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    UINT nIndex = 0;
    // Separators get no update but still advance the index, so m_nIndex agrees with GetItemID.
    for (const Impl::Button& button : m_pImpl->buttons) {
        if (button.nImage >= 0) {
            CToolCmdUI state(button.pAction);
            state.m_pOther = this;
            state.m_nID = button.nID;
            state.m_nIndex = nIndex;
            state.m_nIndexMax = UINT(m_pImpl->buttons.size());
            state.DoUpdate(pTarget, bDisableIfNoHndler);
        }
        ++nIndex;
    }
}

// Answers the three image list messages and leaves the rest to the base class. The old handle is
// returned, and a null lParam takes the list away, after which normal images come from the
// resource's strip again.
LRESULT CToolBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HIMAGELIST* pSlot = message == TB_SETIMAGELIST           ? &m_pImpl->hNormal
                        : message == TB_SETDISABLEDIMAGELIST ? &m_pImpl->hDisabled
                        : message == TB_SETHOTIMAGELIST      ? &m_pImpl->hHot
                                                             : nullptr;
    if (!pSlot)
        return CControlBar::DefWindowProc(message, wParam, lParam);
    HIMAGELIST hOld = *pSlot;
    *pSlot = reinterpret_cast<HIMAGELIST>(lParam);
    // A handle given directly has no object the control could name later.
    (message == TB_SETIMAGELIST           ? m_pImpl->pNormalList
     : message == TB_SETDISABLEDIMAGELIST ? m_pImpl->pDisabledList
                                          : m_pImpl->pHotList) = nullptr;
    RefreshIcons();
    return reinterpret_cast<LRESULT>(hOld);
}

CImageList* CToolBarCtrl::SetList(UINT nMessage, CImageList* pImageList)
{
    CToolBar::Impl& impl = *m_pToolBar->m_pImpl;
    CImageList** ppSlot = nMessage == TB_SETIMAGELIST           ? &impl.pNormalList
                          : nMessage == TB_SETDISABLEDIMAGELIST ? &impl.pDisabledList
                                                                : &impl.pHotList;
    // Read before the message is sent, because its handler clears this slot.
    CImageList* pOld = *ppSlot;
    // The new pointer is stored just after this returns; set earlier, it would be wiped by
    // DefWindowProc.
    m_pToolBar->SendMessage(nMessage, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    *ppSlot = pImageList;
    return pOld;
}

CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList)
{
    return SetList(TB_SETIMAGELIST, pImageList);
}

CImageList* CToolBarCtrl::SetDisabledImageList(CImageList* pImageList)
{
    return SetList(TB_SETDISABLEDIMAGELIST, pImageList);
}

CImageList* CToolBarCtrl::SetHotImageList(CImageList* pImageList)
{
    return SetList(TB_SETHOTIMAGELIST, pImageList);
}

// Returns FALSE for an unknown ID. The state lasts until the next idle update of the command sets
// it again.
BOOL CToolBarCtrl::EnableButton(int nID, BOOL bEnable)
{
    const CToolBar::Impl::Button* pButton = m_pToolBar->m_pImpl->Find(UINT(nID));
    if (!pButton)
        return FALSE;
    pButton->pAction->setEnabled(bEnable != FALSE);
    return TRUE;
}

BOOL CToolBarCtrl::CheckButton(int nID, BOOL bCheck)
{
    const CToolBar::Impl::Button* pButton = m_pToolBar->m_pImpl->Find(UINT(nID));
    if (!pButton)
        return FALSE;
    // As in CToolCmdUI, the action must be checkable before a check can show.
    pButton->pAction->setCheckable(true);
    pButton->pAction->setChecked(bCheck != FALSE);
    return TRUE;
}

BOOL CToolBarCtrl::IsButtonEnabled(int nID) const
{
    const CToolBar::Impl::Button* pButton = m_pToolBar->m_pImpl->Find(UINT(nID));
    // An unknown ID counts as disabled.
    return pButton && pButton->pAction->isEnabled();
}

BOOL CToolBarCtrl::IsButtonChecked(int nID) const
{
    const CToolBar::Impl::Button* pButton = m_pToolBar->m_pImpl->Find(UINT(nID));
    return pButton && pButton->pAction->isChecked();
}

// Separators are included, as in the indexes.
int CToolBarCtrl::GetButtonCount() const
{
    return m_pToolBar->GetCount();
}

// ---------------------------------------------------------------------------------------------
// CReBar

IMPLEMENT_DYNAMIC(CReBar, CControlBar)

CReBar::CReBar() = default;

CReBar::~CReBar() = default;

BOOL CReBar::Create(CWnd* pParentWnd, DWORD /*dwCtrlStyle*/, DWORD dwStyle, UINT nID)
{
    return CreateBar(pParentWnd, dwStyle, nID);
}

// Both bars need their windows first. The widget moves into the rebar's own toolbar, behind a
// label when a text is given.
BOOL CReBar::AddBar(CWnd* pBar, LPCTSTR pszText, CBitmap* /*pbmp*/, DWORD dwStyle)
{
    auto* pHolder = qobject_cast<QToolBar*>(AfxGetWidget(this));
    QWidget* pBand = pBar ? AfxGetWidget(pBar) : nullptr;
    if (!pHolder || !pBand)
        return FALSE;
    // A toolbar that its frame had placed itself moves into the band.
    if (auto* pBandBar = qobject_cast<QToolBar*>(pBand)) {
        // The main window must let go of the bar first, or it would still count it among its own
        // toolbars.
        if (auto* pMain = qobject_cast<QMainWindow*>(pBandBar->parentWidget()))
            pMain->removeToolBar(pBandBar);
        pBandBar->setMovable(false);
    }
    if (pszText && *pszText)
        pHolder->addWidget(new QLabel(AfxQString(pszText), pHolder));
    // Taking it out of the main window hid the bar; in the band it shows with its action.
    pBand->setVisible(true);
    pHolder->addWidget(pBand)->setVisible(true);
    // This sets the grip of the whole rebar and not of the band, so the band added last decides.
    pHolder->setMovable((dwStyle & RBBS_GRIPPERALWAYS) != 0);
    m_bands.push_back(pBar);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CStatusBar

struct CStatusBar::Impl
{
    // The label is a child of the strip and goes with it. cxWidth is the room for the text alone;
    // PaneWidth adds the margins and the frame.
    struct Pane
    {
        UINT nID;
        UINT nStyle;
        int cxWidth;
        CString strText; // as set, tooltip part included
        QString shown;   // what the control was given to show
        QLabel* pLabel;
    };

    // Holds the panes and places them as the native bar does: each pane keeps its width, the
    // stretch pane takes the room the others leave (none when there is none), and panes past
    // the right edge are cut off. The panes' widths never make the frame wider.
    class Strip : public QWidget
    {
    public:
        Strip(Impl* pImpl, QWidget* pParent) : QWidget(pParent), m_pImpl(pImpl)
        {
            // Clicks pass through to the status bar below, which handles them as its own.
            setAttribute(Qt::WA_TransparentForMouseEvents);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        QSize sizeHint() const override
        {
            return m_pImpl ? QSize(m_pImpl->PanesWidth(), m_pImpl->PaneHeight()) : QSize();
        }
        QSize minimumSizeHint() const override { return QSize(0, m_pImpl ? m_pImpl->PaneHeight() : 0); }
        // The bar's object can go before its window: the frame's layout may still ask.
        void Detach() { m_pImpl = nullptr; }

    protected:
        void resizeEvent(QResizeEvent*) override
        {
            if (m_pImpl)
                m_pImpl->Layout();
        }

    private:
        Impl* m_pImpl;
    };

    // The strip may outlive this object. Detaching it keeps a later resize or size question from
    // reaching freed panes.
    ~Impl()
    {
        if (pStrip)
            pStrip->Detach();
    }

    QStatusBar* pBar = nullptr;
    // Becomes null by itself when Qt deletes the strip. The labels are gone then too, so methods
    // test it before they touch one.
    QPointer<Strip> pStrip;
    std::vector<Pane> panes;

    // Room between the text and the pane's frame, on each side.
    static constexpr int kPaneMargin = 2;
    static constexpr int kPaneGap = 2;

    bool Valid(int nIndex) const { return nIndex >= 0 && size_t(nIndex) < panes.size(); }

    // A pane's width on the bar: its text's width, the margins and the frame.
    static int PaneWidth(const Pane& pane) { return pane.cxWidth + 2 * (kPaneMargin + pane.pLabel->frameWidth()); }

    // Text widths of 50 and 30 with a frame of 1 make panes of 56 and 36, and with one gap 94 in
    // all. Without panes the sum would be -2, hence the lower limit of 0.
    int PanesWidth() const
    {
        int cx = 0;
        for (const Pane& pane : panes)
            cx += PaneWidth(pane) + kPaneGap;
        return std::max(cx - kPaneGap, 0);
    }

    int PaneHeight() const
    {
        int cy = 0;
        for (const Pane& pane : panes)
            cy = std::max(cy, pane.pLabel->sizeHint().height());
        return cy;
    }

    void Layout()
    {
        if (!pStrip)
            return;
        // In a strip of 200 with panes needing 94, the 106 left over go to the first stretch pane.
        // Its share is then set to 0, so a second stretch pane gets nothing.
        int cxExtra = std::max(pStrip->width() - PanesWidth(), 0);
        int x = 0;
        for (Pane& pane : panes) {
            int cx = PaneWidth(pane);
            if (pane.nStyle & SBPS_STRETCH) {
                cx += cxExtra;
                cxExtra = 0;
            }
            pane.pLabel->setGeometry(x, 0, cx, pStrip->height());
            x += cx + kPaneGap;
        }
    }

    // Must follow each change to a pane, as it alone brings the label into line with the style and
    // the text.
    void Apply(Pane& pane)
    {
        if (!pStrip)
            return; // the window and its panes are gone
        QLabel* pLabel = pane.pLabel;
        // A disabled pane shows nothing but keeps its text, so enabling it brings the text back.
        pLabel->setText((pane.nStyle & SBPS_DISABLED) ? QString() : pane.shown);
        pLabel->setFrameShape((pane.nStyle & SBPS_NOBORDERS) ? QFrame::NoFrame : QFrame::StyledPanel);
        pLabel->setFrameShadow((pane.nStyle & SBPS_POPOUT) ? QFrame::Raised : QFrame::Sunken);
        pStrip->updateGeometry();
        // Placed at once, because the strip gets a resize event just when its own size changes.
        Layout();
    }
};

// The state of one pane during the idle update.
class CStatusCmdUI : public CCmdUI
{
public:
    explicit CStatusCmdUI(CStatusBar* pBar) : m_pBar(pBar) {}

    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        UINT nOld = m_pBar->GetPaneStyle(int(m_nIndex));
        UINT nNew = bOn ? (nOld & ~SBPS_DISABLED) : (nOld | SBPS_DISABLED);
        // Idle updates come often, so the pane is redone just when its style really changes.
        if (nNew != nOld)
            m_pBar->SetPaneStyle(int(m_nIndex), nNew);
    }
    // A checked pane is shown raised, as the bar has no check mark.
    void SetCheck(int nCheck) override
    {
        UINT nOld = m_pBar->GetPaneStyle(int(m_nIndex));
        UINT nNew = nCheck ? (nOld | SBPS_POPOUT) : (nOld & ~SBPS_POPOUT);
        if (nNew != nOld)
            m_pBar->SetPaneStyle(int(m_nIndex), nNew);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCTSTR lpszText) override
    {
        // A null text counts as empty, and an unchanged one is not set again.
        if (m_pBar->GetPaneText(int(m_nIndex)) != (lpszText ? lpszText : _T("")))
            m_pBar->SetPaneText(int(m_nIndex), lpszText);
    }

private:
    CStatusBar* m_pBar;
};

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

QWidget* CStatusBar::CreateWidget(CREATESTRUCT&, QWidget* pParent)
{
    auto* pBar = new QStatusBar(pParent);
    if (auto* pMain = qobject_cast<QMainWindow*>(pParent))
        pMain->setStatusBar(pBar);
    // CreateBar brings about this call, so the strip is there before CreateEx stores pBar and
    // before SetIndicators can run.
    m_pImpl->pStrip = new Impl::Strip(m_pImpl.get(), pBar);
    pBar->addWidget(m_pImpl->pStrip, 1);
    return pBar;
}

CStatusBar::CStatusBar() : m_pImpl(std::make_unique<Impl>()) {}

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD /*dwCtrlStyle*/, DWORD dwStyle, UINT nID)
{
    if (!CreateBar(pParentWnd, dwStyle, nID))
        return FALSE;
    m_pImpl->pBar = qobject_cast<QStatusBar*>(AfxGetWidget(this));
    return TRUE;
}

// Replaces all panes. With a count below 1 it fails and leaves the old ones in place.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    QStatusBar* pBar = m_pImpl->pBar;
    if (!pBar || !m_pImpl->pStrip || nIDCount < 1)
        return FALSE;
    // The panes hold plain pointers, so the labels have to be deleted before the list is cleared.
    for (Impl::Pane& pane : m_pImpl->panes)
        delete pane.pLabel;
    m_pImpl->panes.clear();

    QFontMetrics metrics(pBar->font());
    for (int i = 0; i < nIDCount; ++i) {
        UINT nID = lpIDArray ? lpIDArray[i] : 0;
        Impl::Pane pane{nID, SBPS_NORMAL, 0, CString(), QString(), new QLabel(m_pImpl->pStrip)};
        // A pane takes its text from the string table and is made just wide enough for it. A
        // separator in first place becomes the borderless message pane that stretches; a later one
        // starts empty with a width of 0 until SetPaneInfo widens it.
        if (nID != ID_SEPARATOR) {
            pane.strText.LoadString(nID);
            pane.shown = AfxQString(pane.strText);
            pane.cxWidth = metrics.horizontalAdvance(pane.shown);
        } else if (i == 0)
            pane.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
        // Clicks on a pane are the status bar's own mouse messages.
        pane.pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        pane.pLabel->setContentsMargins(Impl::kPaneMargin, 0, Impl::kPaneMargin, 0);
        // A framed label indents its text by half an "x" unless told not to: the text would not fit.
        pane.pLabel->setIndent(0);
        pane.pLabel->show();
        m_pImpl->panes.push_back(pane);
        // Apply works on the stored pane, not the local one, and lays out all panes added so far.
        m_pImpl->Apply(m_pImpl->panes.back());
    }
    return TRUE;
}

// Unlike the toolbar's method, this also finds separators: an ID of 0 gives the first of them,
// usually the message pane.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_pImpl->panes.size(); ++i)
        if (m_pImpl->panes[i].nID == nIDFind)
            return int(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return m_pImpl->Valid(nIndex) ? m_pImpl->panes[size_t(nIndex)].nID : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = CRect(0, 0, 0, 0);
    if (!m_pImpl->Valid(nIndex) || !m_pImpl->pStrip)
        return;
    // Qt may put off its layout work. Finishing it now makes sure that the strip's position and
    // size are current before the panes are measured.
    if (QLayout* pLayout = m_pImpl->pBar->layout())
        pLayout->activate();
    m_pImpl->Layout();
    // The label's place is relative to the strip, so the strip's own offset is added to get bar
    // coordinates.
    QRect r = m_pImpl->panes[size_t(nIndex)].pLabel->geometry().translated(m_pImpl->pStrip->pos());
    *lpRect = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // An index out of range sets all three outputs to 0, so they always hold a value.
    if (!m_pImpl->Valid(nIndex)) {
        nID = 0;
        nStyle = 0;
        cxWidth = 0;
        return;
    }
    const Impl::Pane& pane = m_pImpl->panes[size_t(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxWidth;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (!m_pImpl->Valid(nIndex))
        return;
    Impl::Pane& pane = m_pImpl->panes[size_t(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    // A negative width becomes 0; the pane's text is not touched by any of this.
    pane.cxWidth = std::max(cxWidth, 0);
    m_pImpl->Apply(pane);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return m_pImpl->Valid(nIndex) ? m_pImpl->panes[size_t(nIndex)].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (!m_pImpl->Valid(nIndex))
        return;
    UINT nID;
    UINT nOldStyle;
    int cxWidth;
    // Read first so that the ID and the width go back unchanged with the new style.
    GetPaneInfo(nIndex, nID, nOldStyle, cxWidth);
    SetPaneInfo(nIndex, nID, nStyle, cxWidth);
}

// Gives the text as it was set by SetPaneText or loaded, even while the pane is disabled and shows
// nothing.
CString CStatusBar::GetPaneText(int nIndex) const
{
    return m_pImpl->Valid(nIndex) ? m_pImpl->panes[size_t(nIndex)].strText : CString();
}

void CStatusBar::GetPaneText(int nIndex, CString& rString) const
{
    rString = GetPaneText(nIndex);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (!m_pImpl->Valid(nIndex))
        return FALSE;
    Impl::Pane& pane = m_pImpl->panes[size_t(nIndex)];
    pane.strText = lpszNewText ? lpszNewText : _T("");
    CString strText = pane.strText;
    // The text reaches the label by way of DefWindowProc, so a handler of this message can see or
    // change it first. The index travels in the low byte and the style bits of 0xFF00 above it.
    // The local copy keeps the text alive should the pane change meanwhile.
    SendMessage(SB_SETTEXTW, WPARAM(nIndex) | (pane.nStyle & 0xFF00),
                reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(strText)));
    // Paints at once, so the text shows even while the program is busy and no events are handled.
    if (bUpdate && m_pImpl->pStrip)
        AfxPaintWidgetNow(pane.pLabel);
    return TRUE;
}

int CStatusBar::GetCount() const
{
    return int(m_pImpl->panes.size());
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL /*bDisableIfNoHndler*/)
{
    CStatusCmdUI state(this);
    state.m_pOther = this;
    state.m_nIndexMax = UINT(m_pImpl->panes.size());
    for (UINT nIndex = 0; nIndex < state.m_nIndexMax; ++nIndex) {
        state.m_nIndex = nIndex;
        state.m_nID = m_pImpl->panes[nIndex].nID;
        // The message pane and other separators have no command, so their texts and styles are
        // left alone.
        if (state.m_nID == ID_SEPARATOR)
            continue;
        // The bar's own update handlers come first, then the frame's routing.
        if (CWnd::OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // FALSE keeps panes without a handler from being disabled, which would blank their text.
        state.DoUpdate(pTarget, FALSE);
    }
}

LRESULT CStatusBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case SB_SETTEXTW: {
        int nIndex = int(wParam & 0xFF);
        if (!m_pImpl->Valid(nIndex))
            return FALSE;
        Impl::Pane& pane = m_pImpl->panes[size_t(nIndex)];
        // Just the shown text changes. After a message sent directly, GetPaneText still gives the
        // earlier text, while SB_GETTEXTW gives this one.
        pane.shown = AfxQString(reinterpret_cast<LPCTSTR>(lParam));
        m_pImpl->Apply(pane);
        return TRUE;
    }
    case SB_GETTEXTW: {
        int nIndex = int(wParam & 0xFF);
        if (!m_pImpl->Valid(nIndex))
            return 0;
        const QString& shown = m_pImpl->panes[size_t(nIndex)].shown;
        // The buffer must have room for the text and one more character. With a null lParam just
        // the length is returned, so a caller can ask for the size first.
        if (lParam) {
            auto* pBuffer = reinterpret_cast<LPTSTR>(lParam);
            std::copy(shown.utf16(), shown.utf16() + shown.size(), pBuffer);
            pBuffer[shown.size()] = 0;
        }
        return LRESULT(shown.size());
    }
    case SB_GETPARTS: {
        int nParts = int(m_pImpl->panes.size());
        if (auto* pEdges = reinterpret_cast<int*>(lParam))
            for (int i = 0; i < std::min(nParts, int(wParam)); ++i) {
                CRect rect;
                GetItemRect(i, &rect);
                pEdges[i] = rect.right;
            }
        return nParts;
    }
    case SB_GETRECT:
        if (!m_pImpl->Valid(int(wParam)) || !lParam)
            return FALSE;
        GetItemRect(int(wParam), reinterpret_cast<LPRECT>(lParam));
        return TRUE;
    case WM_SETTEXT:
        // The window's own text is that of the first pane.
        SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
        return TRUE;
    default:
        return CControlBar::DefWindowProc(message, wParam, lParam);
    }
}
