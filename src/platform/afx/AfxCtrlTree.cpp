// The tree view control over a QTreeWidget. Item handles are numbers the control hands out,
// so a handle of a deleted item names nothing instead of freed memory.
#include "afx/AfxCtrlTree.h"

#include "afx/AfxCtrlPrivate.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <unordered_map>

// Wraps a QTreeWidget so that it answers tree view messages. The CTreeCtrl methods pack their
// arguments into a message and send it to the control. AfxTreeControlWindowProc resolves the
// handle through the widget's map and acts on the Qt item. In the other direction, Qt's
// current-item signal is turned into TVN_SELCHANGED for the owning window. Map and items must stay
// in step: an item is registered before it is inserted and forgotten before it is deleted.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace {

// Both values live on column 0 of the item itself: its handle, and the caller's lParam.
constexpr int kHandleRole = Qt::UserRole + 1;
constexpr int kDataRole = Qt::UserRole + 2;

// Owns the table from handle to item. Handles come from a counter that is not reset, even by
// ForgetAll, so a number is not given out again after its item is gone.
class TreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

    // Null and the TVI_ constants are not registered, so they yield nullptr just like a stale
    // handle. Callers that treat them differently must test for them separately.
    QTreeWidgetItem* Item(HTREEITEM hItem) const
    {
        auto it = m_items.find(reinterpret_cast<ULONG_PTR>(hItem));
        return it == m_items.end() ? nullptr : it->second;
    }
    // Reads the number stored on the item, which saves a reverse search of the map.
    static HTREEITEM Handle(const QTreeWidgetItem* item)
    {
        return item ? reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(item->data(0, kHandleRole).toULongLong()))
                    : nullptr;
    }
    HTREEITEM Register(QTreeWidgetItem* item)
    {
        const ULONG_PTR nHandle = m_next++;
        item->setData(0, kHandleRole, QVariant::fromValue<qulonglong>(nHandle));
        m_items[nHandle] = item;
        return reinterpret_cast<HTREEITEM>(nHandle);
    }
    // Walks the whole subtree, because deleting a QTreeWidgetItem also deletes its children and
    // their map entries would otherwise point at freed items. Must run while the item is still
    // alive.
    void Forget(QTreeWidgetItem* item)
    {
        for (int i = 0; i < item->childCount(); ++i)
            Forget(item->child(i));
        m_items.erase(static_cast<ULONG_PTR>(item->data(0, kHandleRole).toULongLong()));
    }
    void ForgetAll() { m_items.clear(); }

    // Above zero while a message handler is changing the tree, so the signal handler can tell code
    // from user. It is a counter because a notification handler may itself send another message
    // that changes the tree.
    int m_programmatic = 0;

private:
    std::unordered_map<ULONG_PTR, QTreeWidgetItem*> m_items;
    ULONG_PTR m_next = 1;
};

// A null item gives an all-zero record with an empty mask, as for itemOld on the first selection.
// The text is not included; a handler has to ask for it by handle.
TVITEM ItemInfo(const QTreeWidgetItem* item)
{
    TVITEM info{};
    if (item) {
        info.mask = TVIF_HANDLE | TVIF_PARAM;
        info.hItem = TreeWidget::Handle(item);
        info.lParam = static_cast<LPARAM>(item->data(0, kDataRole).toLongLong());
    }
    return info;
}

QWidget* MakeTree(CWnd*, const CREATESTRUCT& cs, QWidget* parent)
{
    const DWORD style = static_cast<DWORD>(cs.style);
    auto* tree = new TreeWidget(parent);
    tree->setColumnCount(1);
    tree->header()->hide();
    tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Runs synchronously inside whatever call moved the current item. The tree is also the context
    // object, so the connection ends with it.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                         // TVGN_CARET reports the current item, so the highlighted selection is
                         // made to follow it.
                         if (current)
                             current->setSelected(true);
                         // Without a CWnd for the widget there is no sender, and the change goes
                         // unreported.
                         CWnd* pWnd = CWnd::FromHandle(AfxHandleFromWidget(tree));
                         if (!pWnd)
                             return;
                         NMTREEVIEW nm{};
                         nm.hdr.code = TVN_SELCHANGED;
                         nm.action = tree->m_programmatic ? TVC_UNKNOWN : TVC_BYMOUSE;
                         nm.itemOld = ItemInfo(previous);
                         nm.itemNew = ItemInfo(current);
                         AfxSendNotify(pWnd, &nm.hdr);
                     });
    return tree;
}

// Gives nullptr both for top level and for an unknown handle; InsertItem tells the two apart.
QTreeWidgetItem* ParentItem(TreeWidget* tree, HTREEITEM hParent)
{
    return hParent == TVI_ROOT || !hParent ? nullptr : tree->Item(hParent);
}

