// The address of the maker's page for one point: the order of its ten query values, the NAD27
// position and UTM grid cell checked against PROJ, the encoding of names, and what a position
// the conversions refuse gives.
#include "document/ViewOnlineAddress.h"
#include "common/DatumFixtures.h"

#include <gtest/gtest.h>

#include <proj.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds addresses with BuildViewWaypointOnlineAddress, takes them apart again and compares the
// parts with values worked out separately. ParseAddress turns an address into a Query: its keys
// keep order and repeats, while its map finds a value by name, still percent-encoded. The expected
// NAD27 position and UTM cell come from ProjTransform, which puts longitude or easting first. The
// fixture calls AfxTestEnsureDatumTable before each test.
struct Query
{
    std::string prefix;
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
};

Query ParseAddress(const CString& strAddress)
{
    const std::string text = AfxStringToUtf8(strAddress);
    Query query;
    const size_t nQuestion = text.find('?');
    query.prefix = text.substr(0, nQuestion);
    size_t nStart = nQuestion + 1;
    // The comparison is <= so that an empty last pair counts too: for "p?a=1&" the second round
    // starts at the text's end, 6, and records an empty key. After the last pair nStart is one
    // past the size, which ends the loop.
    while (nStart <= text.size()) {
        size_t nEnd = text.find('&', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        const std::string pair = text.substr(nStart, nEnd - nStart);
        const size_t nEquals = pair.find('=');
        query.keys.push_back(pair.substr(0, nEquals));
        // The marker keeps a bare "desc" apart from "desc=", whose value is empty. A repeated key
        // overwrites its value here but still appears twice in keys.
        query.values[pair.substr(0, nEquals)] = nEquals == std::string::npos ? "(no =)" : pair.substr(nEquals + 1);
        nStart = nEnd + 1;
    }
    return query;
}

// An independent conversion of WGS 84 degrees (x, y as the target gives them).
class ProjTransform
{
public:
    ProjTransform(const char* pszSource, const char* pszTarget)
        : m_pContext(proj_context_create()),
          m_pTransform(proj_create_crs_to_crs(m_pContext, pszSource, pszTarget, nullptr))
    {
        if (m_pTransform) {
            // EPSG:4326 is defined with latitude first; normalising makes it longitude, latitude.
            // The call returns a new object, so the first must be destroyed. A null result is kept
            // and caught in Forward.
            PJ* pNormalised = proj_normalize_for_visualization(m_pContext, m_pTransform);
            proj_destroy(m_pTransform);
            m_pTransform = pNormalised;
        }
    }
    ~ProjTransform()
    {
        // The transform was created in this context, so it has to go first.
        proj_destroy(m_pTransform);
        proj_context_destroy(m_pContext);
    }
    // Both pointers are owned, and a copy would destroy them a second time.
    ProjTransform(const ProjTransform&) = delete;
    ProjTransform& operator=(const ProjTransform&) = delete;

    // The results go out through x and y because ASSERT_NE needs a function returning void. If it
    // fails, only Forward ends, and the caller goes on with the zeros it set beforehand.
    void Forward(double dLat, double dLon, double& x, double& y) const
    {
        ASSERT_NE(m_pTransform, nullptr);
        const PJ_COORD out = proj_trans(m_pTransform, PJ_FWD, proj_coord(dLon, dLat, 0, 0));
        x = out.xy.x;
        y = out.xy.y;
    }

private:
    // Must stay declared before m_pTransform: members are initialised in this order, and the
    // transform is created from the context.
    PJ_CONTEXT* m_pContext;
    PJ* m_pTransform;
};

class ViewOnlineAddressTest : public ::testing::Test
{
protected:
    void SetUp() override { AfxTestEnsureDatumTable(); }
};
} // namespace

