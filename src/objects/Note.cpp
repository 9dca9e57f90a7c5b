// A text placed on the map at one position.
#include "objects/Note.h"

#include "document/Sort.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/LinkSort.h"
#include "objects/ObjectCommands.h"
#include "projections/Projection.h"
#include "shell/SolvantricMenu.h"
#include "styles/WaypointStyle.h"

namespace {
// Implements a text on the map: its editing, its update from a newer copy, its columns, GPX
// output, menu and hover text. The setters change a field and then call SetModified, which passes
// the change to the document; UpdateFromNewer does the same after asking for an undo point. Column
// texts other than the rotation come from CGeoPointObject. The link nodes at the end hand their
// lists to the shared merge sort.
const char kNoteSourceFile[] = "src\\core\\Note";
constexpr UINT IDS_NOTE_NOT_CONVERTED = 2796;
constexpr UINT IDS_DELETE_NOTE = 4767;
constexpr UINT IDS_DELETE_NOTES = 4773;
} // namespace

CNote::CNote(double dLatitude, double dLongitude)
    : CGeoPointObject(dLatitude, dLongitude, static_cast<float>(kNoValue)), m_dRotation(0.0),
      m_nAlignment(kNoteDefaultAlignment), m_fHeight(0.0f)
{}

CNote::CNote(const CNote& source)
    : CGeoPointObject(source), m_dRotation(source.m_dRotation), m_nAlignment(source.m_nAlignment),
      m_fHeight(source.m_fHeight)
{}

void CNote::SetModified(CTerraDoc* pDoc, int nCommandHint)
{
    // With a null document or hint 0 the change goes unannounced. The modified time is not touched
    // here.
    if (pDoc && nCommandHint != 0)
        pDoc->NotesChanged(this, nCommandHint);
}

void CNote::CopyFrom(const CNote* pSource, bool bKeepIdentity)
{
    if (pSource == this)
        return;
    CGeoPointObject::CopyFrom(pSource, bKeepIdentity);
    if (!pSource)
        return;
    m_dRotation = pSource->m_dRotation;
    m_nAlignment = pSource->m_nAlignment;
    m_fHeight = pSource->m_fHeight;
}

bool CNote::UpdateFromNewer(const CNote* pSource, CTerraDoc* pDoc, int nCommandHint)
{
    if (pSource == this && ReportAssertion(0, 0, kNoteSourceFile, 54))
        ExitCurrentThread(-1);
    if (!pSource)
        return false;
    if (!IsGreaterOrUnset(pSource->m_dModifiedTime, m_dModifiedTime))
        return false;
    // The undo point has to come before the first assignment, while the note still holds its old
    // values. A note that already carries an undo mark asks for no other.
    if (m_nUndoMark == 0 && pDoc && nCommandHint != 0)
        pDoc->UndoPointModifyNote(62, this, nCommandHint);
    m_dModifiedTime = pSource->m_dModifiedTime;
    m_dRotation = pSource->m_dRotation;
    m_nAlignment = pSource->m_nAlignment;
    m_fHeight = pSource->m_fHeight;
    m_nImportance = pSource->m_nImportance;
    m_dLatitude = pSource->m_dLatitude;
    m_dLongitude = pSource->m_dLongitude;
    m_strLabel = pSource->m_strLabel;
    m_strType = pSource->m_strType;
    SetModified(pDoc, nCommandHint);
    return true;
}

void CNote::SetText(CTerraDoc* pDoc, int nCommandHint, const CString& strText)
{
    m_strLabel = strText;
    SetModified(pDoc, nCommandHint);
}

void CNote::SetType(CTerraDoc* pDoc, int nCommandHint, const CString& strType)
{
    m_strType = strType;
    SetModified(pDoc, nCommandHint);
}

void CNote::SetRotation(CTerraDoc* pDoc, int nCommandHint, double dDegrees)
{
    // At most one turn is corrected in each direction, so the input must lie from -360 to below
    // 720: -90 becomes 270 and 450 becomes 90. The order matters: a tiny negative value can round
    // to exactly 360 when the turn is added, and the second test brings it to 0.
    if (dDegrees < 0.0)
        dDegrees += 360.0;
    if (dDegrees >= 360.0)
        dDegrees -= 360.0;
    m_dRotation = dDegrees;
    SetModified(pDoc, nCommandHint);
}

void CNote::SetHeight(CTerraDoc* pDoc, int nCommandHint, float fHeight)
{
    m_fHeight = fHeight;
    SetModified(pDoc, nCommandHint);
}

