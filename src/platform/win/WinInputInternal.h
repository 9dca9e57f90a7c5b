#pragma once
// What synthesised input holds down, for the key-state calls: a key that SendInput pressed
// is down until SendInput releases it, as the window system would report it.

#include <QtCore/qnamespace.h>

Qt::KeyboardModifiers AfxSyntheticModifiers();

// The Space key as the window's key events left it (no modifier reports it); the events
// set it, and a window that loses the focus releases it.
void AfxSetSpaceKeyDown(bool bDown);

// The pointing devices that synthesised pen and touch input comes from.
class QPointingDevice;
const QPointingDevice* AfxSyntheticPenDevice();
const QPointingDevice* AfxSyntheticTouchDevice();
