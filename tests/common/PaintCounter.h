#pragma once
// The paints of the widgets inside the document windows of a multiple-document frame.

#include "win/WinWindow.h"

#include <map>
#include <memory>
#include <vector>

// Counts, from its construction to its end, the paints of the widgets inside each document window
// (child frame) of a multiple-document frame.
class AfxTestChildPaints
{
public:
    AfxTestChildPaints();
    ~AfxTestChildPaints();
    AfxTestChildPaints(const AfxTestChildPaints&) = delete;
    AfxTestChildPaints& operator=(const AfxTestChildPaints&) = delete;
    // The paints of widgets inside any of them.
    int Count() const { return m_nPaints; }
    // The document windows painted, each once.
    std::vector<HWND> Painted() const;

private:
    class Filter;
    std::unique_ptr<Filter> m_pFilter;
    int m_nPaints = 0;
    std::map<HWND, int> m_byWindow;
};
