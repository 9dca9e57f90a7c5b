// Course points of Training Center files read as waypoints.
#include "objects/Waypoint.h"

#include "foundation/XMLUtils.h"
#include "objects/Trackpoint.h"

using namespace MSXML2;

// Reads a course point's name, time, position, type and notes into the waypoint. The result tells
// only whether a position was read; type and notes are read even without one, and a time that
// cannot be read leaves the created time alone.
bool CWaypoint::ReadTCXCoursePoint(IXMLDOMNode* pElement, CString& strError)
{
    (void)strError;
    CXMLUtils::GetElementString(pElement, _T("tcx:Name"), m_strLabel);
    double dTime = 0.0;
    if (CXMLUtils::GetElementTime(pElement, _T("tcx:Time"), dTime))
        m_dCreatedTime = dTime;
    const bool bPosition = CTrackpoint::ReadTCXPosition(pElement, m_dLatitude, m_dLongitude, m_fElevation);
    CXMLUtils::GetElementString(pElement, _T("tcx:PointType"), m_strType);
    CXMLUtils::GetElementString(pElement, _T("tcx:Notes"), m_strDescription);
    return bPosition;
}
