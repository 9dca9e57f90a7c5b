/*
 * Exercises the is6_ imaging calls on files made in a fresh folder for each fixture test. The
 * metadata tests write EXIF and IPTC blocks into a JPEG with AddBlocks, reopen the result through
 * OpenSource and compare what the readers return. The bitmap tests decode files into a DIB held by
 * ReadBitmap and check its layout, its reduction to a size limit and the refusals. Output markers
 * and the size limit are set by calls that take no handle, so they last beyond the call and have
 * to be cleared or reset by the code that set them.
 */
#include "platform/imaging/JpegFixtures.h"
#include "win/WinGdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace jpegfixtures;

// A kit source over an open file, closed with the test's scope.
class OpenSource
{
public:
    // When the file does not open, the source stays null and the destructor has nothing to close.
    explicit OpenSource(const std::string& path)
    {
        if (m_file.Open(Wide(path), CFile::modeRead))
            m_hSource = is6_OpenHandleSource(m_file.m_hFile);
    }
    // The source goes first: m_file is destroyed after this body has run, so the file handle is
    // still open while the source is being closed.
    ~OpenSource()
    {
        if (m_hSource)
            is6_CloseSource(m_hSource);
    }
    HISSRC Get() const { return m_hSource; }

private:
    CFile m_file;
    HISSRC m_hSource = nullptr;
};

// Releases a buffer that the kit handed out. The pointer itself serves as the handle, which is how
// fixed global memory works. ReadBitmap also passes null here after a refused decode.
template <class T>
void Free(T* p)
{
    GlobalFree(reinterpret_cast<HGLOBAL>(p));
}

std::string ExifString(HISEXIFREADER hReader, UINT32 tag, UINT32 mask)
{
    char* pText = nullptr;
    UINT32 n = 0;
    if (!is6_EXIFGetString(hReader, tag, mask, &pText, &n))
        return "<none>";
    std::string text(pText, n);
    Free(pText);
    return text;
}

// The count n is in bytes, so three rationals of 8 bytes give 24 / 4 = 6 values, numerator and
// denominator in turn. A missing tag gives an empty vector; a wrong type is reported but the
// values are still returned.
std::vector<UINT32> ExifLongs(HISEXIFREADER hReader, UINT32 tag, UINT32 mask, UINT32 expectedType)
{
    UINT32 type = 0;
    BYTE* pData = nullptr;
    UINT32 n = 0;
    if (!is6_EXIFGetTagData(hReader, tag, mask, &type, &pData, &n))
        return {};
    EXPECT_EQ(type, expectedType);
    std::vector<UINT32> values(n / 4);
    std::memcpy(values.data(), pData, values.size() * 4);
    Free(pData);
    return values;
}

std::string IptcTag(HISIPTCREADER hReader, UINT32 dataset, UINT32 index)
{
    BYTE* pData = nullptr;
    UINT32 n = 0;
    if (!is6_IPTCGetTag(hReader, 2, dataset, index, &pData, &n))
        return "<none>";
    std::string text(reinterpret_cast<char*>(pData), n);
    Free(pData);
    return text;
}

// m_plain is a 13 x 7 JPEG made anew for each test. m_tagged is just a path until a test writes to
// it.
class ImagingKit : public ::testing::Test
{
protected:
    std::string m_folder = AfxTestFreshFolder("imaging");
    std::string m_plain = m_folder + "/plain.jpg";
    std::string m_tagged = m_folder + "/tagged.jpg";

    void SetUp() override { MakeJpeg(m_plain, 13, 7); }
};

