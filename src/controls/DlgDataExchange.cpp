// The program's checked data exchange for typed values and the messages of a failed check.
#include "controls/DlgDataExchange.h"

#include "controls/SolvantricDialog.h"
#include "foundation/StringUtils.h"
#include "geodesy/Units.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// Moves typed values between dialog controls and variables, and stops the exchange with a message
// when a text or value is refused. The DDX functions convert in the direction given by
// m_bSaveAndValidate, the whole-number ones through ExchangeWhole; the DDV functions check the
// converted value. A refusal ends in FailValidation, which keeps a help query in shared static
// text while its message is open and then leaves by way of Fail. Each check must directly follow
// the exchange of its control, since the data exchange object remembers only the last one.
constexpr UINT kHelpContextValidation = 6024;
constexpr int kWholeTextMax = 63;
constexpr int kRealTextMax = 31;

// One text serves the whole program. It is filled only around the message box in FailValidation,
// where the help handling can fetch it.
CString& PendingHelpPage()
{
    static CString page;
    return page;
}

// Text beyond nMax characters is cut off and not refused, so a check that follows sees only the
// part that was kept.
CString ControlText(HWND hWndCtrl, int nMax)
{
    CString text;
    CWnd::FromHandle(hWndCtrl)->GetWindowText(text);
    return text.Left(nMax);
}

// The text of a control in ASCII, or false when it holds anything else (no number does).
bool ToAscii(const CString& text, std::string& out)
{
    out.clear();
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c > 0x7F)
            return false;
        out.push_back(char(c));
    }
    return true;
}

[[noreturn]] void FailValidation(int nNameId, CDataExchange* pDX, const CString& strMessage, LPCTSTR pszKind,
                                 const CString& strValue)
{
    CString strName;
    CStringUtils::LoadCommandText(__LINE__, strName, UINT(nNameId));
    CString strQuery;
    CStringUtils::Format(strQuery, _T("err-validation.asp?kind=%s&dlg=%s&message=%s&id=%d&value=%s"), pszKind,
                         DlgBase::EncodeQueryValue(strName), DlgBase::EncodeQueryValue(strMessage),
                         int(pDX->m_idLastControl), DlgBase::EncodeQueryValue(strValue));
    // The query has to be in place before the message box opens, because its Help button works
    // while the box is up. It is emptied before Fail, which does not return.
    PendingHelpPage() = strQuery;
    AfxMessageBox(strMessage, MB_ICONWARNING | MB_HELP, kHelpContextValidation);
    PendingHelpPage().Empty();
    pDX->Fail();
}

[[noreturn]] void FailNotANumber(int nNameId, CDataExchange* pDX, UINT nPromptId, const CString& strText)
{
    CString strPrompt;
    CStringUtils::LoadString(__LINE__, strPrompt, nPromptId);
    CString strMessage;
    CStringUtils::Format(strMessage, _T("%s %s is not valid input."), strPrompt, strText);
    FailValidation(nNameId, pDX, strMessage, _T("text"), strText);
}

// As a scan with a whole-number format reads it: blanks, a sign, digits, and whatever
// follows ignored. False without digits or when the number does not fit the type.
template <class T>
bool ScanWhole(const std::string& text, T& value)
{
    size_t pos = text.find_first_not_of(" \t\r\n");
    if (pos == std::string::npos)
        return false;
    bool negative = false;
    if (text[pos] == '+' || text[pos] == '-') {
        negative = text[pos] == '-';
        ++pos;
    }
    unsigned long long magnitude = 0;
    const char* first = text.data() + pos;
    // The sign is already behind, so a second one stops the scan at its first character and the
    // text is refused. "12abc" gives 12, and more digits than the widest type holds is an error.
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), magnitude);
    if (ec != std::errc() || ptr == first)
        return false;
    if constexpr (std::is_signed_v<T>) {
        // The negative side reaches one further: for a short the limits are 32767 and 32768.
        const unsigned long long limit = negative ? static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1
                                                  : static_cast<unsigned long long>(std::numeric_limits<T>::max());
        if (magnitude > limit)
            return false;
        // Subtracting 1 before the change of sign and again after it keeps the lowest value in
        // range: 32768 becomes -32767 - 1. For "-0" the subtraction wraps round to -1, and the
        // result is 0 again.
        value = negative ? static_cast<T>(-static_cast<long long>(magnitude - 1) - 1) : static_cast<T>(magnitude);
    } else {
        if (negative || magnitude > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(magnitude);
    }
    return true;
}

// A minus anywhere but first, a point or a comma make the text no whole number; an unsigned
// field takes no minus at all, so that "-1" is never stored as the largest value.
bool WholeTextAllowed(const CString& text, bool bSigned)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c == u'.' || c == u',' || (c == u'-' && (i > 0 || !bSigned)))
            return false;
    }
    return true;
}

