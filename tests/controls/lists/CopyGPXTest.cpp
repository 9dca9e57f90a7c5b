// A selection copied as GPX, the way the list views copy theirs, and pasted back.

#include "controls/OleDataSourceEx.h"
#include "fileformats/GPXReaderSupport.h"
#include "fileformats/GPXSaveSupport.h"
#include "objects/Trackpoint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gpxsave;

// Writes the selected objects as a GPX document in wide characters.
class CSelectionSupplier : public COleDataSourceView
{
public:
    CSelectionSupplier(CTerraDoc* pDoc, const std::string& strTempPath) : m_pDoc(pDoc), m_strTempPath(strTempPath)
    {
        // The value 3 has bit 0 set, which is the bit that switches a format on; no other format
        // is set here.
        SetGPXFormat(3);
    }
    // CPtrList holds bare pointers and does not delete what they refer to. The fixture puts the
    // same objects into the document's lists as well.
    CTypedPtrList<CPtrList, CWaypoint*> m_waypoints;
    CTypedPtrList<CPtrList, CTrack*> m_tracks;

    // Makes the GPX by way of a file: SaveGPX writes the two lists to the temporary path, and the
    // file is read back, widened from UTF-8 and written to the data source's file. A failed save
    // returns FALSE before anything is written.
    BOOL RenderGPX(CFile* pFile) override
    {
        CString strError;
        if (!g_pApp->SaveGPX(AfxUtf8ToString(m_strTempPath), nullptr, &m_waypoints, nullptr, &m_tracks, nullptr,
                             nullptr, nullptr, nullptr, m_pDoc, strError, false, false))
            return FALSE;
        const CString text = AfxUtf8ToString(AfxTestReadFile(m_strTempPath));
        // CFile counts bytes, not characters, hence the multiplication. The terminating null is
        // left out here, and the first test expects it to have been added after these bytes.
        pFile->Write(text.GetString(), static_cast<UINT>(text.GetLength() * sizeof(TCHAR)));
        return TRUE;
    }

private:
    CTerraDoc* m_pDoc;
    std::string m_strTempPath;
};

class CopyGPXTest : public SaveTest
{
protected:
    // Builds a document with two waypoints and a track of two points, but selects only the hut and
    // the track. The pass is the control: if the whole document were copied instead of the
    // selection, two waypoints would come back and the count of one would fail.
    void SetUp() override
    {
        SaveTest::SetUp();
        m_pSupplier = std::make_unique<CSelectionSupplier>(&doc, Path("copy.gpx"));
        auto* pHut = new CWaypoint(46.5012345, 8.25, 2450.0f, 1714557600.0, -1, _T("Hut"), _T("Shelter"),
                                   _T("Open in summer"), _T("HUT01"), CString());
        auto* pPass =
            new CWaypoint(46.6, 8.3, 2100.0f, kNoValue, -1, _T("Pass"), _T("Pass"), CString(), CString(), CString());
        doc.m_pWaypointList->AddTail(pHut);
        doc.m_pWaypointList->AddTail(pPass);
        auto* pTrack = new CTrack(_T("Climb"), _T("Morning"), _T("Hike"), _T("Hike"), 0x0000FF);
        CString strError;
        ASSERT_TRUE(pTrack->AddPoint(nullptr, 0,
                                     new CTrackpoint(pTrack, 46.5, 8.2, 1800.0, 1714550000.0, kNoValue, kNoValue, 0, 0),
                                     true, 0, false, strError));
        ASSERT_TRUE(pTrack->AddPoint(
            nullptr, 0, new CTrackpoint(pTrack, 46.51, 8.21, 1900.0, 1714551000.0, kNoValue, kNoValue, 0, 0), false, 0,
            false, strError));
        doc.m_pTrackList->AddTail(pTrack);
        // The labels are taken from the source objects, so the comparison after pasting does not
        // depend on how GetLabel composes them.
        m_strHutLabel = pHut->GetLabel();
        m_strTrackLabel = pTrack->GetLabel();
        // Without this, two empty labels would compare equal and prove nothing.
        ASSERT_FALSE(m_strHutLabel.IsEmpty());
        // The selection: one waypoint and the track.
        m_pSupplier->m_waypoints.AddTail(pHut);
        m_pSupplier->m_tracks.AddTail(pTrack);
    }

