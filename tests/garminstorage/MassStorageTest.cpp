/*
 * Checks receiving from and sending to a Garmin unit mounted as a volume, using real folders under
 * a temporary base. A test writes a GarminDevice.xml and data files below the fixture's unit
 * folder, which the volumes list presents as a removable drive, and then searches, parses,
 * receives or sends. Receive runs the whole command and leaves its errors in app.commandErrors,
 * while direct GPSWriteToFile calls return theirs in strError. Several tests loop over cases that
 * share these folders, so they clear them first. The later tests plant links and oversized files
 * to show that nothing outside the unit is touched.
 */
#include "StorageFixture.h"

#include "foundation/Preferences.h"
#include "geodesy/TimeUtils.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"

#include <functional>
#include <iterator>
#include <unistd.h>

namespace {

// A field as a path below the unit's root ("" when empty, "<outside>" when not below it).
std::string Below(const fs::path& root, const CString& strField)
{
    const std::string field = U8(strField);
    if (field.empty())
        return "";
    // The slash at the end keeps a sibling from matching: with root /m/GARMIN,
    // "/m/GARMIN/Garmin/GPX" gives "Garmin/GPX", but "/m/GARMIN2/x" gives "<outside>/m/GARMIN2/x".
    // Text alone is compared; links are not resolved.
    const std::string prefix = root.string() + "/";
    return field.rfind(prefix, 0) == 0 ? field.substr(prefix.size()) : "<outside>" + field;
}

using MassStorageTest = StorageTest;

} // namespace

