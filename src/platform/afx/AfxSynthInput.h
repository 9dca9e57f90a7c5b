#pragma once
// Input that a user makes with the window system's own machinery, put in by a test or a
// scripted run: a data source dragged onto a window and dropped there, the loop that runs a
// drag the program starts, and the end of the menu being tracked (as Esc would end it).

#include "afx/AfxOle.h"
#include "afx/AfxWnd.h"

#include <functional>
#include <vector>

// Enters the window's client point with the data, moves there and drops it (dwKeyState:
// MK_LBUTTON, MK_SHIFT, MK_CONTROL, MK_ALT). The effect the window's drop target took:
// DROPEFFECT_NONE when it refused the data or has no drop target.
DROPEFFECT AfxDragDropOnWindow(COleDataSource* pSource, CWnd* pWnd, CPoint ptClient,
                               DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE, DWORD dwKeyState = MK_LBUTTON);
// The same for files a file manager drags: the drag carries their file: addresses.
DROPEFFECT AfxDragFilesOnWindow(const std::vector<CString>& paths, CWnd* pWnd, CPoint ptClient,
                                DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

// What runs a drag that COleDataSource::DoDragDrop starts, in place of the window system's
// loop (which only a real pointer ends): it takes the source and the effects allowed and
// returns the drop effect. The loop before; an empty one gives the window system's back.
using AfxDragLoop = std::function<DROPEFFECT(COleDataSource* pSource, DWORD dwEffects)>;
AfxDragLoop AfxSetDragLoop(AfxDragLoop loop);

// Ends the popup menu that this thread tracks; FALSE when none is open.
BOOL EndMenu();