TEST_F(ImagingKit, DimensionsOfAnEncodedJpegAndRefusalOfOtherFiles)
{
    OpenSource source(m_plain);
    UINT32 width = 0, height = 0, bits = 0;
    ASSERT_TRUE(is6_GetJPGDims(source.Get(), &width, &height, &bits, nullptr, nullptr, nullptr));
    EXPECT_EQ(width, 13u);
    EXPECT_EQ(height, 7u);
    EXPECT_EQ(bits, 24u);

    std::string text = m_folder + "/not.jpg";
    AfxTestWriteFile(text, "not a picture at all");
    OpenSource other(text);
    // A source opens over any readable file; it is the calls that parse it which refuse the
    // content.
    ASSERT_NE(other.Get(), nullptr);
    EXPECT_FALSE(is6_GetJPGDims(other.Get(), &width, &height, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(is6_EXIFCreateReader(other.Get(), 0, 5), nullptr);
    // Back to the first byte, so that the IPTC attempt does not start where the EXIF attempt left
    // off.
    EXPECT_TRUE(is6_Seek(other.Get(), 0, 0));
    EXPECT_EQ(is6_IPTCInitialize(other.Get(), 0, 0), nullptr);
    EXPECT_EQ(is6_OpenHandleSource(INVALID_HANDLE_VALUE), nullptr);
}

TEST_F(ImagingKit, PlainJpegHasNeitherBlock)
{
    OpenSource source(m_plain);
    EXPECT_EQ(is6_EXIFCreateReader(source.Get(), 0, 5), nullptr);
    ASSERT_TRUE(is6_Seek(source.Get(), 0, 0));
    EXPECT_EQ(is6_IPTCInitialize(source.Get(), 0, 0), nullptr);
}

TEST_F(ImagingKit, ExifTagsReadBackFromTheirDirectories)
{
    Blocks blocks;
    // The last argument of the writer calls names the directory, while the readers take a mask.
    // What is written to 0 is found below with mask 1, to 2 with mask 2 and to 4 with mask 16, so
    // the number is not simply a bit position.
    blocks.exif = [](HISEXIFWRITER w) {
        const uint16_t orientation = 6;
        is6_EXIFWriterAddTag(w, 274, IS_EXIF_SHORT, 1, &orientation, 0);
        AddAscii(w, 306, "2021:06:05 10:11:12", 0);
        AddAscii(w, 36867, "2021:06:05 09:00:01", 2);
        const BYTE version[4] = {2, 2, 0, 0};
        is6_EXIFWriterAddTag(w, 0, IS_EXIF_BYTE, 4, version, 4);
        AddAscii(w, 1, "S", 4);
        AddRationals(w, 2, {47, 1, 30, 1, 1234567, 10000}, 4);
        // ASCII is stored up to its zero whatever the count says.
        is6_EXIFWriterAddTag(w, 3, IS_EXIF_ASCII, 7, "W\0junk", 4);
        // Above 32767, so the value would come back negative if it were handled as a signed short.
        const uint16_t iso = 51200;
        is6_EXIFWriterAddTag(w, 34855, IS_EXIF_SHORT, 1, &iso, 2);
    };
    ASSERT_TRUE(AddBlocks(m_plain, m_tagged, blocks));

    OpenSource source(m_tagged);
    HISEXIFREADER hReader = is6_EXIFCreateReader(source.Get(), 0, 5);
    ASSERT_NE(hReader, nullptr);
    EXPECT_EQ(ExifString(hReader, 306, 1), "2021:06:05 10:11:12");
    EXPECT_EQ(ExifString(hReader, 36867, 31), "2021:06:05 09:00:01");
    EXPECT_EQ(ExifString(hReader, 36867, 1), "<none>") << "the EXIF directory is not searched";
    EXPECT_EQ(ExifString(hReader, 1, 16), "S");
    EXPECT_EQ(ExifString(hReader, 3, 16), "W");
    EXPECT_EQ(ExifString(hReader, 1, 1 | 2), "<none>") << "GPS tag numbers only in the GPS directory";
    EXPECT_EQ(ExifLongs(hReader, 2, 16, IS_EXIF_RATIONAL), (std::vector<UINT32>{47, 1, 30, 1, 1234567, 10000}));

    UINT32 type = 0;
    BYTE* pData = nullptr;
    UINT32 n = 0;
    ASSERT_TRUE(is6_EXIFGetTagData(hReader, 34855, 2, &type, &pData, &n));
    EXPECT_EQ(type, static_cast<UINT32>(IS_EXIF_SHORT));
    ASSERT_EQ(n, 2u);
    uint16_t iso = 0;
    std::memcpy(&iso, pData, 2);
    EXPECT_EQ(iso, 51200);
    Free(pData);
    ASSERT_TRUE(is6_EXIFGetTagData(hReader, 0, 16, &type, &pData, &n));
    // The length is given on both sides because the value ends in zeros, at which a plain C string
    // would stop.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pData), n), std::string("\2\2\0\0", 4));
    Free(pData);
    EXPECT_TRUE(is6_EXIFDestroyReader(hReader));
}

TEST_F(ImagingKit, CopiedTagsAndThumbnailSurviveAndAddedTagsReplace)
{
    std::string thumbPath = m_folder + "/thumb.jpg";
    MakeJpeg(thumbPath, 4, 4);
    const std::string thumbnail = AfxTestReadFile(thumbPath);
    Blocks first;
    first.exif = [&](HISEXIFWRITER w) {
        AddAscii(w, 271, "Maker", 0);
        AddAscii(w, 1, "N", 4);
        is6_EXIFSetThumbnailInWriter(w, reinterpret_cast<const BYTE*>(thumbnail.data()),
                                     static_cast<UINT32>(thumbnail.size()), 0);
    };
    ASSERT_TRUE(AddBlocks(m_plain, m_tagged, first));

    std::string second = m_folder + "/second.jpg";
    {
        // The lambda below reads from hReader while AddBlocks runs, so the reader and its source
        // have to live until that call returns.
        OpenSource source(m_tagged);
        HISEXIFREADER hReader = is6_EXIFCreateReader(source.Get(), 0, 5);
        ASSERT_NE(hReader, nullptr);
        Blocks again;
        again.exif = [&](HISEXIFWRITER w) {
            // The copy comes before AddAscii: it brings in GPS tag 1 as "N", which the later "S"
            // then replaces. In the other order the copied value could win. A failed ASSERT here
            // leaves just the lambda, not the test.
            ASSERT_TRUE(is6_EXIFCopyTagsToWriter(w, hReader, 0));
            BYTE* pThumb = nullptr;
            UINT32 nThumb = 0;
            ASSERT_TRUE(is6_EXIFGetThumbnail(hReader, &pThumb, &nThumb));
            EXPECT_EQ(std::string(reinterpret_cast<char*>(pThumb), nThumb), thumbnail);
            is6_EXIFSetThumbnailInWriter(w, pThumb, nThumb, 0);
            // Freed before the block is written out, so the thumbnail comparison on the second
            // file also needs the writer to hold its own bytes.
            Free(pThumb);
            AddAscii(w, 1, "S", 4);
        };
        ASSERT_TRUE(AddBlocks(m_tagged, second, again));
        is6_EXIFDestroyReader(hReader);
    }
    OpenSource source(second);
    HISEXIFREADER hReader = is6_EXIFCreateReader(source.Get(), 0, 5);
    ASSERT_NE(hReader, nullptr);
    EXPECT_EQ(ExifString(hReader, 271, 1), "Maker");
    EXPECT_EQ(ExifString(hReader, 1, 16), "S");
    BYTE* pThumb = nullptr;
    UINT32 nThumb = 0;
    ASSERT_TRUE(is6_EXIFGetThumbnail(hReader, &pThumb, &nThumb));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pThumb), nThumb), thumbnail);
    Free(pThumb);
    is6_EXIFDestroyReader(hReader);
    EXPECT_EQ(SegmentTypes(second), SegmentTypes(m_tagged)) << "one APP1, replaced in place";
}