TEST_F(MassStorageTest, DescriptionsAreReadWhateverTheirCaseVersionAndPlace)
{
    struct Case
    {
        const char* what;
        const char* at; // where the description lies below the unit's root
        std::string xml;
        // Folders that exist beforehand decide the spelling of the result: a path from the
        // description takes the upper or lower case found on the disk.
        std::vector<const char*> folders; // made on the unit first
        // Whether the parse succeeds. The fields below are compared in both cases.
        bool ok;
        const char* current;
        const char* saved;
        const char* input;
        // "GPX" remains when the description names no usable input, and so it does after a
        // failure.
        const char* extension;
        // Garmin/ACTIVITY is the default when the description gives no FIT folder or cannot be
        // used.
        const char* activity;
        const char* error; // part of the error text when not ok
    };
    // In the first case GPX/CURRENT exists in capitals and is taken over, while the missing file
    // Current.GPX keeps the description's spelling. The FIT-only case succeeds without any GPX
    // path, since a description need not offer GPX.
    const Case cases[] = {
        {"mixed case, the unit's folders in capitals",
         "GARMIN/GarminDevice.xml",
         ModernDescription(),
         {"GARMIN/GPX/CURRENT", "GARMIN/ACTIVITIES"},
         true,
         "GARMIN/GPX/CURRENT/Current.GPX",
         "GARMIN/GPX",
         "GARMIN/GPX",
         "GPX",
         "GARMIN/ACTIVITIES",
         ""},
        {"another GarminDevice version",
         "Garmin/GarminDevice.xml",
         Description({{"gpsdata", "inputtounit", "Garmin/NewFiles", "", "gpx"}},
                     "http://www.garmin.com/xmlschemas/GarminDevice/v3"),
         {},
         true,
         "",
         "Garmin/NewFiles",
         "Garmin/NewFiles",
         "gpx",
         "Garmin/ACTIVITY",
         ""},
        {"no namespace at all",
         "Garmin/GarminDevice.xml",
         Description({}, ""),
         {},
         false,
         "",
         "",
         "",
         "GPX",
         "Garmin/ACTIVITY",
         "An error occurred while opening the XML file."},
        {"truncated",
         "Garmin/GarminDevice.xml",
         ModernDescription().substr(0, 120),
         {},
         false,
         "",
         "",
         "",
         "GPX",
         "Garmin/ACTIVITY",
         "line"},
        {"empty",
         "Garmin/GarminDevice.xml",
         "",
         {},
         false,
         "",
         "",
         "",
         "GPX",
         "Garmin/ACTIVITY",
         "An error occurred while opening the XML file."},
        {"no MassStorageMode",
         "Garmin/GarminDevice.xml",
         "<Device xmlns=\"http://www.garmin.com/xmlschemas/GarminDevice/v2\"><Model><Description>X</Description>"
         "</Model></Device>",
         {},
         false,
         "",
         "",
         "",
         "GPX",
         "Garmin/ACTIVITY",
         "An error occurred while opening the XML file."},
        {"under Internal Storage",
         "Internal Storage/Garmin/GarminDevice.xml",
         ModernDescription(),
         {"Internal Storage/Garmin/GPX"},
         true,
         "Internal Storage/Garmin/GPX/Current/Current.GPX",
         "Internal Storage/Garmin/GPX",
         "Internal Storage/Garmin/GPX",
         "GPX",
         "Internal Storage/Garmin/Activities",
         ""},
        {"a path climbing out of the unit",
         "Garmin/GarminDevice.xml",
         Description({{"userdatasync", "inputtounit", "Garmin/../../elsewhere", "", "gpx"}}),
         {},
         false,
         "",
         "",
         "",
         "GPX",
         "Garmin/ACTIVITY",
         "leads outside the unit"},
        {"only FIT types",
         "Garmin/GarminDevice.xml",
         Description({{"FIT_TYPE_4", "OutputFromUnit", "Garmin/Activity", "", "FIT"},
                      {"FIT_TYPE_6", "OutputFromUnit", "Garmin/Courses", "", "fit"}}),
         {},
         true,
         "",
         "",
         "",
         "GPX",
         "Garmin/Activity",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Folders left by the previous case would influence the spelling found in this one.
        fs::remove_all(unit);
        fs::create_directories(unit);
        for (const char* folder : c.folders)
            fs::create_directories(unit / folder);
        WriteFile(unit / c.at, c.xml);

        CString strPath, strDrives, strRoot;
        // The search goes by the presence of the file, so it succeeds even for the empty and the
        // truncated description; those fail in the parse.
        ASSERT_TRUE(CGarmin::GetPathToGarminDeviceXML(strPath, strDrives, strRoot));
        EXPECT_EQ(Below(unit, strPath), c.at);
        EXPECT_EQ(U8(strRoot), unit.string() + "/");
        // A volume is listed as its path, a blank and its label.
        EXPECT_EQ(U8(strDrives), unit.string() + "/ GARMIN") << "the fixed disk is not searched";

        GarminDeviceDescription d;
        CString strError;
        EXPECT_EQ(CGarmin::ParseGarminDeviceXML(strRoot, strPath, d, strError), c.ok) << U8(strError);
        // An empty expectation means the field must be empty. A failed parse may not leave a
        // half-filled path that a caller could go on to use.
        EXPECT_EQ(Below(unit, d.GPXCurrent), c.current);
        EXPECT_EQ(Below(unit, d.GPXSaved), c.saved);
        EXPECT_EQ(Below(unit, d.GPXInputFolder), c.input);
        EXPECT_EQ(U8(d.GPXInputExtension), c.extension);
        EXPECT_EQ(Below(unit, d.FITActivity), c.activity);
        if (c.ok)
            EXPECT_EQ(U8(d.Description), "eTrex Test");
        else
            EXPECT_NE(U8(strError).find(c.error), std::string::npos) << U8(strError);
    }
}

TEST_F(MassStorageTest, TheSearchTriesOnlyRemovableVolumesAndListsThem)
{
    // A complete description on the fixed disk: it would be found if that disk were searched.
    WriteFile(fixed / "Garmin" / "GarminDevice.xml", ModernDescription());
    CString strPath, strDrives, strRoot;
    volumes = {{W(fixed.string() + "/"), u"disk", false}};
    EXPECT_FALSE(CGarmin::GetPathToGarminDeviceXML(strPath, strDrives, strRoot));
    EXPECT_EQ(U8(strDrives), "");

    const fs::path card = base / "media" / "CARD";
    fs::create_directories(card);
    volumes.push_back({W(unit.string() + "/"), u"GARMIN", true});
    volumes.push_back({W(card.string() + "/"), u"", true});
    // Two removable volumes, neither with a description: the search fails, but still lists both
    // for the help page.
    EXPECT_FALSE(CGarmin::GetPathToGarminDeviceXML(strPath, strDrives, strRoot));
    // The card has no label, so its entry ends with the blank that comes before one.
    EXPECT_EQ(U8(strDrives), unit.string() + "/ GARMIN, " + card.string() + "/ ");
    EXPECT_EQ(U8(strPath), "");
}

TEST_F(MassStorageTest, OnlyNewFilesAreReadAndAllOldOnesAreReadInASecondPass)
{
    UseMassStorageUnit();
    // The first entry names the current file, Garmin/GPX/Current.gpx; the second makes the same
    // folder the one for saved files and for input.
    WriteFile(unit / "Garmin" / "GarminDevice.xml",
              Description({{"gpsdata", "outputfromunit", "Garmin/GPX", "Current", "gpx"},
                           {"userdatasync", "inputoutput", "Garmin/GPX", "", "gpx"}}));
    const fs::path gpx = unit / "Garmin" / "GPX";
    const time_t nLimit = 1700000000;
    // The limit is inclusive here: a file stamped exactly 1700000000 is read, one stamped
    // 1699999999 is not.
    struct File
    {
        const char* name;
        time_t time;
    } const files[] = {
        {"Current.gpx", nLimit - 100},            // always read, whatever its age
        {"AtLimit.gpx", nLimit},                  // read
        {"SecondEarlier.gpx", nLimit - 1},        // too old
        {"Position.gpx", nLimit + 5},             // the unit's position beside the current file
        {"Copy._gpxfile.gpx", nLimit + 5},        // a copy the unit keeps
        {"Archive/Old._gpxfile.gpx", nLimit + 5}, // read in the archive
        {"UPPER.GPX", nLimit + 5},                // any case of the extension
    };
    for (const File& f : files) {
        std::string name = fs::path(f.name).filename().string();
        // The waypoint is called after the file up to its first dot, so "Archive/Old._gpxfile.gpx"
        // holds "Old" and the document's waypoint names tell which files were read.
        name = name.substr(0, name.find('.'));
        WriteFile(gpx / f.name, GPX(Waypoint(name)));
        // Set after the write, which would otherwise leave the present time on the file.
        SetFileTime(gpx / f.name, f.time);
    }
    CString strStamp;
    // The time is stored as text, here "1700000000.000000".
    strStamp.Format(u"%f", static_cast<double>(nLimit));
    SetCommonSettingString(u"GPS Receivers", GetCurrentGPSReceiver()->GetDisplayName(), u"Last Receive Timestamp",
                           strStamp);
    EXPECT_EQ(Receive(true), 0);
    EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors.front();
    // "SecondEarlier" is missing because of its age, "Position" and "Copy" because of their names.
    EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"AtLimit", "Current", "Old", "UPPER"}));
    EXPECT_EQ(GetSettingInt(u"GPS", u"ReceiveOnlyNew", -1), 1);

    // One Undo takes the receive away.
    doc.OnUndo();
    EXPECT_EQ(doc.WaypointGetCount(), 0);

    // Everything older than the limit: a second pass reads it all and "only new" is switched off.
    for (const File& f : files)
        SetFileTime(gpx / f.name, nLimit - 10);
    // A successful receive stores a new time, so the limit has to be put back before the next one.
    SetCommonSettingString(u"GPS Receivers", GetCurrentGPSReceiver()->GetDisplayName(), u"Last Receive Timestamp",
                           strStamp);
    EXPECT_EQ(Receive(true), 0);
    EXPECT_EQ(doc.WaypointNames(), (std::vector<std::string>{"AtLimit", "Current", "Old", "SecondEarlier", "UPPER"}));
    // The user's "only new" choice is switched off by the second pass, in the stored setting as
    // well.
    EXPECT_EQ(GetSettingInt(u"GPS", u"ReceiveOnlyNew", -1), 0);
}

