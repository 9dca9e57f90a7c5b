// The application object as the program makes it: by a static initialiser, before main and
// before the framework's own globals may have been set up.
#include "afx/AfxWinApp.h"
#include "afx/afxwin.h"

#include <gtest/gtest.h>

namespace {

CWinApp theApp(u"StaticAppTest");

TEST(StaticAppTest, AnApplicationBuiltBeforeMainIsTheThreadsApplication)
{
    EXPECT_EQ(AfxGetApp(), &theApp);
    EXPECT_EQ(AfxGetThread(), &theApp);
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    theApp.m_pMainWnd = &wnd;
    EXPECT_EQ(AfxGetMainWnd(), &wnd);
    theApp.m_pMainWnd = nullptr;
    wnd.DestroyWindow();
}

} // namespace
