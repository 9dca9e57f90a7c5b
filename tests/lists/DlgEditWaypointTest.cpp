// The Edit Waypoint dialog opened by the Edit command on a small document: what OK writes as
// one undo step, what Cancel leaves, the elevation and its unit, the missing-type message,
// New and Delete of types, the receiver rules and the first opening on a fresh profile.
#include "EditDialogTestSupport.h"

#include "controls/PickerGPSSymbol.h"
#include "foundation/Preferences.h"
#include "receivers/DlgAddGPS.h"
#include "receivers/GPS.h"
#include "receivers/GPSReceiver.h"
#include "styles/WaypointStyle.h"

namespace {

// Control ids of the waypoint dialog. The type, label and description boxes share their ids with
// the line dialog, but the GPS name box does not: 2260 here, 1598 there.
constexpr int kWaypointType = 1515;
constexpr int kWaypointLabel = 1694;
constexpr int kElevation = 1504;
constexpr int kUnits = 1513;
constexpr int kWaypointGPSName = 2260;
constexpr int kWaypointComment = 1344;
constexpr int kWaypointDescription = 1368;
constexpr int kDeleteType = 2218;
constexpr int kEditWaypointCommand = 4990;

// The first opening without a receiver asks for one before the point dialog shows.
void CancelAddGPS(CDialog& dlg)
{
    // An EXPECT lets the function go on after a failure, so Cancel is still pressed and an
    // unexpected dialog does not keep the modal loop running.
    EXPECT_NE(dynamic_cast<CDlgAddGPS*>(&dlg), nullptr) << "expected Add GPS Receiver";
    PressItem(dlg, IDCANCEL);
}

// A driver with a rule that shows in the result: six characters, in capitals. Comments pass
// unchanged, so a changed comment cannot be blamed on the driver.
class CCapitalsGPS : public CGPS
{
public:
    CCapitalsGPS() : CGPS(nullptr) {}
    void ConvertWaypointName(CString& strOut, const CString& strName) override
    {
        // "Summit cross" becomes "SUMMIT". "ridge top" becomes "RIDGE " with its trailing space,
        // because the cut counts characters and trims nothing.
        strOut = strName.Left(6);
        strOut.MakeUpper();
    }
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = strComment; }
    void ConvertTrackName(CString& strOut, const CString& strName) override { ConvertWaypointName(strOut, strName); }
};

// Puts one waypoint, the hut, into a document and fixes the elevation unit and precision that the
// dialog's texts depend on.
class DlgEditWaypointTest : public EditDialogTest
{
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        // Unit 1 is metres and unit 0 is feet, as the elevation cases show. With no decimals, the
        // stored 100.0 reads as "100".
        app.GetPreferences().m_UnitsElevation.SetValue(1);
        app.GetPreferences().m_PrecisionElevation.SetValue(0);
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        // The hut starts with no type and symbol index -1, which is what the later Undo test
        // expects to find again. Its comment holds a bare line feed, while the dialog shows a
        // carriage return and line feed.
        hut =
            new CWaypoint(46.5, 7.5, 100.0f, 1e25, -1, CString(), _T("Hut"), _T("Old hut"), _T("HUT"), _T("dry\nwarm"));
        doc.WaypointAdd(__LINE__, hut, command.GetToken());
    }
    void TearDown() override
    {
        // The tests change the unit preference through the dialog, and even Cancel keeps such a
        // change, so it is put back here.
        app.GetPreferences().m_UnitsElevation.SetValue(1);
        EditDialogTest::TearDown();
    }
    // The Edit command on the hut, with one script per dialog it opens.
    void Edit(std::vector<EditDialogScript> scripts)
    {
        // The scripts must outlive EditObjects, which opens the dialogs and returns after they
        // have closed. They are used in order, one for each dialog.
        CActiveDialogScripts run(std::move(scripts));
        CWaypointList waypoints;
        waypoints.AddTail(hut);
        doc.EditObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kEditWaypointCommand);
    }
    CString Raw(int nColumn)
    {
        CString text;
        hut->GetRawStr(&doc, nColumn, text, 0.0, 0.0, false);
        return text;
    }
    // Returns the application's entry found by name, not the local style, whose life ends with the
    // call.
    CWaypointStyle* AddType(const CString& strName, int32_t nSymbol)
    {
        CWaypointStyle style;
        style.SetName(strName);
        style.SetSymbolIndex(nSymbol);
        app.SaveWaypointType(&style);
        return app.FindWaypointType(strName);
    }

    CWaypoint* hut = nullptr;
};

