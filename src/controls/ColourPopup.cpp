// The colour button's drop-down: the grid of named colours, the default box and custom colours.
#include "controls/ColourPopup.h"

#include "afx/AfxCtrlColorDialog.h"
#include "controls/ColorButton.h"
#include "controls/PickerMessages.h"

#include <algorithm>
#include <vector>

// Shows the colour grid with its optional boxes, previews the cell under the mouse or keyboard,
// and reports the final choice to the owner. Create builds the window, lays it out, marks the
// starting colour and takes focus and capture. Mouse moves and arrow keys meet in MoveSelection,
// which updates m_current and m_colour; the ways to end meet in FinishSelection, which sends the
// result and destroys the window. Cells are numbered from 0 along the rows, while the boxes use
// negative codes, and painting and hit testing share the same rectangles. m_chosen marks the cell
// of the starting colour and stays put as m_current moves.
BEGIN_MESSAGE_MAP(CColourPopup, CWnd)
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_QUERYNEWPALETTE()
    ON_WM_PALETTECHANGED()
    ON_WM_KILLFOCUS()
    ON_WM_ACTIVATEAPP()
END_MESSAGE_MAP()

namespace {

struct NamedColour
{
    COLORREF colour;
    LPCTSTR name;
};

// The grid in its order; the names are shown as tool tips, so their spelling stays.
const NamedColour kColours[] = {
    {RGB(243, 243, 21), _T("Yellow Highlighter")},
    {RGB(13, 213, 252), _T("Blue Highlighter")},
    {RGB(255, 0, 153), _T("Magenta Highlighter")},
    {RGB(131, 245, 44), _T("Green Highlighter")},
    {RGB(255, 103, 0), _T("Orange Highlighter")},
    {RGB(255, 28, 69), _T("Neon Red")},
    {RGB(131, 222, 0), _T("Neon Green")},
    {RGB(252, 207, 0), _T("Neon Yellow")},
    {RGB(227, 59, 0), _T("Neon Orange")},
    {RGB(71, 45, 102), _T("Neon Purple")},
    {RGB(255, 197, 235), _T("Fuscia")},
    {RGB(25, 3, 181), _T("Navy Blue")},
    {RGB(193, 253, 51), _T("Green Apple")},
    {RGB(252, 90, 184), _T("Barbie Pink")},
    {RGB(252, 24, 13), _T("Berry Red")},
    {RGB(211, 248, 25), _T("Light Green")},
    {RGB(0, 0, 0), _T("DRG Black")},
    {RGB(255, 255, 255), _T("DRG White")},
    {RGB(0, 151, 164), _T("DRG Blue")},
    {RGB(203, 0, 23), _T("DRG Red")},
    {RGB(131, 66, 37), _T("DRG Brown")},
    {RGB(201, 234, 157), _T("DRG Green")},
    {RGB(137, 51, 128), _T("DRG Purple")},
    {RGB(255, 234, 0), _T("DRG Yellow")},
    {RGB(167, 226, 226), _T("DRG Light Blue")},
    {RGB(255, 184, 184), _T("DRG Light Red")},
    {RGB(218, 179, 214), _T("DRG Light Purple")},
    {RGB(209, 209, 209), _T("DRG Light Grey")},
    {RGB(207, 164, 142), _T("DRG Light Brown")},
    {RGB(0, 0, 0), _T("Black")},
    {RGB(165, 42, 0), _T("Brown")},
    {RGB(0, 64, 64), _T("Dark Olive Green")},
    {RGB(0, 85, 0), _T("Dark Green")},
    {RGB(0, 0, 94), _T("Dark Teal")},
    {RGB(0, 0, 139), _T("Dark blue")},
    {RGB(75, 0, 130), _T("Indigo")},
    {RGB(40, 40, 40), _T("Dark grey")},
    {RGB(139, 0, 0), _T("Dark red")},
    {RGB(255, 104, 32), _T("Orange")},
    {RGB(139, 139, 0), _T("Dark yellow")},
    {RGB(0, 147, 0), _T("Green")},
    {RGB(56, 142, 142), _T("Teal")},
    {RGB(0, 0, 255), _T("Blue")},
    {RGB(123, 123, 192), _T("Blue-grey")},
    {RGB(102, 102, 102), _T("Grey - 40")},
    {RGB(255, 0, 0), _T("Red")},
    {RGB(255, 173, 91), _T("Light orange")},
    {RGB(50, 205, 50), _T("Lime")},
    {RGB(60, 179, 113), _T("Sea green")},
    {RGB(127, 255, 212), _T("Aqua")},
    {RGB(125, 158, 192), _T("Light blue")},
    {RGB(128, 0, 128), _T("Violet")},
    {RGB(127, 127, 127), _T("Grey - 50")},
    {RGB(255, 192, 203), _T("Pink")},
    {RGB(255, 215, 0), _T("Gold")},
    {RGB(255, 255, 0), _T("Yellow")},
    {RGB(0, 255, 0), _T("Bright green")},
    {RGB(64, 224, 208), _T("Turquoise")},
    {RGB(192, 255, 255), _T("Skyblue")},
    {RGB(72, 0, 72), _T("Plum")},
    {RGB(192, 192, 192), _T("Light grey")},
    {RGB(255, 228, 225), _T("Rose")},
    {RGB(210, 180, 140), _T("Tan")},
    {RGB(255, 255, 224), _T("Light yellow")},
    {RGB(152, 251, 152), _T("Pale green ")},
    {RGB(175, 238, 238), _T("Pale turquoise")},
    {RGB(104, 131, 139), _T("Pale blue")},
    {RGB(230, 230, 250), _T("Lavender")},
    {RGB(255, 255, 255), _T("White")},
};
constexpr int kColourCount = static_cast<int>(sizeof(kColours) / sizeof(kColours[0]));
// Upper limit applied by GetColourCount; the 69 entries above stay below it.
constexpr int kMostColours = 100;
constexpr int kGridColumns = 8;

} // namespace

