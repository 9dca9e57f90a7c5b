#pragma once
// A text placed on the map at one position: the label is the note's text, the type names
// the point style that draws it.

#include "msxml/MsXml.h"
#include "objects/GeoPointObject.h"

class CWaypointStyle;
class CSortNote;

// Alignment 9: the style's default placement; 0 ... 8 the places of a 3 x 3 grid.
constexpr uint8_t kNoteDefaultAlignment = 9;

class CNote : public CGeoPointObject
{
public:
    CNote(double dLatitude, double dLongitude);
    // A new identity, then CopyFrom without identity.
    CNote(const CNote& source);

    void SetModified(CTerraDoc* pDoc, int nCommandHint) override;

    void CopyFrom(const CNote* pSource, bool bKeepIdentity);
    // The merge step of the document's note merge: takes the source's data (not its
    // elevation) when the source is newer; true when it did.
    bool UpdateFromNewer(const CNote* pSource, CTerraDoc* pDoc, int nCommandHint);

    CString GetText() const { return m_strLabel; }
    // The reader's setters; they tell the document but check no undo mark.
    void SetText(CTerraDoc* pDoc, int nCommandHint, const CString& strText);
    void SetType(CTerraDoc* pDoc, int nCommandHint, const CString& strType);
    // Brought once into 0 ... 360 from either side.
    void SetRotation(CTerraDoc* pDoc, int nCommandHint, double dDegrees);
    void SetHeight(CTerraDoc* pDoc, int nCommandHint, float fHeight);
    double GetRotation() const { return m_dRotation; }
    uint8_t GetAlignment() const { return m_nAlignment; }
    void SetAlignment(uint8_t nAlignment) { m_nAlignment = nAlignment; }
    float GetHeight() const { return m_fHeight; }

    // Column 22 the rotation in whole degrees; the others as every point object.
    void GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                bool bWithUnits) const override;
    // 22 the rotation; 24 to 27, 29 and 30 the projected coordinates; others throw.
    double GetDouble(int nColumn) const override;

    CWaypointStyle* GetStyle(CTerraDoc* pDoc) const;

    // One overlay label element under the parent; null with strError set on failure.
    MSXML2::IXMLDOMElementPtr StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent, CTerraDoc* pDoc,
                                       DWORD* pdwNamespaces, CString& strError) const;

    // The shortcut menu of the selected notes (the column is not read).
    static void DoContextMenu(CPoint ptScreen, int nColumn, const CTypedPtrList<CPtrList, CNote*>& selected,
                              bool bAddCancelUndoRedo);
    // nMode is the "Map"\"Hover" preference; 2 puts the note's text first.
    void GetHoverText(CTerraDoc* pDoc, int nMode, CString& strText) const;
    void ViewOnline(CTerraDoc* pDoc) const;

    double m_dRotation;
    uint8_t m_nAlignment;
    float m_fHeight;
};

// The sort node of notes: a run of payload nodes closed by an end node, whose next is the
// node itself. Nodes are made with new and deleted singly; a node owns nothing.
class CNoteLink
{
public:
    CNoteLink();                             // an end node
    explicit CNoteLink(CSortNote* pPayload); // a payload node, next null
    virtual ~CNoteLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    // Merge-sorts the list that starts at this node; returns its first node. The sorted
    // list keeps exactly one closing end node.
    CNoteLink* Sort();
    // Merges two sorted runs into one; their end nodes are replaced by one new end node.
    static CNoteLink* Merge(CNoteLink* pFirst, CNoteLink* pSecond);

    CSortNote* m_pPayload;
    CNoteLink* m_pNext;
};