TEST_F(DlgEditWaypointTest, OkWritesEveryFieldAsOneUndoStepThatUndoTakesBack)
{
    const INT_PTR nSteps = Steps();
    CString shownComment, shownLabel, shownElevation;
    Edit({[&](CDialog& dlg) {
        shownComment = ItemText(dlg, kWaypointComment);
        shownElevation = ItemText(dlg, kElevation);
        TypeInto(dlg, kWaypointLabel, _T("Upper\\nHut"));
        shownLabel = ItemText(dlg, kWaypointLabel);
        TypeInto(dlg, kWaypointGPSName, _T("UPHUT"));
        // Line breaks are handled differently per field: the comment is typed with carriage return
        // and line feed and stored with a bare line feed, while the label takes a typed backslash
        // and "n" for its break.
        TypeInto(dlg, kWaypointComment, _T("cold\r\nwet"));
        TypeInto(dlg, kWaypointDescription, _T("New hut"));
        TypeInto(dlg, kElevation, _T("2100"));
        PressItem(dlg, IDOK);
    }});
    EXPECT_EQ(U8(shownComment), "dry\r\nwarm");
    EXPECT_EQ(U8(shownElevation), "100");
    EXPECT_EQ(U8(Raw(COLUMN_LABEL)), "Upper\nHut");
    EXPECT_EQ(U8(Raw(COLUMN_NAME)), "UPHUT");
    EXPECT_EQ(U8(Raw(COLUMN_COMMENT)), "cold\nwet");
    EXPECT_EQ(U8(Raw(COLUMN_DESCRIPTION)), "New hut");
    EXPECT_FLOAT_EQ(hut->GetElevation(), 2100.0f);
    // Five fields were changed, yet the history grows by one, so a single Undo below must bring
    // all the checked values back together.
    EXPECT_EQ(Steps(), nSteps + 1);
    EXPECT_TRUE(doc.IsModified());

    doc.OnUndo();
    EXPECT_EQ(U8(Raw(COLUMN_LABEL)), "Hut");
    EXPECT_EQ(U8(Raw(COLUMN_NAME)), "HUT");
    EXPECT_EQ(U8(Raw(COLUMN_COMMENT)), "dry\nwarm");
    EXPECT_FLOAT_EQ(hut->GetElevation(), 100.0f);
}

TEST_F(DlgEditWaypointTest, OkWithoutChangesStoresTheTypeStyleWithTheWaypointsSymbol)
{
    CWaypointStyle* pCamp = AddType(_T("Camp"), 5);
    ASSERT_NE(pCamp, nullptr);
    hut->SetStr(&doc, 0, COLUMN_TYPE, _T("Camp"));
    // The waypoint's symbol 9 differs on purpose from the type's 5. After a plain OK both are 9:
    // the type takes over the waypoint's symbol, not the other way round.
    hut->SetSymbolIndex(&doc, 0, 9);
    Edit({[](CDialog& dlg) { PressItem(dlg, IDOK); }});
    EXPECT_EQ(U8(Raw(COLUMN_TYPE)), "Camp");
    EXPECT_EQ(app.FindWaypointType(_T("Camp"))->GetSymbolIndex(), 9);
    EXPECT_EQ(hut->GetOwnSymbolIndex(), 9);
    CString strLast;
    // OK also remembers the type as the last one used, in a setting apart from the waypoint.
    app.GetPreferences().GetSettingString(_T("LastWaypoint"), _T("Type"), strLast);
    EXPECT_EQ(U8(strLast), "Camp");
}

