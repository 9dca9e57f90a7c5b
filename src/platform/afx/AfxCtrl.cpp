// The standard controls' window procedures over their widgets.
#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxCtrlSlider.h"

#include "afx/AfxCtrlTree.h"

#include "afx/AfxGdiPrivate.h"
#include "afx/AfxWndStatePrivate.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextCursor>

#include <algorithm>
#include <climits>
#include <mutex>

// Lets Qt widgets stand in for the standard Windows controls. A Make function builds the widget
// for a window class from its style bits and connects its signals, which go to the parent as
// control notifications. In the other direction AfxControlWindowProc offers a message to one Proc
// function after another; a Proc turns down widgets of a foreign type and otherwise translates the
// message into calls on the widget. What Qt has no place for, such as limits, item data and texts
// with prefixes, is kept on the widget as dynamic properties or item roles.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

QString AfxToQString(LPCTSTR psz)
{
    // A null pointer gives a null QString, so a control created without a name simply has no text.
    return psz ? QString::fromUtf16(psz) : QString();
}

QString AfxToQString(const CString& s)
{
    // The length is passed along, so the text does not end at a zero character inside it.
    return QString::fromUtf16(s.GetString(), s.GetLength());
}

CString AfxFromQString(const QString& s)
{
    return CString(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

int AfxCopyText(const QString& text, LPTSTR buffer, int cch)
{
    // cch counts the terminating zero, the result does not. "abcdef" with cch 4 copies "abc",
    // writes the zero at index 3 and returns 3. Without a buffer or room nothing is written, not
    // even the zero.
    if (!buffer || cch <= 0)
        return 0;
    int n = std::min<int>(static_cast<int>(text.size()), cch - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, buffer);
    buffer[n] = 0;
    return n;
}

void AfxNotifyFromWidget(QWidget* widget, UINT nCode)
{
    // A control whose own window is gone (the window that holds it is being destroyed) tells
    // no one: the window found above it would speak for it, with its own id, to its own
    // parent, which then hears of a command it never had.
    CWndState* pState = AfxStateOfWidget(widget);
    if (!pState || pState->m_pWidget.data() != widget)
        return;
    if (CWnd* pWnd = CWnd::FromHandle(pState->m_hWnd))
        AfxSendControlNotify(pWnd, nCode);
}

namespace {

// The 32 or 64 bit value a program attaches to a row lives in a role of its own, so that it stays
// apart from the text and from Qt::UserRole, which QComboBox takes by default.
constexpr int kDataRole = Qt::UserRole + 1;
// Largest number of characters for an edit. A widget that never got the property reads as 0, which
// the code that checks typing takes as no limit.
constexpr const char* kLimitProperty = "afxLimitText";
constexpr const char* kStepProperty = "afxStep";
// A static's text as the program set it, with its prefixes; the label itself holds the stripped
// form.
constexpr const char* kTextProperty = "afxText";
// The check the program last asked for. Buttons that are not automatic go back to it after a
// click; a missing value reads as 0, which is BST_UNCHECKED.
constexpr const char* kCheckProperty = "afxCheck";
constexpr const char* kSortProperty = "afxSort";
constexpr const char* kNotifyProperty = "afxNotify";

// Windows statics show "&x" as an underlined x and "&&" as "&"; Qt labels show them as
// they stand, so the label gets the shown form (its size), paints the underline itself and
// keeps the text for WM_GETTEXT.
QString ShownStaticText(const QString& text, DWORD style)
{
    // With SS_NOPREFIX the text goes through unchanged. Otherwise "&File" becomes "File" and "A &&
    // B" becomes "A & B", since the character after an ampersand is taken as it stands. An
    // ampersand at the very end has nothing to mark and stays.
    if (style & SS_NOPREFIX)
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Edits that take many lines keep CR LF in their text, as Windows does.
QString ToWindowsLines(QString text)
{
    // Makes the text longer by one character for each line break: "a\nb" has 3 characters, the
    // result has 4. Lengths, limits and selections of multi-line edits are counted in this longer
    // form. It expects bare line feeds, as Qt hands them out.
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

// Drops each carriage return, also one that stands alone, which lets EnforceLimit cut a text in
// the middle of a CR LF pair.
QString FromWindowsLines(QString text)
{
    text.remove(u'\r');
    return text;
}

// Sends the notification of a focus change and of double clicks on lists that asked for them.
class ControlEvents : public QObject
{
public:
    // The parent is the control's widget: it owns the filter and is the one the notifications
    // speak for. A code of 0 means that this event is not reported.
    ControlEvents(QObject* parent, UINT setFocus, UINT killFocus, UINT dblClk = 0)
        : QObject(parent), m_setFocus(setFocus), m_killFocus(killFocus), m_dblClk(dblClk)
    {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The control is taken from the parent and not from the watched object, because a list box
        // is watched at its viewport while the notification must come from the list itself.
        auto* widget = qobject_cast<QWidget*>(parent());
        switch (event->type()) {
        case QEvent::FocusIn:
            if (m_setFocus)
                AfxNotifyFromWidget(widget, m_setFocus);
            break;
        case QEvent::FocusOut:
            if (m_killFocus)
                AfxNotifyFromWidget(widget, m_killFocus);
            break;
        case QEvent::MouseButtonDblClick:
            if (m_dblClk && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                AfxNotifyFromWidget(widget, m_dblClk);
            break;
        default:
            break;
        }
        // The base filter returns false, so the event still reaches the widget. The notification
        // therefore goes out before the widget has handled the focus change or the double click.
        return QObject::eventFilter(watched, event);
    }

private:
    UINT m_setFocus;
    UINT m_killFocus;
    UINT m_dblClk;
};

void WatchEvents(QWidget* widget, QWidget* source, UINT setFocus, UINT killFocus, UINT dblClk = 0)
{
    // Nothing else keeps the filter; it is deleted along with the widget, its parent.
    source->installEventFilter(new ControlEvents(widget, setFocus, killFocus, dblClk));
}

Qt::Alignment StaticAlignment(DWORD style)
{
    // SS_CENTERIMAGE decides the vertical place, and the type bits decide the horizontal one.
    // Types without a case of their own, among them icons and bitmaps, go to the left.
    Qt::Alignment v = (style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        return v | Qt::AlignHCenter;
    case SS_RIGHT:
        return v | Qt::AlignRight;
    default:
        return v | Qt::AlignLeft;
    }
}

// Buttons

// Sends an owner-draw request to the control's parent, which hands it back to the control
// when it does not answer it itself, as MFC's reflection does.
void SendOwnerDraw(CWnd* pWnd, UINT message, void* pStruct)
{
    // The identifier travels in wParam both to the parent and back to the control, so either
    // handler can tell which control is meant.
    const WPARAM id = static_cast<WPARAM>(pWnd->GetDlgCtrlID());
    CWnd* pParent = pWnd->GetParent();
    const LPARAM lParam = reinterpret_cast<LPARAM>(pStruct);
    // A control without a parent counts as unanswered and gets the request itself.
    LRESULT handled = pParent ? pParent->SendMessage(message, id, lParam) : 0;
    if (!handled) {
        LRESULT result = 0;
        pWnd->OnChildNotify(message, id, lParam, &result);
    }
}

// One owner-drawn item drawn through a memory DC of its size that holds the control's font,
// filled with the control's base colour first.
QImage DrawItemImage(CWnd* pWnd, DRAWITEMSTRUCT dis, QSize size, const QColor& background)
{
    // A bitmap needs at least one pixel each way, so an empty row or field is drawn into a 1 by 1
    // image.
    const int cx = std::max(1, size.width());
    const int cy = std::max(1, size.height());
    CDC dc;
    CBitmap bitmap;
    if (!dc.CreateCompatibleDC(nullptr) || !bitmap.CreateBitmap(cx, cy, 1, 32, nullptr))
        return QImage();
    CBitmap* pOldBitmap = dc.SelectObject(&bitmap);
    CFont* pOldFont = nullptr;
    if (CFont* pFont = pWnd->GetFont())
        pOldFont = dc.SelectObject(pFont);
    dc.FillSolidRect(0, 0, cx, cy, AfxColorToRef(background));
    // The structure is a copy of the caller's, so it can be pointed at the memory DC. The item
    // finds its rectangle at 0,0, and the caller places the finished image where the row or field
    // belongs.
    dis.hDC = dc.GetSafeHdc();
    dis.rcItem = RECT{0, 0, cx, cy};
    SendOwnerDraw(pWnd, WM_DRAWITEM, &dis);
    // The old font and bitmap go back in before the bitmap is read and before the local DC and
    // bitmap are destroyed, so neither is still selected when it goes.
    if (pOldFont)
        dc.SelectObject(pOldFont);
    dc.SelectObject(pOldBitmap);
    // The pixels are copied out because the bitmap object ends with this function. A failed lookup
    // gives a null image, as does a DC or bitmap that could not be made.
    AfxGdiObjectData* data = AfxGdiLookup(bitmap.GetSafeHandle(), AfxGdiObjectData::Kind::Bitmap);
    return data ? data->image.copy() : QImage();
}

// Every push button: one that is or becomes BS_OWNERDRAW (a control taken over by a class
// that draws it) paints through DrawItem, the others as Qt paints them.
class OwnerDrawButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The style is read at each paint and not stored, so a button that turns into BS_OWNERDRAW
        // after its creation, for example through BM_SETSTYLE, changes its look at the next paint.
        CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(this));
        if (pWnd && (pWnd->GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW) {
            QPushButton::paintEvent(event);
            return;
        }
        CDC* pDC = pWnd ? pWnd->GetDC() : nullptr;
        // Without a window or a DC there is no one to draw the button, so its area is filled with
        // the plain button colour.
        if (!pDC) {
            QPainter painter(this);
            painter.fillRect(rect(), palette().button());
            return;
        }
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(pWnd->GetDlgCtrlID());
        dis.itemAction = ODA_DRAWENTIRE;
        // The state bits add up: a button held down while it has the focus is drawn with
        // ODS_SELECTED and ODS_FOCUS together.
        dis.itemState = (isDown() ? ODS_SELECTED : 0) | (hasFocus() ? ODS_FOCUS : 0) |
                        (isEnabled() ? 0 : ODS_DISABLED) | (isDefault() ? ODS_DEFAULT : 0);
        dis.hwndItem = pWnd->GetSafeHwnd();
        dis.hDC = pDC->GetSafeHdc();
        dis.rcItem = RECT{0, 0, width(), height()};
        SendOwnerDraw(pWnd, WM_DRAWITEM, &dis);
        // The DC came from GetDC and has to go back once the drawing request has returned.
        pWnd->ReleaseDC(pDC);
    }
};

// Picks the widget by the type bits of the style, then connects what the button kinds have in
// common. The order of the two clicked connections matters: Qt runs them in the order they were
// made.
QWidget* MakeButton(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    DWORD style = static_cast<DWORD>(cs.style);
    QString text = AfxToQString(cs.lpszName);
    QAbstractButton* button = nullptr;
    switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
        // A group box is no QAbstractButton and sends no clicks, so it leaves before the
        // connections below.
        auto* box = new QGroupBox(text, parent);
        return box;
    }
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* check = new QCheckBox(text, parent);
        DWORD type = style & BS_TYPEMASK;
        // Only the two 3-state types may reach the partly checked state by clicking.
        check->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = check;
        break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new QRadioButton(text, parent);
        // Groups follow WS_GROUP, which the dialog sorts out.
        radio->setAutoExclusive(false);
        button = radio;
        break;
    }
    case BS_OWNERDRAW: {
        auto* push = new OwnerDrawButton(text, parent);
        push->setAutoDefault(false);
        button = push;
        break;
    }
    default: {
        auto* push = new OwnerDrawButton(text, parent);
        // Qt turns push buttons in a dialog into candidates for the default button by themselves.
        // That is switched off, so the default comes from BS_DEFPUSHBUTTON or a later BM_SETSTYLE.
        push->setAutoDefault(false);
        push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        button = push;
        break;
    }
    }
    DWORD type = style & BS_TYPEMASK;
    // Qt has already toggled the button when clicked arrives, so the handler puts back the check
    // that SetButtonCheck stored. It is connected before the BN_CLICKED handler further down; the
    // parent then reads the old check in its own handler and decides on the new one.
    if (type == BS_CHECKBOX || type == BS_3STATE || type == BS_RADIOBUTTON) {
        // Buttons that are not automatic change their check only when told to.
        QObject::connect(button, &QAbstractButton::clicked, button, [button](bool) {
            int check = button->property(kCheckProperty).toInt();
            if (auto* c = qobject_cast<QCheckBox*>(button))
                c->setCheckState(check == BST_CHECKED         ? Qt::Checked
                                 : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
            else
                button->setChecked(check == BST_CHECKED);
        });
    }
    // A check box or radio button on a group box (its caption box) covers the caption
    // behind it, as Windows buttons paint their background.
    if (qobject_cast<QGroupBox*>(parent) && (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)))
        button->setAutoFillBackground(true);
    // The dialog around the button presses it for its letter; Qt's own shortcut would take the
    // letter from the frame's menus even where the focus is elsewhere.
    button->setShortcut(QKeySequence());
    // Connected last, so that the parent hears of the click when the check of the button is
    // settled.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button](bool) { AfxNotifyFromWidget(button, BN_CLICKED); });
    // Focus notifications go out just for buttons with BS_NOTIFY; BN_CLICKED does not depend on
    // that style.
    if (style & BS_NOTIFY)
        WatchEvents(button, button, BN_SETFOCUS, BN_KILLFOCUS);
    return button;
}

// QCheckBox is asked first because it alone has a third state. Buttons that cannot be checked, and
// group boxes, answer BST_UNCHECKED.
int ButtonCheck(QWidget* w)
{
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        switch (c->checkState()) {
        case Qt::Checked:
            return BST_CHECKED;
        case Qt::PartiallyChecked:
            return BST_INDETERMINATE;
        default:
            return BST_UNCHECKED;
        }
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return BST_UNCHECKED;
}

// Stores the requested check next to setting it, since the click handler of buttons that are not
// automatic restores the stored value. Push buttons and group boxes are left as they are.
void SetButtonCheck(QWidget* w, int check)
{
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setProperty(kCheckProperty, check);
        c->setCheckState(check == BST_CHECKED         ? Qt::Checked
                         : check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                      : Qt::Unchecked);
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        r->setProperty(kCheckProperty, check);
        // An exclusive group keeps one button checked; clearing goes around it.
        QButtonGroup* group = r->group();
        // The group is opened just for the moment of clearing. While it is exclusive, Qt ignores
        // setChecked(false) on its checked button, and BM_SETCHECK with BST_UNCHECKED would have
        // no effect.
        bool exclusive = group && group->exclusive();
        if (exclusive && check != BST_CHECKED)
            group->setExclusive(false);
        r->setChecked(check == BST_CHECKED);
        if (exclusive && check != BST_CHECKED)
            group->setExclusive(true);
    }
}

