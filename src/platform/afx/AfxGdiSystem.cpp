// System colours, their brushes and the system metrics.
#include "afx/AfxGdiPrivate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleHints>

#include <array>
#include <mutex>

namespace {

// Ties one Windows colour index to the Qt palette entry that answers for it. GetSysColor reads
// group and role from the live palette when a GUI application exists and falls back on classic
// when none does. GetSysColorBrush uses a row's existence alone as its test that an index is
// valid.
struct SysColorRow
{
    int index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    COLORREF classic; // when there is no application to ask
};

constexpr auto A = QPalette::Active;
constexpr auto D = QPalette::Disabled;
constexpr auto I = QPalette::Inactive;

// Several rows share one palette entry and then differ only in their classic value:
// COLOR_ACTIVECAPTION and COLOR_HIGHLIGHT both read the active Highlight, but without an
// application give RGB(153, 180, 209) and RGB(0, 120, 215). No index here may exceed
// COLOR_MENUBAR, because g_sysBrushes is sized by it.
const SysColorRow kSysColors[] = {
    {COLOR_SCROLLBAR, A, QPalette::Mid, RGB(200, 200, 200)},
    {COLOR_BACKGROUND, A, QPalette::Dark, RGB(0, 0, 0)},
    {COLOR_ACTIVECAPTION, A, QPalette::Highlight, RGB(153, 180, 209)},
    {COLOR_INACTIVECAPTION, I, QPalette::Mid, RGB(191, 205, 219)},
    {COLOR_MENU, A, QPalette::Window, RGB(240, 240, 240)},
    {COLOR_WINDOW, A, QPalette::Base, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, A, QPalette::Shadow, RGB(100, 100, 100)},
    {COLOR_MENUTEXT, A, QPalette::WindowText, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, A, QPalette::Text, RGB(0, 0, 0)},
    {COLOR_CAPTIONTEXT, A, QPalette::HighlightedText, RGB(0, 0, 0)},
    {COLOR_ACTIVEBORDER, A, QPalette::Button, RGB(180, 180, 180)},
    {COLOR_INACTIVEBORDER, I, QPalette::Button, RGB(244, 247, 252)},
    {COLOR_APPWORKSPACE, A, QPalette::Mid, RGB(171, 171, 171)},
    {COLOR_HIGHLIGHT, A, QPalette::Highlight, RGB(0, 120, 215)},
    {COLOR_HIGHLIGHTTEXT, A, QPalette::HighlightedText, RGB(255, 255, 255)},
    {COLOR_BTNFACE, A, QPalette::Button, RGB(240, 240, 240)},
    {COLOR_BTNSHADOW, A, QPalette::Dark, RGB(160, 160, 160)},
    {COLOR_GRAYTEXT, D, QPalette::Text, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, A, QPalette::ButtonText, RGB(0, 0, 0)},
    {COLOR_INACTIVECAPTIONTEXT, D, QPalette::Text, RGB(0, 0, 0)},
    {COLOR_BTNHIGHLIGHT, A, QPalette::Light, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, A, QPalette::Shadow, RGB(105, 105, 105)},
    {COLOR_3DLIGHT, A, QPalette::Midlight, RGB(227, 227, 227)},
    {COLOR_INFOTEXT, A, QPalette::ToolTipText, RGB(0, 0, 0)},
    {COLOR_INFOBK, A, QPalette::ToolTipBase, RGB(255, 255, 225)},
    {COLOR_HOTLIGHT, A, QPalette::Link, RGB(0, 102, 204)},
    {COLOR_GRADIENTACTIVECAPTION, A, QPalette::Highlight, RGB(185, 209, 234)},
    {COLOR_GRADIENTINACTIVECAPTION, I, QPalette::Mid, RGB(215, 228, 242)},
    {COLOR_MENUHILIGHT, A, QPalette::Highlight, RGB(0, 120, 215)},
    {COLOR_MENUBAR, A, QPalette::Window, RGB(240, 240, 240)},
};

// Null for an index that has no row, negative ones included; callers rely on this before using the
// index any further.
const SysColorRow* FindSysColor(int nIndex)
{
    for (const SysColorRow& row : kSysColors)
        if (row.index == nIndex)
            return &row;
    return nullptr;
}

// The cast also fails on a null instance, so this is false before the application is created and
// in a program that runs only a QCoreApplication.
bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Styles belong to QApplication, so a plain QGuiApplication gives null here although it has a
// palette and screens.
QStyle* Style()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

int StyleMetric(QStyle::PixelMetric metric, int fallback)
{
    QStyle* style = Style();
    // -1 stands for having no style; a style's own answer of zero or less is replaced by the
    // fallback in the same way.
    const int value = style ? style->pixelMetric(metric) : -1;
    return value > 0 ? value : fallback;
}

// With available set, the area leaves out what the desktop reserves, such as task bars. Without an
// application or a primary screen both forms give 1024 x 768.
QRect ScreenRect(bool available)
{
    const QScreen* screen = HaveGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return QRect(0, 0, 1024, 768);
    return available ? screen->availableGeometry() : screen->geometry();
}

// Text height plus the menu bar's margin above and below, plus 2. With no application that is 15 +
// 2 * 2 + 2 = 21.
int MenuHeight()
{
    const int text = HaveGuiApplication() ? QFontMetrics(QGuiApplication::font()).height() : 15;
    return text + 2 * StyleMetric(QStyle::PM_MenuBarVMargin, 2) + 2;
}

// Guards g_sysBrushes and the stored colours of its brushes. It is not recursive; GetSysColor may
// be called under it because it takes no lock.
std::mutex g_brushMutex;
// Indexed directly by colour index, hence the extra element for COLOR_MENUBAR itself. A slot stays
// null until its brush is first asked for.
std::array<HBRUSH, COLOR_MENUBAR + 1> g_sysBrushes{};

} // namespace