LRESULT InsertItem(TreeWidget* tree, const TVINSERTSTRUCT* pInsert)
{
    if (!pInsert)
        return 0;
    QTreeWidgetItem* parent = ParentItem(tree, pInsert->hParent);
    // A stale parent is refused before anything is allocated, rather than letting the item land at
    // the top level.
    if (pInsert->hParent && pInsert->hParent != TVI_ROOT && !parent)
        return 0;
    auto* item = new QTreeWidgetItem;
    if (pInsert->item.mask & TVIF_TEXT)
        item->setText(0, AfxToQString(pInsert->item.pszText));
    // The data is stored even without TVIF_PARAM, as 0, so later reads find a defined value.
    item->setData(0, kDataRole,
                  QVariant::fromValue<qlonglong>((pInsert->item.mask & TVIF_PARAM) ? pInsert->item.lParam : 0));
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    // Appending is the default, and also what a null, TVI_ROOT or unknown hInsertAfter ends up
    // with.
    int at = count;
    if (pInsert->hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (pInsert->hInsertAfter != TVI_LAST && pInsert->hInsertAfter != TVI_ROOT) {
        if (QTreeWidgetItem* after = tree->Item(pInsert->hInsertAfter))
            at = (parent ? parent->indexOfChild(after) : tree->indexOfTopLevelItem(after)) + 1;
        // An item that is not a child of this parent has index -1, giving 0 here, and the new one
        // goes last. A real sibling at index 0 gives 1, so the new item lands right behind it.
        if (at <= 0)
            at = count;
    }
    // Registered before insertion, so a notification raised by the insertion already carries a
    // valid handle.
    const HTREEITEM hItem = tree->Register(item);
    ++tree->m_programmatic;
    if (parent) {
        parent->insertChild(at, item);
        // Adding a child opens its parent, even one the user had collapsed.
        parent->setExpanded(true);
    } else {
        tree->insertTopLevelItem(at, item);
    }
    --tree->m_programmatic;
    return reinterpret_cast<LRESULT>(hItem);
}

// The first switch holds the codes that work without an item; the second needs one to find its
// place among its siblings. Past the last sibling, Qt's accessors return nullptr: with three
// children, TVGN_NEXT from index 2 asks for child 3 and gets none.
QTreeWidgetItem* NextItem(TreeWidget* tree, QTreeWidgetItem* item, UINT nCode)
{
    switch (nCode) {
    case TVGN_ROOT:
        return tree->topLevelItem(0);
    case TVGN_CARET:
        return tree->currentItem();
    case TVGN_CHILD:
        if (!item || item == reinterpret_cast<QTreeWidgetItem*>(-1))
            return tree->topLevelItem(0);
        return item->child(0);
    default:
        break;
    }
    if (!item)
        return nullptr;
    QTreeWidgetItem* parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    switch (nCode) {
    case TVGN_NEXT:
        return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
    case TVGN_PREVIOUS:
        return index <= 0 ? nullptr : parent ? parent->child(index - 1) : tree->topLevelItem(index - 1);
    case TVGN_PARENT:
        return parent;
    default:
        return nullptr;
    }
}

} // namespace

