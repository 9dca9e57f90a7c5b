/*
 * Exercises CPhoto through its text columns and edits, JPEG files on disk, GPX output and the
 * context menu. The round-trip tests build a JPEG from fixture blocks, load it, change it through
 * SetStr or SetLocation and save it. They then check the file through a second CPhoto, and through
 * ReadGps, which reads the tags without CPhoto. The counter m_nChanged links these steps: an
 * effective edit raises it, a successful save resets it and a failed one leaves it. The fixtures
 * supply folders of their own, while the shell services and the removable media roots are set
 * outside them and are put back by the test that changes them.
 */
#include "photos/Photo.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"
#include "platform/imaging/JpegFixtures.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace jpegfixtures;
namespace fs = std::filesystem;

std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}

// Reads the column without a document and with both coordinates at 0, so the text depends on the
// photo alone. Turning bWithUnits off matters for values that the display form leaves blank, such
// as a camera distance of zero.
std::string Column(const CPhoto& photo, int nColumn, bool bWithUnits = true)
{
    CString strText;
    photo.GetStr(nullptr, nColumn, strText, 0.0, 0.0, bWithUnits);
    return U8(strText);
}

// A set compares equal whatever order the directory iterator delivers, so a test can state the
// exact folder content and notice a leftover temporary file.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The GPS tags of a file as texts and numbers, read through the kit.
struct GpsTags
{
    std::string latRef, lonRef, datum, destLatRef;
    std::vector<UINT32> lat, lon, destLat;
    bool hasVersion = false;
    std::string exifVersion;
    std::vector<uint16_t> orientation;
};

// Bypasses CPhoto so that a mistake made alike in its reading and writing code cannot hide. An
// absent tag gives an empty text or vector, which then fails the caller's comparison.
GpsTags ReadGps(const std::string& path)
{
    GpsTags tags;
    CFile file;
    // A file that cannot be opened yields default tags with hasVersion false.
    if (!file.Open(Wide(path), CFile::modeRead))
        return tags;
    // The source works on the handle that the CFile owns, so the source is closed at the end of
    // the function, before the CFile destructor closes the handle.
    HISSRC hSource = is6_OpenHandleSource(file.m_hFile);
    HISEXIFREADER hReader = is6_EXIFCreateReader(hSource, 0, 5);
    // The result is copied by its length n and the buffer handed out by the library is then
    // released with GlobalFree. The check of hReader lets these lambdas run even if no reader
    // could be created.
    auto text = [&](UINT32 tag, UINT32 mask) {
        char* p = nullptr;
        UINT32 n = 0;
        if (!hReader || !is6_EXIFGetString(hReader, tag, mask, &p, &n))
            return std::string();
        std::string s(p, n);
        GlobalFree(reinterpret_cast<HGLOBAL>(p));
        return s;
    };
    auto data = [&](UINT32 tag, UINT32 mask) {
        UINT32 type = 0, n = 0;
        BYTE* p = nullptr;
        if (!hReader || !is6_EXIFGetTagData(hReader, tag, mask, &type, &p, &n))
            return std::string();
        std::string s(reinterpret_cast<char*>(p), n);
        GlobalFree(reinterpret_cast<HGLOBAL>(p));
        return s;
    };
    // An EXIF rational is a pair of 32-bit numbers, numerator first. Degrees, minutes and seconds
    // are thus 24 bytes and become six values, for example 47, 1, 30, 1, 0, 10000 for 47 degrees
    // 30 minutes.
    auto longs = [&](UINT32 tag) {
        std::string s = data(tag, 16);
        std::vector<UINT32> v(s.size() / 4);
        std::memcpy(v.data(), s.data(), v.size() * 4);
        return v;
    };
    // The reader takes 16 for the tags that the fixtures write with 4; the two numberings differ,
    // so a value cannot be carried over from a writer call to a reader call.
    tags.latRef = text(1, 16);
    tags.lonRef = text(3, 16);
    tags.datum = text(18, 16);
    tags.destLatRef = text(19, 16);
    tags.lat = longs(2);
    tags.lon = longs(4);
    tags.destLat = longs(20);
    // The length 4 is needed because the value contains zero bytes; built from the literal alone,
    // the string would end after the second byte.
    tags.hasVersion = data(0, 16) == std::string("\2\2\0\0", 4);
    tags.exifVersion = data(36864, 2);
    std::string o = data(274, 1);
    tags.orientation.resize(o.size() / 2);
    if (!o.empty())
        std::memcpy(tags.orientation.data(), o.data(), o.size());
    if (hReader)
        is6_EXIFDestroyReader(hReader);
    is6_CloseSource(hSource);
    return tags;
}