// Answers TRUE when the message is dealt with and pResult is filled, FALSE when the widget is no
// button or the message is left to others. Group boxes come here too, so button may be null in the
// cases below.
BOOL ButtonProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* button = qobject_cast<QAbstractButton*>(w);
    auto* box = qobject_cast<QGroupBox*>(w);
    if (!button && !box)
        return FALSE;
    switch (message) {
    case BM_GETCHECK:
        *pResult = ButtonCheck(w);
        return TRUE;
    case BM_SETCHECK:
        SetButtonCheck(w, static_cast<int>(wParam));
        *pResult = 0;
        return TRUE;
    // Check, pressed state and focus are separate bits in one value: a checked box that has the
    // focus answers BST_CHECKED | BST_FOCUS.
    case BM_GETSTATE:
        *pResult = ButtonCheck(w) | (button && button->isDown() ? BST_PUSHED : 0) | (w->hasFocus() ? BST_FOCUS : 0);
        return TRUE;
    case BM_SETSTATE:
        if (button)
            button->setDown(wParam != 0);
        *pResult = 0;
        return TRUE;
    // click() goes through the same clicked signal as the mouse, so the parent gets BN_CLICKED. Qt
    // ignores the call on a disabled button.
    case BM_CLICK:
        if (button)
            button->click();
        *pResult = 0;
        return TRUE;
    case BM_SETSTYLE: {
        // Only the default-button look changes on a live push button.
        DWORD style = static_cast<DWORD>(wParam);
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON || (style & BS_TYPEMASK) == BS_PUSHBUTTON)
                push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        }
        // Just the type bits are replaced; other bits in wParam have no effect. The window's own
        // style has to follow because OwnerDrawButton decides by it how to paint.
        pWnd->ModifyStyle(BS_TYPEMASK, style & BS_TYPEMASK);
        if (lParam)
            w->update();
        *pResult = 0;
        return TRUE;
    }
    case WM_SETTEXT:
        if (box)
            box->setTitle(AfxToQString(reinterpret_cast<LPCTSTR>(lParam)));
        else if (button) {
            button->setText(AfxToQString(reinterpret_cast<LPCTSTR>(lParam)));
            // setText makes a new shortcut from an ampersand in the text, so it is removed again
            // after each change, as MakeButton does.
            button->setShortcut(QKeySequence());
        }
        *pResult = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

// Statics

