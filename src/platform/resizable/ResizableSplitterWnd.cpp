// A splitter window with minimum and maximum track sizes.
#include "resizable/ResizableSplitterWnd.h"

IMPLEMENT_DYNAMIC(CResizableSplitterWnd, CSplitterWnd)