int CColourPopup::GetColourCount()
{
    return std::min(kColourCount, kMostColours);
}

// No range check: the index must lie between 0 and GetColourCount() - 1.
COLORREF CColourPopup::ColourAt(int nIndex)
{
    return kColours[nIndex].colour;
}

LPCTSTR CColourPopup::ColourNameAt(int nIndex)
{
    return kColours[nIndex].name;
}

CColourPopup::CColourPopup()
{
    InitDefaults();
}

// Creates the window at once. A constructor cannot return Create's result, so the caller has to
// test for a window handle. The object must come from new, because it deletes itself once its
// window is destroyed. A null text becomes an empty string, which means that the box is left out.
CColourPopup::CColourPopup(CPoint ptTopLeft, COLORREF colour, CWnd* pOwner, LPCTSTR lpszDefaultText,
                           LPCTSTR lpszCustomText)
{
    InitDefaults();
    m_initialColour = m_colour = colour;
    m_owner = pOwner;
    m_defaultText = lpszDefaultText ? lpszDefaultText : _T("");
    m_customText = lpszCustomText ? lpszCustomText : _T("");
    Create(ptTopLeft, colour, pOwner, lpszDefaultText, lpszCustomText);
}

CColourPopup::~CColourPopup()
{
    m_font.DeleteObject();
    m_palette.DeleteObject();
}

void CColourPopup::PostNcDestroy()
{
    // After this the object is gone, so code that has called DestroyWindow must not touch members.
    // While the flag is unset the object still belongs to whoever created it.
    if (m_selfDelete)
        delete this;
}

