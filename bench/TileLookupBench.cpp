// Looking a tile up in a full loaded-tile list (2000 tiles), as every paint does for each tile
// it shows: a tile that is there, and one that is not (not queued, so nothing is downloaded).
#include "afx/afx.h"
#include "shell/SolvantricApp.h"
#include "tiles/ImageTile.h"
#include "tiles/ImageTileLists.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kZoom = 12;
constexpr int kColumns = 50; // 50 x 40 = 2000 tiles

void FillLoadedTiles(CSolvantricApp& app)
{
    CImageTileLists& lists = app.GetImageTileLists();
    for (int nX = 0; nX < kColumns; ++nX)
        for (int nY = 0; nY < lists.m_nMaxLoadedTiles / kColumns; ++nY) {
            CImageTilePtr pTile = MakeImageTile('3', kZoom, nX, nY, 0);
            pTile->SetState(CImageTile::StateLoaded);
            lists.m_listLoadedTiles.AddTail(pTile);
        }
}

void BM_LoadedTileFound(benchmark::State& state)
{
    CSolvantricApp app;
    FillLoadedTiles(app);
    const int nRows = app.GetImageTileLists().m_nMaxLoadedTiles / kColumns;
    int i = 0;
    for (auto _ : state) {
        std::shared_ptr<CImageTile> pTile;
        bool bJustLoaded = false;
        // Spread over the list, so the tiles asked for are not all near its head.
        const int n = (i++ * 7919) % (kColumns * nRows);
        benchmark::DoNotOptimize(app.GetImageTile('3', kZoom, n / nRows, n % nRows, 0, false, pTile, bJustLoaded));
    }
    app.GetImageTileLists().m_listLoadedTiles.RemoveAll();
}
BENCHMARK(BM_LoadedTileFound);

void BM_LoadedTileMissing(benchmark::State& state)
{
    CSolvantricApp app;
    FillLoadedTiles(app);
    int i = 0;
    for (auto _ : state) {
        std::shared_ptr<CImageTile> pTile;
        bool bJustLoaded = false;
        benchmark::DoNotOptimize(app.GetImageTile('3', kZoom, 1000 + (i++ % 1000), 0, 0, false, pTile, bJustLoaded));
    }
    app.GetImageTileLists().m_listLoadedTiles.RemoveAll();
}
BENCHMARK(BM_LoadedTileMissing);

} // namespace
