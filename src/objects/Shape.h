#pragma once
// A line or area drawn on the map or read from a file's overlay extension: points in one or
// more parts, a label, type, description, an optional own colour and free named text
// attributes. A shape closes itself into a ring by repeating its first point.

#include "msxml/MsXml.h"
#include "objects/TrackShapeBase.h"

class CShapepoint;

class CShape : public CTrackShapeBase
{
public:
    CShape(const CString& strType, const CString& strLabel, const CString& strDescription, int32_t nColor);
    // Without the points (see CopyPoints); with bKeepIdentity the source's id and index.
    CShape(const CShape& source, bool bKeepIdentity, bool bCopyLineState);
    ~CShape() override;

    void SetModified(CTerraDoc* pDoc, int nCommandHint) override;
    void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits) override;
    // Columns 0-4, 10, 12, 16-21, 47, 49-52; any other is reported and gives an empty text.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits) override;
    // 16, 20, 21 and 47; any other is reported and gives 0.
    int32_t GetInt(CTerraDoc* pDoc, int nColumn) override;
    // 4, 10, 12 and 49-52; any other is reported and gives -1.
    double GetDouble(int nColumn) override;
    // A shape has no time, speed or depth: they come back as no value, cumulative time and
    // bearing as 0.
    int32_t GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                 double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime, double* pBearing,
                                 double* pDepth) override;
    void PostObjectMessage(int nWhat) override;
    // False without distances (the length stays stale), and when an exception stopped it.
    bool UpdateStatsEntireTrack(int nCallSite, bool bWithDistances) override;
    // One "key = value" line per attribute.
    void GetAttributesText(CString& strText) override;

    void InitDefaults();
    void CopyFrom(const CShape* pSource, bool bKeepIdentity, bool bCopyLineState);
    // Takes the source's identity and copies of its points (statistics deferred, then one
    // pass without distances). False when a point could not be appended.
    bool CopyPoints(const CTrackShapeBase* pSource, CString& strError);
    // The merge of a newer copy: its data but not its points. False when the source is not
    // newer.
    bool UpdateFromNewer(const CShape* pSource, CTerraDoc* pDoc, int nCommandHint);
    void ResetStatistics();

    // 0 label, 1 type, 2 description; 3 is accepted and ignored. Others are reported.
    void SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText);
    // 16 the own colour; others are reported.
    void SetInt(CTerraDoc* pDoc, int nCommandHint, int nColumn, int32_t nValue);
    // nChoice -1: the "Track"\"Select Column" setting; 1 the description, else the label.
    void GetIdentifierText(CString& strText, int nChoice) const;
    // Opens the "website" attribute, else "osm_url"; false with neither.
    bool ViewOnline(CTerraDoc* pDoc) const;
    static void DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CShape*>& selected,
                              bool bAddCancelUndoRedo);
    // The line edit dialog on this shape; true (and the document told) unless cancelled.
    bool Edit(CTerraDoc* pDoc, int nCommandHint);

    // Appends a point the caller made; the shape owns it once the result is true, the
    // caller keeps it when false. With bNewSegment and no point, the new segment begins
    // with a copy of the last point. A position that is refused changes nothing.
    bool AddPoint(CTerraDoc* pDoc, int nCommandHint, CShapepoint* pPoint, bool bNewSegment, int nCapacity,
                  bool bDeferStatistics, CString& strError);
    // Repeats the first point at the end unless the shape is closed or already ends there.
    // False, with the shape as it was, when the point could not be appended.
    bool Close(CTerraDoc* pDoc, int nCommandHint, CString& strError);

    // The overlay polyline element under the parent; null, with strError naming the shape,
    // when anything failed.
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, CString& strError);
    // One pt element under the points element.
    bool StoreGPXPoint(const CTrackpointBase* pPoint, MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                       DWORD* pdwNamespaces, CString& strError);

    CMapStringToString m_attributes;
};

extern const char kShapeSourceFile[];
