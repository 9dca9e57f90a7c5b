#pragma once
// What the tests of the pickers and small controls share: a parent window that records what
// its controls tell it, a control taken over from a plain dialog control (as data exchange
// does), and a memory DC to draw owner-drawn items into and read back.

#include "afx/afxwin.h"

#include <ostream>
#include <vector>

struct RecordedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class CRecordingParent : public CWnd
{
public:
    // A visible top-level window at (x, y) of the screen.
    BOOL Make(int x = 40, int y = 40, int cx = 300, int cy = 200);
    // The notification codes of WM_COMMAND from control nID, in order.
    std::vector<UINT> CommandCodes(UINT nID) const;
    // Messages of one kind, in order.
    std::vector<RecordedMessage> Messages(UINT message) const;
    void Clear() { m_messages.clear(); }

    std::vector<RecordedMessage> m_messages;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Only what the control's own reflected handlers leave to the dialog is recorded.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Makes a plain control of the class and takes it over with pControl.
BOOL TakeOver(CWnd& control, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, const CRect& rect, CWnd* pParent,
              UINT nID);

// A 32-bit memory DC over a bitmap of cx x cy pixels, filled with one colour.
class CCanvas
{
public:
    CCanvas(int cx, int cy, COLORREF fill = RGB(1, 2, 3));
    ~CCanvas();
    CDC dc;
    CBitmap bitmap;
    int width;
    int height;
    int Count(COLORREF cr, const CRect& area) const;
    int Count(COLORREF cr) const { return Count(cr, CRect(0, 0, width, height)); }
    // The bounds of the pixels of one colour (empty when there is none).
    CRect Bounds(COLORREF cr) const;

private:
    CBitmap* m_old;
};

// Rectangles print as their corners in failures.
void PrintTo(const CRect& rect, std::ostream* os);

// What a window shows now, painted for the copy.
void CaptureWindow(CWnd& wnd, CCanvas& canvas);
