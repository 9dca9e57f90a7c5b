#pragma once
// Virtual-key codes and Qt keys, both ways (a US keyboard layout for the symbols).

#include "win/WinTypes.h"

#include <QString>

// 0 for a key that has no virtual-key code.
UINT AfxVirtualKeyFromQtKey(int nQtKey, bool bKeypad);

// The Qt key of a virtual-key code and the text the key types with these modifiers held
// (empty for keys that type nothing); Qt::Key_unknown (0) when there is none.
int AfxQtKeyFromVirtualKey(UINT nVirtualKey, bool* pbKeypad);
QString AfxTextOfVirtualKey(UINT nVirtualKey, bool bShift, bool bControl);
