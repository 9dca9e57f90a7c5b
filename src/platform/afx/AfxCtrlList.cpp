// The report-view list control and its header.
#include "afx/AfxCtrlList.h"

#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxCtrlTab.h"
#include "afx/AfxDC.h"
#include "afx/AfxGdiPrivate.h"
#include "afx/AfxImageList.h"
#include "afx/AfxImageListPrivate.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <atomic>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Gives the Win32 report list its behaviour on top of a Qt item view. A message sent by a
// CListCtrl or CHeaderCtrl member reaches AfxMoreControlWindowProc, which hands it to ListProc or
// HeaderProc, and these change the ListView and its ListModel. What the user does travels the
// other way, from Qt signals and event filters through Notify to the parent. In a paint the list's
// own custom-draw stage must come first, because its answer in m_listStage decides whether
// ListDelegate asks for row and cell stages and whether paintEvent draws through a picture.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)

namespace {

// The rows a selection covers, from its ranges with overlapping and adjacent ones merged:
// listing every selected row of a long list costs far more than the idle pass may take.
int CountSelectedRows(const QItemSelection& selection)
{
    std::vector<std::pair<int, int>> spans;
    spans.reserve(static_cast<size_t>(selection.size()));
    for (const QItemSelectionRange& range : selection)
        if (range.isValid())
            spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    int count = 0;
    // The last row counted so far; -1 lets a span that starts at row 0 count in full.
    int end = -1;
    for (const auto& [top, bottom] : spans) {
        // A span inside what was already counted, such as 3-5 after 2-8, adds nothing and must not
        // pull end backwards.
        if (bottom <= end)
            continue;
        // Counts the part of the span past end. Spans 2-5, 4-8 and 9-9 add 5-2+1=4, then 8-6+1=3,
        // then 9-9+1=1, which makes 8 for rows 2 to 9.
        count += bottom - std::max(top, end + 1) + 1;
        end = bottom;
    }
    return count;
}

// Characters in a text buffer, the closing null included. Text() offers a buffer of this size to
// the parent, and GetItemText reads a cell through one.
constexpr int kTextBuffer = 1024;

// A flat view of rows of one height under a header. A row's place is its number times the row
// height, so a change of the row count costs nothing per row: the rows are asked for only when
// they are painted or measured.
class RowView : public QAbstractItemView
{
public:
    explicit RowView(QWidget* parent) : QAbstractItemView(parent), m_header(new QHeaderView(Qt::Horizontal, this))
    {
        m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Both bars count pixels: updateGeometries sets their ranges in pixels, and RowTop
        // subtracts the vertical bar's value as it stands.
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // A changed column width, order or count changes the header's length or where the cells
        // lie, so the bars' ranges are set again and the rows repainted.
        connect(m_header, &QHeaderView::sectionResized, this, &RowView::Relayout);
        connect(m_header, &QHeaderView::sectionMoved, this, &RowView::Relayout);
        connect(m_header, &QHeaderView::sectionCountChanged, this, &RowView::Relayout);
        connect(m_header, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
        // Before the parent hears of the double click, so that it finds the fitted width.
        connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int section) {
            // sizeHintForColumn measures the rows on screen alone, so the fitted width depends on
            // where the list is scrolled to. With no rows shown it gives 0 and the heading
            // decides.
            const int heading = m_header->isHidden() ? 0 : m_header->sectionSizeHint(section);
            m_header->resizeSection(section, std::max(sizeHintForColumn(section), heading));
        });
        // The row height includes the image size, so the cached height is dropped when that size
        // changes.
        connect(this, &QAbstractItemView::iconSizeChanged, this, [this] { ForgetRowHeight(); });
    }

    QHeaderView* header() const { return m_header; }

    // Holds the layout through a change of several steps (a column inserted, then sized), each
    // of which would measure every heading again for the header's height; it follows once, at
    // the end.
    class LayoutHold
    {
    public:
        // Holds may nest, as when a column is inserted while WM_SETREDRAW keeps the list's redraw
        // off: the count rises with each of them.
        explicit LayoutHold(RowView* view) : m_view(view) { ++m_view->m_layoutHeld; }
        ~LayoutHold()
        {
            // The release of the last hold lays the view out, and only if updateGeometries was
            // called meanwhile. The view must outlive its holds, since this calls into it.
            if (--m_view->m_layoutHeld == 0 && m_view->m_layoutWaits) {
                m_view->m_layoutWaits = false;
                m_view->updateGeometries();
            }
        }
        // A copy would lower the count a second time and end another holder's hold early.
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        RowView* m_view;
    };

    void setAllColumnsShowFocus(bool bAll)
    {
        m_allColumnsShowFocus = bAll;
        viewport()->update();
    }

    void setModel(QAbstractItemModel* model) override
    {
        // The base view and the header are given the model before the connections below are made.
        // Qt calls slots in the order they were connected, so the header already knows of a new
        // column when the view lays itself out for it.
        QAbstractItemView::setModel(model);
        m_header->setModel(model);
        ForgetRowHeight();
        connect(model, &QAbstractItemModel::rowsInserted, this, &RowView::Relayout);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RowView::Relayout);
        connect(model, &QAbstractItemModel::modelReset, this, &RowView::Relayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, &RowView::Relayout);
        connect(model, &QAbstractItemModel::columnsInserted, this, [this] { ForgetRowHeight(); });
        connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { ForgetRowHeight(); });
    }

    int RowCount() const { return model() ? model()->rowCount(rootIndex()) : 0; }

    // One row's height, from the font and the row image size alone, as every row has it.
    int RowHeight() const
    {
        // Zero marks a height not measured yet. ForgetRowHeight sets it when the font, style,
        // image size or columns change.
        if (m_rowHeight <= 0) {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            // A sample with a wide capital and a descender stands for all texts, so no row's own
            // text is asked for.
            option.text = QStringLiteral("Wg");
            option.features |= QStyleOptionViewItem::HasDisplay;
            if (iconSize().isValid() && !iconSize().isEmpty()) {
                option.features |= QStyleOptionViewItem::HasDecoration;
                option.decorationSize = iconSize();
            }
            // The height is at least 1 because RowAtY, moveCursor and CountPerPage divide by it.
            m_rowHeight =
                std::max(1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
        }
        return m_rowHeight;
    }

    int RowTop(int row) const
    {
        // Worked out in 64 bits, since the row number times the height can pass the int range: 200
        // million rows of 20 pixels make 4,000,000,000. The clamp to half the int range leaves
        // room to add a height or an offset to the result. Row 100 at 20 pixels with the bar at
        // 1950 gives 50.
        const qint64 top = static_cast<qint64>(row) * RowHeight() - verticalOffset();
        return static_cast<int>(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2));
    }
    // The row at a height in the viewport, past the ends too.
    int RowAtY(int y) const
    {
        const qint64 content = static_cast<qint64>(y) + verticalOffset();
        // Division rounds towards zero, so -5 / 20 would give row 0; a point above the first row
        // must give -1 instead. A point below the last row gives a number past the end, which the
        // callers check or clamp.
        return static_cast<int>(content < 0 ? -1 : content / RowHeight());
    }
    int FirstRowShown() const { return std::max(0, RowAtY(0)); }
    // With no rows this is -1 while FirstRowShown is 0, so a loop from first to last does not run.
    int LastRowShown() const { return std::min(RowCount() - 1, RowAtY(viewport()->height() - 1)); }

    QRect visualRect(const QModelIndex& index) const override
    {
        // A hidden column has no rectangle, nor has an index of another model.
        if (!index.isValid() || index.model() != model() || m_header->isSectionHidden(index.column()))
            return {};
        // The header's viewport position already has the horizontal scroll taken off, while RowTop
        // takes off the vertical one.
        return QRect(m_header->sectionViewportPosition(index.column()), RowTop(index.row()),
                     m_header->sectionSize(index.column()), RowHeight());
    }

    QModelIndex indexAt(const QPoint& point) const override
    {
        const int row = RowAtY(point.y());
        // The header gives -1 to the right of its last column, so a point there hits no row, even
        // at the height of one.
        const int column = m_header->logicalIndexAt(point.x());
        if (row < 0 || row >= RowCount() || column < 0)
            return {};
        return model()->index(row, column, rootIndex());
    }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override
    {
        if (!index.isValid() || index.model() != model())
            return;
        // The 64-bit height makes the product with the row number below 64-bit too.
        const qint64 height = RowHeight();
        const qint64 top = index.row() * height;
        const qint64 shown = viewport()->height();
        const qint64 now = verticalOffset();
        qint64 value = now;
        switch (hint) {
        case PositionAtTop:
            value = top;
            break;
        case PositionAtBottom:
            value = top + height - shown;
            break;
        case PositionAtCenter:
            // Puts half of the spare height above the row. For row 7 of 20 pixels in a viewport of
            // 100 this is 140 - 80/2 = 100.
            value = top - (shown - height) / 2;
            break;
        // Moves as little as possible, and not at all for a row already in full view. With rows of
        // 20 pixels, a viewport of 100 and the bar at 0, row 7 ends at 160, so the value becomes
        // 60 and the row is the last one shown.
        default:
            if (top < now)
                value = top;
            else if (top + height > now + shown)
                value = top + height - shown;
            break;
        }
        // Centring a row near the top gives a negative value, so it is clamped before the cast;
        // the bar then keeps it within its own range.
        verticalScrollBar()->setValue(static_cast<int>(std::clamp<qint64>(value, 0, INT_MAX)));
        const int left = m_header->sectionPosition(index.column());
        const int width = m_header->sectionSize(index.column());
        const int across = viewport()->width();
        const int offset = horizontalOffset();
        // A column wider than the viewport cannot fit, so its left edge is shown.
        if (left - offset < 0 || width > across)
            horizontalScrollBar()->setValue(left);
        else if (left - offset + width > across)
            horizontalScrollBar()->setValue(left - across + width);
    }

    int sizeHintForColumn(int column) const override
    {
        // -1 says that there is no such column. A column whose rows are all out of view gives 0.
        if (!model() || column < 0 || column >= model()->columnCount(rootIndex()))
            return -1;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        int width = 0;
        // Limited to the rows on screen: an owner-data list asks its parent for the text of each
        // row measured here.
        for (int row = FirstRowShown(), last = LastRowShown(); row <= last; ++row) {
            const QModelIndex index = model()->index(row, column, rootIndex());
            width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        return width;
    }

    // Paints the rows a region touches, their cells in the header's order.
    void DrawRows(QPainter* painter, const QRegion& region) const
    {
        const int rows = RowCount();
        // The region is cut to the viewport first, so the loop below covers no rows beyond the
        // ones on screen.
        const QRect area = region.boundingRect() & viewport()->rect();
        if (rows == 0 || area.isEmpty())
            return;
        const int first = std::max(0, RowAtY(area.top()));
        const int last = std::min(rows - 1, RowAtY(area.bottom()));
        QStyleOptionViewItem base;
        initViewItemOption(&base);
        // Without the active flag the style can paint the selection in its inactive colours while
        // another window is in use.
        if (!isActiveWindow())
            base.state &= ~QStyle::State_Active;
        const QModelIndex current = currentIndex();
        const bool focused = hasFocus() && current.isValid();
        const int sections = m_header->count();
        for (int row = first; row <= last; ++row) {
            int shown = 0;
            // Goes from left to right as shown, not by column number. ListDelegate relies on this
            // order: it sends the row's post-paint stage with the last visual column.
            for (int visual = 0; visual < sections; ++visual) {
                const int column = m_header->logicalIndex(visual);
                if (m_header->isSectionHidden(column))
                    continue;
                const QModelIndex index = model()->index(row, column, rootIndex());
                QStyleOptionViewItem option(base);
                option.rect = visualRect(index);
                // Cells outside the region are skipped before their text is asked for, which for
                // owner data saves a notification to the parent.
                if (!region.intersects(option.rect))
                    continue;
                // Tells the style which ends of the row this cell has, for styles that draw the
                // row's panel with shaped ends.
                option.viewItemPosition = sections == 1            ? QStyleOptionViewItem::OnlyOne
                                          : visual == 0            ? QStyleOptionViewItem::Beginning
                                          : visual == sections - 1 ? QStyleOptionViewItem::End
                                                                   : QStyleOptionViewItem::Middle;
                if (selectionModel() && selectionModel()->isSelected(index))
                    option.state |= QStyle::State_Selected;
                // The frame goes round the current cell alone here. When all columns show focus,
                // the row gets one frame after its cells instead.
                if (focused && !m_allColumnsShowFocus && index == current)
                    option.state |= QStyle::State_HasFocus;
                style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, painter, this);
                itemDelegateForIndex(index)->paint(painter, option, index);
                ++shown;
            }
            // Drawn after the loop over the cells, since a later cell would otherwise paint over
            // the frame. A row with no cell in the region gets none.
            if (shown && focused && m_allColumnsShowFocus && current.row() == row) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = RowArea(row);
                focus.state |= QStyle::State_HasFocus;
                // Some styles show a focus frame only after keyboard use, so the window's record
                // of that is passed on.
                if (window()->testAttribute(Qt::WA_KeyboardFocusChange))
                    focus.state |= QStyle::State_KeyboardFocusChange;
                // The style gets the colour the frame lies on, so that it can choose one that
                // stands out.
                focus.backgroundColor = palette().color(
                    selectionModel() && selectionModel()->isRowSelected(row, rootIndex()) ? QPalette::Highlight
                                                                                          : QPalette::Base);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        DrawRows(&painter, event->region());
    }

    void updateGeometries() override
    {
        // While a LayoutHold exists the request is only noted; the last hold's destructor carries
        // it out.
        if (m_layoutHeld > 0) {
            m_layoutWaits = true;
            return;
        }
        // The steps below resize the viewport and the header, and the header's geometriesChanged
        // signal leads straight back here. The flag ends that recursion.
        if (m_inGeometries)
            return;
        m_inGeometries = true;
        int headerHeight = 0;
        if (!m_header->isHidden())
            headerHeight =
                std::min(std::max(m_header->minimumHeight(), m_header->sizeHint().height()), m_header->maximumHeight());
        // The margin above the rows makes room for the header. It must be set before the
        // viewport's geometry is read on the next line, since it moves the viewport. A hidden
        // header takes no height.
        setViewportMargins(0, headerHeight, 0, 0);
        const QRect at = viewport()->geometry();
        m_header->setGeometry(at.left(), at.top() - headerHeight, at.width(), headerHeight);
        // This is a protected slot of the header, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(m_header, "updateGeometries");
        const qint64 content = static_cast<qint64>(RowCount()) * RowHeight();
        const int shown = viewport()->height();
        verticalScrollBar()->setSingleStep(RowHeight());
        verticalScrollBar()->setPageStep(std::max(1, shown));
        // The furthest scroll puts the last row at the bottom edge: 1000 rows of 20 pixels in a
        // viewport of 400 give a range of 0 to 19600. Rows that fit give 0. The 64-bit value is
        // clamped before the cast to int.
        verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qint64>(content - shown, 0, INT_MAX)));
        const int across = viewport()->width();
        horizontalScrollBar()->setSingleStep(std::max(1, across / 20));
        horizontalScrollBar()->setPageStep(std::max(1, across));
        horizontalScrollBar()->setRange(0, std::max(0, m_header->length() - across));
        m_inGeometries = false;
        QAbstractItemView::updateGeometries();
    }

    void scrollContentsBy(int dx, int dy) override
    {
        // The header moves first, because horizontalOffset reads the header's offset and the cells
        // are placed by the header too.
        m_header->setOffset(horizontalScrollBar()->value());
        QAbstractItemView::scrollContentsBy(dx, dy);
    }

    // Read from the header and not from the bar, so that headings and cells share one offset.
    int horizontalOffset() const override { return m_header->offset(); }
    int verticalOffset() const override { return verticalScrollBar()->value(); }
    bool isIndexHidden(const QModelIndex& index) const override { return m_header->isSectionHidden(index.column()); }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override
    {
        const int rows = RowCount();
        // An invalid index tells the base view that there is nowhere to go.
        if (rows == 0)
            return {};
        const QModelIndex current = currentIndex();
        const int column = current.isValid() ? current.column() : m_header->logicalIndex(0);
        // The first key press in a list without a current row goes to row 0, whichever key it was.
        // The column is the leftmost one, or 0 when the header has no section.
        if (!current.isValid())
            return model()->index(0, std::max(0, column), rootIndex());
        // Counts whole rows, and at least one, so that the page keys still move in a very low
        // viewport.
        const int page = std::max(1, viewport()->height() / RowHeight());
        int row = current.row();
        switch (action) {
        case MoveUp:
        case MovePrevious:
            --row;
            break;
        case MoveDown:
        case MoveNext:
            ++row;
            break;
        case MovePageUp:
            row -= page;
            break;
        case MovePageDown:
            row += page;
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = rows - 1;
            break;
        // Selection goes by rows, so the left and right keys scroll sideways and leave the current
        // cell as it is.
        case MoveLeft:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return current;
        case MoveRight:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return current;
        }
        // The clamp stops a move at the ends: with 10 rows and a page of 5, Page Down from row 8
        // asks for 13 and gets 9.
        return model()->index(std::clamp(row, 0, rows - 1), column, rootIndex());
    }

    // Whole rows, from the rows the rectangle's top and bottom are in (clamped to the list).
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override
    {
        const int rows = RowCount();
        const int columns = model() ? model()->columnCount(rootIndex()) : 0;
        if (!selectionModel() || rows == 0 || columns == 0)
            return;
        // A rectangle dragged upwards or to the left has its corners reversed, so it is put in
        // order first.
        const QRect normal = rect.normalized();
        const int top = std::max(0, RowAtY(normal.top()));
        const int bottom = std::min(rows - 1, RowAtY(normal.bottom()));
        // The rectangle lies wholly above or below the rows, as with a click at the height of row
        // 7 in a list of 3, where top is 7 and bottom is 2. This empties the selection if the
        // command asks to clear, and otherwise leaves it alone.
        if (top > bottom) {
            if (command & QItemSelectionModel::Clear)
                selectionModel()->clearSelection();
            return;
        }
        // The range runs from the first to the last column wherever the rectangle lies, since
        // isRowSelected, which ItemState uses, wants all the cells of a row.
        selectionModel()->select(
            QItemSelection(model()->index(top, 0, rootIndex()), model()->index(bottom, columns - 1, rootIndex())),
            command);
    }

    QRegion visualRegionForSelection(const QItemSelection& selection) const override
    {
        QRegion region;
        const int first = FirstRowShown();
        const int last = LastRowShown();
        for (const QItemSelectionRange& range : selection) {
            if (!range.isValid())
                continue;
            // Cut to the rows on screen, so that selecting a very long list needs no larger region
            // than the viewport.
            const int top = std::max(range.top(), first);
            const int bottom = std::min(range.bottom(), last);
            if (top <= bottom)
                region += QRect(0, RowTop(top), viewport()->width(), (bottom - top + 1) * RowHeight());
        }
        return region;
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
        // Repaints both rows in full, since the focus frame may run round a whole row and not just
        // the cell that changed. A focus change of the control does the same for the current row.
        for (const QModelIndex& index : {previous, current})
            if (index.isValid())
                viewport()->update(RowArea(index.row()));
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractItemView::focusInEvent(event);
        if (currentIndex().isValid())
            viewport()->update(RowArea(currentIndex().row()));
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractItemView::focusOutEvent(event);
        if (currentIndex().isValid())
            viewport()->update(RowArea(currentIndex().row()));
    }
    void changeEvent(QEvent* event) override
    {
        // Font and style both enter the measured row height, so the cached one is dropped before
        // the base handles the change.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            ForgetRowHeight();
        QAbstractItemView::changeEvent(event);
    }

