/*
 * Tests the reader and writer of USR files, versions 2 to 5, against hand-made bytes, against each
 * other and against GPSBabel. Small builders assemble a file field by field in CBytes; the bytes
 * then go either straight to ReadUSRContents, which fills a USRContents, or through a driver into
 * a document. The fixture swaps the program's global hooks, symbol registry, application pointer
 * and time zone for its own and puts the old ones back afterwards, so tests see errors and boxes
 * as recorded lists instead of dialogs. Reads into a document run between UndoPointBegin and
 * UndoPointEnd, with the token handed over in the options.
 */
#include "CommandOutput.h"
#include "ModelRows.h"
#include "afx/AfxFile.h"
#include "afx/AfxFileDialog.h"
#include "common/DatumFixtures.h"
#include "common/TestSupport.h"
#include "controls/DlgGenericMessage.h"
#include "foundation/DlgReportError.h"
#include "foundation/Errors.h"
#include "foundation/FileUtils.h"
#include "foundation/NumberText.h"
#include "foundation/Preferences.h"
#include "foundation/TextFile.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "receivers/GPSReceiver.h"
#include "receivers/LowranceFile.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Stands in for the application so that no test waits for a person: dialogs and message boxes are
// answered at once, and their texts end up in one list.
class CUSRTestApp : public CSolvantricApp
{
public:
    // Every dialog is answered with OK, but only an error report leaves a text behind. A different
    // dialog therefore passes unseen here.
    INT_PTR DoServiceDialog(CDialog& dlg) override
    {
        if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg))
            errors.push_back(U8(pReport->GetMessage()));
        return IDOK;
    }
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        // Message boxes share the list with error reports, so an empty `errors` means that neither
        // kind came up.
        errors.push_back(U8(lpszPrompt));
        return IDOK;
    }
    std::vector<std::string> errors;
};

// Little-endian bytes of a hand-made file.
struct CBytes
{
    // The template argument fixes the field's width, so callers name it rather than rely on the
    // literal's type: Put<uint16_t>(2) adds 02 00, where a plain 2 would add four bytes. The value
    // is copied in the host's byte order, which makes the result little-endian only on a
    // little-endian machine. Returning *this lets a record be written as one chain.
    template <class T>
    CBytes& Put(T value)
    {
        char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        text.append(bytes, sizeof(T));
        return *this;
    }
    // A length of 32 bits comes first, then the bytes without a terminator: "A" becomes 01 00 00
    // 00 41, and an empty text is four zero bytes.
    CBytes& Ansi(const std::string& s)
    {
        Put<int32_t>(static_cast<int32_t>(s.size()));
        text += s;
        return *this;
    }
    CBytes& Unicode(const std::string& s)
    {
        // The length counts bytes, not characters, hence the doubling: "T" becomes 02 00 00 00 54
        // 00. Each char is widened by itself, so the texts given here have to be ASCII.
        Put<int32_t>(static_cast<int32_t>(s.size() * 2));
        for (char c : s)
            Put<uint16_t>(static_cast<uint16_t>(c));
        return *this;
    }
    std::string text;
};

// Turns bytes into text such as "02 00 " so that a failed comparison shows where two files part.
// The blank after the last byte stays, and expected strings must end with it too.
std::string Hex(const std::string& bytes)
{
    std::string strHex;
    char sz[4];
    // The loop variable has to be unsigned: a signed byte of 0xFF would be widened to a negative
    // int and printed as eight digits, which the four-character buffer would cut.
    for (unsigned char c : bytes) {
        std::snprintf(sz, sizeof sz, "%02X ", c);
        strHex += sz;
    }
    return strHex;
}

// The USR 4.0 header up to the waypoint count.
CBytes Header45(int nMajor)
{
    // Versions 4 and 5 share this beginning; only the first word differs. The caller must go on
    // with the 32-bit waypoint count, then the waypoints, the route count and so on, since nothing
    // here marks where the header ends.
    CBytes b;
    b.Put<uint16_t>(static_cast<uint16_t>(nMajor)).Put<uint16_t>(0).Put<int32_t>(10);
    b.Ansi("Navico export data file").Ansi("01/01/2014").Put<int32_t>(1).Put<int32_t>(1).Put<uint8_t>(0);
    b.Put<uint32_t>(0xFFFFFFFF).Ansi("Waypoints, routes, and trails");
    return b;
}

// A 4.0 trail of points with the flags and times given, at 45 N, 90 W moving north.
void Trail45(CBytes& b, uint32_t nColor, const std::vector<std::pair<uint8_t, uint32_t>>& points)
{
    // The 500 is the sequence number, which the dump test expects back in hexadecimal as 1f4.
    // After the colour and the empty description come date, time and three single bytes for
    // unused, visible and active.
    b.Put<uint32_t>(0).Put<int64_t>(500).Put<uint16_t>(3).Unicode("T").Put<uint32_t>(0).Put<uint32_t>(nColor);
    b.Unicode("").Put<uint32_t>(0).Put<uint32_t>(0).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(0);
    // This 3 is a count of the three bytes behind it, not of the trail's points; those are counted
    // by the next field.
    b.Put<uint32_t>(3).Put<uint8_t>(76).Put<uint8_t>(47).Put<uint8_t>(40);
    b.Put<uint32_t>(static_cast<uint32_t>(points.size()));
    // The latitude is built up by repeated addition, and the test of points off the globe repeats
    // the same additions to find a point by its exact bytes. Computing it as 45 + i * 0.001 could
    // differ in the last bit and make that search fail.
    double dLat = 45.0;
    for (const auto& p : points) {
        b.Put<uint16_t>(3).Put<uint8_t>(p.first).Put<uint32_t>(p.second);
        // Positions in a trail are doubles in radians, longitude first; the factor is pi / 180.
        // Waypoint records use whole numbers in another projection instead.
        b.Put<double>(-90.0 * 0.017453292519943295).Put<double>(dLat * 0.017453292519943295);
        b.Put<uint32_t>(3);
        // The 3 before this loop announces three pairs of a byte and a float, so the loop's bound
        // and that count have to change together.
        for (int i = 0; i < 3; ++i)
            b.Put<uint8_t>(0).Put<float>(0);
        dLat += 0.001;
    }
}

// Reduces what was read to point counts: the outer list has an entry per trail, the inner one an
// entry per segment. {{2}, {1}} is two trails of one segment, while {{1, 2}} is one trail whose
// second segment holds two points.
std::vector<std::vector<int>> Segments(const USRContents& c)
{
    std::vector<std::vector<int>> tracks;
    for (const USRTrack& t : c.tracks) {
        std::vector<int> segments{0};
        for (const USRTrackPoint& p : t.points) {
            // A marked point opens a new segment and is itself the first point counted in it. If a
            // trail's first point were marked, the list would begin with a 0, so a stray mark
            // shows up in the comparison.
            if (p.bNewSegment)
                segments.push_back(0);
            ++segments.back();
        }
        tracks.push_back(segments);
    }
    return tracks;
}

// Sets up the surroundings a driver needs (datum table, application, main window, symbol registry,
// time zone) and an empty folder for files. Everything replaced is remembered in the private
// members, because these are process-wide settings that later tests would otherwise inherit.
class USRFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        // The 4/5 dates are local: every case runs in one zone with summer time.
        const char* pszZone = std::getenv("TZ");
        // The value is copied before setenv, because the pointer from getenv may no longer be
        // valid once the variable is changed. A separate flag tells an unset TZ from an empty one,
        // which mean different things to the C library.
        m_strPreviousZone = pszZone ? pszZone : "";
        m_bHadZone = pszZone != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        // The C library reads TZ again here; without this call, functions such as localtime_r may
        // go on using the former zone.
        tzset();
        g_pApp = &app;
        wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &wnd;
        // The registry is filled before it is made the current one. The former registry and family
        // are kept, as Driver changes the family for the model it picks.
        registry.Initialize();
        m_pPreviousRegistry = SetSymbolRegistry(&registry);
        m_nPreviousFamily = CSymbolRegistry::GetGPSFamily();
        m_previousHook = SetGPSReportHook([this](const GPSReport& report) { boxes.push_back(report); });
        // Reports meant for the error presenter join the same list as the application's own boxes,
        // so one check of app.errors covers both routes.
        m_previousPresenter = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            app.errors.push_back(U8(strMessage));
            return false;
        });
        folder = fs::path(AfxTestTempDir()) / "usr";
        // Removes what an earlier run left, so that a file found later, or one expected to be
        // missing, is this test's own doing.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they have to be gone before it is destroyed; a later
        // report would otherwise write into a dead object.
        SetGPSReportHook(m_previousHook);
        SetErrorReportPresenter(m_previousPresenter);
        registry.SetGPSFamily(m_nPreviousFamily);
        SetSymbolRegistry(m_pPreviousRegistry);
        // The window and the application are members and die with the fixture, so both global
        // pointers to them are cleared while they still exist.
        app.m_pMainWnd = nullptr;
        g_pApp = nullptr;
        // Restores the difference between an unset and an empty TZ, and tzset below makes the C
        // library take up the old zone.
        if (m_bHadZone)
            setenv("TZ", m_strPreviousZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A driver for the first model whose symbol set is (or is not) the USR 4/5 one: every row of
    // the USR families has it, so version 2 files are written for others only.
    std::unique_ptr<CLowranceFileUSR> Driver(bool bVersion4)
    {
        // Takes the first fitting row of the model table instead of a fixed index, so the tests do
        // not depend on the table's order. With true, rows outside the four USR families are
        // passed over, and the symbol set must be 0x20000000; with false, it must be any other
        // set.
        for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
            const uint32_t nFamily = GPSModelTable::GetFamily(i);
            const bool bUSRFamily = nFamily == GPS_FAMILY_LOWRANCE || nFamily == GPS_FAMILY_EAGLE ||
                                    nFamily == GPS_FAMILY_SIMRAD || nFamily == GPS_FAMILY_BANDG;
            if (bVersion4 && !bUSRFamily)
                continue;
            if ((GPSModelTable::GetSymbolSet(i) == 0x20000000) != bVersion4)
                continue;
            // The receiver is held by the fixture and the driver gets a bare pointer to it. A
            // second call destroys the receiver that an earlier driver was built with, so tests
            // finish with one driver before they ask for the next.
            receiver = std::make_unique<CGPSReceiver>(i);
            registry.SetGPSFamily(receiver->GetSymbolSet());
            return std::make_unique<CLowranceFileUSR>(receiver.get());
        }
        // Reached when no row fits. The caller gets null along with the failure, which is why the
        // tests assert the pointer before they use it.
        ADD_FAILURE() << "no such model";
        return nullptr;
    }
    CString Write(const std::string& strName, const std::string& bytes)
    {
        const fs::path path = folder / strName;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned. Binary mode keeps the bytes as they are.
        std::ofstream(path, std::ios::binary) << bytes;
        return W(path.string());
    }
    static std::string ReadBack(const CString& strPath)
    {
        std::ifstream in(U8(strPath), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // The order of these members matters on the way out: they are destroyed from the bottom up, so
    // the receiver goes before the registry, the window and the application.
    CUSRTestApp app;
    CWnd wnd;
    CSymbolRegistry registry;
    std::unique_ptr<CGPSReceiver> receiver;
    // Filled by the report hook. Tests clear it before a step whose messages they count.
    std::vector<GPSReport> boxes;
    fs::path folder;

private:
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
    uint32_t m_nPreviousFamily = 0;
    GPSReportHook m_previousHook;
    ErrorReportPresenter m_previousPresenter;
    std::string m_strPreviousZone;
    bool m_bHadZone = false;
};

} // namespace

