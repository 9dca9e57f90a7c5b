#pragma once
// A named point of the document. Routes hold no positions of their own: their legs name
// waypoints by id, so a waypoint keeps the ids of the routes that use it (one entry per
// leg) and brings them up to date when it moves.

#include "msxml/MsXml.h"
#include "objects/ExtendedData.h"
#include "objects/GeoPointObject.h"
#include "objects/WebLink.h"

#include <memory>
#include <vector>

class CXMLElementWriter;
class CRoute;
class CPhoto;
class CWaypointStyle;
class CSortWaypoint;

// Alignment 9: the style's default placement; 0 ... 8 the places of a 3 x 3 grid.
constexpr uint8_t kWaypointDefaultAlignment = 9;

// What a receiver shows of the waypoint.
enum WaypointDisplay : int32_t
{
    DISPLAY_SYMBOL_ONLY = 0,
    DISPLAY_SYMBOL_AND_NAME = 1,
    DISPLAY_SYMBOL_AND_COMMENT = 2,
};

// The element kinds of the waypoint writer.
enum WaypointElementKind : int
{
    WAYPOINT_ELEMENT_WPT = 0,
    WAYPOINT_ELEMENT_RTEPT = 1,
};

// An MFC pointer-to-pointer map: route id to the moved waypoint, filled by SetPosition for
// a caller that updates each changed route once.
typedef CMap<int64_t, int64_t, void*, void*> CRouteUpdateMap;

class CFixedAlloc;

class CWaypoint : public CGeoPointObject
{
public:
    CWaypoint(double dLatitude, double dLongitude, float fElevation, double dCreatedTime, int32_t nSymbolIndex,
              const CString& strType, const CString& strLabel, const CString& strDescription, const CString& strGPSName,
              const CString& strComment);
    // A new identity, then CopyFrom without identity.
    CWaypoint(const CWaypoint& source);
    ~CWaypoint() override;

    // A large file holds waypoints by the hundred thousand: they come from a pool of their own.
    static void* operator new(size_t nSize);
    static void operator delete(void* p, size_t nSize) noexcept;
    // The waypoints of the pool alive in the process (geocaches are not among them), for the
    // tests of what a failure frees.
    static size_t GetLiveCount();

    void SetModified(CTerraDoc* pDoc, int nCommandHint) override;
    virtual bool IsGeocache() const { return false; }
    virtual int32_t GetSymbolIndex(CTerraDoc* pDoc, bool bUseStyle);
    virtual void UndoPointModify(CTerraDoc* pDoc, int nCommandHint);
    virtual CString GetLongName() const;
    virtual void GetWaypointStr(CString& strText) const;
    virtual void GetGPSComment(CString& strText) const;

    void CopyFrom(const CWaypoint* pSource, bool bKeepIdentity);
    // The merge step of the document's waypoint merge; true when the source was taken over.
    bool UpdateFromNewer(const CWaypoint* pSource, CTerraDoc* pDoc, int nCommandHint);