void CColourPopup::InitDefaults()
{
    m_count = GetColourCount();
    m_columns = m_rows = 0;
    m_boxSize = ::GetSystemMetrics(SM_CYMENUSIZE);
    m_margin = ::GetSystemMetrics(SM_CXEDGE);
    m_current = m_chosen = CELL_NONE;
    m_owner = nullptr;
    m_initialColour = m_colour = 0;
    m_dialogOpen = FALSE;
    // PaintColourCell insets the swatch by m_margin + 1 on each side, and this keeps at least 5
    // pixels of it. With a margin of 2, a box size below 11 is raised to 11, and 11 - 4 - 2 = 5.
    if (m_boxSize - 2 * m_margin - 2 < 5)
        m_boxSize = 2 * m_margin + 7;

    // The desktop's message font is the dialog font here.
    LOGFONT lf{};
    if (::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf))
        m_font.CreateFontIndirect(&lf);

    // LOGPALETTE already contains one entry, so the buffer has room for one more than is used.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + m_count * sizeof(PALETTEENTRY));
    auto* pPalette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    // The version value that Windows expects in a logical palette.
    pPalette->palVersion = 0x300;
    pPalette->palNumEntries = static_cast<WORD>(m_count);
    for (int i = 0; i < m_count; ++i) {
        pPalette->palPalEntry[i].peRed = GetRValue(kColours[i].colour);
        pPalette->palPalEntry[i].peGreen = GetGValue(kColours[i].colour);
        pPalette->palPalEntry[i].peBlue = GetBValue(kColours[i].colour);
        pPalette->palPalEntry[i].peFlags = 0;
    }
    m_palette.CreatePalette(pPalette);
}

// Returns FALSE if there is no window, leaving the object to the caller. After success the
// window's end deletes the object.
BOOL CColourPopup::Create(CPoint ptTopLeft, COLORREF colour, CWnd* pOwner, LPCTSTR lpszDefaultText,
                          LPCTSTR lpszCustomText)
{
    m_owner = pOwner;
    m_initialColour = m_colour = colour;
    // A system colour serves as a class background brush when passed as its index plus one.
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC | CS_HREDRAW | CS_VREDRAW, nullptr,
                                            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
    // The 100 by 100 size is provisional; LayoutWindow replaces it. The window is visible from the
    // start, so a paint can arrive while m_columns is still 0.
    if (!CreateEx(0, lpszClass, _T(""), WS_POPUP | WS_VISIBLE, ptTopLeft.x, ptTopLeft.y, 100, 100,
                  pOwner ? pOwner->GetSafeHwnd() : nullptr, nullptr))
        return FALSE;
    m_selfDelete = true;
    if (lpszCustomText)
        m_customText = lpszCustomText;
    if (lpszDefaultText)
        m_defaultText = lpszDefaultText;
    // Comes before the tool tips, because CellRect needs the column count and the default box's
    // height.
    LayoutWindow();
    AddColourTips();
    SelectCellForColour(colour);
    SetFocus();
    // Capture brings in mouse messages from outside the window too, which is how a button release
    // elsewhere can cancel the popup.
    SetCapture();
    return TRUE;
}

