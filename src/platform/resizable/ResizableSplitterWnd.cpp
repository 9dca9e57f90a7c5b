#include "resizable/ResizableSplitterWnd.h"

IMPLEMENT_DYNAMIC(CResizableSplitterWnd, CSplitterWnd)
