#pragma once
// An application with a main window and an initialised symbol registry, as the program has
// them after start-up.

#include "afx/AfxConv.h"
#include "afx/afxwin.h"
#include "foundation/Errors.h"
#include "styles/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <string>

using Gdiplus::ARGB;
using Gdiplus::Bitmap;

inline std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

class SymbolRegistryFixture : public ::testing::Test
{
protected:
    SymbolRegistryFixture()
    {
        m_wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        m_app.m_pMainWnd = &m_wnd;
        static const bool bLogOpen = (OpenMessageLog(_T("Quorvel")), true);
        static_cast<void>(bLogOpen);
        registry.Initialize();
    }
    ~SymbolRegistryFixture() override { m_app.m_pMainWnd = nullptr; }

    CWinApp m_app{_T("SymbolTest")};
    CWnd m_wnd;
    CSymbolRegistry registry;
};
