// Geocaching LOC files: one geocache per waypoint element.
#include "document/TerraDoc.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/TimeUtils.h"

#include <memory>

using namespace MSXML2;

namespace {
const char kLOCImportSourceFile[] = "LOCImport.cpp";
constexpr UINT IDS_NOT_A_LOC_FILE = 2813;
} // namespace

// Appends to the list one geocache per waypoint, as raw pointers that are the caller's from then
// on. Those added before an exception stay in the list, so a false result does not mean an empty
// one.
bool CTerraDoc::ImportLOC(CTerraDoc* pDoc, IXMLDOMDocument2* pXml, CTypedPtrList<CPtrList, CGeocache*>& geocaches,
                          CString& strError)
{
    bool bOk = true;
    bool bRoot = true;
    const bool bRan = RunFormattingExceptions(bOk, strError, kLOCImportSourceFile, __LINE__, [&] {
        IXMLDOMNodePtr pRoot = pXml->selectSingleNode(_T("loc"));
        if (!pRoot) {
            CStringUtils::LoadString(__LINE__, strError, IDS_NOT_A_LOC_FILE);
            // The lambda ends normally here, so only this flag carries the missing root to the
            // result.
            bRoot = false;
            return;
        }
        // Read once, so all geocaches of one file get the same time.
        const double dNow = GetCurrentUnixTime();
        IXMLDOMNodeListPtr pWaypoints = IXMLDOMElementPtr(pRoot)->getElementsByTagName(_T("waypoint"));
        for (IXMLDOMNodePtr pWaypoint = pWaypoints->nextNode(); pWaypoint; pWaypoint = pWaypoints->nextNode()) {
            // Owned here until it is read, so an exception in ReadLOCWaypoint frees it.
            auto pGeocache = std::make_unique<CGeocache>(0.0, 0.0, kNoValue, dNow, nullptr);
            pGeocache->ReadLOCWaypoint(pWaypoint, pDoc, 0, strError);
            geocaches.AddTail(pGeocache.release());
        }
    });
    return bRan && bRoot;
}
