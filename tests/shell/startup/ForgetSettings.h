#pragma once
// The program's settings of both files forgotten, as before a first start.
#include "win/Registry.h"

inline void ForgetEverySetting()
{
    for (LPCTSTR path : {u"Software\\Solvantric\\Common", u"Software\\Solvantric\\Quorvel"}) {
        HKEY hKey = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS)
            continue;
        RegDeleteTree(hKey, nullptr);
        RegCloseKey(hKey);
    }
}