TEST_F(DlgEditWaypointTest, CancelLeavesWaypointHistoryAndModifiedMarkAsTheyWere)
{
    doc.SetModifiedFlag(FALSE);
    const INT_PTR nSteps = Steps();
    Edit({[](CDialog& dlg) {
        TypeInto(dlg, kWaypointLabel, _T("Gone"));
        // An emptied elevation would be stored as "none" at OK, so finding 100 afterwards shows
        // that Cancel wrote nothing.
        TypeInto(dlg, kElevation, _T(""));
        PressItem(dlg, IDCANCEL);
    }});
    EXPECT_EQ(U8(Raw(COLUMN_LABEL)), "Hut");
    EXPECT_FLOAT_EQ(hut->GetElevation(), 100.0f);
    EXPECT_FALSE(doc.IsModified());
    // Undoing the cancelled command's step, which the Edit command keeps, changes nothing.
    if (Steps() > nSteps)
        doc.OnUndo();
    EXPECT_EQ(U8(Raw(COLUMN_LABEL)), "Hut");
}

// Elevations are stored in metres whatever the unit shown, so a change of unit alone gives the
// same digits another meaning: 100 ft is stored as 30.48, and after switching to metres the same
// "100" is stored as 100.0.
TEST_F(DlgEditWaypointTest, TheElevationIsWrittenWhenItsValueOrItsUnitChanged)
{
    constexpr double kFoot = 0.3048;
    // In the fourth case both readings give 117 under such a sum: 117 + 17 x 0 for the feet and
    // 100 + 17 x 1 for the metres. The last case is 1000 x 0.3048, so 304.8 metres.
    const struct
    {
        const char* name;
        float fStored;
        int nShownUnit;
        const char16_t* typed;
        int nChosenUnit;
        double dExpected;
    } cases[] = {
        {"no elevation stays none", 1e25f, 1, u"", 1, 1e25},
        {"a cleared elevation becomes none", 100.0f, 1, u"", 1, 1e25},
        {"the unit alone changes the reading", static_cast<float>(100 * kFoot), 0, u"100", 1, 100.0},
        // 117 ft and 100 m: a signature of value + 17 x unit would take them for the same.
        {"value and unit changed together", static_cast<float>(117 * kFoot), 0, u"100", 1, 100.0},
        {"feet typed", 1e25f, 1, u"1000", 0, 1000 * kFoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes the member directly to give each case its own start, independent of what the
        // previous dialog stored.
        hut->m_fElevation = c.fStored;
        app.GetPreferences().m_UnitsElevation.SetValue(c.nShownUnit);
        Edit({[&](CDialog& dlg) {
            TypeInto(dlg, kElevation, c.typed);
            // Selecting an entry from code sends no CBN_SELCHANGE, so the notification follows by
            // hand. The text is typed before the unit changes, and the expected values show that
            // switching the unit does not convert it.
            static_cast<CComboBox*>(dlg.GetDlgItem(kUnits))->SetCurSel(c.nChosenUnit);
            NotifyFrom(dlg, kUnits, CBN_SELCHANGE);
            PressItem(dlg, IDOK);
        }});
        // "No elevation" is the huge number 1e25, where a tolerance of 1e-3 would mean nothing, so
        // it is tested with IsNoValue. The limit 1e24 lies far above any real height.
        if (c.dExpected > 1e24)
            EXPECT_TRUE(IsNoValue(hut->GetElevation()));
        else
            EXPECT_NEAR(hut->GetElevation(), c.dExpected, 1e-3);
        EXPECT_EQ(app.GetPreferences().m_UnitsElevation.GetValue(), c.nChosenUnit);
    }
}

TEST_F(DlgEditWaypointTest, TheUnitChoiceStaysWhenTheDialogIsCancelled)
{
    app.GetPreferences().m_UnitsElevation.SetValue(1);
    Edit({[](CDialog& dlg) {
        static_cast<CComboBox*>(dlg.GetDlgItem(kUnits))->SetCurSel(0);
        NotifyFrom(dlg, kUnits, CBN_SELCHANGE);
        PressItem(dlg, IDCANCEL);
    }});
    // The preference is written as soon as another unit is selected, not at OK, so Cancel does not
    // take it back.
    EXPECT_EQ(app.GetPreferences().m_UnitsElevation.GetValue(), 0);
    EXPECT_FLOAT_EQ(hut->GetElevation(), 100.0f);
}

TEST_F(DlgEditWaypointTest, APickedSymbolWithoutATypeAsksForOneAndASecondOkCreatesParking)
{
    bool bOpenAfterFirstOk = false;
    CString shownType;
    Edit({[&](CDialog& dlg) {
        auto* pPicker = static_cast<CPickerGPSSymbol*>(dlg.GetDlgItem(1211));
        // Picks entry 2: MAKELONG puts 2 in the low word and 0 in the high word. The expected
        // symbol below is looked up from the same 2.
        pPicker->SetValue(MAKELONG(2, 0));
        // Setting the picker's value from code is followed by its notification, so that the dialog
        // treats the symbol as picked by the user.
        NotifyFrom(dlg, 1211, 1);
        PressItem(dlg, IDOK);
        // The first OK must leave the dialog open with a proposed type; the second accepts it.
        // Visibility is read between the two, while the window still exists.
        bOpenAfterFirstOk = dlg.IsWindowVisible() != FALSE;
        shownType = ItemText(dlg, kWaypointType);
        PressItem(dlg, IDOK);
    }});
    EXPECT_TRUE(bOpenAfterFirstOk);
    EXPECT_EQ(U8(shownType), "Parking");
    ASSERT_EQ(app.messageBoxes.size(), 1u);
    EXPECT_NE(app.messageBoxes[0].find("what kind of waypoint this is"), std::string::npos);
    EXPECT_NE(app.messageBoxes[0].find("Parking, Trailhead, or Summit"), std::string::npos);
    // Taken from the symbol registry and not written as a number, so the test follows the
    // registry's own numbering.
    const int32_t nPicked = registry.GetSupportedSymbolIndex(2);
    ASSERT_NE(app.FindWaypointType(_T("Parking")), nullptr);
    EXPECT_EQ(app.FindWaypointType(_T("Parking"))->GetSymbolIndex(), nPicked);
    EXPECT_EQ(U8(Raw(COLUMN_TYPE)), "Parking");
    EXPECT_EQ(hut->GetOwnSymbolIndex(), nPicked);
}

TEST_F(DlgEditWaypointTest, DeleteRemovesATypeAtOnceAndItStaysDeletedAfterCancel)
{
    AddType(_T("Bench"), 3);
    AddType(_T("Cave"), 4);
    // The hut uses "Cave" while the script deletes "Bench", so the deletion concerns a type that
    // is selected in the dialog but not stored on the waypoint.
    hut->SetStr(&doc, 0, COLUMN_TYPE, _T("Cave"));
    std::vector<std::string> typesAfterDelete;
    CString shownAfterDelete;
    Edit({[&](CDialog& dlg) {
        SelectComboText(dlg, kWaypointType, _T("Bench"));
        PressItem(dlg, kDeleteType);
        typesAfterDelete = ComboTexts(dlg, kWaypointType);
        // With the selected type gone, the box must fall back to a type that still exists, here
        // "Cave".
        shownAfterDelete = ItemText(dlg, kWaypointType);
        PressItem(dlg, IDCANCEL);
    }});
    EXPECT_EQ(typesAfterDelete, (std::vector<std::string>{"Cave"}));
    EXPECT_EQ(U8(shownAfterDelete), "Cave");
    EXPECT_EQ(app.FindWaypointType(_T("Bench")), nullptr) << "a deleted type stays deleted after Cancel";
    EXPECT_EQ(U8(Raw(COLUMN_TYPE)), "Cave");
}

// Unlike the line dialog, this one converts a typed name as well, and it fills an empty name at OK
// without the label losing the focus first.
TEST_F(DlgEditWaypointTest, WithADriverAnEmptyGPSNameIsFilledFromTheLabelAndConverted)
{
    CCapitalsGPS gps;
    const struct
    {
        const char* name;
        CGPS* pGPS;
        const char16_t* gpsName;
        const char* expected;
    } cases[] = {
        {"empty name from the label", &gps, u"", "SUMMIT"},
        {"typed name converted", &gps, u"ridge top", "RIDGE "},
        {"no driver: as typed", nullptr, u"ridge top", "ridge top"},
        {"no driver: empty stays empty", nullptr, u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver is a local object. The cases with a null driver come last and so clear the
        // application's pointer before the object ends.
        app.m_pGPS = c.pGPS;
        Edit({[&](CDialog& dlg) {
            TypeInto(dlg, kWaypointLabel, _T("Summit cross"));
            TypeInto(dlg, kWaypointGPSName, c.gpsName);
            PressItem(dlg, IDOK);
        }});
        EXPECT_EQ(U8(Raw(COLUMN_NAME)), c.expected);
    }
}

TEST_F(DlgEditWaypointTest, TheFirstOpeningOnAFreshProfileCreatesTheBuiltInTypes)
{
    // Clears the mark that the first opening has already happened, so the next Edit behaves as on
    // a fresh profile.
    SetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 0);
    hut->SetStr(&doc, 0, COLUMN_TYPE, CString());
    const int32_t nSymbolBefore = hut->GetOwnSymbolIndex();
    CString shownType;
    // The order of the scripts is the order of the dialogs: first the request for a receiver, then
    // the waypoint dialog.
    Edit({CancelAddGPS, [&](CDialog& dlg) {
              shownType = ItemText(dlg, kWaypointType);
              PressItem(dlg, IDCANCEL);
          }});
    // The mark is set although both dialogs were cancelled, so the built-in types are created once
    // and not again at the next opening.
    EXPECT_EQ(GetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 0), 1);
    const CWaypointStyle* pCampground = app.FindWaypointType(_T("Campground"));
    ASSERT_NE(pCampground, nullptr);
    EXPECT_EQ(U8(shownType), "Campground");
    EXPECT_EQ(hut->GetOwnSymbolIndex(), nSymbolBefore) << "Cancel leaves the symbol as it was";
    EXPECT_TRUE(Raw(COLUMN_TYPE).IsEmpty());

    // Later openings leave the types alone (a deleted built-in type is not brought back) and
    // ask for no receiver.
    app.DeleteWaypointType(_T("Campground"));
    // One script is enough now, as no receiver dialog is expected. The check inside would catch
    // the script being given to the wrong dialog.
    Edit({[](CDialog& dlg) {
        EXPECT_EQ(dynamic_cast<CDlgAddGPS*>(&dlg), nullptr);
        PressItem(dlg, IDCANCEL);
    }});
    EXPECT_EQ(app.FindWaypointType(_T("Campground")), nullptr);
}