// Sizes the window from the top down: default box, grid, custom box. Rectangles of the boxes are
// in client coordinates, while m_windowRect is in screen coordinates.
void CColourPopup::LayoutWindow()
{
    CSize text(0, 0);
    if (HasDefault() || HasCustom()) {
        CClientDC dc(this);
        CFont* pOldFont = dc.SelectObject(&m_font);
        if (HasCustom())
            text = dc.GetTextExtent(m_customText);
        if (HasDefault()) {
            const CSize size = dc.GetTextExtent(m_defaultText);
            // Both boxes share the larger width and height, so they come out equally sized.
            text.cx = std::max(text.cx, size.cx);
            text.cy = std::max(text.cy, size.cy);
        }
        dc.SelectObject(pOldFont);
        // Padding for the text and its frame: with a margin of 2, a text 13 pixels high gives 13 +
        // 4 + 6 = 23.
        text.cx += 2 * m_margin;
        text.cy += 2 * m_margin;
        text.cy += 2 * m_margin + 2;
    }

    m_columns = kGridColumns;
    // Rounds up for a partly filled last row: 69 colours in 8 columns make 8 full rows and one of
    // 5, so 9.
    m_rows = m_count / kGridColumns + (m_count % kGridColumns ? 1 : 0);

    GetWindowRect(&m_windowRect);
    // With boxes of 20 and a margin of 2 the grid needs 8 * 20 + 4 = 164 by 9 * 20 + 4 = 184
    // pixels.
    m_windowRect.right = m_windowRect.left + m_columns * m_boxSize + 2 * m_margin;
    m_windowRect.bottom = m_windowRect.top + m_rows * m_boxSize + 2 * m_margin;

    if (HasDefault()) {
        if (m_windowRect.Width() < text.cx)
            m_windowRect.right = m_windowRect.left + text.cx;
        // From here text.cx is the box width, stretched to the window less its margins, and no
        // longer the measured text.
        text.cx = m_windowRect.Width() - 2 * m_margin;
        m_defaultRect.SetRect(m_margin, m_margin, m_margin + text.cx, text.cy + 2 * m_margin);
        // Continuing the example, the box runs from 2 to 23 + 4 = 27, so it is 25 high and the
        // window grows by 29 to 213. CellRect moves the grid down to match.
        m_windowRect.bottom += m_defaultRect.Height() + 2 * m_margin;
    }
    if (HasCustom()) {
        if (m_windowRect.Width() < text.cx)
            m_windowRect.right = m_windowRect.left + text.cx;
        text.cx = m_windowRect.Width() - 2 * m_margin;
        // The current height is the first free line below the grid. In the example the box runs
        // from 213 to 238, and the window ends up 242 high.
        m_customRect.SetRect(m_margin, m_windowRect.Height(), m_margin + text.cx,
                             m_windowRect.Height() + m_margin + text.cy);
        m_windowRect.bottom += m_customRect.Height() + 2 * m_margin;
    }

    // Without an owner the popup's own rectangle takes the place of the owner's.
    CRect rcOwner = m_windowRect;
    if (m_owner)
        m_owner->GetWindowRect(&rcOwner);
    m_windowRect = FitPopupToScreen(m_windowRect, rcOwner);
    // m_windowRect now matches the window on screen; OnLButtonUp relies on that to tell inside
    // from outside.
    MoveWindow(&m_windowRect, TRUE);
}

void CColourPopup::AddColourTips()
{
    // The popup works without tool tips, so a failure here is not passed on.
    if (!m_toolTip.Create(this))
        return;
    for (int i = 0; i < m_count; ++i) {
        CRect rect;
        if (CellRect(i, &rect))
            m_toolTip.AddTool(this, ColourNameAt(i), &rect, 1);
    }
}

BOOL CColourPopup::PreTranslateMessage(MSG* pMsg)
{
    // A tool tip control sees just the mouse messages relayed to it.
    if (m_toolTip.GetSafeHwnd())
        m_toolTip.RelayEvent(pMsg);
    // Takes the capture back if it was lost, for instance through OnKillFocus; otherwise a click
    // outside would go unnoticed.
    if (GetCapture() != this)
        SetCapture();
    return CWnd::PreTranslateMessage(pMsg);
}

// Turns a row and column into a cell number. A box code in either argument selects that box if it
// exists, so the results of CellRow and CellColumn can be passed straight back in.
int CColourPopup::CellIndex(int nRow, int nColumn) const
{
    if ((nRow == CELL_CUSTOM || nColumn == CELL_CUSTOM) && HasCustom())
        return CELL_CUSTOM;
    if ((nRow == CELL_DEFAULT || nColumn == CELL_DEFAULT) && HasDefault())
        return CELL_DEFAULT;
    if (nRow < 0 || nColumn < 0 || nRow >= m_rows || nColumn >= m_columns)
        return CELL_NONE;
    // The last row is short: row 8, column 4 is cell 68, but column 5 would be 69 and yields
    // CELL_NONE.
    const int nCell = nRow * m_columns + nColumn;
    return nCell < m_count ? nCell : CELL_NONE;
}

