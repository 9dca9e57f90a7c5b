// Dialog data exchange and validation between controls and members.
#include "afx/AfxDDX.h"

#include "afx/AfxCtrlMessages.h"
#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxCtrlStyles.h"
#include "afx/AfxDialog.h"
#include "afx/AfxException.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxWinApp.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool IsBlank(TCHAR ch)
{
    // Only space and tab count, so a line break or any other character around a number makes
    // ParseWhole refuse the text.
    return ch == u' ' || ch == u'\t';
}

// Whole numbers: blanks around an optional sign and digits, nothing else; a value outside
// the variable's range is refused rather than cut.
bool ParseWhole(const CString& text, bool bSigned, long long minVal, unsigned long long maxVal, long long& signedOut,
                unsigned long long& unsignedOut)
{
    std::u16string_view s = text.View();
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        // An unsigned target refuses every minus sign, even "-0", while a plus sign is accepted
        // for both kinds.
        if (negative && !bSigned)
            return false;
        ++i;
    }
    size_t digits = 0;
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++digits) {
        unsigned d = static_cast<unsigned>(s[i] - u'0');
        // Tests before multiplying, so magnitude itself never wraps. With magnitude
        // 1844674407370955161 a next digit 5 still fits and gives the 64-bit maximum, while 6
        // lowers the quotient to 1844674407370955160 and sets overflow. The loop then goes on to
        // the end of the digits, but the flag stays set and the text is refused below.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    // No digits covers empty text, blanks alone and a lone sign; stopping short of the end covers
    // "12a" and "1 2".
    if (digits == 0 || i != s.size() || overflow)
        return false;
    if (negative) {
        // Adding 1 before negating keeps the sum in range when minVal is the lowest long long,
        // which has no positive counterpart. For a 32-bit int, -2147483648 becomes 2147483647 and
        // then the limit 2147483648.
        unsigned long long limit = static_cast<unsigned long long>(-(minVal + 1)) + 1;
        if (magnitude > limit)
            return false;
        // At the limit minVal is returned directly, because that magnitude may not fit a long long
        // to be negated. Only signedOut is set here; unsigned targets have already been refused at
        // the minus sign.
        signedOut = magnitude == limit ? minVal : -static_cast<long long>(magnitude);
        return true;
    }
    if (magnitude > maxVal)
        return false;
    signedOut = static_cast<long long>(magnitude);
    unsignedOut = magnitude;
    return true;
}

// Numbers with a fraction in the "C" form the framework reads, blanks allowed around.
bool ParseReal(const CString& text, double& out)
{
    std::string narrow;
    for (TCHAR ch : text.View()) {
        // Refuses characters outside ASCII before the narrowing cast, which could otherwise turn
        // one into a different, valid character.
        if (ch > 0x7F)
            return false;
        narrow += static_cast<char>(ch);
    }
    size_t first = narrow.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const char* begin = narrow.c_str() + first;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    double value = std::strtod(begin, &end);
    // Besides text with no number and values out of range, this refuses "inf" and "nan", which
    // strtod reads without error.
    if (end == begin || errno == ERANGE || !std::isfinite(value))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = value;
    return true;
}

// The framework shows its prompts through the application object, as AfxMessageBox does.
void FailWithText(CDataExchange* pDX, const CString& prompt, UINT nIDPrompt)
{
    // The message comes first because Fail throws. Callers rely on that too: the code after a
    // failed check does not run, so they need no return.
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
    else
        AfxMessageBox(prompt, MB_ICONEXCLAMATION, nIDPrompt);
    pDX->Fail();
}

void FailWithPrompt(CDataExchange* pDX, UINT nIDPrompt)
{
    CString prompt;
    // Without the string resource the user still gets a message, one that carries the prompt's
    // number.
    if (!prompt.LoadString(nIDPrompt))
        prompt.Format(_T("Message %u"), nIDPrompt);
    FailWithText(pDX, prompt, nIDPrompt);
}

CString WindowText(HWND hWnd)
{
    CString text;
    // A handle with no window gives empty text, which both number parsers refuse.
    if (CWnd* pWnd = CWnd::FromHandle(hWnd))
        pWnd->GetWindowText(text);
    return text;
}