// A static asks its parent for its colours before it paints (WM_CTLCOLORSTATIC, which the
// static's own class may answer by reflection): the text colour the answer leaves in the
// DC, and the background of a brush that is not hollow.
class StaticLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(this));
        CWnd* pParent = pWnd ? pWnd->GetParent() : nullptr;
        CDC dc;
        if (pParent && dc.CreateCompatibleDC(nullptr)) {
            // The memory DC starts with the label's present text colour. A parent that returns a
            // brush without setting a colour then leaves the text as it was.
            dc.SetTextColor(AfxColorToRef(palette().color(QPalette::WindowText)));
            // The font is compared by handle before and after the message, which tells whether the
            // answer selected one. A DC without a font counts as null.
            const auto fontOf = [&dc] { return dc.GetCurrentFont() ? dc.GetCurrentFont()->m_hObject : nullptr; };
            const HGDIOBJ hFontBefore = fontOf();
            const auto hBrush = reinterpret_cast<HBRUSH>(
                pParent->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                     reinterpret_cast<LPARAM>(pWnd->GetSafeHwnd())));
            // A font the answer selected is the one the text is drawn in.
            if (fontOf() != hFontBefore)
                if (const QFont font = AfxDCFont(AfxDCLookup(dc.GetSafeHdc())); font != this->font())
                    setFont(font);
            // A null brush means that no one answered, and neither text colour nor background
            // changes.
            if (hBrush) {
                QPalette colours = palette();
                colours.setColor(QPalette::WindowText, AfxColorFromRef(dc.GetTextColor()));
                AfxGdiObjectData* brush = AfxGdiLookup(hBrush, AfxGdiObjectData::Kind::Brush);
                // With a hollow brush the text colour is still taken over, but the background
                // keeps showing what lies behind the label.
                if (brush && brush->brush.lbStyle != BS_NULL) {
                    colours.setBrush(QPalette::Window, AfxQBrush(brush));
                    setAutoFillBackground(true);
                }
                setPalette(colours);
            }
        }
        const QString prefixed = PrefixedText(pWnd);
        // Without a prefix to underline the label paints itself, be it text or picture.
        if (prefixed.isEmpty()) {
            QLabel::paintEvent(event);
            return;
        }
        // The letter after '&' is underlined when the style shows the keyboard's letters.
        QPainter painter(this);
        // This path replaces QLabel's painting altogether, so the frame of a sunken static has to
        // be drawn here too.
        drawFrame(&painter);
        QStyleOption option;
        option.initFrom(this);
        // Alignment and wrapping are taken from the label, so that this text falls where QLabel
        // would have put the stripped one.
        int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic | (wordWrap() ? Qt::TextWordWrap : 0);
        // Some styles hide the underline until the keyboard is used. The prefix is then still
        // removed from the text, just not shown as a line.
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
            flags |= Qt::TextHideMnemonic;
        style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), prefixed, foregroundRole());
    }

private:
    // The text with its '&' prefixes, for a text static that has any; else empty.
    QString PrefixedText(const CWnd* pWnd) const
    {
        if (!pWnd || (pWnd->GetStyle() & SS_NOPREFIX) || !pixmap().isNull())
            return QString();
        const DWORD type = pWnd->GetStyle() & SS_TYPEMASK;
        if (type == SS_ICON || type == SS_BITMAP)
            return QString();
        // The stored text is needed here, because the label's own text has lost its ampersands in
        // ShownStaticText. "&&" also takes this path and is drawn as a single ampersand.
        const QString text = property(kTextProperty).toString();
        return text.contains(u'&') ? text : QString();
    }
};

// Lines and boxes become a plain QFrame, texts and pictures a StaticLabel. StaticProc works on
// QLabel alone, so the frame kinds answer none of its messages.
QWidget* MakeStatic(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    DWORD style = static_cast<DWORD>(cs.style);
    DWORD type = style & SS_TYPEMASK;
    QWidget* widget = nullptr;
    if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME || type == SS_BLACKFRAME ||
        type == SS_GRAYFRAME || type == SS_WHITEFRAME) {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(type == SS_ETCHEDHORZ   ? QFrame::HLine
                             : type == SS_ETCHEDVERT ? QFrame::VLine
                                                     : QFrame::Box);
        // Relies on the values of the styles: the three etched types lie above the black, gray and
        // white frames, so one comparison picks the sunken look.
        frame->setFrameShadow(type >= SS_ETCHEDHORZ ? QFrame::Sunken : QFrame::Plain);
        widget = frame;
    } else {
        auto* label = new StaticLabel(parent);
        QString text = AfxToQString(cs.lpszName);
        // The full text is stored for icon and bitmap statics too, although they do not show it.
        label->setProperty(kTextProperty, text);
        if (type != SS_ICON && type != SS_BITMAP)
            label->setText(ShownStaticText(text, style));
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(StaticAlignment(style));
        // Statics that Windows keeps on one line must not wrap: the two types named here and those
        // centred vertically with SS_CENTERIMAGE.
        label->setWordWrap(type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE && !(style & SS_CENTERIMAGE));
        if (style & SS_SUNKEN)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = label;
    }
    return widget;
}

// An unknown handle gives an empty pixmap, and setting that on a label removes the picture it had.
QPixmap PixmapOfBitmap(HBITMAP hBitmap)
{
    AfxGdiObjectData* data = AfxGdiLookup(reinterpret_cast<HGDIOBJ>(hBitmap), AfxGdiObjectData::Kind::Bitmap);
    return data ? QPixmap::fromImage(data->image) : QPixmap();
}

BOOL StaticProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* label = qobject_cast<QLabel*>(w);
    if (!label)
        return FALSE;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A static that asked for them tells its parent of the press itself; the style is
        // read now, since classes above set it after the window is made.
        if (!(pWnd->GetStyle() & SS_NOTIFY))
            return FALSE;
        AfxNotifyFromWidget(w, message == WM_LBUTTONDOWN ? STN_CLICKED : STN_DBLCLK);
        *pResult = 0;
        return TRUE;
    case WM_SETTEXT: {
        QString text = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        // Text and property change together: WM_GETTEXT and the painting with prefixes read the
        // property, while the size of the label comes from its stripped text.
        label->setProperty(kTextProperty, text);
        label->setText(ShownStaticText(text, pWnd->GetStyle()));
        *pResult = TRUE;
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // Answers with the text as it was set, ampersands included, and not with what the label
        // shows.
        QString text = label->property(kTextProperty).toString();
        if (message == WM_GETTEXTLENGTH) {
            *pResult = text.size();
            return TRUE;
        }
        *pResult =
            AfxCopyText(text, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)));
        return TRUE;
    }
    case STM_SETIMAGE:
    case STM_SETICON: {
        // The handle of the last picture is kept as a number, since the message has to return the
        // previous one. Without an earlier picture the property is missing and reads as 0.
        LRESULT previous = label->property("afxImage").value<qulonglong>();
        // STM_SETICON carries the handle in wParam. STM_SETIMAGE has it in lParam and tells the
        // kind of picture in wParam.
        HANDLE h = message == STM_SETICON ? reinterpret_cast<HANDLE>(wParam) : reinterpret_cast<HANDLE>(lParam);
        label->setProperty("afxImage", QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(h)));
        UINT kind = message == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
        if (kind == IMAGE_BITMAP) {
            label->setPixmap(PixmapOfBitmap(reinterpret_cast<HBITMAP>(h)));
        } else {
            AfxIconData* data = AfxIconLookup(reinterpret_cast<HICON>(h));
            QIcon icon = data ? data->icon : QIcon();
            // An icon is shown at 32 by 32 at most: a label of 100 by 20 asks for 32 by 20. A
            // label that has no size yet asks for the full 32 by 32.
            QSize size = label->size().boundedTo(QSize(32, 32));
            label->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(size.isEmpty() ? QSize(32, 32) : size));
        }
        *pResult = previous;
        return TRUE;
    }
    case STM_GETIMAGE:
    case STM_GETICON:
        *pResult = label->property("afxImage").value<qulonglong>();
        return TRUE;
    default:
        return FALSE;
    }
}

// Edits

void LimitTyping(QLineEdit* edit);

class LimitedPlainTextEdit : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // An ignored key event travels on to the parent widget, which is how Return gets to the
    // dialog. With Ctrl held the key stays in the edit even without ES_WANTRETURN.
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return goes to the dialog unless the edit asked for it.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(m_style & ES_WANTRETURN) &&
            !(event->modifiers() & Qt::ControlModifier)) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

public:
    // The creation style, filled in once by MakeEdit. keyPressEvent tests it for ES_WANTRETURN.
    DWORD m_style = 0;
};

// Runs after each change of a multi-line edit, whoever made it, and cuts what lies beyond the
// limit from the end of the text. With a limit of 5, "ab\ncd" counts as 6, is cut to "ab\r\nc" and
// goes back as "ab\nc".
void EnforceLimit(QPlainTextEdit* edit)
{
    int limit = edit->property(kLimitProperty).toInt();
    if (limit <= 0)
        return;
    QString text = edit->toPlainText();
    // The limit counts CR LF as two, as the text is read back.
    if (ToWindowsLines(text).size() <= limit)
        return;
    QTextCursor cursor = edit->textCursor();
    int keep = limit;
    QString windows = ToWindowsLines(text).left(keep);
    // setPlainText would fire textChanged again and lead back into this function through the
    // handler in MakeEdit. With the signals blocked, one change by the user also stays one
    // EN_CHANGE.
    edit->blockSignals(true);
    edit->setPlainText(FromWindowsLines(windows));
    edit->blockSignals(false);
    cursor.setPosition(std::min<int>(cursor.position(), edit->toPlainText().size()));
    edit->setTextCursor(cursor);
}