// For a box the row is its own code, which lets OnKeyDown test nRow against CELL_DEFAULT and
// CELL_CUSTOM. Any other number outside the grid gives -1.
int CColourPopup::CellRow(int nCell) const
{
    if (nCell == CELL_CUSTOM && HasCustom())
        return CELL_CUSTOM;
    if (nCell == CELL_DEFAULT && HasDefault())
        return CELL_DEFAULT;
    // Before the layout there is no grid yet (a paint may come that early).
    if (nCell < 0 || nCell >= m_count || m_columns == 0)
        return -1;
    return nCell / m_columns;
}

int CColourPopup::CellColumn(int nCell) const
{
    if (nCell == CELL_CUSTOM && HasCustom())
        return CELL_CUSTOM;
    if (nCell == CELL_DEFAULT && HasDefault())
        return CELL_DEFAULT;
    if (nCell < 0 || nCell >= m_count || m_columns == 0)
        return -1;
    return nCell % m_columns;
}

// Gives the cell's client rectangle, or FALSE with pRect untouched for a number outside the grid
// or before the layout. A box code succeeds even if that box is absent, and the rectangle is then
// empty.
BOOL CColourPopup::CellRect(int nCell, RECT* pRect) const
{
    if (nCell == CELL_CUSTOM) {
        *pRect = m_customRect;
        return TRUE;
    }
    if (nCell == CELL_DEFAULT) {
        *pRect = m_defaultRect;
        return TRUE;
    }
    if (nCell < 0 || nCell >= m_count || m_columns == 0)
        return FALSE;
    // With boxes of 20 and a margin of 2, cell 10 is row 1, column 2, so left is 42 and top is 22.
    // A default box 25 high adds 27, making top 49.
    const int left = CellColumn(nCell) * m_boxSize + m_margin;
    int top = CellRow(nCell) * m_boxSize + m_margin;
    if (HasDefault())
        top += m_margin + m_defaultRect.Height();
    ::SetRect(pRect, left, top, left + m_boxSize, top + m_boxSize);
    return TRUE;
}

// The cell under a point of the client area, judged by the same rectangles that are painted.
int CColourPopup::CellAtPoint(CPoint point) const
{
    if (HasCustom() && m_customRect.PtInRect(point))
        return CELL_CUSTOM;
    if (HasDefault() && m_defaultRect.PtInRect(point))
        return CELL_DEFAULT;
    // Reverses the offsets of CellRect, so that plain division gives row and column.
    const int x = point.x - m_margin;
    const int y = point.y - m_margin - (HasDefault() ? m_margin + m_defaultRect.Height() : 0);
    // Must come before the division: integer division rounds towards zero, so -1 / 20 would count
    // as row or column 0.
    if (x < 0 || y < 0)
        return CELL_NONE;
    return CellIndex(y / m_boxSize, x / m_boxSize);
}

// Sets m_chosen only. m_current stays CELL_NONE, so confirming before any move reports the
// starting colour.
void CColourPopup::SelectCellForColour(COLORREF colour)
{
    if (colour == AUTOMATIC_COLOR && HasDefault()) {
        m_chosen = CELL_DEFAULT;
        return;
    }
    for (int i = 0; i < m_count; ++i) {
        // The first match wins where the table repeats a colour: black marks cell 16, not 29.
        if (ColourAt(i) == colour) {
            m_chosen = i;
            return;
        }
    }
    // A colour outside the table is treated as a custom one if that box exists.
    m_chosen = HasCustom() ? CELL_CUSTOM : CELL_NONE;
}

void CColourPopup::OnMouseMove(UINT nFlags, CPoint point)
{
    const int nCell = CellAtPoint(point);
    // Gaps keep the last selection, and staying within one cell does not notify the owner again.
    if (nCell != CELL_NONE && nCell != m_current)
        MoveSelection(nCell);
    CWnd::OnMouseMove(nFlags, point);
}