private:
    void Relayout()
    {
        // The bars' ranges are brought up to date before the repaint, which reads the scroll
        // offsets.
        updateGeometries();
        viewport()->update();
    }
    QRect RowArea(int row) const
    {
        // Spans all the columns, including parts scrolled out of view, so its left edge is
        // negative once the list is scrolled sideways.
        return QRect(-horizontalOffset(), RowTop(row), std::max(m_header->length(), 1), RowHeight());
    }
    void ForgetRowHeight()
    {
        // The height is measured again at once by updateGeometries, or when a LayoutHold ends if
        // one is in force.
        m_rowHeight = 0;
        updateGeometries();
    }

    QHeaderView* m_header;
    bool m_allColumnsShowFocus = false;
    // True while updateGeometries runs, to stop it from entering itself.
    bool m_inGeometries = false;
    // The number of LayoutHold objects alive on this view.
    int m_layoutHeld = 0;
    // Set when a layout was asked for during a hold and is still owed.
    bool m_layoutWaits = false;
    // Mutable because RowHeight, a const method, fills it on first use. Zero means not measured.
    mutable int m_rowHeight = 0;
};

class ListView;

// The list's data in one of two forms. With owner data it knows just a row count and asks the
// parent for texts and images; otherwise it holds the rows itself. Code outside the class edits
// m_rows and m_columns directly and must wrap a change in the number of rows or columns in the
// matching begin and end calls, or the view and its selection go out of step.
class ListModel : public QAbstractTableModel
{
public:
    struct Column
    {
        QString heading;
        int fmt = LVCFMT_LEFT;
    };
    // One held row. texts and callback have the same length, which may be less than the number of
    // columns: a cell past their end reads as empty, and SetItemText makes both longer when it
    // needs to.
    struct Row
    {
        std::vector<QString> texts;
        // True where the text is asked of the parent at each use and not held in texts.
        std::vector<bool> callback;
        qulonglong data = 0;
        // -1 means that the row has no image.
        int image = -1;
    };

    ListModel(ListView* view, bool ownerData) : QAbstractTableModel(nullptr), m_view(view), m_ownerData(ownerData) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A row of a table has no children, so a valid parent has no rows.
        return parent.isValid() ? 0 : (m_ownerData ? m_count : static_cast<int>(m_rows.size()));
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // There is at least one column even before any was inserted, so that index(row, 0) is
        // valid and rows can exist. InsertColumn turns this placeholder into the first real
        // column.
        return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(m_columns.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override;
    // Every row may be dragged: the view starts the drag, and the parent runs it.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The placeholder column has no entry in m_columns and so no heading.
        if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_columns.size()))
            return {};
        if (role == Qt::DisplayRole)
            return m_columns[static_cast<size_t>(section)].heading;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alignment(section));
        return {};
    }

    Qt::Alignment Alignment(int column) const
    {
        // A column without an entry counts as 0 and falls through to left alignment. The mask
        // drops the format bits that have nothing to do with alignment.
        int fmt =
            column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].fmt : 0;
        switch (fmt & LVCFMT_JUSTIFYMASK) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
        }
    }

    // The text of a cell: held, or asked of the parent (owner data, LPSTR_TEXTCALLBACK).
    QString Text(int row, int column) const;
    int Image(int row) const;

    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::endResetModel;

    ListView* m_view;
    // Fixed when the control is created, from LVS_OWNERDATA.
    bool m_ownerData;
    // The row count with owner data; without it the size of m_rows counts.
    int m_count = 0;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    // The handle passed with LVM_SETIMAGELIST. Nothing in the model or the view frees it.
    HIMAGELIST m_smallImages = nullptr;
};

// The widget behind a CListCtrl. It turns Qt's selection, mouse, scroll and paint events into the
// list view's notifications, and keeps the colours, styles and custom-draw answers that ListProc
// and ListDelegate share.
class ListView : public RowView
{
public:
    ListView(QWidget* parent, DWORD style) : RowView(parent), m_style(style)
    {
        m_model = new ListModel(this, (style & LVS_OWNERDATA) != 0);
        // As a child of the view the model is deleted with it.
        m_model->setParent(this);
        setModel(m_model);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        header()->setStretchLastSection(false);
        // A column may be narrowed to nothing, as in the list view.
        header()->setMinimumSectionSize(0);
        header()->setSectionsMovable(false);
        // With LVS_NOSORTHEADER the headings take no clicks, so no LVN_COLUMNCLICK is sent.
        header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
        header()->setVisible(!(style & LVS_NOCOLUMNHEADER));
        // The filter sees the viewport's events before the view acts on them. That order matters
        // for the paint stage and for the pressed row.
        viewport()->installEventFilter(this);
        // Makes moves without a button reach the filter, which keeps m_hot by them.
        setMouseTracking(true);
        // Together with the drag flag from ListModel::flags, this makes the base view call
        // startDrag.
        setDragEnabled(true);
    }

    CWnd* Wnd() const { return CWnd::FromHandle(AfxHandleFromWidget(this)); }
    int ColumnHint(int column) const { return sizeHintForColumn(column); }

protected:
    // A drag of rows is the parent's to run (LVN_BEGINDRAG), not the view's own. It names the
    // row pressed and the point, whatever the parent's handlers of the press made current.
    void startDrag(Qt::DropActions) override
    {
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_BEGINDRAG;
        // The remembered row becomes invalid if it was removed since the press; the current row is
        // named then.
        const QModelIndex pressed = m_pressed.isValid() ? QModelIndex(m_pressed) : currentIndex();
        nm.iItem = pressed.isValid() ? pressed.row() : -1;
        nm.iSubItem = pressed.isValid() ? pressed.column() : 0;
        const QPoint client = m_pressPoint + ViewportOffset();
        nm.ptAction = POINT{client.x(), client.y()};
        // The press is used up, so that a later drag cannot name it again.
        m_pressed = QPersistentModelIndex();
        Notify(&nm.hdr);
    }

public:
    // The control's client coordinates include the header; the view's rows start below it.
    QPoint ViewportOffset() const { return viewport()->geometry().topLeft(); }

