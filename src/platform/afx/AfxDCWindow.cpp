#include "afx/AfxDCWindow.h"

#include "afx/AfxException.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxWndPrivate.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {

const char* const kFontProperty = "afxFont";

// What client DCs drew outside the window's own painting, shown over the window until it
// paints itself again.
class ClientCanvas : public QWidget
{
public:
    explicit ClientCanvas(QWidget* pTarget) : QWidget(pTarget), m_target(pTarget)
    {
        setObjectName(QStringLiteral("afx-client-canvas"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        pTarget->installEventFilter(this);
    }

    ~ClientCanvas() override
    {
        for (HDC h : m_users)
            if (AfxDCData* dc = AfxDCLookup(h)) {
                dc->canvas = nullptr;
                dc->widget = nullptr;
            }
    }

    static ClientCanvas* For(QWidget* pTarget)
    {
        for (QObject* child : pTarget->children())
            if (auto* canvas = dynamic_cast<ClientCanvas*>(child))
                return canvas;
        return new ClientCanvas(pTarget);
    }

    // The picture to draw on: what is on the window now.
    QImage* Open(HDC hDC)
    {
        if (!isVisible() || m_image.size() != m_target->size())
            m_image = m_target->grab().toImage().convertToFormat(QImage::Format_RGB32);
        m_users.push_back(hDC);
        return &m_image;
    }

    void Close(HDC hDC)
    {
        m_users.erase(std::remove(m_users.begin(), m_users.end(), hDC), m_users.end());
        setGeometry(m_target->rect());
        m_ownUpdate = true;
        show();
        raise();
        update();
    }

    const QImage& Image() const { return m_image; }

protected:
    // The window painting itself for any other reason than showing the canvas makes its
    // own picture the newer one.
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject != m_target || !isVisible() || !m_users.empty())
            return false;
        if (pEvent->type() == QEvent::Resize || (pEvent->type() == QEvent::Paint && !m_ownUpdate))
            hide();
        return false;
    }

    void paintEvent(QPaintEvent*) override
    {
        m_ownUpdate = false;
        QPainter painter(this);
        painter.drawImage(0, 0, m_image);
    }

private:
    QWidget* m_target;
    QImage m_image;
    std::vector<HDC> m_users;
    bool m_ownUpdate = false;
};

// The font handle of what the widget shows, made once and kept with the widget.
HFONT WidgetFont(QWidget* pWidget)
{
    const auto hFont = reinterpret_cast<HFONT>(pWidget->property(kFontProperty).value<quintptr>());
    if (AfxGdiLookup(hFont, AfxGdiObjectData::Kind::Font))
        return hFont;
    const LOGFONT lf = AfxLogFontFromFont(pWidget->font());
    HFONT hOwn = CreateFontIndirect(&lf);
    pWidget->setProperty(kFontProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hOwn)));
    QObject::connect(pWidget, &QObject::destroyed, [hOwn] { DeleteObject(hOwn); });
    return hOwn;
}

// A window's DC draws text in the window's font, as a control's owner-draw DC does.
void SelectWindowFont(HDC hDC, QWidget* pWidget)
{
    SelectObject(hDC, WidgetFont(pWidget));
}

HDC NewDisplayDC()
{
    return CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
}

HDC NewClientDC(HWND hWnd)
{
    if (!hWnd)
        return NewDisplayDC();
    QWidget* pWidget = AfxWidgetFromHandle(hWnd);
    if (!pWidget)
        return nullptr;
    if (pWidget->testAttribute(Qt::WA_WState_InPaintEvent)) {
        HDC hDC = AfxDCNewForWidget(pWidget, QRegion(pWidget->rect()), nullptr);
        SelectWindowFont(hDC, pWidget);
        return hDC;
    }
    HDC hDC = AfxDCNewForWidget(pWidget, QRegion(), nullptr);
    SelectWindowFont(hDC, pWidget);
    ClientCanvas* canvas = ClientCanvas::For(pWidget);
    AfxDCData* dc = AfxDCLookup(hDC);
    dc->canvas = canvas->Open(hDC);
    QPointer<ClientCanvas> guard(canvas);
    dc->release = [guard, hDC] {
        if (guard)
            guard->Close(hDC);
    };
    return hDC;
}

} // namespace

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    QWidget* pWidget = AfxWidgetFromHandle(hWnd);
    if (!pWidget || !lpPaint)
        return nullptr;
    QRegion region;
    if (QEvent* pEvent = AfxCurrentEvent(CWnd::FromHandle(hWnd)); pEvent && pEvent->type() == QEvent::Paint)
        region = static_cast<QPaintEvent*>(pEvent)->region();
    *lpPaint = PAINTSTRUCT{};
    HDC hDC = AfxDCNewForWidget(pWidget, region, nullptr);
    const QRect box = region.boundingRect();
    if (!box.isEmpty())
        SetRect(&lpPaint->rcPaint, box.left(), box.top(), box.right() + 1, box.bottom() + 1);
    lpPaint->hdc = hDC;
    lpPaint->fErase =
        region.isEmpty() ? FALSE : SendMessage(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0) == 0;
    return hDC;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* lpPaint)
{
    return lpPaint ? DeleteDC(lpPaint->hdc) : FALSE;
}

HDC GetDC(HWND hWnd)
{
    return NewClientDC(hWnd);
}

HDC GetWindowDC(HWND hWnd)
{
    return NewClientDC(hWnd);
}

int ReleaseDC(HWND, HDC hDC)
{
    return DeleteDC(hDC) ? 1 : 0;
}

// --- the window DC classes --------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

CPaintDC::CPaintDC(CWnd* pWnd) : m_ps{}, m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr)
{
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}

CPaintDC::~CPaintDC()
{
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr)
{
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}

CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr)
{
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

// --- CWnd's drawing members -------------------------------------------------------------

CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(GetSafeHwnd()));
}

CDC* CWnd::GetWindowDC()
{
    return GetDC();
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return pDC ? ::ReleaseDC(GetSafeHwnd(), pDC->m_hDC) : 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    QWidget* pWidget = AfxGetWidget(this);
    HFONT hFont = pFont ? static_cast<HFONT>(pFont->m_hObject) : nullptr;
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), bRedraw);
    if (!pWidget)
        return;
    pWidget->setProperty(kFontProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hFont)));
    const AfxGdiObjectData* font = AfxGdiLookup(hFont, AfxGdiObjectData::Kind::Font);
    pWidget->setFont(font ? AfxFontFromLogFont(font->font) : QFont());
    if (bRedraw)
        pWidget->update();
}

CFont* CWnd::GetFont() const
{
    QWidget* pWidget = AfxGetWidget(this);
    if (!pWidget)
        return nullptr;
    // A window showing the application's own font has none of its own.
    const auto hFont = reinterpret_cast<HFONT>(pWidget->property(kFontProperty).value<quintptr>());
    if (!AfxGdiLookup(hFont, AfxGdiObjectData::Kind::Font) && pWidget->font() == QApplication::font(pWidget))
        return nullptr;
    return CFont::FromHandle(WidgetFont(pWidget));
}