TEST_F(USRFileTest, AVersion2FileOfOneWaypointIsByteForByteTheLayout)
{
    auto pDriver = Driver(false);
    ASSERT_TRUE(pDriver);
    CTerraDocGPS doc;
    CGPSWaypointList waypoints;
    // The value 1e25 stands for "not set" in the elevation and the time. The waypoint is a local
    // and the list holds its address; being declared later it dies first, so the list is emptied
    // at the end of the test.
    CWaypoint waypoint(45.0, -90.0, 1e25f, 1e25, -1, u"", u"A", u"", u"A", u"");
    waypoints.AddTail(&waypoint);
    std::vector<UINT> exceeded;
    std::vector<CString> dropped;
    USRWriteLimits limits;
    limits.nSymbolSet = receiver->GetSymbolSet();
    const std::string bytes = BuildUSRFile(&doc, 2, limits, &waypoints, nullptr, nullptr, nullptr, exceeded, dropped);
    // The expected symbol code is looked up rather than written down, as it depends on the model
    // that Driver found. It must not be 0, because a code of 0 can be followed by a pair of extra
    // words and the layout below would no longer fit.
    const uint16_t nCode =
        registry.GetGPSCodeFromSymbolIndex(waypoint.GetSymbolIndex(&doc, true), false, receiver->GetSymbolSet());
    ASSERT_NE(nCode, 0) << "a waypoint without a symbol gets the set's code";
    CBytes expected;
    // The four words are the major and minor version, the waypoint count and the waypoint's object
    // number. The coordinates are whole metres of a Mercator projection, northing first, for 45 N
    // and 90 W.
    expected.Put<uint16_t>(2).Put<uint16_t>(0).Put<uint16_t>(1).Put<uint16_t>(0);
    expected.Put<int32_t>(5602673).Put<int32_t>(-9985163).Put<int32_t>(0).Ansi("A").Ansi("").Put<uint32_t>(0);
    // The 32-bit zero covers two 16-bit fields of the waypoint record, and the three words after
    // it are the counts of routes, icons and trails.
    expected.Put<uint16_t>(nCode).Put<uint32_t>(0).Put<uint16_t>(0).Put<uint16_t>(0).Put<uint16_t>(0);
    EXPECT_EQ(Hex(bytes), Hex(expected.text));
    EXPECT_TRUE(exceeded.empty());

    const std::string empty2 = BuildUSRFile(&doc, 2, limits, nullptr, nullptr, nullptr, nullptr, exceeded, dropped);
    // Six words: two for the version and the four counts. The object number belongs to a waypoint
    // record, so an empty file has none.
    EXPECT_EQ(Hex(empty2), "02 00 00 00 00 00 00 00 00 00 00 00 ");
    const std::string empty4 = BuildUSRFile(&doc, 4, limits, nullptr, nullptr, nullptr, nullptr, exceeded, dropped);
    // Only the fixed start is compared: version 4.0 and the stream version 0A, the same as
    // Header45 writes.
    EXPECT_EQ(Hex(empty4.substr(0, 8)), "04 00 00 00 0A 00 00 00 ");
    // Without a code for the symbol, a waypoint with a time gets the substitute pair the
    // readers expect after a 0.
    {
        // With no registry there is no symbol code to find, which forces the branch under test.
        // The registry is put back right after the file is built, before an assertion could leave
        // the test with none in place.
        CSymbolRegistry* pRegistry = SetSymbolRegistry(nullptr);
        CWaypoint timed(45.0, -90.0, 1e25f, 1.5e9, -1, u"", u"T", u"", u"T", u"");
        CGPSWaypointList one;
        one.AddTail(&timed);
        // The second waypoint is the real check. If writer and reader disagreed about the pair of
        // words, everything behind it would shift by four bytes and the name "A" would not come
        // out.
        one.AddTail(&waypoint);
        const std::string strTimed = BuildUSRFile(&doc, 2, limits, &one, nullptr, nullptr, nullptr, exceeded, dropped);
        SetSymbolRegistry(pRegistry);
        one.RemoveAll();
        USRContents contents;
        CString strError;
        ASSERT_EQ(ReadUSRContents(strTimed, false, contents, strError), EUSRRead::Read);
        ASSERT_EQ(contents.waypoints.size(), 2u);
        EXPECT_EQ(U8(contents.waypoints[1].strName), "A");
    }
    {
        // A Mercator northing grows without limit towards a pole, so 90 S has no value of its own
        // in the file.
        CWaypoint pole(-90.0, 0.0, 1e25f, 1e25, -1, u"", u"S", u"", u"S", u"");
        CGPSWaypointList one;
        one.AddTail(&pole);
        const std::string strPole = BuildUSRFile(&doc, 2, limits, &one, nullptr, nullptr, nullptr, exceeded, dropped);
        one.RemoveAll();
        USRContents contents;
        CString strError;
        ASSERT_EQ(ReadUSRContents(strPole, false, contents, strError), EUSRRead::Read);
        ASSERT_EQ(contents.waypoints.size(), 1u);
        EXPECT_LT(contents.waypoints[0].dLatitude, -89.99) << "the pole is written just short of it";
    }
    // Asked of the first driver before Driver(true) on the next line replaces the receiver that
    // this driver was built with.
    EXPECT_EQ(pDriver->GetFileMajorVersion(), 2);
    EXPECT_EQ(Driver(true)->GetFileMajorVersion(), 4);
    waypoints.RemoveAll();
}