    QRect CellRect(int row, int column) const
    {
        // visualRect speaks in viewport coordinates, and the caller gets client coordinates. With
        // a header 24 pixels high, row 0 of an unscrolled list starts at y = 24.
        QRect rc = visualRect(m_model->index(row, column));
        return rc.translated(ViewportOffset());
    }
    QRect RowRect(int row) const
    {
        // Column 0 supplies the height and the vertical place; the width is that of all the
        // columns, shifted by the horizontal scroll.
        QRect first = visualRect(m_model->index(row, 0));
        return QRect(ViewportOffset().x() - horizontalOffset(), first.top() + ViewportOffset().y(),
                     std::max(header()->length(), 1), first.height());
    }

    LRESULT Notify(NMHDR* pHdr) const
    {
        // Without a CWnd for the widget nobody can be told, and the answer is 0.
        CWnd* pWnd = Wnd();
        return pWnd ? AfxSendNotify(pWnd, pHdr) : 0;
    }

    UINT ItemState(int row) const
    {
        UINT state = 0;
        // A row counts as selected when all of its cells are. The focus is Qt's current index,
        // which can be on a row that is not selected.
        if (selectionModel()->isRowSelected(row, QModelIndex()))
            state |= LVIS_SELECTED;
        if (currentIndex().isValid() && currentIndex().row() == row)
            state |= LVIS_FOCUSED;
        return state;
    }

    void SendItemChanged(int row, UINT oldState, UINT newState)
    {
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = row;
        nm.uChanged = LVIF_STATE;
        nm.uOldState = oldState;
        nm.uNewState = newState;
        // Row -1, which stands for all the items, has no data of its own, and neither has an
        // owner-data row; lParam stays 0 for them.
        if (!m_model->m_ownerData && row >= 0 && row < static_cast<int>(m_model->m_rows.size()))
            nm.lParam = static_cast<LPARAM>(m_model->m_rows[static_cast<size_t>(row)].data);
        Notify(&nm.hdr);
    }

    void WatchSelection()
    {
        // Connects to the selection model in place at this moment. setModel installs it, so this
        // must run after the model is set, as it does when MakeListView calls it on a finished
        // view.
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected, const QItemSelection& deselected) {
                    auto report = [this](const QItemSelection& sel, bool nowSelected) {
                        // A large range reaches the parent as one change of every item, as
                        // an owner-data list does.
                        if (CountSelectedRows(sel) > 256) {
                            SendItemChanged(-1, nowSelected ? 0 : LVIS_SELECTED, nowSelected ? LVIS_SELECTED : 0);
                            return;
                        }
                        std::vector<int> rows;
                        for (const QItemSelectionRange& range : sel)
                            for (int r = range.top(); r <= range.bottom(); ++r)
                                rows.push_back(r);
                        // A row may occur in more than one range, so the rows are sorted and made
                        // unique; the parent hears of a row once, in ascending order.
                        std::sort(rows.begin(), rows.end());
                        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
                        for (int r : rows) {
                            // The row already has its new state, and flipping the selected bit
                            // gives the old one. A focused row just selected has state 3 (focused
                            // 1, selected 2), so its old state is 1.
                            UINT state = ItemState(r);
                            SendItemChanged(r, state ^ LVIS_SELECTED, state);
                        }
                    };
                    // Rows that lost the selection are reported before the ones that gained it, so
                    // a parent that follows the messages ends on the new selection.
                    report(deselected, false);
                    report(selected, true);
                });
        connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& current, const QModelIndex& previous) {
                    if (previous.isValid()) {
                        // The current index has already moved when the signal arrives, so the
                        // state read here lacks the focus bit and the old state is the same with
                        // it added. For the new row below it is the other way round.
                        UINT state = ItemState(previous.row());
                        SendItemChanged(previous.row(), state | LVIS_FOCUSED, state);
                    }
                    if (current.isValid()) {
                        UINT state = ItemState(current.row());
                        SendItemChanged(current.row(), state & ~LVIS_FOCUSED, state);
                    }
                });
    }

    void keyboardSearch(const QString& search) override
    {
        // With held rows Qt's own search reads the texts from the model.
        if (!m_model->m_ownerData) {
            RowView::keyboardSearch(search);
            return;
        }
        // The parent finds rows it alone holds.
        std::u16string text(reinterpret_cast<const char16_t*>(search.utf16()), static_cast<size_t>(search.size()));
        NMLVFINDITEM find{};
        find.hdr.code = LVN_ODFINDITEM;
        // Starts after the focused row, so that repeating a key goes on to the next match.
        // LVFI_WRAP asks the parent to go on from the top.
        find.iStart = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
        find.lvfi.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
        find.lvfi.psz = text.c_str();
        int found = static_cast<int>(Notify(&find.hdr));
        // An answer outside the rows, such as -1 for no match, leaves the selection as it is.
        if (found >= 0 && found < m_model->rowCount()) {
            QModelIndex index = m_model->index(found, 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport()) {
            switch (event->type()) {
            case QEvent::Paint:
                // Runs before the view's paintEvent, so m_listStage and the empty m_rowStages
                // belong to this paint when the rows are drawn.
                BeginPaintCycle();
                break;
            case QEvent::MouseButtonPress: {
                auto* me = static_cast<QMouseEvent*>(event);
                if (me->button() == Qt::LeftButton) {
                    // Kept in viewport coordinates; startDrag adds the header's height.
                    m_pressPoint = me->position().toPoint();
                    m_pressed = QPersistentModelIndex(indexAt(m_pressPoint));
                }
                break;
            }
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                auto* me = static_cast<QMouseEvent*>(event);
                UINT code = 0;
                // A double click of a button other than the left reports NM_RDBLCLK. A release
                // reports the left and right buttons and stays silent for others.
                if (event->type() == QEvent::MouseButtonDblClick)
                    code = me->button() == Qt::LeftButton ? NM_DBLCLK : NM_RDBLCLK;
                else
                    code = me->button() == Qt::LeftButton ? NM_CLICK : me->button() == Qt::RightButton ? NM_RCLICK : 0;
                if (code)
                    SendActivate(code, me->position().toPoint());
                break;
            }
            case QEvent::MouseMove: {
                QModelIndex index = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
                // -1 when the mouse is over no row. StateOf turns the match into CDIS_HOT at the
                // next paint; nothing is repainted here.
                m_hot = index.isValid() ? index.row() : -1;
                break;
            }
            case QEvent::Leave:
                m_hot = -1;
                break;
            case QEvent::ToolTip:
                ShowCellTip(static_cast<QHelpEvent*>(event));
                // The event ends here, so Qt shows no tip of its own for the cell.
                return true;
            default:
                break;
            }
        }
        return RowView::eventFilter(watched, event);
    }

    void SendActivate(UINT code, QPoint viewportPos)
    {
        QModelIndex index = indexAt(viewportPos);
        NMITEMACTIVATE nm{};
        nm.hdr.code = code;
        // A click beside the rows is reported too, with item -1, so that a parent can tell it from
        // a click on a row.
        nm.iItem = index.isValid() ? index.row() : -1;
        nm.iSubItem = index.isValid() ? index.column() : 0;
        QPoint client = viewportPos + ViewportOffset();
        nm.ptAction = POINT{client.x(), client.y()};
        Notify(&nm.hdr);
    }

    // Custom draw: the list's stage once per paint, then each row and cell when asked for.
    void BeginPaintCycle()
    {
        ++m_paintSerial;
        // Drops the answers of the last paint, so that the parent is asked afresh about each row
        // drawn.
        m_rowStages.clear();
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        // No device context goes with this stage, so the parent can only answer.
        // CDRF_NOTIFYITEMDRAW in the answer makes the delegate send the row stages, and
        // CDRF_NOTIFYPOSTPAINT makes paintEvent draw through a picture.
        cd.nmcd.dwDrawStage = CDDS_PREPAINT;
        cd.nmcd.rc = RECT{0, 0, width(), height()};
        cd.clrText = CLR_DEFAULT;
        cd.clrTextBk = CLR_DEFAULT;
        m_listStage = static_cast<DWORD>(Notify(&cd.nmcd.hdr));
    }

    // The parent's answer to a row's pre-paint stage, kept until the next paint because the row's
    // cells are painted one by one and share it.
    struct RowStage
    {
        DWORD result = CDRF_DODEFAULT;
        COLORREF text = CLR_DEFAULT;
        COLORREF back = CLR_DEFAULT;
        UINT state = 0;
        // Empty unless the handler answered with CDRF_NEWFONT.
        std::optional<QFont> font;
    };

    DWORD m_style;
    ListModel* m_model;
    // While its redraw is off the list lays itself out once, when it is turned on again.
    std::optional<LayoutHold> m_redrawHold;
    DWORD m_exStyle = 0;
    // CLR_DEFAULT in these three colours means that none was set, and the palette's colour is
    // used.
    COLORREF m_textColor = CLR_DEFAULT;
    COLORREF m_textBkColor = CLR_DEFAULT;
    COLORREF m_bkColor = CLR_DEFAULT;
    int m_hot = -1;
    // The row and viewport point of the last left press, which a drag from it names.
    QPersistentModelIndex m_pressed;
    QPoint m_pressPoint;
    unsigned m_paintSerial = 0;
    DWORD m_listStage = CDRF_DODEFAULT;
    std::map<int, RowStage> m_rowStages;
    // Made by HeaderOf when the header is first asked for, and deleted when the view is destroyed.
    CWnd* m_pHeaderWnd = nullptr;
    // Remembered so that SetImageList and GetImageList can return it; the view does not own it.
    CImageList* m_pSmallImageList = nullptr;
    // The edit box of a label being edited, or null. m_labelItem is its row and means nothing
    // while this is null.
    CEdit* m_pLabelEdit = nullptr;
    int m_labelItem = -1;
    // Set while a scroll that Qt is making anyway is reported as WM_VSCROLL or WM_HSCROLL.
    bool m_bReportingScroll = false;

    ~ListView() override;
    void paintEvent(QPaintEvent* event) override;

    // The user's scrolling reaches the control's map before the rows move.
    void ReportScrolling()
    {
        auto report = [this](UINT message, QScrollBar* bar, int action) {
            // Stands for the other actions, such as the user dragging the slider.
            WPARAM code = SB_THUMBTRACK;
            switch (action) {
            // The vertical codes serve both bars, because SB_LINERIGHT and its kin have the same
            // values as SB_LINEDOWN and its kin.
            case QAbstractSlider::SliderSingleStepAdd:
                code = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                code = SB_LINEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = SB_TOP;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = SB_BOTTOM;
                break;
            default:
                break;
            }
            CWnd* pWnd = Wnd();
            // A scroll that the control's own handler causes while one is being reported is not
            // reported again.
            if (!pWnd || m_bReportingScroll)
                return;
            // ListProc sees this flag and leaves the bar alone, since Qt moves it after the
            // signal. Without it a message would trigger the action, the action would send the
            // message, and so on.
            m_bReportingScroll = true;
            // The signal comes with sliderPosition already at the new place and value still at the
            // old one, so the handler is told where the bar is going.
            pWnd->SendMessage(message, MAKEWPARAM(code, static_cast<WORD>(bar->sliderPosition())), 0);
            m_bReportingScroll = false;
        };
        connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this, report](int action) { report(WM_VSCROLL, verticalScrollBar(), action); });
        connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this, report](int action) { report(WM_HSCROLL, horizontalScrollBar(), action); });
    }

    // The tip of the cell under the mouse: the control names the tool (OnToolHitTest) and
    // gives its text (TTN_NEEDTEXTW). Tips are plain text.
    void ShowCellTip(QHelpEvent* event)
    {
        // The tool test is a member of CListCtrl, so a window of another class gets no tip.
        auto* pList = dynamic_cast<CListCtrl*>(Wnd());
        const QPoint client = event->pos() + ViewportOffset();
        TOOLINFO ti{};
        ti.cbSize = sizeof(ti);
        const INT_PTR id = pList ? pList->OnToolHitTest(CPoint(client.x(), client.y()), &ti) : -1;
        if (id == -1) {
            QToolTip::hideText();
            return;
        }
        NMTTDISPINFO info{};
        info.hdr.hwndFrom = pList->GetSafeHwnd();
        info.hdr.idFrom = static_cast<UINT_PTR>(id);
        info.hdr.code = TTN_NEEDTEXTW;
        // Sent to the control itself, so that its own message map supplies the text.
        pList->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
        CString text;
        // The handler may point lpszText at a text of its own; otherwise szText is read, once its
        // last character is set to null in case the handler filled it all.
        if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK)
            text = info.lpszText;
        else {
            info.szText[std::size(info.szText) - 1] = 0;
            text = info.szText;
        }
        if (text.IsEmpty()) {
            QToolTip::hideText();
            return;
        }
        // Qt hides the tip when the mouse leaves this rectangle, which is in the viewport's
        // coordinates like the widget passed with it.
        const QRect cell = visualRect(indexAt(event->pos()));
        // The conversion escapes markup characters, so a text such as <b> shows as it is written.
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(AfxToQString(text), Qt::WhiteSpaceNormal),
                           viewport(), cell);
    }
};