// ES_MULTILINE decides between two widgets that share no text interface, so the messages in
// EditProc have to tell them apart again. The first text is set before the signals are connected,
// so creating an edit sends no EN_CHANGE.
QWidget* MakeEdit(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    DWORD style = static_cast<DWORD>(cs.style);
    QString text = AfxToQString(cs.lpszName);
    if (style & ES_MULTILINE) {
        auto* edit = new LimitedPlainTextEdit(parent);
        edit->m_style = style;
        edit->setPlainText(FromWindowsLines(text));
        edit->setReadOnly(style & ES_READONLY);
        // An edit that may scroll sideways keeps its lines whole; otherwise they wrap at the edge
        // of the widget.
        edit->setLineWrapMode((style & (ES_AUTOHSCROLL | WS_HSCROLL)) ? QPlainTextEdit::NoWrap
                                                                      : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // Tab leaves the edit and moves the focus, instead of being typed into the text.
        edit->setTabChangesFocus(true);
        // The limit is applied first, so the parent finds the shortened text when it reads the
        // edit during EN_CHANGE.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
            EnforceLimit(edit);
            AfxNotifyFromWidget(edit, EN_CHANGE);
        });
        WatchEvents(edit, edit, EN_SETFOCUS, EN_KILLFOCUS);
        return edit;
    }
    auto* edit = new QLineEdit(text, parent);
    if (style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly(style & ES_READONLY);
    edit->setAlignment((style & ES_CENTER) ? Qt::AlignHCenter : (style & ES_RIGHT) ? Qt::AlignRight : Qt::AlignLeft);
    // The pattern also accepts an empty text, so the user can delete the last digit.
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    // Connected before EN_CHANGE, so the stored last text is already up to date when the parent
    // reacts to the change.
    LimitTyping(edit);
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit](const QString&) { AfxNotifyFromWidget(edit, EN_CHANGE); });
    WatchEvents(edit, edit, EN_SETFOCUS, EN_KILLFOCUS);
    return edit;
}

// The limit refuses what the user types or pastes beyond it, while text set by the program
// goes in whole, as in Windows.
void LimitTyping(QLineEdit* edit)
{
    edit->setProperty("afxLastText", edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        if (!edit->property("afxTyping").toBool())
            edit->setProperty("afxLastText", text);
    });
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        int limit = edit->property(kLimitProperty).toInt();
        QString previous = edit->property("afxLastText").toString();
        // A text that is over the limit already may still get shorter, since a refusal also needs
        // growth over the previous text. A paste that does not fit is refused as a whole: with a
        // limit of 5, "abcd" plus "xyz" makes 7 and goes back to "abcd".
        if (limit > 0 && text.size() > limit && text.size() > previous.size()) {
            // Worked out before setText, which moves the cursor to the end. In the example the
            // cursor stands at 7 after the paste and returns to 7 - 3 = 4.
            int cursor = std::max(0, edit->cursorPosition() - static_cast<int>(text.size() - previous.size()));
            edit->setProperty("afxTyping", true);
            edit->setText(previous);
            edit->setProperty("afxTyping", false);
            edit->setCursorPosition(cursor);
            return;
        }
        edit->setProperty("afxLastText", text);
    });
}

// Windows selections count in characters with CR LF as two; a negative end means the end.
void SelectRange(QWidget* w, int start, int end)
{
    // In a single line the positions need no conversion. Values past the end are cut to the
    // length, and a negative start removes the selection.
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        int len = line->text().size();
        if (start < 0) {
            line->deselect();
            return;
        }
        if (end < 0 || end > len)
            end = len;
        start = std::min(start, len);
        line->setSelection(start, end - start);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        QString text = plain->toPlainText();
        // Walks through the text and takes two from the Windows position for a line break, one for
        // other characters. In "ab\ncd" position 4 becomes 3, the place before "c". A position
        // between CR and LF ends up after the break.
        auto toQt = [&text](int pos) {
            int q = 0;
            for (int i = 0; i < text.size() && pos > 0; ++i, ++q)
                pos -= text[i] == u'\n' ? 2 : 1;
            return q;
        };
        QTextCursor cursor = plain->textCursor();
        // A negative start drops the selection but leaves the caret where it is.
        if (start < 0) {
            cursor.clearSelection();
        } else {
            int a = toQt(start);
            int b = end < 0 ? text.size() : toQt(end);
            cursor.setPosition(std::min<int>(a, text.size()));
            // The first setPosition places the anchor and the second, with KeepAnchor, drags the
            // caret to the end. Using one of them alone would select nothing or start from the old
            // anchor.
            cursor.setPosition(std::min<int>(b, text.size()), QTextCursor::KeepAnchor);
        }
        plain->setTextCursor(cursor);
    }
}

// The counterpart of SelectRange, with positions in Windows counting. Without a selection both
// ends are the caret position, and for a widget that is no edit both are 0.
void GetSelection(QWidget* w, int& start, int& end)
{
    start = end = 0;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (line->hasSelectedText()) {
            start = line->selectionStart();
            end = start + static_cast<int>(line->selectedText().size());
        } else {
            start = end = line->cursorPosition();
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        QString text = plain->toPlainText();
        QTextCursor cursor = plain->textCursor();
        // Counts the characters before a Qt position, line breaks as two. In "ab\ncd" the selected
        // "c" lies at 3 to 4 in Qt and is reported as 4 to 5.
        auto toWindows = [&text](int q) {
            int pos = 0;
            for (int i = 0; i < q && i < text.size(); ++i)
                pos += text[i] == u'\n' ? 2 : 1;
            return pos;
        };
        start = toWindows(cursor.selectionStart());
        end = toWindows(cursor.selectionEnd());
    }
}

int ReplyText(const QString& text, WPARAM wParam, LPARAM lParam)
{
    // The size is limited to INT_MAX before the cast. A larger value would turn negative, and
    // AfxCopyText would refuse the buffer.
    return AfxCopyText(text, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)));
}

