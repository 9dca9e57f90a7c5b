#pragma once
// A planned path through waypoints of the document: an ordered array of legs, each naming
// one waypoint by id. Its shape, length, box, area and elevation profile all come from
// those waypoints.

#include "msxml/MsXml.h"
#include "objects/GeoLineObject.h"
#include "objects/WebLink.h"

#include <vector>

class CXMLElementWriter;
class CLeg;
class CWaypoint;
class CRouteStyle;

// The route columns beyond the common ones.
enum RouteColumn : int
{
    COLUMN_ROUTE_NUM_LEGS = 46,
};

class CRoute : public CGeoLineObject
{
public:
    CRoute(CTerraDoc* pDoc, const CString& strName, const CString& strDescription, const CString& strType,
           const CString& strLabel);
    // No legs: the owner (the undo machinery) adds them again with AddWaypoint.
    CRoute(const CRoute& source, bool bKeepIdentity, bool bWithLineState);
    // The legs must have been unlinked (UnlinkWaypoints).
    ~CRoute() override;

    void SetModified(CTerraDoc* pDoc, int nCommandHint) override;
    void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits) override;
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits) override;
    int32_t GetInt(CTerraDoc* pDoc, int nColumn) override;
    double GetDouble(int nColumn) override;
    int32_t GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                 double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime, double* pBearing,
                                 double* pDepth) override;
    void PostObjectMessage(int nWhat) override;
    virtual bool IsClosed();

    static void CopyFrom(CRoute* pDestination, const CRoute* pSource, bool bKeepIdentity, bool bWithLineState);
    bool UpdateFromNewer(const CRoute* pSource, CTerraDoc* pDoc, int nCommandHint);

    // Legs.
    int GetLegCount() const { return static_cast<int>(m_legs.size()); }
    // An index outside the legs throws CInvalidArgException*.
    CLeg* GetLeg(int nIndex) const;
    int GetLegIndex(const CLeg* pLeg) const;
    CTerraDoc* GetDocument() const { return m_pDocument; }
    // A route read ahead of its document, before it has legs, joins the document at its turn.
    void SetDocument(CTerraDoc* pDoc) { m_pDocument = pDoc; }
    CLeg* AddWaypoint(CTerraDoc* pDoc, int nCommandHint, CWaypoint* pWaypoint);
    // The same for each point in turn, the legs measured and announced once.
    void AddWaypoints(CTerraDoc* pDoc, int nCommandHint, const std::vector<CWaypoint*>& points);
    // Removes the last leg on the waypoint.
    void RemoveWaypoint(CTerraDoc* pDoc, int nCommandHint, CWaypoint* pWaypoint);
    // The list is emptied; true when at least one leg was listed.
    bool RemoveLegs(CTerraDoc* pDoc, int nCommandHint, CTypedPtrList<CPtrList, CLeg*>& legs);
    // The number of legs, 0 after a failure; the legs stay in the route.
    int UnlinkWaypoints(CTerraDoc* pDoc, int nCommandHint);
    // Unlinks every leg from its waypoint without a notice and deletes it: the route is left
    // without legs (undo gives it its recorded ones again).
    void StripLegs(CTerraDoc* pDoc);
    // Renumbers and re-measures from leg nFirst - 1 on; only 0 resets the length, the box
    // and the area (a larger first is for legs appended since the last full pass).
    void UpdateLegsFrom(int nFirst);
    bool Close(CTerraDoc* pDoc, int nCommandHint, CString& strError);
    void NameUnnamedWaypoints(CTerraDoc* pDoc, int nCommandHint);

    // Texts.
    void SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText);
    static bool IsTextColumn(int nColumn);
    // nChoice -1 reads "Route"\"Select Column".
    void GetIdentifierText(CString& strText, int nChoice);
    const CString& GetName() const { return m_strName; }
    const CString& GetDescription() const { return m_strDescription; }
    double GetRouteLength() const { return m_dLength; }

    // Style, links, edit.
    CRouteStyle* FindStyle(CTerraDoc* pDoc) const;
    CRouteStyle* FindStyleOrDefault(CTerraDoc* pDoc) const;
    bool IsFilled(CTerraDoc* pDoc);
    void AddWebLink(CTerraDoc* pDoc, int nCommandHint, CWebLink* pLink);
    const CWebLinkList& GetWebLinks() const { return m_links; }
    bool ViewOnline(CTerraDoc* pDoc);
    bool Edit(CTerraDoc* pDoc, int nCommandHint);

    // Statistics: metres (total = ascent + descent, both positive), square metres.
    void ResetElevationStats();
    void GetElevationStats(double& dTotal, double& dAscent, double& dDescent);
    double GetArea();
    // Radians along the route of the position, -1 when it lies beside no leg.
    double GetDistanceAlongRoute(double dLatitude, double dLongitude);

    // GPX: the rte element, or null with the error text set.
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                       const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, bool bForReceiver, CString& strError);
    MSXML2::IXMLDOMElementPtr StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                         const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                         DWORD* pdwNamespaces, CString& strError);
    // The same into an element writer: false with the error text set when not written.
    bool WriteGPX(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                  DWORD* pdwNamespaces, bool bForReceiver, CString& strError);
    bool WriteGPX10(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                    DWORD* pdwNamespaces, CString& strError);

    // The user interface pieces: nDetail is "Map"\"Hover" (2 for the detailed block),
    // dDistance the distance along the route under the cursor.
    void GetHoverText(CTerraDoc* pDoc, int nDetail, double dDistance, CString& strText);
    static void DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CRoute*>& selected,
                              bool bAddCancelUndoRedo);

private:
    void InitRoute();
    double ComputeArea();
    void ComputedName(CTerraDoc* pDoc, CString& strText);
    void NotifyLegsChanged(CTerraDoc* pDoc, int nCommandHint);
    // The name written to GPX: stored, computed, label, then "RTE %X".
    void GetGPXName(CTerraDoc* pDoc, CString& strName);
    // True when all went well; otherwise false, so that the caller stops and nothing of the
    // route reaches a file, and the error text inside the message naming it.
    bool FinishGPX(bool bOk, bool bWaypointFailed, CString& strError);
    CWaypoint* RequireWaypoint(CLeg* pLeg, UINT nLine);
    void WidenBounds(const CWaypoint* pWaypoint);

    CString m_strName;
    CString m_strDescription;
    double m_dLength;
    double m_dAscent;
    double m_dDescent;
    CTerraDoc* m_pDocument;
    CWebLinkList m_links;
    std::vector<CLeg*> m_legs;
};
