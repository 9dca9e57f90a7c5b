// The base of every data object: identity, command bookkeeping and transient marks.
#include "objects/GeoObject.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"

#include <atomic>

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be local to this source, and the line objects could not link to it.
const char kGeoSourceFile[] = "src\\core\\Geo";

namespace {
// Copies take their ids from the same counter as new objects, so that no two objects of a
// run share an id (legs, route references and undo records find objects by id).
std::atomic<int64_t> g_nNextObjectId{1};

// fetch_add returns the value before the increment, so concurrent callers get different ids and 0
// is not handed out.
int64_t TakeNextId()
{
    return g_nNextObjectId.fetch_add(1);
}
} // namespace

CGeoObject::CGeoObject()
    : m_nId(TakeNextId()), m_nIndex(-1), m_nImportance(3), m_nUndoMark(0), m_bMarked(0), m_nDrawn(0),
      m_dModifiedTime(kNoValue)
{}

// The id 0 is a placeholder that CopyFrom replaces at once, so this copy takes only one id.
CGeoObject::CGeoObject(const CGeoObject& source)
    : m_nId(0), m_nIndex(-1), m_nImportance(3), m_nUndoMark(0), m_bMarked(0), m_nDrawn(0), m_dModifiedTime(kNoValue)
{
    CopyFrom(&source, false);
}

CGeoObject::~CGeoObject() = default;

CGeoObject* CGeoObject::CopyFrom(const CGeoObject* pSource, bool bKeepIdentity)
{
    if (pSource == this)
        return this;
    if (!pSource)
        return nullptr;
    m_nImportance = pSource->m_nImportance;
    // The mark is copied even under a new identity, so a copy of a recorded object passes
    // CheckRecorded.
    m_nUndoMark = pSource->m_nUndoMark;
    m_dModifiedTime = pSource->m_dModifiedTime;
    m_bMarked = pSource->m_bMarked;
    m_nDrawn = 0;
    m_strLabel = pSource->m_strLabel;
    m_strType = pSource->m_strType;
    if (bKeepIdentity) {
        m_nId = pSource->m_nId;
        m_nIndex = pSource->m_nIndex;
    } else {
        m_nId = TakeNextId();
        m_nIndex = -1;
    }
    return this;
}

void CGeoObject::SetImportance(CTerraDoc* pDoc, int nCommandHint, int8_t nImportance)
{
    // Out-of-range values are not clamped to the nearer end: 12 becomes 0, not 9.
    m_nImportance = (nImportance < 0 || nImportance > 9) ? 0 : nImportance;
    CheckRecorded(nCommandHint, kGeoSourceFile, 58);
    SetModified(pDoc, nCommandHint);
}

int64_t CGeoObject::PeekNextId()
{
    // Reserves nothing; another thread may take this id first.
    return g_nNextObjectId.load();
}

void CGeoObject::CheckRecorded(int nCommandHint, LPCSTR pszSourceFile, UINT nLine) const
{
    if (nCommandHint != 0 && m_nUndoMark == 0 && ReportAssertion(0, m_nUndoMark, pszSourceFile, nLine))
        ExitCurrentThread(-1);
}

// Only stores the text; CheckRecorded and SetModified are left to the caller.
bool CGeoObject::StoreTextColumn(int nColumn, const CString& strText, CString& strDescription, CString* pName)
{
    switch (nColumn) {
    case COLUMN_LABEL:
        m_strLabel = strText;
        return true;
    case COLUMN_TYPE:
        m_strType = strText;
        return true;
    case COLUMN_DESCRIPTION:
        strDescription = strText;
        return true;
    case COLUMN_NAME:
        if (pName)
            *pName = strText;
        return true;
    default:
        return false;
    }
}
