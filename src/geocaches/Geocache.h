#pragma once
// A waypoint that carries a geocache listing, the user's own state of the cache and its
// logs and travel bugs, which it owns.

#include "foundation/MathConstants.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/Waypoint.h"
#include "shell/QuorvelApp.h"

class CGeocache : public CWaypoint
{
public:
    CGeocache(double dLatitude, double dLongitude, double dPlacedTime, double dLastPocketQueryDate,
              const CWebLinkList* pLinks);
    // A new identity, then CopyFrom without identity.
    CGeocache(const CGeocache& source);
    ~CGeocache() override;

    void SetModified(CTerraDoc* pDoc, int nToken) override;
    bool IsGeocache() const override { return true; }
    void UndoPointModify(CTerraDoc* pDoc, int nToken) override;
    CString GetLongName() const override { return m_strName; }
    // What a receiver gets: the explicit GPS name, else the cache code; the explicit GPS
    // comment, else the text as the caller passed it.
    void GetWaypointStr(CString& strText) const override;
    void GetGPSComment(CString& strText) const override;

    void CopyFrom(const CGeocache* pSource, bool bKeepIdentity);
    // Takes over a newer copy of the same cache: the user's fields when the incoming change
    // time is later, the listing when its pocket query date is later, the logs always.
    void Merge(const CGeocache* pIncoming, CTerraDoc* pDoc, int nToken);

    int32_t GetCacheID() const { return m_nCacheId; }
    CString GetCacheCode() const;
    int32_t GetCacheType() const { return m_nCacheType; }
    bool HasTravelBugs() const { return !m_travelBugs.IsEmpty(); }
    bool HasPuzzleStatus() const { return m_nPuzzleState != 0; }
    double GetLastPocketQueryDate() const { return m_dLastPocketQueryDate; }
    int32_t GetStatus() const { return m_nStatus; }

    // False when the log was not taken: the caller then deletes it.
    bool AddLog(CGeocacheLog* pLog, bool bAddToDocument, CTerraDoc* pDoc, int nToken);
    // False when a travel bug of the same id is listed: the caller then deletes it.
    bool AddTravelBug(CTravelBug* pTravelBug, bool bAddToDocument, CTerraDoc* pDoc, int nToken);
    CGeocacheLog* GetLogAt(int nIndex) const;
    const CGeocacheLogList& GetLogs() const { return m_logs; }
    const CTravelBugList& GetTravelBugs() const { return m_travelBugs; }
    void SetLogsDeleted(bool bDeleted);
    void SetTravelBugsDeleted(bool bDeleted);
    void RemoveDeletedTravelBugs(CTerraDoc* pDoc, int nToken);

    void UpdateStatus(CTerraDoc* pDoc, int nToken);
    // The status column's edit: "Found" and "DNF" also add a log of the user.
    void SetStatusFromText(CTerraDoc* pDoc, int nToken, const CString& strText);
    void SetToDo(CTerraDoc* pDoc, int nToken, bool bToDo);
    void SetRating(CTerraDoc* pDoc, int nToken, int nRating);
    void SetLastAction(CTerraDoc* pDoc, int nToken, int nAction);
    void SetHint(CTerraDoc* pDoc, int nToken, const CString& strHint);
    void SetCacheTypeFromText(const CString& strText, CTerraDoc* pDoc, int nToken);
    void SetContainerFromText(const CString& strText, CTerraDoc* pDoc, int nToken);
    // After a description was set: their plain forms are rebuilt. A plain description stays the
    // text it is, so that a save writes it back as typed.
    void UpdatePlainDescriptions();
    static int ParseCacheType(const CString& strText);
    static int ParseContainer(const CString& strText);

    // Difficulty and terrain codes: code = (int)(2 * value - 0.5), value = code / 2 + 0.5.
    static int RatingToCode(double dValue);
    static double CodeToRating(int nCode);
    // A rating on the scale of one to five stars; a file's or a user's number outside it is
    // refused, and the code it would have set stays as it was.
    static bool IsRating(double dValue);

    static CString GetCacheTypeName(int nCode);
    static CString GetContainerName(int nCode);
    static CString GetStatusName(int nCode);
    static CString GetLastActionName(int nCode);

