#pragma once
// What synthesised input holds down, for the key-state calls: a key that SendInput pressed
// is down until SendInput releases it, as the window system would report it.

#include <QtCore/qnamespace.h>

Qt::KeyboardModifiers AfxSyntheticModifiers();