TEST_F(DlgEditWaypointTest, TheFirstOpeningsTypeAndSymbolAreGivenAtOkInsideTheCommand)
{
    SetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 0);
    Edit({CancelAddGPS, [](CDialog& dlg) { PressItem(dlg, IDOK); }});
    const CWaypointStyle* pCampground = app.FindWaypointType(_T("Campground"));
    ASSERT_NE(pCampground, nullptr);
    EXPECT_EQ(U8(Raw(COLUMN_TYPE)), "Campground");
    // The dialog only shows the type and symbol until OK writes them to the waypoint. Because that
    // happens inside the command, Undo returns the hut to no type and symbol -1.
    EXPECT_EQ(hut->GetOwnSymbolIndex(), pCampground->GetSymbolIndex());
    doc.OnUndo();
    EXPECT_TRUE(Raw(COLUMN_TYPE).IsEmpty());
    EXPECT_EQ(hut->GetOwnSymbolIndex(), -1);
}

TEST_F(DlgEditWaypointTest, TheFirstOpeningAsksForAReceiverOnlyWhenThereIsNone)
{
    CGPSReceiver receiver(0);
    // The receiver is a local object, so the previous one is kept here and put back before the
    // test ends; otherwise the current receiver would point at a destroyed object.
    CGPSReceiver* pPrevious = SetCurrentGPSReceiver(&receiver);
    SetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 0);
    Edit({[](CDialog& dlg) {
        EXPECT_EQ(dynamic_cast<CDlgAddGPS*>(&dlg), nullptr);
        PressItem(dlg, IDCANCEL);
    }});
    SetCurrentGPSReceiver(pPrevious);
    EXPECT_EQ(GetSettingInt(_T("OneShots"), _T("GPS Symbol Types"), 0), 1);
    EXPECT_NE(app.FindWaypointType(_T("Campground")), nullptr);
}

} // namespace