// TRUE means the message was handled and *pResult is set; FALSE leaves it to the caller. A stale
// handle still counts as handled, with a result of 0.
BOOL AfxTreeControlWindowProc(CWnd*, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* tree = dynamic_cast<TreeWidget*>(w);
    if (!tree)
        return FALSE;
    // Meaningful just for messages that pass a handle in lParam; insert and get/set item pass a
    // pointer there.
    const auto hItem = reinterpret_cast<HTREEITEM>(lParam);
    switch (message) {
    case TVM_INSERTITEMW:
        *pResult = InsertItem(tree, reinterpret_cast<const TVINSERTSTRUCT*>(lParam));
        return TRUE;
    case TVM_DELETEITEM:
        ++tree->m_programmatic;
        // A null handle empties the whole tree, exactly like TVI_ROOT.
        if (hItem == TVI_ROOT || !hItem) {
            tree->clear();
            tree->ForgetAll();
            *pResult = TRUE;
        } else if (QTreeWidgetItem* item = tree->Item(hItem)) {
            // Has to come before the delete, since it reads the handles from the item and its
            // children.
            tree->Forget(item);
            delete item;
            *pResult = TRUE;
        } else {
            *pResult = FALSE;
        }
        --tree->m_programmatic;
        return TRUE;
    case TVM_GETCOUNT: {
        int n = 0;
        // Visits items at all depths, expanded or not, so the cost grows with the tree.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            ++n;
        *pResult = n;
        return TRUE;
    }
    case TVM_GETNEXTITEM: {
        const UINT nCode = static_cast<UINT>(wParam);
        QTreeWidgetItem* item = tree->Item(hItem);
        if (nCode != TVGN_ROOT && nCode != TVGN_CARET && nCode != TVGN_CHILD && !item) {
            *pResult = 0;
            return TRUE;
        }
        // Null and TVI_ROOT mean the first top-level item, but a stale handle must end here.
        // Otherwise NextItem would get a null item and restart the walk at the top of the tree.
        if (nCode == TVGN_CHILD && hItem && hItem != TVI_ROOT && !item) {
            *pResult = 0;
            return TRUE;
        }
        *pResult = reinterpret_cast<LRESULT>(TreeWidget::Handle(NextItem(tree, item, nCode)));
        return TRUE;
    }
    case TVM_SELECTITEM: {
        QTreeWidgetItem* item = tree->Item(hItem);
        // A null handle clears the selection; a stale one, or TVI_ROOT, fails and leaves the
        // selection as it was.
        if (hItem && !item) {
            *pResult = FALSE;
            return TRUE;
        }
        ++tree->m_programmatic;
        tree->setCurrentItem(item);
        if (!item)
            tree->clearSelection();
        --tree->m_programmatic;
        *pResult = TRUE;
        return TRUE;
    }
    case TVM_EXPAND:
    case TVM_ENSUREVISIBLE:
        if (QTreeWidgetItem* item = tree->Item(hItem)) {
            if (message == TVM_EXPAND)
                item->setExpanded(true);
            else
                tree->scrollToItem(item);
            *pResult = TRUE;
        } else {
            *pResult = FALSE;
        }
        return TRUE;
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
        auto* info = reinterpret_cast<TVITEM*>(lParam);
        // The handle comes from the structure, not from lParam itself.
        QTreeWidgetItem* item = info ? tree->Item(info->hItem) : nullptr;
        if (!item) {
            *pResult = FALSE;
            return TRUE;
        }
        // Just the fields named in the mask are touched; the rest of the caller's structure stays
        // as it was. TVIF_CHILDREN is answered on reading and ignored on writing.
        if (message == TVM_GETITEMW) {
            if (info->mask & TVIF_TEXT)
                AfxCopyText(item->text(0), info->pszText, info->cchTextMax);
            if (info->mask & TVIF_PARAM)
                info->lParam = static_cast<LPARAM>(item->data(0, kDataRole).toLongLong());
            if (info->mask & TVIF_CHILDREN)
                info->cChildren = item->childCount() > 0 ? 1 : 0;
        } else {
            if (info->mask & TVIF_TEXT)
                item->setText(0, AfxToQString(info->pszText));
            if (info->mask & TVIF_PARAM)
                item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(info->lParam));
        }
        *pResult = TRUE;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The class name must match the one CTreeCtrl::Create passes, as it selects the factory.
void AfxRegisterTreeClass()
{
    AfxRegisterWidgetClass(u"SysTreeView32", &MakeTree, &AfxControlClassProc);
}

CTreeCtrl::CTreeCtrl()
{
    // Done at construction, so it comes before any Create that looks the class up by name.
    AfxRegisterControlClasses();
}

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysTreeView32", nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT;
    // The cast is needed because TVITEM serves reading and writing alike; insertion just reads the
    // text.
    insert.item.pszText = const_cast<LPTSTR>(lpszItem);
    return InsertItem(&insert);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem)
{
    return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem)));
}

BOOL CTreeCtrl::DeleteAllItems()
{
    return DeleteItem(TVI_ROOT);
}

UINT CTreeCtrl::GetCount() const
{
    return static_cast<UINT>(const_cast<CTreeCtrl*>(this)->SendMessage(TVM_GETCOUNT));
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const
{
    return reinterpret_cast<HTREEITEM>(
        const_cast<CTreeCtrl*>(this)->SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem)
{
    return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)));
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode)
{
    return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
    return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // Starts zeroed, so a stale handle yields an empty string. Text longer than the buffer cannot
    // come back whole.
    TCHAR buffer[1024] = {};
    TVITEM info{};
    info.mask = TVIF_TEXT;
    info.hItem = hItem;
    info.pszText = buffer;
    info.cchTextMax = static_cast<int>(std::size(buffer));
    const_cast<CTreeCtrl*>(this)->SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    return CString(buffer);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
    TVITEM info{};
    info.mask = TVIF_TEXT;
    info.hItem = hItem;
    info.pszText = const_cast<LPTSTR>(lpszItem);
    return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}

// A stale handle gives 0, which looks the same as an item whose data is 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEM info{};
    info.mask = TVIF_PARAM;
    info.hItem = hItem;
    const_cast<CTreeCtrl*>(this)->SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    return static_cast<DWORD_PTR>(info.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEM info{};
    info.mask = TVIF_PARAM;
    info.hItem = hItem;
    info.lParam = static_cast<LPARAM>(dwData);
    return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&info)));
}
