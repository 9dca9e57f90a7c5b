// A track or shape as an SVG path: a move to the first projected point, then relative lines.
#include "objects/Track.h"

#include "foundation/Errors.h"
#include "foundation/XMLUtils.h"
#include "objects/TrackpointBase.h"

using namespace MSXML2;

namespace {
// No namespace URI answers this bit, so the path has the empty namespace.
constexpr DWORD kSVGNamespaceBit = 0x80000000u;
} // namespace

bool CTrack::StoreSVG(CTrackShapeBase* pLine, IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent, SVGProjection pProject,
                      void* pUserData, const CString& strId, const CString& strClass, DWORD* pdwNamespaces)
{
    try {
        IXMLDOMElementPtr pPath =
            CXMLUtils::CreateChildElement(pXmlDoc, pParent, pdwNamespaces, kSVGNamespaceBit, _T("path"), true);
        CXMLUtils::SetAttribute(pXmlDoc, pPath, _T("id"), strId);
        CXMLUtils::SetAttribute(pXmlDoc, pPath, _T("class"), strClass);

        CString strPath;
        int nAccepted = 0;
        double dPreviousX = 0.0;
        double dPreviousY = 0.0;
        for (const CTrackpointBase* pPoint = pLine->GetFirstPoint(__LINE__); pPoint; pPoint = pPoint->GetNextPoint()) {
            double dX = 0.0;
            double dY = 0.0;
            if (!pProject(pUserData, pPoint->m_dLatitude, pPoint->m_dLongitude, &dX, &dY))
                continue;
            CString strStep;
            if (nAccepted == 0)
                strStep.Format(_T("M %.3f %.3f l "), dX, dY);
            else
                strStep.Format(nAccepted % 8 == 4 ? _T("%.3f %.3f\r\n") : _T("%.3f %.3f "), dX - dPreviousX,
                               dY - dPreviousY);
            strPath += strStep;
            dPreviousX = dX;
            dPreviousY = dY;
            ++nAccepted;
        }
        // Path data must begin with a move, so a line with nothing drawn is not closed either.
        if (nAccepted > 0 && pLine->IsClosed())
            strPath += _T("z");
        CXMLUtils::SetAttribute(pXmlDoc, pPath, _T("d"), strPath);
        return true;
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CTrack::StoreSVG", e);
        e->Delete();
        return false;
    }
}
