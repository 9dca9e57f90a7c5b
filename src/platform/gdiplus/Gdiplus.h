#pragma once
// The drawing library's calling forms over the platform's painter.

#include "gdiplus/GdiplusBrush.h"
#include "gdiplus/GdiplusGraphics.h"
#include "gdiplus/GdiplusImage.h"
#include "gdiplus/GdiplusMatrix.h"
#include "gdiplus/GdiplusPath.h"
#include "gdiplus/GdiplusPen.h"
#include "gdiplus/GdiplusText.h"
#include "gdiplus/GdiplusTypes.h"

namespace Gdiplus {

struct GdiplusStartupInput
{
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput
{
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

// Nothing needs starting on this platform; the token only pairs the two calls.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

} // namespace Gdiplus
