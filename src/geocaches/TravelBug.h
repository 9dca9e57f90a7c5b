#pragma once
// One trackable item listed in a geocache. Every field comes from the GPX file; the cache
// owns its travel bugs.

#include "afx/afx.h"
#include "foundation/MathConstants.h"
#include "msxml/MsXml.h"

#include <cstdint>

class CXMLElementWriter;
class CGeocache;
class CTerraDoc;

class CTravelBug
{
public:
    // Keeps the cache's pocket query date of now.
    explicit CTravelBug(CGeocache* pGeocache);
    // Copies everything but the cache, which the caller sets.
    CTravelBug(const CTravelBug& other);
    CTravelBug& operator=(const CTravelBug&) = delete;
    virtual ~CTravelBug();

    void CopyFrom(const CTravelBug* pOther);

    CGeocache* GetGeocache() const { return m_pGeocache; }
    void SetGeocache(CGeocache* pGeocache) { m_pGeocache = pGeocache; }
    int32_t GetId() const { return m_nId; }
    void SetId(int32_t nId) { m_nId = nId; }
    double GetReleased() const { return m_dReleased; }
    double GetPocketQueryDate() const { return m_dPocketQueryDate; }
    int64_t GetKey() const { return m_nKey; }
    int32_t GetArrayIndex() const { return m_nArrayIndex; }
    void SetArrayIndex(int32_t nIndex) { m_nArrayIndex = nIndex; }
    bool IsDeleted() const { return m_bDeleted != 0; }
    void SetDeleted(bool bDeleted) { m_bDeleted = bDeleted ? 1 : 0; }
    void SetModified(CTerraDoc* pDoc, int nToken);

    // The travel bug's own columns 105 and 132 to 139; every other column is the cache's.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon, bool bWithUnits) const;
    // GetGeocacheProjectedValue of the owning cache.
    double GetDouble(int nColumn) const;

    // Always true.
    bool StoreGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                  CString& strError) const;
    bool StoreGroundspeakGPX(MSXML2::IXMLDOMDocument* pXMLDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                             DWORD* pdwNamespaces, CString& strError) const;
    bool WriteGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    bool WriteGroundspeakGPX(CXMLElementWriter& out, CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const;
    void GetHTML(CString& strPage) const;

    CString m_strReference;
    CString m_strName;
    CString m_strGoal;
    CString m_strAbout;
    CString m_strOwner;
    CString m_strOrigin;
    double m_dReleased = kNoValue;

private:
    CGeocache* m_pGeocache;
    int32_t m_nId = 0;
    double m_dPocketQueryDate = kNoValue;
    int64_t m_nKey;
    int32_t m_nArrayIndex = -1;
    uint8_t m_bDeleted = 0;
};

typedef CTypedPtrList<CPtrList, CTravelBug*> CTravelBugList;

// Deletes every travel bug of the list and empties it.
void DeleteTravelBugList(CTravelBugList& list);