// Handles both directions for the whole-number types. When saving, the variable changes only after
// the text has passed, because FailNotANumber does not return; a refused entry leaves the old
// value.
template <class T>
void ExchangeWhole(int nNameId, CDataExchange* pDX, int nIDC, UINT nPromptId, T& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        CString text;
        if constexpr (std::is_signed_v<T>)
            text.Format(_T("%I64d"), static_cast<long long>(value));
        else
            text.Format(_T("%I64u"), static_cast<unsigned long long>(value));
        AfxSetWindowText(hWndCtrl, text);
        return;
    }
    const CString text = ControlText(hWndCtrl, kWholeTextMax);
    // An empty field, or a minus with no digits yet, counts as 0 and is not an error.
    if (text.IsEmpty() || text == _T("-")) {
        value = 0;
        return;
    }
    std::string ascii;
    T scanned{};
    // The character check is needed because the scan ignores what follows the digits: without it
    // "1.5" would be stored as 1.
    if (!WholeTextAllowed(text, std::is_signed_v<T>) || !ToAscii(text, ascii) || !ScanWhole(ascii, scanned))
        FailNotANumber(nNameId, pDX, nPromptId, text);
    value = scanned;
}

// Lists the beginnings of a number that hold no digit yet and count as 0. A lone plus is not among
// them and is refused.
bool IsZeroText(const CString& text)
{
    static const LPCTSTR kZeroTexts[] = {_T(""), _T("."), _T(","), _T("-"), _T("-."), _T("-,")};
    for (LPCTSTR zero : kZeroTexts)
        if (text == zero)
            return true;
    return false;
}

// The whole text must be one number, with blanks or tabs around it and nothing else.
bool ParseRealStrict(const CString& text, double& value)
{
    std::string ascii;
    if (!ToAscii(text, ascii))
        return false;
    const size_t first = ascii.find_first_not_of(" \t");
    if (first == std::string::npos)
        return false;
    const size_t last = ascii.find_last_not_of(" \t");
    std::string number = ascii.substr(first, last - first + 1);
    // from_chars takes no leading plus, so one is removed; a second one, as in "++5", is refused
    // below.
    if (number[0] == '+')
        number.erase(0, 1);
    if (number.empty() || number[0] == '+')
        return false;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The number must reach the end of the text, so "12abc" is refused here although a
    // whole-number field would read 12.
    return ec == std::errc() && ptr == number.data() + number.size();
}

} // namespace

// Leaves the query in place, unlike DlgTakePendingHelpPage, which hands it out once.
CString DlgGetPendingHelpPage()
{
    return PendingHelpPage();
}

CString DlgTakePendingHelpPage()
{
    CString page = PendingHelpPage();
    PendingHelpPage().Empty();
    return page;
}

void DDX_DlgTextByte(int nNameId, CDataExchange* pDX, int nIDC, BYTE& value)
{
    if (!pDX->m_bSaveAndValidate) {
        ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_BYTE, value);
        return;
    }
    // The text is read into a wider type, so that 300 arrives as a number and gets the range
    // message below. Converting it to a byte unchecked would store 300 - 256 = 44.
    unsigned int whole = value;
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_BYTE, whole);
    if (whole > 255) {
        AfxMessageBox(AFX_IDP_PARSE_BYTE);
        pDX->Fail();
    }
    value = BYTE(whole);
}

void DDX_DlgTextShort(int nNameId, CDataExchange* pDX, int nIDC, short& value)
{
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_INT, value);
}

void DDX_DlgTextInt(int nNameId, CDataExchange* pDX, int nIDC, int& value)
{
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_INT, value);
}

void DDX_DlgTextUInt(int nNameId, CDataExchange* pDX, int nIDC, UINT& value)
{
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_UINT, value);
}

void DDX_DlgTextLong(int nNameId, CDataExchange* pDX, int nIDC, long& value)
{
    // A long of the stored formats is 32 bits wide.
    int32_t narrow = int32_t(value);
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_INT, narrow);
    value = narrow;
}

void DDX_DlgTextDWord(int nNameId, CDataExchange* pDX, int nIDC, DWORD& value)
{
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_UINT, value);
}

void DDX_DlgTextInt64(int nNameId, CDataExchange* pDX, int nIDC, int64_t& value)
{
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_INT, value);
}

void DDX_DlgTextUInt64(int nNameId, CDataExchange* pDX, int nIDC, uint64_t& value)
{
    ExchangeWhole(nNameId, pDX, nIDC, AFX_IDP_PARSE_UINT, value);
}

void DDX_DlgTextDouble(int nNameId, CDataExchange* pDX, int nIDC, double& value)
{
    // Fifteen digits hide the rounding noise of a double: the sum of 0.1 and 0.2 is shown as 0.3.
    DDX_DlgTextFloatFormat(nNameId, pDX, nIDC, value, 15);
}

