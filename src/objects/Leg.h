#pragma once
// A route's reference to one waypoint of the same document, by the waypoint's id, with
// what the route computes for it: its index, the next leg and the cumulative distance.
// Legs are created, numbered and deleted only by their route.

#include "afx/afx.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CXMLElementWriter;
class CTerraDoc;
class CWaypoint;
class CRoute;

// The leg columns.
enum LegColumn : int
{
    COLUMN_LEG_ORDER = 76,
    COLUMN_LEG_WAYPOINT_LABEL = 77,
    COLUMN_LEG_WAYPOINT_TYPE = 78,
    COLUMN_LEG_WAYPOINT_DESCRIPTION = 79,
    COLUMN_LEG_WAYPOINT = 80,
    COLUMN_LEG_WAYPOINT_COMMENT = 81,
    COLUMN_LEG_WAYPOINT_ELEVATION = 82,
    COLUMN_LEG_CUMULATIVE_DISTANCE = 83,
    COLUMN_LEG_DISTANCE = 84,
    COLUMN_LEG_BEARING = 85,
    COLUMN_LEG_GRADE = 86,
};

class CLeg
{
public:
    // Adds the route's id to the waypoint's route references (the leg is linked).
    CLeg(CWaypoint* pWaypoint, CRoute* pRoute, CTerraDoc* pDoc, int nCommandHint);
    CLeg(const CLeg&) = delete;
    CLeg& operator=(const CLeg&) = delete;
    // Deleting a linked leg is a failed internal check: unlink first.
    virtual ~CLeg();

    // A long route has a leg for each of its points: they come from a pool of their own.
    static void* operator new(size_t nSize);
    static void operator delete(void* p, size_t nSize) noexcept;

    // Takes this leg's entry out of the waypoint's route references; the leg is unlinked
    // afterwards in any case.
    void Unlink(CTerraDoc* pDoc, int nCommandHint);
    bool IsLinked() const { return m_bLinked; }

    // Looked up again by id through the route's document when not known.
    CWaypoint* GetWaypoint();
    int64_t GetWaypointId() const { return m_nWaypointId; }
    CLeg* GetNextLeg() const { return m_pNextLeg; }
    void SetNextLeg(CLeg* pLeg) { m_pNextLeg = pLeg; }
    int32_t GetIndex() const { return m_nIndex; }
    void SetIndex(int32_t nIndex) { m_nIndex = nIndex; }
    double GetCumulativeDistance() const { return m_dCumulativeDistance; }
    bool IsMarkedForRemoval() const { return m_bMarkedForRemoval; }
    void SetMarkedForRemoval(bool bMarked) { m_bMarkedForRemoval = bMarked; }
    CRoute* GetRoute() const { return m_pRoute; }

    // Only column 83 (the cumulative distance); others throw CNotSupportedException*.
    void SetDouble(int nColumn, double dValue);
    double GetDouble(int nColumn);
    // Radians from this waypoint to the next one; the last leg answers the previous leg's.
    double GetTrueBearing();
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, bool bWithUnits);

    // The waypoint as a rtept under the route's element; true when written (a leg without
    // waypoint writes nothing and succeeds).
    bool StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                  const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, bool bForReceiver,
                  CString& strError);
    bool StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, const CString& strBaseFolder,
                    const CString& strBaseUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError);
    bool WriteGPX(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                  DWORD* pdwNamespaces, bool bForReceiver, CString& strError);
    bool WriteGPX10(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                    DWORD* pdwNamespaces, CString& strError);

private:
    // The second-last leg of the route, which answers for the last one; null for a single leg.
    CLeg* GetPreviousLegForLast() const;
    double GetBearingOfType(int nBearingType);

    int64_t m_nWaypointId;
    CWaypoint* m_pWaypoint;
    CLeg* m_pNextLeg;
    int32_t m_nIndex;
    bool m_bLinked;
    CRoute* m_pRoute;
    bool m_bMarkedForRemoval;
    double m_dCumulativeDistance;
};
