// The tab strip and the tooltip control.
#include "afx/AfxCtrlTab.h"

#include "afx/AfxCtrlList.h"
#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxImageListPrivate.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolTip>

#include <algorithm>
#include <vector>

// Runs a tab strip over QTabBar and a tooltip control over QToolTip, both driven by window
// messages. Calls on CTabCtrl and CToolTipCtrl travel as TCM_ and TTM_ messages, and
// AfxTabControlWindowProc picks TabProc or TipProc by the type of the widget. The tab widget keeps
// an lParam and an image index for each tab beside the bar, and tells the parent of selection
// changes through Notify. The tip widget is only a store of tools: mouse messages have to be
// passed to RelayEvent, where Relay finds the tool under the pointer and shows its text.
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

#define TTM_NEWTOOLRECTW (0x0400 + 52)

namespace {

// Pixels between the page area and the control's edge on the sides without tabs, and also how far
// the frame reaches under the bar.
constexpr int kMargin = 2;

// A QTabBar along the top or bottom edge, with a page frame painted over the rest. It holds no
// pages; TCM_ADJUSTRECT gives the area left for them.
class TabWidget : public QWidget
{
public:
    TabWidget(QWidget* parent, DWORD style) : QWidget(parent), m_bottom((style & TCS_BOTTOM) != 0)
    {
        m_bar = new QTabBar(this);
        m_bar->setShape(m_bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
        m_bar->setExpanding(false);
        // paintEvent draws the frame, so the bar must not add a base line of its own.
        m_bar->setDrawBase(false);
        if (style & TCS_FOCUSNEVER)
            m_bar->setFocusPolicy(Qt::NoFocus);
        m_bar->installEventFilter(this);
        connect(m_bar, &QTabBar::currentChanged, this, [this](int) {
            if (!m_quiet)
                Notify(TCN_SELCHANGE);
        });
    }

    // The answer counts for TCN_SELCHANGING, where nonzero refuses the change. With no CWnd on the
    // widget it is 0, which refuses nothing.
    LRESULT Notify(UINT code)
    {
        CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(this));
        if (!pWnd)
            return 0;
        NMHDR hdr{};
        hdr.code = code;
        return AfxSendNotify(pWnd, &hdr);
    }

    // A bar without tabs has no useful size hint, so the height is estimated from the font. The
    // frame and TCM_ADJUSTRECT then have a strip to leave free before the first tab is inserted.
    int BarHeight() const
    {
        return m_bar->count() > 0 ? m_bar->sizeHint().height() : m_bar->fontMetrics().height() + 8;
    }

    QTabBar* m_bar;
    bool m_bottom;
    // Set while a message inserts, removes or selects tabs: QTabBar emits currentChanged for those
    // as well, and the parent must not get TCN_SELCHANGE for its own calls.
    bool m_quiet = false;
    // One entry for each tab in the bar's order, as in m_images. An insertion or removal has to
    // change the bar and both vectors, or later indices read another tab's data.
    std::vector<LPARAM> m_params;
    std::vector<int> m_images;
    // Not owned: the list must live as long as the tabs show images from it.
    HIMAGELIST m_hImages = nullptr;