// After the check at the top exactly one of line and plain is set, which is why the cases test
// just one of them. A combo box does not come in here with its inner edit, since the widget asked
// about is the combo itself.
BOOL EditProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    if (!line && !plain)
        return FALSE;
    // The text in Windows form. WM_GETTEXT and WM_GETTEXTLENGTH both go through it, so the length
    // fits the text that is copied.
    auto text = [&] { return line ? line->text() : ToWindowsLines(plain->toPlainText()); };
    switch (message) {
    case WM_SETTEXT: {
        QString t = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        // Setting a different text fires textChanged, so the parent gets EN_CHANGE for texts set
        // by the program as well.
        if (line)
            line->setText(t);
        else
            plain->setPlainText(FromWindowsLines(t));
        *pResult = TRUE;
        return TRUE;
    }
    case WM_GETTEXT:
        *pResult = ReplyText(text(), wParam, lParam);
        return TRUE;
    case WM_GETTEXTLENGTH:
        *pResult = text().size();
        return TRUE;
    case EM_SETSEL:
        // The cast through LONG keeps a -1 negative even where wParam is wider than 32 bits. A
        // start of 0 with an end of -1 selects the whole text.
        SelectRange(w, static_cast<int>(static_cast<LONG>(wParam)), static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    case EM_GETSEL: {
        int start = 0, end = 0;
        GetSelection(w, start, end);
        // Either pointer may be null. The packed result has 16 bits per position, so positions
        // above 65535 come back whole through the pointers alone.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        *pResult = MAKELONG(start, end);
        return TRUE;
    }
    case EM_REPLACESEL: {
        QString t = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        // Both calls replace the selection, or insert at the caret when nothing is selected.
        if (line)
            line->insert(t);
        else
            plain->insertPlainText(FromWindowsLines(t));
        *pResult = 0;
        return TRUE;
    }
    case EM_LIMITTEXT: {
        // Zero asks for the largest limit, which is 32767 for a single line and INT_MAX for many.
        // The value is just stored; text already in the edit is not cut until it changes.
        int limit = wParam == 0 ? (line ? 32767 : INT_MAX) : static_cast<int>(std::min<WPARAM>(wParam, INT_MAX));
        w->setProperty(kLimitProperty, limit);
        *pResult = 0;
        return TRUE;
    }
    case EM_GETLIMITTEXT:
        *pResult =
            w->property(kLimitProperty).toInt() > 0 ? w->property(kLimitProperty).toInt() : (line ? 32767 : INT_MAX);
        return TRUE;
    case EM_SETREADONLY:
        if (line)
            line->setReadOnly(wParam != 0);
        else
            plain->setReadOnly(wParam != 0);
        *pResult = TRUE;
        return TRUE;
    case EM_GETLINECOUNT:
        *pResult = line ? 1 : std::max(1, plain->document()->blockCount());
        return TRUE;
    case EM_GETMODIFY:
        *pResult = line ? line->isModified() : plain->document()->isModified();
        return TRUE;
    case EM_SETMODIFY:
        if (line)
            line->setModified(wParam != 0);
        else
            plain->document()->setModified(wParam != 0);
        *pResult = 0;
        return TRUE;
    case EM_CANUNDO:
        *pResult = line ? line->isUndoAvailable() : plain->document()->isUndoAvailable();
        return TRUE;
    case EM_UNDO:
    case WM_UNDO:
        if (line)
            line->undo();
        else
            plain->undo();
        *pResult = TRUE;
        return TRUE;
    case WM_CUT:
        line ? line->cut() : plain->cut();
        *pResult = 0;
        return TRUE;
    case WM_COPY:
        line ? line->copy() : plain->copy();
        *pResult = 0;
        return TRUE;
    case WM_PASTE:
        line ? line->paste() : plain->paste();
        *pResult = 0;
        return TRUE;
    case WM_CLEAR:
        if (line)
            line->del();
        else
            plain->textCursor().removeSelectedText();
        *pResult = 0;
        return TRUE;
    case EM_SCROLLCARET:
        if (plain)
            plain->ensureCursorVisible();
        *pResult = TRUE;
        return TRUE;
    case EM_LINESCROLL:
        if (plain) {
            // The vertical bar of a QPlainTextEdit counts lines, so lParam can be added as it is;
            // the bar itself keeps the sum within its range. A single-line edit has no bars and
            // merely answers TRUE.
            plain->verticalScrollBar()->setValue(plain->verticalScrollBar()->value() + static_cast<int>(lParam));
            plain->horizontalScrollBar()->setValue(plain->horizontalScrollBar()->value() + static_cast<int>(wParam));
        }
        *pResult = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

// Combo boxes

bool IsOwnerDrawCombo(DWORD style)
{
    return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

class ComboWidget : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // The notification goes out before the list opens, so a parent that fills the combo on
    // CBN_DROPDOWN has its rows in place when the list is shown.
    void showPopup() override
    {
        AfxNotifyFromWidget(this, CBN_DROPDOWN);
        QComboBox::showPopup();
    }
    void hidePopup() override
    {
        // The reverse of showPopup: the list is closed first, and the parent is told afterwards.
        QComboBox::hidePopup();
        AfxNotifyFromWidget(this, CBN_CLOSEUP);
    }

    // Set once by MakeCombo from the creation style, together with the delegate that draws the
    // rows.
    bool m_ownerDraw = false;

protected:
    // An owner-drawn list shows its selection field through DrawItem (item -1 when nothing
    // is selected); an editable one keeps its edit field.
    void paintEvent(QPaintEvent* event) override
    {
        CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(this));
        if (!m_ownerDraw || isEditable() || !pWnd) {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // The style is to draw the frame and the arrow alone. Text and icon are taken out, because
        // the edit field is covered by the parent's or the control's own drawing.
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        const int current = currentIndex();
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(pWnd->GetDlgCtrlID());
        // With nothing selected the index is -1, which as a UINT is 0xFFFFFFFF, the value
        // owner-draw handlers test for. The item data is 0 then, as there is no row to read it
        // from.
        dis.itemID = static_cast<UINT>(current);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState =
            ODS_COMBOBOXEDIT | (hasFocus() ? ODS_SELECTED | ODS_FOCUS : 0) | (isEnabled() ? 0 : ODS_DISABLED);
        dis.hwndItem = pWnd->GetSafeHwnd();
        dis.itemData = current >= 0 ? itemData(current, kDataRole).value<qulonglong>() : 0;
        painter.drawImage(field.topLeft(), DrawItemImage(pWnd, dis, field.size(), palette().color(QPalette::Base)));
    }
};

// The rows of an owner-drawn list: measured with WM_MEASUREITEM and drawn with WM_DRAWITEM.
class OwnerDrawComboDelegate : public QStyledItemDelegate
{
public:
    explicit OwnerDrawComboDelegate(ComboWidget* combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    // The window is looked up at each call and not kept. Without one the row is drawn as Qt would
    // draw it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(m_combo));
        if (!pWnd) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(pWnd->GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(index.row());
        dis.itemAction = ODA_DRAWENTIRE;
        // Qt tells whether a row is enabled while Windows tells whether it is disabled, so the
        // last test is the other way round.
        dis.itemState = ((option.state & QStyle::State_Selected) ? ODS_SELECTED : 0) |
                        ((option.state & QStyle::State_HasFocus) ? ODS_FOCUS : 0) |
                        ((option.state & QStyle::State_Enabled) ? 0 : ODS_DISABLED);
        dis.hwndItem = pWnd->GetSafeHwnd();
        dis.itemData = m_combo->itemData(index.row(), kDataRole).value<qulonglong>();
        // The image has the size of the row and was drawn from 0,0, so moving it to the corner of
        // the row is all that is left to do.
        painter->drawImage(option.rect.topLeft(),
                           DrawItemImage(pWnd, dis, option.rect.size(), option.palette.color(QPalette::Base)));
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize natural = QStyledItemDelegate::sizeHint(option, index);
        CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(m_combo));
        if (!pWnd)
            return natural;
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = static_cast<UINT>(pWnd->GetDlgCtrlID());
        mis.itemID = static_cast<UINT>(index.row());
        // Width and height hold usable values before the question is asked. A handler that sets
        // the height alone, or does not answer, leaves Qt's natural height and the width of the
        // combo in force.
        mis.itemWidth = static_cast<UINT>(m_combo->width());
        mis.itemHeight = static_cast<UINT>(natural.height());
        mis.itemData = m_combo->itemData(index.row(), kDataRole).value<qulonglong>();
        SendOwnerDraw(pWnd, WM_MEASUREITEM, &mis);
        return QSize(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight));
    }

private:
    // Also the delegate's parent, so the delegate is deleted with the combo.
    ComboWidget* m_combo;
};

// Where a text goes in a sorted list: after the texts that sort before or equal to it,
// without regard to case, as Windows sorts.
template <typename CompareAt>
int SortedPosition(int count, const QString& text, CompareAt textAt)
{
    // A binary search that needs the texts to be in this same order already; rows put in at a
    // fixed position can break that. For "BANANA" among "Apple", "banana", "Cherry" the middle is
    // equal, so lo becomes 2, "Cherry" sorts later, and the result is 2, behind the equal text.
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (QString::compare(textAt(mid), text, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

QWidget* MakeCombo(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    DWORD style = static_cast<DWORD>(cs.style);
    auto* combo = new ComboWidget(parent);
    // The two lowest bits hold the kind of combo box. Simple and drop-down ones have an edit
    // field, the drop-down list has none.
    DWORD type = style & 0x0003u;
    combo->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
    // Keeps Qt from adding what the user typed as a new row on Return. Rows come from messages
    // alone.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // The style is needed again long after the creation, when CB_ADDSTRING has to choose between
    // the sorted place and the end.
    combo->setProperty(kSortProperty, (style & CBS_SORT) != 0);
    combo->setMaxVisibleItems(30);
    // Windows completes nothing by itself; a control that wants it does it (CBN_EDITUPDATE).
    if (combo->isEditable())
        combo->setCompleter(nullptr);
    if (IsOwnerDrawCombo(style)) {
        combo->m_ownerDraw = true;
        combo->setItemDelegate(new OwnerDrawComboDelegate(combo));
    }
    // activated comes when the user picks a row, also the one already chosen, and not when the
    // program sets the index. Using currentIndexChanged instead would report the program's own
    // changes.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo,
                     [combo](int) { AfxNotifyFromWidget(combo, CBN_SELCHANGE); });
    // A combo without an edit field returns null here, so the limit and the edit notifications do
    // not apply to it.
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->setText(AfxToQString(cs.lpszName));
        // Its handler is connected ahead of the one below, so typing beyond the limit is already
        // taken back when the parent reads the text on CBN_EDITUPDATE.
        LimitTyping(edit);
        // The update comes before the change, as the edit shows the text the user typed.
        QObject::connect(edit, &QLineEdit::textEdited, combo, [combo](const QString&) {
            AfxNotifyFromWidget(combo, CBN_EDITUPDATE);
            AfxNotifyFromWidget(combo, CBN_EDITCHANGE);
        });
    }
    WatchEvents(combo, combo, CBN_SETFOCUS, CBN_KILLFOCUS);
    return combo;
}

// Starts behind the given row, wraps round and comes to that row last: with 4 rows and startAfter
// 2 the order is 3, 0, 1, 2. A negative or too large start begins at row 0. Case does not matter,
// and without exact a text that begins like the searched one is enough.
int FindInCombo(QComboBox* combo, int startAfter, const QString& text, bool exact)
{
    int count = combo->count();
    if (count == 0)
        return CB_ERR;
    int first = startAfter < 0 || startAfter >= count ? 0 : startAfter + 1;
    for (int k = 0; k < count; ++k) {
        int i = (first + k) % count;
        QString item = combo->itemText(i);
        bool match =
            exact ? QString::compare(item, text, Qt::CaseInsensitive) == 0 : item.startsWith(text, Qt::CaseInsensitive);
        if (match)
            return i;
    }
    return CB_ERR;
}

// Handles editable combos and plain drop-down lists alike, so lineEdit() has to be tested before
// use. Changes to the rows and the selection are mostly made with the signals of the combo
// blocked, so nothing connected to it reacts to them.
BOOL ComboProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* combo = qobject_cast<QComboBox*>(w);
    if (!combo)
        return FALSE;
    // Many messages carry a row in wParam. The cast through LONG keeps -1 negative; for messages
    // that use wParam otherwise the value is not used.
    int index = static_cast<int>(static_cast<LONG>(wParam));
    auto valid = [combo](int i) { return i >= 0 && i < combo->count(); };
    switch (message) {
    case WM_SETTEXT: {
        QString t = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        if (combo->isEditable()) {
            // The selection is dropped before the text is set, since changing the index also
            // rewrites the edit field.
            combo->setCurrentIndex(-1);
            combo->lineEdit()->setText(t);
            *pResult = TRUE;
        } else {
            // MatchFixedString compares whole texts without regard to case. A text that is not in
            // the list gives -1, which clears the selection and is answered with CB_ERR.
            int found = combo->findText(t, Qt::MatchFixedString);
            combo->setCurrentIndex(found);
            *pResult = found >= 0 ? TRUE : CB_ERR;
        }
        return TRUE;
    }
    case WM_GETTEXT:
        *pResult = ReplyText(combo->currentText(), wParam, lParam);
        return TRUE;
    case WM_GETTEXTLENGTH:
        *pResult = combo->currentText().size();
        return TRUE;
    case CB_GETCOUNT:
        *pResult = combo->count();
        return TRUE;
    case CB_GETCURSEL:
        *pResult = combo->currentIndex() >= 0 ? combo->currentIndex() : CB_ERR;
        return TRUE;
    case CB_SETCURSEL: {
        QSignalBlocker block(combo);
        // A row that does not exist clears the selection. Asking for -1 does so on purpose, and
        // the answer is CB_ERR as well.
        combo->setCurrentIndex(valid(index) ? index : -1);
        if (!valid(index) && combo->lineEdit())
            combo->lineEdit()->clear();
        *pResult = valid(index) ? index : CB_ERR;
        return TRUE;
    }
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        QString t = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        // A position past the end is refused; -1 is the end.
        if (message == CB_INSERTSTRING && (index < -1 || index > combo->count())) {
            *pResult = CB_ERR;
            return TRUE;
        }
        QSignalBlocker block(combo);
        int at;
        // The sort style applies to CB_ADDSTRING; CB_INSERTSTRING puts the row where it is told,
        // even in a sorted combo.
        if (message == CB_ADDSTRING && combo->property(kSortProperty).toBool())
            at = SortedPosition(combo->count(), t, [combo](int i) { return combo->itemText(i); });
        else if (message == CB_ADDSTRING || index < 0 || index > combo->count())
            at = combo->count();
        else
            at = index;
        // Text and selection are noted before the insertion, because Qt selects the first row that
        // enters an empty combo and writes it into the edit field.
        QString keep = combo->isEditable() ? combo->lineEdit()->text() : QString();
        int current = combo->currentIndex();
        combo->insertItem(at, t);
        // Rows start with 0 as their data, so reading it before it was set gives a defined value.
        combo->setItemData(at, QVariant::fromValue<qulonglong>(0), kDataRole);
        // Adding a row selects nothing, as in Windows.
        combo->setCurrentIndex(current >= at && current >= 0 ? current + 1 : current);
        // Puts back what the user had typed when no row was selected.
        if (combo->isEditable() && current < 0)
            combo->lineEdit()->setText(keep);
        *pResult = at;
        return TRUE;
    }
    case CB_DELETESTRING:
        if (!valid(index)) {
            *pResult = CB_ERR;
            return TRUE;
        }
        {
            QSignalBlocker block(combo);
            combo->removeItem(index);
        }
        *pResult = combo->count();
        return TRUE;
    case CB_RESETCONTENT: {
        QSignalBlocker block(combo);
        combo->clear();
        if (combo->lineEdit())
            combo->lineEdit()->clear();
        *pResult = CB_OKAY;
        return TRUE;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        // CB_SELECTSTRING searches by the beginning of the text, as CB_FINDSTRING does. The
        // selection changes just when something was found.
        int found =
            FindInCombo(combo, index, AfxToQString(reinterpret_cast<LPCTSTR>(lParam)), message == CB_FINDSTRINGEXACT);
        if (message == CB_SELECTSTRING && found != CB_ERR) {
            QSignalBlocker block(combo);
            combo->setCurrentIndex(found);
        }
        *pResult = found;
        return TRUE;
    }
    case CB_GETLBTEXT: {
        if (!valid(index) || !lParam) {
            *pResult = CB_ERR;
            return TRUE;
        }
        // The message carries no buffer size. The caller must have room for the text and its zero,
        // which is the answer of CB_GETLBTEXTLEN plus one.
        QString t = combo->itemText(index);
        *pResult = AfxCopyText(t, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(t.size()) + 1);
        return TRUE;
    }
    case CB_GETLBTEXTLEN:
        *pResult = valid(index) ? combo->itemText(index).size() : CB_ERR;
        return TRUE;
    case CB_GETITEMDATA:
        *pResult = valid(index) ? static_cast<LRESULT>(combo->itemData(index, kDataRole).value<qulonglong>()) : CB_ERR;
        return TRUE;
    case CB_SETITEMDATA:
        if (!valid(index)) {
            *pResult = CB_ERR;
            return TRUE;
        }
        combo->setItemData(index, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)), kDataRole);
        *pResult = CB_OKAY;
        return TRUE;
    case CB_SETDROPPEDWIDTH: {
        // The list is never narrower than the combo: 80 asked for on a combo 120 wide gives 120.
        // The result is the width in force, not the one asked for.
        int width = std::max(static_cast<int>(wParam), combo->width());
        combo->view()->setMinimumWidth(width);
        *pResult = width;
        return TRUE;
    }
    case CB_GETDROPPEDWIDTH:
        *pResult = std::max(combo->view()->minimumWidth(), combo->width());
        return TRUE;
    case CB_GETDROPPEDSTATE:
        *pResult = combo->view()->isVisible();
        return TRUE;
    case CB_SHOWDROPDOWN:
        // Goes through the overridden popup functions, so opening the list from the program also
        // sends CBN_DROPDOWN.
        if (wParam)
            combo->showPopup();
        else
            combo->hidePopup();
        *pResult = TRUE;
        return TRUE;
    case CB_LIMITTEXT:
        // The limit is stored on the inner edit, where LimitTyping looks for it. A combo without
        // an edit field accepts the message and does nothing.
        if (combo->lineEdit())
            combo->lineEdit()->setProperty(kLimitProperty,
                                           wParam == 0 ? 32767 : static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)));
        *pResult = TRUE;
        return TRUE;
    case CB_GETEDITSEL: {
        int start = 0, end = 0;
        if (combo->lineEdit())
            GetSelection(combo->lineEdit(), start, end);
        *pResult = MAKELONG(start, end);
        return TRUE;
    }
    case CB_SETEDITSEL:
        if (!combo->lineEdit()) {
            *pResult = CB_ERR;
            return TRUE;
        }
        // Both positions share lParam, 16 bits each. The cast to short turns 0xFFFF into -1, which
        // SelectRange takes as the end of the text, or as no selection when it is the start.
        SelectRange(combo->lineEdit(), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        *pResult = TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

// List boxes

class ListBoxWidget : public QListWidget
{
public:
    using QListWidget::QListWidget;
    // Above zero while a message is being carried out on the list. Selection changes made in that
    // time are the program's own and are not reported.
    int m_programmatic = 0;

protected:
    // A single-selection list box selects the row its caret lands on, also when the caret
    // does not move (Home on the first row of a list without selection), as the user expects
    // from the keyboard.
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        // Qt moves the caret first; what follows just fills in a selection that Qt left out.
        QListWidget::keyPressEvent(pEvent);
        static const int kMoves[] = {Qt::Key_Home, Qt::Key_End,    Qt::Key_Up,
                                     Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        if (selectionMode() != QAbstractItemView::SingleSelection ||
            std::find(std::begin(kMoves), std::end(kMoves), pEvent->key()) == std::end(kMoves))
            return;
        QListWidgetItem* pCurrent = currentItem();
        // With no current row End and Page Down go to the last row, the other keys to the first.
        if (!pCurrent && count() > 0)
            setCurrentRow(pEvent->key() == Qt::Key_End || pEvent->key() == Qt::Key_PageDown ? count() - 1 : 0);
        pCurrent = currentItem();
        if (pCurrent && !pCurrent->isSelected())
            pCurrent->setSelected(true);
    }
};

QWidget* MakeListBox(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    DWORD style = static_cast<DWORD>(cs.style);
    auto* list = new ListBoxWidget(parent);
    // Both styles are kept as properties: the sort order is needed for later insertions, the
    // notify flag for later selection changes.
    list->setProperty(kSortProperty, (style & LBS_SORT) != 0);
    list->setProperty(kNotifyProperty, (style & LBS_NOTIFY) != 0);
    // The tests run from the strongest style to the weakest, so LBS_NOSEL wins over the others and
    // LBS_EXTENDEDSEL over LBS_MULTIPLESEL.
    if (style & LBS_NOSEL)
        list->setSelectionMode(QAbstractItemView::NoSelection);
    else if (style & LBS_EXTENDEDSEL)
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL)
        list->setSelectionMode(QAbstractItemView::MultiSelection);
    else
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
        if (!list->m_programmatic && list->property(kNotifyProperty).toBool())
            AfxNotifyFromWidget(list, LBN_SELCHANGE);
    });
    // Mouse events of a Qt list arrive at its viewport, so double clicks need a filter there. Its
    // focus codes are 0, because the filter on the list itself reports the focus and it would be
    // told twice.
    if (style & LBS_NOTIFY)
        WatchEvents(list, list->viewport(), 0, 0, LBN_DBLCLK);
    WatchEvents(list, list, LBN_SETFOCUS, LBN_KILLFOCUS);
    return list;
}

