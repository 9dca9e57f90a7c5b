// The map of a document window of the running program: files dropped on it from the desktop.
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "mapview/MapView.h"
#include "platform/imaging/JpegFixtures.h"
#include "win/WinInput.h"

#include <gtest/gtest.h>

namespace {

class MapWindowTest : public ProgramTest
{};

TEST_F(MapWindowTest, APhotoFileDroppedOnTheMapIsAddedAndOneUndoTakesItBack)
{
    StartProgram(900, 700);
    app->OnFileNew();
    AfxTestProcessEvents();
    CTerraDoc* pDoc = frame->GetActiveTerraDoc();
    ASSERT_NE(pDoc, nullptr);
    auto* pMap = ViewOf<CMapView>(pDoc);
    ASSERT_NE(pMap, nullptr);
    const std::string folder = AfxTestFreshFolder("map-drop");
    // A photo with its own position: the document adds only photos that have one.
    const std::string plain = folder + "/plain.jpg", photo = folder + "/harbour.jpg";
    jpegfixtures::MakeJpeg(plain, 40, 30);
    jpegfixtures::Blocks blocks;
    blocks.exif = [](HISEXIFWRITER w) {
        const BYTE version[4] = {2, 2, 0, 0};
        is6_EXIFWriterAddTag(w, 0, IS_EXIF_BYTE, 4, version, 4);
        jpegfixtures::AddAscii(w, 1, "N", 4);
        jpegfixtures::AddRationals(w, 2, {46, 1, 31, 1, 0, 1}, 4);
        jpegfixtures::AddAscii(w, 3, "E", 4);
        jpegfixtures::AddRationals(w, 4, {6, 1, 38, 1, 0, 1}, 4);
    };
    ASSERT_TRUE(jpegfixtures::AddBlocks(plain, photo, blocks));
    // Dropped where the pointer is, in the middle of the map.
    CRect client;
    pMap->GetClientRect(&client);
    CPoint middle = client.CenterPoint();
    pMap->ClientToScreen(&middle);
    SetCursorPos(middle.x, middle.y);
    const CString strPhoto(photo.c_str());
    LPCTSTR files[] = {strPhoto};
    pMap->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxMakeDropFiles(files, 1, POINT{middle.x, middle.y})), 0);
    AfxTestProcessEvents();
    EXPECT_EQ(pDoc->PhotoGetCount(), 1);
    pDoc->OnUndo();
    AfxTestProcessEvents();
    EXPECT_EQ(pDoc->PhotoGetCount(), 0);
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(app->commandErrors, std::vector<std::string>{});
}

} // namespace
