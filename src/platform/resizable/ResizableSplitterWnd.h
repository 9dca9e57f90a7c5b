#pragma once
// A splitter window with the kit's minimum and maximum track sizes.

#include "afx/AfxSplitter.h"
#include "resizable/ResizableLayout.h"

class CResizableSplitterWnd : public CSplitterWnd, public CResizableMinMax
{
    DECLARE_DYNAMIC(CResizableSplitterWnd)
public:
    CResizableSplitterWnd() = default;

protected:
    CWnd* GetResizableWnd() const override { return const_cast<CResizableSplitterWnd*>(this); }
};