TEST_F(MassStorageTest, AUnitWhoseDescriptionCannotBeReadFailsAndMergesNothing)
{
    UseMassStorageUnit();
    // Cut off after 200 characters, so the file is found but is not well-formed XML.
    WriteFile(unit / "Garmin" / "GarminDevice.xml", ModernDescription().substr(0, 200));
    // If the receive went on to the activities in spite of the broken description, this file could
    // add an error of its own; exactly one error is expected.
    WriteFile(unit / "GARMIN" / "ACTIVITY" / "ride.fit", "not even FIT");
    // The command returns 0 after a failure too, so the outcome has to be taken from
    // app.commandErrors.
    EXPECT_EQ(Receive(false), 0);
    ASSERT_EQ(app.commandErrors.size(), 1u);
    EXPECT_NE(app.commandErrors[0].find("configuration file on your " + U8(GetCurrentGPSReceiver()->GetDisplayName())),
              std::string::npos)
        << app.commandErrors[0];
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    // A marker that stays in place when no setting is stored, which tells "not stored" from
    // "stored empty".
    CString strStamp = u"<none>";
    GetCommonSettingString(u"GPS Receivers", GetCurrentGPSReceiver()->GetDisplayName(), u"Last Receive Timestamp",
                           strStamp);
    EXPECT_EQ(U8(strStamp), "<none>") << "a failed receive stores no time";
}

