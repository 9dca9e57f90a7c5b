// The shell's URL combination: a relative link resolved against a base URL.
#include "win/WinUrl.h"

#include <QString>
#include <QUrl>

#include <cstring>

HRESULT UrlCombineW(LPCWSTR pszBase, LPCWSTR pszRelative, LPWSTR pszCombined, DWORD* pcchCombined, DWORD dwFlags)
{
    // A null pszCombined is allowed, as a query for the size needed.
    if (!pszBase || !pszRelative || !pcchCombined)
        return E_INVALIDARG;

    const QUrl base(QString::fromUtf16(pszBase), QUrl::TolerantMode);
    const QUrl relative(QString::fromUtf16(pszRelative), QUrl::TolerantMode);
    if (!base.isValid() || base.isRelative() || !relative.isValid())
        return E_INVALIDARG;

    const QByteArray encoded = base.resolved(relative).toEncoded(QUrl::FullyEncoded);
    // The encoded form is pure ASCII, so Latin-1 loses nothing.
    const QString text = (dwFlags & URL_UNESCAPE) ? QUrl::fromPercentEncoding(encoded) : QString::fromLatin1(encoded);

    const DWORD length = static_cast<DWORD>(text.size());
    // Equality fails too, because the terminator needs a place: 10 characters in a buffer of 10
    // give E_POINTER and a size of 11, while a buffer of 11 succeeds and reports 10.
    if (!pszCombined || length >= *pcchCombined) {
        *pcchCombined = length + 1;
        return E_POINTER;
    }
    std::memcpy(pszCombined, text.utf16(), length * sizeof(char16_t));
    pszCombined[length] = 0;
    *pcchCombined = length;
    return S_OK;
}
