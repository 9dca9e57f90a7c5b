// Device contexts of windows: the paint DC, the client DC and the window DC.
#include "afx/AfxDCWindow.h"

#include "afx/AfxException.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxWndPrivate.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace {

const char* const kFontProperty = "afxFont";
const char* const kPaintedProperty = "afxPainted";

// What client DCs drew outside the window's own painting, shown over the window until it
// is to paint itself again. The window is not painted beneath it: it covers the window
// with a picture of it.
class ClientCanvas : public QWidget
{
public:
    explicit ClientCanvas(QWidget* pTarget) : QWidget(pTarget), m_target(pTarget)
    {
        setObjectName(QStringLiteral("afx-client-canvas"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        hide();
        pTarget->installEventFilter(this);
    }

    ~ClientCanvas() override
    {
        AfxPainterSettle(&m_image);
        for (HDC h : m_users)
            if (AfxDCData* dc = AfxDCLookup(h)) {
                dc->canvas = nullptr;
                dc->widget = nullptr;
            }
    }

    static ClientCanvas* Find(QWidget* pTarget)
    {
        for (QObject* child : pTarget->children())
            if (auto* canvas = dynamic_cast<ClientCanvas*>(child))
                return canvas;
        return nullptr;
    }

    static ClientCanvas* For(QWidget* pTarget)
    {
        ClientCanvas* canvas = Find(pTarget);
        return canvas ? canvas : new ClientCanvas(pTarget);
    }

    // The picture to draw on: what is on the window now.
    QImage* Open(HDC hDC)
    {
        if (m_users.empty() && (!isVisible() || m_image.size() != m_target->size())) {
            AfxPainterSettle(&m_image);
            m_image = AfxDCWindowPixels(m_target);
        }
        m_users.push_back(hDC);
        return &m_image;
    }

    // What the context drew comes to the screen.
    void Close(HDC hDC, const QRect& drawn)
    {
        m_users.erase(std::remove(m_users.begin(), m_users.end(), hDC), m_users.end());
        if (drawn.isEmpty())
            return;
        m_ownUpdate = true;
        if (!isVisible()) {
            setGeometry(m_target->rect());
            show();
            raise();
            update();
        } else {
            update(drawn);
        }
    }

    void Discard()
    {
        if (m_users.empty())
            hide();
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject == m_target && isVisible() && (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Paint))
            Discard();
        return false;
    }

    void paintEvent(QPaintEvent* pEvent) override
    {
        // Painted for something else than what the client contexts drew: the window below
        // has changed and is to show itself.
        if (!m_ownUpdate)
            QMetaObject::invokeMethod(this, &ClientCanvas::Discard, Qt::QueuedConnection);
        m_ownUpdate = false;
        QPainter painter(this);
        painter.setClipRegion(pEvent->region());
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
    AfxDCData* dc = AfxDCLookup(hDC);
    // The window's pixels are copied only for a context that draws or reads: copying them
    // paints the window into a picture, and many contexts only ask for metrics.
    dc->openCanvas = [target = QPointer<QWidget>(pWidget), hDC, dc]() -> QImage* {
        if (!target)
            return nullptr;
        ClientCanvas* canvas = ClientCanvas::For(target);
        QPointer<ClientCanvas> guard(canvas);
        dc->release = [guard, hDC, dc] {
            if (guard)
                guard->Close(hDC, dc->drawn);
        };
        return canvas->Open(hDC);
    };
    return hDC;
}

} // namespace

void AfxDCPaintEnded(QWidget* pWidget)
{
    AfxPainterSettle(pWidget);
    if (!pWidget->property(kPaintedProperty).toBool())
        pWidget->setProperty(kPaintedProperty, true);
}

void AfxDCWindowInvalidated(QWidget* pWidget)
{
    if (ClientCanvas* canvas = pWidget ? ClientCanvas::Find(pWidget) : nullptr)
        canvas->Discard();
}

QImage AfxDCWindowPixels(QWidget* pWidget)
{
    // The window's part of its top-level window's back buffer, once it has painted itself
    // there; before that only painting it into a picture shows it.
    if (pWidget->isVisible() && pWidget->property(kPaintedProperty).toBool())
        if (QBackingStore* store = pWidget->backingStore())
            if (QPaintDevice* device = store->paintDevice(); device && device->devType() == QInternal::Image) {
                const auto* buffer = static_cast<const QImage*>(device);
                const QRect area(pWidget->mapTo(pWidget->window(), QPoint(0, 0)), pWidget->size());
                if (buffer->devicePixelRatio() == 1.0 && buffer->rect().contains(area))
                    return buffer->copy(area).convertToFormat(QImage::Format_RGB32);
            }
    return pWidget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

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
