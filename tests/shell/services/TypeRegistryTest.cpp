// The user's waypoint, route and track types: loaded from the shared settings, found with the
// most recently used first, saved and deleted with their settings keys.
#include "shell/TypeRegistry.h"
#include "foundation/Preferences.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
constexpr LPCTSTR kCommon = u"Software\\Solvantric\\Common";

template <class TStyle>
std::vector<std::string> Names(CTypedPtrList<CPtrList, TStyle*>* pList)
{
    std::vector<std::string> names;
    for (POSITION pos = pList->GetHeadPosition(); pos;) {
        const TStyle* pStyle = pList->GetNext(pos);
        if constexpr (std::is_same_v<TStyle, CWaypointStyle>)
            names.push_back(AfxStringToUtf8(pStyle->m_strName));
        else
            names.push_back(AfxStringToUtf8(pStyle->GetType()));
    }
    return names;
}

std::vector<std::string> StoredNames(LPCTSTR lpszKind)
{
    CStringList names;
    EnumRegistrySubkeys(CString(kCommon) + u"\\" + lpszKind, names);
    std::vector<std::string> out;
    for (POSITION pos = names.GetHeadPosition(); pos;)
        out.push_back(AfxStringToUtf8(names.GetNext(pos)));
    return out;
}

class TypeRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        for (LPCTSTR lpszKind : {u"Waypoint Types", u"Route Types", u"Track Types"}) {
            CStringList names;
            EnumRegistrySubkeys(CString(kCommon) + u"\\" + lpszKind, names);
            for (POSITION pos = names.GetHeadPosition(); pos;)
                DeleteRegistryKeyTree(CString(kCommon) + u"\\" + lpszKind, names.GetNext(pos));
        }
    }
    static void StoreRouteType(LPCTSTR lpszName, float fWidth)
    {
        CRouteStyle style;
        style.SetName(lpszName);
        style.SetWidth(fWidth);
        style.SaveToRegistry();
    }
};
} // namespace

TEST_F(TypeRegistryTest, TypesLoadOnceAndALookupMovesTheTypeToTheFront)
{
    StoreRouteType(u"Bike", 2);
    StoreRouteType(u"Hike", 3);
    StoreRouteType(u"Road", 4);
    CTypeRegistry types;
    EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"Bike", "Hike", "Road"}));
    CRouteStyle* pRoad = types.FindRouteType(u"ROAD");
    ASSERT_NE(pRoad, nullptr);
    EXPECT_EQ(pRoad->GetWidth(), 4);
    EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"Road", "Bike", "Hike"}));
    EXPECT_EQ(types.FindRouteType(u"Road"), pRoad);
    EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"Road", "Bike", "Hike"}));
    EXPECT_EQ(types.FindRouteType(u""), nullptr);
    EXPECT_EQ(types.FindRouteType(u"Boat"), nullptr);
    // Stored later, not seen: the list was loaded already.
    StoreRouteType(u"Boat", 1);
    EXPECT_EQ(types.FindRouteType(u"Boat"), nullptr);
    // Track types are their own list, made as track styles.
    EXPECT_EQ(types.FindTrackType(u"Road"), nullptr);
}

TEST_F(TypeRegistryTest, TheTwoBuiltInWaypointTypesNeedTheirExactNames)
{
    CTypeRegistry types;
    EXPECT_EQ(types.FindWaypointType(u"text note"), nullptr);
    CWaypointStyle* pNote = types.FindWaypointType(u"Text Note");
    ASSERT_NE(pNote, nullptr);
    EXPECT_EQ(pNote->GetSymbolType(), 0);
    CWaypointStyle* pDxf = types.FindWaypointType(u"DXF Point");
    ASSERT_NE(pDxf, nullptr);
    EXPECT_EQ(pDxf->GetSymbolType(), 1);
    EXPECT_EQ(Names(types.GetWaypointTypes()), (std::vector<std::string>{"Text Note", "DXF Point"}));
    // Found again, not made again; and never stored.
    EXPECT_EQ(types.FindWaypointType(u"text note"), pNote);
    EXPECT_TRUE(StoredNames(u"Waypoint Types").empty());
}