    // The index must be that of an existing tab. An image of -1, or no image list, sets an empty
    // icon and so clears an earlier one.
    void ShowImage(int i)
    {
        const int image = m_images[static_cast<size_t>(i)];
        m_bar->setTabIcon(i, image >= 0 && m_hImages ? AfxImageListIcon(m_hImages, image) : QIcon());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A click that would change the tab asks the parent first.
        if (watched == m_bar && event->type() == QEvent::MouseButtonPress) {
            // A nonzero answer eats the press, so the bar never sees it and the current tab stays.
            // A press on the current tab or beside the tabs changes nothing and is passed on
            // without asking.
            int index = m_bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index >= 0 && index != m_bar->currentIndex() && Notify(TCN_SELCHANGING))
                return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void resizeEvent(QResizeEvent*) override
    {
        int h = BarHeight();
        m_bar->setGeometry(0, m_bottom ? height() - h : 0, width(), h);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(this);
        // The frame runs kMargin pixels under the bar, so no gap shows between them. With a height
        // of 200 and a bar of 24 at the top, it starts at 22 and is 178 high.
        int h = BarHeight();
        frame.rect = m_bottom ? QRect(0, 0, width(), height() - h + kMargin)
                              : QRect(0, h - kMargin, width(), height() - h + kMargin);
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
    }
};

QWidget* MakeTab(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    return new TabWidget(parent, static_cast<DWORD>(cs.style));
}

BOOL TabProc(TabWidget* tab, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    QTabBar* bar = tab->m_bar;
    // Going through LONG brings back a negative index: -1 widened to WPARAM becomes -1 again and
    // fails the range check, rather than turning into a huge number.
    int i = static_cast<int>(static_cast<LONG>(wParam));
    auto valid = [bar](int n) { return n >= 0 && n < bar->count(); };
    switch (message) {
    case TCM_GETITEMCOUNT:
        *pResult = bar->count();
        return TRUE;
    case TCM_INSERTITEMW: {
        auto* item = reinterpret_cast<const TCITEM*>(lParam);
        if (!item) {
            *pResult = -1;
            return TRUE;
        }
        // An index past the end appends and a negative one inserts at the front. insertTab returns
        // the place really used, and the vectors follow it.
        int at = std::clamp(i, 0, bar->count());
        // QTabBar makes the first tab current by itself, which would otherwise reach the parent as
        // a selection change.
        tab->m_quiet = true;
        at = bar->insertTab(at, (item->mask & TCIF_TEXT) ? AfxToQString(item->pszText) : QString());
        tab->m_quiet = false;
        tab->m_params.insert(tab->m_params.begin() + at, (item->mask & TCIF_PARAM) ? item->lParam : 0);
        tab->m_images.insert(tab->m_images.begin() + at, (item->mask & TCIF_IMAGE) ? item->iImage : -1);
        tab->ShowImage(at);
        tab->resize(tab->size());
        tab->update();
        *pResult = at;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (!valid(i)) {
            *pResult = FALSE;
            return TRUE;
        }
        // Removing the current tab makes QTabBar choose another one. The parent is not told and
        // has to read the selection again.
        tab->m_quiet = true;
        bar->removeTab(i);
        tab->m_quiet = false;
        tab->m_params.erase(tab->m_params.begin() + i);
        tab->m_images.erase(tab->m_images.begin() + i);
        *pResult = TRUE;
        return TRUE;
    case TCM_DELETEALLITEMS:
        tab->m_quiet = true;
        while (bar->count() > 0)
            bar->removeTab(0);
        tab->m_quiet = false;
        tab->m_params.clear();
        tab->m_images.clear();
        *pResult = TRUE;
        return TRUE;
    case TCM_GETCURSEL:
        *pResult = bar->currentIndex();
        return TRUE;
    case TCM_SETCURSEL: {
        int previous = bar->currentIndex();
        if (!valid(i)) {
            *pResult = -1;
            return TRUE;
        }
        // No TCN_SELCHANGE follows, so code that selects a tab this way has to switch its page
        // itself. The answer is the index that was current before.
        tab->m_quiet = true;
        bar->setCurrentIndex(i);
        tab->m_quiet = false;
        *pResult = previous;
        return TRUE;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* item = reinterpret_cast<TCITEM*>(lParam);
        if (!item || !valid(i)) {
            *pResult = FALSE;
            return TRUE;
        }
        // The mask names the fields to read or write, and the others are left alone. To read the
        // text, the caller supplies the buffer in pszText and its size in cchTextMax.
        if (message == TCM_GETITEMW) {
            if (item->mask & TCIF_TEXT)
                AfxCopyText(bar->tabText(i), item->pszText, item->cchTextMax);
            if (item->mask & TCIF_PARAM)
                item->lParam = tab->m_params[static_cast<size_t>(i)];
            if (item->mask & TCIF_IMAGE)
                item->iImage = tab->m_images[static_cast<size_t>(i)];
        } else {
            if (item->mask & TCIF_TEXT)
                bar->setTabText(i, AfxToQString(item->pszText));
            if (item->mask & TCIF_PARAM)
                tab->m_params[static_cast<size_t>(i)] = item->lParam;
            if (item->mask & TCIF_IMAGE) {
                tab->m_images[static_cast<size_t>(i)] = item->iImage;
                tab->ShowImage(i);
            }
        }
        *pResult = TRUE;
        return TRUE;
    }
    case TCM_SETIMAGELIST: {
        *pResult = reinterpret_cast<LRESULT>(tab->m_hImages);
        tab->m_hImages = reinterpret_cast<HIMAGELIST>(lParam);
        // Each tab keeps its image index across the change of list, so its icon has to be made
        // again; a null list clears them.
        for (int n = 0; n < bar->count(); ++n)
            tab->ShowImage(n);
        return TRUE;
    }
    case TCM_GETIMAGELIST:
        *pResult = reinterpret_cast<LRESULT>(tab->m_hImages);
        return TRUE;
    case TCM_REMOVEIMAGE: {
        const int image = static_cast<int>(wParam);
        if (tab->m_hImages)
            ImageList_Remove(tab->m_hImages, image);
        // Removing an image moves the later ones down by one. After image 2 goes, tabs showing 0,
        // 2 and 3 hold 0, -1 and 2, so they keep their pictures and the one that lost its image
        // shows none.
        for (int& shown : tab->m_images)
            shown = shown == image ? -1 : shown > image ? shown - 1 : shown;
        for (int n = 0; n < bar->count(); ++n)
            tab->ShowImage(n);
        *pResult = 0;
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        *pResult = -1;
        if (!info)
            return TRUE;
        // The point is relative to the control, while tabAt wants it relative to the bar. With a
        // bottom bar at y 176, a point at y 180 is tested at 4.
        const QPoint at = QPoint(info->pt.x, info->pt.y) - bar->pos();
        const int index = bar->rect().contains(at) ? bar->tabAt(at) : -1;
        info->flags = index >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
        *pResult = index;
        return TRUE;
    }
    case TCM_GETROWCOUNT:
        // The tabs keep to one row and scroll.
        *pResult = bar->count() > 0 ? 1 : 0;
        return TRUE;
    case TCM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        if (!rc || !valid(i)) {
            *pResult = FALSE;
            return TRUE;
        }
        // QRect's right and bottom are the last pixels inside, RECT's lie one past them: a tab at
        // x 10 with a width of 50 has right() 59 and gives 60.
        QRect r = bar->tabRect(i).translated(bar->pos());
        *rc = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        *pResult = TRUE;
        return TRUE;
    }
    case TCM_ADJUSTRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        if (rc) {
            int h = tab->BarHeight();
            // wParam 0 shrinks a control rectangle to its page area, nonzero grows a page area to
            // the control around it. With tabs 24 high at the top, (0, 0, 200, 100) becomes (2,
            // 24, 198, 98), and the other direction gives the first rectangle back.
            int sign = wParam ? -1 : 1;
            rc->left += sign * kMargin;
            rc->right -= sign * kMargin;
            if (tab->m_bottom) {
                rc->top += sign * kMargin;
                rc->bottom -= sign * h;
            } else {
                rc->top += sign * h;
                rc->bottom -= sign * kMargin;
            }
        }
        *pResult = 0;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Tooltips

struct Tool
{
    UINT flags;
    // Together with id the key of a tool, and the window that is asked for the text when callback
    // is set.
    HWND hwnd;
    // The handle of the window that has the tip when flags hold TTF_IDISHWND, otherwise a number
    // chosen by the caller.
    UINT_PTR id;
    // In client coordinates of hwnd. An empty one stands for the whole client area; it plays no
    // part with TTF_IDISHWND.
    RECT rect;
    CString text;
    // The text is asked for with TTN_NEEDTEXT whenever it is needed, and the text field stays
    // empty.
    bool callback;
};

// Keeps the tools and the state of the tip but never appears on the screen; the visible tip is the
// application's shared QToolTip.
class TipWidget : public QWidget
{
public:
    explicit TipWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_DontShowOnScreen); }

    std::vector<Tool> m_tools;
    // Zero or less means no limit, and then line breaks in the text are turned into spaces.
    int m_maxWidth = -1;
    // While false, Relay ignores mouse moves.
    bool m_active = true;
    // Index in m_tools of the tool the pointer was last found over, -1 for none. Further moves
    // over the same tool then do nothing.
    int m_shown = -1;
};

// MFC's form of a tool: a window's own tip is known by the window's handle under its parent.
void FillToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool)
{
    // Adding, finding and deleting all build the key here, so a tool has to be named later with
    // the same window and id it was added with. The zeroed rest leaves an empty rectangle and no
    // text.
    ti = TOOLINFO{};
    ti.cbSize = sizeof(ti);
    HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (nIDTool == 0) {
        CWnd* pParent = pWnd ? pWnd->GetParent() : nullptr;
        ti.hwnd = pParent ? pParent->GetSafeHwnd() : hWnd;
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(hWnd);
    } else {
        ti.hwnd = hWnd;
        ti.uId = nIDTool;
    }
}

Tool* FindTool(TipWidget* tip, const TOOLINFO* ti)
{
    for (Tool& t : tip->m_tools)
        if (t.hwnd == ti->hwnd && t.id == ti->uId)
            return &t;
    return nullptr;
}

// A callback tool's window may answer by pointing lpszText at its own string or by filling szText.
// Without an answer both are empty, and so is the result.
CString ToolText(HWND hTip, const Tool& tool)
{
    if (!tool.callback)
        return tool.text;
    NMTTDISPINFO info{};
    info.hdr.hwndFrom = hTip;
    info.hdr.idFrom = tool.id;
    info.hdr.code = TTN_NEEDTEXT;
    info.uFlags = tool.flags;
    ::SendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK)
        return CString(info.lpszText);
    // The handler may have filled the whole array, so the last character is forced to null before
    // it is read as a string.
    info.szText[std::size(info.szText) - 1] = 0;
    return CString(info.szText);
}