// Marks the time in which the program works on the list. It counts instead of setting a flag, so
// that a message handled inside another does not end the quiet time of the outer one.
struct Programmatic
{
    explicit Programmatic(ListBoxWidget* l) : list(l) { ++list->m_programmatic; }
    ~Programmatic() { --list->m_programmatic; }
    ListBoxWidget* list;
};

bool SingleSelection(QListWidget* list)
{
    return list->selectionMode() == QAbstractItemView::SingleSelection;
}

BOOL ListBoxProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // ListBoxWidget has no Q_OBJECT macro of its own, so dynamic_cast is needed to tell it from
    // other QListWidgets.
    auto* list = dynamic_cast<ListBoxWidget*>(w);
    if (!list)
        return FALSE;
    int index = static_cast<int>(static_cast<LONG>(wParam));
    auto valid = [list](int i) { return i >= 0 && i < list->count(); };
    // Lives until the function returns, whichever case is taken. Without it a selection set by
    // message would come back to the parent as LBN_SELCHANGE.
    Programmatic quiet(list);
    switch (message) {
    case LB_GETCOUNT:
        *pResult = list->count();
        return TRUE;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        QString t = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        int at;
        if (message == LB_ADDSTRING && list->property(kSortProperty).toBool())
            at = SortedPosition(list->count(), t, [list](int i) { return list->item(i)->text(); });
        else if (message == LB_ADDSTRING || index < 0 || index > list->count())
            at = list->count();
        else
            at = index;
        // The item is made without a list as parent. With one it would be appended at once, and
        // insertItem could not put it in its place. The list owns it after insertItem.
        auto* item = new QListWidgetItem(t);
        item->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
        list->insertItem(at, item);
        *pResult = at;
        return TRUE;
    }
    case LB_DELETESTRING:
        if (!valid(index)) {
            *pResult = LB_ERR;
            return TRUE;
        }
        // takeItem hands the item back to the caller, so it has to be deleted here.
        delete list->takeItem(index);
        *pResult = list->count();
        return TRUE;
    case LB_RESETCONTENT:
        list->clear();
        *pResult = 0;
        return TRUE;
    case LB_GETCURSEL:
        if (SingleSelection(list)) {
            // Qt can have a current row that is not selected, so a single-selection list is asked
            // for its selection. The other modes answer with the caret row, selected or not.
            QList<QListWidgetItem*> selected = list->selectedItems();
            *pResult = selected.isEmpty() ? LB_ERR : list->row(selected.front());
        } else {
            *pResult = list->currentRow() >= 0 ? list->currentRow() : LB_ERR;
        }
        return TRUE;
    case LB_SETCURSEL:
        if (!SingleSelection(list)) {
            *pResult = LB_ERR;
            return TRUE;
        }
        // Cleared first, so that an index of -1 leaves the list without a selection; the answer to
        // that is LB_ERR.
        list->clearSelection();
        if (valid(index)) {
            list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
            list->scrollToItem(list->item(index));
        }
        *pResult = valid(index) ? index : LB_ERR;
        return TRUE;
    case LB_GETSEL:
        *pResult = valid(index) ? (list->item(index)->isSelected() ? 1 : 0) : LB_ERR;
        return TRUE;
    case LB_SETSEL: {
        if (SingleSelection(list)) {
            *pResult = LB_ERR;
            return TRUE;
        }
        // Here the row is in lParam, and wParam says whether to select or deselect. A row of -1
        // means the whole list.
        int target = static_cast<int>(lParam);
        if (target == -1) {
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(wParam != 0);
        } else if (valid(target)) {
            list->item(target)->setSelected(wParam != 0);
        } else {
            *pResult = LB_ERR;
            return TRUE;
        }
        *pResult = 0;
        return TRUE;
    }
    case LB_GETSELCOUNT:
        *pResult = SingleSelection(list) ? LB_ERR : static_cast<LRESULT>(list->selectedItems().size());
        return TRUE;
    case LB_GETSELITEMS: {
        if (SingleSelection(list)) {
            *pResult = LB_ERR;
            return TRUE;
        }
        int* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // wParam is the room in the caller's array, counted in integers. With rows 1, 4 and 6
        // selected and room for 2 it writes 1 and 4 and returns 2.
        for (int i = 0; i < list->count() && n < index; ++i) {
            if (list->item(i)->isSelected())
                out[n++] = i;
        }
        *pResult = n;
        return TRUE;
    }
    case LB_GETTEXT: {
        if (!valid(index) || !lParam) {
            *pResult = LB_ERR;
            return TRUE;
        }
        // As with the combo box, the caller must have room for the length from LB_GETTEXTLEN plus
        // the zero.
        QString t = list->item(index)->text();
        *pResult = AfxCopyText(t, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(t.size()) + 1);
        return TRUE;
    }
    case LB_GETTEXTLEN:
        *pResult = valid(index) ? list->item(index)->text().size() : LB_ERR;
        return TRUE;
    case LB_GETITEMDATA:
        *pResult = valid(index) ? static_cast<LRESULT>(list->item(index)->data(kDataRole).value<qulonglong>()) : LB_ERR;
        return TRUE;
    case LB_SETITEMDATA:
        if (!valid(index)) {
            *pResult = LB_ERR;
            return TRUE;
        }
        list->item(index)->setData(kDataRole, QVariant::fromValue<qulonglong>(static_cast<qulonglong>(lParam)));
        *pResult = 0;
        return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        QString text = AfxToQString(reinterpret_cast<LPCTSTR>(lParam));
        int count = list->count();
        int found = LB_ERR;
        // Searches in the same order as FindInCombo: from the row after the given one, round the
        // end, with the given row last.
        int first = index < 0 || index >= count ? 0 : index + 1;
        for (int k = 0; k < count && found == LB_ERR; ++k) {
            int i = (first + k) % count;
            QString item = list->item(i)->text();
            if (message == LB_FINDSTRINGEXACT ? QString::compare(item, text, Qt::CaseInsensitive) == 0
                                              : item.startsWith(text, Qt::CaseInsensitive))
                found = i;
        }
        // In lists with multiple selection the row is just reported and the selection stays as it
        // is.
        if (message == LB_SELECTSTRING && found != LB_ERR && SingleSelection(list))
            list->setCurrentRow(found, QItemSelectionModel::ClearAndSelect);
        *pResult = found;
        return TRUE;
    }
    case LB_GETTOPINDEX: {
        // Takes the item just inside the top left corner of the viewport. An empty list has none
        // there and answers 0.
        QListWidgetItem* top = list->itemAt(1, 1);
        *pResult = top ? list->row(top) : 0;
        return TRUE;
    }
    case LB_SETTOPINDEX:
        if (!valid(index)) {
            *pResult = LB_ERR;
            return TRUE;
        }
        list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
        *pResult = 0;
        return TRUE;
    default:
        return FALSE;
    }
}