QString ListModel::Text(int row, int column) const
{
    if (!m_ownerData) {
        if (row < 0 || row >= static_cast<int>(m_rows.size()))
            return {};
        const Row& r = m_rows[static_cast<size_t>(row)];
        // A column past the end of callback holds no callback mark, and its text is empty.
        bool callback = column < static_cast<int>(r.callback.size()) && r.callback[static_cast<size_t>(column)];
        if (!callback)
            return column < static_cast<int>(r.texts.size()) ? r.texts[static_cast<size_t>(column)] : QString();
    }
    char16_t buffer[kTextBuffer] = {};
    NMLVDISPINFO di{};
    di.hdr.code = LVN_GETDISPINFO;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = row;
    di.item.iSubItem = column;
    // The parent may write into this buffer or replace the pointer; the code after Notify handles
    // both.
    di.item.pszText = buffer;
    di.item.cchTextMax = kTextBuffer;
    if (!m_ownerData)
        di.item.lParam = static_cast<LPARAM>(m_rows[static_cast<size_t>(row)].data);
    m_view->Notify(&di.hdr);
    // A handler may point pszText at a text of its own instead of filling the buffer.
    if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK)
        return {};
    if (di.item.pszText == buffer) {
        // Closes a text that filled the buffer without its null, before it is read as a
        // null-terminated string.
        buffer[kTextBuffer - 1] = 0;
        return QString::fromUtf16(buffer);
    }
    return QString::fromUtf16(di.item.pszText);
}

int ListModel::Image(int row) const
{
    if (!m_ownerData)
        return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)].image : -1;
    NMLVDISPINFO di{};
    di.hdr.code = LVN_GETDISPINFO;
    di.item.mask = LVIF_IMAGE;
    di.item.iItem = row;
    // Stays -1, meaning no image, if the parent does not answer.
    di.item.iImage = -1;
    m_view->Notify(&di.hdr);
    return di.item.iImage;
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Alignment(index.column()));
    case Qt::DecorationRole:
        // Images belong to column 0. For owner data this asks the parent, so it is done only when
        // there is an image list to draw from.
        if (index.column() == 0 && m_smallImages) {
            int image = Image(index.row());
            if (image >= 0)
                return AfxImageListIcon(m_smallImages, image);
        }
        return {};
    default:
        return {};
    }
}

// Set by a test to make Picture behave as if there were no memory for a larger picture.
std::atomic<bool> g_bFailPictures{false};

// The device context that custom-draw stages draw with, over one picture the control keeps
// (grown when a cell needs more). Each stage has the context as new: its state is saved
// before the stage and restored after it.
class StageSurface
{
public:
    StageSurface() = default;
    StageSurface(const StageSurface&) = delete;
    StageSurface& operator=(const StageSurface&) = delete;
    ~StageSurface()
    {
        // The context goes before the bitmap, which is still selected into it.
        DeleteDC(m_hDC);
        DeleteObject(reinterpret_cast<HGDIOBJ>(m_hBitmap));
    }

    // The picture with at least the given size (its part of that size is the stage's), or null
    // when there is not the memory for it: the stage is then left out of this paint.
    QImage* Picture(const QSize& size)
    {
        if (!m_hDC)
            m_hDC = CreateCompatibleDC(nullptr);
        // The picture grows and never shrinks: one of 200 by 20 asked for 100 by 40 becomes 200 by
        // 40. It can therefore be larger than the stage, and it still holds what the last stage
        // drew, so a caller must clip and fill it.
        if (size.width() > m_size.width() || size.height() > m_size.height()) {
            const QSize grown = m_size.expandedTo(size);
            // Qt gives a null picture when it cannot have the memory for one.
            const QImage image = g_bFailPictures.load() ? QImage() : QImage(grown, QImage::Format_RGB32);
            HBITMAP hBitmap = AfxBitmapFromImage(image);
            // The old picture and its size stay as they were, so a later request that fits can
            // still be met.
            if (!hBitmap || !m_hDC)
                return nullptr;
            m_size = grown;
            // The new bitmap is selected first, so that the old one is out of the context when it
            // is deleted.
            SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(hBitmap));
            DeleteObject(reinterpret_cast<HGDIOBJ>(m_hBitmap));
            m_hBitmap = hBitmap;
        }
        // The image belongs to the bitmap, so this pointer lasts until the picture next grows.
        return &Pixels();
    }

    // The pixels, with what the context drew in them.
    QImage& Pixels() const
    {
        // Looked up at each call, since growing replaces the bitmap. Picture must have succeeded
        // before, because the result is used without a test.
        return AfxGdiLookup(reinterpret_cast<HGDIOBJ>(m_hBitmap), AfxGdiObjectData::Kind::Bitmap)->image;
    }

    // Runs a stage on the picture's first size pixels, its corner at pictureAt in the
    // control's client coordinates.
    template <typename Stage>
    DWORD Run(const QSize& size, const QPoint& pictureAt, Stage stage)
    {
        CDC* pDC = CDC::FromHandle(m_hDC);
        const int saved = pDC->SaveDC();
        // Shifts the origin so that the handler can draw in client coordinates: with the picture
        // at (120, 40), a point drawn at (120, 40) lands on pixel (0, 0).
        pDC->SetViewportOrg(-pictureAt.x(), -pictureAt.y());
        // The picture may be larger than this stage, so drawing is cut to the stage's own part.
        pDC->IntersectClipRect(pictureAt.x(), pictureAt.y(), pictureAt.x() + size.width(),
                               pictureAt.y() + size.height());
        const DWORD result = stage(m_hDC);
        if (!pDC->RestoreDC(saved)) {
            // The stage took back more than it saved: the next one gets a context of its own.
            DeleteDC(m_hDC);
            m_hDC = CreateCompatibleDC(nullptr);
            // The bitmap with the drawing in it is kept; it just moves to the new context.
            SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hBitmap));
        }
        return result;
    }

private:
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    QSize m_size;
};

ListView::~ListView() = default;

// Made at the first paint that needs it. It is deleted by AfxReleaseIdleListPicture, or when the
// application object goes.
StageSurface* g_pSharedSurface = nullptr;
// True while a list is painting through a picture. A list painted meanwhile must not draw over the
// shared one, and the idle timer must not delete it.
bool g_bSharedSurfaceInUse = false;

// The lists' shared picture goes once no list has painted through it for a moment: the
// windows keep what they show.
void KeepSharedSurfaceAWhile()
{
    static QTimer* pTimer = nullptr;
    if (!pTimer) {
        pTimer = new QTimer(QCoreApplication::instance());
        pTimer->setSingleShot(true);
        pTimer->setInterval(2000);
        QObject::connect(pTimer, &QTimer::timeout, [] { AfxReleaseIdleListPicture(); });
        // The timer is a child of the application and goes with it. Clearing the pointer lets a
        // later application object get a timer of its own.
        QObject::connect(pTimer, &QObject::destroyed, [] { pTimer = nullptr; });
    }
    // Starting a running timer begins its time again, so the picture goes 2 seconds after the last
    // paint and not in the middle of a series.
    pTimer->start();
}

// With CDRF_NOTIFYPOSTPAINT the list's post-paint stage draws over the rows, so they are
// drawn into a picture first.
void ListView::paintEvent(QPaintEvent* event)
{
    // The answer was fetched for this same paint by BeginPaintCycle in the event filter.
    if (!(m_listStage & CDRF_NOTIFYPOSTPAINT)) {
        RowView::paintEvent(event);
        return;
    }
    // One picture serves every list: a picture per list would hold a screenful of pixels for
    // each window, shown or not. A list drawn while another one's stage runs gets its own.
    if (!g_pSharedSurface) {
        g_pSharedSurface = new StageSurface;
        // The static makes the registration happen once, although the picture may be deleted and
        // made again many times in a run. The routine deletes the picture while the application
        // object is being destroyed.
        static const bool bRegistered = [] {
            qAddPostRoutine([] {
                delete g_pSharedSurface;
                g_pSharedSurface = nullptr;
            });
            return true;
        }();
        static_cast<void>(bRegistered);
    }
    std::optional<StageSurface> own;
    StageSurface* pSurface = g_pSharedSurface;
    if (g_bSharedSurfaceInUse)
        pSurface = &own.emplace();
    else
        KeepSharedSurfaceAWhile();
    // Puts the former value back and does not simply clear the flag: when a list is painted inside
    // another one's stage, the flag must stay set for the outer paint.
    struct InUse
    {
        bool& bFlag;
        const bool bWas;
        explicit InUse(bool& b) : bFlag(b), bWas(b) { bFlag = true; }
        ~InUse() { bFlag = bWas; }
    } inUse(g_bSharedSurfaceInUse);
    // An empty viewport would ask for an empty picture, which Qt gives as a null image.
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    QImage* pCanvas = pSurface->Picture(size);
    // With no memory for the picture the rows still appear, drawn directly and without the
    // post-paint stage.
    if (!pCanvas) {
        RowView::paintEvent(event);
        return;
    }
    {
        // The block ends this painter before the device context draws in the same image.
        QPainter p(pCanvas);
        p.setClipRect(QRect(QPoint(0, 0), size));
        // Clears what an earlier paint left. The region's rows alone are drawn again, but the
        // viewport's painter at the end is clipped to that region too, so the blank rest does not
        // reach the screen.
        p.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
        DrawRows(&p, event->region());
    }
    NMLVCUSTOMDRAW cd{};
    cd.nmcd.hdr.code = NM_CUSTOMDRAW;
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    const QPoint at = ViewportOffset();
    // In client coordinates, so the top is below the header, matching the origin that Run sets up.
    cd.nmcd.rc = RECT{at.x(), at.y(), at.x() + size.width(), at.y() + size.height()};
    cd.clrText = CLR_DEFAULT;
    cd.clrTextBk = CLR_DEFAULT;
    pSurface->Run(size, at, [&](HDC hDC) {
        cd.nmcd.hdc = hDC;
        return static_cast<DWORD>(Notify(&cd.nmcd.hdr));
    });
    QPainter painter(viewport());
    // Copies the viewport's part of a picture that may be larger than it.
    painter.drawImage(QPoint(0, 0), pSurface->Pixels(), QRect(QPoint(0, 0), size));
}

// Draws one cell and sends the row's and the cell's custom-draw stages around it. A row's stage
// goes out with the first of its cells to be painted; its answer waits in the view's m_rowStages
// for the others. When a post-paint stage is wanted, the cell is put together in m_surface before
// it goes to the screen.
class ListDelegate : public QStyledItemDelegate
{
public:
    explicit ListDelegate(ListView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ListView* v = m_view;
        if (!(v->m_listStage & CDRF_NOTIFYITEMDRAW)) {
            // Passing true for selected leaves the selection as the view set it, and the default
            // colours fall back to the list's own.
            PaintDefault(painter, option, index, CLR_DEFAULT, CLR_DEFAULT, true, nullptr);
            return;
        }
        int row = index.row();
        auto it = v->m_rowStages.find(row);
        // The first cell of the row in this paint asks the parent. Later ones find the answer, so
        // the parent sees one pre-paint stage per row however many columns there are.
        if (it == v->m_rowStages.end()) {
            ListView::RowStage stage;
            NMLVCUSTOMDRAW cd = Record(CDDS_ITEMPREPAINT, row, 0, v->RowRect(row), StateOf(row));
            stage.result = Draw(painter, cd, QRect(), false, &stage.font);
            stage.text = cd.clrText;
            stage.back = cd.clrTextBk;
            // The handler may have changed the state. Taking CDIS_SELECTED away is how it gets a
            // selected row drawn in its own colours.
            stage.state = cd.nmcd.uItemState;
            it = v->m_rowStages.emplace(row, stage).first;
        }
        const ListView::RowStage& stage = it->second;
        // The handler drew the whole row itself, and Draw copied it to the screen when the stage
        // was sent.
        if (stage.result & CDRF_SKIPDEFAULT)
            return;
        COLORREF text = stage.text;
        COLORREF back = stage.back;
        bool selected = (stage.state & CDIS_SELECTED) != 0;
        std::optional<QFont> font = stage.font;
        DWORD cellResult = CDRF_DODEFAULT;
        QRect cellRect = option.rect.translated(v->ViewportOffset());
        if (stage.result & CDRF_NOTIFYSUBITEMDRAW) {
            // The cell starts from the row's answer: its state here and its colours on the next
            // lines. What the handler changes affects this cell and leaves the stored row alone.
            NMLVCUSTOMDRAW cd = Record(CDDS_ITEMPREPAINT | CDDS_SUBITEM, row, index.column(), cellRect, stage.state);
            cd.clrText = text;
            cd.clrTextBk = back;
            std::optional<QFont> cellFont;
            cellResult = Draw(painter, cd, option.rect, true, &cellFont);
            if (cellResult & CDRF_SKIPDEFAULT)
                return;
            text = cd.clrText;
            back = cd.clrTextBk;
            selected = (cd.nmcd.uItemState & CDIS_SELECTED) != 0;
            if (cellFont)
                font = cellFont;
        }
        // Judged by the place shown and not by the column number, as the cells are painted in
        // visual order and the columns can be dragged.
        bool lastColumn = v->header()->visualIndex(index.column()) == v->m_model->columnCount() - 1;
        bool cellAfter = (cellResult & CDRF_NOTIFYPOSTPAINT) != 0;
        bool rowAfter = (stage.result & CDRF_NOTIFYPOSTPAINT) && lastColumn;
        if (!cellAfter && !rowAfter) {
            PaintDefault(painter, option, index, text, back, selected, font ? &*font : nullptr);
            return;
        }
        // The post-paint stages draw over what the list drew, so the cell is drawn into a
        // picture first. The row's stage comes with its last cell.
        const QSize size(std::max(1, option.rect.width()), std::max(1, option.rect.height()));
        QImage* pCanvas = m_surface.Picture(size);
        // Without a picture the cell is still drawn, and its post-paint stages are left out.
        if (!pCanvas) {
            PaintDefault(painter, option, index, text, back, selected, font ? &*font : nullptr);
            return;
        }
        {
            QPainter p(pCanvas);
            p.setClipRect(QRect(QPoint(0, 0), size));
            p.fillRect(QRect(QPoint(0, 0), size), v->palette().color(QPalette::Base));
            QStyleOptionViewItem at(option);
            // The picture's corner is the cell's corner, so the cell is drawn at (0, 0) there and
            // put in its place by the last line of the method.
            at.rect.moveTo(0, 0);
            PaintDefault(&p, at, index, text, back, selected, font ? &*font : nullptr);
        }
        if (cellAfter) {
            NMLVCUSTOMDRAW cd = Record(CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, row, index.column(), cellRect, stage.state);
            Send(cd, size, cellRect.topLeft(), nullptr);
        }
        if (rowAfter) {
            // The record names the whole row's rectangle, but the picture holds the last cell
            // alone; what the handler draws outside that cell is clipped away.
            NMLVCUSTOMDRAW cd = Record(CDDS_ITEMPOSTPAINT, row, 0, v->RowRect(row), stage.state);
            Send(cd, size, cellRect.topLeft(), nullptr);
        }
        painter->drawImage(option.rect.topLeft(), m_surface.Pixels(), QRect(QPoint(0, 0), size));
    }

private:
    UINT StateOf(int row) const
    {
        // Translates the item's state bits into those of custom draw, and adds the row under the
        // mouse.
        UINT state = 0;
        UINT item = m_view->ItemState(row);
        if (item & LVIS_SELECTED)
            state |= CDIS_SELECTED;
        if (item & LVIS_FOCUSED)
            state |= CDIS_FOCUS;
        if (row == m_view->m_hot)
            state |= CDIS_HOT;
        return state;
    }

