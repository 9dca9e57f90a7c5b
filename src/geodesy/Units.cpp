#include "geodesy/Units.h"

#include "win/WinCrt.h"

#include <mutex>

namespace {

std::mutex g_decimalLock;
CString g_strDecimalSymbol;

CString LocaleDecimalSymbol()
{
    TCHAR buffer[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 1)
        return _T(".");
    return buffer;
}

} // namespace

CString GetDecimalSymbol()
{
    std::lock_guard<std::mutex> lock(g_decimalLock);
    if (g_strDecimalSymbol.IsEmpty())
        g_strDecimalSymbol = LocaleDecimalSymbol();
    return g_strDecimalSymbol;
}

void SetDecimalSymbol(const CString& strSymbol)
{
    std::lock_guard<std::mutex> lock(g_decimalLock);
    g_strDecimalSymbol = strSymbol;
}

void FormatDecimal(double dValue, int nDecimals, CString& strOut)
{
    static const LPCTSTR kFormats[] = {_T("%.0f"), _T("%.1f"), _T("%.2f"), _T("%.3f"),
                                       _T("%.4f"), _T("%.5f"), _T("%.6f")};
    if (nDecimals >= 0 && nDecimals <= 6)
        strOut.Format(kFormats[nDecimals], dValue);
    strOut.Replace(_T("."), GetDecimalSymbol());
}

double ParseLocaleDouble(CString& strText)
{
    const CString strSymbol = GetDecimalSymbol();
    if (strText.Replace(strSymbol, _T(".")) > 0) {
        strText.Remove(_T(','));
    } else {
        int nCommas = 0;
        for (int i = 0; i < strText.GetLength(); ++i)
            nCommas += strText[i] == _T(',') ? 1 : 0;
        if (nCommas == 1)
            strText.Replace(_T(','), _T('.'));
    }
    strText.Remove(_T(' '));
    return _wtof(strText);
}
