#pragma once
// The window classes of the stand-in: messages and message maps, windows, menus, the
// application object, and the classes built on them.

#include "afx/afx.h"
#include "win/WinWindow.h"
#include "afx/AfxMsg.h"
#include "afx/AfxCmdTarget.h"
#include "afx/AfxWnd.h"
#include "afx/AfxMenu.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxGdi.h"
#include "afx/AfxDC.h"
#include "afx/AfxDCWindow.h"
#include "afx/AfxImageList.h"
#include "afx/AfxCursor.h"
#include "afx/AfxDialog.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxCtrlList.h"
#include "afx/AfxPropSheet.h"