// Covers columns whose text is derived from the fields, and the small edit language of the
// keywords column.
TEST(PhotoColumns, TitleFallbackShutterTextsAndKeywordEdits)
{
    struct TitleCase
    {
        const char* path;
        const char* shown;
    };
    // Without a title the column shows the last part of the path, whether it is split by
    // backslashes, by slashes or not at all.
    for (const TitleCase& c : {TitleCase{"C:\\a\\b.jpg", "b.jpg"}, TitleCase{"http://h.example/x/y.jpg", "y.jpg"},
                               TitleCase{"/home/u/p.jpeg", "p.jpeg"}, TitleCase{"plain.jpg", "plain.jpg"}}) {
        CPhoto photo{CString(c.path)};
        EXPECT_EQ(Column(photo, COLUMN_PHOTO_TITLE), c.shown) << c.path;
        // The text starts as "x" so that the test can tell a cleared result from one that was
        // never touched. The raw title stays empty, since the file name is a fallback for display.
        CString strRaw = _T("x");
        photo.GetRawStr(nullptr, COLUMN_PHOTO_TITLE, strRaw, 0.0, 0.0);
        EXPECT_TRUE(strRaw.IsEmpty());
    }

    struct ShutterCase
    {
        double seconds;
        const char* text;
    };
    // Times below a second appear as a fraction: 1 / 0.004 gives 1/250. Zero has to avoid that
    // division and shows "0", while kNoValue shows nothing.
    for (const ShutterCase& c :
         {ShutterCase{0.004, "1/250"}, ShutterCase{2.0, "2"}, ShutterCase{0.0, "0"}, ShutterCase{kNoValue, ""}}) {
        CPhoto photo(_T("/p.jpg"));
        photo.m_dExposureTime = c.seconds;
        EXPECT_EQ(Column(photo, COLUMN_PHOTO_SHUTTER), c.text) << c.seconds;
    }

    struct KeywordCase
    {
        const char* edit;
        const char* result;
    };
    // A leading plus adds a keyword unless it is there already, a leading minus removes it
    // together with its separator, and a text without a sign replaces the whole list. Removing an
    // absent keyword changes nothing.
    for (const KeywordCase& c : {KeywordCase{"+sun", "sea, sand, sun"}, KeywordCase{"+sea", "sea, sand"},
                                 KeywordCase{"-sand", "sea"}, KeywordCase{"-sea", "sand"}, KeywordCase{"x", "x"},
                                 KeywordCase{"-rock", "sea, sand"}, KeywordCase{"rock, reef", "rock, reef"}}) {
        // The photo is created anew for each case because SetStr changes the list it works on.
        CPhoto photo(_T("/p.jpg"));
        photo.m_strKeywords = _T("sea, sand");
        photo.SetStr(nullptr, 0, COLUMN_PHOTO_KEYWORDS, CString(c.edit));
        EXPECT_EQ(U8(photo.m_strKeywords), c.result) << c.edit;
    }
}

TEST(PhotoColumns, EditsSetChangesPendingAndWebPhotosKeepTheirTexts)
{
    CPhoto photo(_T("/p.jpg"));
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_TITLE, _T("beach"));
    // The first edit has already counted as a change, so the counter is reset to measure the next
    // two edits alone.
    photo.m_nChanged = 0;
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_TITLE, _T("beach"));
    EXPECT_EQ(photo.m_nChanged, 0) << "an unchanged text is no change";
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_TITLE, _T("Beach"));
    EXPECT_EQ(U8(photo.m_strTitle), "Beach") << "a fixed letter case must reach the file";
    EXPECT_EQ(photo.m_nChanged, 1);

    // A web photo with a cached copy refuses the description without raising the counter, and its
    // status column puts the read-only note before the stored status.
    CPhoto web(_T("http://h.example/y.jpg"));
    web.m_strLocalCopyPath = _T("/cache/y.jpg");
    web.m_strGeotagStatus = kPhotoStatusExif;
    web.SetStr(nullptr, 0, COLUMN_DESCRIPTION, _T("new"));
    EXPECT_TRUE(web.m_strDescription.IsEmpty());
    EXPECT_EQ(web.m_nChanged, 0);
    EXPECT_EQ(Column(web, COLUMN_PHOTO_STATUS), "Read-Only Web Photo; " + U8(kPhotoStatusExif));
    // The path is still accepted. Afterwards the photo counts as a local file with one pending
    // change, although the new path is a web address too.
    web.SetStr(nullptr, 0, COLUMN_PHOTO_PATH, _T("http://h.example/z.jpg"));
    EXPECT_TRUE(web.IsLocalFile());
    EXPECT_EQ(web.m_nChanged, 1);

    CString strError;
    // Latitude ends at 90 degrees, so 91 is refused with an error text.
    EXPECT_FALSE(photo.SetLocation(nullptr, 0, 91.0, 0.0, strError));
    EXPECT_FALSE(strError.IsEmpty());
    // SetLocation moves the camera along with the photo. The distance between them is then zero,
    // which the columns treat as no separate camera position: blank with units, "0.0" without, and
    // no bearing at all.
    ASSERT_TRUE(photo.SetLocation(nullptr, 0, 47.5, -122.25, strError));
    EXPECT_EQ(photo.m_dCameraLatitude, 47.5);
    EXPECT_EQ(photo.m_dLongitude, -122.25);
    EXPECT_EQ(photo.m_strGeotagStatus, CString(kPhotoStatusChanged));
    // The camera at the photo's position.
    EXPECT_EQ(Column(photo, COLUMN_PHOTO_CAMERA_DISTANCE, true), "");
    EXPECT_EQ(Column(photo, COLUMN_PHOTO_CAMERA_DISTANCE, false), "0.0");
    EXPECT_EQ(Column(photo, COLUMN_PHOTO_CAMERA_LATITUDE), "");
    EXPECT_TRUE(IsNoValue(photo.GetDouble(COLUMN_PHOTO_CAMERA_BEARING)));
}

