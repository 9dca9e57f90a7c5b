// Window classes registered by the program for windows of its own, and their frameless
// popup windows.
#include "afx/AfxCtrlPrivate.h"

#include "afx/AfxGdiPrivate.h"

#include <QGuiApplication>
#include <QMutex>
#include <QPalette>

#include <map>
#include <tuple>

namespace {

struct WndClass
{
    UINT style;
    HBRUSH background;
};

// A top-level window without a frame, painted with its class's background and told when
// the application loses or regains the user.
class PopupWindow : public QWidget
{
public:
    PopupWindow(QWidget* owner, HBRUSH background, Qt::WindowFlags flags) : QWidget(owner, flags)
    {
        const INT_PTR value = reinterpret_cast<INT_PTR>(background);
        QColor color;
        if (value > 0 && value <= COLOR_MENUBAR + 1)
            color = AfxColorFromRef(::GetSysColor(static_cast<int>(value - 1)));
        else if (AfxGdiObjectData* data = AfxGdiLookup(background, AfxGdiObjectData::Kind::Brush))
            color = AfxQBrush(data).color();
        if (color.isValid()) {
            QPalette palette = this->palette();
            palette.setColor(QPalette::Window, color);
            setPalette(palette);
            setAutoFillBackground(true);
        }
        setFocusPolicy(flags.testFlag(Qt::WindowDoesNotAcceptFocus) ? Qt::NoFocus : Qt::StrongFocus);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(this)))
                pWnd->SendMessage(WM_ACTIVATEAPP, state == Qt::ApplicationActive, 0);
        });
    }
};

std::map<CString, WndClass>& Classes()
{
    static std::map<CString, WndClass> classes;
    return classes;
}

QMutex g_classesLock;

QWidget* MakeClassWindow(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    HBRUSH background = nullptr;
    {
        QMutexLocker lock(&g_classesLock);
        auto it = Classes().find(CString(cs.lpszClass));
        if (it != Classes().end())
            background = it->second.background;
    }
    const DWORD style = static_cast<DWORD>(cs.style);
    if (AfxIsFramelessPopup(style))
        return new PopupWindow(parent, background, AfxPopupWindowFlags(cs.dwExStyle));
    return new QWidget(parent, (style & WS_CHILD) ? Qt::Widget : Qt::Window);
}

} // namespace

bool AfxIsFramelessPopup(DWORD dwStyle)
{
    return !(dwStyle & WS_CHILD) && (dwStyle & WS_POPUP) && (dwStyle & WS_CAPTION) != WS_CAPTION;
}

Qt::WindowFlags AfxPopupWindowFlags(DWORD dwExStyle)
{
    // A tool window (a tip) is never the window manager's: it shows where it is put, over
    // everything, and leaves the focus and the activation where they are, which a tip needs
    // because the window it explains hides it when it loses them.
    if (dwExStyle & WS_EX_TOOLWINDOW)
        return Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (dwExStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    CString name;
    name.Format(_T("Afx:%x:%p:%p:%p"), nClassStyle, static_cast<void*>(hCursor), static_cast<void*>(hbrBackground),
                static_cast<void*>(hIcon));
    QMutexLocker lock(&g_classesLock);
    auto [it, added] = Classes().emplace(name, WndClass{nClassStyle, hbrBackground});
    if (added)
        AfxRegisterWidgetClass(it->first.GetString(), &MakeClassWindow);
    return it->first.GetString();
}