    // Columns.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bWithUnits) const override;
    double GetDouble(int nColumn) const override;
    // The text an edit field starts from.
    void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon, bool bWithUnits);
    void SetStr(CTerraDoc* pDoc, int nCommandHint, int nColumn, const CString& strText);
    static bool IsColumnEditable(int nColumn);
    // nChoice -1 reads "Select Column"\"Waypoint".
    void GetIdentifierText(CString& strText, int nChoice) const;
    double GetSunrise() const;
    double GetSunset() const;

    // Symbols.
    int32_t GetOwnSymbolIndex();
    void SetSymbolIndex(CTerraDoc* pDoc, int nCommandHint, int32_t nIndex);
    void GetSymbolName(CTerraDoc* pDoc, CString& strName);
    int32_t GetGPSSymbolIndex(CTerraDoc* pDoc, bool bForce);
    int32_t GetSymbolImageIndex(CTerraDoc* pDoc);
    CWaypointStyle* GetStyle(CTerraDoc* pDoc) const;

    // Setters of the change protocol.
    void SetPosition(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude,
                     CRouteUpdateMap* pRouteMap);
    void SetElevation(CTerraDoc* pDoc, int nCommandHint, float fElevation);
    void SetProximity(CTerraDoc* pDoc, int nCommandHint, double dRadians);
    void SetTemperature(CTerraDoc* pDoc, int nCommandHint, double dCelsius);
    void SetDepth(CTerraDoc* pDoc, int nCommandHint, double dMeters);
    void SetLabelLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude);
    // False with the waypoint's own position when no label position is set.
    bool GetLabelLocation(double& dLatitude, double& dLongitude) const;

    // Route and photo references.
    void AddRouteReference(const CRoute* pRoute, CTerraDoc* pDoc, int nCommandHint);
    void RemoveRouteReference(const CRoute* pRoute, CTerraDoc* pDoc, int nCommandHint);
    void RemoveFromRoutes(CTerraDoc* pDoc, int nCommandHint);
    void UpdateRoutes(CTerraDoc* pDoc, int nCommandHint);
    void MovePhotos(CTerraDoc* pDoc, int nCommandHint);
    void RemovePhotoReference(const CPhoto* pPhoto, CTerraDoc* pDoc, int nCommandHint);
    const std::vector<int64_t>& GetRouteReferences() const { return ReadReferences().routes; }
    // For undo, which rebuilds the references from the legs it restores.
    void SetRouteReferences(const std::vector<int64_t>& references);
    const std::vector<int64_t>& GetPhotoReferences() const { return ReadReferences().photos; }
    // For a caller that changes them; reading goes through GetPhotoReferences, which never
    // makes room for them.
    std::vector<int64_t>& ChangePhotoReferences() { return ChangeReferences().photos; }

    // Links and pages.
    void AddLink(CWebLink* pLink);
    bool HasLinks() const { return !m_links.IsEmpty(); }
    const CWebLinkList& GetLinks() const { return m_links; }
    void ViewOnline(CTerraDoc* pDoc) const;
    bool Edit(CTerraDoc* pDoc, int nOption, bool bApplyStyleSymbol);

    // The waypoint as a GPX wpt or rtept through the file formats' writer; null with the
    // error text set when it could not be written (or no writer is installed).
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                       const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, int nElementKind, bool bForReceiver,
                                       CString& strError) const;
    MSXML2::IXMLDOMElementPtr StoreGPX10(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                         const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                                         DWORD* pdwNamespaces, int nElementKind, CString& strError) const;
    // The same into an element writer: false with the error text set when not written.
    bool WriteGPX(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                  DWORD* pdwNamespaces, int nElementKind, bool bForReceiver, CString& strError) const;
    bool WriteGPX10(CXMLElementWriter& out, const CString& strBaseFolder, const CString& strBaseUrl, CTerraDoc* pDoc,
                    DWORD* pdwNamespaces, int nElementKind, CString& strError) const;

    // A KML "Placemark" under the parent, every element in the namespace bit: name, the
    // description with the distance and bearing from the reference position (none at
    // latitude 0) and the links, a view, the time stamp when asked, the style's id, one
    // "Data" entry per column and the point. False with strError set when it could not be
    // written.
    bool StoreKML(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                  const CArray<int, int>& columns, bool bTimeStamp, double dRefLat, double dRefLon,
                  const CWaypointStyle* pStyle, DWORD* pdwNamespaces, CString& strError);

    // The user interface pieces: the shortcut menu of the selected waypoints (the column
    // and the document are not read) and the hover text (nMode is "Map"\"Hover").
    static void DoContextMenu(CPoint ptScreen, int nColumn, const CTypedPtrList<CPtrList, CWaypoint*>& selected,
                              bool bAddCancelUndoRedo, bool bCanAttachPhotos, CTerraDoc* pDoc);
    void GetHoverText(CTerraDoc* pDoc, int nMode, CString& strText) const;

    // One "tcx:CoursePoint": true when its position was read whole.
    bool ReadTCXCoursePoint(MSXML2::IXMLDOMNode* pElement, CString& strError);
    // One "waypoint" element of a LOC file as a plain waypoint named after its cache; a
    // position out of range leaves its text in strError. Always true.
    bool LoadLOC(MSXML2::IXMLDOMNode* pWaypoint, CTerraDoc* pDoc, int nToken, CString& strError);

    void SetLabel(const CString& strLabel) { m_strLabel = strLabel; }
    void SetType(const CString& strType) { m_strType = strType; }
    // WaypointDisplay: what a receiver shows of the waypoint.
    void SetDisplayMode(int32_t nMode) { m_nDisplayOnGPS = nMode; }
    int32_t GetDisplayOnGPS() const { return m_nDisplayOnGPS; }

    CString m_strDescription;
    CString m_strGPSName;
    CString m_strGPSComment;
    CString m_strAddress;
    CString m_strCity;
    CString m_strState;
    CString m_strCountry;
    CString m_strPostalCode;
    CString m_strPhoneNumber;
    double m_dCreatedTime;
    double m_dProximity;
    double m_dTemperature;
    double m_dDepth;
    int32_t m_nSymbolIndex;
    CString m_strPendingSymbolName;
    uint8_t m_nLabelAlignment;
    int32_t m_nDisplayOnGPS;
    double m_dLabelLatitude;
    double m_dLabelLongitude;
    CExtendedData m_attributes;

protected:
    CWebLinkList m_links;

private:
    // The ids of the routes (one entry per leg) and of the photos that name the waypoint,
    // held only once it has some: most waypoints of a large file have none.
    struct References
    {
        std::vector<int64_t> routes;
        std::vector<int64_t> photos;

        // Every point of a long route has some.
        static void* operator new(size_t nSize);
        static void operator delete(void* p, size_t nSize) noexcept;
        static CFixedAlloc& Pool();
    };
    const References& ReadReferences() const;
    References& ChangeReferences();
    void CopyReferences(const CWaypoint& source);
    std::unique_ptr<References> m_pReferences;

    void CopyAttributes(const CWaypoint& source);
    // The waypoint's own values that both a copy and an update from a newer copy take.
    void CopyDetails(const CWaypoint& source);
};

// The sort node of waypoints: a run of payload nodes closed by an end node, whose next is
// the node itself. Nodes are made with new and deleted singly; a node owns nothing.
class CWaypointLink
{
public:
    CWaypointLink();                                 // an end node
    explicit CWaypointLink(CSortWaypoint* pPayload); // a payload node, next null
    virtual ~CWaypointLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    // Merge-sorts the list that starts at this node; returns its first node. The sorted
    // list keeps exactly one closing end node.
    CWaypointLink* Sort();
    // Merges two sorted runs into one; their end nodes are replaced by one new end node.
    static CWaypointLink* Merge(CWaypointLink* pFirst, CWaypointLink* pSecond);

    CSortWaypoint* m_pPayload;
    CWaypointLink* m_pNext;
};