TEST_F(ViewOnlineAddressTest, TheTenValuesComeInTheirOrderWithTheGridCellAndNAD27Position)
{
    // The zone follows from the longitude: (-122.5 + 180) / 6 is 9.58, so zone 10. A southern zone
    // is expected as a negative number, -34 for EPSG:32734. The last point lies just short of the
    // 180th meridian, in the last zone.
    const struct
    {
        double dLat;
        double dLon;
        int nZone;
        const char* pszUTM;
    } cases[] = {
        {45.5, -122.5, 10, "EPSG:32610"},
        {-33.925, 18.4241, -34, "EPSG:32734"},
        {0.5, 179.9, 60, "EPSG:32660"},
    };
    // The shift is spelled out so that PROJ applies these three parameters and does not pick a
    // transformation itself. They lead to WGS 84, so Forward applies them in reverse.
    const ProjTransform toNAD27("EPSG:4326", "+proj=longlat +ellps=clrk66 +towgs84=-8,160,176 +type=crs");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszUTM);
        const Query query =
            ParseAddress(BuildViewWaypointOnlineAddress(u"https://maker.example", c.dLat, c.dLon, u"Peak", u"Top"));
        EXPECT_EQ(query.prefix, "https://maker.example/view_waypoint2.asp");
        EXPECT_EQ(query.keys,
                  (std::vector<std::string>{"lat", "lon", "lat27", "lon27", "wpt", "desc", "rc", "x", "y", "z"}));
        char szLat[32];
        char szLon[32];
        std::snprintf(szLat, sizeof szLat, "%.8g", c.dLat);
        std::snprintf(szLon, sizeof szLon, "%.8g", c.dLon);
        EXPECT_EQ(query.values.at("lat"), szLat);
        EXPECT_EQ(query.values.at("lon"), szLon);
        EXPECT_EQ(query.values.at("wpt"), "Peak");
        EXPECT_EQ(query.values.at("desc"), "Top");
        EXPECT_EQ(query.values.at("rc").size(), 5u);
        EXPECT_EQ(query.values.at("z"), std::to_string(c.nZone));

        double dEasting = 0;
        double dNorthing = 0;
        ProjTransform(("EPSG:4326"), c.pszUTM).Forward(c.dLat, c.dLon, dEasting, dNorthing);
        // A cell is 800 m wide: the first point has an easting of about 539,063 m, and 539,063 /
        // 800 = 673.8 gives 673.
        EXPECT_EQ(query.values.at("x"), std::to_string(static_cast<int>(std::floor(dEasting / 800))));
        EXPECT_EQ(query.values.at("y"), std::to_string(static_cast<int>(std::floor(dNorthing / 800))));

        double dLon27 = 0;
        double dLat27 = 0;
        toNAD27.Forward(c.dLat, c.dLon, dLon27, dLat27);
        // Within a metre of the three-parameter shift; the shift itself is some 100 m.
        EXPECT_NEAR(std::stod(query.values.at("lat27")), dLat27, 1e-5);
        EXPECT_NEAR(std::stod(query.values.at("lon27")), dLon27, 1e-5);
        // Shows that the position was really shifted and not copied. The sum of both differences
        // is tested, so one axis may move very little.
        EXPECT_GT(std::fabs(std::stod(query.values.at("lat27")) - c.dLat) +
                      std::fabs(std::stod(query.values.at("lon27")) - c.dLon),
                  1e-4);
    }
}

TEST_F(ViewOnlineAddressTest, NamesAndDescriptionsAreOneEncodedValueEach)
{
    const struct
    {
        const char16_t* text;
        const char* encoded;
    } cases[] = {
        {u"A&B", "A%26B"},
        {u"", ""},
        {u"x=1#top?", "x%3D1%23top%3F"},
        {u"a b+c/d", "a%20b%2Bc%2Fd"},
        {u"Caf\u00e9 \u2713", "Caf%C3%A9%20%E2%9C%93"},
        {u"keep-._~Az09", "keep-._~Az09"},
        {u"100%", "100%25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(AfxStringToUtf8(EncodeQueryValue(c.text)), c.encoded);
        const Query query =
            ParseAddress(BuildViewWaypointOnlineAddress(u"https://maker.example", 45.5, -122.5, c.text, c.text));
        // An '&' left as it is would split its value: "A&B" as name and description would give 12
        // keys.
        EXPECT_EQ(query.keys.size(), 10u);
        EXPECT_EQ(query.values.at("wpt"), c.encoded);
        EXPECT_EQ(query.values.at("desc"), c.encoded);
    }
    const CString strAddress = BuildViewWaypointOnlineAddress(u"https://maker.example", 45.5, -122.5, u"A", u"");
    // An empty description keeps its key and '=', so the order of the ten values holds.
    EXPECT_NE(AfxStringToUtf8(strAddress).find("&desc=&rc="), std::string::npos);
}

TEST_F(ViewOnlineAddressTest, APositionTheConversionsRefuseKeepsItsDegreesAndHasNoGridCell)
{
    const struct
    {
        double dLat;
        double dLon;
        bool bNAD27Converts;
    } cases[] = {
        {84.9, 10.0, true},    // north of the UTM zones
        {-81.0, 10.0, true},   // south of them
        {95.0, -122.5, false}, // no position at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dLat);
        const Query query =
            ParseAddress(BuildViewWaypointOnlineAddress(u"https://maker.example", c.dLat, c.dLon, u"P", u"D"));
        // Zone 0 cannot be mistaken for a real one, as those run from 1 to 60 with either sign.
        EXPECT_EQ(query.values.at("x"), "0");
        EXPECT_EQ(query.values.at("y"), "0");
        EXPECT_EQ(query.values.at("z"), "0");
        if (!c.bNAD27Converts) {
            // Without a NAD27 position the WGS 84 degrees are repeated, as the very same text.
            EXPECT_EQ(query.values.at("lat27"), query.values.at("lat"));
            EXPECT_EQ(query.values.at("lon27"), query.values.at("lon"));
        } else {
            EXPECT_NE(query.values.at("lon27"), query.values.at("lon"));
        }
    }
}