// Separates the data that describes a picture, which is copied, from the data tied to one CPhoto
// object: its id, its downloaded copy and the camera timestamp.
TEST(PhotoCopies, CopiesAndMergesKeepWhatBelongsToThisPhoto)
{
    CPhoto source(_T("/a.jpg"));
    source.m_strTitle = _T("T");
    source.m_strLocalCopyPath = _T("/cache/a.jpg");
    source.m_strCameraTimestamp = _T("2020:01:01 00:00:00");
    source.m_dCameraLatitude = 1.5;
    source.m_nWaypointId = 9;
    source.m_dLatitude = 2.5;

    CPhoto copy(source);
    // The copy gets an id of its own, so two photos are never mistaken for one another even with
    // equal content.
    EXPECT_NE(copy.GetId(), source.GetId());
    EXPECT_EQ(U8(copy.m_strTitle), "T");
    EXPECT_EQ(copy.m_dCameraLatitude, 1.5);
    EXPECT_EQ(copy.m_nWaypointId, 9);
    EXPECT_EQ(copy.m_dLatitude, 2.5);
    EXPECT_TRUE(copy.m_strLocalCopyPath.IsEmpty()) << "the downloaded copy stays with its photo";
    EXPECT_TRUE(copy.m_strCameraTimestamp.IsEmpty());

    // The paths differ in letter case alone, which shows that UpdateFrom takes over the spelling
    // of the source while the id and the local copy of the target survive.
    CPhoto kept(_T("/A.JPG"));
    kept.m_strLocalCopyPath = _T("/cache/mine.jpg");
    const int64_t nId = kept.GetId();
    kept.UpdateFrom(&source, nullptr, 0);
    EXPECT_EQ(kept.GetId(), nId);
    EXPECT_EQ(U8(kept.m_strPath), "/a.jpg");
    EXPECT_EQ(U8(kept.m_strTitle), "T");
    EXPECT_EQ(kept.m_dLatitude, 2.5);
    EXPECT_EQ(U8(kept.m_strLocalCopyPath), "/cache/mine.jpg");
}

class PhotoFiles : public ::testing::Test
{
protected:
    // Members are initialised in the order of declaration, so m_folder has to stay ahead of
    // m_plain, which is built from it. GoogleTest makes a new fixture object for each test and
    // thus runs these initialisers again.
    std::string m_folder = AfxTestFreshFolder("photos");
    std::string m_plain = m_folder + "/plain.jpg";

    // Width and height differ so that a swap of the two would show up in the size checks.
    void SetUp() override { MakeJpeg(m_plain, 20, 10); }

    // Writes a tagged copy and leaves plain.jpg as it was, so one test can derive several files
    // from it. The check is an EXPECT because the ASSERT macros return without a value and cannot
    // be used in a function that returns a string.
    std::string Tagged(const std::string& name, const Blocks& blocks)
    {
        std::string path = m_folder + "/" + name;
        EXPECT_TRUE(AddBlocks(m_plain, path, blocks));
        return path;
    }

    // Gives 47 + 30/60 = 47.5 north and 122 + 15/60 + 36/3600 = 122.26 west. Leaving out the
    // longitude reference lets a test check the assumed hemisphere.
    static Blocks Seattle(bool withLongitudeRef = true)
    {
        Blocks blocks;
        // The flag is captured by value because the callback runs in AddBlocks, after this
        // function has returned.
        blocks.exif = [withLongitudeRef](HISEXIFWRITER w) {
            AddAscii(w, 36867, "2021:06:05 09:00:01", 2);
            AddAscii(w, 1, "N", 4);
            AddRationals(w, 2, {47, 1, 30, 1, 0, 1}, 4);
            if (withLongitudeRef)
                AddAscii(w, 3, "W", 4);
            AddRationals(w, 4, {122, 1, 15, 1, 36, 1}, 4);
            // The altitude itself is stored without a sign; a reference of 1 marks it as below sea
            // level, so 12 is loaded as -12.
            const BYTE below = 1;
            is6_EXIFWriterAddTag(w, 5, IS_EXIF_BYTE, 1, &below, 4);
            AddRationals(w, 6, {12, 1}, 4);
            AddRationals(w, 33434, {1, 250}, 2);
            // ISO is an unsigned 16-bit tag. The value 51200 is above 32767 and would turn
            // negative if it were read as a signed short.
            const uint16_t iso = 51200;
            is6_EXIFWriterAddTag(w, 34855, IS_EXIF_SHORT, 1, &iso, 2);
        };
        // IPTC repeats dataset 25 once for each keyword. Loading joins the two items with a bare
        // comma into "sea,sand".
        blocks.iptc = [](HISIPTCWRITER w) {
            AddIptcText(w, 5, "Pier");
            AddIptcText(w, 120, "At the pier");
            AddIptcText(w, 25, "sea");
            AddIptcText(w, 25, "sand");
            AddIptcText(w, 90, "Seattle");
        };
        return blocks;
    }
};

