#pragma once
// Qt side of the dialog templates, for the stand-in's own .cpp files.

#include "afx/AfxDialogUnits.h"

#include <QFont>

// The font of a template: its face when installed, else the desktop's general font, at the
// template's point size.
QFont AfxDialogTemplateFont(LPCTSTR lpszFaceName, int nPointSize);
AfxDialogBaseUnits AfxGetDialogBaseUnits(const QFont& font);