// Windows breaks a tip only at its max width and at line breaks.
QString Wrapped(const QString& text, int maxWidth, const QFontMetrics& metrics)
{
    QString plain = QString(text).remove(u'\r');
    if (maxWidth <= 0)
        return plain.split(u'\n').join(u' ');
    QStringList lines;
    for (const QString& paragraph : plain.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ')) {
            QString candidate = line.isEmpty() ? word : line + u' ' + word;
            // Words are added as long as the line fits. With a limit of 100, a space of 5 and
            // words of 60, 30 and 40, the first two share a line of 95 and the third starts the
            // next. A single word wider than the limit gets its own line uncut.
            if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > maxWidth) {
                lines << line;
                line = word;
            } else {
                line = candidate;
            }
        }
        lines << line;
    }
    return lines.join(u'\n');
}

// Works on the messages of the tools' windows, not on the tip's own. A button press hides the tip,
// a move looks for the first tool hit in the order they were added, and other messages change
// nothing.
void Relay(TipWidget* tip, HWND hTip, const MSG* msg)
{
    if (!msg)
        return;
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN) {
        QToolTip::hideText();
        tip->m_shown = -1;
        return;
    }
    if (msg->message != WM_MOUSEMOVE || !tip->m_active)
        return;
    // The coordinates are signed words: with the mouse captured, a point left of the window comes
    // as 0xFFFB and must be read as -5, not 65531.
    POINT pt{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
    for (size_t i = 0; i < tip->m_tools.size(); ++i) {
        const Tool& t = tip->m_tools[i];
        bool hit = false;
        if (t.flags & TTF_IDISHWND) {
            hit = reinterpret_cast<HWND>(t.id) == msg->hwnd;
        } else if (t.hwnd == msg->hwnd) {
            // The client area is read at each move, so a tool without a rectangle follows its
            // window when that is resized.
            RECT rc = t.rect;
            if (IsRectEmpty(&rc))
                ::GetClientRect(t.hwnd, &rc);
            hit = PtInRect(&rc, pt);
        }
        if (!hit)
            continue;
        if (tip->m_shown == static_cast<int>(i))
            return;
        // Stored before the text is asked for, so a tool that gives no text is not asked again at
        // each move while the pointer stays on it.
        tip->m_shown = static_cast<int>(i);
        CString text = ToolText(hTip, t);
        QWidget* target = AfxWidgetFromHandle(msg->hwnd);
        if (text.IsEmpty() || !target) {
            QToolTip::hideText();
            return;
        }
        // The point belongs to the window that got the message and is mapped from there, 20 pixels
        // lower so that the pointer does not cover the text.
        QToolTip::showText(target->mapToGlobal(QPoint(pt.x, pt.y + 20)),
                           Wrapped(AfxToQString(text), tip->m_maxWidth, QFontMetrics(QToolTip::font())), target);
        return;
    }
    // QToolTip is shared by the whole application, so it is hidden only when a tool of this
    // control was the last one found.
    if (tip->m_shown >= 0) {
        QToolTip::hideText();
        tip->m_shown = -1;
    }
}