    // The clipboard's GPX as the receivers read it: a wide string up to its null.
    static CString PastedGPX()
    {
        COleDataObject data;
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns a CString.
        EXPECT_TRUE(data.AttachClipboard());
        HGLOBAL hGlobal = data.GetGlobalData(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX"))));
        if (!hGlobal)
            return CString();
        // The text is copied while the block is locked; the pointer is invalid once the block is
        // unlocked and freed. The caller of GetGlobalData owns the handle, so it is freed here.
        const CString text(static_cast<const TCHAR*>(GlobalLock(hGlobal)));
        GlobalUnlock(hGlobal);
        GlobalFree(hGlobal);
        return text;
    }

    // A failed ASSERT leaves this helper but not the test that called it, so both tests call it
    // last. The counts are asserted before GetHead, which needs a list that is not empty.
    void ExpectSameObjects(const gpxtest::Read& read) const
    {
        ASSERT_TRUE(read.bSuccess) << AfxStringToUtf8(read.strError);
        ASSERT_EQ(read.waypoints.GetCount(), 1);
        const CWaypoint* pHut = read.waypoints.GetHead();
        EXPECT_EQ(pHut->GetLabel(), m_strHutLabel);
        EXPECT_EQ(pHut->m_strGPSName, _T("HUT01"));
        // The latitude has seven decimals and must come back as the same double, so a writer that
        // rounds to fewer digits fails here.
        EXPECT_DOUBLE_EQ(pHut->m_dLatitude, 46.5012345);
        EXPECT_DOUBLE_EQ(pHut->m_dLongitude, 8.25);
        EXPECT_FLOAT_EQ(pHut->m_fElevation, 2450.0f);
        ASSERT_EQ(read.tracks.GetCount(), 1);
        const CTrack* pTrack = read.tracks.GetHead();
        EXPECT_EQ(pTrack->GetLabel(), m_strTrackLabel);
        EXPECT_EQ(pTrack->GetPointCount(), 2);
    }

    // Held by pointer so that a test can destroy the supplier while its copy is still on the
    // clipboard.
    std::unique_ptr<CSelectionSupplier> m_pSupplier;
    CTerraDoc doc;
    CString m_strHutLabel;
    CString m_strTrackLabel;
};

TEST_F(CopyGPXTest, TheCopiedGPXIsTheWritersDocumentInWideCharactersAndPastesBackAsTheSameObjects)
{
    // FALSE renders at once, so copying already writes copy.gpx, which is read below. The source
    // is on the heap and not deleted here, since it has to live on behind the clipboard.
    auto* pSource = new COleDataSourceEx(m_pSupplier.get(), FALSE);
    pSource->CopyToClipboard();

    // The bytes: the writer's file as UTF-16, then a wide null.
    std::vector<BYTE> bytes;
    ASSERT_TRUE(pSource->RenderFormat(static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX"))), bytes));
    const CString file = AfxUtf8ToString(AfxTestReadFile(Path("copy.gpx")));
    ASSERT_FALSE(file.IsEmpty());
    // Two bytes for each UTF-16 unit and two for the null: a file of 500 characters gives 1002
    // bytes.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(file.GetLength()) * 2 + 2);
    EXPECT_EQ(std::memcmp(bytes.data(), file.GetString(), bytes.size() - 2), 0);
    EXPECT_EQ(bytes[bytes.size() - 2], 0);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);

    const CString pasted = PastedGPX();
    EXPECT_EQ(pasted, file);
    // Reading into a second document makes sure that the objects come from the text and not from
    // the source document. The reader takes UTF-8, so the pasted wide text is converted back
    // first.
    CTerraDoc target;
    gpxtest::Read read;
    gpxtest::ReadGPX(AfxStringToUtf8(pasted), read, target);
    ExpectSameObjects(read);
}

TEST_F(CopyGPXTest, GPXThatWentThroughAnotherProgramPastesBackTheSame)
{
    auto* pSource = new COleDataSourceEx(m_pSupplier.get(), FALSE);
    pSource->CopyToClipboard();
    // The clipboard keeps only what other programs see: the GPX as UTF-8 text.
    COleDataSource::FlushClipboard();
    // The supplier goes after the flush and before the paste, so the paste cannot be answered by
    // asking it again.
    m_pSupplier.reset();

    CTerraDoc target;
    gpxtest::Read read;
    gpxtest::ReadGPX(AfxStringToUtf8(PastedGPX()), read, target);
    ExpectSameObjects(read);
}

} // namespace
