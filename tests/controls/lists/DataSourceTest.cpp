/*
 * Checks how COleDataSourceEx turns a view's answers into clipboard formats, both when it renders
 * at once and when it waits for a receiver. CSupplier plays the view: its flags decide what is
 * offered, its Render methods write fixed bytes, and its counters show when it was asked. Some
 * tests render straight from the source; others go through the clipboard to see the MIME types
 * other programs get, the way back from them, and what is left when the view is gone.
 */
#include "afx/AfxClipboard.h"
#include "afx/AfxDC.h"
#include "common/TestSupport.h"
#include "controls/OleDataSourceEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const std::string& s)
{
    return std::vector<BYTE>(s.begin(), s.end());
}

// Two bytes for each UTF-16 unit in the machine's byte order, without a null: "Café" gives 8
// bytes.
std::vector<BYTE> WideBytes(const std::u16string& s)
{
    std::vector<BYTE> bytes(s.size() * 2);
    std::memcpy(bytes.data(), s.data(), bytes.size());
    return bytes;
}

// Takes its argument by value, so the caller's bytes stay as they are. Two zero bytes are one
// UTF-16 null.
std::vector<BYTE> WithWideNull(std::vector<BYTE> bytes)
{
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The é makes a wrong conversion visible, and the declaration names UTF-16 so that a test can see
// it change when the text goes out as UTF-8.
const std::u16string kGpx = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx><wpt name=\"Café\"/></gpx>";
const std::u16string kText = u"Café\tNorth";
const std::string kCsv = "name,lat\nCafe,47.1\n";
const std::string kRtf = "{\\rtf1 Caf\\'e9}";
const std::string kMarker = "marker";

// A view that offers what its flags say and counts what it was asked for.
class CSupplier : public COleDataSourceView
{
public:
    // One value goes to all five setters, so a supplier offers everything or nothing: 1 and 3 have
    // bit 0 set, 0 and 2 do not.
    explicit CSupplier(int nFlags)
    {
        SetGPXFormat(nFlags);
        SetRenderOption0(nFlags);
        SetUnicodeTextFormat(nFlags);
        SetRTFFormat(nFlags);
        SetDIBFormat(nFlags);
    }
    // Counts the calls that reach Write. A refused marker does not count, and the picture has its
    // own counter because it is drawn and not written.
    int m_nRenders = 0;
    int m_nDrawn = 0;
    // Makes a render method report success with an empty file, which is a different case from
    // returning FALSE.
    bool m_bWriteNothing = false;
    // Zero is not a valid clipboard format, so no format is taken for the marker until a test sets
    // one.
    UINT m_nMarker = 0;

    CRect GetDragImageRect() override { return CRect(0, 0, 6, 4); }
    void DrawView(CDC* pDC) override
    {
        ++m_nDrawn;
        // Covers the left three of the six columns, so the right half shows what the background
        // was before the view drew.
        pDC->FillSolidRect(0, 0, 3, 4, RGB(255, 0, 0));
    }
    BOOL RenderGPX(CFile* pFile) override { return Write(pFile, WideBytes(kGpx)); }
    BOOL RenderCsv(CFile* pFile) override { return Write(pFile, Bytes(kCsv)); }
    BOOL RenderUnicodeText(CFile* pFile) override { return Write(pFile, WideBytes(kText)); }
    BOOL RenderRTF(CFile* pFile) override { return Write(pFile, Bytes(kRtf)); }
    BOOL RenderOtherFormat(FORMATETC* pFormat, CFile* pFile) override
    {
        // The marker format carries no data.
        if (pFormat->cfFormat == m_nMarker)
            return FALSE;
        return Write(pFile, Bytes(kMarker));
    }

private:
    BOOL Write(CFile* pFile, const std::vector<BYTE>& bytes)
    {
        ++m_nRenders;
        if (!m_bWriteNothing)
            pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return TRUE;
    }
};

CLIPFORMAT Format(const TCHAR* name)
{
    return static_cast<CLIPFORMAT>(RegisterClipboardFormat(name));
}

std::vector<BYTE> Read(COleDataSource& source, CLIPFORMAT cf)
{
    std::vector<BYTE> bytes;
    EXPECT_TRUE(source.RenderFormat(cf, bytes)) << cf;
    return bytes;
}

class DataSourceTest : public ::testing::TestWithParam<bool>
{};

TEST_P(DataSourceTest, EachFormatCarriesTheSuppliersBytesInTheFixedOrder)
{
    const bool bDelayed = GetParam();
    CSupplier supplier(3);
    const UINT nOther = RegisterClipboardFormat(_T("Quorvel Test Other"));
    COleDataSourceEx source(&supplier, bDelayed);
    // Added before the others but expected last in the list: the built-in formats come first in
    // their fixed order, whatever the order of the calls.
    EXPECT_EQ(source.AddFormat(nOther), 0);
    source.OfferAllFormats();

    const std::vector<CLIPFORMAT> expected = {Format(_T("GPX")),
                                              Format(_T("Csv")),
                                              CF_UNICODETEXT,
                                              Format(_T("Rich Text Format")),
                                              CF_DIB,
                                              static_cast<CLIPFORMAT>(nOther)};
    EXPECT_EQ(source.GetFormats(), expected);
    // Delayed: nothing is made before a receiver asks.
    EXPECT_EQ(supplier.m_nRenders, bDelayed ? 0 : 5);
    EXPECT_EQ(supplier.m_nDrawn, bDelayed ? 0 : 1);

    // Only the two wide formats get a null after the supplier's bytes; Csv, RTF and the added
    // format come back exactly as written.
    EXPECT_EQ(Read(source, Format(_T("GPX"))), WithWideNull(WideBytes(kGpx)));
    EXPECT_EQ(Read(source, Format(_T("Csv"))), Bytes(kCsv));
    EXPECT_EQ(Read(source, CF_UNICODETEXT), WithWideNull(WideBytes(kText)));
    EXPECT_EQ(Read(source, Format(_T("Rich Text Format"))), Bytes(kRtf));
    EXPECT_EQ(Read(source, static_cast<CLIPFORMAT>(nOther)), Bytes(kMarker));

    // The view's picture: a packed DIB of the drag rectangle, white where the view did not draw.
    const std::vector<BYTE> dib = Read(source, CF_DIB);
    ASSERT_GE(dib.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof(header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 6);
    EXPECT_EQ(header.biHeight, 4);
    EXPECT_EQ(header.biBitCount, 24);
    // Rows of a DIB are padded to four bytes: 6 * 24 = 144 bits, plus 31 is 175, divided by 32 is
    // 5, times 4 is 20 bytes. That is 18 bytes of pixels and 2 of padding, so the whole block has
    // 40 + 4 * 20 = 120 bytes.
    const size_t stride = ((6 * 24 + 31) / 32) * 4;
    ASSERT_EQ(dib.size(), 40 + stride * 4);
    // A positive height means that the rows are stored from the bottom up, so the first row after
    // the header is the lowest one.
    const BYTE* bottomRow = dib.data() + 40;
    // Pixels are stored blue, green, red, so red reads 0, 0, 255. Bytes 15 to 17 below are the
    // sixth pixel, outside the filled part.
    EXPECT_EQ((std::vector<BYTE>(bottomRow, bottomRow + 3)), (std::vector<BYTE>{0, 0, 255}));
    EXPECT_EQ((std::vector<BYTE>(bottomRow + 15, bottomRow + 18)), (std::vector<BYTE>{255, 255, 255}));
    // One drawing in either mode: at once while offering, with the read reusing the result, or
    // delayed at the read.
    EXPECT_EQ(supplier.m_nDrawn, 1);
}

INSTANTIATE_TEST_SUITE_P(ImmediateAndDelayed, DataSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Delayed" : "Immediate";
                         });

TEST(DataSource, OffersOnlyWhatTheSupplierSwitchedOn)
{
    CSupplier none(0);
    COleDataSourceEx empty(&none, TRUE);
    empty.OfferAllFormats();
    EXPECT_TRUE(empty.GetFormats().empty());

    // Bit 0 decides.
    CSupplier even(2);
    COleDataSourceEx alsoEmpty(&even, FALSE);
    alsoEmpty.OfferAllFormats();
    EXPECT_TRUE(alsoEmpty.GetFormats().empty());

    // Without a view there is nobody to supply data, so even a format added by hand is not
    // offered.
    COleDataSourceEx noSupplier(nullptr, FALSE);
    noSupplier.AddFormat(Format(_T("GPX_WPTS")));
    noSupplier.OfferAllFormats();
    EXPECT_TRUE(noSupplier.GetFormats().empty());
}

TEST(DataSource, AMarkerFormatIsListedButHasNoData)
{
    CSupplier supplier(0);
    supplier.m_nMarker = RegisterClipboardFormat(_T("GPX_WPTS"));
    COleDataSourceEx delayed(&supplier, TRUE);
    delayed.AddFormat(supplier.m_nMarker);
    delayed.OfferAllFormats();
    // Delayed offering lists a format without asking the supplier for it. A receiver can therefore
    // see that the marker is there, although rendering it fails.
    EXPECT_EQ(delayed.GetFormats(), std::vector<CLIPFORMAT>{static_cast<CLIPFORMAT>(supplier.m_nMarker)});
    std::vector<BYTE> bytes;
    EXPECT_FALSE(delayed.RenderFormat(static_cast<CLIPFORMAT>(supplier.m_nMarker), bytes));

    // Rendered at once, a format that writes nothing is left out.
    CSupplier silent(1);
    silent.m_bWriteNothing = true;
    COleDataSourceEx immediate(&silent, FALSE);
    // Rendering at once shows the empty result while the format is being offered, so it can still
    // be dropped from the list.
    immediate.OfferGPX();
    immediate.OfferCsv();
    EXPECT_TRUE(immediate.GetFormats().empty());
}

TEST(DataSource, OtherProgramsGetTheFormatsUnderTheirMimeTypes)
{
    auto supplier = std::make_unique<CSupplier>(1);
    auto* pSource = new COleDataSourceEx(supplier.get(), FALSE);
    pSource->CopyToClipboard();

    const std::vector<CString> types = AfxGetClipboardMimeTypes();
    for (const TCHAR* type : {_T("application/gpx+xml"), _T("text/csv"), _T("text/plain;charset=utf-8"), _T("text/rtf"),
                              _T("image/png"), _T("image/bmp")})
        EXPECT_NE(std::find(types.begin(), types.end(), CString(type)), types.end()) << AfxStringToAnsi(CString(type));

    // Text and GPX go out in UTF-8, the GPX saying so.
    EXPECT_EQ(AfxGetClipboardMimeData(_T("text/plain;charset=utf-8")), "Caf\xC3\xA9\tNorth");
    // The declaration has to change together with the bytes: UTF-8 text that still named UTF-16
    // would mislead its reader.
    EXPECT_EQ(AfxGetClipboardMimeData(_T("application/gpx+xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx><wpt name=\"Caf\xC3\xA9\"/></gpx>");
    EXPECT_EQ(AfxGetClipboardMimeData(_T("text/csv")), kCsv);
    // A PNG file begins with the byte 0x89, followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(AfxGetClipboardMimeData(_T("image/png")).substr(1, 3), "PNG");

    // What another program put there as GPX comes back as our wide text with its null.
    COleDataSource::FlushClipboard();
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    ASSERT_TRUE(data.IsDataAvailable(Format(_T("GPX"))));
    HGLOBAL hGpx = data.GetGlobalData(Format(_T("GPX")));
    ASSERT_NE(hGpx, nullptr);
    // The string below is read up to its null, so the block must contain one. The declaration
    // still says UTF-8, as the text is widened without being rewritten.
    const auto* pText = static_cast<const char16_t*>(GlobalLock(hGpx));
    EXPECT_EQ(std::u16string(pText), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx><wpt name=\"Café\"/></gpx>");
    GlobalUnlock(hGpx);
    GlobalFree(hGpx);
    EXPECT_TRUE(data.IsDataAvailable(Format(_T("Csv"))));
    EXPECT_TRUE(data.IsDataAvailable(CF_DIB));
}

TEST(DataSource, AClipboardCopyOutlivingItsViewRendersNothing)
{
    auto supplier = std::make_unique<CSupplier>(1);
    // Delayed, so the copy holds promises and no data. Once the supplier is destroyed, the formats
    // are still listed, but asking for one must give null instead of calling the view that is
    // gone.
    auto* pSource = new COleDataSourceEx(supplier.get(), TRUE);
    pSource->CopyToClipboard();
    EXPECT_EQ(supplier->m_nRenders, 0);
    supplier.reset();
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(Format(_T("GPX"))));
    EXPECT_EQ(data.GetGlobalData(Format(_T("GPX"))), nullptr);
    EXPECT_EQ(data.GetGlobalData(CF_DIB), nullptr);
}

} // namespace
