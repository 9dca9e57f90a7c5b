#pragma once
// The resizable-window kit: controls anchored to their window by two points given in percent
// of the window's size change, a minimum size, a size grip, and the window rectangle saved
// in the profile under a name.

#include "afx/AfxGeometry.h"
#include "afx/AfxString.h"
#include "afx/AfxWnd.h"

#include <vector>

// (0, 0) is the top left corner of the client area, (100, 100) the bottom right.
typedef CSize ANCHOR;
inline const ANCHOR NOANCHOR(-1, -1);
inline const ANCHOR TOP_LEFT(0, 0);
inline const ANCHOR TOP_CENTER(50, 0);
inline const ANCHOR TOP_RIGHT(100, 0);
inline const ANCHOR MIDDLE_LEFT(0, 50);
inline const ANCHOR MIDDLE_CENTER(50, 50);
inline const ANCHOR MIDDLE_RIGHT(100, 50);
inline const ANCHOR BOTTOM_LEFT(0, 100);
inline const ANCHOR BOTTOM_CENTER(50, 100);
inline const ANCHOR BOTTOM_RIGHT(100, 100);

class CResizableLayout
{
public:
    CResizableLayout() = default;
    virtual ~CResizableLayout() = default;

    // Each corner keeps its distance to its anchor point as the window changes size; with
    // NOANCHOR as the second anchor the control moves with the first and keeps its size.
    void AddAnchor(HWND hWnd, ANCHOR anchorTopLeft, ANCHOR anchorBottomRight = NOANCHOR);
    void AddAnchor(UINT nID, ANCHOR anchorTopLeft, ANCHOR anchorBottomRight = NOANCHOR);
    BOOL RemoveAnchor(HWND hWnd);
    BOOL RemoveAnchor(UINT nID);
    void RemoveAllAnchors();
    // Moves every anchored control for the window's present client size.
    void ArrangeLayout() const;

    // Where a corner goes for a client size: the anchor's share of the size plus the margin
    // the corner had to that point when it was anchored.
    static CRect AnchoredRect(const CRect& rcAtAnchor, const CSize& sizeAtAnchor, const CSize& sizeNow,
                              ANCHOR anchorTopLeft, ANCHOR anchorBottomRight);

protected:
    virtual CWnd* GetResizableWnd() const = 0;
    // The size the anchors divide and where its top left corner lies in the client area: the
    // client area itself, unless the window scrolls a larger layout (a form view).
    virtual CSize GetLayoutSize() const;
    virtual CPoint GetLayoutOrigin() const { return CPoint(0, 0); }

private:
    struct Layout
    {
        HWND hWnd;
        ANCHOR topLeft;
        ANCHOR bottomRight;
        CRect rcAtAnchor;
        CSize sizeAtAnchor;
    };
    std::vector<Layout> m_layouts;
};

class CResizableMinMax
{
public:
    CResizableMinMax() = default;
    virtual ~CResizableMinMax() = default;

    // Window sizes (not client sizes), as the window manager tracks them.
    void SetMinTrackSize(const CSize& size);
    void SetMaxTrackSize(const CSize& size);
    void ResetMinTrackSize();
    void ResetMaxTrackSize();
    CSize GetMinTrackSize() const { return m_minTrackSize; }

protected:
    virtual CWnd* GetResizableWnd() const = 0;
    // Limits the window's size; a window that scrolls below its minimum limits its layout instead.
    virtual void ApplyMinMax() const;

private:
    CSize m_minTrackSize;
    CSize m_maxTrackSize;
};

class CResizableGrip
{
public:
    CResizableGrip() = default;
    virtual ~CResizableGrip() = default;

    void ShowSizeGrip(BOOL bShow = TRUE);
    BOOL IsSizeGripVisible() const;
    // Puts a grip that is no dialog's own back into the corner after a size change.
    void UpdateSizeGrip();

protected:
    virtual CWnd* GetResizableWnd() const = 0;
};

// The profile entry "WindowPlacement" in the section pszName holds the normal rectangle, the
// show command, the flags and the maximised position as eight numbers.
class CResizableState
{
public:
    CResizableState() = default;
    virtual ~CResizableState() = default;

    BOOL SaveWindowRect(LPCTSTR pszName, BOOL bRectOnly);
    BOOL LoadWindowRect(LPCTSTR pszName, BOOL bRectOnly);

protected:
    virtual CWnd* GetResizableWnd() const = 0;
    // A rectangle restored while the window was hidden is checked again once it shows,
    // when the frame around it is known.
    void FinishRestore();

private:
    void PlaceFrame(const CRect& rc);
    CRect m_rcPendingRestore;
};