QWidget* MakeTip(CWnd*, const CREATESTRUCT&, QWidget* parent)
{
    return new TipWidget(parent);
}

BOOL TipProc(CWnd* pWnd, TipWidget* tip, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
    switch (message) {
    case TTM_ADDTOOLW: {
        if (!ti) {
            *pResult = FALSE;
            return TRUE;
        }
        // LPSTR_TEXTCALLBACK is a marker and not a readable string, so it is compared and never
        // copied. Real text is copied, and the caller's buffer may go after the call.
        Tool tool{ti->uFlags, ti->hwnd, ti->uId, ti->rect, CString(), ti->lpszText == LPSTR_TEXTCALLBACK};
        if (!tool.callback && ti->lpszText)
            tool.text = ti->lpszText;
        // Adding a tool under a key already in use replaces it, so a key stays unique and its
        // place in the list is kept.
        if (Tool* old = FindTool(tip, ti))
            *old = tool;
        else
            tip->m_tools.push_back(tool);
        *pResult = TRUE;
        return TRUE;
    }
    case TTM_DELTOOLW:
        if (ti)
            tip->m_tools.erase(std::remove_if(tip->m_tools.begin(), tip->m_tools.end(),
                                              [ti](const Tool& t) { return t.hwnd == ti->hwnd && t.id == ti->uId; }),
                               tip->m_tools.end());
        // Erasing shifts the later tools, so the stored index could now point at another one.
        tip->m_shown = -1;
        *pResult = 0;
        return TRUE;
    case TTM_UPDATETIPTEXTW:
        if (Tool* t = ti ? FindTool(tip, ti) : nullptr) {
            t->callback = ti->lpszText == LPSTR_TEXTCALLBACK;
            t->text = t->callback || !ti->lpszText ? CString() : CString(ti->lpszText);
            // Forgetting the shown tool lets the next move over it bring up the new text.
            tip->m_shown = -1;
        }
        *pResult = 0;
        return TRUE;
    case TTM_NEWTOOLRECTW:
        if (Tool* t = ti ? FindTool(tip, ti) : nullptr)
            t->rect = ti->rect;
        *pResult = 0;
        return TRUE;
    case TTM_GETTEXTW:
        // wParam is the buffer's size in characters, taken as 80 when it is 0. A callback tool has
        // its window asked here too. The buffer is left untouched when the tool is unknown.
        if (Tool* t = ti ? FindTool(tip, ti) : nullptr; t && ti->lpszText) {
            AfxCopyText(AfxToQString(ToolText(pWnd->GetSafeHwnd(), *t)), ti->lpszText,
                        static_cast<int>(wParam ? wParam : 80));
        }
        *pResult = 0;
        return TRUE;
    case TTM_GETTOOLCOUNT:
        *pResult = static_cast<LRESULT>(tip->m_tools.size());
        return TRUE;
    case TTM_RELAYEVENT:
        Relay(tip, pWnd->GetSafeHwnd(), reinterpret_cast<const MSG*>(lParam));
        *pResult = 0;
        return TRUE;
    case TTM_ACTIVATE:
        tip->m_active = wParam != 0;
        if (!tip->m_active)
            QToolTip::hideText();
        *pResult = 0;
        return TRUE;
    case TTM_SETMAXTIPWIDTH:
        *pResult = tip->m_maxWidth;
        // The previous width is the answer; the new one counts from the next tip shown.
        tip->m_maxWidth = static_cast<int>(lParam);
        return TRUE;
    case TTM_SETDELAYTIME:
        *pResult = 0;
        return TRUE;
    case TTM_POP:
        QToolTip::hideText();
        tip->m_shown = -1;
        *pResult = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void AfxRegisterTabClasses()
{
    AfxRegisterWidgetClass(u"SysTabControl32", &MakeTab, &AfxControlClassProc);
    AfxRegisterWidgetClass(u"tooltips_class32", &MakeTip, &AfxControlClassProc);
}

// Only the tab strip can be made for a template here; the tooltip class gets null like any unknown
// name. The object deletes itself in PostNcDestroy.
CWnd* AfxNewTabTemplateControl(LPCTSTR lpszClassName)
{
    if (CString(lpszClassName).CompareNoCase(u"SysTabControl32") == 0)
        return new AfxTemplateControlOf<CTabCtrl>;
    return nullptr;
}

BOOL AfxTabControlWindowProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The two widget classes have no Q_OBJECT, so they are told apart with dynamic_cast and not
    // qobject_cast. FALSE means the widget is neither of them or the message is not known.
    if (auto* tab = dynamic_cast<TabWidget*>(w))
        return TabProc(tab, message, wParam, lParam, pResult);
    if (auto* tip = dynamic_cast<TipWidget*>(w))
        return TipProc(pWnd, tip, message, wParam, lParam, pResult);
    return FALSE;
}

// CTabCtrl

CTabCtrl::CTabCtrl()
{
    AfxRegisterControlClasses();
}

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysTabControl32", nullptr, dwStyle, CRect(rect), pParentWnd, nID);
}