// The two passes also vary the spelling of the extension, so .JPG and .Jpeg must both be taken as
// JPEG files.
TEST_F(PhotoFiles, LoadsSizeExifPositionCameraDataAndIptcTexts)
{
    for (bool withRef : {true, false}) {
        CPhoto photo(Wide(Tagged(withRef ? "a.JPG" : "b.Jpeg", Seattle(withRef))));
        CString strError;
        ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError)) << U8(strError);
        EXPECT_EQ(photo.m_nWidth, 20);
        EXPECT_EQ(photo.m_nHeight, 10);
        EXPECT_DOUBLE_EQ(photo.m_dLatitude, 47.5);
        // The sum of 122, 15/60 and 36/3600 is not exact in binary, hence the small tolerance,
        // whereas 47.5 can be represented exactly.
        EXPECT_NEAR(photo.m_dLongitude, -122.26, 1e-12) << "a missing longitude reference is west";
        // The fixture has no destination tags, so the camera position serves as the photo position
        // as well.
        EXPECT_EQ(photo.m_dCameraLatitude, photo.m_dLatitude);
        EXPECT_TRUE(photo.m_bHasLocation);
        EXPECT_EQ(photo.m_strGeotagStatus, CString(kPhotoStatusExif));
        EXPECT_FLOAT_EQ(photo.m_fElevation, -12.0f);
        EXPECT_EQ(Column(photo, COLUMN_PHOTO_SHUTTER), "1/250");
        EXPECT_EQ(Column(photo, COLUMN_PHOTO_ISO), "51200");
        EXPECT_EQ(U8(photo.m_strCameraTimestamp), "2021:06:05 09:00:01");
        EXPECT_FALSE(IsNoValue(photo.m_dTakenTime));
        EXPECT_EQ(U8(photo.m_strTitle), "Pier");
        EXPECT_EQ(U8(photo.m_strDescription), "At the pier");
        EXPECT_EQ(U8(photo.m_strKeywords), "sea,sand");
        EXPECT_EQ(U8(photo.m_strCity), "Seattle");
        EXPECT_EQ(Column(photo, COLUMN_PHOTO_DIMENSIONS), "20 x 10");
    }
}

// EXIF can hold two positions: tags 1 to 4 tell where the camera stood and tags 19 to 22 the
// destination. If both are present, the destination becomes the position of the photo.
TEST_F(PhotoFiles, DestinationTagsPlaceThePhotoAndBrokenRationalsAreIgnored)
{
    Blocks destination;
    destination.exif = [](HISEXIFWRITER w) {
        AddAscii(w, 1, "S", 4);
        AddRationals(w, 2, {10, 1, 0, 1, 0, 1}, 4);
        AddAscii(w, 3, "E", 4);
        AddRationals(w, 4, {20, 1, 0, 1, 0, 1}, 4);
        AddAscii(w, 19, "S", 4);
        AddRationals(w, 20, {10, 1, 30, 1, 0, 1}, 4);
        AddAscii(w, 21, "E", 4);
        AddRationals(w, 22, {20, 1, 30, 1, 0, 1}, 4);
    };
    CPhoto placed(Wide(Tagged("dest.jpg", destination)));
    CString strError;
    ASSERT_TRUE(placed.LoadPhoto(nullptr, CString(), strError));
    // Both southern values are negated: the camera at 10 degrees gives -10, the destination at 10
    // degrees 30 minutes gives -10.5.
    EXPECT_EQ(placed.m_dCameraLatitude, -10.0);
    EXPECT_EQ(placed.m_dCameraLongitude, 20.0);
    EXPECT_EQ(placed.m_dLatitude, -10.5);
    EXPECT_EQ(placed.m_dLongitude, 20.5);
    EXPECT_FALSE(Column(placed, COLUMN_PHOTO_CAMERA_DISTANCE).empty());

    Blocks broken;
    broken.exif = [](HISEXIFWRITER w) {
        // The minutes are 0/0. One unusable part discards the whole latitude, not just the
        // minutes, while the longitude in the same block is still read.
        AddRationals(w, 2, {10, 1, 0, 0, 0, 1}, 4);
        AddRationals(w, 4, {20, 1, 0, 1, 0, 1}, 4);
    };
    CPhoto photo(Wide(Tagged("broken.jpg", broken)));
    // This 5 belongs to the photo position. The camera latitude is 0 after the load, so neither
    // this value nor the 10 degrees from the file has got into it.
    photo.m_dLatitude = 5.0;
    ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
    EXPECT_EQ(photo.m_dCameraLatitude, 0.0) << "a zero denominator leaves the latitude alone";
    EXPECT_EQ(photo.m_dCameraLongitude, -20.0) << "no reference reads as west";
}

// Tells a JPEG without metadata, which loads and keeps what the fields held before, from files
// that cannot be loaded at all.
TEST_F(PhotoFiles, FilesWithoutBlocksKeepFieldsAndOtherFilesFail)
{
    CPhoto photo(Wide(m_plain));
    // These values stand for what a GPX document supplied earlier; a file that says nothing about
    // them must not erase them.
    photo.m_dLatitude = 10.0;
    photo.m_dLongitude = 20.0;
    photo.m_strTitle = _T("From GPX");
    CString strError;
    ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
    EXPECT_EQ(photo.m_dLatitude, 10.0);
    EXPECT_EQ(U8(photo.m_strTitle), "From GPX");
    EXPECT_TRUE(IsNoValue(photo.m_dTakenTime)) << "no EXIF block: no time from the file";
    EXPECT_EQ(photo.m_strGeotagStatus, CString(kPhotoStatusUninitialized));

    CPhoto png(_T("/somewhere/p.png"));
    png.m_nWidth = 5;
    // The assignment clears the error text and passes the same variable on. A file that is not a
    // JPEG fails without a message, but the old width of 5 is reset.
    EXPECT_FALSE(png.LoadPhoto(nullptr, CString(), strError = CString()));
    EXPECT_TRUE(strError.IsEmpty());
    EXPECT_EQ(png.m_nWidth, 0);

    // The extension passes while the content does not, so the failure comes from reading the
    // dimensions. The missing file below fails one step earlier and reports a different text.
    std::string fake = m_folder + "/fake.jpg";
    AfxTestWriteFile(fake, "no jpeg here");
    CPhoto bad(Wide(fake));
    EXPECT_FALSE(bad.LoadPhoto(nullptr, CString(), strError));
    EXPECT_NE(U8(strError).find("Could not read the dimensions"), std::string::npos);

    CPhoto missing(Wide(m_folder + "/missing.jpg"));
    EXPECT_FALSE(missing.LoadPhoto(nullptr, CString(), strError));
    EXPECT_NE(U8(strError).find("Could not load image data from"), std::string::npos);
}