TEST_F(MassStorageTest, SendingNeverReplacesAFileAndGivesEachRouteItsOwn)
{
    CGarmin* pGarmin = UseMassStorageUnit();
    WriteFile(unit / "Garmin" / "GarminDevice.xml", ModernDescription());
    auto* pStop = new CWaypoint(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
    const int nToken = doc.UndoPointBegin(5029, false);
    doc.WaypointAdd(__LINE__, pStop, nToken);
    CGPSRouteList routes;
    // Two routes with the same name, full of characters that FAT does not allow, so the files need
    // both cleaned and distinct names.
    for (int i = 0; i < 2; ++i) {
        auto* pRoute = new CRoute(&doc, u"Trip: <A/B>", CString(), CString(), u"Trip: <A/B>");
        pRoute->AddWaypoint(&doc, 0, pStop);
        doc.RouteAdd(__LINE__, pRoute, nToken, TRUE);
        routes.AddTail(pRoute);
    }
    doc.UndoPointEnd(nToken);
    CGPSWaypointList waypoints;
    waypoints.AddTail(pStop);

    CString strError, strHelp;
    ASSERT_TRUE(pGarmin->GPSWriteToFile(&doc, &waypoints, &routes, nullptr, nullptr, strError, strHelp))
        << U8(strError);
    // Sent again straight away, usually within the same second. The waypoint file would then get
    // the same time stamp, yet the first one must survive.
    ASSERT_TRUE(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp))
        << U8(strError);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(unit / "Garmin" / "GPX"))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order.
    std::sort(names.begin(), names.end());
    // The first send makes one waypoint file and two route files, the second one more waypoint
    // file. A leftover partial file would be counted as well.
    ASSERT_EQ(names.size(), 4u) << "two routes and two waypoint files, nothing left half-written";
    int nRoutes = 0, nWaypointFiles = 0;
    for (const std::string& name : names) {
        // The extension is spelled as in the description, in capitals.
        EXPECT_EQ(name.substr(name.size() - 4), ".GPX") << name;
        EXPECT_EQ(name.find_first_of("<>:/"), std::string::npos) << name;
        if (name.rfind("Trip A", 0) == 0 || name.rfind("Trip AB", 0) == 0) {
            ++nRoutes;
            // Makes sure that a file named after the route really holds a route.
            EXPECT_NE(ReadFile(unit / "Garmin" / "GPX" / name).find("<rte>"), std::string::npos);
        }
        if (name.rfind("SendToGPS_", 0) == 0)
            ++nWaypointFiles;
    }
    EXPECT_EQ(nRoutes, 2);
    EXPECT_EQ(nWaypointFiles, 2);
}

