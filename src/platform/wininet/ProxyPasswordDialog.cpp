// The dialog that asks for a proxy's user name and password, and the calls that bring it to
// the user-interface thread.
#include "afx/AfxConv.h"
#include "afx/AfxDialog.h"
#include "afx/AfxUiThread.h"
#include "wininet/ProxyPasswordInternal.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

constexpr UINT kTemplateId = 3300;
constexpr UINT kStringAsksWithRealm = 6121;
constexpr UINT kStringAsks = 6122;
constexpr UINT kStringRefusedWithRealm = 6123;
constexpr UINT kStringRefused = 6124;
constexpr int kIdText = 1001;
constexpr int kIdUser = 1002;
constexpr int kIdPassword = 1003;

// The result leaves through the callback and not through DoModal: OnOK passes the typed name and
// password as UTF-8, OnCancel a default answer whose bOk is false. Both call it before EndDialog.
class CProxyPasswordDialog : public CDialog
{
public:
    CProxyPasswordDialog(CString strText, CString strUser,
                         const std::function<void(const AfxProxyPasswordAnswer&)>& answered)
        : CDialog(kTemplateId), m_strText(std::move(strText)), m_strUser(std::move(strUser)), m_answered(answered)
    {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(kIdText, m_strText);
        // The return value tells the dialog who set the focus. Without a name sent before, TRUE
        // leaves it to the default control; with one, the password field gets it, and FALSE keeps
        // the dialog from moving it again.
        if (m_strUser.IsEmpty())
            return TRUE;
        // The name stays as it was sent: the user corrects the password.
        SetDlgItemText(kIdUser, m_strUser);
        GotoDlgCtrl(GetDlgItem(kIdPassword));
        return FALSE;
    }
    void OnOK() override
    {
        CString strUser, strPassword;
        GetDlgItemText(kIdUser, strUser);
        GetDlgItemText(kIdPassword, strPassword);
        AfxProxyPasswordAnswer answer;
        answer.bOk = true;
        answer.user = AfxStringToUtf8(strUser);
        answer.password = AfxStringToUtf8(strPassword);
        m_answered(answer);
        // The edit keeps no copy once the dialog is gone.
        SetDlgItemText(kIdPassword, _T(""));
        EndDialog(IDOK);
    }
    void OnCancel() override
    {
        m_answered(AfxProxyPasswordAnswer());
        EndDialog(IDCANCEL);
    }

private:
    CString m_strText;
    CString m_strUser;
    // A reference, not a copy: the function must live until DoModal returns, which holds because
    // AfxRunProxyPasswordDialog blocks for that long.
    const std::function<void(const AfxProxyPasswordAnswer&)>& m_answered;
};

} // namespace

void AfxRunProxyPasswordDialog(const AfxProxyPasswordQuestion& question,
                               const std::function<void(const AfxProxyPasswordAnswer&)>& answered)
{
    CString strFormat, strText;
    // The realm decides how many arguments the text takes: the proxy alone, or the proxy and then
    // the realm. The string resources must keep their placeholders in that number and order.
    if (question.strRealm.IsEmpty()) {
        strFormat.LoadString(question.bRefused ? kStringRefused : kStringAsks);
        strText.Format(strFormat, static_cast<LPCTSTR>(question.strProxy));
    } else {
        strFormat.LoadString(question.bRefused ? kStringRefusedWithRealm : kStringAsksWithRealm);
        strText.Format(strFormat, static_cast<LPCTSTR>(question.strProxy), static_cast<LPCTSTR>(question.strRealm));
    }
    CProxyPasswordDialog dlg(strText, question.strUser, answered);
    dlg.DoModal();
}

bool AfxPostToUserInterfaceThread(std::function<void()> call)
{
    // AfxShowsWindows is asked first, so a program without windows gets false and nothing is
    // queued. The queued connection makes the call run later from the event loop, even when the
    // caller is already on that thread.
    return AfxShowsWindows() &&
           QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

void AfxProcessUserInterfaceEvents(unsigned nMaxMs)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(nMaxMs));
}
