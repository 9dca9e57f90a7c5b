/*
 * Checks how a namespace bit becomes the URI for creating an element, and which declarations a GPX
 * root can carry for it. One test pins the URI of single bits, one walks the whole declaration
 * table and compares it with those URIs, and one looks up single rows. The table and the URI
 * lookup have to agree for extension bits, or an element would lie in a namespace its root never
 * declared. The tests share no state and can run in any order.
 */
#include "fileformats/GPXNamespaces.h"
#include "common/Utf8Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GPXNamespaces, CoreAndUnknownBitsCreateElementsWithoutANamespace)
{
    for (DWORD bit : {GPX_NS_GPX11, GPX_NS_GPX10, 0x40u, 0x80000000u, 0u})
        EXPECT_EQ("", U8(GetXMLNamespaceURI(bit))) << bit;
    EXPECT_EQ("http://www.topografix.com/GPX/gpx_style/0/2", U8(GetXMLNamespaceURI(GPX_NS_STYLE)));
    EXPECT_EQ("http://www.topografix.com/GPX/1/1", U8(GetXMLNamespaceURI(GPX_NS_GPX11_EXPLICIT)));
    EXPECT_EQ("http://www.garmin.com/xmlschemas/TrackPointExtension/v1",
              U8(GetXMLNamespaceURI(GPX_NS_GARMIN_TRACKPOINT)));
    EXPECT_EQ("http://www.opengis.net/kml/2.2", U8(GetXMLNamespaceURI(GPX_NS_KML)));
}

TEST(GPXNamespaces, TheRootDeclaresInTheWritersOrder)
{
    int nCount = 0;
    const GPXNamespaceDeclaration* pDeclarations = GetGPXNamespaceDeclarations(nCount);
    std::vector<DWORD> bits;
    for (int i = 0; i < nCount; ++i)
        bits.push_back(pDeclarations[i].dwNamespace);
    // The sequence is the writer's own and not numeric: 8192 stands before 4096. Comparing the
    // whole vector also fixes the number of rows at twelve.
    EXPECT_EQ((std::vector<DWORD>{16, 1, 2, 4, 8, 256, 2048, 8192, 4096, 131072, 1024, 32768}), bits);

    for (int i = 0; i < nCount; ++i) {
        const GPXNamespaceDeclaration& d = pDeclarations[i];
        // An element of an extension bit lies in the namespace the root declares for it.
        if (d.dwNamespace != GPX_NS_GPX10 && d.dwNamespace != GPX_NS_GPX11) {
            // The two core bits are left out above because their element URI is empty while their
            // row holds a real one.
            EXPECT_EQ(U8(d.pszNamespaceURI), U8(GetXMLNamespaceURI(d.dwNamespace)));
        }
        EXPECT_EQ(0, CString(d.pszNamespaceURI).Find(u"http://")) << d.dwNamespace;
    }
}

TEST(GPXNamespaces, OnlyGarminsNamespacesGetARootDeclaration)
{
    struct Case
    {
        DWORD bit;
        const char* attribute;
        const char* schema;
    } cases[] = {
        {GPX_NS_GPX11, "", "https://www.topografix.com/GPX/1/1/gpx.xsd"},
        {GPX_NS_GPX10, "", "https://www.topografix.com/GPX/1/0/gpx.xsd"},
        {GPX_NS_PRIVATE, "", "https://www.topografix.com/GPX/Private/Solvantric/0/5/solvantric.xsd"},
        {GPX_NS_GROUNDSPEAK, "", "http://www.groundspeak.com/cache/1/0/cache.xsd"},
        {GPX_NS_GARMIN_WAYPOINT, "xmlns:wptx1", "https://www8.garmin.com/xmlschemas/WaypointExtensionv1.xsd"},
        {GPX_NS_GARMIN_GPXX, "xmlns:gpxx", "https://www8.garmin.com/xmlschemas/GpxExtensionsv3.xsd"},
        {GPX_NS_GARMIN_TRACKPOINT, "xmlns:gpxtpx", "https://www8.garmin.com/xmlschemas/TrackPointExtensionv1.xsd"},
    };
    for (const Case& c : cases) {
        const GPXNamespaceDeclaration* p = FindGPXNamespaceDeclaration(c.bit);
        // Stops the test on a null row, since the next lines read through the pointer.
        ASSERT_NE(nullptr, p) << c.bit;
        EXPECT_EQ(c.attribute, U8(p->pszRootAttribute));
        EXPECT_EQ(c.schema, U8(p->pszSchemaLocation));
    }
    // Bits without a row give null, even where they have an element URI, as KML does.
    for (DWORD bit : {GPX_NS_GPX11_EXPLICIT, GPX_NS_KML, GPX_NS_KML_EXTENSION, 0x40u})
        EXPECT_EQ(nullptr, FindGPXNamespaceDeclaration(bit)) << bit;
}

} // namespace
