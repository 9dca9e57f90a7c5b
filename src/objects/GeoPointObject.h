#pragma once
// The base of the objects at one position (waypoints, geocaches, notes, photos). Callers
// that want a column go through the position part's CGeoBase operations, which the kinds
// override.

#include "gdiplus/GdiplusTypes.h"
#include "objects/GeoObject.h"
#include "objects/GeoPoint3d.h"

class CGeoPointObject : public CGeoObject, public CGeoPoint3d
{
public:
    CGeoPointObject(double dLatitude, double dLongitude, float fElevation);
    // A new identity, the source's position, then CopyFrom without identity.
    CGeoPointObject(const CGeoPointObject& source);

    void CopyFrom(const CGeoPointObject* pSource, bool bKeepIdentity);

    // The common point columns 0, 1, 7, 12, 13, 14 and 23 to 30; any other column throws
    // CNotSupportedException*.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bWithUnits) const override;

    // Whether the display text of the column holds the word (ContainsWord).
    bool QuickFindMatch(CTerraDoc* pDoc, int nColumn, const CString& strFind, double dRefLat, double dRefLon) const;

    // The box of the label the map drew last (top left, bottom left, bottom right, top right,
    // turned with the map), so that a click on the label finds its object; all 0 when none.
    Gdiplus::Point* GetLabelCorners() { return m_labelCorners; }

private:
    Gdiplus::Point m_labelCorners[4];
};

// The projection of the default coordinate format that the coordinate columns use: the
// one the default projection source of the geodesy gives (null until one is installed).
class CProjection;
CProjection* GetDefaultColumnProjection();

// The common end of the point kinds' hover texts: the document's block "From Active
// Point", then the last line's CR LF taken off (a text shorter than that becomes empty).
void FinishHoverText(CTerraDoc* pDoc, double dLatitude, double dLongitude, double dElevation, CString& strText);

// The texts of the coordinate columns 23 to 30 in the default projection.
void FormatCoordinateColumn(CString& strText, double dLatitude, double dLongitude, int nColumn, bool bWithUnits);
// The number of a coordinate column: x (the first coordinate) for 25, 26 and 29, y for 24,
// 27 and 30; no value when the position cannot be projected.
double GetProjectedCoordinate(double dLatitude, double dLongitude, int nColumn);
// The columns FormatCoordinateColumn writes, and those of them GetProjectedCoordinate gives.
bool IsCoordinateColumn(int nColumn);
bool IsProjectedCoordinateColumn(int nColumn);
