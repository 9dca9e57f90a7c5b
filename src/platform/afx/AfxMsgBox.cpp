// Message boxes with the MB_ flags and ID results of Windows.
#include "afx/AfxMsgBox.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndPrivate.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {

constexpr UINT kAppTitleId = 57344;

QString ToQString(const CString& s)
{
    return QString::fromUtf16(s.GetString(), s.GetLength());
}

QMessageBox::Icon IconOf(UINT nType)
{
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

struct ButtonRow
{
    QMessageBox::StandardButton button;
    int result;
};

// The buttons of each MB_ type, in the order Windows shows them.
std::vector<ButtonRow> ButtonsOf(UINT nType)
{
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

// The box's owner: the window the user is in, else the modal window up, else the main
// window, so that the box opens over the program and not wherever the screen's corner is.
QWidget* BoxOwner()
{
    if (QWidget* pActive = QApplication::activeWindow())
        return pActive;
    if (QWidget* pModal = QApplication::activeModalWidget())
        return pModal;
    CWnd* pMain = AfxGetMainWnd();
    QWidget* pMainWidget = pMain ? AfxGetWidget(pMain) : nullptr;
    return pMainWidget && pMainWidget->isVisible() ? pMainWidget->window() : nullptr;
}

} // namespace

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (CWinApp* pApp = AfxGetApp())
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return AfxShowMessageBox(lpszText, nType, nIDHelp);
}

int AfxShowMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    CString title;
    if (!title.LoadString(kAppTitleId))
        title = _T("Quorvel");
    QMessageBox box(IconOf(nType), ToQString(title), ToQString(CString(lpszText)), QMessageBox::NoButton, BoxOwner());
    std::vector<ButtonRow> rows = ButtonsOf(nType);
    for (const ButtonRow& row : rows)
        box.addButton(row.button);
    size_t nDefault = ((nType & MB_DEFMASK) >> 8);
    if (nDefault < rows.size())
        box.setDefaultButton(rows[nDefault].button);
    QMessageBox::StandardButton clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const ButtonRow& row : rows) {
        if (row.button == clicked)
            return row.result;
    }
    // Closing the box answers as its Cancel button would, or the only button.
    for (const ButtonRow& row : rows) {
        if (row.result == IDCANCEL)
            return IDCANCEL;
    }
    return rows.size() == 1 ? rows.front().result : IDCANCEL;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    if (!text.LoadString(nIDPrompt))
        text.Format(_T("Message %u"), nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}