    NMLVCUSTOMDRAW Record(DWORD stage, int row, int column, const QRect& rc, UINT state) const
    {
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        cd.nmcd.dwDrawStage = stage;
        // QRect's right and bottom are the last pixel inside, a RECT's are one past it: a cell 50
        // wide at x = 10 has right() 59 and gets 60 here.
        cd.nmcd.rc = RECT{rc.left(), rc.top(), rc.right() + 1, rc.bottom() + 1};
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        cd.nmcd.uItemState = state;
        // An owner-data row has no value stored, so lItemlParam stays 0 for it.
        if (!m_view->m_model->m_ownerData && row < static_cast<int>(m_view->m_model->m_rows.size()))
            cd.nmcd.lItemlParam = static_cast<LPARAM>(m_view->m_model->m_rows[static_cast<size_t>(row)].data);
        // The list's own colours go in first, so a handler that leaves them alone gives them back
        // unchanged.
        cd.clrText = m_view->m_textColor;
        cd.clrTextBk = m_view->m_textBkColor;
        cd.iSubItem = column;
        return cd;
    }

    // Sends the stage with the device context over the picture's first size pixels (in the
    // control's client coordinates, the picture's corner at pictureAt), and gives back the
    // font the handler chose with CDRF_NEWFONT.
    DWORD Send(NMLVCUSTOMDRAW& cd, const QSize& size, const QPoint& pictureAt, std::optional<QFont>* pFont) const
    {
        return m_surface.Run(size, pictureAt, [&](HDC hDC) {
            cd.nmcd.hdc = hDC;
            const auto result = static_cast<DWORD>(m_view->Notify(&cd.nmcd.hdr));
            // The font is read here, inside the stage, because Run restores the context afterwards
            // and the handler's font is then gone from it.
            if (pFont && (result & CDRF_NEWFONT))
                if (AfxDCData* dc = AfxDCLookup(hDC))
                    *pFont = AfxDCFont(dc);
            return result;
        });
    }

    // A pre-paint stage: what the handler drew shows only when it skips the default drawing.
    DWORD Draw(QPainter* painter, NMLVCUSTOMDRAW& cd, const QRect& viewportRect, bool cell,
               std::optional<QFont>* pFont) const
    {
        // Undoes the one-past-the-end of the RECT that Record made.
        QRect rc(QPoint(cd.nmcd.rc.left, cd.nmcd.rc.top), QPoint(cd.nmcd.rc.right - 1, cd.nmcd.rc.bottom - 1));
        const QSize size(std::max(1, rc.width()), std::max(1, rc.height()));
        QImage* pCanvas = m_surface.Picture(size);
        // Without a picture no stage is sent, and the default answer makes the cell draw plainly
        // with no cell stages.
        if (!pCanvas)
            return CDRF_DODEFAULT;
        // The picture still holds an earlier stage's pixels, and a handler need not cover all of
        // its rectangle.
        pCanvas->fill(m_view->palette().color(QPalette::Base));
        DWORD result = Send(cd, size, rc.topLeft(), pFont);
        // A cell goes where the painter has it. A row's rectangle is in client coordinates, so the
        // header's offset is taken off to return to the viewport's.
        if (result & CDRF_SKIPDEFAULT)
            painter->drawImage(cell ? viewportRect.topLeft() : rc.topLeft() - m_view->ViewportOffset(),
                               m_surface.Pixels(), QRect(QPoint(0, 0), size));
        return result;
    }

    void PaintDefault(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, COLORREF text,
                      COLORREF back, bool selected, const QFont* font) const
    {
        QStyleOptionViewItem opt(option);
        // Fills in the text, alignment and image from the model.
        initStyleOption(&opt, index);
        if (font)
            opt.font = *font;
        if (!selected)
            opt.state &= ~QStyle::State_Selected;
        // CLR_DEFAULT from the handler means the list's colour. If that is CLR_DEFAULT too, the
        // palette's colour stays.
        COLORREF textColor = text != CLR_DEFAULT ? text : m_view->m_textColor;
        COLORREF backColor = back != CLR_DEFAULT ? back : m_view->m_textBkColor;
        // A selected cell keeps the style's highlight, so neither of the set colours is used for
        // it. CLR_NONE asks for no fill.
        if (!selected && backColor != CLR_DEFAULT && backColor != CLR_NONE)
            painter->fillRect(opt.rect, AfxColorFromRef(backColor));
        if (!selected && textColor != CLR_DEFAULT)
            opt.palette.setColor(QPalette::Text, AfxColorFromRef(textColor));
        // The base fills its option from the model once more. ListModel::data gives nothing for
        // the font and colour roles, so the font and palette set above survive that.
        QStyledItemDelegate::paint(painter, opt, index);
    }

    ListView* m_view;
    mutable StageSurface m_surface;
};

ListView* ViewOf(const CWnd* pWnd)
{
    // Null when the window's widget is not a ListView; the callers test for it.
    return dynamic_cast<ListView*>(AfxGetWidget(pWnd));
}

// The header's ends of a column drag and of a divider drag, and a divider's double click,
// told to the list's parent as the header notifications.
class HeaderWatcher : public QObject
{
public:
    explicit HeaderWatcher(ListView* view) : QObject(view), m_view(view) {}

    void Moved() { NotifyHeader(HDN_ENDDRAG, -1); }
    // Called many times during a drag. Just the section is noted, and the notification waits for
    // the button's release.
    void Resized(int section) { m_resized = section; }
    void DividerDoubleClicked(int section) { NotifyHeader(HDN_DIVIDERDBLCLICKW, section); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_resized >= 0) {
            const int section = m_resized;
            // Cleared before the parent is told, so that a later release reports nothing unless a
            // section was resized again.
            m_resized = -1;
            NotifyHeader(HDN_ENDTRACKW, section);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void NotifyHeader(UINT code, int section);

    ListView* m_view;
    int m_resized = -1;
};

QWidget* MakeListView(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    auto* view = new ListView(parent, static_cast<DWORD>(cs.style));
    // The delegate needs a finished view. It is the view's child and is deleted with it.
    view->setItemDelegate(new ListDelegate(view));
    view->WatchSelection();
    view->ReportScrolling();
    QObject::connect(view->header(), &QHeaderView::sectionClicked, view, [view](int section) {
        NMLISTVIEW nm{};
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = section;
        view->Notify(&nm.hdr);
    });
    auto* watcher = new HeaderWatcher(view);
    // Mouse events go to the header's viewport and not to the header itself, so the filter must
    // sit there to see the release.
    view->header()->viewport()->installEventFilter(watcher);
    QObject::connect(view->header(), &QHeaderView::sectionMoved, watcher, [watcher] { watcher->Moved(); });
    QObject::connect(view->header(), &QHeaderView::sectionResized, watcher,
                     [watcher](int section, int, int) { watcher->Resized(section); });
    // The view's own connection to this signal was made in RowView's constructor and so runs
    // first: the parent finds the column already fitted.
    QObject::connect(view->header(), &QHeaderView::sectionHandleDoubleClicked, watcher,
                     [watcher](int section) { watcher->DividerDoubleClicked(section); });
    return view;
}

void HeaderWatcher::NotifyHeader(UINT code, int section)
{
    NMHEADER nm{};
    nm.hdr.code = code;
    nm.iItem = section;
    m_view->Notify(&nm.hdr);
}

int ColumnWidth(ListView* view, int column)
{
    return view->header()->sectionSize(column);
}

void SetColumnWidth(ListView* view, int column, int cx)
{
    if (column < 0 || column >= view->m_model->columnCount())
        return;
    // Both are negative marks and not widths, so they are replaced by a measured width before the
    // column is resized.
    if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        int width = view->ColumnHint(column);
        if (cx == LVSCW_AUTOSIZE_USEHEADER) {
            QString heading = view->m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            // The 16 pixels leave some room beside the heading's text.
            width = std::max(width, view->header()->fontMetrics().horizontalAdvance(heading) + 16);
            // The last column takes the rest of the width, as the list view does.
            if (column == view->m_model->columnCount() - 1) {
                int others = 0;
                for (int c = 0; c < column; ++c)
                    others += view->header()->sectionSize(c);
                // In a viewport of 300 where the other columns take 180, the last column gets at
                // least 120.
                width = std::max(width, view->viewport()->width() - others);
            }
        }
        cx = width;
    }
    // Any other negative width becomes 0, a column narrowed to nothing.
    view->header()->resizeSection(column, std::max(0, cx));
}

int InsertColumn(ListView* view, int nCol, const LVCOLUMN* pColumn)
{
    if (!pColumn)
        return -1;
    ListModel* model = view->m_model;
    int count = static_cast<int>(model->m_columns.size());
    // A position past the end appends and a negative one goes to the front; the return value tells
    // the caller which place was used.
    int at = std::clamp(nCol, 0, count);
    // A width in pixels asks nothing of the layout, so the column's width is held with it; a
    // width fitted to the list's own width is taken once the list is laid out.
    const bool bWidth = (pColumn->mask & LVCF_WIDTH) != 0;
    const bool bFitted = bWidth && (pColumn->cx == LVSCW_AUTOSIZE || pColumn->cx == LVSCW_AUTOSIZE_USEHEADER);
    // Keeps the header from being measured after each of the steps below. An optional, so that it
    // can be ended before the function returns.
    std::optional<RowView::LayoutHold> hold(std::in_place, view);
    ListModel::Column column;
    if (pColumn->mask & LVCF_TEXT)
        column.heading = AfxToQString(pColumn->pszText);
    if (pColumn->mask & LVCF_FMT)
        column.fmt = pColumn->fmt;
    // The first column is the model's one placeholder column until a real one comes.
    if (count == 0) {
        // The model already reports one column, so inserting one through beginInsertColumns would
        // give the view two. The entry is filled in and only the heading is announced as changed.
        model->m_columns.push_back(column);
        emit model->headerDataChanged(Qt::Horizontal, 0, 0);
    } else {
        model->beginInsertColumns(QModelIndex(), at, at);
        model->m_columns.insert(model->m_columns.begin() + at, column);
        for (ListModel::Row& row : model->m_rows) {
            // Moves the texts behind the new column one place on, so that they stay under their
            // headings: with "a", "b" and a column inserted at 1, the row becomes "a", "", "b".
            // Shorter rows need no change. A column inserted at 0 moves no texts, so the item's
            // own text stays in column 0.
            if (static_cast<int>(row.texts.size()) > at && at > 0) {
                row.texts.insert(row.texts.begin() + at, QString());
                row.callback.insert(row.callback.begin() + at, false);
            }
        }
        model->endInsertColumns();
    }
    // Ending the hold lays the list out now, because a fitted width is measured against the
    // viewport.
    if (bFitted)
        hold.reset();
    if (bWidth)
        SetColumnWidth(view, at, pColumn->cx);
    return at;
}

