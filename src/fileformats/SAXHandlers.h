#pragma once
// The GPX reader: a SAX content handler that builds the document's objects as the file is
// parsed, and the error handler that turns the parser's faults into the reader's texts.
// Finished objects go into the caller's per-kind lists; route points are merged into the
// document at the end of each route so that the route's legs name document waypoints.

#include "afx/afx.h"
#include "fileformats/FileWaypoints.h"
#include "msxml/MsXml.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CTerraDoc;
class CWaypoint;
class CGeocache;
class CGeocacheLog;
class CTravelBug;
class CRoute;
class CTrack;
class CShape;
class CNote;
class CPhoto;
class CTrackpoint;
class CShapepoint;
class CTrackShapeBase;

// A namespace the read did not know, with its schema and the file's creator.
struct CUnknownSchemaReport
{
    CString strNamespace;
    CString strSchema;
    CString strCreator;
};
class CWaypointStyle;
class CRouteStyle;
class CFileInfo;

// The namespace families the reader tells elements apart by (prefix match, case counts).
enum GPXNamespaceFamily
{
    GPX_FAMILY_GPX = 0,
    GPX_FAMILY_STYLE,
    GPX_FAMILY_OVERLAY,
    GPX_FAMILY_MODIFIED,
    GPX_FAMILY_PRIVATE,
    GPX_FAMILY_GROUNDSPEAK,
    GPX_FAMILY_BRENMARROW_CACHE,
    GPX_FAMILY_BRENMARROW,
    GPX_FAMILY_HUMMINBIRD,
    GPX_FAMILY_RAYMARINE,
    GPX_FAMILY_GARMIN_GPXX,
    GPX_FAMILY_GARMIN_WAYPOINT,
    GPX_FAMILY_GARMIN_TRACKPOINT,
    GPX_FAMILY_COUNT
};

class CSAXLoadGPX : public AfxComObject<MSXML2::ISAXContentHandler>
{
public:
    CSAXLoadGPX(CString* pstrError, bool* pbSuccess, CString* pstrCreator, CString* pstrWarnings);
    ~CSAXLoadGPX() override;
    CSAXLoadGPX(const CSAXLoadGPX&) = delete;
    CSAXLoadGPX& operator=(const CSAXLoadGPX&) = delete;

    // Any list may be null: its kind is then not kept (route points still reach the document).
    void Initialize(CTerraDoc* pDoc, int nCommandToken, bool bKeepGeocaches, bool bKeepWaypoints, bool bKeepRoutes,
                    bool bKeepTracks, CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                    CTypedPtrList<CPtrList, CRoute*>* pRoutes, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                    CTypedPtrList<CPtrList, CShape*>* pShapes, CTypedPtrList<CPtrList, CNote*>* pNotes,
                    CTypedPtrList<CPtrList, CPhoto*>* pPhotos, CTypedPtrList<CPtrList, CGeocache*>* pGeocaches,
                    const CString& strFileFolder, const CString& strBaseAddress, bool bOwnFileInfo, bool bReceiverFile);

    // The file information the read wrote into: the handler's own (owned by it) or the
    // document's.
    CFileInfo* GetFileInfo() const { return m_pFileInfo; }
    // Where the document waypoints this read's route points stand for are kept, so that the
    // file's waypoints merged after the read can be told apart from them.
    void KeepRouteWaypointsIn(CFileWaypoints* pRouteWaypoints) { m_pRouteWaypoints = pRouteWaypoints; }
    // The file being read, which the reader's messages name, and the lines of it before the
    // text parsed.
    void NameSourceFile(const CString& strPath, int nLinesBefore = 0)
    {
        m_strSourcePath = strPath;
        m_nLinesBefore = nLinesBefore;
    }
    // A read ahead of the document, on a thread of its own and without one (Initialize with
    // no document and the lists the document's read would fill): it makes the objects as the
    // document's read makes them, into a file information of its own, and keeps for the
    // document's turn what the document, the symbols or the settings take part in (route
    // points placed, types from symbols, styles, the places of line labels). It logs nothing
    // and stops at the first element whose handling would show something or use the settings
    // (a photo to load, a geocache log, a link looked for on a receiver's media), which
    // LeftDetachedRead then tells. The unknown schemas wait in pUnknownSchemas.
    void ReadDetached(std::vector<CUnknownSchemaReport>* pUnknownSchemas) { m_pDetachedSchemas = pUnknownSchemas; }
    bool LeftDetachedRead() const { return m_bLeftDetached; }
    // At the document's turn, on its thread, after a whole detached read: what was kept for it
    // is done in the order of the document's own read, the file information goes to the
    // document's, and the handler reads on as the document's own.
    void FinishDetachedRead(CTerraDoc* pDoc, int nCommandToken, CString* pstrError, bool* pbSuccess);

