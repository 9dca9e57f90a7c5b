// Dialog units and their conversion with the dialog font's metrics.
#include "afx/AfxDialogPrivate.h"

#include "win/WinSystem.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

namespace {

// Asking the font configuration for a family and measuring a font's letters cost more than
// making the few controls of a small form; every document window makes several forms. What
// they answered holds until the fonts that the program may use change.
struct FontAnswers
{
    QHash<QString, bool> families;
    QHash<QString, AfxDialogBaseUnits> units;
};

FontAnswers& Answers()
{
    static FontAnswers* pAnswers = [] {
        auto* p = new FontAnswers;
        if (auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(pApp, &QGuiApplication::fontDatabaseChanged, pApp, [p] { *p = FontAnswers(); });
        return p;
    }();
    return *pAnswers;
}

bool HasFamily(const QString& face)
{
    QHash<QString, bool>& families = Answers().families;
    const auto it = families.constFind(face);
    if (it != families.cend())
        return *it;
    const bool bHas = QFontDatabase::hasFamily(face);
    families.insert(face, bHas);
    return bHas;
}

} // namespace

QFont AfxDialogTemplateFont(LPCTSTR lpszFaceName, int nPointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (lpszFaceName && *lpszFaceName) {
        QString face = QString::fromUtf16(lpszFaceName);
        if (HasFamily(face))
            font.setFamily(face);
    }
    if (nPointSize > 0)
        font.setPointSize(nPointSize);
    return font;
}

AfxDialogBaseUnits AfxGetDialogBaseUnits(const QFont& font)
{
    QHash<QString, AfxDialogBaseUnits>& units = Answers().units;
    const QScreen* pScreen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    const QString key = font.key() + QLatin1Char('@') + QString::number(pScreen ? pScreen->logicalDotsPerInchY() : 0);
    const auto it = units.constFind(key);
    if (it != units.cend())
        return *it;
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounded average of the 52 letters, as the dialog manager takes it.
    const AfxDialogBaseUnits measured{(width / 26 + 1) / 2, metrics.height()};
    units.insert(key, measured);
    return measured;
}

AfxDialogBaseUnits AfxGetDialogBaseUnits(LPCTSTR lpszFaceName, int nPointSize)
{
    return AfxGetDialogBaseUnits(AfxDialogTemplateFont(lpszFaceName, nPointSize));
}

void AfxMapDialogRect(const AfxDialogBaseUnits& units, LPRECT lpRect)
{
    if (!lpRect)
        return;
    lpRect->left = MulDiv(lpRect->left, units.cx, 4);
    lpRect->right = MulDiv(lpRect->right, units.cx, 4);
    lpRect->top = MulDiv(lpRect->top, units.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, units.cy, 8);
}