template <typename T>
void ExchangeWhole(CDataExchange* pDX, int nIDC, T& value, UINT nIDPrompt)
{
    // Preparing the control first records it as the last one, so a failed parse puts the focus on
    // this field. The limits of T become the accepted range, so one body serves int, UINT and long
    // whatever their width.
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long s = 0;
        unsigned long long u = 0;
        if (!ParseWhole(WindowText(hWndCtrl), std::is_signed_v<T>,
                        static_cast<long long>(std::numeric_limits<T>::min()),
                        static_cast<unsigned long long>(std::numeric_limits<T>::max()), s, u))
            FailWithPrompt(pDX, nIDPrompt);
        // Reached only after a successful parse, so a refused text leaves the member as it was.
        // The signedness of T picks the output that ParseWhole is sure to have filled.
        value = std::is_signed_v<T> ? static_cast<T>(s) : static_cast<T>(u);
    } else {
        CString text;
        if constexpr (std::is_signed_v<T>)
            text.Format(_T("%I64d"), static_cast<long long>(value));
        else
            text.Format(_T("%I64u"), static_cast<unsigned long long>(value));
        AfxSetWindowText(hWndCtrl, text);
    }
}

CString FormatReal(double value)
{
    CString text;
    // DBL_DIG is 15 significant digits for the usual 64-bit double, so 0.1 is shown as 0.1 and not
    // with its binary rounding tail. A value needing more digits is shown rounded.
    text.Format(_T("%.*g"), DBL_DIG, value);
    return text;
}

} // namespace

// Control id 0 stands for no control prepared yet; Fail and DDV_MaxChars both test for it.
CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_idLastControl(0), m_bEditLastControl(FALSE)
{}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    CWnd* pCtrl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    // A missing control throws before the last control is changed. The DDX functions therefore use
    // the returned control without a null test. This is not the exception UpdateData catches for
    // failed input.
    if (!pCtrl)
        AfxThrowNotSupportedException();
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return pCtrl->GetSafeHwnd();
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWnd = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return hWnd;
}

void CDataExchange::Fail()
{
    // The focus moves only while saving, to the control prepared last, so a check has to follow
    // the exchange of its own control directly. When loading, or with no control prepared, only
    // the exception is thrown.
    if (CWnd* pCtrl = m_bSaveAndValidate && m_pDlgWnd && m_idLastControl
                          ? m_pDlgWnd->GetDlgItem(static_cast<int>(m_idLastControl))
                          : nullptr) {
        pCtrl->SetFocus();
        // Start 0 and end -1 select the whole text, so typing replaces the refused entry.
        if (m_bEditLastControl)
            pCtrl->SendMessage(EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

void AfxSetWindowText(HWND hWndCtrl, LPCTSTR lpszNew)
{
    CWnd* pWnd = CWnd::FromHandle(hWndCtrl);
    if (!pWnd)
        return;
    CString old;
    pWnd->GetWindowText(old);
    // Text that is already shown is not set again, which spares the control a needless change. A
    // null text compares as empty.
    if (old != (lpszNew ? lpszNew : _T("")))
        pWnd->SetWindowText(lpszNew);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2)
{
    CString format;
    if (!format.LoadString(nIDS)) {
        rString.Empty();
        return;
    }
    // The result is built apart from rString, so an argument may point into rString's own text.
    // Inserted text is not scanned again: a "%2" inside the first argument stays as it is.
    CString out;
    for (int i = 0; i < format.GetLength(); ++i) {
        TCHAR ch = format[i];
        // "%1 to %2" with "1" and "10" gives "1 to 10". A percent sign at the end or before any
        // other character is copied unchanged.
        if (ch == u'%' && i + 1 < format.GetLength() && (format[i + 1] == u'1' || format[i + 1] == u'2')) {
            LPCTSTR arg = format[i + 1] == u'1' ? lpsz1 : lpsz2;
            if (arg)
                out += arg;
            ++i;
        } else {
            out += ch;
        }
    }
    rString = out;
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1)
{
    // The null second argument makes a "%2" in the string disappear.
    AfxFormatString2(rString, nIDS, lpsz1, nullptr);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWndCtrl);
    else
        AfxSetWindowText(hWndCtrl, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeWhole(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeWhole(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    ExchangeWhole(pDX, nIDC, value, AFX_IDP_PARSE_INT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double parsed = 0;
        if (!ParseReal(WindowText(hWndCtrl), parsed))
            FailWithPrompt(pDX, AFX_IDP_PARSE_REAL);
        value = parsed;
    } else {
        AfxSetWindowText(hWndCtrl, FormatReal(value));
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    CWnd* pCtrl = CWnd::FromHandle(hWndCtrl);
    // The check state is passed through as a number, so a three-state box can give 2 as well as 0
    // and 1.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(pCtrl->SendMessage(BM_GETCHECK));
    else
        pCtrl->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    CWnd* pCtrl = CWnd::FromHandle(hWndCtrl);
    // The member is a zero-based position in the group, with nIDC naming its first button; -1
    // remains when no button is checked.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from the first button to the next control that starts a group.
    int index = 0;
    for (CWnd* pButton = pCtrl; pButton; pButton = pButton->GetNextWindow()) {
        // The first button is exempt because it normally carries WS_GROUP itself and would end the
        // loop at once.
        if (pButton != pCtrl && (pButton->GetStyle() & WS_GROUP))
            break;
        DWORD type = pButton->GetStyle() & BS_TYPEMASK;
        // Other controls between the buttons are passed over without being counted: radio, label,
        // radio have the indexes 0 and 1.
        if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON)
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (pButton->SendMessage(BM_GETCHECK) == BST_CHECKED)
                value = index;
        } else {
            // Each button is set, not just the chosen one, so the old choice is cleared; a value
            // of -1 leaves the whole group unchecked.
            pButton->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED);
        }
        ++index;
    }
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    CWnd* pCtrl = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    // With nothing selected the message returns CB_ERR, which is -1, and sending -1 back on load
    // clears the selection.
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(pCtrl->SendMessage(CB_GETCURSEL));
    else
        pCtrl->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd* pCtrl = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    // The low two bits hold the combo box kind. A drop-down list has no edit field, so Fail must
    // not select text in it and DDV_MaxChars must not limit it. PrepareCtrl has just cleared the
    // flag, hence the assignment after it.
    pDX->m_bEditLastControl = (pCtrl->GetStyle() & 0x0003u) != CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        pCtrl->GetWindowText(value);
        return;
    }
    // A listed text is selected; any other text is typed into the edit field.
    if (pCtrl->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) ==
        CB_ERR)
        pCtrl->SetWindowText(value);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    CWnd* pCtrl = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(pCtrl->SendMessage(LB_GETCURSEL));
    else
        pCtrl->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index));
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // Attaching happens on the first exchange, in either direction; later exchanges find the
    // window attached and do nothing.
    if (rControl.GetSafeHwnd())
        return;
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    // The object the dialog made for the control gives way to the caller's.
    CWnd* pMade = CWnd::FromHandlePermanent(hWndCtrl);
    // The old object is looked up and its type tested before subclassing, which ties the handle to
    // rControl. Only objects of the template's own type are deleted below; one owned elsewhere is
    // left alone.
    bool bMadeByTemplate = dynamic_cast<AfxTemplateControl*>(pMade) != nullptr;
    if (!rControl.SubclassWindow(hWndCtrl))
        AfxThrowNotSupportedException();
    if (bMadeByTemplate && pMade != &rControl)
        delete pMade;
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value)
{
    CWnd* pCtrl = CWnd::FromHandle(pDX->PrepareCtrl(nIDC));
    SYSTEMTIME st{};
    if (pDX->m_bSaveAndValidate) {
        // A picker set to no date yields the default CTime, whose time is 0, and on load a time of
        // 0 sets the picker back to no date.
        if (pCtrl->SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
            value = CTime(st);
        else
            value = CTime();
    } else if (value.GetTime() != 0 && value.GetAsSystemTime(st)) {
        pCtrl->SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    } else {
        pCtrl->SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, 0);
    }
}

