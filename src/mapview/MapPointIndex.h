#pragma once
// A grid over the positions of the points one paint collected, so that a hit test on a
// million waypoints looks at the few near the pointer instead of walking them all. Its answers
// are exactly the walk's: the first object in the list's order whose symbol was drawn strictly
// inside the box, and the labelled objects in that order.
#include "afx/afxwin.h"
#include "objects/GeoObject.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

class CPointHitIndex
{
public:
    // Below this many objects the walk itself is quick enough.
    static constexpr INT_PTR kIndexFrom = 2048;

    // From a list collected earlier.
    template <class T>
    void Build(const CTypedPtrList<CPtrList, T*>& list, unsigned nGeneration)
    {
        BeginCollect();
        for (POSITION pos = list.GetTailPosition(); pos;)
            Collect(list.GetPrev(pos));
        EndCollect(list, nGeneration);
    }

    // Made while the paint collects the list, each object added at the list's head, so that
    // the objects are read while they are at hand rather than walked again on the first
    // hover; the list's order is thus the reverse of the collecting order. The drawn symbol
    // is read when asked; the drawn labels are those of now, until ForgetLabels.
    void BeginCollect()
    {
        Clear();
        m_symbols.clear();
        m_dSouth = m_dWest = HUGE_VAL;
        m_dNorth = m_dEast = -HUGE_VAL;
    }

    template <class T>
    void Collect(T* pObject)
    {
        const uint32_t nOrder = static_cast<uint32_t>(m_objects.size());
        m_objects.push_back(pObject);
        if (pObject->IsDrawn() & kDrawnLabel)
            m_labelled.push_back(pObject);
        const double dLat = pObject->GetLatitude(), dLon = pObject->GetLongitude();
        // A position that is not finite is strictly inside no box.
        if (std::isfinite(dLat) && std::isfinite(dLon)) {
            m_symbols.push_back(Entry{dLat, dLon, nOrder});
            m_dSouth = std::min(m_dSouth, dLat);
            m_dNorth = std::max(m_dNorth, dLat);
            m_dWest = std::min(m_dWest, dLon);
            m_dEast = std::max(m_dEast, dLon);
        }
    }

    // The list must hold just what was collected, the last collected at its head.
    template <class T>
    void EndCollect(const CTypedPtrList<CPtrList, T*>& list, unsigned nGeneration)
    {
        const size_t n = m_objects.size();
        if (static_cast<size_t>(list.GetCount()) != n || (n && list.GetHead() != m_objects.back())) {
            Clear();
            return;
        }
        Place(m_symbols);
        m_nGeneration = nGeneration;
        m_nCount = list.GetCount();
        m_bLabelsKnown = true;
        m_bBuilt = true;
    }

    bool IsCurrent(INT_PTR nCount, unsigned nGeneration) const
    {
        return m_bBuilt && m_nGeneration == nGeneration && m_nCount == nCount;
    }

    // The paint is drawing the labels anew; they are read again when next asked for.
    void ForgetLabels() { m_bLabelsKnown = false; }

    void Clear()
    {
        m_bBuilt = false;
        m_bLabelsKnown = false;
        m_objects.clear();
        m_labelled.clear();
        m_entries.clear();
        m_cellStart.clear();
        m_nColumns = m_nRows = 0;
    }

    // The first object in list order with its symbol strictly inside the box for which
    // accept(object) holds; null when there is none.
    template <class T, class Accept>
    T* FirstSymbolInside(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon, Accept accept) const
    {
        if (m_entries.empty() || !(dMinLat < dMaxLat) || !(dMinLon < dMaxLon))
            return nullptr;
        const int c0 = Column(dMinLon), c1 = Column(dMaxLon), r0 = Row(dMinLat), r1 = Row(dMaxLat);
        std::vector<uint32_t> found;
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const size_t nCell = static_cast<size_t>(r) * m_nColumns + c;
                for (uint32_t i = m_cellStart[nCell]; i < m_cellStart[nCell + 1]; ++i) {
                    const Entry& e = m_symbols[m_entries[i]];
                    if (dMinLat < e.dLat && e.dLat < dMaxLat && dMinLon < e.dLon && e.dLon < dMaxLon &&
                        (static_cast<T*>(m_objects[e.nOrder])->IsDrawn() & kDrawnSymbol))
                        found.push_back(e.nOrder);
                }
            }
        }
        // The list's first is the last collected.
        std::sort(found.begin(), found.end(), std::greater<uint32_t>());
        for (uint32_t nOrder : found) {
            T* pObject = static_cast<T*>(m_objects[nOrder]);
            if (accept(pObject))
                return pObject;
        }
        return nullptr;
    }

    // The objects whose label the paint drew, in list order.
    template <class T, class F>
    T* FirstLabelled(F test) const
    {
        if (!m_bLabelsKnown) {
            m_labelled.clear();
            for (void* p : m_objects)
                if (static_cast<T*>(p)->IsDrawn() & kDrawnLabel)
                    m_labelled.push_back(p);
            m_bLabelsKnown = true;
        }
        for (auto it = m_labelled.rbegin(); it != m_labelled.rend(); ++it)
            if (test(static_cast<T*>(*it)))
                return static_cast<T*>(*it);
        return nullptr;
    }

