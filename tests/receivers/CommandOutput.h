#pragma once
// What a command prints, or nothing when it cannot be run; it has ended when this returns.

#include <cstdio>
#include <string>

inline std::string CommandOutput(const std::string& strCommand)
{
    std::string strOut;
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (!pPipe)
        return strOut;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pPipe)) > 0;)
        strOut.append(buffer, n);
    pclose(pPipe);
    return strOut;
}
