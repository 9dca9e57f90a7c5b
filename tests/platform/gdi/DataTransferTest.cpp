/*
 * Clipboard and data transfer are tested from the bottom up: format numbers, global memory blocks,
 * a file kept in such a block, then data sources and the Win32 clipboard calls. In the data source
 * tests a source is filled with cached or delayed formats, put on the clipboard and read back
 * through a COleDataObject. Ownership is the thread through all of this: a source or block given
 * to the clipboard is no longer the test's to free, while a block returned by GetGlobalData is.
 * The tests share the one clipboard, so they put their own content there before reading.
 */
#include "afx/AfxClipboard.h"
#include "afx/AfxDC.h"
#include "afx/AfxOle.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the bytes into a new moveable block, which has no usable address until it is locked. The
// block belongs to the caller until it is handed to a data source.
HGLOBAL BlockOf(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

// Copies as many bytes as GlobalSize reports, so a comparison also catches a block that is too
// large. The block is not freed; that stays with the caller.
std::string BytesOf(HGLOBAL h)
{
    std::string bytes(GlobalSize(h), '\0');
    std::memcpy(bytes.data(), GlobalLock(h), bytes.size());
    GlobalUnlock(h);
    return bytes;
}

// UTF-16LE bytes with the wide null.
std::string WideBytes(const std::u16string& text)
{
    // The string starts as all zeros with room for one more character, and only the text is copied
    // over it, so the last two bytes remain as the null. "Waypoint 1" gives (10 + 1) * 2 = 22
    // bytes.
    std::string bytes((text.size() + 1) * 2, '\0');
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return bytes;
}

TEST(ClipboardFormats, RegisteredNamesGiveStableNumbers)
{
    // Registered formats are numbered from 0xC000 up, and names that differ only in case share one
    // number. An empty name is refused with 0.
    const UINT gpx = RegisterClipboardFormat(_T("GPX"));
    EXPECT_GE(gpx, 0xC000u);
    EXPECT_EQ(gpx, RegisterClipboardFormat(_T("gpx")));
    EXPECT_NE(gpx, RegisterClipboardFormat(_T("GPX_WPTS")));
    EXPECT_EQ(0u, RegisterClipboardFormat(_T("")));
    TCHAR name[16];
    EXPECT_EQ(3, GetClipboardFormatName(gpx, name, 16));
    EXPECT_EQ(CString(_T("GPX")), CString(name));
    // Room for 3 characters includes the null, so two are copied.
    EXPECT_EQ(2, GetClipboardFormatName(gpx, name, 3)); // cut to the room there is
    // Predefined formats such as CF_UNICODETEXT have no registered name to return.
    EXPECT_EQ(0, GetClipboardFormatName(CF_UNICODETEXT, name, 16));
}

TEST(GlobalMemory, BlocksGrowKeepTheirHandleAndAreChecked)
{
    // GHND asks for a moveable block filled with zeros, which is why the last byte can be checked
    // before anything is written.
    HGLOBAL h = GlobalAlloc(GHND, 4);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(4u, GlobalSize(h));
    auto* p = static_cast<BYTE*>(GlobalLock(h));
    EXPECT_EQ(0, p[3]);
    p[0] = 7;
    GlobalUnlock(h);
    // Growing keeps the handle and the contents, but the address may change, so the block is
    // locked again before the 7 is read.
    EXPECT_EQ(h, GlobalReAlloc(h, 100, GMEM_MOVEABLE | GMEM_ZEROINIT));
    EXPECT_EQ(100u, GlobalSize(h));
    EXPECT_EQ(7, static_cast<BYTE*>(GlobalLock(h))[0]);
    GlobalUnlock(h);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(nullptr, GlobalFree(h));
    EXPECT_EQ(h, GlobalFree(h)); // no longer a block
    EXPECT_EQ(0u, GlobalSize(h));
    EXPECT_EQ(nullptr, GlobalLock(h));

    // A fixed block needs no separate address: its handle is the pointer.
    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    EXPECT_EQ(static_cast<void*>(fixed), GlobalLock(fixed));
    GlobalUnlock(fixed);
    EXPECT_EQ(nullptr, GlobalFree(fixed));
}

TEST(GlobalMemory, SharedFileDetachesExactlyWhatWasWritten)
{
    // The file grows in steps of 4096 bytes, yet the detached block must hold just the 10 bytes
    // written. After Detach the file is empty and the block belongs to the caller.
    CSharedFile file(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 4096);
    file.Write("a,b\r\n", 5);
    file.Write("1,2\r\n", 5);
    EXPECT_EQ(10u, file.GetLength());
    HGLOBAL h = file.Detach();
    EXPECT_EQ("a,b\r\n1,2\r\n", BytesOf(h));
    EXPECT_EQ(0u, file.GetLength());

    CSharedFile reader;
    // FALSE forbids the file to enlarge the block.
    reader.SetHandle(h, FALSE);
    char buffer[4] = {};
    EXPECT_EQ(3u, reader.Read(buffer, 3));
    EXPECT_EQ(std::string("a,b"), std::string(buffer, 3));
    // Two bytes before the end of 10 is position 8, so a request for 4 bytes yields only the 2
    // that remain. The position is then at the end, where one more byte would need a larger block,
    // and the write throws.
    reader.Seek(-2, CFile::end);
    EXPECT_EQ(2u, reader.Read(buffer, 4));
    EXPECT_AFX_THROW(reader.Write("x", 1), CException*);
}

// Renders "GPX" and a marker format only when asked, and counts the requests.
class DelayedSource : public COleDataSource
{
public:
    // The optional counter is raised by the destructor, which lets a test see when the clipboard
    // deletes the source. It must outlive the source.
    DelayedSource(int* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
    ~DelayedSource() override
    {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }

    int renders = 0;

    BOOL OnRenderFileData(LPFORMATETC lpFormatEtc, CFile* pFile) override
    {
        // Counted before the format is checked, so a refused request counts too.
        ++renders;
        // Returning FALSE makes the read fail, although the format stays listed as available.
        if (lpFormatEtc->cfFormat != RegisterClipboardFormat(_T("GPX")))
            return FALSE;
        const std::string bytes = WideBytes(u"<gpx/>");
        pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return TRUE;
    }

private:
    int* m_pDestroyed;
};

TEST(DataSource, ClipboardOffersFormatsInOrderAndRendersDelayedOnesWhenRead)
{
    const CLIPFORMAT gpx = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX")));
    const CLIPFORMAT csv = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("Csv")));
    const CLIPFORMAT marker = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX_WPTS")));
    // Not deleted by the test: the clipboard owns the source after SetClipboard.
    auto* source = new DelayedSource;
    // Delayed and cached formats are mixed on purpose, to show that the order of adding is kept
    // across both kinds.
    source->DelayRenderFileData(gpx);
    source->CacheGlobalData(csv, BlockOf("a,b", 3));
    const std::string text = WideBytes(u"Waypoint 1");
    source->CacheGlobalData(CF_UNICODETEXT, BlockOf(text.data(), text.size()));
    source->DelayRenderFileData(marker);
    source->SetClipboard();
    EXPECT_EQ(source, COleDataSource::GetClipboardOwner());
    EXPECT_EQ(0, source->renders);

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<CLIPFORMAT> order;
    FORMATETC fe{};
    data.BeginEnumFormats();
    while (data.GetNextFormat(&fe))
        order.push_back(fe.cfFormat);
    EXPECT_EQ((std::vector<CLIPFORMAT>{gpx, csv, CF_UNICODETEXT, marker}), order);
    EXPECT_TRUE(data.IsDataAvailable(marker));
    EXPECT_FALSE(data.IsDataAvailable(CF_DIB));
    // Listing the formats and asking for one must not render anything; only reading does.
    EXPECT_EQ(0, source->renders);

    HGLOBAL h = data.GetGlobalData(gpx);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(WideBytes(u"<gpx/>"), BytesOf(h));
    GlobalFree(h);
    EXPECT_EQ(1, source->renders);

    h = data.GetGlobalData(csv);
    EXPECT_EQ("a,b", BytesOf(h)); // exactly the bytes, no null added
    GlobalFree(h);

    // A marker that renders nothing is listed, but reading it fails.
    EXPECT_EQ(nullptr, data.GetGlobalData(marker));

    CFile* pFile = data.GetFileData(CF_UNICODETEXT);
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ(text.size(), pFile->GetLength());
    // GetFileData returns a new file object that the caller has to delete.
    delete pFile;

    // Other programs read the Unicode text as plain text.
    EXPECT_EQ(CString(_T("Waypoint 1")), AfxGetClipboardText());
}

