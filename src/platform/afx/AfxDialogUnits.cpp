// Dialog units and their conversion with the dialog font's metrics.
#include "afx/AfxDialogPrivate.h"

#include "win/WinSystem.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

QFont AfxDialogTemplateFont(LPCTSTR lpszFaceName, int nPointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (lpszFaceName && *lpszFaceName) {
        QString face = QString::fromUtf16(lpszFaceName);
        if (QFontDatabase::hasFamily(face))
            font.setFamily(face);
    }
    if (nPointSize > 0)
        font.setPointSize(nPointSize);
    return font;
}

AfxDialogBaseUnits AfxGetDialogBaseUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounded average of the 52 letters, as the dialog manager takes it.
    return {(width / 26 + 1) / 2, metrics.height()};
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