TEST_F(ImagingKit, IptcDatasetsWithRepetitionsAndLongValues)
{
    // Longer than the 32767 bytes a standard IPTC dataset length can express, so the extended
    // length form is needed, yet short enough for one JPEG segment.
    const std::string longCaption(40000, 'c');
    Blocks blocks;
    blocks.iptc = [&](HISIPTCWRITER w) {
        AddIptcText(w, 5, "Title");
        AddIptcText(w, 25, "sea");
        AddIptcText(w, 25, "sand");
        AddIptcText(w, 120, longCaption);
        AddIptcText(w, 90, "");
    };
    ASSERT_TRUE(AddBlocks(m_plain, m_tagged, blocks));

    OpenSource source(m_tagged);
    HISIPTCREADER hReader = is6_IPTCInitialize(source.Get(), 0, 0);
    ASSERT_NE(hReader, nullptr);
    EXPECT_EQ(IptcTag(hReader, 5, 0), "Title");
    EXPECT_EQ(IptcTag(hReader, 25, 0), "sea");
    EXPECT_EQ(IptcTag(hReader, 25, 1), "sand");
    EXPECT_EQ(IptcTag(hReader, 25, 2), "<none>");
    EXPECT_EQ(IptcTag(hReader, 120, 0), longCaption);
    EXPECT_EQ(IptcTag(hReader, 90, 0), "");
    EXPECT_EQ(IptcTag(hReader, 92, 0), "<none>");
    char* pList = nullptr;
    UINT32 n = 0;
    ASSERT_TRUE(is6_IPTCGetTagList(hReader, &pList, &n, 0));
    // Each line is record, dataset and repetition, in the order of writing: 120 stands before 90,
    // and the two entries of 25 get 0 and 1.
    EXPECT_EQ(std::string(pList, n), "2,5,0\n2,25,0\n2,25,1\n2,120,0\n2,90,0\n");
    Free(pList);
    EXPECT_TRUE(is6_IPTCRelease(hReader));
}