// Saves a position and three texts into a file that already has both blocks, then checks the tags,
// the reloaded fields and the picture data.
TEST_F(PhotoFiles, WriteBackRoundTripKeepsTheCompressedImage)
{
    const std::string path = Tagged("trip.jpg", Seattle());
    // Taken before the save. Equal scan bytes afterwards prove that the picture was not decoded
    // and compressed again.
    const std::string scan = ScanBytes(path);
    CPhoto photo(Wide(path));
    CString strError;
    ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
    ASSERT_TRUE(photo.SetLocation(nullptr, 0, 47.5, -122.25, strError));
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_TITLE, _T("Jetty"));
    // The loaded text was "sea,sand"; the added blank is an edit that has to survive the split
    // into IPTC items and the join on loading.
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_KEYWORDS, _T("sea, sand"));
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_COUNTRY, _T("USA"));
    ASSERT_TRUE(photo.SaveChanges(strError)) << U8(strError);
    EXPECT_EQ(photo.m_nChanged, 0);
    EXPECT_EQ(ScanBytes(path), scan);
    EXPECT_EQ(Names(m_folder), (std::set<std::string>{"plain.jpg", "trip.jpg"})) << "no temporary file left";

    GpsTags tags = ReadGps(path);
    EXPECT_EQ(tags.latRef, "N");
    // Seconds are written as ten-thousandths, hence the last denominator of 10000. This limits the
    // precision to 0.0001 seconds, which is the tolerance 1e-4 / 3600 in degrees used below.
    EXPECT_EQ(tags.lat, (std::vector<UINT32>{47, 1, 30, 1, 0, 10000}));
    EXPECT_EQ(tags.lonRef, "W");
    EXPECT_EQ(tags.lon, (std::vector<UINT32>{122, 1, 15, 1, 0, 10000}));
    // The fixture writes neither the datum, the destination nor the version tag, so the save must
    // have added them. The destination repeats the camera position because SetLocation sets both
    // alike.
    EXPECT_EQ(tags.datum, "WGS-84");
    EXPECT_EQ(tags.destLatRef, "N");
    EXPECT_EQ(tags.destLat, tags.lat);
    EXPECT_TRUE(tags.hasVersion);

    CPhoto again(Wide(path));
    ASSERT_TRUE(again.LoadPhoto(nullptr, CString(), strError));
    EXPECT_NEAR(again.m_dLatitude, 47.5, 1e-4 / 3600);
    EXPECT_NEAR(again.m_dLongitude, -122.25, 1e-4 / 3600);
    EXPECT_EQ(U8(again.m_strTitle), "Jetty");
    EXPECT_EQ(U8(again.m_strDescription), "At the pier");
    EXPECT_EQ(U8(again.m_strKeywords), "sea, sand") << "the item keeps the blank after the comma";
    EXPECT_EQ(U8(again.m_strCountry), "USA");
    EXPECT_EQ(U8(again.m_strCity), "Seattle");
    EXPECT_EQ(Column(again, COLUMN_PHOTO_ISO), "51200") << "the camera data is carried over";
}

// With no EXIF block to extend, the save has to create one, including tags unrelated to the
// position, such as the orientation and the EXIF version.
TEST_F(PhotoFiles, FileWithoutExifGetsTheBaseTagsAndAZeroCoordinateIsWritten)
{
    const std::string path = m_folder + "/bare.jpg";
    fs::copy_file(m_plain, path);
    CPhoto photo(Wide(path));
    CString strError;
    ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
    // Latitude 0 is a valid position and also the value of an unset field, so a save that tested
    // for zero would lose it.
    ASSERT_TRUE(photo.SetLocation(nullptr, 0, 0.0, 10.5, strError));
    ASSERT_TRUE(photo.SaveChanges(strError)) << U8(strError);
    GpsTags tags = ReadGps(path);
    EXPECT_EQ(tags.orientation, (std::vector<uint16_t>{1}));
    EXPECT_EQ(tags.exifVersion, "0221");
    EXPECT_TRUE(tags.hasVersion);
    EXPECT_EQ(tags.lat, (std::vector<UINT32>{0, 1, 0, 1, 0, 10000})) << "the equator is a position too";
    EXPECT_EQ(tags.lonRef, "E");
    EXPECT_EQ(ScanBytes(path), ScanBytes(m_plain));

    CPhoto again(Wide(path));
    ASSERT_TRUE(again.LoadPhoto(nullptr, CString(), strError));
    EXPECT_EQ(again.m_dCameraLatitude, 0.0);
    EXPECT_NEAR(again.m_dLongitude, 10.5, 1e-4 / 3600);
    EXPECT_EQ(Names(m_folder), (std::set<std::string>{"plain.jpg", "bare.jpg"}));
}