// Lets const methods send, since SendMessage is not const. The last argument has to be a pointer
// or nullptr because of the reinterpret_cast; methods with a plain number call SendMessage
// directly.
#define AFX_TAB_SEND(msg, wp, lp)                                                                                      \
    const_cast<CWnd*>(static_cast<const CWnd*>(this))                                                                  \
        ->SendMessage(msg, static_cast<WPARAM>(wp), reinterpret_cast<LPARAM>(lp))

int CTabCtrl::GetItemCount() const
{
    return static_cast<int>(AFX_TAB_SEND(TCM_GETITEMCOUNT, 0, nullptr));
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    TCITEM item{};
    // Only the text is marked as given, so the tab starts with an lParam of 0 and no image.
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem)
{
    return static_cast<LONG>(AFX_TAB_SEND(TCM_INSERTITEMW, static_cast<LONG>(nItem), pTabCtrlItem));
}

BOOL CTabCtrl::DeleteItem(int nItem)
{
    return static_cast<BOOL>(AFX_TAB_SEND(TCM_DELETEITEM, nItem, nullptr));
}
BOOL CTabCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(AFX_TAB_SEND(TCM_DELETEALLITEMS, 0, nullptr));
}
BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const
{
    return static_cast<BOOL>(AFX_TAB_SEND(TCM_GETITEMW, nItem, pTabCtrlItem));
}
BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem)
{
    return static_cast<BOOL>(AFX_TAB_SEND(TCM_SETITEMW, nItem, pTabCtrlItem));
}
int CTabCtrl::GetCurSel() const
{
    return static_cast<int>(AFX_TAB_SEND(TCM_GETCURSEL, 0, nullptr));
}
int CTabCtrl::SetCurSel(int nItem)
{
    return static_cast<int>(AFX_TAB_SEND(TCM_SETCURSEL, static_cast<LONG>(nItem), nullptr));
}
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const
{
    return static_cast<BOOL>(AFX_TAB_SEND(TCM_GETITEMRECT, nItem, lpRect));
}
int CTabCtrl::GetRowCount() const
{
    return static_cast<int>(AFX_TAB_SEND(TCM_GETROWCOUNT, 0, nullptr));
}
CImageList* CTabCtrl::SetImageList(CImageList* pImageList)
{
    // The widget gets the bare handle, while the member remembers the object for GetImageList and
    // for the value returned here. A list set by a raw TCM_SETIMAGELIST therefore does not show up
    // in GetImageList.
    SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    CImageList* pOld = m_pImageList;
    m_pImageList = pImageList;
    return pOld;
}

