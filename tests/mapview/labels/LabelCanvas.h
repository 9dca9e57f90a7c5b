#pragma once
// A small picture to draw labels and symbols on, and the list of placed label boxes that a
// paint owns.

#include "afx/afx.h"
#include "gdiplus/Gdiplus.h"

struct LabelCanvas
{
    LabelCanvas(int nSide, Gdiplus::ARGB background)
        : side(nSide), background(background), bitmap(nSide, nSide, Gdiplus::PixelFormat32bppARGB), graphics(&bitmap)
    {
        graphics.Clear(Gdiplus::Color(background));
    }
    Gdiplus::ARGB At(int x, int y) const
    {
        Gdiplus::Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    // Pixels inside (bInside) or outside the rectangle that differ from the background.
    int Changed(const Gdiplus::RectF& rc, bool bInside) const
    {
        int n = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (rc.Contains(x + 0.5f, y + 0.5f) == bInside && At(x, y) != background)
                    ++n;
        return n;
    }
    int Changed() const
    {
        return Changed(Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(side), static_cast<Gdiplus::REAL>(side)), true);
    }
    int Count(Gdiplus::ARGB argb) const
    {
        int n = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                n += At(x, y) == argb;
        return n;
    }

    int side;
    Gdiplus::ARGB background;
    Gdiplus::Bitmap bitmap;
    Gdiplus::Graphics graphics;
};

// The placed boxes are the caller's to free.
struct PlacedLabelList
{
    ~PlacedLabelList()
    {
        POSITION pos = list.GetHeadPosition();
        while (pos)
            delete static_cast<Gdiplus::RectF*>(list.GetNext(pos));
    }
    CPtrList list;
};
