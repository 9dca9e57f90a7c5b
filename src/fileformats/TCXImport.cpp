// Training Center files: activities and courses become tracks, course points waypoints.
#include "document/TerraDoc.h"

#include "fileformats/GPXLoad.h"
#include "fileformats/GPXNamespaces.h"
#include "fileformats/TCXSAXHandler.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "geodesy/TimeUtils.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"

#include <memory>

using namespace MSXML2;

namespace {
const char kTCXImportSourceFile[] = "TCXImport.cpp";

// The result of GetElementString is not looked at, so a missing element is no error here: the
// caller gets whatever strText holds after the call.
CString ChildText(IXMLDOMNode* pNode, LPCTSTR lpszSelect)
{
    CString strText;
    CXMLUtils::GetElementString(pNode, lpszSelect, strText);
    return strText;
}
} // namespace

// Walks a loaded tree in two passes, activities before courses, and appends to the caller's lists
// as it goes, so what was read before a failure stays in them. A wrong root or a failed ReadTCX
// gives false; a root with neither activities nor courses gives true with nothing added.
bool CTerraDoc::LoadTCX(CTerraDoc* pDoc, IXMLDOMDocument2* pXml, CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                        CTypedPtrList<CPtrList, CTrack*>* pTracks, int nCommandId, CString& strError,
                        const CString& strSourcePath)
{
    (void)nCommandId;
    // A tree keeps no lines: a time outside the calendar's years is told once, with the file.
    const CTimeReportScope timeReports(
        [&strSourcePath](const CString& strTime) { TellTimeOutsideCalendar(strSourcePath, 0, strTime); });
    bool bResult = true;
    bool bOk = true;
    bool bOutOfMemory = false;
    const bool bRan = RunFormattingExceptions(bOk, strError, kTCXImportSourceFile, __LINE__, [&] {
        // Memory exhaustion is caught inside the wrapped call and kept as a flag. It is thrown
        // anew after RunFormattingExceptions has returned, so it reaches the caller as an
        // exception and not as an error text.
        try {
            CString strNamespaces;
            CStringUtils::Format(strNamespaces, _T(" xmlns='%s' xmlns:tcx='%s'"), kTrainingCenterNamespace,
                                 kTrainingCenterNamespace);
            // XPath takes a name without a prefix as one in no namespace, so the queries below
            // need the tcx: prefix bound here; a bare "Activities" would match nothing in a
            // Training Center file.
            pXml->setProperty(_T("SelectionNamespaces"), _variant_t(static_cast<LPCTSTR>(strNamespaces)));
            IXMLDOMNodePtr pRoot = pXml->selectSingleNode(_T("tcx:TrainingCenterDatabase"));
            if (!pRoot) {
                strError = _T("Top Element of XML file not TrainingCenterDatabase (TCX)");
                bResult = false;
                return;
            }
            // Without a track list the read ends here with success, and course points are not read
            // either, even when pWaypoints is given. The root has been checked by then.
            if (!pTracks)
                return;
            if (IXMLDOMNodePtr pActivities = pRoot->selectSingleNode(_T("tcx:Activities"))) {
                IXMLDOMNodeListPtr pList = pActivities->selectNodes(_T("tcx:Activity"));
                for (IXMLDOMNodePtr pActivity = pList->nextNode(); pActivity; pActivity = pList->nextNode()) {
                    const CString strId = ChildText(pActivity, _T("tcx:Id"));
                    CString strSport;
                    CXMLUtils::GetAttributeString(IXMLDOMElementPtr(pActivity), _T("Sport"), strSport);
                    // A missing Sport attribute and an empty one end in the same default.
                    if (strSport.IsEmpty())
                        strSport = _T("GPS Tracklog");
                    auto pTrack = std::make_unique<CTrack>(strId, ChildText(pActivity, _T("tcx:Notes")), strSport,
                                                           strId, kNoOwnColor);
                    IXMLDOMNodeListPtr pLaps = pActivity->selectNodes(_T("tcx:Lap"));
                    // ReadTCX stands before bResult in the condition, so a lap is still read after
                    // an earlier one failed; the other way round it would be skipped. All laps of
                    // an activity go into the one track.
                    for (IXMLDOMNodePtr pLap = pLaps->nextNode(); pLap; pLap = pLaps->nextNode())
                        bResult = pTrack->ReadTCX(pLap, pDoc, strError) && bResult;
                    KeepTCXTrack(std::move(pTrack), *pTracks);
                }
            }
            if (IXMLDOMNodePtr pCourses = pRoot->selectSingleNode(_T("tcx:Courses"))) {
                IXMLDOMNodeListPtr pList = pCourses->selectNodes(_T("tcx:Course"));
                for (IXMLDOMNodePtr pCourse = pList->nextNode(); pCourse; pCourse = pList->nextNode()) {
                    const CString strName = ChildText(pCourse, _T("tcx:Name"));
                    auto pTrack = std::make_unique<CTrack>(strName, ChildText(pCourse, _T("tcx:Notes")), _T("Course"),
                                                           strName, kNoOwnColor);
                    // A course has no laps, so the course element itself is handed to ReadTCX.
                    bResult = pTrack->ReadTCX(pCourse, pDoc, strError) && bResult;
                    KeepTCXTrack(std::move(pTrack), *pTracks);
                    if (!pWaypoints)
                        continue;
                    IXMLDOMNodeListPtr pPoints = pCourse->selectNodes(_T("tcx:CoursePoint"));
                    for (IXMLDOMNodePtr pPoint = pPoints->nextNode(); pPoint; pPoint = pPoints->nextNode()) {
                        std::unique_ptr<CWaypoint> pWaypoint = NewTCXCoursePoint();
                        // A course point that cannot be read is dropped and freed by its
                        // unique_ptr, and bResult stays as it was: only tracks make the load fail.
                        if (pWaypoint->ReadTCXCoursePoint(pPoint, strError))
                            pWaypoints->AddTail(pWaypoint.release());
                    }
                }
            }
        } catch (CMemoryException* e) {
            e->Delete();
            bOutOfMemory = true;
        }
    });
    // The caller's catch tells the file that did not fit from a damaged one.
    if (bOutOfMemory)
        AfxThrowMemoryException();
    return bRan && bResult;
}
