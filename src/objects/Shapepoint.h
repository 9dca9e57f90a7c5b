#pragma once
// A point of a drawn shape: a plain line point. Shape points have no list columns.

#include "objects/TrackpointBase.h"

class CShape;

class CShapepoint : public CTrackpointBase
{
public:
    // The owner is not stored; the elevation is narrowed to a float.
    CShapepoint(CShape* pOwner, double dLatitude, double dLongitude, double dElevation);
    // The whole line-point part of any track or shape point, the next pointer included
    // (the owner relinks it). A null source is a failed internal check.
    explicit CShapepoint(const CTrackpointBase* pSource);

    // Every column is a failed internal check.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bWithUnits) const override;
};

extern const char kShapepointSourceFile[];