int InsertItem(ListView* view, const LVITEM* pItem)
{
    ListModel* model = view->m_model;
    // An owner-data list holds no rows; its length changes through LVM_SETITEMCOUNT.
    if (!pItem || model->m_ownerData)
        return -1;
    int count = static_cast<int>(model->m_rows.size());
    int at = std::clamp(pItem->iItem, 0, count);
    ListModel::Row row;
    // There is at least one entry even without columns, because the item's own text is always put
    // in place 0.
    row.texts.resize(std::max<size_t>(1, model->m_columns.size()));
    row.callback.resize(row.texts.size());
    if (pItem->mask & LVIF_TEXT) {
        if (pItem->pszText == LPSTR_TEXTCALLBACK)
            row.callback[0] = true;
        else
            row.texts[0] = AfxToQString(pItem->pszText);
    }
    if (pItem->mask & LVIF_PARAM)
        row.data = static_cast<qulonglong>(pItem->lParam);
    if (pItem->mask & LVIF_IMAGE)
        row.image = pItem->iImage;
    // A sorted list keeps its rows in the order of their first texts; a new row goes after its equals.
    if ((view->m_style & LVS_SORTASCENDING) && !row.callback[0]) {
        // True for the rows that stay in front of the new one, which is what partition_point looks
        // for. Inserting "c" among "a", "C" and "d" gives true, true, false and so place 2. Rows
        // whose text the parent supplies count as in front, without asking for the text.
        const auto sortsAfter = [&row](const ListModel::Row& other) {
            return other.callback[0] || QString::compare(other.texts[0], row.texts[0], Qt::CaseInsensitive) <= 0;
        };
        at = static_cast<int>(std::partition_point(model->m_rows.begin(), model->m_rows.end(), sortsAfter) -
                              model->m_rows.begin());
    }
    // The announcement must come before the row goes in, and its end after.
    model->beginInsertRows(QModelIndex(), at, at);
    model->m_rows.insert(model->m_rows.begin() + at, std::move(row));
    model->endInsertRows();
    return at;
}

BOOL SetItemText(ListView* view, int nItem, int nSubItem, LPCTSTR lpszText)
{
    ListModel* model = view->m_model;
    if (model->m_ownerData || nItem < 0 || nItem >= static_cast<int>(model->m_rows.size()) || nSubItem < 0 ||
        nSubItem >= model->columnCount())
        return FALSE;
    ListModel::Row& row = model->m_rows[static_cast<size_t>(nItem)];
    // The row was made before some of the columns. Both lists are lengthened together to keep them
    // the same length.
    if (static_cast<int>(row.texts.size()) <= nSubItem) {
        row.texts.resize(static_cast<size_t>(nSubItem) + 1);
        row.callback.resize(row.texts.size());
    }
    // A callback mark replaces the held text, and a real text takes the mark away again.
    row.callback[static_cast<size_t>(nSubItem)] = lpszText == LPSTR_TEXTCALLBACK;
    row.texts[static_cast<size_t>(nSubItem)] = lpszText == LPSTR_TEXTCALLBACK ? QString() : AfxToQString(lpszText);
    QModelIndex index = model->index(nItem, nSubItem);
    emit model->dataChanged(index, index);
    return TRUE;
}

