// The namespace word of the GPX writer and the declarations it writes on the root element.
#include "fileformats/GPXNamespaces.h"

#include <iterator>

namespace {

// Three tables of namespace texts and the functions that read them. The writer's side starts from
// one bit of the namespace word: a shared linear search finds its row, over the whole table for
// the URI of an element, over the leading rows alone for what the root declares. The reader's side
// has a list of URI prefixes picked by family number and a list of known schemas handed out as a
// whole. Everything here is constant, so the pointers returned stay valid for the whole run and
// nobody frees them.
#define LIT(text) u"" text
// The hosts are narrow literals without a prefix of their own, so that they can be joined to
// further pieces; the u"" that LIT puts in front makes the whole joined literal UTF-16. An
// argument of LIT therefore has to be made of literals, not of a variable.
#define TOPOGRAFIX "http://www.topografix.com"
// The https forms stand only in schema locations. Namespace URIs keep http, because XML compares
// namespace names character by character: with https the same text would name another namespace.
#define TOPOGRAFIX_S "https://www.topografix.com"
#define BRENMARROW "http://www.brenmarrow.com"
#define GROUNDSPEAK "http://www.groundspeak.com"
#define GARMIN "http://www.garmin.com"
// This host appears in schema locations only; Garmin's namespace URIs use the www host above.
#define GARMIN_SCHEMAS "http://www8.garmin.com"
#define GARMIN_SCHEMAS_S "https://www8.garmin.com"
// Used by the known schemas alone: these namespaces have neither a bit for the writer nor a family
// for the reader.
#define GSAK "http://www.gsak.net"

// Every bit with its namespace. The rows the root declares come first, in the order in
// which xsi:schemaLocation lists them; the rows after them have no schema.
constexpr GPXNamespaceDeclaration kNamespaces[] = {
    {GPX_NS_GPX10, LIT(TOPOGRAFIX "/GPX/1/0"), _T(""), LIT(TOPOGRAFIX_S "/GPX/1/0/gpx.xsd")},
    {GPX_NS_GPX11, LIT(TOPOGRAFIX "/GPX/1/1"), _T(""), LIT(TOPOGRAFIX_S "/GPX/1/1/gpx.xsd")},
    {GPX_NS_STYLE, LIT(TOPOGRAFIX "/GPX/gpx_style/0/2"), _T(""), LIT(TOPOGRAFIX_S "/GPX/gpx_style/0/2/gpx_style.xsd")},
    {GPX_NS_OVERLAY, LIT(TOPOGRAFIX "/GPX/gpx_overlay/0/5"), _T(""),
     LIT(TOPOGRAFIX_S "/GPX/gpx_overlay/0/5/gpx_overlay.xsd")},
    {GPX_NS_MODIFIED, LIT(TOPOGRAFIX "/GPX/gpx_modified/0/1"), _T(""),
     LIT(TOPOGRAFIX_S "/GPX/gpx_modified/0/1/gpx_modified.xsd")},
    {GPX_NS_PRIVATE, LIT(TOPOGRAFIX "/GPX/Private/Solvantric/0/5"), _T(""),
     LIT(TOPOGRAFIX_S "/GPX/Private/Solvantric/0/5/solvantric.xsd")},
    {GPX_NS_GROUNDSPEAK, LIT(GROUNDSPEAK "/cache/1/0"), _T(""), LIT(GROUNDSPEAK "/cache/1/0/cache.xsd")},
    {GPX_NS_BRENMARROW_CACHE, LIT(BRENMARROW "/cache/1/1"), _T(""), LIT(BRENMARROW "/cache/1/1/cache.xsd")},
    {GPX_NS_BRENMARROW, LIT(BRENMARROW "/GPX/0/1"), _T(""), LIT(BRENMARROW "/GPX/0/1/brenmarrow.xsd")},
    {GPX_NS_GARMIN_WAYPOINT, LIT(GARMIN "/xmlschemas/WaypointExtension/v1"), _T("xmlns:wptx1"),
     LIT(GARMIN_SCHEMAS_S "/xmlschemas/WaypointExtensionv1.xsd")},
    {GPX_NS_GARMIN_GPXX, LIT(GARMIN "/xmlschemas/GpxExtensions/v3"), _T("xmlns:gpxx"),
     LIT(GARMIN_SCHEMAS_S "/xmlschemas/GpxExtensionsv3.xsd")},
    {GPX_NS_GARMIN_TRACKPOINT, LIT(GARMIN "/xmlschemas/TrackPointExtension/v1"), _T("xmlns:gpxtpx"),
     LIT(GARMIN_SCHEMAS_S "/xmlschemas/TrackPointExtensionv1.xsd")},
    {GPX_NS_GPX11_EXPLICIT, LIT(TOPOGRAFIX "/GPX/1/1"), _T(""), _T("")},
    {GPX_NS_KML_EXTENSION, _T("http://www.google.com/kml/ext/2.2"), _T(""), _T("")},
    {GPX_NS_KML, _T("http://www.opengis.net/kml/2.2"), _T(""), _T("")},
};

// The rows from GPX_NS_GPX10 to GPX_NS_GARMIN_TRACKPOINT. The three after them (the explicit GPX
// 1.1 row and the two KML rows) give a URI for elements but are not declared through this table. A
// new row with a schema goes before those three and raises this number with it; otherwise the last
// declared row drops out.
constexpr int kDeclaredCount = 12;

// Looks through the first nRows rows, so the caller chooses whether the undeclared ones count.
// nRows must not exceed the size of the table, as it is not checked here.
const GPXNamespaceDeclaration* FindNamespace(DWORD dwNamespace, int nRows)
{
    // The whole value is compared, not single bits: GPX_NS_GPX11 | GPX_NS_STYLE is 0x3 and matches
    // no row, so a caller with a word of several bits has to ask for them one at a time.
    for (int i = 0; i < nRows; ++i) {
        if (kNamespaces[i].dwNamespace == dwNamespace)
            return &kNamespaces[i];
    }
    return nullptr;
}

} // namespace