TEST_F(ImagingKit, MarkerReplacementCopiesTheCompressedDataUnchanged)
{
    // An XMP block and a comment of another program must survive the new EXIF block.
    std::string withXmp = m_folder + "/xmp.jpg";
    {
        OpenSource source(m_plain);
        // Loads the file's markers into the input list; the next call carries them over to the
        // output list. Without that step the copy would lack the segments already in the file.
        ASSERT_TRUE(is6_ReadJPGMarkers(source.Get(), 0));
        ASSERT_TRUE(is6_CopyJPGInputMetadataToOutputMetadata());
        // The zero is appended as a character of its own, since a literal converted to std::string
        // would end at it.
        const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>";
        // 225 is 0xE1, the APP1 marker, which EXIF blocks use too. That is why the final order
        // holds two of them.
        ASSERT_TRUE(is6_ReplaceJPGOutputMarker(225, reinterpret_cast<const BYTE*>(xmp.data()),
                                               static_cast<UINT32>(xmp.size()), 0));
        HISDEST hDest = is6_OpenFileDestW(Wide(withXmp), 0);
        // Reading the markers has moved the source, and the copy needs the file from its start.
        ASSERT_TRUE(is6_Seek(source.Get(), 0, 0));
        ASSERT_TRUE(is6_CopyJPGWithNewMarkers(source.Get(), hDest, 64));
        ASSERT_TRUE(is6_CloseDest(hDest));
        // The lists belong to no handle, so entries left in them could end up in the AddBlocks
        // call below.
        is6_ClearJPGOutputMarkers();
        is6_ClearJPGInputMarkers();
    }
    Blocks blocks;
    blocks.exif = [](HISEXIFWRITER w) { AddAscii(w, 1, "N", 4); };
    blocks.iptc = [](HISIPTCWRITER w) { AddIptcText(w, 5, "T"); };
    ASSERT_TRUE(AddBlocks(withXmp, m_tagged, blocks));

    // Equal scan bytes show that the picture was copied and not encoded again.
    const std::string scan = ScanBytes(m_plain);
    ASSERT_FALSE(scan.empty());
    EXPECT_EQ(ScanBytes(withXmp), scan);
    EXPECT_EQ(ScanBytes(m_tagged), scan);
    std::vector<int> before = SegmentTypes(m_plain);
    std::vector<int> after = SegmentTypes(m_tagged);
    ASSERT_EQ(before.front(), 0xE0);
    // APP0, the new APP1 next to the old one, APP13, then the tables as they were.
    std::vector<int> expected = {0xE0, 0xE1, 0xE1, 0xED};
    expected.insert(expected.end(), before.begin() + 1, before.end());
    EXPECT_EQ(after, expected);
    // The segment types alone do not show which APP1 is which, so the XMP content is looked for as
    // well.
    EXPECT_NE(AfxTestReadFile(m_tagged).find("<x/>"), std::string::npos);
}

