// The application's widget style.
#include "afx/AfxStyle.h"

#include <QApplication>
#include <QIcon>
#include <QProxyStyle>

#include <map>
#include <utility>

namespace {

// Every MDI child window asks for the title bar's pictures as it is made, and the platform's
// style reads them from their files each time: a cost of every window opened. The pictures
// depend on nothing of the window, only on the writing direction, so they are kept here.
class CApplicationStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap nIcon, const QStyleOption* pOption, const QWidget* pWidget) const override
    {
        if (pOption || !IsTitleBarIcon(nIcon))
            return QProxyStyle::standardIcon(nIcon, pOption, pWidget);
        const auto key = std::make_pair(static_cast<int>(nIcon), QGuiApplication::isRightToLeft());
        auto it = m_icons.find(key);
        if (it == m_icons.end())
            it = m_icons.emplace(key, QProxyStyle::standardIcon(nIcon, nullptr, pWidget)).first;
        return it->second;
    }

    // A new theme brings new pictures.
    void polish(QApplication* pApplication) override
    {
        m_icons.clear();
        QProxyStyle::polish(pApplication);
    }
    using QProxyStyle::polish;

private:
    static bool IsTitleBarIcon(StandardPixmap nIcon)
    {
        switch (nIcon) {
        case SP_TitleBarMenuButton:
        case SP_TitleBarMinButton:
        case SP_TitleBarMaxButton:
        case SP_TitleBarCloseButton:
        case SP_TitleBarNormalButton:
        case SP_TitleBarShadeButton:
        case SP_TitleBarUnshadeButton:
        case SP_TitleBarContextHelpButton:
            return true;
        default:
            return false;
        }
    }

    mutable std::map<std::pair<int, bool>, QIcon> m_icons;
};

} // namespace

QStyle* AfxNewApplicationStyle()
{
    return new CApplicationStyle;
}

void AfxInstallApplicationStyle()
{
    QApplication::setStyle(AfxNewApplicationStyle());
}
