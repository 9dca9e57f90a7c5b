#pragma once
// What the benches that drive windows share: a home of their own, and a wait until everything
// queued before has been handled.
#include "afx/afxwin.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

// A fresh folder that the run's settings and data go to, in place of the user's.
inline std::string PrivateHome(const char* pszName = "bench")
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvel-" + pszName + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::string path = pattern + "/" + variable;
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    }
    return pattern;
}

inline constexpr UINT kFlushMessage = WM_APP + 77;

// Handles what is queued: a message posted behind it arrives last.
class CFlushWnd : public CWnd
{
public:
    bool m_bArrived = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kFlushMessage)
            return CWnd::WindowProc(message, wParam, lParam);
        m_bArrived = true;
        return 0;
    }
};

// Three rounds: what the handling of one round posts is handled in the next.
inline void ProcessEvents()
{
    CFlushWnd flush;
    if (!flush.CreateEx(0, nullptr, u"flush", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr))
        return;
    for (int i = 0; i < 3; ++i) {
        flush.m_bArrived = false;
        flush.PostMessage(kFlushMessage);
        while (!flush.m_bArrived && AfxPumpMessage())
            ;
    }
    flush.DestroyWindow();
}

} // namespace bench