    HRESULT putDocumentLocator(MSXML2::ISAXLocator* pLocator) override;
    HRESULT startDocument() override;
    HRESULT endDocument() override;
    HRESULT startPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix, const WCHAR* pwchUri, int cchUri) override;
    HRESULT endPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix) override;
    HRESULT startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                         int cchLocalName, const WCHAR* pwchQName, int cchQName,
                         MSXML2::ISAXAttributes* pAttributes) override;
    HRESULT endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName, int cchLocalName,
                       const WCHAR* pwchQName, int cchQName) override;
    HRESULT characters(const WCHAR* pwchChars, int cchChars) override;
    HRESULT ignorableWhitespace(const WCHAR* pwchChars, int cchChars) override;
    HRESULT processingInstruction(const WCHAR* pwchTarget, int cchTarget, const WCHAR* pwchData, int cchData) override;
    HRESULT skippedEntity(const WCHAR* pwchName, int cchName) override;

    // Shared steps of the element handlers.
    LPCTSTR CopyCountedText(const WCHAR* pwch, int cch);
    void PushContext(const CString& strName);
    void PopContext();
    CString GetAttribute(MSXML2::ISAXAttributes* pAttributes, LPCTSTR lpszQName);
    // Ends the reading (throws) when the attribute is absent or empty.
    CString GetRequiredAttribute(MSXML2::ISAXAttributes* pAttributes, LPCTSTR lpszQName);
    // The same check, leaving the value where the reader holds it (m_pAttributeValue).
    void FindRequiredAttribute(MSXML2::ISAXAttributes* pAttributes, LPCTSTR lpszQName);

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    // True when the text changed.
    static bool AssignCounted(CString& strTarget, const WCHAR* pwch, int cch);
    void RecordElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                       int cchLocalName);
    bool InFamily(GPXNamespaceFamily nFamily) const;
    void FindFamilies();
    bool IsGPX10() const;
    // Element starts.
    HRESULT StartRoot(MSXML2::ISAXAttributes* pAttributes);
    HRESULT DispatchStart(MSXML2::ISAXAttributes* pAttributes);
    void StartWaypoint(MSXML2::ISAXAttributes* pAttributes);
    void StartGeocache(MSXML2::ISAXAttributes* pAttributes);
    void StartLink(MSXML2::ISAXAttributes* pAttributes);
    void StartImageLink(MSXML2::ISAXAttributes* pAttributes);
    void ReadPosition(MSXML2::ISAXAttributes* pAttributes, double& dLatitude, double& dLongitude);
    uint8_t ReadAnchor(MSXML2::ISAXAttributes* pAttributes);
    void InvalidElementWarning();
    // A time of the file; one that lies outside the years the calendar holds is no time, and
    // the first such of the file is told with its line.
    double ReadTime(const CString& strText);
    CString ResolveHref(const CString& strHref, bool bSearchReceiverFolders);
    void TakeRouteLink();
    void ReportUnknownSchemas();
    // Element ends.
    void EndGPXElement();
    bool EndGeocacheElement();
    void EndBrenmarrowElement();
    void EndHumminbirdElement();
    void EndRaymarineElement();
    void EndGarminElement();
    void EndPresentationElement();
    void EndModifiedElement();
    void EndOverlayElement();
    void EndStyleElement();
    void EndPrivateElement();
    void AddShapePoint(CShapepoint* pPoint);
    void ReadPointsText();
    void FinishShape();
    void FinishNote();
    void SetPointStyleSymbol(const CString& strText, bool bPointSymbol);
    void AttachExtendedData();
    void ApplyMetadata();
    // The element's text for an object to keep: a buffer of its own, just as long, so that
    // a waypoint holds no spare room and the reader's buffer serves the next element.
    CString KeptText() const;
    // The same, shared with the previous waypoint whose element said the same (symbols and
    // types repeat from point to point).
    const CString& RepeatedText(CString& strPrevious) const;
    void FinishPoint();
    // The type a point without one takes from its symbol, and the style its own elements
    // gave it (null for none), which goes to the document.
    void TypePoint(CWaypoint* pWaypoint);
    void KeepPointStyle(CWaypoint* pWaypoint, CWaypointStyle* pStyle);
    // A waypoint of the file as it joins m_pWaypoints at pos, for the route points to find.
    void ListWaypoint(POSITION pos);
    void FinishRoute();
    // The route's points placed in the document, its label and style, and the route listed.
    void PlaceRoute();
    void FinishTrack();
    void PlaceLineLabel(CTrackShapeBase* pLine);
    void FinishTrackpoint();
    void FinishLink();
    // True when the track is kept (else it is deleted).
    bool PlaceTrack(CTrack* pTrack);
    void SplitReceiverTrack(double dTime);
    void KeepLineStyle(bool bRoute, const CString& strType);
    void IndexListedWaypoint(POSITION posListed);
    CWaypoint* PlaceRoutePoint(CWaypoint* pPoint, std::unordered_map<int64_t, CWaypoint*>* pStandIns);
    bool HasPhotoOf(const CString& strPath, int64_t nWaypointId) const;