// IPTC texts can be stored in a single-byte code page or in a form that holds any character. The
// save has to choose by content, and loading has to recognise both.
TEST_F(PhotoFiles, TextsOutsideTheAnsiCodePageSurviveTheWriteBack)
{
    const std::string path = Tagged("unicode.jpg", Seattle());
    CPhoto photo(Wide(path));
    CString strError;
    ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
    // The title has characters from several scripts and cannot fit one single-byte code page. The
    // city alone would fit, but shares the block with the title.
    const CString strTitle = AfxUtf8ToString("Kraków \xE2\x80\x93 \xE5\xAF\x8C\xE5\xA3\xAB");
    const CString strCity = AfxUtf8ToString("Café");
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_TITLE, strTitle);
    photo.SetStr(nullptr, 0, COLUMN_PHOTO_CITY, strCity);
    ASSERT_TRUE(photo.SaveChanges(strError)) << U8(strError);

    CPhoto again(Wide(path));
    ASSERT_TRUE(again.LoadPhoto(nullptr, CString(), strError));
    EXPECT_EQ(again.m_strTitle, strTitle);
    EXPECT_EQ(again.m_strCity, strCity);
    // This text was not edited; it shows that the old texts are still read correctly after the
    // block was rewritten for the new title.
    EXPECT_EQ(U8(again.m_strDescription), "At the pier");

    // Texts that the code page holds stay in its bytes, as other programs expect.
    const std::string plain = Tagged("plain-texts.jpg", Seattle());
    CPhoto ansi(Wide(plain));
    ASSERT_TRUE(ansi.LoadPhoto(nullptr, CString(), strError));
    ansi.SetStr(nullptr, 0, COLUMN_PHOTO_CITY, strCity);
    ASSERT_TRUE(ansi.SaveChanges(strError));
    // Looks for the raw byte: the accented letter is the single byte E9 in the code page, whereas
    // UTF-8 would store the two bytes C3 A9.
    EXPECT_NE(AfxTestReadFile(plain).find("Caf\xE9"), std::string::npos);
}

// An emptied field has to remove or blank its text in the file. If the save skipped empty fields,
// the old texts would come back with the next load.
TEST_F(PhotoFiles, ClearingEveryTextClearsThemInTheFile)
{
    const std::string path = Tagged("texts.jpg", Seattle());
    CPhoto photo(Wide(path));
    CString strError;
    ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
    // A braced list in a range-for needs a single element type, so the cast brings the description
    // column to int like the others.
    for (int nColumn :
         {COLUMN_PHOTO_TITLE, static_cast<int>(COLUMN_DESCRIPTION), COLUMN_PHOTO_KEYWORDS, COLUMN_PHOTO_CITY})
        photo.SetStr(nullptr, 0, nColumn, CString());
    // Checked before the save, so that a failed edit is not taken for a failed write.
    ASSERT_TRUE(photo.m_strKeywords.IsEmpty());
    ASSERT_TRUE(photo.SaveChanges(strError)) << U8(strError);

    CPhoto again(Wide(path));
    ASSERT_TRUE(again.LoadPhoto(nullptr, CString(), strError));
    EXPECT_TRUE(again.m_strTitle.IsEmpty());
    EXPECT_TRUE(again.m_strDescription.IsEmpty());
    EXPECT_TRUE(again.m_strKeywords.IsEmpty());
    EXPECT_TRUE(again.m_strCity.IsEmpty());
}

// A save works in steps on temporary files. Whichever step fails, the photo must keep its bytes,
// the temporary files must go and the changes must stay pending.
TEST_F(PhotoFiles, FailedWriteBackLeavesThePhotoAndKeepsThePendingChanges)
{
    struct FailureCase
    {
        const char* name;
        std::function<void(CPhoto&, const std::string&)> breakIt;
    };
    // A JPEG segment states its length in 16 bits, so 70000 characters cannot fit. Setting the
    // field directly leaves m_nChanged alone, and the one pending change is the position.
    const FailureCase cases[] = {
        // The file stopped being a JPEG after it was loaded: the EXIF step fails.
        {"replaced.jpg", [](CPhoto&, const std::string& path) { AfxTestWriteFile(path, "now a text file"); }},
        // A text too long for one IPTC segment: the second step fails after the first.
        {"long.jpg",
         [](CPhoto& photo, const std::string&) { photo.m_strDescription = CString(std::string(70000, 'd').c_str()); }},
    };
    for (const FailureCase& c : cases) {
        const std::string path = Tagged(c.name, Seattle());
        CPhoto photo(Wide(path));
        CString strError;
        ASSERT_TRUE(photo.LoadPhoto(nullptr, CString(), strError));
        ASSERT_TRUE(photo.SetLocation(nullptr, 0, 1.0, 2.0, strError));
        c.breakIt(photo, path);
        // Read after breakIt, because the first case replaces the file itself and that replaced
        // content is what must stay.
        const std::string before = AfxTestReadFile(path);
        EXPECT_FALSE(photo.SaveChanges(strError)) << c.name;
        EXPECT_FALSE(strError.IsEmpty());
        EXPECT_EQ(AfxTestReadFile(path), before) << c.name;
        EXPECT_EQ(photo.m_nChanged, 1) << "the changes wait for the next save";
        // Looks for the two temporary names instead of comparing the whole folder, which also
        // holds the file of the previous pass.
        std::set<std::string> names = Names(m_folder);
        EXPECT_EQ(names.count(std::string(c.name) + ".1.tmp") + names.count(std::string(c.name) + ".2.tmp"), 0u);
    }

    // A relative path accepts edits in memory but refuses the save, and the change stays pending.
    CPhoto relative(_T("photos/a.jpg"));
    CString strError;
    ASSERT_TRUE(relative.SetLocation(nullptr, 0, 1.0, 2.0, strError));
    EXPECT_FALSE(relative.SaveChanges(strError));
    EXPECT_EQ(relative.m_nChanged, 1);
}