void DDX_DlgTextFloatFormat(int nNameId, CDataExchange* pDX, int nIDC, double& value, int nSignificantDigits)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        char buffer[64];
        const auto [ptr, ec] =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, nSignificantDigits);
        if (ec != std::errc())
            AfxThrowInvalidArgException();
        CString text;
        for (const char* p = buffer; p != ptr; ++p)
            text += TCHAR(*p);
        // to_chars writes a point whatever the regional settings, so the symbol in use is put in
        // afterwards.
        text.Replace(_T("."), GetDecimalSymbol());
        AfxSetWindowText(hWndCtrl, text);
        return;
    }
    CString text = ControlText(hWndCtrl, kRealTextMax);
    if (IsZeroText(text)) {
        value = 0;
        return;
    }
    CString point = text;
    // Point and comma both serve as decimal sign, and there is no grouping: "1,234" is read as
    // 1.234, while "1,234.5" holds two points after the change and is refused.
    point.Replace(_T(","), _T("."));
    double parsed = 0;
    if (!ParseRealStrict(point, parsed))
        FailNotANumber(nNameId, pDX, AFX_IDP_PARSE_REAL, text);
    // Six digits mark a field of float precision, so the value is rounded to what a float can
    // hold: 0.1 becomes about 0.10000000149.
    if (nSignificantDigits == 6)
        parsed = double(float(parsed));
    value = parsed;
}

void DDX_DlgTextString(int, CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(hWndCtrl)->GetWindowText(value);
    else
        AfxSetWindowText(hWndCtrl, value);
}

void DDV_DlgMaxChars(int nNameId, CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        CString strMessage;
        CStringUtils::Format(strMessage, _T("Enter no more than %d characters."), nChars);
        FailValidation(nNameId, pDX, strMessage, _T("maxchars"), value);
    }
    // This also limits further typing. The control may be an edit field or a combo box, and each
    // kind acts on its own one of the two messages.
    if (pDX->m_bEditLastControl && pDX->m_pDlgWnd)
        if (CWnd* pCtrl = pDX->m_pDlgWnd->GetDlgItem(int(pDX->m_idLastControl))) {
            pCtrl->SendMessage(EM_LIMITTEXT, WPARAM(nChars), 0);
            pCtrl->SendMessage(CB_LIMITTEXT, WPARAM(nChars), 0);
        }
}

void DDV_DlgMinMaxInt(int nNameId, CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Both bounds are allowed values, and nothing is checked while the dialog is being filled.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString strMessage;
    CStringUtils::Format(strMessage, _T("Enter a number between %d and %d."), minVal, maxVal);
    CString strValue;
    strValue.Format(_T("%d"), value);
    FailValidation(nNameId, pDX, strMessage, _T("minmax"), strValue);
}

namespace {

// Two decimals, or as many more as it takes for a refused value to lie outside the bounds as
// they are printed (59.99999999 is no number "between 0.00 and 60.00").
int DecimalsSeparating(double value, double low, double high)
{
    // With a bound of 60, the value 60.00004 still rounds to 60 at four decimals and first differs
    // at five, so 5 is returned. The search ends at 15 at the latest. A value equal to a bound
    // needs no separating and keeps 2.
    int nDecimals = 2;
    auto rounded = [&nDecimals](double x) {
        const double dScale = std::pow(10.0, nDecimals);
        return std::round(x * dScale) / dScale;
    };
    while (nDecimals < 15 &&
           ((value < low && rounded(value) >= rounded(low)) || (value > high && rounded(value) <= rounded(high))))
        ++nDecimals;
    return nDecimals;
}

CString Fixed(double value, int nDecimals)
{
    char szText[64];
    std::snprintf(szText, sizeof szText, "%.*f", nDecimals, value);
    return AfxUtf8ToString(szText);
}

CString RefusedValueText(double value, int nDecimals)
{
    CString strValue;
    // The %g format shows six significant digits and would turn 60.00004 into 60, so a value that
    // needed more decimals is printed with that same number.
    if (nDecimals > 2)
        strValue = Fixed(value, nDecimals);
    else
        strValue.Format(_T("%g"), value);
    return strValue;
}

} // namespace

void DDV_DlgMinBelowDouble(int nNameId, CDataExchange* pDX, double value, double minVal, double belowVal)
{
    // The test is for acceptance and then negated, so a value that is not a number, for which
    // every comparison is false, is refused as well.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value < belowVal))
        return;
    const int nDecimals = DecimalsSeparating(value, minVal, belowVal);
    CString strMessage;
    CStringUtils::Format(strMessage, _T("Enter a number from %s up to, but not including, %s."),
                         Fixed(minVal, nDecimals), Fixed(belowVal, nDecimals));
    FailValidation(nNameId, pDX, strMessage, _T("minmax"), RefusedValueText(value, nDecimals));
}

void DDV_DlgMinMaxDouble(int nNameId, CDataExchange* pDX, double value, double minVal, double maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    // One count of decimals is used for both bounds and the refused value, so that the message and
    // the value passed to the help page agree.
    const int nDecimals = DecimalsSeparating(value, minVal, maxVal);
    CString strMessage;
    CStringUtils::Format(strMessage, _T("Enter a number between %s and %s."), Fixed(minVal, nDecimals),
                         Fixed(maxVal, nDecimals));
    FailValidation(nNameId, pDX, strMessage, _T("minmax"), RefusedValueText(value, nDecimals));
}
