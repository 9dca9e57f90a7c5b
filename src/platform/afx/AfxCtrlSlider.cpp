// The track bar control over QSlider.
#include "afx/AfxCtrlSlider.h"

#include "afx/AfxCtrlPrivate.h"

#include <QAbstractSlider>
#include <QSlider>

#include <algorithm>

// Puts a QSlider behind the track bar's messages. CSliderCtrl keeps no range or position of its
// own: its methods send TBM_ messages, AfxSliderControlWindowProc carries them out on the widget,
// and the values live in the QSlider. In the other direction MakeSlider hooks the widget's
// signals, turns the user's actions into TB_ codes and sends them to the parent as scroll
// messages. Range and position changes made by message stay silent, so a parent that sets the
// position while it handles a scroll does not set off another one.
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

namespace {

// Only the two thumb codes carry a position, cut to 16 bits in the high word: dragging to 40 gives
// a wParam of 0x00280005. With the other codes the high word is 0 and the parent has to ask the
// control. Without a parent nothing is sent.
void ReportScroll(QSlider* slider, int nCode)
{
    CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(slider));
    CWnd* pParent = pWnd ? pWnd->GetParent() : nullptr;
    if (!pParent)
        return;
    const UINT message = slider->orientation() == Qt::Vertical ? WM_VSCROLL : WM_HSCROLL;
    const int nPos = (nCode == TB_THUMBTRACK || nCode == TB_THUMBPOSITION) ? slider->sliderPosition() : 0;
    pParent->SendMessage(message, MAKEWPARAM(static_cast<WORD>(nCode), static_cast<WORD>(nPos)),
                         reinterpret_cast<LPARAM>(pWnd->GetSafeHwnd()));
}

// Down means towards the maximum on a track bar, so an added step is TB_LINEDOWN and the minimum
// is TB_TOP. -1 marks an action without a code, which the caller drops.
int TrackBarCode(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return TB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return TB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return TB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return TB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return TB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return TB_BOTTOM;
    case QAbstractSlider::SliderMove:
        return TB_THUMBTRACK;
    default:
        return -1;
    }
}

QWidget* MakeSlider(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    auto* slider = new QSlider((cs.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
    slider->setRange(0, 100);
    slider->setTickInterval(1);
    slider->setTickPosition((cs.style & TBS_AUTOTICKS) ? QSlider::TicksBelow : QSlider::NoTicks);
    // The position has moved when actionTriggered arrives only after the action is applied,
    // so the report waits for valueChanged of the same action.
    QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider](int action) {
        const int nCode = TrackBarCode(action);
        if (nCode < 0)
            return;
        slider->setProperty("afxPendingCode", nCode);
    });
    // A change with no pending code did not follow an action and is not reported. The code is
    // cleared before the parent is called, so a change made inside its handler cannot report it
    // twice. A key or page step ends at once with TB_ENDTRACK; a drag ends in sliderReleased.
    QObject::connect(slider, &QAbstractSlider::valueChanged, slider, [slider](int) {
        const QVariant pending = slider->property("afxPendingCode");
        if (!pending.isValid())
            return;
        slider->setProperty("afxPendingCode", QVariant());
        ReportScroll(slider, pending.toInt());
        if (!slider->isSliderDown())
            ReportScroll(slider, TB_ENDTRACK);
    });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, slider, [slider] {
        ReportScroll(slider, TB_THUMBPOSITION);
        ReportScroll(slider, TB_ENDTRACK);
    });
    return slider;
}

} // namespace

void AfxRegisterSliderClass()
{
    AfxRegisterWidgetClass(u"msctls_trackbar32", &MakeSlider, &AfxControlClassProc);
}

CWnd* AfxNewSliderTemplateControl(LPCTSTR lpszClassName)
{
    if (CString(lpszClassName).CompareNoCase(u"msctls_trackbar32") == 0)
        return new AfxTemplateControlOf<CSliderCtrl>;
    return nullptr;
}

BOOL AfxSliderControlWindowProc(CWnd*, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* slider = qobject_cast<QSlider*>(w);
    if (!slider)
        return FALSE;
    switch (message) {
    case TBM_GETPOS:
        *pResult = slider->value();
        return TRUE;
    case TBM_GETRANGEMIN:
        *pResult = slider->minimum();
        return TRUE;
    case TBM_GETRANGEMAX:
        *pResult = slider->maximum();
        return TRUE;
    case TBM_SETPOS: {
        // QSlider clamps the value, so 150 in a range of 0 to 100 becomes 100; the blocker keeps
        // valueChanged from running.
        QSignalBlocker block(slider);
        slider->setValue(static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    case TBM_SETRANGE: {
        QSignalBlocker block(slider);
        // Both ends come as signed 16-bit words. The casts to short keep an end of -5, packed as
        // 0xFFFB, from turning into 65531.
        slider->setRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        *pResult = 0;
        return TRUE;
    }
    case TBM_SETRANGEMIN: {
        QSignalBlocker block(slider);
        slider->setMinimum(static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    case TBM_SETRANGEMAX: {
        QSignalBlocker block(slider);
        slider->setMaximum(static_cast<int>(lParam));
        *pResult = 0;
        return TRUE;
    }
    case TBM_SETTICFREQ:
        slider->setTickInterval(std::max(1, static_cast<int>(wParam)));
        *pResult = 0;
        return TRUE;
    default:
        (void)wParam;
        return FALSE;
    }
}

CSliderCtrl::CSliderCtrl()
{
    AfxRegisterControlClasses();
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"msctls_trackbar32", nullptr, dwStyle, CRect(rect), pParentWnd, nID);
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    // The new minimum may push the old maximum: going from 0..100 to 200..300, the range passes
    // through 200..200. The position is moved inside silently.
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, bRedraw, nMax);
}

void CSliderCtrl::GetRange(int& nMin, int& nMax) const
{
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMIN));
}

int CSliderCtrl::GetRangeMax() const
{
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETRANGEMAX));
}

void CSliderCtrl::SetPos(int nPos)
{
    SendMessage(TBM_SETPOS, TRUE, nPos);
}

int CSliderCtrl::GetPos() const
{
    return static_cast<int>(const_cast<CSliderCtrl*>(this)->SendMessage(TBM_GETPOS));
}

void CSliderCtrl::SetTicFreq(int nFreq)
{
    SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq));
}

int CSliderCtrl::GetTicFreq() const
{
    // Read from the widget directly, without a message; 0 when there is no slider behind the
    // object.
    const QWidget* w = AfxGetWidget(this);
    const auto* slider = qobject_cast<const QSlider*>(w);
    return slider ? slider->tickInterval() : 0;
}
