/*
 * Counts paints by filtering the events of the whole application, which must exist before the
 * counter does, for as long as the counter lives.
 */
#include "common/PaintCounter.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

HWND AfxHandleFromWidget(const QWidget* pWidget);

class AfxTestChildPaints::Filter : public QObject
{
public:
    explicit Filter(AfxTestChildPaints& owner) : m_owner(owner) { qApp->installEventFilter(this); }
    ~Filter() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::Paint)
            return false;
        // Climbs from the painted widget, itself included, to the nearest document window, so one
        // paint counts once there and a paint outside them adds nothing.
        for (auto* pWidget = qobject_cast<QWidget*>(pObject); pWidget; pWidget = pWidget->parentWidget())
            if (auto* pSub = qobject_cast<QMdiSubWindow*>(pWidget)) {
                ++m_owner.m_byWindow[AfxHandleFromWidget(pSub)];
                ++m_owner.m_nPaints;
                break;
            }
        return false;
    }

private:
    AfxTestChildPaints& m_owner;
};

AfxTestChildPaints::AfxTestChildPaints() : m_pFilter(std::make_unique<Filter>(*this)) {}

// Defined here because the unique_ptr needs the complete Filter to delete it.
AfxTestChildPaints::~AfxTestChildPaints() = default;

std::vector<HWND> AfxTestChildPaints::Painted() const
{
    std::vector<HWND> windows;
    for (const auto& [hWnd, nPaints] : m_byWindow)
        windows.push_back(hWnd);
    return windows;
}