TEST_F(ImagingKit, BlocksTooLargeForOneSegmentAreRefused)
{
    HISIPTCWRITER hIptc = is6_IPTCWriteInit();
    // A JPEG segment stores its length in 16 bits, counting the two length bytes themselves, so at
    // most 65533 bytes of content fit.
    const std::string huge(70000, 'x');
    AddIptcText(hIptc, 120, huge);
    BYTE* pBlock = nullptr;
    UINT32 n = 0;
    EXPECT_FALSE(is6_IPTCExport(hIptc, &pBlock, &n, 0));
    is6_IPTCWriteDestroy(hIptc);

    std::vector<BYTE> big(70000, 1);
    EXPECT_FALSE(is6_ReplaceJPGOutputMarker(225, big.data(), static_cast<UINT32>(big.size()), 0));
    // 0xDB marks a quantization table. Four bytes would fit easily, so the refusal is due to the
    // marker and not to the size.
    EXPECT_FALSE(is6_ReplaceJPGOutputMarker(0xDB, big.data(), 4, 0)) << "only APPn markers";
}

// A decoded bitmap of output type 2 with its header, released with the test's scope.
struct ReadBitmap
{
    // Null when the decode was refused. Header and Pixel read through it unchecked, so test it
    // first.
    BYTE* pDIB = nullptr;
    UINT32 fileWidth = 0;
    UINT32 fileHeight = 0;

    // Decodes at once, so a size limit has to be set before the object is made. The source is
    // closed again on return, and the bitmap lives on without it.
    explicit ReadBitmap(const std::string& path)
    {
        OpenSource source(path);
        pDIB = is6_ReadImage(source.Get(), &fileWidth, &fileHeight, IS_READ_DIB, 0);
    }
    ~ReadBitmap() { Free(pDIB); }
    BITMAPINFOHEADER Header() const
    {
        BITMAPINFOHEADER header{};
        std::memcpy(&header, pDIB, sizeof header);
        return header;
    }
    // B, G, R of the pixel at x, y counted from the top.
    std::vector<int> Pixel(int x, int y) const
    {
        // Rows are padded to a multiple of 4 bytes and stored from the bottom up. With width 3 the
        // stride is (9 + 3) & ~3 = 12; with height 2, y = 0 is stored row 1 and starts 12 bytes
        // in.
        const BITMAPINFOHEADER header = Header();
        const int stride = (header.biWidth * 3 + 3) & ~3;
        const BYTE* p = is6_DIBPixelStart(pDIB) + stride * (header.biHeight - 1 - y) + x * 3;
        return {p[0], p[1], p[2]};
    }
};

class ImagingBitmaps : public ::testing::Test
{
protected:
    std::string m_folder = AfxTestFreshFolder("imaging-dib");

    // The limit outlasts the bitmap it was set for and would otherwise carry over to the next test
    // on this thread.
    void TearDown() override { is6_SetDIBSizeLimit(0, 0); }

    // Takes rows from the top down, three bytes per pixel in R, G, B order and without padding,
    // hence the row step of width * 3. The file is closed before the path is returned, so it can
    // be read straight away.
    std::string WritePng(const char* name, UINT32 width, UINT32 height, const std::vector<BYTE>& rgb)
    {
        const std::string path = m_folder + "/" + name;
        HISDEST hDest = is6_OpenFileDestW(Wide(path), 0);
        EXPECT_TRUE(is6_WritePNG(hDest, rgb.data(), width, height, width * 3, 8, 2, 0, 0, nullptr, 0));
        EXPECT_TRUE(is6_CloseDest(hDest));
        return path;
    }
};

