/*
 * Scope guards for the value tests: the constructor remembers the current value and sets the new
 * one, and the destructor writes the old one back, so nested guards unwind in reverse order.
 */
#pragma once
// A "Units" or "Precision" setting and the decimal symbol changed for one test and put back after it.

#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "geodesy/Units.h"

#include <string>

class ScopedSetting
{
public:
    // A section other than "Units" has its old value read as a precision, so this guard suits just
    // those two sections.
    ScopedSetting(LPCTSTR lpszSection, LPCTSTR lpszKey, int nValue)
        : m_strSection(lpszSection), m_strKey(lpszKey),
          m_nOld(m_strSection == _T("Units") ? GetUnitsPreference(lpszKey) : GetPrecisionPreference(lpszKey))
    {
        SetSettingInt(m_strSection, m_strKey, nValue);
    }
    ~ScopedSetting() { SetSettingInt(m_strSection, m_strKey, m_nOld); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    CString m_strSection;
    CString m_strKey;
    // Must stay declared after m_strSection, which its initializer reads.
    int m_nOld;
};

class ScopedDecimalSymbol
{
public:
    explicit ScopedDecimalSymbol(LPCTSTR pszSymbol) : m_strOld(GetDecimalSymbol()) { SetDecimalSymbol(pszSymbol); }
    ~ScopedDecimalSymbol() { SetDecimalSymbol(m_strOld); }
    ScopedDecimalSymbol(const ScopedDecimalSymbol&) = delete;
    ScopedDecimalSymbol& operator=(const ScopedDecimalSymbol&) = delete;

private:
    CString m_strOld;
};
