#pragma once
// The MFC-shaped core every part of the program builds on.

#include "afx/AfxColl.h"
#include "afx/AfxConv.h"
#include "afx/AfxException.h"
#include "afx/AfxFormat.h"
#include "afx/AfxGeometry.h"
#include "afx/AfxMsgBox.h"
#include "afx/AfxObject.h"
#include "afx/AfxString.h"
#include "afx/AfxSync.h"
#include "afx/AfxTime.h"
#include "win/WinError.h"
#include "win/WinSystem.h"
#include "win/WinTypes.h"