public:
    CWaypoint* m_pWaypoint = nullptr;
    CGeocache* m_pGeocache = nullptr;
    CGeocacheLog* m_pGeocacheLog = nullptr;
    CTravelBug* m_pTravelBug = nullptr;
    CRoute* m_pRoute = nullptr;
    CTrack* m_pTrack = nullptr;
    CShape* m_pShape = nullptr;
    CNote* m_pNote = nullptr;
    CPhoto* m_pPhoto = nullptr;
    CTrackpoint* m_pTrackpoint = nullptr;
    CShapepoint* m_pShapepoint = nullptr;
    CString* m_pstrCreator;
    CString m_strVersion;
    CString m_strSchemaLocation;
    CStringArray m_declaredNamespaces;
    CStringArray m_knownSchemas;
    CString m_strLinkHref;
    CString m_strLinkText;
    CString m_strLinkType;
    bool m_bPointStyle = false;
    bool m_bLineStyle = false;
    CWaypointStyle* m_pPointStyle = nullptr;
    CRouteStyle* m_pLineStyle = nullptr; // a CTrackStyle for tracks and shapes
    CString m_prefixes[GPX_FAMILY_COUNT];
    // The name the handlers go by: the local name, unless a handler renamed the element (a
    // waypoint's label, a geocache) for the rest of it. Not a copy of the local name: that
    // would cost two atomic counts on every element of a million-point track.
    const CString& ElementName() const { return m_bElementRenamed ? m_strElementRename : m_strLocalName; }
    void RenameElement(LPCTSTR lpszName)
    {
        m_strElementRename = lpszName;
        m_bElementRenamed = true;
    }
    CString m_strElementRename;
    bool m_bElementRenamed = false;
    CString m_strNamespaceURI;
    // One bit per family whose prefix begins m_strNamespaceURI, found when it changes.
    uint32_t m_nFamilies = 0;
    CString m_strLocalName;
    CString m_strElementText;
    CString m_strContext;
    // The open contexts, innermost last: a vector, so the push and pop of each track point
    // allocate nothing.
    std::vector<CString> m_contexts;
    CStringArray m_extendedDataNames;
    CStringArray m_extendedDataValues;
    CString m_strExtendedDataName;
    CString m_strLegendClass;
    CString m_strLegendType;
    CString m_strLegendName;
    WCHAR* m_pAttributeBuffer = nullptr;
    int m_nAttributeBufferBytes = 0;
    int m_nAttributeBufferCapacity = 0;
    const WCHAR* m_pAttributeValue = nullptr;
    int m_nAttributeValueLength = 0;
    double m_dLatitude;
    double m_dLongitude;
    double m_dLabelLatitude;
    double m_dLabelLongitude;
    bool m_bLabelPoint = false;
    bool* m_pbSuccess;
    CString* m_pstrError;
    CString* m_pstrWarnings;
    bool m_bNewSegment = false;
    CString m_strLastSymbol;
    CString m_strLastSymbolType;
    CString m_strPreviousSymbolText;
    CString m_strPreviousTypeText;
    bool m_bReceiverFile = false;
    double m_dPreviousTrackpointTime = 0.0;
    CTerraDoc* m_pDoc = nullptr;
    // The reader's own, valid while it parses: the line of a refused point.
    MSXML2::ISAXLocator* m_pLocator = nullptr;
    CString m_strSourcePath;
    int m_nLinesBefore = 0;
    bool m_bBadTimeTold = false;
    CTypedPtrList<CPtrList, CWaypoint*>* m_pWaypoints = nullptr;
    CTypedPtrList<CPtrList, CRoute*>* m_pRoutes = nullptr;
    CTypedPtrList<CPtrList, CTrack*>* m_pTracks = nullptr;
    CTypedPtrList<CPtrList, CShape*>* m_pShapes = nullptr;
    CTypedPtrList<CPtrList, CNote*>* m_pNotes = nullptr;
    CTypedPtrList<CPtrList, CPhoto*>* m_pPhotos = nullptr;
    CTypedPtrList<CPtrList, CGeocache*>* m_pGeocaches = nullptr;
    bool m_bKeepGeocaches = false;
    bool m_bKeepWaypoints = false;
    bool m_bKeepRoutes = false;
    bool m_bKeepTracks = false;
    bool m_bKeepAll = false;
    CTypedPtrList<CPtrList, CWaypoint*> m_routePointWaypoints;
    CTypedPtrList<CPtrList, CGeocache*> m_routePointGeocaches;
    CPtrList m_routePointOrder;
    // The waypoints of this file in the waypoint list, until a route point takes one. Only
    // a route point looks them up, so the index is made with the first one: a file of
    // waypoints alone never makes it. Until then the waypoints listed from the first
    // unindexed one on are this file's.
    CFileWaypoints m_listedWaypoints;
    bool m_bWaypointsIndexed = false;
    POSITION m_posFirstUnindexed = nullptr;
    CFileWaypoints m_ownRouteWaypoints;
    CFileWaypoints* m_pRouteWaypoints = &m_ownRouteWaypoints;
    int m_nCommandToken = 0;
    CString m_strFileFolder;
    CString m_strBaseAddress;
    bool m_bOwnFileInfo = false;
    CFileInfo* m_pFileInfo = nullptr;
    double m_dFileTime;
    // Whether the caller reads into a file information of its own (m_bOwnFileInfo: the
    // handler owns the one it reads into, also for a detached read of a document's file).
    bool m_bPrivateFileInfo = false;
    bool m_bCopyrightYearRead = false;
    std::vector<CUnknownSchemaReport>* m_pDetachedSchemas = nullptr;
    bool m_bLeftDetached = false;

    // What a detached read keeps for the document's turn, in the order of the file: each step
    // comes after the file's waypoints it counts (the document's read had listed them).
    struct DeferredStep
    {
        explicit DeferredStep(INT_PTR nListed) : nWaypointsListed(nListed) {}
        virtual ~DeferredStep() = default;
        DeferredStep(const DeferredStep&) = delete;
        DeferredStep& operator=(const DeferredStep&) = delete;
        virtual void Apply(CSAXLoadGPX& read) = 0;
        INT_PTR nWaypointsListed;
    };
    struct LabelledLineStep;
    struct RouteStep;
    struct LineStep;
    struct NoteStyleStep;
    struct DeferredPointStyle
    {
        CWaypoint* pWaypoint;
        CWaypointStyle* pStyle;
        CString strSymbol;
        bool bSymbol;
    };
    std::vector<std::unique_ptr<DeferredStep>> m_deferredSteps;
    std::vector<DeferredPointStyle> m_deferredPointStyles;
    size_t m_nNextPointStyle = 0;
    // The symbol a point style names, found in the symbols at the document's turn.
    CString m_strDeferredStyleSymbol;
    bool m_bDeferredStyleSymbol = false;
    // While the kept steps are done: the first of the file's waypoints that the document's
    // read had not yet met (null once all are met).
    POSITION m_posUnlisted = nullptr;

    bool IsDetached() const { return m_pDetachedSchemas != nullptr; }
    bool MayReadDetached() const;
    void NewPointStyle();
    // The route with its points, the line's label place and style (pKeptLine: the line as the
    // file's lists keep it, null when it was not kept; bStats: its statistics wait too), a
    // note's style: each as a step of the document's turn.
    void DeferRoute();
    void DeferLine(CTrackShapeBase* pKeptLine, const CString& strType, bool bStats);
    void DeferNoteStyle(const CString& strType);
    void FinishDeferredPoint(CWaypoint* pWaypoint);
    INT_PTR ListedWaypointCount() const;
};