TEST_F(TypeRegistryTest, SavingUpdatesATypeOfTheSameNameOrAddsACopy)
{
    CTypeRegistry types;
    types.GetTrackTypes();
    CTrackStyle mine;
    mine.SetName(u"Run");
    mine.SetWidth(5);
    EXPECT_TRUE(types.SaveTrackType(&mine));
    CTrackStyle* pStored = types.FindTrackType(u"Run");
    ASSERT_NE(pStored, nullptr);
    EXPECT_NE(pStored, &mine);
    EXPECT_EQ(pStored->GetSection(), CString(u"Track Types"));

    CTrackStyle renamed;
    renamed.SetName(u"RUN");
    renamed.SetWidth(7);
    EXPECT_FALSE(types.SaveTrackType(&renamed));
    EXPECT_EQ(types.FindTrackType(u"run"), pStored);
    EXPECT_EQ(pStored->GetType(), CString(u"RUN"));
    EXPECT_EQ(pStored->GetWidth(), 7);
    // Still one stored type: a settings key keeps the spelling it was made with.
    EXPECT_EQ(StoredNames(u"Track Types"), (std::vector<std::string>{"Run"}));

    // Read back by a fresh registry.
    CTypeRegistry again;
    ASSERT_NE(again.FindTrackType(u"Run"), nullptr);
    EXPECT_EQ(again.FindTrackType(u"Run")->GetWidth(), 7);
}

TEST_F(TypeRegistryTest, DeletingRemovesTheTypeAndItsKeyAndAnEmptyNameMeansDefault)
{
    StoreRouteType(u"DEFAULT", 2);
    StoreRouteType(u"Hike", 3);
    CTypeRegistry types;
    types.GetRouteTypes();
    EXPECT_FALSE(types.DeleteRouteType(u"Boat"));
    EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"DEFAULT", "Hike"}));
    EXPECT_TRUE(types.DeleteRouteType(u""));
    EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"Hike"}));
    EXPECT_EQ(StoredNames(u"Route Types"), (std::vector<std::string>{"Hike"}));

    CWaypointStyle camp;
    camp.SetName(u"Camp");
    EXPECT_TRUE(types.SaveWaypointType(&camp));
    EXPECT_TRUE(types.DeleteWaypointType(u"camp"));
    EXPECT_EQ(types.FindWaypointType(u"Camp"), nullptr);
    EXPECT_TRUE(StoredNames(u"Waypoint Types").empty());
}

TEST_F(TypeRegistryTest, SavingOrDeletingBeforeTheFirstLookupKeepsOneTypeOfEachName)
{
    StoreRouteType(u"Hike", 3);
    StoreRouteType(u"Road", 4);
    {
        CTypeRegistry types;
        CRouteStyle hike;
        hike.SetName(u"Hike");
        hike.SetWidth(6);
        EXPECT_FALSE(types.SaveRouteType(&hike));
        EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"Hike", "Road"}));
        EXPECT_EQ(types.FindRouteType(u"Hike")->GetWidth(), 6);
    }
    {
        CTypeRegistry types;
        EXPECT_TRUE(types.DeleteRouteType(u"Road"));
        EXPECT_EQ(Names(types.GetRouteTypes()), (std::vector<std::string>{"Hike"}));
    }
    CWaypointStyle bench;
    bench.SetName(u"Bench");
    bench.SaveToRegistry();
    CTypeRegistry types;
    EXPECT_FALSE(types.SaveWaypointType(&bench));
    EXPECT_TRUE(types.DeleteWaypointType(u"Bench"));
    EXPECT_EQ(types.FindWaypointType(u"Bench"), nullptr);
    EXPECT_TRUE(StoredNames(u"Waypoint Types").empty());
}