void SetItemState(ListView* view, int nItem, UINT nState, UINT nMask)
{
    int count = view->m_model->rowCount();
    auto apply = [&](int row) {
        QModelIndex index = view->m_model->index(row, 0);
        // nMask says which bits are to change and nState what they become; a bit outside the mask
        // is left alone.
        if (nMask & LVIS_SELECTED)
            view->selectionModel()->select(
                index, ((nState & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                           QItemSelectionModel::Rows);
        // Moving the focus uses NoUpdate, so the selection stays as it is. Taking the focus away
        // has an effect just on the row that has it.
        if (nMask & LVIS_FOCUSED) {
            if (nState & LVIS_FOCUSED)
                view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            else if (view->currentIndex().row() == row)
                view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        }
    };
    // Item -1 means all the items. Selecting or clearing them is done in one step, and the bit is
    // then taken out of the mask, so that the loop below is left with the focus alone.
    if (nItem == -1) {
        if ((nMask & LVIS_SELECTED) && !(nState & LVIS_SELECTED)) {
            view->selectionModel()->clearSelection();
            nMask &= ~LVIS_SELECTED;
        }
        if ((nMask & LVIS_SELECTED) && count > 0) {
            view->selectionModel()->select(
                QItemSelection(view->m_model->index(0, 0), view->m_model->index(count - 1, 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
            nMask &= ~LVIS_SELECTED;
        }
        if (nMask & LVIS_FOCUSED)
            for (int r = 0; r < count; ++r)
                apply(r);
        return;
    }
    if (nItem >= 0 && nItem < count)
        apply(nItem);
}

// The next row after nItem with the asked states, found from the focus and the selection's
// ranges: walking a long list row by row only to find that nothing is selected costs too much.
int NextItem(ListView* view, int nItem, int nFlags)
{
    const int count = view->m_model->rowCount();
    // LVNI_ABOVE gives the row just before, whatever other flags are set.
    if (nFlags & LVNI_ABOVE)
        return nItem > 0 ? nItem - 1 : -1;
    // The search starts after nItem, so -1 starts it at row 0.
    const int from = std::max(0, nItem + 1);
    if (from >= count)
        return -1;
    if (nFlags & LVNI_FOCUSED) {
        const QModelIndex current = view->currentIndex();
        const int row = current.isValid() ? current.row() : -1;
        // There is one focused row at most: it is the answer if it comes after nItem and, when
        // that is asked too, is selected. With no current row, -1 is below from.
        if (row < from || ((nFlags & LVNI_SELECTED) && !(view->ItemState(row) & LVIS_SELECTED)))
            return -1;
        return row;
    }
    if (!(nFlags & LVNI_SELECTED))
        return from;
    const QItemSelection selection = view->selectionModel()->selection();
    for (int start = from; start < count;) {
        int candidate = INT_MAX;
        // Finds the nearest row at or after start that some range covers. With rows 3-5 and 9
        // selected and start at 6, the first range is passed over and the second gives 9. If no
        // range is left, candidate stays INT_MAX and the search ends.
        for (const QItemSelectionRange& range : selection)
            if (range.isValid() && range.bottom() >= start)
                candidate = std::min(candidate, std::max(range.top(), start));
        if (candidate >= count)
            return -1;
        // A range may cover only some of a row's cells.
        if (view->ItemState(candidate) & LVIS_SELECTED)
            return candidate;
        start = candidate + 1;
    }
    return -1;
}

int TopIndex(ListView* view)
{
    // One pixel in from the corner of the rows, so a row that is partly scrolled out at the top
    // counts as the top one. An empty list gives 0.
    QModelIndex top = view->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CountPerPage(ListView* view)
{
    // Rows that fit in full, and at least 1.
    return std::max(1, view->viewport()->height() / view->RowHeight());
}

BOOL SubItemRect(ListView* view, int iItem, int iSubItem, int nArea, RECT* pRect)
{
    if (!pRect || iItem < 0 || iItem >= view->m_model->rowCount() || iSubItem < 0 ||
        iSubItem >= view->m_model->columnCount())
        return FALSE;
    // Item 0's bounds are the whole row, as the list view gives them.
    QRect rc = (iSubItem == 0 && nArea == LVIR_BOUNDS) ? view->RowRect(iItem) : view->CellRect(iItem, iSubItem);
    // The icon's part is the left end of the cell, as wide as the image, and has no width without
    // an image list.
    if (nArea == LVIR_ICON) {
        rc.setWidth(view->m_model->m_smallImages ? AfxImageListSize(view->m_model->m_smallImages).width() : 0);
    }
    *pRect = RECT{rc.left(), rc.top(), rc.right() + 1, rc.bottom() + 1};
    return TRUE;
}

int HitTest(ListView* view, LVHITTESTINFO* pInfo)
{
    QPoint viewportPos = QPoint(pInfo->pt.x, pInfo->pt.y) - view->ViewportOffset();
    // The viewport is tested first, because indexAt also finds rows that lie outside it, above or
    // below.
    QModelIndex index = view->viewport()->rect().contains(viewportPos) ? view->indexAt(viewportPos) : QModelIndex();
    pInfo->iItem = index.isValid() ? index.row() : -1;
    pInfo->iSubItem = index.isValid() ? index.column() : 0;
    // A hit on any part of a cell, its image included, is reported as a hit on the label.
    pInfo->flags = index.isValid() ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    // A negative height here means that the point is on the header or above the control.
    if (!index.isValid() && viewportPos.y() < 0)
        pInfo->flags |= LVHT_ABOVE;
    return pInfo->iItem;
}

// Label editing

void EndLabelEdit(ListView* view, bool bAccept);

class LabelKeys : public QObject
{
public:
    explicit LabelKeys(ListView* view) : QObject(view), m_view(view) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                EndLabelEdit(m_view, key != Qt::Key_Escape);
                // The key goes no further: the edit box it was meant for has just been destroyed.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the edit box by a click elsewhere keeps the text, as Enter does.
            EndLabelEdit(m_view, true);
        }
        return false;
    }

private:
    ListView* m_view;
};

void EndLabelEdit(ListView* view, bool bAccept)
{
    CEdit* pEdit = view->m_pLabelEdit;
    if (!pEdit)
        return;
    // Cleared before anything else, since destroying the box takes the focus from it and LabelKeys
    // then calls this function again; that call finds null and returns.
    view->m_pLabelEdit = nullptr;
    int item = view->m_labelItem;
    CString text;
    pEdit->GetWindowText(text);
    NMLVDISPINFO di{};
    di.hdr.code = LVN_ENDLABELEDIT;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    // A null text tells the parent that the edit was cancelled.
    di.item.pszText = bAccept ? text.GetBuffer() : nullptr;
    di.item.cchTextMax = text.GetLength() + 1;
    LRESULT keep = view->Notify(&di.hdr);
    if (bAccept)
        text.ReleaseBuffer();
    // The text is stored if the parent answers with a nonzero value. An owner-data list stores
    // nothing, since its parent holds the texts.
    if (bAccept && keep && !view->m_model->m_ownerData)
        SetItemText(view, item, 0, text);
    pEdit->DestroyWindow();
    delete pEdit;
    view->setFocus();
}

CEdit* EditLabel(CListCtrl* pList, ListView* view, int nItem)
{
    // One label is edited at a time, so an edit still open is ended as accepted.
    EndLabelEdit(view, true);
    if (nItem < 0 || nItem >= view->m_model->rowCount())
        return nullptr;
    CString text = AfxFromQString(view->m_model->Text(nItem, 0));
    NMLVDISPINFO di{};
    di.hdr.code = LVN_BEGINLABELEDIT;
    di.item.mask = LVIF_TEXT;
    di.item.iItem = nItem;
    di.item.pszText = text.GetBuffer();
    LRESULT refuse = view->Notify(&di.hdr);
    text.ReleaseBuffer();
    // A nonzero answer to LVN_BEGINLABELEDIT forbids the edit.
    if (refuse)
        return nullptr;
    // Scrolls before the cell is measured, or the box would be put where the cell was.
    view->scrollTo(view->m_model->index(nItem, 0));
    QRect rc = view->CellRect(nItem, 0);
    auto* pEdit = new CEdit;
    if (!pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                       CRect(rc.left(), rc.top(), rc.right() + 1, rc.bottom() + 1), pList, 1)) {
        delete pEdit;
        return nullptr;
    }
    pEdit->SetWindowText(text);
    pEdit->SetSel(0, -1);
    QWidget* w = AfxGetWidget(pEdit);
    w->installEventFilter(new LabelKeys(view));
    w->raise();
    w->setFocus();
    // From here on LabelKeys can end the edit; until this is set EndLabelEdit finds nothing to
    // end.
    view->m_pLabelEdit = pEdit;
    view->m_labelItem = nItem;
    return pEdit;
}

// The header of a list view is the view's own QHeaderView, held by a CHeaderCtrl.

CHeaderCtrl* HeaderOf(ListView* view)
{
    // Made on the first request and then kept, so later calls give the same object.
    if (!view->m_pHeaderWnd) {
        auto* pHeader = new CHeaderCtrl;
        AfxAttachWidget(pHeader, view->header(), false, &AfxControlClassProc);
        view->m_pHeaderWnd = pHeader;
        QObject::connect(view, &QObject::destroyed, [pHeader] {
            // Detached first, so that deleting the CHeaderCtrl does not act on a header that
            // belongs to the view.
            pHeader->Detach();
            delete pHeader;
        });
        view->header()->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(view->header(), &QWidget::customContextMenuRequested, view, [view](const QPoint&) {
            if (CWnd* pHeaderWnd = view->m_pHeaderWnd) {
                NMHDR hdr{};
                hdr.code = NM_RCLICK;
                // Sent on behalf of the header's own window, unlike the other header
                // notifications, which go through the list's Notify.
                AfxSendNotify(pHeaderWnd, &hdr);
            }
        });
    }
    return static_cast<CHeaderCtrl*>(view->m_pHeaderWnd);
}

BOOL HeaderProc(QHeaderView* header, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case HDM_GETITEMCOUNT:
        *pResult = header->count();
        return TRUE;
    case HDM_GETITEMRECT: {
        int i = static_cast<int>(wParam);
        auto* rc = reinterpret_cast<RECT*>(lParam);
        if (i < 0 || i >= header->count() || !rc) {
            *pResult = FALSE;
            return TRUE;
        }
        // In the header's own coordinates, which do not scroll with the rows.
        int left = header->sectionPosition(i);
        *rc = RECT{left, 0, left + header->sectionSize(i), header->height()};
        *pResult = TRUE;
        return TRUE;
    }
    case HDM_GETORDERARRAY: {
        int n = static_cast<int>(wParam);
        auto* order = reinterpret_cast<int*>(lParam);
        // The array must name all the sections, so a length other than the header's count is
        // refused.
        if (!order || n != header->count()) {
            *pResult = FALSE;
            return TRUE;
        }
        for (int visual = 0; visual < n; ++visual)
            order[visual] = header->logicalIndex(visual);
        *pResult = TRUE;
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        int n = static_cast<int>(wParam);
        auto* order = reinterpret_cast<const int*>(lParam);
        if (!order || n != header->count()) {
            *pResult = FALSE;
            return TRUE;
        }
        // Fills the places from left to right, and a move does not disturb the places already
        // filled. For the order 2, 0, 1 from 0, 1, 2, moving section 2 to place 0 already gives 2,
        // 0, 1 and the other two moves change nothing.
        for (int visual = 0; visual < n; ++visual)
            header->moveSection(header->visualIndex(order[visual]), visual);
        *pResult = TRUE;
        return TRUE;
    }
    case HDM_GETITEMW:
    case HDM_SETITEMW: {
        int i = static_cast<int>(wParam);
        auto* item = reinterpret_cast<HDITEM*>(lParam);
        if (!item || i < 0 || i >= header->count()) {
            *pResult = FALSE;
            return TRUE;
        }
        auto* model = header->model();
        if (message == HDM_GETITEMW) {
            // Just the fields named in the mask are filled in. The format is worked out from the
            // alignment the model reports, so the left, right and centre bits are all it can tell.
            if (item->mask & HDI_WIDTH)
                item->cxy = header->sectionSize(i);
            if (item->mask & HDI_ORDER)
                item->iOrder = header->visualIndex(i);
            if (item->mask & HDI_FORMAT) {
                Qt::Alignment a = model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
                item->fmt = HDF_STRING | ((a & Qt::AlignRight)     ? HDF_RIGHT
                                          : (a & Qt::AlignHCenter) ? HDF_CENTER
                                                                   : HDF_LEFT);
            }
            if (item->mask & HDI_TEXT)
                AfxCopyText(model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), item->pszText,
                            item->cchTextMax);
        } else if (item->mask & HDI_WIDTH) {
            // The width is the one field a caller can set here; the other bits of the mask have no
            // effect.
            header->resizeSection(i, item->cxy);
        }
        *pResult = TRUE;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL ListProc(CWnd* pWnd, ListView* view, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The casts through 32 bits bring a negative row or position back as it was sent, so -1 stays
    // -1.
    int i = static_cast<int>(static_cast<LONG>(wParam));
    switch (message) {
    case WM_KEYDOWN: {
        // The parent hears of the key first; the list then handles it as usual.
        NMLVKEYDOWN nm{};
        nm.hdr.code = LVN_KEYDOWN;
        nm.wVKey = static_cast<WORD>(wParam);
        view->Notify(&nm.hdr);
        // FALSE passes the key on, so that the list still moves its focus.
        return FALSE;
    }
    case WM_SETREDRAW:
        if (wParam == 0) {
            // Turning the redraw off twice takes one hold, so turning it on once is enough to end
            // it.
            if (!view->m_redrawHold)
                view->m_redrawHold.emplace(view);
        } else
            view->m_redrawHold.reset();
        return FALSE;
    case LVM_GETITEMCOUNT:
        *pResult = view->m_model->rowCount();
        return TRUE;
    case LVM_SETITEMCOUNT:
        if (view->m_model->m_ownerData) {
            // Rows are added or taken at the end, so the rows that stay keep their selection
            // and focus, as an owner-data list keeps them.
            ListModel* model = view->m_model;
            const int oldCount = model->m_count;
            // A negative count empties the list. Growing from 100 to 120 announces rows 100 to 119
            // as new, and shrinking back announces the same rows as removed.
            const int newCount = std::max(0, i);
            if (newCount > oldCount) {
                model->beginInsertRows(QModelIndex(), oldCount, newCount - 1);
                model->m_count = newCount;
                model->endInsertRows();
            } else if (newCount < oldCount) {
                model->beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
                model->m_count = newCount;
                model->endRemoveRows();
            }
            view->viewport()->update();
        }
        *pResult = TRUE;
        return TRUE;
    case LVM_GETNEXTITEM:
        *pResult = NextItem(view, i, static_cast<int>(LOWORD(lParam)));
        return TRUE;
    case LVM_ENSUREVISIBLE:
        *pResult = i >= 0 && i < view->m_model->rowCount();
        // The result says whether the row exists. A row that does is scrolled fully into view,
        // whatever lParam says about partial rows.
        if (*pResult)
            view->scrollTo(view->m_model->index(i, 0));
        return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        // A scroll Qt reports is made by Qt; one sent by a caller is made here.
        if (!view->m_bReportingScroll) {
            QScrollBar* bar = message == WM_VSCROLL ? view->verticalScrollBar() : view->horizontalScrollBar();
            switch (LOWORD(wParam)) {
            case SB_LINEDOWN:
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                break;
            case SB_LINEUP:
                bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
                break;
            case SB_PAGEDOWN:
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                break;
            case SB_PAGEUP:
                bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                break;
            case SB_TOP:
                bar->triggerAction(QAbstractSlider::SliderToMinimum);
                break;
            case SB_BOTTOM:
                bar->triggerAction(QAbstractSlider::SliderToMaximum);
                break;
            case SB_THUMBPOSITION:
            case SB_THUMBTRACK:
                bar->setValue(HIWORD(wParam));
                break;
            default:
                break;
            }
        }
        *pResult = 0;
        return TRUE;
    }
    case LVM_SCROLL:
        // Both distances are in pixels, and the bars keep the result within their ranges.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + i);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + static_cast<int>(lParam));
        *pResult = TRUE;
        return TRUE;
    case LVM_GETTOPINDEX:
        *pResult = TopIndex(view);
        return TRUE;
    case LVM_GETCOUNTPERPAGE:
        *pResult = CountPerPage(view);
        return TRUE;
    case LVM_GETHOTITEM:
        *pResult = view->m_hot;
        return TRUE;
    case LVM_SETHOTITEM:
        *pResult = view->m_hot;
        // The old row was put in the result before this. A number outside the list means no hot
        // row.
        view->m_hot = i >= 0 && i < view->m_model->rowCount() ? i : -1;
        view->viewport()->update();
        return TRUE;
    case LVM_GETSELECTEDCOUNT:
        *pResult = CountSelectedRows(view->selectionModel()->selection());
        return TRUE;
    case LVM_GETSUBITEMRECT: {
        // The caller passes the area code in left and the column in top of the rectangle that will
        // receive the answer. They are read as arguments before SubItemRect writes to it.
        auto* rc = reinterpret_cast<RECT*>(lParam);
        *pResult = rc ? SubItemRect(view, i, rc->top, rc->left, rc) : FALSE;
        return TRUE;
    }
    case LVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        *pResult = rc ? SubItemRect(view, i, 0, rc->left, rc) : FALSE;
        return TRUE;
    }
    case LVM_SUBITEMHITTEST:
    case LVM_HITTEST:
        *pResult = lParam ? HitTest(view, reinterpret_cast<LVHITTESTINFO*>(lParam)) : -1;
        return TRUE;
    case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        if (item)
            SetItemState(view, i, item->state, item->stateMask);
        *pResult = item != nullptr;
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        *pResult = i >= 0 && i < view->m_model->rowCount() ? (view->ItemState(i) & static_cast<UINT>(lParam)) : 0;
        return TRUE;
    case LVM_GETCOLUMNWIDTH:
        *pResult = ColumnWidth(view, i);
        return TRUE;
    case LVM_SETCOLUMNWIDTH:
        // The width arrives in the low 16 bits. The cast to short keeps the sign, without which
        // the two negative autosize marks would read as large widths.
        SetColumnWidth(view, i, static_cast<int>(static_cast<short>(LOWORD(lParam))));
        *pResult = TRUE;
        return TRUE;
    case LVM_INSERTCOLUMNW:
        *pResult = InsertColumn(view, i, reinterpret_cast<const LVCOLUMN*>(lParam));
        return TRUE;
    case LVM_DELETECOLUMN: {
        ListModel* model = view->m_model;
        if (i < 0 || i >= static_cast<int>(model->m_columns.size())) {
            *pResult = FALSE;
            return TRUE;
        }
        // A reset and not a column removal, because the model still reports one column after the
        // last real one is gone. The selection and the focus go with it.
        model->beginResetModel();
        model->m_columns.erase(model->m_columns.begin() + i);
        for (ListModel::Row& row : model->m_rows) {
            // Takes the cell out of each row that is long enough to have it, so that the texts
            // behind it stay under their headings.
            if (i < static_cast<int>(row.texts.size())) {
                row.texts.erase(row.texts.begin() + i);
                row.callback.erase(row.callback.begin() + i);
            }
        }
        model->endResetModel();
        *pResult = TRUE;
        return TRUE;
    }
    case LVM_GETHEADER:
        *pResult = reinterpret_cast<LRESULT>(HeaderOf(view)->GetSafeHwnd());
        return TRUE;
    case LVM_INSERTITEMW:
        *pResult = InsertItem(view, reinterpret_cast<const LVITEM*>(lParam));
        return TRUE;
    case LVM_SETITEMTEXTW: {
        auto* item = reinterpret_cast<const LVITEM*>(lParam);
        *pResult = item ? SetItemText(view, i, item->iSubItem, item->pszText) : FALSE;
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* item = reinterpret_cast<LVITEM*>(lParam);
        *pResult = item ? AfxCopyText(view->m_model->Text(i, item->iSubItem), item->pszText, item->cchTextMax) : 0;
        return TRUE;
    }
    case LVM_DELETEALLITEMS:
        view->m_model->beginResetModel();
        // Serves both forms of the list: the held rows and the owner-data count are both emptied,
        // and the parent gets no notification from here.
        view->m_model->m_rows.clear();
        view->m_model->m_count = 0;
        view->m_model->endResetModel();
        *pResult = TRUE;
        return TRUE;
    case LVM_REDRAWITEMS:
        view->viewport()->update();
        *pResult = TRUE;
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 means all the bits. With mask 0x20 and value 0x20 that one style is added
        // and the others stay; with mask 0 and the same value it is the only one left.
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        DWORD previous = view->m_exStyle;
        view->m_exStyle = (previous & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // The extended styles take effect here: full-row select puts the focus frame round the
        // whole row, and header drag-drop lets the user move columns.
        view->setAllColumnsShowFocus(view->m_exStyle & LVS_EX_FULLROWSELECT);
        view->header()->setSectionsMovable(view->m_exStyle & LVS_EX_HEADERDRAGDROP);
        *pResult = previous;
        return TRUE;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        *pResult = view->m_exStyle;
        return TRUE;
    case LVM_GETTEXTCOLOR:
        *pResult =
            view->m_textColor == CLR_DEFAULT ? AfxColorToRef(view->palette().color(QPalette::Text)) : view->m_textColor;
        return TRUE;
    case LVM_SETTEXTCOLOR:
        view->m_textColor = static_cast<COLORREF>(lParam);
        view->viewport()->update();
        *pResult = TRUE;
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        *pResult = view->m_textBkColor == CLR_DEFAULT ? AfxColorToRef(view->palette().color(QPalette::Base))
                                                      : view->m_textBkColor;
        return TRUE;
    case LVM_SETTEXTBKCOLOR:
        view->m_textBkColor = static_cast<COLORREF>(lParam);
        view->viewport()->update();
        *pResult = TRUE;
        return TRUE;
    case LVM_GETBKCOLOR:
        *pResult =
            view->m_bkColor == CLR_DEFAULT ? AfxColorToRef(view->palette().color(QPalette::Base)) : view->m_bkColor;
        return TRUE;
    case LVM_SETBKCOLOR: {
        view->m_bkColor = static_cast<COLORREF>(lParam);
        QPalette palette = view->palette();
        // Set through the palette's base colour, which the pictures for custom draw are also
        // filled with. CLR_DEFAULT and CLR_NONE are stored but leave the palette as it is.
        if (view->m_bkColor != CLR_DEFAULT && view->m_bkColor != CLR_NONE)
            palette.setColor(QPalette::Base, AfxColorFromRef(view->m_bkColor));
        view->setPalette(palette);
        *pResult = TRUE;
        return TRUE;
    }
    case LVM_SETIMAGELIST: {
        // A report view draws small images, so a list of another kind is not taken and 0 is
        // returned.
        if (i != LVSIL_SMALL) {
            *pResult = 0;
            return TRUE;
        }
        *pResult = reinterpret_cast<LRESULT>(view->m_model->m_smallImages);
        view->m_model->m_smallImages = reinterpret_cast<HIMAGELIST>(lParam);
        // Changing the icon size makes RowView measure the row height again. Taking the image list
        // away leaves the size, and so the height, as it was.
        if (view->m_model->m_smallImages)
            view->setIconSize(AfxImageListSize(view->m_model->m_smallImages));
        view->viewport()->update();
        return TRUE;
    }
    case LVM_GETIMAGELIST:
        *pResult = i == LVSIL_SMALL ? reinterpret_cast<LRESULT>(view->m_model->m_smallImages) : 0;
        return TRUE;
    case LVM_EDITLABELW:
        *pResult = reinterpret_cast<LRESULT>([&]() -> HWND {
            // Null, when the row does not exist or the parent refused, is passed on as a null
            // handle.
            CEdit* pEdit = EditLabel(static_cast<CListCtrl*>(pWnd), view, i);
            return pEdit ? pEdit->GetSafeHwnd() : nullptr;
        }());
        return TRUE;
    case LVM_GETEDITCONTROL:
        *pResult = reinterpret_cast<LRESULT>(view->m_pLabelEdit ? view->m_pLabelEdit->GetSafeHwnd() : nullptr);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void AfxRegisterMoreControlClasses()
{
    AfxRegisterWidgetClass(u"SysListView32", &MakeListView, &AfxControlClassProc);
    AfxRegisterTabClasses();
}

CWnd* AfxNewMoreTemplateControl(LPCTSTR lpszClassName)
{
    // The name is compared without regard to case, as Win32 does with class names. Other names go
    // on to the tab controls.
    if (CString(lpszClassName).CompareNoCase(u"SysListView32") == 0)
        return new AfxTemplateControlOf<CListCtrl>;
    return AfxNewTabTemplateControl(lpszClassName);
}

BOOL AfxMoreControlWindowProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A list is tried before a header. A header's messages arrive here once HeaderOf has attached
    // a CHeaderCtrl to it.
    if (auto* view = dynamic_cast<ListView*>(w))
        return ListProc(pWnd, view, message, wParam, lParam, pResult);
    if (auto* header = qobject_cast<QHeaderView*>(w))
        return HeaderProc(header, message, wParam, lParam, pResult);
    return AfxTabControlWindowProc(pWnd, w, message, wParam, lParam, pResult);
}

// CHeaderCtrl

CHeaderCtrl::CHeaderCtrl()
{
    // Registering from the constructor makes sure that the classes are known before a window is
    // created from this object.
    AfxRegisterControlClasses();
}

// For const members, since SendMessage is not const. lp must be a pointer; a member that passes a
// number in lParam calls SendMessage itself.
#define AFX_LIST_SEND(msg, wp, lp)                                                                                     \
    const_cast<CWnd*>(static_cast<const CWnd*>(this))                                                                  \
        ->SendMessage(msg, static_cast<WPARAM>(wp), reinterpret_cast<LPARAM>(lp))

int CHeaderCtrl::GetItemCount() const
{
    return static_cast<int>(AFX_LIST_SEND(HDM_GETITEMCOUNT, 0, nullptr));
}
BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const
{
    return static_cast<BOOL>(AFX_LIST_SEND(HDM_GETITEMW, nPos, pHeaderItem));
}
BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem)
{
    return static_cast<BOOL>(AFX_LIST_SEND(HDM_SETITEMW, nPos, pHeaderItem));
}
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const
{
    return static_cast<BOOL>(AFX_LIST_SEND(HDM_GETITEMRECT, nIndex, lpRect));
}
BOOL CHeaderCtrl::GetOrderArray(int* piArray, int iCount) const
{
    return static_cast<BOOL>(AFX_LIST_SEND(HDM_GETORDERARRAY, iCount, piArray));
}
BOOL CHeaderCtrl::SetOrderArray(int iCount, int* piArray)
{
    return static_cast<BOOL>(AFX_LIST_SEND(HDM_SETORDERARRAY, iCount, piArray));
}

// CListCtrl

CListCtrl::CListCtrl()
{
    AfxRegisterControlClasses();
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysListView32", nullptr, dwStyle, CRect(rect), pParentWnd, nID);
}

BOOL CListCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::CreateEx(dwExStyle, u"SysListView32", nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(AFX_LIST_SEND(LVM_GETITEMCOUNT, 0, nullptr));
}
BOOL CListCtrl::SetItemCount(int nItems)
{
    return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)));
}
BOOL CListCtrl::SetItemCountEx(int iCount, DWORD dwFlags)
{
    // The flags travel in lParam, but ListProc reads the count alone and treats all values of them
    // alike.
    return static_cast<BOOL>(SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(iCount), static_cast<LPARAM>(dwFlags)));
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn)
{
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    // -1 leaves the width out of the mask, and the column keeps the width the header gives a new
    // section.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)));
}
int CListCtrl::GetColumnWidth(int nCol) const
{
    return static_cast<int>(AFX_LIST_SEND(LVM_GETCOLUMNWIDTH, nCol, nullptr));
}
BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    // Only 16 bits of the width are carried; ListProc extends the sign again.
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    auto hWnd = reinterpret_cast<HWND>(AFX_LIST_SEND(LVM_GETHEADER, 0, nullptr));
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(hWnd));
}