void CColourPopup::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    // The message position is in screen coordinates, like m_windowRect. The GET_ macros keep the
    // sign, which matters on monitors left of or above the primary one.
    const DWORD dwPos = ::GetMessagePos();
    const CPoint ptScreen(GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos));
    // Has to be the last step, since it can delete this object. A release on a gap inside the
    // window accepts the cell that was selected last.
    FinishSelection(m_windowRect.PtInRect(ptScreen) ? PKM_SELENDOK : PKM_SELENDCANCEL);
}

void CColourPopup::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // With no current cell both values are -1, so Down and Right lead to pastEnd, Up and Left to
    // beforeStart.
    int nRow = CellRow(m_current);
    int nColumn = CellColumn(m_current);
    const int nFirst = 0;
    const int nLast = m_count - 1;
    // Picks the custom box for true or the default box for false, and nOtherwise if that box is
    // absent.
    auto boxOr = [this](bool bFirstCustom, int nOtherwise) {
        if (bFirstCustom ? HasCustom() : HasDefault())
            return bFirstCustom ? CELL_CUSTOM : CELL_DEFAULT;
        return nOtherwise;
    };
    // From the grid onto nothing: the custom box, else the default box, else cell 0.
    auto pastEnd = [&] { return HasCustom() ? CELL_CUSTOM : HasDefault() ? CELL_DEFAULT : nFirst; };
    // Before the start: the default box, else the custom box, else the last colour.
    auto beforeStart = [&] { return HasDefault() ? CELL_DEFAULT : HasCustom() ? CELL_CUSTOM : nLast; };
    int nCell = CELL_NONE;
    switch (nChar) {
    // Down from cell 60 reaches 68, but from cell 61 the short last row has nothing below, so
    // pastEnd decides.
    case VK_DOWN:
        if (nRow == CELL_DEFAULT)
            nCell = nFirst;
        else if (nRow == CELL_CUSTOM)
            nCell = boxOr(false, nFirst);
        else if ((nCell = CellIndex(nRow + 1, nColumn)) < 0)
            nCell = pastEnd();
        break;
    // Leaving the top row upwards goes through the default and custom boxes, where present, to the
    // last colour.
    case VK_UP:
        if (nRow == CELL_DEFAULT)
            nCell = boxOr(true, nLast);
        else if (nRow == CELL_CUSTOM)
            nCell = nLast;
        else if (nRow > 0)
            nCell = CellIndex(nRow - 1, nColumn);
        else
            nCell = beforeStart();
        break;
    // Wraps to the start of the next row: 7 leads to 8. After 68 there is no cell, so pastEnd
    // decides.
    case VK_RIGHT:
        if (nRow == CELL_DEFAULT)
            nCell = nFirst;
        else if (nRow == CELL_CUSTOM)
            nCell = boxOr(false, nFirst);
        else if ((nCell = nColumn < m_columns - 1 ? CellIndex(nRow, nColumn + 1) : CellIndex(nRow + 1, 0)) < 0)
            nCell = pastEnd();
        break;
    // Wraps to the end of the previous row: 8 leads to 7.
    case VK_LEFT:
        if (nRow == CELL_DEFAULT)
            nCell = boxOr(true, nLast);
        else if (nRow == CELL_CUSTOM)
            nCell = nLast;
        else if (nColumn > 0)
            nCell = CellIndex(nRow, nColumn - 1);
        else if (nRow > 0)
            nCell = CellIndex(nRow - 1, m_columns - 1);
        else
            nCell = beforeStart();
        break;
    case VK_ESCAPE:
        m_colour = m_initialColour;
        FinishSelection(PKM_SELENDCANCEL);
        // Leaves without calling the base class, because FinishSelection may have deleted the
        // object.
        return;
    case VK_RETURN:
    case VK_SPACE:
        FinishSelection(PKM_SELENDOK);
        return;
    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    MoveSelection(nCell);
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Skips erasing the background, since the cell painters fill it themselves; this avoids flicker.
// CELL_NONE has no rectangle and is ignored.
void CColourPopup::RepaintCell(int nCell)
{
    CRect rect;
    if (CellRect(nCell, &rect))
        InvalidateRect(&rect, FALSE);
}

// Makes nCell current, has the old and new cells repainted and sends the owner a preview. m_colour
// is kept up to date here for FinishSelection to report. The owner's handler runs before
// SendMessage returns.
void CColourPopup::MoveSelection(int nCell)
{
    if (nCell > m_count)
        nCell = CELL_CUSTOM;
    if ((m_current >= 0 && m_current < m_count) || m_current == CELL_CUSTOM || m_current == CELL_DEFAULT) {
        const int nOld = m_current;
        m_current = CELL_NONE;
        RepaintCell(nOld);
    }
    m_current = nCell;
    RepaintCell(nCell);
    if (!m_owner)
        return;
    if (nCell == CELL_CUSTOM) {
        // The custom colour is not known until the dialog closes, so the preview falls back to the
        // starting colour.
        m_owner->SendMessage(PKM_SELCHANGE, m_initialColour, 0);
    } else if (nCell == CELL_DEFAULT) {
        m_colour = AUTOMATIC_COLOR;
        m_owner->SendMessage(PKM_SELCHANGE, m_colour, 0);
    } else if (nCell >= 0 && nCell < m_count) {
        m_colour = ColourAt(nCell);
        m_owner->SendMessage(PKM_SELCHANGE, m_colour, 0);
    }
}

// Ends the popup with PKM_SELENDOK or PKM_SELENDCANCEL. Accepting on the custom box first asks the
// colour dialog, and cancelling that turns the whole result into a cancel. The object no longer
// exists afterwards, except when the call returned early because the dialog was open.
void CColourPopup::FinishSelection(UINT nMessage)
{
    // While the colour dialog is up its answer ends the selection, not a second end.
    if (m_dialogOpen)
        return;
    ::ReleaseCapture();
    if (nMessage != PKM_SELENDCANCEL && m_current == CELL_CUSTOM) {
        // Keeps OnActivateApp from destroying the dialog's parent if the user switches to another
        // program meanwhile.
        m_dialogOpen = TRUE;
        CColorDialog dialog(m_initialColour, CC_FULLOPEN | CC_ANYCOLOR, this);
        if (dialog.DoModal() == IDOK)
            m_colour = dialog.GetColor();
        else
            nMessage = PKM_SELENDCANCEL;
        m_dialogOpen = FALSE;
    }
    // On a cancel the owner gets the starting colour back and can undo the previews.
    if (nMessage == PKM_SELENDCANCEL)
        m_colour = m_initialColour;
    // Sent before the window is destroyed, while the members can still be read.
    if (m_owner)
        m_owner->SendMessage(nMessage, m_colour, 0);
    DestroyWindow();
}

// Gives up the capture but leaves the popup open; PreTranslateMessage can take the capture again.
void CColourPopup::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    ::ReleaseCapture();
}

