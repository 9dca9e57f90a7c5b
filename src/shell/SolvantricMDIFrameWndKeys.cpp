// Keys of the list views that the map answers: zoom keys and tool letters.
#include "shell/SolvantricMDIFrameWnd.h"

#include "foundation/Errors.h"
#include "shell/SolvantricSplitterMDIChildWnd.h"

namespace {
// Passes a key to the active child frame's map view as one message, and drops it when that frame
// is of another kind or the map has no window.
constexpr char kSourceFile[] = "src\\core\\SolvantricMDIFrameWnd";
}

void CSolvantricMDIFrameWnd::OnKeyDownMap(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    try {
        auto* pChild = dynamic_cast<CSolvantricSplitterMDIChildWnd*>(MDIGetActive());
        CView* pMap = pChild ? pChild->GetMapView() : nullptr;
        if (!pMap || !pMap->GetSafeHwnd())
            return;
        // The repeat count goes in the low word, the flags in the high word.
        pMap->SendMessage(kMsgMapKeyDownEnd, nChar, MAKELPARAM(nRepCnt, nFlags));
    } catch (CException* e) {
        ReportExceptionA(nChar, kSourceFile, __LINE__, "CSolvantricMDIFrameWnd::OnKeyDownMap", e);
        e->Delete();
    }
}
