/*
 * Gives tile tests a settings store free of the three key trees the tests write, and an owner for
 * a tile that lives for one scope. Clear runs on both sides of a test, so values stored through
 * Set or SetInt do not reach the next one. A derived fixture that overrides SetUp or TearDown has
 * to call these versions itself.
 */
#pragma once
// Map-server, custom-server and map-folder settings written by a test and removed after it.

#include "afx/AfxProfile.h"
#include "foundation/Preferences.h"
#include "tiles/ImageTile.h"
#include "win/SettingsStore.h"

#include <gtest/gtest.h>

class TileSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        const SettingsStore::KeyRef app{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel"}};
        for (const char16_t* pszKey : {u"Map Server", u"Custom Map Server", u"Storage"})
            SettingsStore::Instance().DeleteTree(app, {pszKey});
    }
    static void Set(const CString& strSection, LPCTSTR lpszKey, LPCTSTR lpszValue)
    {
        GetPreferenceProfile()->WriteProfileString(strSection, lpszKey, lpszValue);
    }
    static void SetInt(const CString& strSection, LPCTSTR lpszKey, int nValue)
    {
        GetPreferenceProfile()->WriteProfileInt(strSection, lpszKey, nValue);
    }
};

// A tile that releases itself properly when the test ends.
struct ScopedTile
{
    ScopedTile(int nMapType, int nZoom, int nX, int nY, int nZone = 0)
        : tile(new CImageTile(nMapType, nZoom, nX, nY, nZone))
    {}
    ~ScopedTile()
    {
        // This needs the live object, so it comes before the delete.
        tile->ReleaseForDeletion(0);
        delete tile;
    }
    CImageTile* operator->() const { return tile; }
    CImageTile* tile;
};