CString GetXMLNamespaceURI(DWORD dwNamespace)
{
    // These two have a URI in the table, for the root's declaration, but their elements take the
    // root's default namespace, so the answer here is empty. GPX_NS_GPX11_EXPLICIT (0x20) is not
    // caught by this test and returns the GPX 1.1 URI from its own row.
    if (dwNamespace == GPX_NS_GPX10 || dwNamespace == GPX_NS_GPX11)
        return CString();
    // All rows are searched, so the KML bits, which the root's declarations leave out, get their
    // URI here.
    const GPXNamespaceDeclaration* pNamespace = FindNamespace(dwNamespace, static_cast<int>(std::size(kNamespaces)));
    return pNamespace ? CString(pNamespace->pszNamespaceURI) : CString();
}

const GPXNamespaceDeclaration* GetGPXNamespaceDeclarations(int& nCount)
{
    // The count is smaller than the table: a caller that stays below it never meets the rows with
    // an empty schema location.
    nCount = kDeclaredCount;
    return kNamespaces;
}

// For GPX_NS_KML this returns null although GetXMLNamespaceURI knows its URI, because the search
// ends after the declared rows.
const GPXNamespaceDeclaration* FindGPXNamespaceDeclaration(DWORD dwNamespace)
{
    return FindNamespace(dwNamespace, kDeclaredCount);
}

// A const array at namespace scope would be private to this source; the extern declaration in the
// included header is what lets other sources link to it.
const TCHAR kTrainingCenterNamespace[] = LIT(GARMIN "/xmlschemas/TrainingCenterDatabase/v2");

