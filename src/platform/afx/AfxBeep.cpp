// The beep over Qt's.
#include "afx/AfxBeep.h"

#include <QApplication>

BOOL MessageBeep(UINT)
{
    QApplication::beep();
    return TRUE;
}
