// A LOC file: loaded as the import loads it, and each waypoint element read into a geocache.

#include "FuzzSupport.h"

#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "msxml/MsXml.h"

using namespace MSXML2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    FuzzRead([&] {
        IXMLDOMDocument2Ptr pXml;
        IXMLDOMElementPtr pRoot;
        CString strError;
        if (!CXMLUtils::LoadXMLDocument(FuzzText(data, size), _T("input.loc"), pXml, pRoot, strError) || !pRoot)
            return;
        for (IXMLDOMNodePtr pNode = pRoot->GetfirstChild(); pNode; pNode = pNode->GetnextSibling()) {
            if (pNode->GetnodeName() != _bstr_t(u"waypoint"))
                continue;
            CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
            CString strReadError;
            cache.ReadLOCWaypoint(pNode, nullptr, 0, strReadError);
        }
    });
    return 0;
}
