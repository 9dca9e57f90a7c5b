#pragma once
// The pictures behind an image list, for the controls that show them (list controls,
// toolbars, tabs). Included only by .cpp files of the stand-in.

#include "afx/AfxImageList.h"

#include <QIcon>
#include <QImage>
#include <QSize>

// The image with its transparency (ARGB); a null image for a bad index.
QImage AfxImageListImage(HIMAGELIST himl, int i);
QIcon AfxImageListIcon(HIMAGELIST himl, int i);
QSize AfxImageListSize(HIMAGELIST himl);