class CSAXErrorHandler : public AfxComObject<MSXML2::ISAXErrorHandler>
{
public:
    CSAXErrorHandler(CString* pstrError, bool* pbSuccess) : m_pstrError(pstrError), m_pbSuccess(pbSuccess) {}

    HRESULT error(MSXML2::ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode) override;
    HRESULT fatalError(MSXML2::ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode) override;
    HRESULT ignorableWarning(MSXML2::ISAXLocator* pLocator, const WCHAR* pwchErrorMessage,
                             HRESULT hrErrorCode) override;

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    void Report(MSXML2::ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode, LPCTSTR lpszKind);

    CString* m_pstrError;
    bool* m_pbSuccess;
};

// The unknown-namespace report: the reader queues each pair and returns at once; a worker
// of its own sends them to the maker's site, at most once per namespace and a few per run,
// never while the user works offline or when the build names no site.
void QueueUnknownSchemaReport(const CString& strNamespace, const CString& strSchema, const CString& strCreator);
// The maker's site address the reports go to; empty sends nothing. Start-up sets the
// application's; tests their own server's.
void SetUnknownSchemaReportSite(const CString& strSite, const CString& strVersion);
// Blocks until every queued report has been sent or dropped (for tests and the driver).
void WaitForUnknownSchemaReports();