void CNote::GetStr(CTerraDoc* pDoc, int nColumn, CString& strText, double dRefLat, double dRefLon,
                   bool bWithUnits) const
{
    if (nColumn == COLUMN_ROTATION) {
        // The cast drops the fraction, so 89.9 shows as 89 while GetDouble still gives 89.9.
        CStringUtils::Format(strText, _T("%d"), static_cast<int>(m_dRotation));
        return;
    }
    CGeoPointObject::GetStr(pDoc, nColumn, strText, dRefLat, dRefLon, bWithUnits);
}

double CNote::GetDouble(int nColumn) const
{
    if (IsProjectedCoordinateColumn(nColumn))
        return GetProjectedCoordinate(m_dLatitude, m_dLongitude, nColumn);
    switch (nColumn) {
    case COLUMN_ROTATION:
        return m_dRotation;
    default:
        AfxThrowNotSupportedException();
    }
}

CWaypointStyle* CNote::GetStyle(CTerraDoc* pDoc) const
{
    return pDoc ? pDoc->GetWaypointStyle(m_strType, true) : nullptr;
}

MSXML2::IXMLDOMElementPtr CNote::StoreGPX(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent,
                                          CTerraDoc* pDoc, DWORD* pdwNamespaces, CString& strError) const
{
    bool bOk = true;
    MSXML2::IXMLDOMElementPtr pLabel;
    if (RunFormattingExceptions(bOk, strError, kNoteSourceFile, 167, [&] {
            // The style of the note's type comes first, then the document's default. This local
            // one serves when neither is there, and it has to live until StoreGPXLabel returns.
            CWaypointStyle fallback;
            CWaypointStyle* pStyle = GetStyle(pDoc);
            if (!pStyle && pDoc)
                pStyle = pDoc->GetDefaultWaypointStyle();
            if (!pStyle)
                pStyle = &fallback;
            pLabel = pStyle->StoreGPXLabel(pXmlDoc, pParent, pDoc, true, m_dLatitude, m_dLongitude, m_nAlignment,
                                           m_nImportance, m_fHeight, m_strLabel, m_strType, true, m_dModifiedTime,
                                           m_dRotation, pdwNamespaces, strError);
        }))
        return pLabel;
    // The earlier message is copied first, because strError is also the target of the formatting.
    const CString strPrevious = strError;
    CStringUtils::FormatResource(strError, IDS_NOTE_NOT_CONVERTED, m_strLabel, strPrevious);
    return MSXML2::IXMLDOMElementPtr();
}

void CNote::DoContextMenu(CPoint ptScreen, int, const CTypedPtrList<CPtrList, CNote*>& selected,
                          bool bAddCancelUndoRedo)
{
    CSolvantricMenu menu;
    if (bAddCancelUndoRedo)
        menu.AppendCancelUndoRedo();
    if (selected.GetCount() == 1)
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, IDS_DELETE_NOTE);
    else if (selected.GetCount() > 1)
        menu.AppendMenuString(ID_EDIT_DELETE_OBJECTS, IDS_DELETE_NOTES);
    menu.DoPopupMenu(ptScreen);
}

void CNote::GetHoverText(CTerraDoc* pDoc, int nMode, CString& strText) const
{
    if (nMode == 2 && !m_strLabel.IsEmpty()) {
        strText += m_strLabel;
        // FinishHoverText cuts the last two characters, so the label needs this line end even when
        // nothing follows it.
        strText += _T("\r\n");
    }
    FinishHoverText(pDoc, m_dLatitude, m_dLongitude, m_fElevation, strText);
}

void CNote::ViewOnline(CTerraDoc* pDoc) const
{
    if (pDoc)
        pDoc->ViewWaypointOnline(m_dLatitude, m_dLongitude, 0.0, m_strLabel, CString());
}

// An end node points to itself, so SortLinkList can step past it without a test: in a list of two
// nodes, three steps from the first lead to the second, the end and the end again.
CNoteLink::CNoteLink() : m_pPayload(nullptr), m_pNext(this) {}

// The next pointer is null until the caller links the node; the chain must close with an end node
// before it is sorted.
CNoteLink::CNoteLink(CSortNote* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CNoteLink* CNoteLink::Sort()
{
    // The returned node is the new start of the list; this node may now stand anywhere in it.
    return SortLinkList(this);
}

CNoteLink* CNoteLink::Merge(CNoteLink* pFirst, CNoteLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