TEST(DataSource, ReplacingTheClipboardDeletesTheSourceItOwned)
{
    int destroyed = 0;
    auto* first = new DelayedSource(&destroyed);
    first->DelayRenderFileData(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX"))));
    first->SetClipboard();
    EXPECT_EQ(0, destroyed);
    // Putting other content on the clipboard deletes the source at once, which also keeps it from
    // outliving the local counter it points to.
    ASSERT_TRUE(AfxSetClipboardText(CString(_T("plain"))));
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, COleDataSource::GetClipboardOwner());

    // Text another program put there reads as CF_UNICODETEXT with its wide null.
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    ASSERT_TRUE(data.IsDataAvailable(CF_UNICODETEXT));
    HGLOBAL h = data.GetGlobalData(CF_UNICODETEXT);
    EXPECT_EQ(WideBytes(u"plain"), BytesOf(h));
    GlobalFree(h);
    EXPECT_FALSE(data.IsDataAvailable(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX")))));
}

TEST(DataSource, FlushingKeepsTheDataWithoutTheSource)
{
    int destroyed = 0;
    auto* source = new DelayedSource(&destroyed);
    const CLIPFORMAT gpx = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX")));
    source->DelayRenderFileData(gpx);
    source->SetClipboard();
    // Flushing renders the delayed format while the source still exists, then deletes it. The data
    // read below therefore comes from the clipboard's own copy.
    COleDataSource::FlushClipboard();
    EXPECT_EQ(1, destroyed);
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    HGLOBAL h = data.GetGlobalData(gpx);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(WideBytes(u"<gpx/>"), BytesOf(h));
    GlobalFree(h);
}

TEST(DataSource, DeviceIndependentBitmapsSurviveOtherProgramsAndBadHeadersAreRefused)
{
    // A 2 x 1 DIB: blue, red.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::string dib(reinterpret_cast<const char*>(&header), sizeof(header));
    // The length is passed because the bytes contain zeros, which would end a plain C string. Two
    // pixels of 3 bytes make 6, and a DIB row is padded to a multiple of 4, hence 8.
    dib += std::string("\xFF\x00\x00\x00\x00\xFF\x00\x00", 8);

    auto* source = new COleDataSource;
    source->CacheGlobalData(CF_DIB, BlockOf(dib.data(), dib.size()));
    source->SetClipboard();
    COleDataSource::FlushClipboard(); // now only pictures, as another program would hold them
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    HGLOBAL h = data.GetGlobalData(CF_DIB);
    ASSERT_NE(nullptr, h);
    const std::string back = BytesOf(h);
    GlobalFree(h);
    ASSERT_GE(back.size(), sizeof(BITMAPINFOHEADER) + 8);
    BITMAPINFOHEADER readHeader;
    std::memcpy(&readHeader, back.data(), sizeof(readHeader));
    EXPECT_EQ(2, readHeader.biWidth);
    EXPECT_EQ(1, readHeader.biHeight);
    // A 24-bit picture has no colour table, so the pixels follow the header directly. The second
    // pixel starts at byte 3, and its red byte is the third, at index 5.
    const auto* pixels = reinterpret_cast<const BYTE*>(back.data()) + readHeader.biSize;
    EXPECT_EQ(0xFF, pixels[0]); // blue first, stored B, G, R
    EXPECT_EQ(0xFF, pixels[5]);

    // A header that claims more rows than there are bytes gives no picture at all.
    header.biHeight = 5000;
    // 5000 rows of 8 bytes would need 40000 bytes, but only 8 follow the header.
    std::string lying(reinterpret_cast<const char*>(&header), sizeof(header));
    lying += std::string(8, '\0');
    auto* bad = new COleDataSource;
    bad->CacheGlobalData(CF_DIB, BlockOf(lying.data(), lying.size()));
    bad->SetClipboard();
    COleDataSource::FlushClipboard();
    COleDataObject after;
    ASSERT_TRUE(after.AttachClipboard());
    EXPECT_EQ(nullptr, after.GetGlobalData(CF_DIB));
}

TEST(Win32Clipboard, TextWrittenWithTheWin32CallsReadsBack)
{
    const std::string text = WideBytes(u"N 47\u00b0 E 8\u00b0");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr)); // already open
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size());
    std::memcpy(GlobalLock(h), text.data(), text.size());
    GlobalUnlock(h);
    // On success the system owns the block, so it is neither freed nor changed afterwards.
    EXPECT_EQ(h, SetClipboardData(CF_UNICODETEXT, h));
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(CString(u"N 47\u00b0 E 8\u00b0"), AfxGetClipboardText());
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard: it is locked to be read, but not freed, and used
    // only while the clipboard is open.
    HANDLE held = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(CString(u"N 47\u00b0 E 8\u00b0"), CString(static_cast<LPCTSTR>(GlobalLock(static_cast<HGLOBAL>(held)))));
    GlobalUnlock(static_cast<HGLOBAL>(held));
    EXPECT_EQ(nullptr, GetClipboardData(CF_DIB));
    EXPECT_TRUE(CloseClipboard());
}

} // namespace