namespace {

CString FormatWhole(long long value)
{
    CString text;
    text.Format(_T("%I64d"), value);
    return text;
}

// A value outside its bounds fails the save with the range prompt that names them.
template <typename T, typename Format>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, UINT nIDPrompt, Format format)
{
    // Both bounds are allowed values. Loading is not checked, so a member already out of range is
    // still shown.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString prompt;
    AfxFormatString2(prompt, nIDPrompt, format(minVal), format(maxVal));
    FailWithText(pDX, prompt, nIDPrompt);
}

} // namespace

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE, [](int v) { return FormatWhole(v); });
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    // Widening to long long keeps large bounds positive: 4294967295 is printed as such, not as -1.
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE, [](UINT v) { return FormatWhole(v); });
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_REAL_RANGE, [](double v) { return FormatReal(v); });
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // A text of exactly nChars passes. The other branch runs on load and also on a save that
    // passes, and acts on the control exchanged just before. A nonzero last id means PrepareCtrl
    // found that control through m_pDlgWnd, so the pointer is not null there.
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        CString count, prompt;
        count.Format(_T("%d"), nChars);
        AfxFormatString1(prompt, AFX_IDP_PARSE_STRING_SIZE, count);
        FailWithText(pDX, prompt, AFX_IDP_PARSE_STRING_SIZE);
    } else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
        // The control stops taking characters beyond the limit; each kind ignores the
        // other's message.
        if (CWnd* pCtrl = pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(pDX->m_idLastControl))) {
            pCtrl->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
            pCtrl->SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nChars));
        }
    }
}

// A failed check leaves the variables already exchanged changed, shows its message and puts
// the focus on the control; the caller keeps the window open.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        // The exception is thrown as a pointer, so the handler has to release it. Exceptions of
        // other types pass on to the caller.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}