// Supplies an XML document and a parent element for StoreGPX to append to. Tests compare the text
// of that element, not of the whole document.
class PhotoGpx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CString strError;
        m_xml = CXMLUtils::CreateDOMDocument(strError);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null document.
        ASSERT_TRUE(m_xml);
        m_parent = m_xml->createElement(u"gpx");
    }
    std::string Xml() { return AfxStringToUtf8(m_parent->Getxml().View()); }
    // Asks the program for the namespace address, so the expected text holds no second copy of it.
    static std::string Overlay() { return " xmlns=\"" + U8(GetXMLNamespaceURI(GPX_NS_OVERLAY)) + "\""; }

    std::string m_folder = AfxTestFreshFolder("gpx");
    MSXML2::IXMLDOMDocument2Ptr m_xml;
    MSXML2::IXMLDOMElementPtr m_parent;
    DWORD m_dwNamespaces = 0;
};

// The third argument chooses the form: false writes an image element with coordinates, true just a
// link inside the waypoint. The test creates no photo file; with nothing pending, the fields are
// enough.
TEST_F(PhotoGpx, ImageElementAndWaypointLinkAsGoldenText)
{
    CPhoto photo(Wide(m_folder + "/photos/a b.jpg"));
    photo.m_dLatitude = 47.5;
    photo.m_dLongitude = -122.25;
    photo.m_strTitle = _T("Pier & sea");
    CString strError;
    ASSERT_TRUE(photo.StoreGPX(m_xml, m_parent, false, Wide(m_folder), CString(), &m_dwNamespaces, strError));
    // Covers three conversions: the blank in the file name becomes %20, the ampersand in the title
    // becomes &amp; and coordinates get eight decimals. A photo below the document folder is
    // linked by a relative path.
    EXPECT_EQ(Xml(), "<gpx><image" + Overlay() +
                         " lat=\"47.50000000\" lon=\"-122.25000000\">\r\n"
                         "<link href=\"./photos/a%20b.jpg\">\r\n"
                         "<text>Pier &amp; sea</text>\r\n"
                         "<type>image/jpeg</type>\r\n"
                         "</link>\r\n</image>\r\n</gpx>");
    EXPECT_EQ(m_dwNamespaces, GPX_NS_OVERLAY);

    // A new parent keeps the first result out of the text. The link has no text element because
    // this photo has no title.
    m_parent = m_xml->createElement(u"wpt");
    CPhoto linked(Wide(m_folder + "/p.jpg"));
    linked.m_nWaypointId = 7;
    m_dwNamespaces = 0;
    ASSERT_TRUE(linked.StoreGPX(m_xml, m_parent, true, Wide(m_folder), CString(), &m_dwNamespaces, strError));
    EXPECT_EQ(Xml(), "<wpt><link href=\"./p.jpg\">\r\n<type>image/jpeg</type>\r\n</link>\r\n</wpt>");
}

// The document folder tells StoreGPX whether the document has been saved; an empty one means it
// has not. Both calls append to the same parent, which does no harm as the XML is not compared.
TEST_F(PhotoGpx, PendingChangesAreWrittenOnlyForASavedDocument)
{
    const std::string path = m_folder + "/w.jpg";
    MakeJpeg(path);
    CPhoto photo(Wide(path));
    CString strError;
    ASSERT_TRUE(photo.SetLocation(nullptr, 0, 3.0, 4.0, strError));
    const std::string before = AfxTestReadFile(path);
    ASSERT_TRUE(photo.StoreGPX(m_xml, m_parent, false, CString(), CString(), &m_dwNamespaces, strError));
    EXPECT_EQ(AfxTestReadFile(path), before) << "an unsaved document touches no photo";
    EXPECT_EQ(photo.m_nChanged, 1);
    ASSERT_TRUE(photo.StoreGPX(m_xml, m_parent, false, Wide(m_folder), CString(), &m_dwNamespaces, strError));
    EXPECT_NE(AfxTestReadFile(path), before);
    EXPECT_EQ(photo.m_nChanged, 0);
}

