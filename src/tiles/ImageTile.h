#pragma once
// One tile of an online map: its key, its download and load state, its decoded picture, the
// settings of its map type and its place in the tile cache on disk.

#include "afx/AfxString.h"
#include "tiles/SolvantricImage.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CImageTile
{
public:
    enum Guard
    {
        GuardIdle = 12345,
        GuardInUse = 54321,
        GuardReleased = 99999,
        GuardDestroyed = 33333
    };

    enum State
    {
        StateNew = 0,
        StateDownloading = 1,
        StateOnDisk = 2,
        StateLoaded = 3,
        StateFailed = 4,
        StateNotAvailable = 6,
        StateNotFoundLowZoom = 7,
        StateNotFoundHighZoom = 8,
        StateNoData = 9,
        StateTimedOut = 10,
        StateCacheNotWritable = 12
    };

    CImageTile(int nMapType, int nZoom, int nX, int nY, int nZone);
    CImageTile(const CImageTile&) = delete;
    CImageTile& operator=(const CImageTile&) = delete;
    virtual ~CImageTile();

    // ---- Guard words ----------------------------------------------------------------------
    static CImageTile* AssertValid(CImageTile* pTile);
    void BeginUse();
    void EndUse();
    // nTrace names the call site in the report.
    void ReleaseForDeletion(int nTrace);
    int GetGuard1() const { return m_nGuard1.load(); }
    int GetGuard2() const { return m_nGuard2.load(); }

    bool Matches(int nMapType, int nZoom, int nX, int nY, int nZone);

    int GetState() const { return m_nState.load(); }
    void SetState(int nState) { m_nState.store(nState); }
    int GetMapType() const { return m_nMapType; }
    int GetZoom() const { return m_nZoom; }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    int GetZone() const { return m_nZone; }
    CSolvantricImage& GetImage() { return m_Image; }
    const CString& GetOverrideSubkey() const { return m_strOverrideSubkey; }
    void SetOverrideSubkey(const CString& strSubkey) { m_strOverrideSubkey = strSubkey; }
    // The download was refused by a proxy that the user declined, in the proxy round given
    // (AfxGetProxyRound before its request was opened); cleared when a download starts.
    void NoteProxyDeclined(uint64_t nRound) { m_nProxyDeclinedRound.store(nRound + 1); }
    bool WasProxyDeclinedBefore(uint64_t nRound) const
    {
        const uint64_t nNoted = m_nProxyDeclinedRound.load();
        return nNoted != 0 && nNoted - 1 < nRound;
    }
    void ClearProxyDeclined() { m_nProxyDeclinedRound.store(0); }

    // ---- Map types and map-server settings ------------------------------------------------
    static bool IsValidMapType(int nMapType);
    static bool IsCustomMapType(int nMapType) { return nMapType >= '=' && nMapType <= 'E'; }
    static CString GetMapTypeName(int nMapType);
    static CString GetMapServerKey(int nMapType);
    static CString GetCustomMapServerKey(int nMapType);
    // A non-empty sub-key is used as it is; otherwise the zoom table names it.
    static CString GetServerSection(int nMapType, int nZoom, const CString& strSubkey);
    static int GetBaseMapType(int nMapType);
    // nBase is written for a custom code only.
    static bool IsCustomMapUsable(int nMapType, int nZoom, int& nBase);
    static CString GetAttribution(int nMapType, int nZoom);
    static CString Get404Fallback(int nMapType, int nZoom);
    static int GetTileSize(int nMapType, int nZoom);
    static int GetTiling(int nMapType, int nZoom);
    static int GetMaxZoom(int nMapType, int nZoom);

    CString GetTemplate(int nMapType) const;
    // One component of a path, whatever the settings hold.
    CString GetFolder(int nMapType) const;
    bool RetryOnTimeout(int nMapType) const;
    bool RetryOnCorrupt(int nMapType) const;
    CString GetUserAgent() const;

    // ---- Tile URLs --------------------------------------------------------------------------
    CString GetURL();
    static double TileXToLon(double dX, int nZoom);
    static double TileYToLat(double dY, int nZoom);
    static void LatLonToWebMercator(double dLat, double dLon, double& dX, double& dY);
    static int LonToTileX(double dLon, int nZoom);
    static int LatToTileY(double dLat, int nZoom);
    static bool PointInPolygon(int nCount, const float* pXs, const float* pYs, float fX, float fY);
    static bool IsInAlaska(double dLat, double dLon);
    // The two hosts whose tile rows count from the south, from "Map Server"\"South Origin
    // Host 1" and "2"; empty names none.
    static bool IsSouthOriginTemplate(const CString& strTemplate);

    // ---- The tile cache on disk ---------------------------------------------------------
    // Empty when no map folder is set: no path is ever made relative to the working folder.
    CString GetCachePath();
    int OpenFromDisk();
    int OpenFromInternet();
    bool DeleteFromDisk();

private:
    CString GetSettingFor(int nMapType, LPCTSTR lpszValue, const CString& strDefault, bool bUseOverride) const;
    static CString GetBuiltInSetting(int nMapType, int nZoom, const CString& strSubkey, LPCTSTR lpszValue,
                                     const CString& strDefault);
    static CString GetDefaultFolder(int nMapType, int nZoom);
    void WaitForGuards(int nExpected, int nTrace);

    std::atomic<int> m_nGuard1;
    std::atomic<int> m_nState;
    int m_nMapType;
    int m_nZoom;
    int m_nX;
    int m_nY;
    int m_nZone;
    CSolvantricImage m_Image;
    CString m_strOverrideSubkey;
    std::atomic<uint64_t> m_nProxyDeclinedRound{0};
    std::atomic<int> m_nGuard2;
};

// The five fields that name one tile, for the indexes of the tile lists.
struct CImageTileKey
{
    int nMapType = 0;
    int nZoom = 0;
    int nX = 0;
    int nY = 0;
    int nZone = 0;

    bool operator==(const CImageTileKey&) const = default;
};

struct CImageTileKeyHash
{
    size_t operator()(const CImageTileKey& key) const;
};

// The map folder as stored, without its one trailing "/"; empty when none is set.
CString GetTileMapFolder();