    // Columns 98-124; every other id goes to the waypoint. bDisplay selects the plain
    // descriptions and display dates.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bDisplay) const override;
    double GetDouble(int nColumn) const override;
    void GetRawStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon, bool bDisplay);
    void SetStr(CTerraDoc* pDoc, int nToken, int nColumn, const CString& strText);
    static bool IsColumnEditable(int nColumn);
    // nMode -1 reads "Select Column"\"Geocache"; 1 gives the cache code, others the name.
    void GetDisplayName(CString& strText, int nMode) const;
    void GetHoverText(CTerraDoc* pDoc, int nMode, CString& strText) const;
    // The sort key of the log history column.
    double GetLogHistoryKey() const;

    // The cache element inside a GPX 1.1 waypoint's extensions and the groundspeak form of
    // GPX 1.0; null with strError set when the cache could not be written.
    using CWaypoint::StoreGPX;
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, CString& strError) const;
    MSXML2::IXMLDOMElementPtr StoreGroundspeakGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                                  CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    // The same into an element writer; false with strError set when not written whole.
    using CWaypoint::WriteGPX;
    bool WriteGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    bool WriteGroundspeakGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    // Fills the cache from a LOC file's waypoint element; always true.
    bool ReadLOCWaypoint(MSXML2::IXMLDOMNode* pWaypoint, CTerraDoc* pDoc, int nToken, CString& strError);

    // Appends the cache's HTML page; the log of that id is highlighted.
    void BuildHTMLPage(CString& strPage, int nHighlightLogId) const;

    // The commands: shortcut menu of the selected caches, the cache's page online, and the
    // capture of a log posted through the site's form (true when a log was added).
    static void DoContextMenu(CPoint ptScreen, const CTypedPtrList<CPtrList, CGeocache*>& selected,
                              bool bAddCancelUndoRedo, bool bNoClipboard);
    void ViewOnline(CTerraDoc* pDoc) const;
    static bool LogGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, const CString& strPostedData);

    // For the receiver transfer: the symbol of the current receiver's geocache setting
    // (both arguments ignored), and a plain waypoint copy to send instead of the cache.
    int32_t GetSymbolIndex(CTerraDoc* pDoc, bool bUseStyle) override;
    CWaypoint* MakeGPSWaypoint();
    // The Edit Geocache dialog; false when it was cancelled.
    bool Edit(CTerraDoc* pDoc, int nToken);

    CGeocacheLogList m_logs{10};
    CTravelBugList m_travelBugs{10};
    int32_t m_nCacheId = 0;
    bool m_bAvailable = true;
    bool m_bArchived = false;
    CString m_strName;
    CString m_strPlacedBy;
    CGeocacheUser m_owner{-1, CString()};
    int32_t m_nCacheType = -1;
    int32_t m_nContainer = -1;
    CString m_strCacheCountry;
    CString m_strCacheState;
    CString m_strShortDescriptionPlain;
    CString m_strLongDescriptionPlain;
    CString m_strShortDescription;
    CString m_strLongDescription;
    CString m_strHint;
    bool m_bShortDescriptionIsHTML = false;
    bool m_bLongDescriptionIsHTML = false;
    double m_dLastPocketQueryDate;
    int32_t m_nDifficulty = 1;
    int32_t m_nTerrain = 1;
    int32_t m_nStatus = 3;
    int32_t m_nRating = 0;
    double m_dFoundDate = kNoValue;
    double m_dDNFDate = kNoValue;
    int32_t m_nPuzzleState = 0;
    CString m_strNotes;
    CString m_strNearestLocation;
    int32_t m_nLastAction = -1;
    bool m_bToDo = false;

private:
    void CopyFields(const CGeocache& source);
    void CopyListing(const CGeocache& source, bool bKeepPosition);
    void CopyUserFields(const CGeocache& source);
    void CopyLogsAndTravelBugs(const CGeocache& source);
};

// The user's geocaching account as the settings hold it ("Geocaching"\"UserID" and
// "Username"); the id is 0 while unknown.
CGeocacheUser GetGeocachingUser();
