// The user's geographical location, from the territory of the process locale.
#include "win/WinGeo.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// The territory of a POSIX locale name "language[_TERRITORY][.codeset][@modifier]"; empty
// unless it is two letters (a numeric region such as "es_419" names no nation).
std::string TerritoryOfLocaleName(const std::string& strName)
{
    const size_t nUnderscore = strName.find('_');
    if (nUnderscore == std::string::npos)
        return {};
    const size_t nEnd = strName.find_first_of(".@", nUnderscore + 1);
    std::string strTerritory =
        strName.substr(nUnderscore + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nUnderscore - 1);
    if (strTerritory.size() != 2 || !std::isalpha(static_cast<unsigned char>(strTerritory[0])) ||
        !std::isalpha(static_cast<unsigned char>(strTerritory[1])))
        return {};
    for (char& c : strTerritory)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return strTerritory;
}

// As the C library chooses the locale of messages: the first of the variables that is set
// and not empty decides.
std::string UserLocaleName()
{
    for (const char* pszVariable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* pszValue = std::getenv(pszVariable);
        if (pszValue != nullptr && *pszValue != '\0')
            return pszValue;
    }
    return {};
}

} // namespace

int GetUserDefaultGeoName(LPWSTR lpGeoName, int cchGeoName)
{
    const std::string strTerritory = TerritoryOfLocaleName(UserLocaleName());
    if (strTerritory.empty())
        return 0;
    const int nNeeded = static_cast<int>(strTerritory.size()) + 1;
    if (cchGeoName == 0)
        return nNeeded;
    if (lpGeoName == nullptr || cchGeoName < nNeeded)
        return 0;
    for (size_t i = 0; i < strTerritory.size(); ++i)
        lpGeoName[i] = static_cast<WCHAR>(strTerritory[i]);
    lpGeoName[strTerritory.size()] = 0;
    return nNeeded;
}
