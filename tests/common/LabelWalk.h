#pragma once
// The walk that the map's hit tests shorten for the labels of long on-screen lists: the first
// object in list order whose drawn label outline holds the point.
#include "afx/AfxGdi.h"
#include "objects/GeoPointObject.h"

template <class T>
T* FirstLabelByWalk(const CTypedPtrList<CPtrList, T*>& list, CPoint point)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        T* p = list.GetNext(pos);
        if (!(p->IsDrawn() & kDrawnLabel))
            continue;
        POINT corners[4];
        for (int i = 0; i < 4; ++i)
            corners[i] = POINT{p->GetLabelCorners()[i].X, p->GetLabelCorners()[i].Y};
        CRgn region;
        if (region.CreatePolygonRgn(corners, 4, ALTERNATE) && region.PtInRegion(point.x, point.y))
            return p;
    }
    return nullptr;
}