TEST_F(USRFileTest, RefusedVersionsAndDamagedFilesLeaveTheDocumentAsItWas)
{
    auto pDriver = Driver(false);
    ASSERT_TRUE(pDriver);
    // A sound version 2 file up to its icon count. Its waypoint is complete, so the test can tell
    // a reader that adds objects as it goes from one that waits until the whole file has proved
    // readable.
    CBytes good;
    good.Put<uint16_t>(2).Put<uint16_t>(0).Put<uint16_t>(1).Put<uint16_t>(0);
    good.Put<int32_t>(5602673).Put<int32_t>(-9985163).Put<int32_t>(0).Ansi("A").Ansi("").Put<uint32_t>(0);
    good.Put<uint16_t>(5).Put<uint32_t>(0).Put<uint16_t>(0).Put<uint16_t>(0);
    // A trail that promises three points and holds two.
    good.Put<uint16_t>(1).Ansi("T").Put<uint8_t>(1).Put<uint16_t>(3).Put<uint16_t>(3).Put<uint16_t>(3);
    // A version 2 trail point takes nine bytes, two 32-bit coordinates and a flag byte, so 18
    // bytes are two points where the header and its block promise three.
    const std::string strShort = good.text + std::string(18, '\0');
    CBytes zeroBlock;
    zeroBlock.Put<uint16_t>(2).Put<uint16_t>(0).Put<uint16_t>(0).Put<uint16_t>(0).Put<uint16_t>(0);
    // The trail announces three points, but its block holds none. Such a block brings the reader
    // no nearer to the third point, so it has to count as damage.
    zeroBlock.Put<uint16_t>(1).Ansi("T").Put<uint8_t>(1).Put<uint16_t>(3).Put<uint16_t>(3).Put<uint16_t>(0);
    // The versions split three ways: 7 is named as a USR version that is not supported, 0 and 8
    // are not taken for USR files at all, and version 2 files fail later, for their contents. The
    // last case ends within the version itself.
    const struct
    {
        const char* pszWhat;
        std::string strBytes;
        const char* pszError; // the start of the error text, empty for a damaged file
    } cases[] = {
        {"version 7", std::string("\x07\x00\x00\x00", 4),
         "This release of Quorvel does not support Lowrance USR version 7"},
        {"version 0", std::string("\x00\x00\x00\x00", 4),
         "This does not appear to be a valid Lowrance GPS user data file"},
        {"version 8", std::string("\x08\x00\x00\x00", 4),
         "This does not appear to be a valid Lowrance GPS user data file"},
        {"a trail cut short", strShort, ""},
        {"a block of no points", zeroBlock.text, ""},
        {"two bytes", std::string("\x02\x00", 2), "This does not appear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTerraDocGPS doc;
        app.errors.clear();
        const int nToken = doc.UndoPointBegin(4730, false);
        CString strError;
        GPSReadOptions options;
        options.nToken = nToken;
        // Every case reuses the one driver, so this also shows that a failed read leaves nothing
        // behind that would upset the next.
        EXPECT_FALSE(pDriver->GPSReadFromFileInternal(&doc, Write("bad.usr", c.strBytes), options, strError));
        doc.UndoPointEnd(nToken);
        EXPECT_EQ(doc.m_pWaypointList->GetCount(), 0) << "the waypoint before the damage stays out";
        EXPECT_EQ(doc.m_pTrackList->GetCount(), 0);
        EXPECT_TRUE(app.errors.empty()) << "the file's data, not a program error";
        if (*c.pszError) {
            // rfind with position 0 only matches at the very start, so this is a test of the
            // text's beginning.
            EXPECT_EQ(U8(strError).rfind(c.pszError, 0), 0u) << U8(strError);
        } else {
            EXPECT_NE(U8(strError).find("bad.usr is damaged, or holds more than a Lowrance unit writes. Nothing of it "
                                        "was read."),
                      std::string::npos)
                << U8(strError);
        }
    }
}

// The USR 2/3 records: the substitute symbol pair, version 3's depth in every waypoint
// record, the extra word of an empty trail, and the icon section version 3.0 files may lack.
TEST_F(USRFileTest, USR23RecordsFollowTheirVersionsOptionalFields)
{
    // Writes one version 2 or 3 waypoint record without the object number in front of it, which
    // the caller has to add. bPair puts two extra words behind the symbol code, and the depth is
    // appended from version 3 on, so the record's length depends on both.
    auto waypoint = [](CBytes& b, const std::string& strName, uint32_t nTime, uint16_t nCode, bool bPair, int nMajor,
                       uint16_t nDisplay = 0) {
        b.Put<int32_t>(5602673).Put<int32_t>(-9985163).Put<int32_t>(328).Ansi(strName).Ansi("c").Put<uint32_t>(nTime);
        b.Put<uint16_t>(nCode);
        if (bPair)
            b.Put<uint16_t>(9).Put<uint16_t>(7);
        b.Put<uint16_t>(0).Put<uint16_t>(nDisplay);
        if (nMajor >= 3)
            b.Put<float>(10.0f);
    };
    {
        CBytes b;
        b.Put<uint16_t>(2).Put<uint16_t>(0).Put<uint16_t>(3);
        b.Put<uint16_t>(0);
        // P has code 0 and a time, and the pair 9, 7 follows. Q has the same code and time but a
        // "(" in its name and no pair; R has code 0 without a time and no pair either. A reader
        // that chose wrongly for one of them would misread those behind it.
        waypoint(b, "P", 100, 0, true, 2);
        b.Put<uint16_t>(1);
        waypoint(b, "Q(1)", 100, 0, false, 2, 1);
        b.Put<uint16_t>(2);
        waypoint(b, "R", 0, 0, false, 2);
        b.Put<uint16_t>(0).Put<uint16_t>(0);
        // Two empty trails: E, with the size 9999, has one more word behind it, and F, with the
        // size 5, ends the file without one. Neither becomes a track.
        b.Put<uint16_t>(2).Ansi("E").Put<uint8_t>(1).Put<uint16_t>(0).Put<uint16_t>(9999).Put<uint16_t>(0);
        b.Ansi("F").Put<uint8_t>(1).Put<uint16_t>(0).Put<uint16_t>(5);
        USRContents c;
        CString strError;
        ASSERT_EQ(ReadUSRContents(b.text, false, c, strError), EUSRRead::Read);
        ASSERT_EQ(c.waypoints.size(), 3u);
        EXPECT_EQ(c.waypoints[0].nSymbolCode, 7) << "the pair's second value";
        EXPECT_EQ(c.waypoints[1].nSymbolCode, 0);
        EXPECT_TRUE(c.waypoints[1].bSymbolOnly);
        EXPECT_FALSE(c.waypoints[0].bSymbolOnly);
        // The elevation 328 is in feet: 328 * 0.3048 = 99.97 metres.
        EXPECT_NEAR(c.waypoints[0].dElevation, 99.97, 0.01);
        // The coordinates fall a little short of 45 and 90 degrees because the file keeps whole
        // metres; the part of a metre lost from the northing is worth about 0.0000038 degrees.
        EXPECT_NEAR(c.waypoints[0].dLatitude, 44.99999625, 1e-8);
        EXPECT_NEAR(c.waypoints[0].dLongitude, -89.99999833, 1e-8);
        EXPECT_GT(c.waypoints[0].dDepth, 9.99e24) << "no depth before version 3";
        EXPECT_TRUE(c.tracks.empty());
    }
    {
        // Version 3.0 without icons: the trail count follows the routes, and the first trail's
        // name length reads as a tiny northing.
        CBytes b;
        b.Put<uint16_t>(3).Put<uint16_t>(0).Put<uint16_t>(1).Put<uint16_t>(0);
        waypoint(b, "P", 0, 3, false, 3);
        // No routes, and then at once the 2 that counts the trails. A reader that expected icons
        // here would take that 2 for their number.
        b.Put<uint16_t>(0);
        b.Put<uint16_t>(2);
        for (const char* pszName : {"Walks", "Rides"}) {
            // The three words are the trail's point count, its size and the points in the first
            // block. Here one block holds the whole trail, two points of nine bytes each.
            b.Ansi(pszName).Put<uint8_t>(1).Put<uint16_t>(2).Put<uint16_t>(2).Put<uint16_t>(2);
            for (int i = 0; i < 2; ++i)
                b.Put<int32_t>(5602673 + i * 100).Put<int32_t>(-9985163).Put<uint8_t>(1);
        }
        USRContents c;
        CString strError;
        ASSERT_EQ(ReadUSRContents(b.text, false, c, strError), EUSRRead::Read);
        ASSERT_EQ(c.waypoints.size(), 1u);
        // The record's depth of 10 feet comes back as 3.048 metres.
        EXPECT_NEAR(c.waypoints[0].dDepth, 3.048, 1e-4) << "version 3 has depth";
        EXPECT_TRUE(c.icons.empty());
        ASSERT_EQ(c.tracks.size(), 2u);
        EXPECT_EQ(U8(c.tracks[1].strName), "Rides");
        EXPECT_EQ(c.tracks[0].points.size(), 2u);
    }
}

TEST_F(USRFileTest, USR45TrailsKeepFlaggedPointsAndSplitAtLongGaps)
{
    // A gap in time starts a new trail, a break inside a trail only a new segment. The limit lies
    // above 3600 seconds: from 1000 to 4600 is exactly 3600 and stays together, while 1010 to 5000
    // is 3990 and splits. A record with time 1 ends the segment and is no point itself, so four
    // records give 1 + 2 points. A record with time 0 is kept as a point. In the second case six
    // records leave four points, two on either side of the break.
    const struct
    {
        const char* pszWhat;
        std::vector<std::pair<uint8_t, uint32_t>> points;
        std::vector<std::vector<int>> segments;
    } cases[] = {
        {"3 1 1 5", {{3, 1000}, {1, 1010}, {1, 1020}, {5, 1030}}, {{4}}},
        {"3 1 5 3 1 5", {{3, 1000}, {1, 1010}, {5, 1020}, {3, 1030}, {1, 1040}, {5, 1050}}, {{2, 2}}},
        {"a gap of 3990 seconds", {{3, 1000}, {1, 1010}, {5, 5000}}, {{2}, {1}}},
        {"a gap of 3600 seconds", {{3, 1000}, {5, 4600}}, {{2}}},
        {"a break time", {{3, 1000}, {1, 1}, {1, 1020}, {5, 1030}}, {{1, 2}}},
        {"time 0 does not split", {{3, 1000}, {1, 0}, {5, 4700}}, {{2}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CBytes b = Header45(4);
        // No waypoints, no routes, one trail.
        b.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(1);
        Trail45(b, 4, c.points);
        USRContents contents;
        CString strError;
        ASSERT_EQ(ReadUSRContents(b.text, false, contents, strError), EUSRRead::Read);
        EXPECT_EQ(Segments(contents), c.segments);
        ASSERT_FALSE(contents.tracks.empty());
        EXPECT_EQ(static_cast<uint32_t>(contents.tracks[0].nColor), 0xFFFF0000u) << "code 4 is red";
    }
    // Neither code is refused; both come out as the same colour value.
    for (uint32_t nCode : {16u, 0x80u}) {
        CBytes b = Header45(4);
        b.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(1);
        Trail45(b, nCode, {{3, 1000}});
        USRContents contents;
        CString strError;
        ASSERT_EQ(ReadUSRContents(b.text, false, contents, strError), EUSRRead::Read);
        ASSERT_EQ(contents.tracks.size(), 1u);
        EXPECT_EQ(contents.tracks[0].nColor, 0xF1F0F1) << nCode;
    }
}

// Both waypoints carry the link ID 77, and the route has a single point that names 77. Version 4
// resolves it to one waypoint, version 5 to both, so the same route has one point or two.
TEST_F(USRFileTest, RoutePointsOfVersion5NameEveryWaypointOfTheirFirstLinkId)
{
    for (int nMajor : {4, 5}) {
        SCOPED_TRACE(nMajor);
        CBytes b = Header45(nMajor);
        b.Put<int32_t>(2);
        for (const char* pszName : {"A", "B"}) {
            // From version 5 on, a waypoint record opens with two 64-bit link IDs, and a further
            // word follows its name. The other fields are the same in both versions, which is why
            // one loop can write either.
            if (nMajor >= 5)
                b.Put<int64_t>(77).Put<int64_t>(0);
            b.Put<uint32_t>(0).Put<int64_t>(77).Put<uint16_t>(2).Unicode(pszName);
            if (nMajor >= 5)
                b.Put<uint32_t>(0);
            // In versions 4 and 5 the easting stands before the northing, the reverse of versions
            // 2 and 3. B lies 1000 metres further north, so the two waypoints stay apart.
            b.Put<int32_t>(-9985163).Put<int32_t>(5602673 + (*pszName - 'A') * 1000).Put<uint32_t>(2);
            // B's date lies beyond the year 9999.
            b.Put<uint16_t>(0).Put<uint16_t>(0).Unicode("").Put<float>(0);
            b.Put<uint32_t>(*pszName == 'A' ? 0u : 0xFFFFFFFFu).Put<uint32_t>(0);
            b.Put<uint8_t>(0).Put<float>(99999.0f).Put<int32_t>(-1).Put<int32_t>(0).Put<int32_t>(0);
        }
        b.Put<int32_t>(1);
        if (nMajor >= 5)
            for (int i = 0; i < 4; ++i)
                b.Put<uint32_t>(0);
        b.Put<uint32_t>(0).Put<int64_t>(1).Put<uint16_t>(0).Unicode("R");
        if (nMajor >= 5)
            b.Put<uint32_t>(0);
        b.Put<uint32_t>(1);
        // A version 4 point is a 32-bit field and one 64-bit ID, a version 5 point two 64-bit IDs.
        // The sizes are 12 and 16 bytes, so a wrong branch would shift the rest of the file.
        if (nMajor == 4)
            b.Put<uint32_t>(0).Put<int64_t>(77);
        else
            b.Put<int64_t>(77).Put<int64_t>(0);
        b.Put<uint8_t>(0);
        if (nMajor >= 5)
            b.Put<uint32_t>(0).Put<uint8_t>(0).Put<uint32_t>(0);
        // The trail count, without which the file would end too early.
        b.Put<int32_t>(0);
        USRContents contents;
        CString strError;
        ASSERT_EQ(ReadUSRContents(b.text, false, contents, strError), EUSRRead::Read);
        ASSERT_EQ(contents.routes.size(), 1u);
        EXPECT_EQ(contents.routes[0].points.size(), nMajor == 4 ? 1u : 2u);
        // Dates that cannot be used leave the time at the "not set" value, about 1e25, instead of
        // failing the read.
        EXPECT_GT(contents.waypoints[0].dTime, 9.99e24) << "date 0 is no time";
        EXPECT_GT(contents.waypoints[1].dTime, 9.99e24) << "nor is a date past the year 9999";
        EXPECT_GT(contents.waypoints[0].dDepth, 9.99e24) << "99999 feet is no depth";
    }
}

// Our files read back as they were written, both versions, through the driver into a
// document; what a version-4 file cannot hold is named and not counted as sent.
TEST_F(USRFileTest, WrittenFilesReadBackIntoADocument)
{
    for (bool bVersion4 : {false, true}) {
        SCOPED_TRACE(bVersion4 ? "version 4" : "version 2");
        auto pDriver = Driver(bVersion4);
        ASSERT_TRUE(pDriver);
        boxes.clear();
        CTerraDocGPS source;
        int nToken = source.UndoPointBegin(5029, false);
        // A has an elevation, a time and a comment, while B has none of them, so both the filled
        // and the unset form of these fields pass through the file.
        auto* pA = new CWaypoint(45.0, -90.0, 100.0f, 1.5e9, -1, u"", u"A", u"", u"A", u"first");
        auto* pB = new CWaypoint(45.1, -90.1, 1e25f, 1e25, -1, u"", u"B", u"", u"B", u"");
        source.WaypointAdd(__LINE__, pA, nToken);
        source.WaypointAdd(__LINE__, pB, nToken);
        auto* pRoute = new CRoute(&source, u"Loop", u"", u"", u"");
        source.RouteAddWaypoint(pRoute, pA, nToken);
        source.RouteAddWaypoint(pRoute, pB, nToken);
        source.RouteAdd(__LINE__, pRoute, nToken, FALSE);
        auto* pTrack = new CTrack(u"Walk", u"", u"", u"", static_cast<int32_t>(0xFF0000FF));
        CString strAddError;
        // The flag at i == 3 starts a second segment, so the five points are split 3 + 2. The
        // times are one second apart, well below the gap at which the reader would make a second
        // trail.
        for (int i = 0; i < 5; ++i)
            pTrack->AddPoint(nullptr, 0,
                             new CTrackpoint(pTrack, 45.0 + i * 0.001, -90.0, 1e25, 1.5e9 + i, 1e25, 1e25, 0, 0),
                             i == 3, 0, false, strAddError);
        source.TrackAdd(__LINE__, pTrack, nToken, FALSE);
        source.UndoPointEnd(nToken);

        const CString strPath = W((folder / (bVersion4 ? "v4.usr" : "v2.usr")).string());
        CString strError;
        ASSERT_TRUE(pDriver->StoreUSR(&source, strPath, source.m_pWaypointList, source.m_pRouteList,
                                      source.m_pTrackList, nullptr, strError))
            << U8(strError);
        if (bVersion4) {
            // The single box names the route that was left out, and the count lets a caller tell
            // sent routes from skipped ones. The store itself still succeeds.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(U8(boxes[0].strMessage).find("Loop"), std::string::npos) << U8(boxes[0].strMessage);
            EXPECT_EQ(pDriver->GetRoutesNotSent(), 1);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(pDriver->GetRoutesNotSent(), 0);
        }

        CTerraDocGPS target;
        nToken = target.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        ASSERT_TRUE(pDriver->GPSReadFromFileInternal(&target, strPath, options, strError)) << U8(strError);
        target.UndoPointEnd(nToken);
        EXPECT_TRUE(app.errors.empty());
        ASSERT_EQ(target.m_pWaypointList->GetCount(), 2);
        CWaypoint* pRead = target.FindWaypointByGPSName(u"A");
        ASSERT_TRUE(pRead);
        // The tolerance of 0.00001 degrees is about a metre of latitude, which the whole metres of
        // the waypoint record make necessary.
        EXPECT_NEAR(pRead->GetLatitude(), 45.0, 1e-5);
        EXPECT_NEAR(pRead->GetLongitude(), -90.0, 1e-5);
        // Version 2 gives the time back exactly; in version 4 it passes through a local date and
        // time of day and may be off by less than a thousandth of a second.
        EXPECT_NEAR(pRead->m_dCreatedTime, 1.5e9, bVersion4 ? 0.001 : 0.0);
        CString strComment;
        pRead->GetStr(&target, 32, strComment, 0, 0, false);
        EXPECT_EQ(U8(strComment), "first");
        EXPECT_EQ(target.m_pRouteList->GetCount(), bVersion4 ? 0 : 1);
        ASSERT_EQ(target.m_pTrackList->GetCount(), 1);
        CTrack* pReadTrack = target.m_pTrackList->GetHead();
        EXPECT_EQ(pReadTrack->GetPointCount(), 5);
        // Version 4 trails have no segments of their own: the join is a break record, and
        // no point of either segment is lost to it.
        EXPECT_EQ(pReadTrack->GetSegmentCount(), 2);
        if (bVersion4)
            EXPECT_EQ(static_cast<uint32_t>(pReadTrack->GetInt(&target, 16)), 0xFF0000FFu) << "blue is code 1";

        // A file that cannot be written leaves the old one as it was.
        const std::string before = ReadBack(strPath);
        // Taking the write permission from the folder stops new files and renames in it, but not
        // writing into the existing file. The refusal is thus expected of a writer that first
        // makes a new file beside the old one.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        const bool bRefused =
            !pDriver->StoreUSR(&target, strPath, target.m_pWaypointList, nullptr, nullptr, nullptr, strError);
        // The permission is given back before anything is asserted, so that the folder can be used
        // and removed whatever the outcome.
        fs::permissions(folder, fs::perms::owner_all);
        // Root is not held back by permissions, so under that user the refusal cannot be provoked
        // and is not checked.
        if (geteuid() != 0) {
            EXPECT_TRUE(bRefused);
            EXPECT_EQ(ReadBack(strPath), before);
        }
    }
}

namespace {

// Counts how often a text occurs, used to count elements in GPX output. The search moves on by one
// character, so overlapping finds count too.
size_t Count(const std::string& strText, const std::string& strWhat)
{
    size_t n = 0;
    for (size_t at = strText.find(strWhat); at != std::string::npos; at = strText.find(strWhat, at + 1))
        ++n;
    return n;
}

// The route points repeat the names and places of the two waypoints. A reader has to join them
// with those waypoints, or the counts below would be four instead of two.
const char kFixture[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<wpt lat="45.000000" lon="-90.000000"><ele>100</ele><name>Oak</name><cmt>by the gate</cmt></wpt>
<wpt lat="45.100000" lon="-90.100000"><name>Elm</name></wpt>
<rte><name>Loop</name><rtept lat="45.000000" lon="-90.000000"><name>Oak</name></rtept>
<rtept lat="45.100000" lon="-90.100000"><name>Elm</name></rtept></rte>
<trk><name>Walk</name><trkseg>
<trkpt lat="45.000" lon="-90.000"><time>2017-07-14T02:40:00Z</time></trkpt>
<trkpt lat="45.001" lon="-90.000"><time>2017-07-14T02:40:10Z</time></trkpt>
<trkpt lat="45.002" lon="-90.000"><time>2017-07-14T02:40:20Z</time></trkpt>
</trkseg></trk>
</gpx>
)";

} // namespace

// GPSBabel as the other side: its versions 2, 3 and 4 of a fixture read here with the
// fixture's objects and positions, and it reads ours of versions 2 and 4 the same.
TEST_F(USRFileTest, GPSBabelAndThisProgramReadEachOthersFiles)
{
    if (CommandOutput("gpsbabel -V 2>/dev/null").find("GPSBabel") == std::string::npos)
        GTEST_SKIP() << "gpsbabel is not installed (tools/install-deps.sh installs it)";
    const fs::path fixture = folder / "fixture.gpx";
    std::ofstream(fixture) << kFixture;
    // One version 4 driver reads all three versions: the version comes from the file, and the
    // model only decides what is written.
    auto pDriver = Driver(true);
    ASSERT_TRUE(pDriver);
    for (int nVersion : {2, 3, 4}) {
        SCOPED_TRACE(nVersion);
        const fs::path usr = folder / ("babel" + std::to_string(nVersion) + ".usr");
        // The command's output is dropped, so the check that the file exists is what reveals a
        // failed conversion.
        CommandOutput("gpsbabel -i gpx -f '" + fixture.string() +
                      "' -o lowranceusr,wversion=" + std::to_string(nVersion) + " -F '" + usr.string() + "'");
        ASSERT_TRUE(fs::exists(usr));
        CTerraDocGPS doc;
        const int nToken = doc.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        CString strError;
        ASSERT_TRUE(pDriver->GPSReadFromFileInternal(&doc, W(usr.string()), options, strError)) << U8(strError);
        doc.UndoPointEnd(nToken);
        EXPECT_TRUE(app.errors.empty());
        ASSERT_EQ(doc.m_pWaypointList->GetCount(), 2);
        EXPECT_EQ(doc.m_pRouteList->GetCount(), 1);
        ASSERT_EQ(doc.m_pTrackList->GetCount(), 1);
        EXPECT_EQ(doc.m_pTrackList->GetHead()->GetPointCount(), 3);
        CWaypoint* pOak = doc.FindWaypointByGPSName(u"Oak");
        ASSERT_TRUE(pOak);
        // A metre is about 9e-6 degrees of latitude.
        EXPECT_NEAR(pOak->GetLatitude(), 45.0, 9e-6);
        // A degree of longitude shrinks with the cosine of the latitude: at 45 degrees a metre is
        // 9e-6 / 0.707, about 1.3e-5 degrees.
        EXPECT_NEAR(pOak->GetLongitude(), -90.0, 1.3e-5);
        // Points are numbered from 0, so this is the third and last one.
        auto* pLast = doc.m_pTrackList->GetHead()->GetPoint(__LINE__, 2);
        EXPECT_NEAR(pLast->GetLatitude(), 45.002, 9e-6);
    }

    for (bool bVersion4 : {false, true}) {
        SCOPED_TRACE(bVersion4 ? "ours, version 4" : "ours, version 2");
        auto pWriter = Driver(bVersion4);
        CTerraDocGPS doc;
        // Our own GPX reader supplies the document here, so the files compared start from the same
        // fixture as those made by GPSBabel.
        ASSERT_TRUE(doc.OnOpenDocument(W(fixture.string())));
        const CString strPath = W((folder / "ours.usr").string());
        CString strError;
        ASSERT_TRUE(pWriter->StoreUSR(&doc, strPath, doc.m_pWaypointList, doc.m_pRouteList, doc.m_pTrackList, nullptr,
                                      strError));
        // The three switches ask for waypoints, routes and tracks together, and "-F -" sends the
        // GPX to standard output, where it can be counted without another file.
        const std::string strGPX =
            CommandOutput("gpsbabel -w -r -t -i lowranceusr -f '" + U8(strPath) + "' -o gpx -F -");
        // The blank in the pattern keeps to opening tags that have attributes.
        EXPECT_EQ(Count(strGPX, "<wpt "), 2u) << strGPX;
        EXPECT_EQ(Count(strGPX, "<rte>"), bVersion4 ? 0u : 1u);
        EXPECT_EQ(Count(strGPX, "<trkpt "), 3u);
        EXPECT_NE(strGPX.find("<name>Oak</name>"), std::string::npos);
        const size_t nAt = strGPX.find("<wpt lat=\"");
        ASSERT_NE(nAt, std::string::npos);
        // The 10 skips the ten characters of the pattern itself, and atof stops at the closing
        // quote. The first waypoint in the output is taken to be Oak, at 45 degrees.
        EXPECT_NEAR(std::atof(strGPX.c_str() + nAt + 10), 45.0, 9e-6) << "within a metre";
    }
}

namespace {

// A USR 5 waypoint record at a place, with its first link ID.
void Waypoint5(CBytes& b, int64_t nFirstLinkId, const std::string& strName, int32_t nNorthing, int32_t nEasting)
{
    // The same layout as the version 5 branch of the test of shared link IDs above. The first ID
    // is the one that route points are matched with; the second is left at 0.
    b.Put<int64_t>(nFirstLinkId).Put<int64_t>(0).Put<uint32_t>(0).Put<int64_t>(0).Put<uint16_t>(2).Unicode(strName);
    // The easting goes into the file first, although the function takes the northing first.
    b.Put<uint32_t>(0).Put<int32_t>(nEasting).Put<int32_t>(nNorthing).Put<uint32_t>(2).Put<uint16_t>(0);
    b.Put<uint16_t>(0).Unicode("").Put<float>(0).Put<uint32_t>(0).Put<uint32_t>(0).Put<uint8_t>(0);
    b.Put<float>(99999.0f).Put<int32_t>(-1).Put<int32_t>(0).Put<int32_t>(0);
}

// A USR 5 route whose points name the link IDs given.
void Route5(CBytes& b, const std::vector<int64_t>& ids)
{
    // Four words precede a version 5 route; a version 4 route has none of them. The route's own
    // name is always "R", as the tests tell routes apart by their order.
    for (int i = 0; i < 4; ++i)
        b.Put<uint32_t>(0);
    b.Put<uint32_t>(0).Put<int64_t>(1).Put<uint16_t>(0).Unicode("R").Put<uint32_t>(0);
    b.Put<uint32_t>(static_cast<uint32_t>(ids.size()));
    // Each point is a pair of IDs like the one at the head of a waypoint, again with the second
    // left at 0.
    for (int64_t nId : ids)
        b.Put<int64_t>(nId).Put<int64_t>(0);
    b.Put<uint8_t>(0).Put<uint32_t>(0).Put<uint8_t>(0).Put<uint32_t>(0);
}

// The file dialog's answers, in turn: each a list of paths, an empty one for Cancel.
std::vector<std::vector<CString>> g_dialogAnswers;
// Counts the dialogs that were asked for, cancelled ones included, so a test can tell one round
// from two.
int g_nDialogs = 0;

// Takes the next answer from the front of the list. An empty answer means Cancel, and so does a
// list that has run out: a dialog the test did not expect ends the operation instead of repeating
// it for ever, and the count then gives it away.
INT_PTR AnswerDialog(AfxFileDialogRequest& request)
{
    ++g_nDialogs;
    if (g_dialogAnswers.empty() || g_dialogAnswers.front().empty()) {
        if (!g_dialogAnswers.empty())
            g_dialogAnswers.erase(g_dialogAnswers.begin());
        return IDCANCEL;
    }
    // The paths are copied into the request before the answer is erased from the list.
    request.paths = g_dialogAnswers.front();
    g_dialogAnswers.erase(g_dialogAnswers.begin());
    return IDOK;
}

// The error boxes the program showed, and the button each is answered with.
struct ShownBox
{
    UINT nTemplate;
    std::string strMessage;
    std::string strFirstButton; // empty when the box has only Cancel
};
// Filled by AnswerErrorBox in the order of the boxes. Tests clear it themselves, since it outlives
// each of them.
std::vector<ShownBox> g_shownBoxes;
bool g_bPressRetry = false;

// Plays the user in front of a modal error box: it notes the template, the message and the caption
// of the first button, then presses a button through WM_COMMAND as a click would.
void AnswerErrorBox(CDialog& dlg)
{
    auto* pBox = dynamic_cast<CDlgGenericError*>(&dlg);
    if (!pBox) {
        // An unexpected dialog fails the test but is still closed; left open, it would keep the
        // modal call from returning.
        ADD_FAILURE() << "an unexpected dialog " << dlg.m_nIDTemplate;
        dlg.EndDialog(IDCANCEL);
        return;
    }
    CString strButton;
    if (CWnd* pFirst = dlg.GetDlgItem(IDOK))
        pFirst->GetWindowText(strButton);
    g_shownBoxes.push_back({dlg.m_nIDTemplate, U8(pBox->m_strMessage), U8(strButton)});
    // Retry is pressed only if the test wants it and the box has such a button; a box with nothing
    // but Cancel is always cancelled.
    dlg.SendMessage(WM_COMMAND, g_bPressRetry && !strButton.IsEmpty() ? IDOK : IDCANCEL, 0);
}

} // namespace

namespace {

// A USR 4 waypoint record at a place, with its link ID.
void Waypoint4(CBytes& b, int64_t nLinkId, const std::string& strName, int32_t nNorthing, int32_t nEasting)
{
    // The version 4 record: a single link ID behind a 32-bit field, no pair of IDs in front and no
    // extra word after the name. Its parameters match those of Waypoint5, so RouteFile can pick
    // either function.
    b.Put<uint32_t>(0).Put<int64_t>(nLinkId).Put<uint16_t>(2).Unicode(strName);
    b.Put<int32_t>(nEasting).Put<int32_t>(nNorthing).Put<uint32_t>(2).Put<uint16_t>(0).Put<uint16_t>(0).Unicode("");
    b.Put<float>(0).Put<uint32_t>(0).Put<uint32_t>(0).Put<uint8_t>(0).Put<float>(99999.0f);
    b.Put<int32_t>(-1).Put<int32_t>(0).Put<int32_t>(0);
}

// A USR 4 route whose points name the link IDs given.
void Route4(CBytes& b, const std::vector<int64_t>& ids)
{
    // Shorter than the version 5 route at both ends: no leading words, and a single byte after the
    // points.
    b.Put<uint32_t>(0).Put<int64_t>(1).Put<uint16_t>(0).Unicode("R");
    b.Put<uint32_t>(static_cast<uint32_t>(ids.size()));
    // The 32-bit field and the ID have to repeat the first two fields of the Waypoint4 record, or
    // the point would name no waypoint.
    for (int64_t nId : ids)
        b.Put<uint32_t>(0).Put<int64_t>(nId);
    b.Put<uint8_t>(0);
}

// Link IDs 1 and 2 in turn, as a route back and forth between two waypoints names them.
std::vector<int64_t> BackAndForth(size_t nPoints)
{
    std::vector<int64_t> ids;
    // i % 2 alternates between 0 and 1, so four points give 1, 2, 1, 2.
    for (size_t i = 0; i < nPoints; ++i)
        ids.push_back(static_cast<int64_t>(1 + i % 2));
    return ids;
}

// A file of the version's waypoints, the first nShared of them of link ID 77 and the rest
// of IDs 1, 2 ... (with long names that only make the file larger), and of routes.
std::string RouteFile(int nMajor, int nShared, int nOthers, const std::vector<std::vector<int64_t>>& routes)
{
    // The counts for waypoints, routes and trails are written here, just before the records they
    // announce; the builders called below add only records.
    CBytes b = Header45(nMajor);
    b.Put<int32_t>(nShared + nOthers);
    const auto waypoint = nMajor == 4 ? Waypoint4 : Waypoint5;
    // Sharing an ID does not mean sharing a place: the waypoints lie 100 metres apart and have
    // names of their own, so they remain separate objects in the document.
    for (int i = 0; i < nShared; ++i)
        waypoint(b, 77, "W" + std::to_string(i), 5602673 + i * 100, -9985163);
    // With more than two of them, a name is 39,990 letters and its number, just below the 39,999 a
    // text may have. In UTF-16 that is about 80 KB a name, or 1.6 MB for twenty. The IDs start at
    // 1 to fit BackAndForth.
    for (int i = 0; i < nOthers; ++i)
        waypoint(b, 1 + i, std::string(nOthers > 2 ? 39990 : 1, 'P') + std::to_string(i), 5702673 + i * 100, -9985163);
    b.Put<int32_t>(static_cast<int32_t>(routes.size()));
    for (const auto& ids : routes)
        (nMajor == 4 ? Route4 : Route5)(b, ids);
    b.Put<int32_t>(0);
    return b.text;
}

} // namespace

// A route may name its waypoints again and again, and a version 5 point names every waypoint
// of its first link ID: such files are read whole. But a small file must not make the reader
// build without bound: 10,000 waypoints sharing one ID and a route of 10,000 points naming it
// would be 100 million legs, and many short routes through a shared ID as many.
TEST_F(USRFileTest, RoutesAreReadWholeUpToWhatAUnitHoldsAndSharedIDsCannotBlowThemUp)
{
    auto pDriver = Driver(true);
    ASSERT_TRUE(pDriver);
    const std::vector<int64_t> shared(100, 77);
    // Legs are points times the waypoints sharing their ID in version 5, and just points in
    // version 4. The limit for one route lies between 32767 * 2 = 65,534, which is read, and 32768
    // * 2 = 65,536, which is refused. In the last case a route of 60 * 1000 = 60,000 legs would
    // pass by itself, but 2000 of them would make 120 million, so the sum over the routes has to
    // be bounded too.
    const struct
    {
        const char* pszWhat;
        std::string strBytes;
        std::vector<size_t> legs; // of each route; none for a damaged file
        int nStoppedBefore = 0;   // a damaged file's routes were read no further than this
    } cases[] = {
        {"version 4, back and forth between two waypoints", RouteFile(4, 0, 2, {BackAndForth(100)}), {100}},
        {"version 5, through a shared first link ID", RouteFile(5, 2, 0, {shared}), {200}},
        {"version 4, 60,000 legs back and forth", RouteFile(4, 0, 2, {BackAndForth(60000)}), {60000}},
        {"version 4 takes the first waypoint of a shared ID", RouteFile(4, 3, 0, {shared}), {100}},
        {"every waypoint of the ID is a leg", RouteFile(5, 3, 0, {{77, 77}}), {6}},
        {"as many legs as a unit holds", RouteFile(5, 2, 20, {std::vector<int64_t>(32767, 77)}), {65534}},
        {"more legs than any unit holds", RouteFile(5, 2, 20, {std::vector<int64_t>(32768, 77)}), {}, 1},
        {"10,000 by 10,000", RouteFile(5, 10000, 0, {std::vector<int64_t>(10000, 77)}), {}, 1},
        {"many short routes through a shared ID",
         RouteFile(5, 1000, 0, std::vector<std::vector<int64_t>>(2000, std::vector<int64_t>(60, 77))),
         {},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        USRContents contents;
        CString strError;
        // The bytes are first read on their own, because only the contents show how far the reader
        // came before it gave up.
        const EUSRRead result = ReadUSRContents(c.strBytes, false, contents, strError);
        if (c.legs.empty()) {
            EXPECT_EQ(result, EUSRRead::Damaged);
            // Reporting damage is not enough: a reader that built everything and only then
            // complained would give the same result, but with a higher route number.
            EXPECT_LE(contents.nRoute, c.nStoppedBefore) << "refused where the bound was passed";
        } else {
            EXPECT_EQ(result, EUSRRead::Read);
        }
        // The same bytes again, now through a file and the driver, to see that the document
        // receives exactly these legs, or nothing at all.
        CTerraDocGPS doc;
        app.errors.clear();
        const int nToken = doc.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        strError.Empty();
        EXPECT_EQ(pDriver->GPSReadFromFileInternal(&doc, Write("legs.usr", c.strBytes), options, strError),
                  !c.legs.empty())
            << U8(strError);
        doc.UndoPointEnd(nToken);
        EXPECT_TRUE(app.errors.empty()) << (app.errors.empty() ? "" : app.errors[0]);
        // Taken from the document in list order, which must be the file's order. For a damaged
        // file both lists are empty.
        std::vector<size_t> legs;
        for (POSITION pos = doc.m_pRouteList->GetHeadPosition(); pos;)
            legs.push_back(static_cast<size_t>(doc.m_pRouteList->GetNext(pos)->GetLegCount()));
        EXPECT_EQ(legs, c.legs);
        if (c.legs.empty()) {
            EXPECT_EQ(doc.m_pWaypointList->GetCount(), 0) << "a damaged file adds nothing";
            EXPECT_NE(U8(strError).find("legs.usr is damaged, or holds more than a Lowrance unit writes"),
                      std::string::npos)
                << U8(strError);
        }
    }
}

// A pipe would be waited on for ever, a device read until memory runs out, and a file larger
// than any unit writes read whole: each is refused at once with the file's name.
TEST_F(USRFileTest, OnlyRegularFilesOfAUnitsSizeAreRead)
{
    auto pDriver = Driver(false);
    ASSERT_TRUE(pDriver);
    const fs::path fifo = folder / "pipe.usr";
    // Nobody writes to this pipe, so merely opening it for reading in the usual way would block.
    // The kind of file has to be found out before it is opened.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = folder / "large.usr";
    {
        std::ofstream(large, std::ios::binary) << std::string("\x02\x00\x00\x00", 4);
        // Growing the file by its size fills it with zeros without writing them out, so the large
        // file costs hardly any time or disk space. One byte more than the bound is the smallest
        // size to be refused.
        fs::resize_file(large, kMostUSRFileBytes + 1);
    }
    const fs::path bound = folder / "bound.usr";
    {
        // As large as a file may be: read, and found to hold nothing.
        std::ofstream(bound, std::ios::binary) << std::string("\x02\x00\x00\x00", 4);
        // Behind the version come only zeros, so the counts are 0 and the long rest is not taken
        // for damage.
        fs::resize_file(bound, kMostUSRFileBytes);
    }
    const struct
    {
        const char* pszWhat;
        std::string strPath;
        bool bRead;
        std::vector<std::string> reason; // what the error text says
    } cases[] = {
        {"a pipe", fifo.string(), false, {fifo.string(), "not a regular file"}},
        {"a device", "/dev/zero", false, {"/dev/zero", "not a regular file"}},
        {"a file above the bound",
         large.string(),
         false,
         {large.string(), U8(CNumberText::Int(kMostUSRFileBytes + 1))}},
        {"a file at the bound", bound.string(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CTerraDocGPS doc;
        app.errors.clear();
        const int nToken = doc.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        CString strError;
        EXPECT_EQ(pDriver->GPSReadFromFileInternal(&doc, W(c.strPath), options, strError), c.bRead) << U8(strError);
        doc.UndoPointEnd(nToken);
        // The reason must hold both the full path and what is wrong; for the large file that is
        // its size, formatted as the program formats numbers.
        for (const std::string& strPart : c.reason)
            EXPECT_NE(U8(strError).find(strPart), std::string::npos) << U8(strError);
        EXPECT_TRUE(app.errors.empty()) << "a refused file is not reported as damaged";
    }
}

// A chosen file that cannot be opened gives the program's open-error box with Retry, which
// shows the file dialog again, and Cancel, which ends the receive as the user's choice.
TEST_F(USRFileTest, AFileThatCannotBeOpenedOffersRetryAndCancel)
{
    auto pDriver = Driver(false);
    ASSERT_TRUE(pDriver);
    CTerraDocGPS source;
    int nToken = source.UndoPointBegin(5029, false);
    source.WaypointAdd(__LINE__, new CWaypoint(45.0, -90.0, 1e25f, 1e25, -1, u"", u"A", u"", u"A", u""), nToken);
    source.UndoPointEnd(nToken);
    // A real version 2 file with one waypoint, so that the number of waypoints read afterwards
    // shows whether it was used.
    const CString strGood = W((folder / "good.usr").string());
    CString strError;
    ASSERT_TRUE(pDriver->StoreUSR(&source, strGood, source.m_pWaypointList, nullptr, nullptr, nullptr, strError));
    // Never created, so opening it fails in a way that does not depend on the user's rights.
    const CString strMissing = W((folder / "gone.usr").string());

    // Both hooks are global and the old ones are kept to be put back at the end of the test.
    const AfxFileDialogHook previous = AfxSetFileDialogHook(AnswerDialog);
    const AfxModalDialogHook previousBoxes = AfxSetModalDialogHook(AnswerErrorBox);
    // The first two cases choose the missing file together with the good one. After Cancel nothing
    // is read, not even the good file, and after Retry only the new choice counts, which gives one
    // waypoint. In the last case the second dialog is cancelled, so two dialogs end with nothing.
    const struct
    {
        const char* pszWhat;
        bool bRetry;
        std::vector<std::vector<CString>> answers;
        bool bCancelled;
        int nDialogs;
        int nWaypoints;
    } cases[] = {
        {"Cancel", false, {{strMissing, strGood}}, true, 1, 0},
        {"Retry, then the good file", true, {{strMissing, strGood}, {strGood}}, false, 2, 1},
        {"Retry, then no choice", true, {{strMissing}, {}}, true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_shownBoxes.clear();
        g_bPressRetry = c.bRetry;
        g_dialogAnswers = c.answers;
        g_nDialogs = 0;
        CTerraDocGPS doc;
        nToken = doc.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        CString strDetails;
        strError.Empty();
        // Cancelling is no failure: the call returns true in every case, and WasCancelled is what
        // tells a receive that read something from one the user ended.
        EXPECT_TRUE(pDriver->GPSReadFromFile(&doc, options, strError, strDetails)) << U8(strError);
        EXPECT_EQ(pDriver->WasCancelled(), c.bCancelled);
        doc.UndoPointEnd(nToken);
        EXPECT_EQ(g_nDialogs, c.nDialogs);
        EXPECT_EQ(doc.m_pWaypointList->GetCount(), c.nWaypoints) << "nothing of a dropped choice is read";
        // Just one box, since the missing file is met once: a new choice replaces the old one, and
        // a cancelled dialog brings no further complaint.
        ASSERT_EQ(g_shownBoxes.size(), 1u);
        EXPECT_EQ(g_shownBoxes[0].nTemplate, 3021u);
        EXPECT_EQ(g_shownBoxes[0].strFirstButton, "Retry");
        EXPECT_NE(g_shownBoxes[0].strMessage.find("Could not import " + U8(strMissing)), std::string::npos)
            << g_shownBoxes[0].strMessage;
    }

    // The whole receive: the one box, then nothing more, neither an error nor a new receive stamp.
    // A Lowrance unit of USR files, not of GPX cards.
    int nModel = 0;
    while (nModel < GPSModelTable::GetModelCount() && (GPSModelTable::GetFamily(nModel) != GPS_FAMILY_LOWRANCE ||
                                                       CGPSReceiver(nModel).HasCapability(GPS_EXCHANGES_FILES)))
        ++nModel;
    ASSERT_LT(nModel, GPSModelTable::GetModelCount());
    auto* pReceiver = new CGPSReceiver(nModel);
    // Set before the receiver is handed to the application; the assertion below confirms that the
    // application then works with the USR file driver.
    pReceiver->SetUseFile(true);
    app.SetGPSReceiver(pReceiver);
    ASSERT_NE(dynamic_cast<CLowranceFileUSR*>(app.m_pGPS), nullptr);
    // The stamp is read before and after with the same starting text, so the comparison also works
    // on a machine where no such stamp was ever stored.
    CString strStampBefore = _T("<none>");
    GetCommonSettingString(_T("GPS Receivers"), pReceiver->GetDisplayName(), _T("Last Receive Timestamp"),
                           strStampBefore);
    g_shownBoxes.clear();
    g_bPressRetry = false;
    // One answer only. A second dialog would be cancelled by the hook, but a second error box
    // would be counted.
    g_dialogAnswers = {{strMissing}};
    app.errors.clear();
    boxes.clear();
    CTerraDocGPS doc;
    nToken = doc.UndoPointBegin(4730, false);
    // Zero although nothing was received, as a receive the user ended is not an error.
    EXPECT_EQ(doc.ReceiveFromGPS(true, true, true, true, false, false, nToken), 0);
    doc.UndoPointEnd(nToken);
    EXPECT_EQ(g_shownBoxes.size(), 1u);
    EXPECT_TRUE(app.errors.empty()) << app.errors.front();
    EXPECT_TRUE(boxes.empty());
    CString strStamp = _T("<none>");
    GetCommonSettingString(_T("GPS Receivers"), pReceiver->GetDisplayName(), _T("Last Receive Timestamp"), strStamp);
    EXPECT_EQ(U8(strStamp), U8(strStampBefore));
    // The application lets go of the receiver before it is deleted here; the test made the object
    // and remains its owner.
    app.SetGPSReceiver(nullptr);
    delete pReceiver;

    AfxSetModalDialogHook(previousBoxes);
    AfxSetFileDialogHook(previous);
}

// Read with a dump file, the header fields and counts of the file are written down in the
// order they are read.
TEST_F(USRFileTest, ADumpFileDescribesWhatWasRead)
{
    CBytes v2;
    // The object number is 0x1A so that the dump shows its base: it is written as 1a, while the
    // counts are decimal.
    v2.Put<uint16_t>(2).Put<uint16_t>(0).Put<uint16_t>(1).Put<uint16_t>(0x1A);
    v2.Put<int32_t>(5602673).Put<int32_t>(-9985163).Put<int32_t>(0).Ansi("A").Ansi("").Put<uint32_t>(0);
    // The symbol code and the last two words of the waypoint record, then the counts of routes,
    // icons and trails.
    v2.Put<uint16_t>(5).Put<uint16_t>(0).Put<uint16_t>(0).Put<uint16_t>(0).Put<uint16_t>(0).Put<uint16_t>(0);
    CBytes v4 = Header45(4);
    v4.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(1);
    Trail45(v4, 4, {{3, 1000}});
    // The last line for version 4, "Data Count: 3", is the count of the three bytes in the trail's
    // header and not of its points, of which there is one. The sequence number 500 and the unit ID
    // appear in hexadecimal.
    const struct
    {
        const char* pszWhat;
        std::string strBytes;
        std::vector<std::string> lines; // "*" stands for the trail's local date and time
    } cases[] = {
        {"version 2",
         v2.text,
         {"Version 2.0", "Num Waypoints: 1", "Waypoint Object Number: 1a", "Number of Routes: 0", "Number of Icons: 0",
          "Number of Tracks: 0"}},
        {"version 4",
         v4.text,
         {"Version 4.0",
          "Data stream version (should be 0A): a",
          "Navico export data file",
          "01/01/2014",
          "Date, Time, Unused byte: 0",
          "Unit ID: ffffffff",
          "Waypoints, routes, and trails",
          "Num Waypoints: 0",
          "Number of Routes: 0",
          "Number of Tracks: 1",
          "",
          "Track 0...",
          "Unit ID: 0",
          "Sequence Number: 1f4",
          "Trail Record Version: 3",
          "Trail Name: T",
          "Flags: 0",
          "Color: 4",
          "Trail Description: ",
          "*",
          "Unused: 0, Visible 1, Active: 0",
          "Data Count: 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const CString strDump = W((folder / "dump.txt").string());
        {
            CTextFileWrite dump(strDump, CTextFileBase::ENCODING_UTF8);
            USRContents contents;
            CString strError;
            ASSERT_EQ(ReadUSRContents(c.strBytes, false, contents, strError, &dump), EUSRRead::Read);
            // Closed before the file is read again below, so that nothing is still waiting in the
            // writer's buffer.
            dump.Close();
        }
        CTextFileRead in(strDump, CTextFileBase::ENCODING_UTF8);
        std::vector<std::string> lines;
        for (CString strLine; in.ReadLine(strLine);)
            lines.push_back(U8(strLine));
        // The number of lines is asserted first, since the loop uses the same index for both
        // lists.
        ASSERT_EQ(lines.size(), c.lines.size()) << ::testing::PrintToString(lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The date depends on the zone and its formatting, so it only has to be there.
            if (c.lines[i] == "*")
                EXPECT_FALSE(lines[i].empty());
            else
                EXPECT_EQ(lines[i], c.lines[i]);
        }
    }
}

// Texts longer than the format holds are shortened by the writer, which says so, so that the
// file it writes reads back.
TEST_F(USRFileTest, TextsLongerThanTheFormatHoldsAreShortenedAndTheFileReadsBack)
{
    for (bool bVersion4 : {false, true}) {
        SCOPED_TRACE(bVersion4 ? "version 4" : "version 2");
        auto pDriver = Driver(bVersion4);
        ASSERT_TRUE(pDriver);
        // The longest text differs between the versions, 3,999 characters and 39,999. The name
        // below is one character longer, the smallest excess that has to be cut.
        const size_t nMost = bVersion4 ? 39999 : 3999;
        boxes.clear();
        CTerraDocGPS source;
        int nToken = source.UndoPointBegin(5029, false);
        const CString strLongName(std::u16string(nMost + 1, u'N').c_str());
        // A name of "(" beyond the cut is no name of "(" in the file.
        const CString strLongComment = CString(std::u16string(nMost, u'c').c_str()) + _T("(ccc");
        source.WaypointAdd(__LINE__,
                           new CWaypoint(45.0, -90.0, 1e25f, 1.5e9, -1, u"", strLongName, u"", strLongName, u"short"),
                           nToken);
        source.WaypointAdd(__LINE__, new CWaypoint(45.1, -90.0, 1e25f, 1.5e9, -1, u"", u"B", u"", u"B", strLongComment),
                           nToken);
        source.WaypointAdd(__LINE__,
                           new CWaypoint(45.2, -90.0, 1e25f, 1e25, -1, u"", u"C", u"", u"C", u"fits as it is"), nToken);
        source.UndoPointEnd(nToken);
        const CString strPath = W((folder / "long.usr").string());
        CString strError;
        ASSERT_TRUE(pDriver->StoreUSR(&source, strPath, source.m_pWaypointList, nullptr, nullptr, nullptr, strError));
        // Searched for by its text, because other reports may stand in the list as well.
        const auto shortenedBox = std::find_if(boxes.begin(), boxes.end(), [](const GPSReport& r) {
            return U8(r.strMessage).find("shortened") != std::string::npos;
        });
        ASSERT_NE(shortenedBox, boxes.end());
        EXPECT_NE(U8(shortenedBox->strMessage).find("B"), std::string::npos) << "the waypoint whose comment was cut";

        CTerraDocGPS target;
        nToken = target.UndoPointBegin(4730, false);
        GPSReadOptions options;
        options.nToken = nToken;
        app.errors.clear();
        ASSERT_TRUE(pDriver->GPSReadFromFileInternal(&target, strPath, options, strError)) << U8(strError);
        target.UndoPointEnd(nToken);
        EXPECT_TRUE(app.errors.empty());
        ASSERT_EQ(target.m_pWaypointList->GetCount(), 3);
        std::vector<std::pair<size_t, size_t>> lengths;
        std::vector<std::string> comments;
        for (POSITION pos = target.m_pWaypointList->GetHeadPosition(); pos;) {
            CWaypoint* pWaypoint = target.m_pWaypointList->GetNext(pos);
            CString strName, strComment;
            pWaypoint->GetStr(&target, COLUMN_NAME, strName, 0, 0, false);
            pWaypoint->GetStr(&target, COLUMN_COMMENT, strComment, 0, 0, false);
            lengths.emplace_back(static_cast<size_t>(strName.GetLength()), static_cast<size_t>(strComment.GetLength()));
            // Long comments are judged by their length alone, which keeps thousands of characters
            // out of a failure message; the short ones are compared word for word.
            if (strComment.GetLength() < 100)
                comments.push_back(U8(strComment));
        }
        // A keeps nMost letters of its name and its comment of 5, B its name and nMost letters of
        // the comment, and C is untouched with 1 and 13. The cut thus falls only on the text that
        // is too long.
        EXPECT_EQ(lengths, (std::vector<std::pair<size_t, size_t>>{{nMost, 5}, {1, nMost}, {1, 13}}));
        EXPECT_EQ(comments, (std::vector<std::string>{"short", "fits as it is"}));
    }
}

// The reader's index of the document's waypoints answers what the document's own walks
// answer, for received waypoints (0.00005 degrees) and merged route points (0.0000005).
TEST_F(USRFileTest, TheWaypointIndexAnswersAsTheDocumentsWalk)
{
    // Two documents are filled alike and then asked the same questions in step: one through its
    // own search, the other through CUSRWaypointIndex. A probe that finds nothing is added to
    // both, so later probes meet a document that has grown, and one wrong answer can affect the
    // rest.
    struct Place
    {
        double dLatitude;
        double dLongitude;
        const char16_t* pszName;
    };
    // The document: cells meet at multiples of 0.0001 degrees, so places straddle them.
    const std::vector<Place> existing = {
        {45.0, -90.0, u"OAK"},        {45.00004, -90.0, u"OAKTREE"},
        {45.0, -90.0, u"ELM"},        {45.00009, -89.99991, u"EDGE"},
        {-33.5, 151.2, u""},          {45.00011, -89.99989, u"EDGE"},
        {0.0, 0.0, u"ZERO"},          {-0.00002, 0.00002, u"ZERO"},
        {89.99999, 179.99999, u"NE"}, {2e7, 2e7, u"FAR"},
        {45.0, -90.00003, u"OAK"},
    };
    const std::vector<Place> probes = {
        {45.0, -90.0, u"OAK"},             // equal: the first of two
        {45.0, -90.0, u"OA"},              // a name agreeing over the shorter length
        {45.0, -90.0, u"OAKS"},            // longer, agreeing
        {45.0, -90.0, u"PINE"},            // same place, other name
        {45.000049, -90.0, u"ELM"},        // near
        {45.00005, -90.0, u"ELM"},         // exactly the tolerance: not within
        {45.00006, -90.0, u"ELM"},         // beyond
        {45.0001, -89.9999, u"EDGE"},      // between the two across a cell border
        {45.0000004, -89.9999996, u"OAK"}, // within the merge tolerance
        {-33.50001, 151.20001, u"ANY"},    // an empty name matches every name
        {-0.00001, 0.00001, u"ZERO"},      // across the equator and the meridian
        {89.99999, 179.99999, u"NE"},
        {2e7, 2e7, u"FAR"},   // far beyond the globe
        {10.0, 10.0, u"NEW"}, // nothing near: added, then found
        {10.00001, 10.0, u"NEW"},
        {45.0, -90.00003, u"OAKTREE"},
    };
    const auto makeWaypoint = [](const Place& p) {
        return new CWaypoint(p.dLatitude, p.dLongitude, 1e25f, 1e25, -1, u"", p.pszName, u"", p.pszName, u"");
    };
    // The documents hold different objects, so answers are compared by position in the list, with
    // -1 for no match. This needs the waypoints to be added to both in the same order.
    const auto indexOf = [](CTerraDoc& doc, CWaypoint* pWaypoint) {
        int n = 0;
        for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos; ++n)
            if (doc.m_pWaypointList->GetNext(pos) == pWaypoint)
                return n;
        return -1;
    };
    for (double dTolerance : {5e-5, 5e-7}) {
        SCOPED_TRACE(dTolerance);
        CTerraDocGPS walked, indexed;
        const int nWalkToken = walked.UndoPointBegin(4730, false);
        const int nIndexToken = indexed.UndoPointBegin(4730, false);
        for (const Place& p : existing) {
            walked.WaypointAdd(__LINE__, makeWaypoint(p), nWalkToken);
            indexed.WaypointAdd(__LINE__, makeWaypoint(p), nIndexToken);
        }
        // Built after the first waypoints are in the list. Later additions and changes have to be
        // told to it through Add and Update, as the loop below does.
        CUSRWaypointIndex index(indexed.m_pWaypointList);
        for (const Place& p : probes) {
            SCOPED_TRACE(U8(CString(p.pszName)) + " at " + std::to_string(p.dLatitude));
            int nWalked = -1;
            // Comparing doubles for equality works here because both come from the same literal.
            // Each tolerance belongs to a different search of the document: WaypointFindOrAdd for
            // 5e-5, WaypointMerge for 5e-7.
            if (dTolerance == 5e-5) {
                CWaypoint* pExisting = nullptr;
                CWaypoint* pProbe = makeWaypoint(p);
                // True means that an existing waypoint was found and the probe was not taken over,
                // so it is deleted here. Otherwise the document keeps it.
                if (walked.WaypointFindOrAdd(pProbe, &pExisting, nWalkToken)) {
                    nWalked = indexOf(walked, pExisting);
                    delete pProbe;
                }
            } else {
                CWaypointList incoming, all, added;
                incoming.AddTail(makeWaypoint(p));
                walked.WaypointMerge(&incoming, &all, &added, nWalkToken);
                // Nothing to add means that the probe was matched, and the list of all then holds
                // the document's waypoint in its place.
                if (added.IsEmpty())
                    nWalked = indexOf(walked, all.GetHead());
                walked.WaypointAddList(__LINE__, &added, nWalkToken);
            }
            CWaypoint* pProbe = makeWaypoint(p);
            int nIndexed = -1;
            if (CWaypoint* pMatch = index.Find(*pProbe, dTolerance)) {
                nIndexed = indexOf(indexed, pMatch);
                // A merged point brings the document's up to date, as the reader does.
                if (dTolerance == 5e-7) {
                    // The update may change what the index files a waypoint under, so the index is
                    // told directly afterwards; otherwise later probes could search by outdated
                    // values.
                    pMatch->UpdateFromNewer(pProbe, &indexed, nIndexToken);
                    index.Update(pMatch);
                }
                delete pProbe;
            } else {
                // On a miss the probe goes into the document and into the index. For example, the
                // second NEW lies 0.00001 degrees from the first: it is found with the tolerance
                // 5e-5 and added with 5e-7.
                indexed.WaypointAdd(__LINE__, pProbe, nIndexToken);
                index.Add(pProbe);
            }
            EXPECT_EQ(nIndexed, nWalked);
        }
        // Equal counts show that both sides added the same number of probes, beyond the single
        // answers.
        EXPECT_EQ(indexed.m_pWaypointList->GetCount(), walked.m_pWaypointList->GetCount());
        walked.UndoPointEnd(nWalkToken);
        indexed.UndoPointEnd(nIndexToken);
    }
}

TEST_F(USRFileTest, APointOffTheGlobeIsLeftOutAndToldAsTheFilesDataOnce)
{
    auto pDriver = Driver(true);
    ASSERT_TRUE(pDriver);
    CBytes b = Header45(4);
    b.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(1);
    Trail45(b, 4, {{3, 1000}, {1, 1010}, {1, 1020}, {5, 1030}});
    // The third and fourth points' latitudes moved beyond the pole.
    std::string bytes = b.text;
    // 120 degrees in radians: a perfectly readable number that is no latitude. The file's
    // structure stays intact, and only the value is impossible.
    const double dBad = 120.0 * 0.017453292519943295;
    // The trail's latitudes as it adds them up.
    const double dThird = 45.0 + 0.001 + 0.001;
    for (double dLat : {dThird, dThird + 0.001}) {
        const double dRadians = dLat * 0.017453292519943295;
        const size_t pos = bytes.find(std::string(reinterpret_cast<const char*>(&dRadians), sizeof dRadians));
        ASSERT_NE(pos, std::string::npos);
        // The replacement has the same eight bytes, so no later field moves. The fourth point is
        // found in the next round because its own latitude is still unchanged.
        bytes.replace(pos, sizeof dBad, reinterpret_cast<const char*>(&dBad), sizeof dBad);
    }
    const CString strPath = Write("offglobe.usr", bytes);
    CTerraDocGPS doc;
    const int nToken = doc.UndoPointBegin(4730, false);
    GPSReadOptions options;
    options.nToken = nToken;
    CString strError;
    ASSERT_TRUE(pDriver->GPSReadFromFileInternal(&doc, strPath, options, strError)) << U8(strError);
    doc.UndoPointEnd(nToken);
    EXPECT_TRUE(app.errors.empty()) << "no program error: " << (app.errors.empty() ? "" : app.errors[0]);
    ASSERT_EQ(doc.m_pTrackList->GetCount(), 1);
    // The first two points remain and the track is kept; a bad point costs only itself, not the
    // whole file.
    EXPECT_EQ(doc.m_pTrackList->GetHead()->GetPointCount(), 2);
    const std::string strReport = U8(pDriver->TakePositionReport());
    EXPECT_NE(strReport.find("offglobe.usr"), std::string::npos) << strReport;
    // Taking the report also empties it, so a caller that asks again does not tell the user a
    // second time.
    EXPECT_TRUE(pDriver->TakePositionReport().IsEmpty()) << "told once";
}