CImageList* CTabCtrl::GetImageList() const
{
    return m_pImageList;
}

void CTabCtrl::RemoveImage(int nImage)
{
    SendMessage(TCM_REMOVEIMAGE, static_cast<WPARAM>(nImage), 0);
}

int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const
{
    return static_cast<int>(
        const_cast<CTabCtrl*>(this)->SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect)
{
    AFX_TAB_SEND(TCM_ADJUSTRECT, bLarger, lpRect);
}

// CToolTipCtrl

CToolTipCtrl::CToolTipCtrl()
{
    AfxRegisterControlClasses();
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // The size is zero and WS_VISIBLE is taken out because this window only receives messages; it
    // must not cover part of the parent.
    return CWnd::CreateEx(0, u"tooltips_class32", nullptr, WS_CHILD | (dwStyle & ~WS_VISIBLE), CRect(0, 0, 0, 0),
                          pParentWnd, 0);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillToolInfo(ti, pWnd, nIDTool);
    // Without a rectangle the zeroed one stays, which Relay takes as the whole client area.
    if (lpRectTool)
        ti.rect = *lpRectTool;
    ti.lpszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    // The loaded string lives only during this call, which is enough because the control keeps a
    // copy.
    return AddTool(pWnd, text, lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPTSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    UpdateTipText(text, pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    TOOLINFO ti;
    FillToolInfo(ti, pWnd, nIDTool);
    // A null rectangle sends the empty one and so widens the tool to its window's client area.
    if (lpRect)
        ti.rect = *lpRect;
    SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFO ti;
    FillToolInfo(ti, pWnd, nIDTool);
    constexpr int kMax = 1024;
    ti.lpszText = str.GetBufferSetLength(kMax);
    // An unknown tool leaves the buffer as it is, so this null makes the result an empty string.
    // ReleaseBuffer then takes the length from the terminator; longer texts are cut to fit the
    // 1024 characters.
    ti.lpszText[0] = 0;
    AFX_TAB_SEND(TTM_GETTEXTW, kMax, &ti);
    str.ReleaseBuffer();
}

int CToolTipCtrl::GetToolCount() const
{
    return static_cast<int>(AFX_TAB_SEND(TTM_GETTOOLCOUNT, 0, nullptr));
}
void CToolTipCtrl::RelayEvent(LPMSG lpMsg)
{
    SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
}
void CToolTipCtrl::Activate(BOOL bActivate)
{
    SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate));
}
int CToolTipCtrl::SetMaxTipWidth(int iWidth)
{
    return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth));
}
void CToolTipCtrl::SetDelayTime(UINT nDelay)
{
    SendMessage(TTM_SETDELAYTIME, 0, static_cast<LPARAM>(nDelay));
}
void CToolTipCtrl::Pop()
{
    SendMessage(TTM_POP);
}