// Photos on removable media are copied next to the document, since the medium may be gone when the
// document is opened again.
TEST_F(PhotoGpx, RemovableMediaCopyNeverReplacesAnotherFile)
{
    const std::string media = AfxTestFreshFolder("media");
    const std::string documents = AfxTestFreshFolder("documents");
    CStringArray roots;
    roots.Add(Wide(media + "/"));
    SetRemovableMediaRoots(roots);
    const std::string camera = media + "/DSC0001.JPG";
    MakeJpeg(camera, 8, 8);
    // A different file already has the wanted name, so the copy must move on to "DSC0001 (2).JPG".
    AfxTestWriteFile(documents + "/DSC0001.JPG", "another camera's photo");

    CPhoto photo(Wide(camera));
    CString strError;
    // The second pass must find the copy made by the first and use it; otherwise a further
    // numbered file would appear with each save.
    for (int pass = 0; pass < 2; ++pass) {
        m_parent = m_xml->createElement(u"gpx");
        ASSERT_TRUE(photo.StoreGPX(m_xml, m_parent, false, Wide(documents), CString(), &m_dwNamespaces, strError))
            << U8(strError);
        EXPECT_NE(Xml().find("href=\"" + U8(CStringUtils::PathToUrl(Wide(documents + "/DSC0001 (2).JPG"))) + "\""),
                  std::string::npos)
            << Xml();
    }
    EXPECT_EQ(AfxTestReadFile(documents + "/DSC0001.JPG"), "another camera's photo");
    EXPECT_EQ(AfxTestReadFile(documents + "/DSC0001 (2).JPG"), AfxTestReadFile(camera));
    EXPECT_EQ(Names(documents), (std::set<std::string>{"DSC0001.JPG", "DSC0001 (2).JPG"}))
        << "a second save reuses its copy";
    // The link points to the copy, but the photo object goes on pointing to the original on the
    // medium.
    EXPECT_EQ(U8(photo.m_strPath), camera);

    // A copy that cannot be made fails the whole call, so that no document links to a file that
    // does not exist.
    EXPECT_FALSE(
        photo.StoreGPX(m_xml, m_parent, false, Wide(documents + "/missing"), CString(), &m_dwNamespaces, strError));
    EXPECT_FALSE(strError.IsEmpty());
    // The roots are not part of the fixture, so they are emptied here to keep later tests from
    // treating this folder as removable.
    SetRemovableMediaRoots(CStringArray());
}

} // namespace

namespace {

// Records the menu it is asked to track and chooses nothing.
class MenuRecorder : public CShellServices
{
public:
    void LaunchLink(const CString& strLink, CTerraDoc*) override { launched.push_back(U8(strLink)); }
    void PostToMainFrame(UINT, WPARAM, LPARAM) override {}
    // Flattens the menu into texts such as "4144 View Original", with "-" for a separator, so a
    // whole menu compares as one vector. Returning 0 means that nothing was chosen, and clearing
    // first keeps the latest menu only.
    UINT TrackPopupMenu(const CSolvantricMenu& menu, CPoint) override
    {
        items.clear();
        for (const CSolvantricMenu::Item& item : menu.GetItems())
            items.push_back(item.bSeparator ? std::string("-") : std::to_string(item.nId) + " " + U8(item.strText));
        return 0;
    }
    void RouteCommand(UINT) override {}

    std::vector<std::string> items;
    std::vector<std::string> launched;
};

// Follows the menu from no selection through one photo to two, and then checks which files may be
// handed to the shell.
TEST(PhotoMenu, ItemsBySelectionAndViewOriginalOnlyForJpegs)
{
    MenuRecorder recorder;
    // The previous services are kept and put back at the end, because the recorder lives on this
    // stack frame and the pointer to it would otherwise dangle.
    CShellServices* pPrevious = SetShellServices(&recorder);
    CPhoto first(_T("/a.jpg"));
    CPhoto second(_T("/b.jpg"));
    CTypedPtrList<CPtrList, CPhoto*> selected;

    CPhoto::DoContextMenu(CPoint(1, 1), 0, selected, false);
    EXPECT_EQ(recorder.items, (std::vector<std::string>{"5721 &Add Photos", "57637 &Paste\tCtrl+V", "4138 Show All"}));
    selected.AddTail(&first);
    // One photo with the flag true gives the group with cancel, undo and redo and the two view
    // entries. Two photos with the flag false give neither, and the labels turn plural.
    CPhoto::DoContextMenu(CPoint(1, 1), 0, selected, true);
    EXPECT_EQ(recorder.items,
              (std::vector<std::string>{"0 Cancel Menu\tEsc", "57643 Undo\tCtrl+Z", "57644 Redo\tCtrl+Y", "-",
                                        "4142 &View in Photo Viewer", "4144 View Original", "4124 &Edit Photo\tEnter",
                                        "4120 &Delete Photo\tDelete", "-", "57635 Cu&t Photo\tCtrl+X",
                                        "57634 &Copy Photo\tCtrl+C"}));
    selected.AddTail(&second);
    CPhoto::DoContextMenu(CPoint(1, 1), 0, selected, false);
    EXPECT_EQ(recorder.items, (std::vector<std::string>{"4124 &Edit Photos\tEnter", "4120 &Delete Photos\tDelete", "-",
                                                        "57635 Cu&t Photos\tCtrl+X", "57634 &Copy Photos\tCtrl+C"}));

    EXPECT_TRUE(first.ViewOriginal(nullptr));
    // Opening a file through the shell may run it, so a path that is not a JPEG is refused. The
    // list of launched links confirms that it never reached LaunchLink.
    CPhoto script(_T("/tmp/run.desktop"));
    EXPECT_FALSE(script.ViewOriginal(nullptr));
    EXPECT_EQ(recorder.launched, (std::vector<std::string>{"/a.jpg"}));
    SetShellServices(pPrevious);
}

} // namespace
