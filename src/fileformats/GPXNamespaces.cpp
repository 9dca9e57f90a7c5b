#include "fileformats/GPXNamespaces.h"

#include <iterator>

namespace {

// Every bit with its namespace. The rows the root declares come first, in the order in
// which xsi:schemaLocation lists them; the rows after them have no schema.
constexpr GPXNamespaceDeclaration kNamespaces[] = {
    {GPX_NS_GPX10, _T("http://www.topografix.com/GPX/1/0"), _T(""), _T("https://www.topografix.com/GPX/1/0/gpx.xsd")},
    {GPX_NS_GPX11, _T("http://www.topografix.com/GPX/1/1"), _T(""), _T("https://www.topografix.com/GPX/1/1/gpx.xsd")},
    {GPX_NS_STYLE, _T("http://www.topografix.com/GPX/gpx_style/0/2"), _T(""),
     _T("https://www.topografix.com/GPX/gpx_style/0/2/gpx_style.xsd")},
    {GPX_NS_OVERLAY, _T("http://www.topografix.com/GPX/gpx_overlay/0/5"), _T(""),
     _T("https://www.topografix.com/GPX/gpx_overlay/0/5/gpx_overlay.xsd")},
    {GPX_NS_MODIFIED, _T("http://www.topografix.com/GPX/gpx_modified/0/1"), _T(""),
     _T("https://www.topografix.com/GPX/gpx_modified/0/1/gpx_modified.xsd")},
    {GPX_NS_PRIVATE, _T("http://www.topografix.com/GPX/Private/Solvantric/0/5"), _T(""),
     _T("https://www.topografix.com/GPX/Private/Solvantric/0/5/solvantric.xsd")},
    {GPX_NS_GROUNDSPEAK, _T("http://www.groundspeak.com/cache/1/0"), _T(""),
     _T("http://www.groundspeak.com/cache/1/0/cache.xsd")},
    {GPX_NS_BRENMARROW_CACHE, _T("http://www.brenmarrow.com/cache/1/1"), _T(""),
     _T("http://www.brenmarrow.com/cache/1/1/cache.xsd")},
    {GPX_NS_BRENMARROW, _T("http://www.brenmarrow.com/GPX/0/1"), _T(""),
     _T("http://www.brenmarrow.com/GPX/0/1/brenmarrow.xsd")},
    {GPX_NS_GARMIN_WAYPOINT, _T("http://www.garmin.com/xmlschemas/WaypointExtension/v1"), _T("xmlns:wptx1"),
     _T("https://www8.garmin.com/xmlschemas/WaypointExtensionv1.xsd")},
    {GPX_NS_GARMIN_GPXX, _T("http://www.garmin.com/xmlschemas/GpxExtensions/v3"), _T("xmlns:gpxx"),
     _T("https://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd")},
    {GPX_NS_GARMIN_TRACKPOINT, _T("http://www.garmin.com/xmlschemas/TrackPointExtension/v1"), _T("xmlns:gpxtpx"),
     _T("https://www8.garmin.com/xmlschemas/TrackPointExtensionv1.xsd")},
    {GPX_NS_GPX11_EXPLICIT, _T("http://www.topografix.com/GPX/1/1"), _T(""), _T("")},
    {GPX_NS_KML_EXTENSION, _T("http://www.google.com/kml/ext/2.2"), _T(""), _T("")},
    {GPX_NS_KML, _T("http://www.opengis.net/kml/2.2"), _T(""), _T("")},
};

constexpr int kDeclaredCount = 12;

const GPXNamespaceDeclaration* FindNamespace(DWORD dwNamespace, int nRows)
{
    for (int i = 0; i < nRows; ++i) {
        if (kNamespaces[i].dwNamespace == dwNamespace)
            return &kNamespaces[i];
    }
    return nullptr;
}

} // namespace

CString GetXMLNamespaceURI(DWORD dwNamespace)
{
    if (dwNamespace == GPX_NS_GPX10 || dwNamespace == GPX_NS_GPX11)
        return CString();
    const GPXNamespaceDeclaration* pNamespace = FindNamespace(dwNamespace, static_cast<int>(std::size(kNamespaces)));
    return pNamespace ? CString(pNamespace->pszNamespaceURI) : CString();
}

const GPXNamespaceDeclaration* GetGPXNamespaceDeclarations(int& nCount)
{
    nCount = kDeclaredCount;
    return kNamespaces;
}

const GPXNamespaceDeclaration* FindGPXNamespaceDeclaration(DWORD dwNamespace)
{
    return FindNamespace(dwNamespace, kDeclaredCount);
}

const TCHAR kTrainingCenterNamespace[] = _T("http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2");