// Progress bars

QWidget* MakeProgress(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    // Range 0 to 100 and a step of 10 are the starting values of the Windows control, for programs
    // that never set them.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setProperty(kStepProperty, 10);
    if (cs.style & PBS_VERTICAL)
        bar->setOrientation(Qt::Vertical);
    return bar;
}

COLORREF SwapColor(QProgressBar* bar, QPalette::ColorRole role, const char* property, COLORREF color)
{
    // The colour is remembered as a property, so the message can return the previous one. A colour
    // that was never set is reported as CLR_DEFAULT, and passing that back in restores the style's
    // own colour.
    QVariant old = bar->property(property);
    COLORREF previous = old.isValid() ? static_cast<COLORREF>(old.toUInt()) : CLR_DEFAULT;
    QPalette palette = bar->palette();
    if (color == CLR_DEFAULT)
        palette.setColor(role, bar->style()->standardPalette().color(role));
    else
        palette.setColor(role, AfxColorFromRef(color));
    bar->setPalette(palette);
    bar->setProperty(property, static_cast<uint>(color));
    return previous;
}

BOOL ProgressProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* bar = qobject_cast<QProgressBar*>(w);
    if (!bar)
        return FALSE;
    // Returns the old position, as the messages that move the bar require. A QProgressBar that was
    // reset holds a value below its minimum, which is reported as the minimum.
    auto setPos = [bar](int pos) {
        int previous = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
        // The bar paints itself at once when its value changes; only itself.
        AfxPaintNowScope scope(bar);
        // QProgressBar ignores values outside its range, so they are cut to it: 120 in a range of
        // 0 to 100 fills the bar. The inner max keeps the bounds in the order std::clamp needs.
        bar->setValue(std::clamp(pos, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
        return previous;
    };
    switch (message) {
    case PBM_SETRANGE: {
        LRESULT previous = MAKELONG(bar->minimum(), bar->maximum());
        // Both ends share lParam as signed 16-bit numbers, so a negative minimum is possible.
        bar->setRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        *pResult = previous;
        return TRUE;
    }
    case PBM_SETRANGE32: {
        LRESULT previous = MAKELONG(bar->minimum(), bar->maximum());
        // The new range takes full integers, but the previous one is still returned in 16 bits per
        // end. PBM_GETRANGE gives the ends whole.
        bar->setRange(static_cast<int>(static_cast<LONG>(wParam)), static_cast<int>(lParam));
        *pResult = previous;
        return TRUE;
    }
    case PBM_GETRANGE:
        if (lParam) {
            // The pointer is optional and refers to two integers, the lower end first. wParam
            // chooses which end is the result.
            auto* range = reinterpret_cast<int*>(lParam);
            range[0] = bar->minimum();
            range[1] = bar->maximum();
        }
        *pResult = wParam ? bar->minimum() : bar->maximum();
        return TRUE;
    case PBM_SETPOS:
        *pResult = setPos(static_cast<int>(static_cast<LONG>(wParam)));
        return TRUE;
    case PBM_GETPOS:
        *pResult = std::max(bar->value(), bar->minimum());
        return TRUE;
    case PBM_DELTAPOS:
        *pResult = setPos(std::max(bar->value(), bar->minimum()) + static_cast<int>(static_cast<LONG>(wParam)));
        return TRUE;
    case PBM_SETSTEP: {
        *pResult = bar->property(kStepProperty).toInt();
        bar->setProperty(kStepProperty, static_cast<int>(static_cast<LONG>(wParam)));
        return TRUE;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the beginning, as the common control does.
        int current = std::max(bar->value(), bar->minimum());
        int next = current + bar->property(kStepProperty).toInt();
        if (next > bar->maximum())
            next = bar->minimum() + (next - bar->maximum());
        if (next < bar->minimum())
            next = bar->maximum() - (bar->minimum() - next);
        *pResult = setPos(next);
        return TRUE;
    }
    case PBM_SETBARCOLOR:
        *pResult = SwapColor(bar, QPalette::Highlight, "afxBarColor", static_cast<COLORREF>(lParam));
        return TRUE;
    case CCM_SETBKCOLOR:
        *pResult = SwapColor(bar, QPalette::Base, "afxBkColor", static_cast<COLORREF>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Date and time pickers

QWidget* MakeDateTime(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    DWORD style = static_cast<DWORD>(cs.style);
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    // DTS_TIMEFORMAT includes the bit of DTS_UPDOWN, so the whole value has to be compared. A test
    // for any common bit would take a date picker with arrows for a time picker.
    bool timeOnly = (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    // The calendar is for picking dates with a drop-down; time pickers and those with arrows do
    // without it.
    picker->setCalendarPopup(!(style & DTS_UPDOWN) && !timeOnly);
    picker->setDisplayFormat(timeOnly                       ? QLocale().timeFormat(QLocale::ShortFormat)
                             : (style & DTS_LONGDATEFORMAT) ? QLocale().dateFormat(QLocale::LongFormat)
                                                            : QLocale().dateFormat(QLocale::ShortFormat));
    // Passes changes of the value on to the parent as DTN_DATETIMECHANGE. DTM_SETSYSTEMTIME blocks
    // this signal, so a value set by that message is not reported.
    QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, picker, [picker](const QDateTime&) {
        if (CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(picker))) {
            NMHDR hdr{};
            hdr.code = DTN_DATETIMECHANGE;
            AfxSendNotify(pWnd, &hdr);
        }
    });
    return picker;
}

BOOL DateTimeProc(QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* picker = qobject_cast<QDateTimeEdit*>(w);
    if (!picker)
        return FALSE;
    switch (message) {
    case DTM_GETSYSTEMTIME: {
        auto* st = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!st) {
            *pResult = GDT_ERROR;
            return TRUE;
        }
        QDateTime dt = picker->dateTime();
        *st = SYSTEMTIME{};
        st->wYear = static_cast<WORD>(dt.date().year());
        st->wMonth = static_cast<WORD>(dt.date().month());
        // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME Sunday as 0 to Saturday as 6. The
        // remainder turns 7 into 0 and leaves the others.
        st->wDayOfWeek = static_cast<WORD>(dt.date().dayOfWeek() % 7);
        st->wDay = static_cast<WORD>(dt.date().day());
        st->wHour = static_cast<WORD>(dt.time().hour());
        st->wMinute = static_cast<WORD>(dt.time().minute());
        st->wSecond = static_cast<WORD>(dt.time().second());
        *pResult = GDT_VALID;
        return TRUE;
    }
    case DTM_SETSYSTEMTIME: {
        if (wParam == GDT_NONE) {
            *pResult = TRUE;
            return TRUE;
        }
        auto* st = reinterpret_cast<const SYSTEMTIME*>(lParam);
        // Without a structure the zeros make an invalid date, and the check below refuses it like
        // a wrong date from the caller, such as a 30 February. The picker then keeps its value.
        QDateTime dt(QDate(st ? st->wYear : 0, st ? st->wMonth : 0, st ? st->wDay : 0),
                     QTime(st ? st->wHour : 0, st ? st->wMinute : 0, st ? st->wSecond : 0));
        if (!st || !dt.isValid()) {
            *pResult = FALSE;
            return TRUE;
        }
        QSignalBlocker block(picker);
        picker->setDateTime(dt);
        *pResult = TRUE;
        return TRUE;
    }
    case DTM_SETFORMATW:
        if (lParam)
            picker->setDisplayFormat(AfxToQString(reinterpret_cast<LPCTSTR>(lParam)));
        *pResult = TRUE;
        return TRUE;
    case WM_GETTEXT:
        *pResult = ReplyText(picker->text(), wParam, lParam);
        return TRUE;
    case WM_GETTEXTLENGTH:
        *pResult = picker->text().size();
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// Ties the Windows class names to the functions that build the widgets; messages for them go to
// AfxControlClassProc. It may be called repeatedly and from several threads, since call_once
// registers the classes a single time and lets other callers wait until that is done.
void AfxRegisterControlClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        AfxRegisterWidgetClass(u"Button", &MakeButton, &AfxControlClassProc);
        AfxRegisterWidgetClass(u"Static", &MakeStatic, &AfxControlClassProc);
        AfxRegisterWidgetClass(u"Edit", &MakeEdit, &AfxControlClassProc);
        AfxRegisterWidgetClass(u"ComboBox", &MakeCombo, &AfxControlClassProc);
        AfxRegisterWidgetClass(u"ListBox", &MakeListBox, &AfxControlClassProc);
        AfxRegisterWidgetClass(u"msctls_progress32", &MakeProgress, &AfxControlClassProc);
        AfxRegisterWidgetClass(u"SysDateTimePick32", &MakeDateTime, &AfxControlClassProc);
        AfxRegisterMoreControlClasses();
        AfxRegisterTreeClass();
        AfxRegisterSliderClass();
    });
}

// Makes the window object for a control of a dialog template from its class name, without regard
// to case. Names not listed here go to the two other factories, and what they do not know becomes
// a plain CWnd, so the result is never null. A class added to the registration above also needs an
// entry here or in those factories to get its own type.
CWnd* AfxNewTemplateControl(LPCTSTR lpszClassName)
{
    CString name(lpszClassName);
    if (name.CompareNoCase(u"Button") == 0)
        return new AfxTemplateControlOf<CButton>;
    if (name.CompareNoCase(u"Static") == 0)
        return new AfxTemplateControlOf<CStatic>;
    if (name.CompareNoCase(u"Edit") == 0)
        return new AfxTemplateControlOf<CEdit>;
    if (name.CompareNoCase(u"ComboBox") == 0)
        return new AfxTemplateControlOf<CComboBox>;
    if (name.CompareNoCase(u"ListBox") == 0)
        return new AfxTemplateControlOf<CListBox>;
    if (name.CompareNoCase(u"msctls_progress32") == 0)
        return new AfxTemplateControlOf<CProgressCtrl>;
    if (name.CompareNoCase(u"SysDateTimePick32") == 0)
        return new AfxTemplateControlOf<CDateTimeCtrl>;
    if (name.CompareNoCase(u"SysTreeView32") == 0)
        return new AfxTemplateControlOf<CTreeCtrl>;
    if (CWnd* pMore = AfxNewMoreTemplateControl(lpszClassName))
        return pMore;
    if (CWnd* pSlider = AfxNewSliderTemplateControl(lpszClassName))
        return pSlider;
    return new AfxTemplateControlOf<CWnd>;
}

// Fits AfxControlWindowProc to the form that the class registration expects: the result is
// returned and the handled flag goes through a pointer, which may be null. A message that is not
// handled gives 0.
LRESULT AfxControlClassProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL* pbHandled)
{
    LRESULT result = 0;
    BOOL handled = AfxControlWindowProc(pWnd, message, wParam, lParam, &result);
    if (pbHandled)
        *pbHandled = handled;
    return result;
}

// The chain stops at the first function that returns TRUE. Those in this file check the type of
// the widget first and leave pResult alone when they return FALSE, so a later one starts with it
// untouched. pResult must not be null, as they write to it without a test. A window without a
// widget handles nothing.
BOOL AfxControlWindowProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    QWidget* w = AfxGetWidget(pWnd);
    if (!w)
        return FALSE;
    return ButtonProc(pWnd, w, message, wParam, lParam, pResult) ||
           StaticProc(pWnd, w, message, wParam, lParam, pResult) || EditProc(w, message, wParam, lParam, pResult) ||
           ComboProc(w, message, wParam, lParam, pResult) || ListBoxProc(w, message, wParam, lParam, pResult) ||
           ProgressProc(w, message, wParam, lParam, pResult) || DateTimeProc(w, message, wParam, lParam, pResult) ||
           AfxMoreControlWindowProc(pWnd, w, message, wParam, lParam, pResult) ||
           AfxTreeControlWindowProc(pWnd, w, message, wParam, lParam, pResult) ||
           AfxSliderControlWindowProc(pWnd, w, message, wParam, lParam, pResult);
}