TEST_F(ImagingBitmaps, BitmapHoldsBottomUpPaddedRowsInBlueGreenRedOrder)
{
    // 3 x 2 pixels: rows of 9 bytes padded to 12, the top row stored last.
    const std::vector<BYTE> rgb = {255, 0,  0,  0,  255, 0,  0,  0,  255, //
                                   10,  20, 30, 40, 50,  60, 70, 80, 90};
    const ReadBitmap bitmap(WritePng("small.png", 3, 2, rgb));
    ASSERT_NE(bitmap.pDIB, nullptr);
    const BITMAPINFOHEADER header = bitmap.Header();
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, 24);
    // Two rows of 12 bytes: the padding counts.
    EXPECT_EQ(header.biSizeImage, 24u);
    EXPECT_EQ(is6_DIBPixelStart(bitmap.pDIB), bitmap.pDIB + 40);
    EXPECT_EQ(bitmap.Pixel(0, 0), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(bitmap.Pixel(2, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(bitmap.Pixel(1, 1), (std::vector<int>{60, 50, 40}));
    EXPECT_EQ(bitmap.Pixel(2, 1), (std::vector<int>{90, 80, 70}));
}

TEST_F(ImagingBitmaps, PictureLargerThanTheLimitIsReducedByAveragingAndReportsItsOwnSize)
{
    // 4 x 2 into a limit of 2 x 2: each bitmap pixel is the mean of two file pixels side by side.
    const std::vector<BYTE> rgb = {0,  0,  0,  100, 100, 100, 200, 0, 0, 0, 0, 0, //
                                   10, 10, 10, 30,  30,  30,  0,   0, 0, 0, 0, 50};
    is6_SetDIBSizeLimit(2, 2);
    const ReadBitmap bitmap(WritePng("wide.png", 4, 2, rgb));
    ASSERT_NE(bitmap.pDIB, nullptr);
    EXPECT_EQ(bitmap.fileWidth, 4u);
    EXPECT_EQ(bitmap.fileHeight, 2u);
    EXPECT_EQ(bitmap.Header().biWidth, 2);
    EXPECT_EQ(bitmap.Header().biHeight, 1) << "proportions kept";
    // Both file rows fall into the single bitmap row, so four pixels go into each mean: (0 + 100 +
    // 10 + 30) / 4 = 35. On the right, red is 200 / 4 = 50 and blue is 50 / 4 = 12.5, cut to 12.
    EXPECT_EQ(bitmap.Pixel(0, 0), (std::vector<int>{35, 35, 35}));
    EXPECT_EQ(bitmap.Pixel(1, 0), (std::vector<int>{12, 0, 50}));
}

TEST_F(ImagingBitmaps, CameraSizedJpegIsScaledWhileDecodingAndTooWideOneRefused)
{
    const std::string camera = m_folder + "/camera.jpg";
    MakeJpeg(camera, 6000, 4000);
    {
        OpenSource source(camera);
        EXPECT_EQ(is6_ReadImage(source.Get(), nullptr, nullptr, IS_READ_RGB, 0), nullptr)
            << "rows of RGB keep their pixel cap";
    }
    is6_SetDIBSizeLimit(1920, 1080);
    const ReadBitmap bitmap(camera);
    ASSERT_NE(bitmap.pDIB, nullptr);
    EXPECT_EQ(bitmap.fileWidth, 6000u);
    EXPECT_EQ(bitmap.fileHeight, 4000u);
    EXPECT_LE(bitmap.Header().biWidth, 1920);
    EXPECT_LE(bitmap.Header().biHeight, 1080);
    // An exact fit would be 1620 x 1080. Halving gives 3000 x 2000, which is too large, and a
    // quarter gives 1500 x 1000, so 1000 rows is the least to accept.
    EXPECT_GE(bitmap.Header().biHeight, 1000) << "no smaller than the decoder's scaling needs";
    // The gradient's blue is a constant 128 and its red grows from left to right.
    const std::vector<int> left = bitmap.Pixel(0, 500);
    // Row 500 exists because at least 1000 rows were checked. Pixel returns blue first, so index 2
    // is red; the margins leave room for JPEG loss.
    const std::vector<int> right = bitmap.Pixel(bitmap.Header().biWidth - 1, 500);
    EXPECT_NEAR(left[0], 128, 6);
    EXPECT_LT(left[2], 10);
    EXPECT_GT(right[2], 245);

    const std::string tooWide = m_folder + "/too-wide.jpg";
    // Just 131080 pixels, far fewer than the camera picture that was accepted, so it is the width
    // alone that leads to the refusal.
    MakeJpeg(tooWide, 16385, 8);
    const ReadBitmap refused(tooWide);
    EXPECT_EQ(refused.pDIB, nullptr);
}

TEST_F(ImagingBitmaps, EachThreadDecodesWithinItsOwnLimit)
{
    const std::string path = m_folder + "/square.jpg";
    MakeJpeg(path, 800, 800);
    // Each thread writes its own element and the values are read after both joins, so no lock is
    // needed. A failed decode leaves -1, which matches neither expected width.
    LONG widths[2] = {0, 0};
    auto read = [&](int i, UINT32 limit) {
        is6_SetDIBSizeLimit(limit, limit);
        // Repeating the decode gives the two threads time to overlap, so that a limit shared
        // between them could show up as a wrong width.
        for (int n = 0; n < 5; ++n) {
            const ReadBitmap bitmap(path);
            widths[i] = bitmap.pDIB ? bitmap.Header().biWidth : -1;
        }
    };
    std::thread first(read, 0, 100);
    std::thread second(read, 1, 400);
    first.join();
    second.join();
    EXPECT_EQ(widths[0], 100);
    EXPECT_EQ(widths[1], 400);
    const ReadBitmap here(path);
    EXPECT_EQ(here.Header().biWidth, 800) << "the default limit on this thread";
}

TEST(ImagingPlanes, AlphaChannelDilatedWithAPlusKernel)
{
    // A 5 x 3 ARGB picture (bytes B, G, R, A) with one opaque pixel in the middle row.
    std::vector<BYTE> image(5 * 3 * 4, 0);
    // Row 1, column 2 is pixel 7, whose alpha byte is at 7 * 4 + 3 = 31. It has to appear at index
    // 7 of the extracted plane.
    image[(1 * 5 + 2) * 4 + 3] = 200;
    image[(0 * 5 + 0) * 4 + 3] = 50;
    // Filled with 9, a value found in neither expected result, so that a byte left unwritten is
    // noticed.
    std::vector<BYTE> plane(5 * 3, 9);
    ASSERT_TRUE(is6_ExtractOneChannel(image.data(), 5, 3, 5 * 4, 4, 3, plane.data(), 5));
    EXPECT_EQ(plane, (std::vector<BYTE>{50, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0}));

    const BYTE plus[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    std::vector<BYTE> out(5 * 3, 9);
    ASSERT_TRUE(is6_DilateGrey(plane.data(), 5, 3, 5, out.data(), 5, plus, 3, 3));
    // Each result is the largest value under the plus. The 200 at column 2, row 1 reaches its four
    // neighbours but no diagonal ones, and the corner's 50 spreads right and down. Neighbours
    // beyond the edge add nothing, and rows do not run into each other.
    EXPECT_EQ(out, (std::vector<BYTE>{50, 50, 200, 0, 0,    //
                                      50, 200, 200, 200, 0, //
                                      0, 0, 200, 0, 0}));
    EXPECT_FALSE(is6_DilateGrey(plane.data(), 5, 3, 5, out.data(), 5, plus, 2, 3)) << "even kernel";
    // Channels count from 0, so with 4 bytes per pixel the alpha at 3 is the last one.
    EXPECT_FALSE(is6_ExtractOneChannel(image.data(), 5, 3, 5 * 4, 4, 4, plane.data(), 5)) << "no fifth channel";
}

} // namespace