int CListCtrl::InsertItem(const LVITEM* pItem)
{
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    // Works on the model directly, so no message passes through the control's map. The rows behind
    // move up by one, and numbers a caller kept for them are then out of date.
    ListView* view = ViewOf(this);
    if (!view || view->m_model->m_ownerData || nItem < 0 || nItem >= static_cast<int>(view->m_model->m_rows.size()))
        return FALSE;
    view->m_model->beginRemoveRows(QModelIndex(), nItem, nItem);
    view->m_model->m_rows.erase(view->m_model->m_rows.begin() + nItem);
    view->m_model->endRemoveRows();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPTSTR>(lpszText);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    CString text;
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.cchTextMax = kTextBuffer;
    // The cell is copied into the string's own buffer, and ReleaseBuffer then cuts the string to
    // the length that was copied.
    item.pszText = text.GetBufferSetLength(kTextBuffer);
    int n = static_cast<int>(AFX_LIST_SEND(LVM_GETITEMTEXTW, nItem, &item));
    text.ReleaseBuffer(n);
    return text;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    // Set directly in the held row. An owner-data list has nowhere to keep it and gives FALSE.
    ListView* view = ViewOf(this);
    if (!view || view->m_model->m_ownerData || nItem < 0 || nItem >= static_cast<int>(view->m_model->m_rows.size()))
        return FALSE;
    view->m_model->m_rows[static_cast<size_t>(nItem)].data = dwData;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    ListView* view = ViewOf(this);
    if (!view || view->m_model->m_ownerData || nItem < 0 || nItem >= static_cast<int>(view->m_model->m_rows.size()))
        return 0;
    return static_cast<DWORD_PTR>(view->m_model->m_rows[static_cast<size_t>(nItem)].data);
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(
        LVM_GETNEXTITEM, static_cast<WPARAM>(static_cast<LONG>(nItem)), MAKELPARAM(nFlags, 0)));
}

UINT CListCtrl::GetSelectedCount() const
{
    return static_cast<UINT>(AFX_LIST_SEND(LVM_GETSELECTEDCOUNT, 0, nullptr));
}

POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    int first = GetNextItem(-1, LVNI_SELECTED);
    // A position is the row number plus one, so that row 0 does not look like the null that ends
    // the walk.
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(first) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const
{
    // Returns the row pos stands for and moves pos to the next selected one. With rows 2 and 5
    // selected, pos is 3, then 6, then null, and the calls return 2 and 5. A position is a row
    // number, so deleting rows or changing the selection during the walk alters what comes next.
    // pos must not be null.
    int item = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
    int next = GetNextItem(item, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
    return item;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(static_cast<LONG>(nItem)), reinterpret_cast<LPARAM>(&item)));
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    return static_cast<UINT>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem),
                                                                       static_cast<LPARAM>(nMask)));
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK)
{
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
}

BOOL CListCtrl::Scroll(CSize size)
{
    return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(static_cast<LONG>(size.cx)), size.cy));
}
int CListCtrl::GetTopIndex() const
{
    return static_cast<int>(AFX_LIST_SEND(LVM_GETTOPINDEX, 0, nullptr));
}
int CListCtrl::GetCountPerPage() const
{
    return static_cast<int>(AFX_LIST_SEND(LVM_GETCOUNTPERPAGE, 0, nullptr));
}
int CListCtrl::GetHotItem() const
{
    return static_cast<int>(AFX_LIST_SEND(LVM_GETHOTITEM, 0, nullptr));
}
BOOL CListCtrl::RedrawItems(int nFirst, int nLast)
{
    // ListProc repaints all the visible rows, whichever range is given, so Update for one item
    // does the same.
    return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast));
}
BOOL CListCtrl::Update(int nItem)
{
    return RedrawItems(nItem, nItem);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    if (!lpRect)
        return FALSE;
    // The rectangle carries the area code in, in its left, and the answer out. GetSubItemRect
    // below also sends the column, in top.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(AFX_LIST_SEND(LVM_GETITEMRECT, nItem, lpRect));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
{
    ref.top = iSubItem;
    ref.left = nArea;
    return static_cast<BOOL>(AFX_LIST_SEND(LVM_GETSUBITEMRECT, iItem, static_cast<RECT*>(&ref)));
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info{};
    info.pt = pt;
    int item = static_cast<int>(AFX_LIST_SEND(LVM_HITTEST, 0, &info));
    // The row is returned in any case; the flags tell apart a point above the rows and one beside
    // them.
    if (pFlags)
        *pFlags = info.flags;
    return item;
}

int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo)
{
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
}
DWORD CListCtrl::GetExtendedStyle() const
{
    return static_cast<DWORD>(AFX_LIST_SEND(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, nullptr));
}
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    // Sent with a mask of 0, so this replaces the whole set of styles and does not add to it. The
    // return value is the old set.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
}
COLORREF CListCtrl::GetTextColor() const
{
    return static_cast<COLORREF>(AFX_LIST_SEND(LVM_GETTEXTCOLOR, 0, nullptr));
}
BOOL CListCtrl::SetTextColor(COLORREF cr)
{
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)));
}
COLORREF CListCtrl::GetBkColor() const
{
    return static_cast<COLORREF>(AFX_LIST_SEND(LVM_GETBKCOLOR, 0, nullptr));
}
BOOL CListCtrl::SetBkColor(COLORREF cr)
{
    return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)));
}
COLORREF CListCtrl::GetTextBkColor() const
{
    return static_cast<COLORREF>(AFX_LIST_SEND(LVM_GETTEXTBKCOLOR, 0, nullptr));
}
BOOL CListCtrl::SetTextBkColor(COLORREF cr)
{
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)));
}

// The control keeps the handle; the C++ objects are remembered only to give them back.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    ListView* view = ViewOf(this);
    if (!view || nImageListType != LVSIL_SMALL)
        return nullptr;
    // Read before the message is sent, as the old object is what the caller gets back.
    CImageList* pOld = view->m_pSmallImageList;
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    view->m_pSmallImageList = pImageList;
    return pOld;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    ListView* view = ViewOf(this);
    return view && nImageListType == LVSIL_SMALL ? view->m_pSmallImageList : nullptr;
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    return static_cast<CEdit*>(
        CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(nItem)))));
}

CEdit* CListCtrl::GetEditControl() const
{
    return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(AFX_LIST_SEND(LVM_GETEDITCONTROL, 0, nullptr))));
}

INT_PTR CListCtrl::OnToolHitTest(CPoint, TOOLINFO*) const
{
    // -1 means that there is no tool at the point, so ShowCellTip shows nothing. A derived list
    // returns another id to have its tip text asked for.
    return -1;
}

void AfxFailListPicturesForTesting(bool bFail)
{
    g_bFailPictures = bFail;
}

void AfxReleaseIdleListPicture()
{
    // A stage handler that runs an event loop can let the timer fire during a paint. The picture
    // then stays, and the next paint starts the timer again.
    if (g_bSharedSurfaceInUse)
        return;
    delete g_pSharedSurface;
    g_pSharedSurface = nullptr;
}

bool AfxListPictureHeldForTesting()
{
    return g_pSharedSurface != nullptr;
}
