// Course points of Training Center files read as waypoints.
#include "objects/Waypoint.h"

#include "foundation/XMLUtils.h"

using namespace MSXML2;

bool CWaypoint::ReadTCXCoursePoint(IXMLDOMNode* pElement, CString& strError)
{
    (void)strError;
    CXMLUtils::GetElementString(pElement, _T("tcx:Name"), m_strLabel);
    double dTime = 0.0;
    if (CXMLUtils::GetElementTime(pElement, _T("tcx:Time"), dTime))
        m_dCreatedTime = dTime;
    bool bPosition = false;
    if (IXMLDOMNodePtr pPosition = pElement->selectSingleNode(_T("tcx:Position"))) {
        const bool bLatitude = CXMLUtils::GetElementDouble(pPosition, _T("tcx:LatitudeDegrees"), m_dLatitude);
        const bool bLongitude = CXMLUtils::GetElementDouble(pPosition, _T("tcx:LongitudeDegrees"), m_dLongitude);
        bPosition = bLatitude && bLongitude;
    }
    float fElevation = 0.0f;
    if (CXMLUtils::GetElementFloat(pElement, _T("tcx:AltitudeMeters"), fElevation))
        m_fElevation = fElevation;
    CXMLUtils::GetElementString(pElement, _T("tcx:PointType"), m_strType);
    CXMLUtils::GetElementString(pElement, _T("tcx:Notes"), m_strDescription);
    return bPosition;
}
