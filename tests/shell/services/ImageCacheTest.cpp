// The application's cache of pictures read from image files.
#include "common/TestSupport.h"
#include "gdiplus/GdiplusImage.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(ImageCacheTest, EachFileIsReadOnceAndAFailedReadIsTriedAgain)
{
    // An application of its own, so the test starts with an empty cache.
    CSolvantricApp app;
    const std::string folder = AfxTestFreshFolder("images");
    const std::string picture = AfxTestReadFile(AfxTestFixturePath("drawsymbol/red64.png"));
    ASSERT_FALSE(picture.empty());
    const CString strPicture = AfxUtf8ToString(folder + "/symbol.png");
    const CString strText = AfxUtf8ToString(folder + "/notes.png");
    AfxTestWriteFile(folder + "/notes.png", "not a picture at all");

    // This failure must not be remembered, because the same path has to succeed once the file is
    // written below.
    EXPECT_EQ(app.GetCachedBitmap(strPicture), nullptr) << "the file is not there yet";
    EXPECT_EQ(app.GetCachedBitmap(strText), nullptr);

    AfxTestWriteFile(folder + "/symbol.png", picture);
    // The cache hands out this same pointer again on later calls, so a caller must not delete it.
    Gdiplus::Bitmap* pBitmap = app.GetCachedBitmap(strPicture);
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(pBitmap->GetWidth(), 64u);
    EXPECT_EQ(pBitmap->GetHeight(), 64u);

    // Later calls get the same picture, even once the file has changed or gone.
    AfxTestWriteFile(folder + "/symbol.png", AfxTestReadFile(AfxTestFixturePath("drawsymbol/red8.png")));
    // The file now holds a different picture; the same pointer, still 64 wide, shows that it was
    // not read again.
    EXPECT_EQ(app.GetCachedBitmap(strPicture), pBitmap);
    std::remove((folder + "/symbol.png").c_str());
    EXPECT_EQ(app.GetCachedBitmap(strPicture), pBitmap);
    EXPECT_EQ(pBitmap->GetWidth(), 64u);
}

} // namespace
