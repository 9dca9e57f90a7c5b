#pragma once
// A point inside a track or shape: its distance along the line, the next point and its
// place in the segmented storage. The owning line keeps these up to date and owns the
// points; a point owns nothing.

#include "afx/afx.h"
#include "msxml/MsXml.h"
#include "objects/GeoPoint3d.h"

#include <cstdint>

class CTrackpointBase : public CGeoPoint3d
{
public:
    CTrackpointBase(double dLatitude, double dLongitude, float fElevation);
    // The point part, then the line part; the next pointer is copied unchanged, so a copy
    // still points into the source line until its owner relinks it.
    CTrackpointBase(const CTrackpointBase& other);
    CTrackpointBase& operator=(const CTrackpointBase& other);

    // The line part only: distance, next pointer, index and segment index.
    void CopyFrom(const CTrackpointBase& other);

    double GetCumulativeDistance() const { return m_dCumulativeDistance; }
    CTrackpointBase* GetNextPoint() const { return m_pNext; }
    int32_t GetIndex() const { return m_nIndex; }
    int32_t GetSegmentIndex() const { return m_nSegmentIndex; }

    // Radians to the next point: 0 for the last point, a tenth of a millimetre across a
    // segment break (a break adds no distance but the step is never exactly 0), else the
    // 3D distance as the preferences decide.
    double GetDistanceToNext() const;
    // The same with the "3D Distance" preference read once by the caller.
    double GetDistanceToNext(bool b3DDistance) const;

    // The overlay "pt" element of this point (nothing calls it); false, with string 2801
    // around the reason, for a position out of range.
    bool StoreGPXOverlayPoint(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, DWORD* pdwNamespaces,
                              CString& strError) const;

    // The index first: it fills the gap after the elevation, so a point takes 8 bytes less.
    int32_t m_nIndex;
    double m_dCumulativeDistance;
    CTrackpointBase* m_pNext;
    int32_t m_nSegmentIndex;
};
