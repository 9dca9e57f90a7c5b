#pragma once
// One configured receiver as the geocache transfer sees it: how a geocache is named,
// commented and drawn on that receiver. The receiver's symbol set chooses its default
// geocache symbols.

#include "afx/afx.h"

#include <cstdint>

class CGPSReceiver
{
public:
    explicit CGPSReceiver(uint32_t nSymbolSet);
    virtual ~CGPSReceiver() = default;

    uint32_t GetSymbolSet() const { return m_nSymbolSet; }

    // 0 the cache code, 1 the cache name ("Geocache Waypoint").
    int GetGeocacheNameSource() const { return m_nGeocacheNameSource; }
    void SetGeocacheNameSource(int nSource) { m_nGeocacheNameSource = nSource; }
    // 0 the normal comment, 1 the cache name, 2 the hint ("Geocache Comment").
    int GetGeocacheCommentSource() const { return m_nGeocacheCommentSource; }
    void SetGeocacheCommentSource(int nSource) { m_nGeocacheCommentSource = nSource; }
    // Symbol registry uids of geocaches not found and found.
    int32_t GetGeocacheSymbol() const { return m_nGeocacheSymbol; }
    void SetGeocacheSymbol(int32_t nUID) { m_nGeocacheSymbol = nUID; }
    int32_t GetGeocacheFoundSymbol() const { return m_nGeocacheFoundSymbol; }
    void SetGeocacheFoundSymbol(int32_t nUID) { m_nGeocacheFoundSymbol = nUID; }

private:
    uint32_t m_nSymbolSet;
    int m_nGeocacheNameSource = 0;
    int m_nGeocacheCommentSource = 1;
    int32_t m_nGeocacheSymbol;
    int32_t m_nGeocacheFoundSymbol;
};

// The receiver selected in the application (not owned); null when none is selected.
CGPSReceiver* GetCurrentGPSReceiver();
// Returns the previous one. The application's SetGPSReceiver calls it.
CGPSReceiver* SetCurrentGPSReceiver(CGPSReceiver* pReceiver);