TEST_F(MassStorageTest, SendingWhereTheUnitTakesNoFilesOrCannotBeFoundFails)
{
    CGarmin* pGarmin = UseMassStorageUnit();
    CGPSWaypointList waypoints;
    CWaypoint stop(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
    waypoints.AddTail(&stop);
    CString strError, strHelp;

    // No unit: the prompt; Cancel ends it with the help page naming the volumes searched.
    EXPECT_FALSE(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(U8(strError).find("Drives searched: " + unit.string() + "/ GARMIN"), std::string::npos) << U8(strError);
    EXPECT_NE(U8(strHelp).find("&loc=Cancel&g=2"), std::string::npos) << U8(strHelp);

    // The answer names a folder that is a unit: the send goes on there.
    const fs::path elsewhere = base / "synced";
    WriteFile(elsewhere / "Garmin" / "GarminDevice.xml", ModernDescription());
    promptOK = true;
    promptAnswer = elsewhere.string();
    // Cleared so that a failure would not show the text of the cancelled send.
    strError.Empty();
    EXPECT_TRUE(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp))
        << U8(strError);
    EXPECT_TRUE(fs::exists(elsewhere / "Garmin" / "GPX")) << "the input folder is made, one level";
    // The send went to the folder from the answer, and one waypoint file is all it left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere / "Garmin" / "GPX"), fs::directory_iterator()), 1);

    // A unit that only gives data.
    WriteFile(unit / "Garmin" / "GarminDevice.xml",
              Description({{"GPSData", "OutputFromUnit", "Garmin/GPX", "Current", "gpx"}}));
    EXPECT_FALSE(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp));
    EXPECT_EQ(
        U8(strError),
        "Your eTrex Test is only capable of sending data to your computer. Data cannot be sent back to your GPS.");
}