namespace {

// Indexed by the reader's family numbers; the TrackPointExtension family reads the heart
// rate, cadence, temperatures and depth that the track writer stores.
constexpr LPCTSTR kFamilyPrefixes[] = {
    LIT(TOPOGRAFIX "/GPX/1/"),
    LIT(TOPOGRAFIX "/GPX/gpx_style/0/"),
    LIT(TOPOGRAFIX "/GPX/gpx_overlay/0/"),
    LIT(TOPOGRAFIX "/GPX/gpx_modified/0/"),
    LIT(TOPOGRAFIX "/GPX/Private/Solvantric/0/"),
    LIT(GROUNDSPEAK "/cache/1/"),
    LIT(BRENMARROW "/cache/1/"),
    LIT(BRENMARROW "/GPX/0/"),
    // Humminbird's files declare the host without a trailing slash.
    LIT("http://humminbird.com"),
    LIT("http://www.raymarine.com"),
    LIT(GARMIN "/xmlschemas/GpxExtensions/v3"),
    LIT(GARMIN "/xmlschemas/WaypointExtension/v1"),
    LIT(GARMIN "/xmlschemas/TrackPointExtension/v1"),
};

// Neither of the first two fields is a key. One prefix stands in several rows for successive
// versions (gpx_overlay for 0/1 to 0/5), and one namespace can stand under two prefixes (gpxx and
// gpxtrx for GpxExtensions/v3). An empty first field leaves the row starting with the bar, so each
// row still splits into three fields.
constexpr LPCTSTR kKnownSchemas[] = {
    LIT("|" TOPOGRAFIX "/GPX/1/0|" TOPOGRAFIX "/GPX/1/0/gpx.xsd"),
    LIT("|" TOPOGRAFIX "/GPX/1/1|" TOPOGRAFIX "/GPX/1/1/gpx.xsd"),
    LIT("gpx_style|" TOPOGRAFIX "/GPX/gpx_style/0/1|" TOPOGRAFIX "/GPX/gpx_style/0/1/gpx_style.xsd"),
    LIT("gpx_style|" TOPOGRAFIX "/GPX/gpx_style/0/2|" TOPOGRAFIX "/GPX/gpx_style/0/2/gpx_style.xsd"),
    LIT("gpx_overlay|" TOPOGRAFIX "/GPX/gpx_overlay/0/1|" TOPOGRAFIX "/GPX/gpx_overlay/0/1/gpx_overlay.xsd"),
    LIT("gpx_overlay|" TOPOGRAFIX "/GPX/gpx_overlay/0/2|" TOPOGRAFIX "/GPX/gpx_overlay/0/2/gpx_overlay.xsd"),
    LIT("gpx_overlay|" TOPOGRAFIX "/GPX/gpx_overlay/0/3|" TOPOGRAFIX "/GPX/gpx_overlay/0/3/gpx_overlay.xsd"),
    LIT("gpx_overlay|" TOPOGRAFIX "/GPX/gpx_overlay/0/4|" TOPOGRAFIX "/GPX/gpx_overlay/0/4/gpx_overlay.xsd"),
    LIT("gpx_overlay|" TOPOGRAFIX "/GPX/gpx_overlay/0/5|" TOPOGRAFIX_S "/GPX/gpx_overlay/0/5/gpx_overlay.xsd"),
    LIT("gpx_modified|" TOPOGRAFIX "/GPX/gpx_modified/0/1|" TOPOGRAFIX "/GPX/gpx_modified/0/1/gpx_modified.xsd"),
    LIT("solvantric|" TOPOGRAFIX "/GPX/Private/Solvantric/0/1|" TOPOGRAFIX
        "/GPX/Private/Solvantric/0/1/solvantric.xsd"),
    LIT("solvantric|" TOPOGRAFIX "/GPX/Private/Solvantric/0/2|" TOPOGRAFIX
        "/GPX/Private/Solvantric/0/2/solvantric.xsd"),
    LIT("solvantric|" TOPOGRAFIX "/GPX/Private/Solvantric/0/3|" TOPOGRAFIX
        "/GPX/Private/Solvantric/0/3/solvantric.xsd"),
    LIT("solvantric|" TOPOGRAFIX "/GPX/Private/Solvantric/0/4|" TOPOGRAFIX
        "/GPX/Private/Solvantric/0/4/solvantric.xsd"),
    LIT("solvantric|" TOPOGRAFIX "/GPX/Private/Solvantric/0/5|" TOPOGRAFIX_S
        "/GPX/Private/Solvantric/0/5/solvantric.xsd"),
    LIT("cache|" BRENMARROW "/cache/1/1|" BRENMARROW "/cache/1/1/cache.xsd"),
    LIT("brenmarrow|" BRENMARROW "/GPX/0/1|" BRENMARROW "/GPX/0/1/brenmarrow.xsd"),
    LIT("wptx1|" GARMIN "/xmlschemas/WaypointExtension/v1|" GARMIN_SCHEMAS_S "/xmlschemas/WaypointExtensionv1.xsd"),
    LIT("gpxx|" GARMIN "/xmlschemas/GpxExtensions/v3|" GARMIN_SCHEMAS_S "/xmlschemas/GpxExtensionsv3.xsd"),
    LIT("gpxtrx|" GARMIN "/xmlschemas/GpxExtensions/v3|" GARMIN_SCHEMAS_S "/xmlschemas/GpxExtensionsv3.xsd"),
    LIT("gpxtpx|" GARMIN "/xmlschemas/TrackPointExtension/v1|" GARMIN_SCHEMAS_S
        "/xmlschemas/TrackPointExtensionv1.xsd"),
    LIT("|" GARMIN "/xmlschemas/ActivityExtension/v1|" GARMIN_SCHEMAS "/xmlschemas/ActivityExtensionv1.xsd"),
    LIT("adv|" GARMIN "/xmlschemas/AdventuresExtensions/v1|" GARMIN_SCHEMAS "/xmlschemas/AdventuresExtensionv1.xsd"),
    LIT("prs|" GARMIN "/xmlschemas/PressureExtension/v1|" GARMIN "/xmlschemas/PressureExtensionv1.xsd"),
    LIT("trp|" GARMIN "/xmlschemas/TripExtensions/v1|" GARMIN "/xmlschemas/TripExtensionsv1.xsd"),
    LIT("tmd|" GARMIN "/xmlschemas/TripMetaDataExtensions/v1|" GARMIN "/xmlschemas/TripMetaDataExtensionsv1.xsd"),
    LIT("vptm|" GARMIN "/xmlschemas/ViaPointTransportationModeExtensions/v1|" GARMIN
        "/xmlschemas/ViaPointTransportationModeExtensionsv1.xsd"),
    LIT("ctx|" GARMIN "/xmlschemas/CreationTimeExtension/v1|" GARMIN "/xmlschemas/CreationTimeExtensionsv1.xsd"),
    LIT("gpxacc|" GARMIN "/xmlschemas/AccelerationExtension/v1|" GARMIN "/xmlschemas/AccelerationExtensionv1.xsd"),
    LIT("gpxpx|" GARMIN "/xmlschemas/PowerExtension/v1|" GARMIN "/xmlschemas/PowerExtensionv1.xsd"),
    LIT("vidx1|" GARMIN "/xmlschemas/VideoExtension/v1|" GARMIN "/xmlschemas/VideoExtensionv1.xsd"),
    LIT("uuidx|" GARMIN "/xmlschemas/IdentifierExtension/v1|" GARMIN "/xmlschemas/IdentifierExtension.xsd"),
    LIT("gpxtrkx|" GARMIN "/xmlschemas/TrackStatsExtension/v1|" GARMIN_SCHEMAS "/xmlschemas/TrackStatsExtension.xsd"),
    LIT("TopoFusion|http://www.TopoFusion.com|http://www.TopoFusion.com/topofusion.xsd"),
    LIT("groundspeak|" GROUNDSPEAK "/cache/1/0|" GROUNDSPEAK "/cache/1/0/cache.xsd"),
    LIT("groundspeak|" GROUNDSPEAK "/cache/1/0/1|" GROUNDSPEAK "/cache/1/0/1/cache.xsd"),
    LIT("gsak|" GSAK "/xmlv1/1|" GSAK "/xmlv1/1/gsak.xsd"),
    LIT("gsak|" GSAK "/xmlv1/2|" GSAK "/xmlv1/2/gsak.xsd"),
    LIT("gsak|" GSAK "/xmlv1/3|" GSAK "/xmlv1/3/gsak.xsd"),
    LIT("gsak|" GSAK "/xmlv1/4|" GSAK "/xmlv1/4/gsak.xsd"),
    LIT("gsak|" GSAK "/xmlv1/5|" GSAK "/xmlv1/5/gsak.xsd"),
    LIT("gsak|" GSAK "/xmlv1/6|" GSAK "/xmlv1/6/gsak.xsd"),
    LIT("|http://www.cluetrust.com/XML/GPXDATA/1/0|http://www.cluetrust.com/Schemas/gpxdata10.xsd"),
    LIT("gpxs|https://www.nng.com/routing/xmlschemas/gpxext/v1|https://www.nng.com/routing/xmlschemas/gpxext/v1/"
        "gpxext.xsd"),
    LIT("TT|http://www.trailtech.net/xml|http://www.trailtech.net/xml/tt_gpx_v1.xsd"),
    LIT("raymarine|http://www.raymarine.com|http://raymarine.com/gpx_schema/RaymarineGPXExtensions.xsd"),
};

} // namespace

LPCTSTR GetGPXNamespaceFamilyPrefix(int nFamily)
{
    // The table has 13 rows, so 0 to 12 are valid. The size is cast to int to keep the comparison
    // signed. Any other number gives an empty text rather than null; since every URI begins with
    // an empty text, a caller that tests prefixes must not take it for a family.
    if (nFamily < 0 || nFamily >= static_cast<int>(std::size(kFamilyPrefixes)))
        return LIT("");
    return kFamilyPrefixes[nFamily];
}

const LPCTSTR* GetKnownGPXSchemas(int& nCount)
{
    // Taken from the array itself, so a row added to the table is counted without a change here.
    nCount = static_cast<int>(std::size(kKnownSchemas));
    return kKnownSchemas;
}