void CColourPopup::OnActivateApp(BOOL bActive, DWORD dwThreadID)
{
    CWnd::OnActivateApp(bActive, dwThreadID);
    // Switching to another program counts as a cancel. Nothing may follow, as the object can be
    // gone.
    if (!bActive)
        FinishSelection(PKM_SELENDCANCEL);
}

BOOL CColourPopup::OnQueryNewPalette()
{
    Invalidate();
    return CWnd::OnQueryNewPalette();
}

void CColourPopup::OnPaletteChanged(CWnd* pFocusWnd)
{
    CWnd::OnPaletteChanged(pFocusWnd);
    // Skips changes this window caused itself; repainting for those would realize the palette
    // again.
    if (pFocusWnd != this)
        Invalidate();
}

void CColourPopup::OnPaint()
{
    CPaintDC dc(this);
    if (HasDefault())
        PaintCell(&dc, CELL_DEFAULT);
    for (int i = 0; i < m_count; ++i)
        PaintCell(&dc, i);
    if (HasCustom())
        PaintCell(&dc, CELL_CUSTOM);
    CRect client;
    GetClientRect(&client);
    // Drawn last so that no cell fill covers it. The window style has no border, so this edge is
    // the popup's frame.
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

void CColourPopup::PaintCell(CDC* pDC, int nCell)
{
    if (nCell >= 0 && nCell < m_count)
        PaintColourCell(pDC, nCell);
    else if ((nCell == CELL_DEFAULT && HasDefault()) || (nCell == CELL_CUSTOM && HasCustom()))
        PaintTextBox(pDC, nCell);
}

// The current cell looks raised and the starting one sunken; a cell that is both is drawn raised.
void CColourPopup::DrawCellEdges(CDC* pDC, CRect& rect, int nCell)
{
    if (nCell == m_current)
        pDC->DrawEdge(&rect, BDR_RAISEDINNER, BF_RECT);
    else if (nCell == m_chosen)
        pDC->DrawEdge(&rect, BDR_SUNKENOUTER, BF_RECT);
}

void CColourPopup::PaintColourCell(CDC* pDC, int nCell)
{
    CRect rect;
    if (!CellRect(nCell, &rect))
        return;
    CPalette* pOldPalette = nullptr;
    // Needed just on palette-based displays; elsewhere the brush colour is used directly.
    if (pDC->GetDeviceCaps(RASTERCAPS) & RC_PALETTE) {
        pOldPalette = pDC->SelectPalette(&m_palette, FALSE);
        pDC->RealizePalette();
    }
    const bool bChosenOnly = nCell == m_chosen && nCell != m_current;
    pDC->FillSolidRect(&rect, ::GetSysColor(bChosenOnly ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
    DrawCellEdges(pDC, rect, nCell);
    // Leaves room for the edge around the swatch: a box of 20 with a margin of 2 shows a 14 pixel
    // square.
    rect.DeflateRect(m_margin + 1, m_margin + 1);
    CBrush brush(ColourAt(nCell));
    CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->Rectangle(&rect);
    // Both must be out of the device context before their destructors run, as GDI does not delete
    // selected objects properly.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
    if (pOldPalette)
        pDC->SelectPalette(pOldPalette, FALSE);
}

void CColourPopup::PaintTextBox(CDC* pDC, int nCell)
{
    const bool bDefault = nCell == CELL_DEFAULT;
    CRect box = bDefault ? m_defaultRect : m_customRect;
    if (!bDefault) {
        // Draws a dark line and a light line as an etched separator from the grid. With a margin
        // of 2 and the box at 213, they lie at 213 and 214, and the face starts at 217. The strip
        // still belongs to m_customRect, so a click on it counts as the custom box.
        const int x = box.left + 2 * m_margin;
        const int nLength = box.Width() - 4 * m_margin;
        pDC->FillSolidRect(x, box.top, nLength, 1, ::GetSysColor(COLOR_BTNSHADOW));
        pDC->FillSolidRect(x, box.top + 1, nLength, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
        box.top += 2 * m_margin;
    }
    pDC->FillSolidRect(&box, ::GetSysColor(COLOR_BTNFACE));
    CRect face = box;
    face.DeflateRect(1, 1);
    const bool bChosenOnly = nCell == m_chosen && nCell != m_current;
    pDC->FillSolidRect(&face, ::GetSysColor(bChosenOnly ? COLOR_3DLIGHT : COLOR_BTNFACE));
    if (bDefault) {
        CRect inner = face;
        inner.DeflateRect(2 * m_margin, 2 * m_margin);
        CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        CPen* pOldPen = pDC->SelectObject(&pen);
        // A hollow brush draws only the outline and keeps the face colour filled in above.
        CGdiObject* pOldBrush = pDC->SelectStockObject(HOLLOW_BRUSH);
        pDC->Rectangle(&inner);
        pDC->SelectObject(pOldPen);
        pDC->SelectObject(pOldBrush);
    }
    DrawCellEdges(pDC, face, nCell);
    CFont* pOldFont = pDC->SelectObject(&m_font);
    // Keeps the text from painting its own background over the face.
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->DrawText(bDefault ? m_defaultText : m_customText, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(nOldMode);
    pDC->SelectObject(pOldFont);
}
