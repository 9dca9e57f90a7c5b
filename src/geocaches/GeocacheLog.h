#pragma once
// One log entry of a geocache. The cache owns its logs; the document's log list points at
// the same objects, which is why a log of a deleted cache stays alive with a flag.

#include "afx/afx.h"
#include "foundation/MathConstants.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CXMLElementWriter;
class CGeocache;
class CTerraDoc;

// A geocaching account: the owner of a cache, the finder of a log, the user's own account.
// Id -1 means a name typed in by hand.
struct CGeocacheUser;

// The identity key of logs and travel bugs: new for every object and every copy, never
// given twice in one run.
int64_t MakeGeocacheItemKey();

// The geocaching site's address without a trailing "/" (setting "Geocaching"\"Site").
CString GetGeocachingSiteAddress();
// An anchor to the user's profile page on the site, with the user's name (escaped) as its text.
CString GetGeocacheUserProfileLink(const CGeocacheUser& user);
// The cache's position in the default coordinate format for the sort of the log and
// travel-bug lists: 24, 27, 29 the y value, 25, 26, 30 the x value; any other column
// throws CNotSupportedException.
double GetGeocacheProjectedValue(const CGeocache* pGeocache, int nColumn);

// The address a page uses to ask the program to decrypt a log; no server answers it.
extern const LPCTSTR kGeocacheDecryptLogPrefix;

class CGeocacheLog
{
public:
    explicit CGeocacheLog(CGeocache* pGeocache);
    CGeocacheLog(const CGeocacheLog& other);
    CGeocacheLog& operator=(const CGeocacheLog&) = delete;
    virtual ~CGeocacheLog();

    // Null for a null source; the key is new and the array index -1 after a copy.
    CGeocacheLog* CopyFrom(const CGeocacheLog* pOther);

    CGeocache* GetGeocache() const { return m_pGeocache; }
    void SetGeocache(CGeocache* pGeocache) { m_pGeocache = pGeocache; }
    int32_t GetLogId() const { return m_nLogId; }
    void SetLogId(int32_t nId) { m_nLogId = nId; }
    double GetTimestamp() const { return m_dTimestamp; }
    int32_t GetLogType() const { return m_nLogType; }
    int32_t GetFinderId() const { return m_nFinderId; }
    const CString& GetFinderName() const { return m_strFinderName; }
    // The log text as it was read or typed, in its ROT13 form while encoded: what the GPX
    // writers store. Its HTML is made only for the page (GetHTML).
    const CString& GetText() const { return m_strText; }
    // The text of the log's HTML without its tags: the list column's text.
    const CString& GetPlainText() const { return m_strPlainText; }
    // Both forms at once, as the reader and the merge of a re-dated log set them.
    void SetTexts(const CString& strText, const CString& strPlainText);
    bool IsEncoded() const { return m_bEncoded != 0; }
    void SetEncoded(bool bEncoded) { m_bEncoded = bEncoded ? 1 : 0; }
    double GetLogLatitude() const { return m_dLogLatitude; }
    double GetLogLongitude() const { return m_dLogLongitude; }
    void SetLogPosition(double dLatitude, double dLongitude);
    bool HasPosition() const { return m_dLogLatitude != 0.0 || m_dLogLongitude != 0.0; }
    CStringList& GetTookItems() { return m_tookItems; }
    CStringList& GetLeftItems() { return m_leftItems; }
    CStringList& GetCompanions() { return m_companions; }
    int64_t GetKey() const { return m_nKey; }
    int32_t GetArrayIndex() const { return m_nArrayIndex; }
    void SetArrayIndex(int32_t nIndex) { m_nArrayIndex = nIndex; }
    bool IsDeleted() const { return m_bDeleted != 0; }
    void SetDeleted(bool bDeleted) { m_bDeleted = bDeleted ? 1 : 0; }

    // Each stores the value, then SetModified.
    void SetTimestamp(double dTimestamp, CTerraDoc* pDoc, int nToken);
    void SetFinder(const CGeocacheUser& finder, CTerraDoc* pDoc, int nToken);
    void SetLogType(int32_t nType, CTerraDoc* pDoc, int nToken);
    void SetModified(CTerraDoc* pDoc, int nToken);

    // The log's own columns 125 to 131; every other column is the cache's.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon, bool bWithUnits) const;
    void SetStr(CTerraDoc* pDoc, int nToken, int nColumn, const CString& strText);
    // GetGeocacheProjectedValue of the owning cache.
    double GetDouble(int nColumn) const;
    bool Edit(CTerraDoc* pDoc, int nToken);

    static CString GetLogTypeName(int nType);
    static CString GetLogTypeIcon(int nType);
    static int ParseLogType(const CString& strName);
    CString GetLogTypeSymbol() const;
    int GetActionRank() const;

    // False when the log position is out of range (it is written all the same and the
    // reason is in strError).
    bool StoreGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                  CString& strError) const;
    bool StoreGroundspeakGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                             DWORD* pdwNamespaces, CString& strError) const;
    bool WriteGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    bool WriteGroundspeakGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    void GetHTML(CString& strPage) const;

private:
    bool WriteElement(CXMLElementWriter& out, DWORD* pdwNamespaces, CString& strError, bool bGroundspeak) const;

    CGeocache* m_pGeocache;
    int32_t m_nLogId = 0;
    double m_dTimestamp = kNoValue;
    int32_t m_nLogType = -1;
    CString m_strText;
    CString m_strPlainText;
    uint8_t m_bEncoded = 0;
    double m_dLogLatitude = 0.0;
    double m_dLogLongitude = 0.0;
    CStringList m_tookItems{10};
    CStringList m_leftItems{10};
    CStringList m_companions{10};
    int32_t m_nFinderId = 0;
    CString m_strFinderName;
    int64_t m_nKey;
    int32_t m_nArrayIndex = -1;
    uint8_t m_bDeleted = 0;
};

typedef CTypedPtrList<CPtrList, CGeocacheLog*> CGeocacheLogList;

// Deletes every log of the list and empties it.
void DeleteGeocacheLogList(CGeocacheLogList& list);
