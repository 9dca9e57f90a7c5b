#pragma once
// The texts by which the program names its maker, written into narrow buffers.

#include <cstddef>

// Each writes its text NUL-terminated, cut to fit a buffer of nSize bytes (nothing for 0).
void GetCompanyName(char* pszBuffer, size_t nSize);
void GetCompanyWebAddress(char* pszBuffer, size_t nSize);
void GetCompanyTagline(char* pszBuffer, size_t nSize);
void GetUrlReferenceCode(char* pszBuffer, size_t nSize);

// The array forms take the buffer's size from its type.
template <size_t N>
void GetCompanyName(char (&buffer)[N])
{
    GetCompanyName(buffer, N);
}
template <size_t N>
void GetCompanyWebAddress(char (&buffer)[N])
{
    GetCompanyWebAddress(buffer, N);
}
template <size_t N>
void GetCompanyTagline(char (&buffer)[N])
{
    GetCompanyTagline(buffer, N);
}
template <size_t N>
void GetUrlReferenceCode(char (&buffer)[N])
{
    GetUrlReferenceCode(buffer, N);
}

int GetCompanyLogoBitmapId(); // 1138