namespace {

// The names a send could give its waypoint file around now: the stamp has seconds, so every
// second of the next minutes, and ".<name>.partial" beside each.
std::vector<std::string> WaypointFileNamesAroundNow(const std::string& extension)
{
    std::vector<std::string> names;
    const double dNow = GetCurrentUnixTime();
    // 605 seconds with two names each give 1210 links. The few seconds before now allow for
    // rounding, and ten minutes ahead are plenty for a slow machine.
    for (int nSecond = -5; nSecond < 600; ++nSecond) {
        CString strStamp;
        FormatDateTime(strStamp, dNow + nSecond, true);
        // These replacements repeat those of the send. If the send's format changes, the links no
        // longer lie in its way, and the check for " (2).GPX" fails.
        strStamp.Replace(u'/', u'_');
        strStamp.Replace(u' ', u'_');
        strStamp.Replace(u':', u'_');
        names.push_back("SendToGPS_" + U8(strStamp) + "." + extension);
        // The partial file carries no extension of its own, so the one passed in does not appear
        // in it.
        names.push_back(".SendToGPS_" + U8(strStamp) + ".partial");
    }
    return names;
}

// Every entry below the folder, as "name" for files and "name -> target" for links.
std::vector<std::string> Entries(const fs::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // symlink_status looks at the link itself, so a link to a missing file is listed too. The
        // target is part of the text, which makes a replaced or redirected link show up as a
        // different entry.
        entries.push_back(fs::is_symlink(entry.symlink_status()) ? name + " -> " + fs::read_symlink(entry).string()
                                                                 : name);
    }
    // Sorted because std::set_difference requires it and because two listings are compared as a
    // whole.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

TEST_F(MassStorageTest, ASendNeverWritesThroughALinkPlantedInTheUnit)
{
    CGarmin* pGarmin = UseMassStorageUnit();
    WriteFile(unit / "Garmin" / "GarminDevice.xml", ModernDescription());
    const fs::path gpx = unit / "Garmin" / "GPX";
    const fs::path outside = base / "home";
    struct Case
    {
        const char* what;
        // When false, the links lead to a file that does not exist but whose folder does, so
        // opening one for writing would create it there.
        bool bExistingTarget; // the links lead to a file that exists
    };
    const Case cases[] = {
        {"links to a file of the user", true},
        {"links to where a file would be made", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(gpx);
        fs::remove_all(outside);
        fs::create_directories(gpx);
        fs::create_directories(outside);
        const fs::path victim = outside / "precious.txt";
        if (c.bExistingTarget)
            WriteFile(victim, "precious");
        // Links lie at the final names as well as the partial ones, since writing through either
        // would reach the victim.
        for (const std::string& name : WaypointFileNamesAroundNow("GPX"))
            fs::create_symlink(victim, gpx / name);
        const std::vector<std::string> planted = Entries(gpx);

        CGPSWaypointList waypoints;
        CWaypoint stop(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
        waypoints.AddTail(&stop);
        CString strError, strHelp;
        ASSERT_TRUE(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp))
            << U8(strError);

        if (c.bExistingTarget)
            EXPECT_EQ(ReadFile(victim), "precious");
        else
            EXPECT_FALSE(fs::exists(victim)) << "nothing is made outside the unit";
        EXPECT_EQ(Entries(outside).size(), c.bExistingTarget ? 1u : 0u);
        // The links stay as they were; one new regular file joins them.
        std::vector<std::string> added;
        const std::vector<std::string> now = Entries(gpx);
        // Gives the entries that are new since planting. A link overwritten by a file would appear
        // here too, as "name" without its target.
        std::set_difference(now.begin(), now.end(), planted.begin(), planted.end(), std::back_inserter(added));
        ASSERT_EQ(added.size(), 1u);
        // Together with the single addition this shows that no link was removed or changed.
        EXPECT_EQ(now.size(), planted.size() + 1);
        const fs::path written = gpx / added[0];
        // Asks about the entry itself; a plain status would follow a link and report its target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(written))) << added[0];
        EXPECT_NE(added[0].find(" (2).GPX"), std::string::npos) << "the linked name is passed over: " << added[0];
        EXPECT_NE(ReadFile(written).find("<name>Hut</name>"), std::string::npos);
    }
}

TEST_F(MassStorageTest, AUnitFolderThatLeadsOutsideTheUnitIsRefused)
{
    CGarmin* pGarmin = UseMassStorageUnit();
    const fs::path outside = base / "home";
    struct Case
    {
        const char* what;
        // Lays out one case. It runs inside the loop after both folders are emptied, not when the
        // table is built.
        std::function<void()> lay;
    };
    const Case cases[] = {
        {"the input folder is a link",
         [&] {
             // Written first because it also makes the Garmin folder in which the link is then
             // placed.
             WriteFile(unit / "Garmin" / "GarminDevice.xml", ModernDescription());
             fs::create_symlink(outside, unit / "Garmin" / "GPX");
         }},
        {"the Garmin folder is a link",
         [&] {
             // The description itself lies outside, so following the link just to read it would
             // already leave the unit.
             WriteFile(outside / "Garmin" / "GarminDevice.xml", ModernDescription());
             fs::create_symlink(outside / "Garmin", unit / "Garmin");
         }},
        {"the input folder is missing below a link",
         [&] {
             // Data leads outside and New does not exist there, so making the missing input folder
             // would create it beyond the unit.
             WriteFile(unit / "Garmin" / "GarminDevice.xml",
                       Description({{"UserDataSync", "InputOutput", "Data/New", "", "GPX"}}));
             fs::create_symlink(outside, unit / "Data");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes a link without following it, so what the previous case left outside
        // is cleared by the next line.
        fs::remove_all(unit);
        fs::remove_all(outside);
        fs::create_directories(unit);
        fs::create_directories(outside);
        c.lay();
        const std::vector<std::string> before = Entries(outside);

        CGPSWaypointList waypoints;
        CWaypoint stop(47.5, 8.5, 100.0f, 1e25, -1, CString(), u"Hut", CString(), u"Hut", CString());
        waypoints.AddTail(&stop);
        CString strError, strHelp;
        EXPECT_FALSE(pGarmin->GPSWriteToFile(&doc, &waypoints, nullptr, nullptr, nullptr, strError, strHelp));
        EXPECT_NE(U8(strError).find("leads outside the unit."), std::string::npos) << U8(strError);
        EXPECT_EQ(Entries(outside), before) << "nothing is written outside the unit";
        // Entries lists one level, but a file written through the Garmin link would land deeper,
        // so the whole tree is walked.
        for (const auto& entry : fs::recursive_directory_iterator(outside))
            EXPECT_FALSE(entry.path().extension() == ".GPX") << entry.path();

        // A receive reads nothing from there either.
        EXPECT_EQ(Receive(false), 0);
        ASSERT_FALSE(app.commandErrors.empty());
        // Errors add up over the cases, so the last one belongs to this receive.
        EXPECT_NE(app.commandErrors.back().find("leads outside the unit."), std::string::npos)
            << app.commandErrors.back();
    }
}

TEST_F(MassStorageTest, ADescriptionLargerThanAnyUnitWritesIsRefusedUnread)
{
    UseMassStorageUnit();
    struct Case
    {
        const char* what;
        off_t nSize;
        bool bRead;
    };
    // 1 << 20 is 1048576 bytes, and a description of exactly this size is still accepted.
    const off_t kBound = 1 << 20;
    const Case cases[] = {
        {"at the bound", kBound, true},
        {"a byte above it", kBound + 1, false},
        {"four gigabytes, sparse", off_t{4} << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = unit / "Garmin" / "GarminDevice.xml";
        // Rewritten for each case, so the padding or the length of the previous one is gone.
        WriteFile(path, ModernDescription());
        // Blanks after the document element keep it a description.
        if (c.bRead) {
            // Opened for appending, so the size still counts the description: one of 3000 bytes
            // would get 1045576 blanks.
            std::ofstream(path, std::ios::app) << std::string(static_cast<size_t>(c.nSize) - fs::file_size(path), ' ');
        } else {
            // Extending a file this way adds zero bytes that take no space on most file systems,
            // so four gigabytes cost nothing. The content no longer parses, which does not matter,
            // as the size alone must lead to the refusal.
            ASSERT_EQ(::truncate(path.c_str(), c.nSize), 0);
        }
        ASSERT_EQ(static_cast<off_t>(fs::file_size(path)), c.nSize);
        // Lets the checks below expect exactly one error from this case.
        app.commandErrors.clear();
        Receive(false);
        if (c.bRead) {
            EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors.front();
            continue;
        }
        ASSERT_EQ(app.commandErrors.size(), 1u);
        const std::string& message = app.commandErrors[0];
        EXPECT_NE(message.find("An error occurred while reading the Garmin\\GarminDevice.xml configuration file"),
                  std::string::npos)
            << message;
        // The message gives the file's real size, so even four gigabytes must be reported as
        // 4294967296 and not cut to 32 bits.
        EXPECT_NE(message.find(std::to_string(c.nSize) + " bytes"), std::string::npos) << message;
    }
}
