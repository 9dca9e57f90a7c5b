// The maker's name, site and addresses written into narrow buffers.
#include "foundation/MakerIdentity.h"

#include <cstring>

namespace {

// Holds the maker's texts and logo bitmap id as constants and hands the texts out through one
// bounded copy, so callers get their own bytes and never a pointer into this data.
const char kCompanyName[] = "Solvantric";
const char kCompanyWebAddress[] = "https://www.solvantric.com/";
const char kCompanyTagline[] = "Solvantric - GPS and Mapping Software.";
const char kUrlReferenceCode[] = "QV7RC";
const int kCompanyLogoBitmapId = 1138;

void CopyToBuffer(const char* pszText, char* pszBuffer, size_t nSize)
{
    if (!pszBuffer || nSize == 0)
        return;
    size_t n = std::strlen(pszText);
    // The >= leaves room for the terminator: with nSize 5, a text of 10 characters is cut to 4
    // plus the 0.
    if (n >= nSize)
        n = nSize - 1;
    std::memcpy(pszBuffer, pszText, n);
    pszBuffer[n] = 0;
}

} // namespace

void GetCompanyName(char* pszBuffer, size_t nSize)
{
    CopyToBuffer(kCompanyName, pszBuffer, nSize);
}

void GetCompanyWebAddress(char* pszBuffer, size_t nSize)
{
    CopyToBuffer(kCompanyWebAddress, pszBuffer, nSize);
}

void GetCompanyTagline(char* pszBuffer, size_t nSize)
{
    CopyToBuffer(kCompanyTagline, pszBuffer, nSize);
}

void GetUrlReferenceCode(char* pszBuffer, size_t nSize)
{
    CopyToBuffer(kUrlReferenceCode, pszBuffer, nSize);
}

int GetCompanyLogoBitmapId()
{
    return kCompanyLogoBitmapId;
}