DWORD GetSysColor(int nIndex)
{
    const SysColorRow* row = FindSysColor(nIndex);
    // An unknown index gives 0, which a caller cannot tell from black.
    if (!row)
        return 0;
    if (!HaveGuiApplication())
        return row->classic;
    return AfxColorToRef(QGuiApplication::palette().color(row->group, row->role));
}

HBRUSH GetSysColorBrush(int nIndex)
{
    // Must come before the array access below: it keeps negative and too large indices out of
    // g_sysBrushes.
    if (!FindSysColor(nIndex))
        return nullptr;
    std::lock_guard lock(g_brushMutex);
    // A reference, so that the handle made below lands in the array and later calls return the
    // same brush.
    HBRUSH& slot = g_sysBrushes[static_cast<size_t>(nIndex)];
    if (!slot) {
        auto data = std::make_unique<AfxGdiObjectData>(AfxGdiObjectData::Kind::Brush);
        // The colour as it is now; AfxGdiSysColorChanged rewrites it when the palette changes.
        data->brush = LOGBRUSH{BS_SOLID, GetSysColor(nIndex), 0};
        // Marks the brush as one that follows the palette and tells AfxGdiSysColorChanged which
        // colour to fetch for it.
        data->sysColorIndex = nIndex;
        data->stock = true;
        slot = static_cast<HBRUSH>(AfxGdiNewObject(std::move(data)));
    }
    return slot;
}

// Recolours the brushes in place, so handles that callers already hold stay valid. Slots not yet
// filled have no object behind them and are skipped; their brushes take the current colour when
// they are made.
void AfxGdiSysColorChanged()
{
    std::lock_guard lock(g_brushMutex);
    for (HBRUSH h : g_sysBrushes)
        if (AfxGdiObjectData* data = AfxGdiLookup(h))
            data->brush.lbColor = GetSysColor(data->sysColorIndex);
}

// Answers from the live screen, style and input settings where Qt has a counterpart, and with
// fixed numbers elsewhere. It works without an application too, through the fallbacks. An index it
// does not know gives 0.
int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN:
        return ScreenRect(false).width();
    case SM_CYSCREEN:
        return ScreenRect(false).height();
    // The full-screen sizes are the available area of the primary screen, not its whole geometry.
    case SM_CXFULLSCREEN:
        return ScreenRect(true).width();
    case SM_CYFULLSCREEN:
        return ScreenRect(true).height();
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        const QScreen* screen = HaveGuiApplication() ? QGuiApplication::primaryScreen() : nullptr;
        // The virtual geometry spans all screens of the desktop; without a screen it becomes the
        // 1024 x 768 fallback.
        const QRect r = screen ? screen->virtualGeometry() : ScreenRect(false);
        return nIndex == SM_CXVIRTUALSCREEN ? r.width() : r.height();
    }
    case SM_CMONITORS:
        return HaveGuiApplication() ? static_cast<int>(QGuiApplication::screens().size()) : 1;
    // Bar widths, arrow sizes and thumb sizes all come from the style's single scroll bar extent.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return StyleMetric(QStyle::PM_ScrollBarExtent, 17);
    case SM_CYCAPTION:
        return StyleMetric(QStyle::PM_TitleBarHeight, 23);
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
        return StyleMetric(QStyle::PM_LargeIconSize, 32);
    case SM_CXSMICON:
    case SM_CYSMICON:
        return StyleMetric(QStyle::PM_SmallIconSize, 16);
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return MenuHeight();
    case SM_CXMENUCHECK:
        return StyleMetric(QStyle::PM_IndicatorWidth, 15);
    case SM_CYMENUCHECK:
        return StyleMetric(QStyle::PM_IndicatorHeight, 15);
    case SM_CXSIZE:
    case SM_CYSIZE:
        return StyleMetric(QStyle::PM_TitleBarButtonSize, 18);
    case SM_CXMIN:
        return 132;
    case SM_CYMIN:
        return 38;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return HaveGuiApplication() ? QGuiApplication::styleHints()->mouseDoubleClickDistance() : 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        // The drag distance belongs to QApplication, so this needs the stricter test and not
        // HaveGuiApplication.
        return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::startDragDistance() : 4;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_MENUDROPALIGNMENT:
        // 1 means that drop-down menus align to the right, as right-to-left layouts want.
        return HaveGuiApplication() && QGuiApplication::layoutDirection() == Qt::RightToLeft ? 1 : 0;
    case SM_REMOTESESSION:
    case SM_TABLETPC:
    case SM_MEDIACENTER:
    case SM_STARTER:
    case SM_SERVERR2:
        return 0;
    default:
        return 0;
    }
}