private:
    struct Entry
    {
        double dLat, dLon;
        uint32_t nOrder;
    };

    int Column(double dLon) const { return Cell(dLon, m_dWest, m_dPerColumn, m_nColumns); }
    int Row(double dLat) const { return Cell(dLat, m_dSouth, m_dPerRow, m_nRows); }
    // One expression for the entries and the box's edges keeps the cells monotonic, so every
    // point strictly inside the box lies in the cells between those of its edges.
    static int Cell(double v, double dOrigin, double dCellsPerUnit, int nCells)
    {
        const double f = (v - dOrigin) * dCellsPerUnit;
        if (!(f > 0.0))
            return 0;
        if (f >= nCells)
            return nCells - 1;
        return std::min(nCells - 1, static_cast<int>(f));
    }

    void Place(const std::vector<Entry>& symbols)
    {
        std::vector<uint32_t>& cells = m_cells;
        std::vector<uint32_t>& next = m_next;
        if (symbols.empty())
            return;
        // About eight points to a cell when they are spread evenly.
        const int nSide = std::clamp(static_cast<int>(std::sqrt(symbols.size() / 8.0)), 1, 1024);
        m_nColumns = m_nRows = nSide;
        m_dPerRow = m_dNorth > m_dSouth ? nSide / (m_dNorth - m_dSouth) : 1.0;
        m_dPerColumn = m_dEast > m_dWest ? nSide / (m_dEast - m_dWest) : 1.0;
        if (!std::isfinite(m_dPerRow))
            m_dPerRow = 1.0;
        if (!std::isfinite(m_dPerColumn))
            m_dPerColumn = 1.0;
        const size_t nCells = static_cast<size_t>(m_nColumns) * m_nRows;
        cells.resize(symbols.size());
        m_cellStart.assign(nCells + 1, 0);
        for (size_t i = 0; i < symbols.size(); ++i) {
            cells[i] = static_cast<uint32_t>(Row(symbols[i].dLat)) * m_nColumns + Column(symbols[i].dLon);
            ++m_cellStart[cells[i] + 1];
        }
        for (size_t c = 0; c < nCells; ++c)
            m_cellStart[c + 1] += m_cellStart[c];
        // The cells hold the positions' numbers only, so that this pass writes little.
        m_entries.resize(symbols.size());
        next.assign(m_cellStart.begin(), m_cellStart.end() - 1);
        for (size_t i = 0; i < symbols.size(); ++i)
            m_entries[next[cells[i]]++] = static_cast<uint32_t>(i);
    }

    bool m_bBuilt = false;
    mutable bool m_bLabelsKnown = false;
    unsigned m_nGeneration = 0;
    INT_PTR m_nCount = 0;
    std::vector<void*> m_objects;
    mutable std::vector<void*> m_labelled;
    std::vector<uint32_t> m_entries;
    std::vector<uint32_t> m_cellStart;
    std::vector<Entry> m_symbols;
    std::vector<uint32_t> m_cells, m_next;
    int m_nColumns = 0, m_nRows = 0;
    // The corners of the collected positions, and the cells to a degree.
    double m_dSouth = 0, m_dWest = 0, m_dNorth = 0, m_dEast = 0, m_dPerRow = 1, m_dPerColumn = 1;
};

// The latitude/longitude boxes of a route's legs, a run of them at a time, so that a hit test
// passes over the runs far from the pointer.
struct CLegRunBoxes
{
    static constexpr int kRun = 256;
    struct Box
    {
        double dMinLat, dMinLon, dMaxLat, dMaxLon;
    };
    int nLegs = -1;
    std::vector<Box> boxes;
};
