// Menus and accelerator tables.
#include "afx/AfxMenu.h"

#include "afx/AfxSynthInput.h"
#include "afx/AfxWnd.h"
#include "afx/AfxWndStatePrivate.h"
#include "res/MenuResources.h"
#include "win/WinSystem.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

// Keeps menus as item vectors behind HMENU handles, shows them through Qt, and matches key
// messages against accelerator tables. NewMenu registers a handle in a shared set, and Valid
// checks that set before a menu is read, so a destroyed handle is refused. CMenu wraps such a
// handle, while MenuView refills a QMenu from the items when it opens. A chosen item leaves its id
// in a TrackState shared with the submenus, from which TrackPopupMenu or the menu bar makes the
// command. Destroying a menu destroys its submenus too.
struct MenuItem
{
    UINT nFlags; // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_DEFAULT ...
    // Stays 0 for popups and separators, since MakeItem fills it for commands only.
    UINT nID;
    CString strText;
    // Set only with MF_POPUP. The item owns this submenu: DestroyMenuTree follows it.
    HMENU hSubMenu;
};

// The state bits that MakeItem keeps from a caller's flags and GetMenuState reports back.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE;

} // namespace

struct HMENU__
{
    std::vector<MenuItem> items;
    MENUINFO info{};
    // The CMenu that attached this handle, not owned; Detach and DestroyMenuTree keep the two
    // pointers in step.
    CMenu* pPermanent = nullptr;
    // Made by FromHandle when no CMenu is attached, and freed together with the menu.
    std::unique_ptr<CMenu> pTemporary;
};

struct HACCEL__
{
    std::vector<ACCEL> entries;
};

namespace {

std::set<HMENU>& LiveMenus()
{
    // Never destroyed: the application object, a static one, still frees its document
    // templates' menus while the other static objects go at exit.
    static auto* menus = new std::set<HMENU>;
    return *menus;
}

// Menu bars and popups are the same kind of object. A handle made without passing here would fail
// Valid everywhere.
HMENU NewMenu()
{
    auto hMenu = new HMENU__;
    hMenu->info.cbSize = sizeof(MENUINFO);
    LiveMenus().insert(hMenu);
    return hMenu;
}

// Looks up the pointer's value without dereferencing it, so a handle that has been freed can still
// be asked about.
bool Valid(HMENU hMenu)
{
    return hMenu && LiveMenus().count(hMenu) != 0;
}

// The item of nPosition (an index with MF_BYPOSITION, else a command id searched in the
// submenus too), and the menu that holds it.
MenuItem* FindItem(HMENU hMenu, UINT nPosition, UINT nFlags, HMENU* phOwner = nullptr)
{
    if (!Valid(hMenu))
        return nullptr;
    if (nFlags & MF_BYPOSITION) {
        if (nPosition >= hMenu->items.size())
            return nullptr;
        if (phOwner)
            *phOwner = hMenu;
        // The pointer leads into the item vector: an insert or erase in the same menu makes it
        // stale.
        return &hMenu->items[nPosition];
    }
    for (MenuItem& item : hMenu->items) {
        // Popups and separators carry nID 0, so they are passed over lest they answer a search for
        // command 0.
        if (!(item.nFlags & (MF_POPUP | MF_SEPARATOR)) && item.nID == nPosition) {
            if (phOwner)
                *phOwner = hMenu;
            return &item;
        }
        // The search goes depth first in item order. When an id occurs twice, the one inside an
        // earlier popup wins over a later item of this menu.
        if (item.nFlags & MF_POPUP)
            if (MenuItem* pFound = FindItem(item.hSubMenu, nPosition, nFlags, phOwner))
                return pFound;
    }
    return nullptr;
}

MenuItem MakeItem(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    // The mask drops bits such as MF_BYPOSITION, which say how to find an item and not what it is.
    // Callers can therefore pass their flags on whole.
    MenuItem item{nFlags & (MF_POPUP | MF_SEPARATOR | kStateFlags | MF_MENUBREAK | MF_MENUBARBREAK | MF_HELP), 0,
                  CString(lpszNewItem ? lpszNewItem : u""), nullptr};
    // With MF_POPUP the id argument carries the submenu's handle, as in the Windows call.
    if (nFlags & MF_POPUP)
        item.hSubMenu = reinterpret_cast<HMENU>(nIDNewItem);
    else if (!(nFlags & MF_SEPARATOR))
        item.nID = static_cast<UINT>(nIDNewItem);
    return item;
}

void DestroyMenuTree(HMENU hMenu)
{
    if (!Valid(hMenu))
        return;
    // The handle must leave the set before the delete below. Freeing pTemporary runs ~CMenu, which
    // calls DestroyMenu for this same handle; it stops there only because Valid now fails.
    LiveMenus().erase(hMenu);
    for (MenuItem& item : hMenu->items)
        if (item.nFlags & MF_POPUP)
            DestroyMenuTree(item.hSubMenu);
    // The attached CMenu may outlive the menu, so it is left empty instead of holding a freed
    // handle.
    if (hMenu->pPermanent)
        hMenu->pPermanent->m_hMenu = nullptr;
    delete hMenu;
}

// Builds the tree from a flat list of records with depths. levels[d] is the menu that takes items
// of depth d: a popup at depth 0 makes levels {root, sub}, a following record of depth 1 goes into
// sub, and the next one of depth 0 cuts levels back to {root}.
HMENU MenuFromResource(const res::MenuResource& resource)
{
    HMENU hRoot = NewMenu();
    std::vector<HMENU> levels{hRoot};
    for (size_t i = 0; i < resource.itemCount; ++i) {
        const res::MenuItemRecord& record = resource.items[i];
        // A record cannot lie deeper than the innermost open popup, so a larger depth is pulled
        // back to it; levels never becomes empty, as the root stays.
        const size_t nDepth = std::min<size_t>(record.depth, levels.size() - 1);
        levels.resize(nDepth + 1);
        HMENU hParent = levels.back();
        if (record.flags & res::kMenuPopup) {
            HMENU hSub = NewMenu();
            hParent->items.push_back(MakeItem(record.flags | MF_POPUP, reinterpret_cast<UINT_PTR>(hSub),
                                              reinterpret_cast<LPCTSTR>(record.text)));
            levels.push_back(hSub);
        } else {
            hParent->items.push_back(MakeItem(record.flags, record.id, reinterpret_cast<LPCTSTR>(record.text)));
        }
    }
    return hRoot;
}

// Tells a MAKEINTRESOURCE number from a real string pointer: a value with nothing above its low 16
// bits, such as 128, is an id.
UINT ResourceId(LPCTSTR lpszName, bool* pbIsId)
{
    const auto nValue = reinterpret_cast<ULONG_PTR>(lpszName);
    *pbIsId = (nValue >> 16) == 0;
    return static_cast<UINT>(nValue);
}

// What one shown menu (a popup or a menu-bar popup) and its submenus share.
struct TrackState
{
    HWND hWndOwner = nullptr;
    // TrackPopupMenu then returns the chosen id instead of posting WM_COMMAND.
    bool bReturnCommand = false;
    bool bNotify = true;
    // 0 means that nothing was chosen; an item's triggered signal puts its id here.
    UINT nChosen = 0;
};

// Keeps a shown menu in step with the menu's items: each time it opens, the owner gets
// WM_INITMENUPOPUP and the actions are made again from the items as they are then.
class MenuView : public QObject
{
public:
    // The view is a child of pMenu, so Qt deletes it with the menu and callers need not keep the
    // pointer. Filling the menu here already lets a caller measure it before it is shown.
    MenuView(QMenu* pMenu, HMENU hMenu, UINT nIndex, std::shared_ptr<TrackState> pState)
        : QObject(pMenu), m_pMenu(pMenu), m_hMenu(hMenu), m_nIndex(nIndex), m_pState(std::move(pState))
    {
        QObject::connect(pMenu, &QMenu::aboutToShow, this, [this] { AboutToShow(); });
        QObject::connect(pMenu, &QMenu::hovered, this, [this](QAction* pAction) { Hovered(pAction); });
        pMenu->installEventFilter(this);
        Populate();
    }

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pObject == m_pMenu && pEvent->type() == QEvent::KeyPress)
            return SharedMnemonic(*static_cast<QKeyEvent*>(pEvent));
        return QObject::eventFilter(pObject, pEvent);
    }

private:
    // A letter that several items share moves to the next of them that is enabled, as each
    // press does in a Windows menu. Qt's menu goes to the first of them only, and when that
    // one is greyed it goes nowhere: an enabled item after it could never be reached.
    bool SharedMnemonic(const QKeyEvent& event)
    {
        // Keys without a single character, such as arrows, and combinations with Ctrl are left to
        // Qt.
        if (event.text().size() != 1 || (event.modifiers() & ~(Qt::AltModifier | Qt::ShiftModifier)))
            return false;
        const char16_t chLetter = event.text().at(0).toUpper().unicode();
        std::vector<QAction*> sharing;
        for (QAction* pAction : m_pMenu->actions()) {
            // The mnemonic is Alt plus the letter. The mask strips the modifier bits, and Qt's
            // code for a letter is its upper-case character, hence toUpper above.
            const QKeySequence mnemonic = QKeySequence::mnemonic(pAction->text());
            if (!pAction->isSeparator() && pAction->isVisible() && !mnemonic.isEmpty() &&
                (mnemonic[0].toCombined() & 0xFFFF) == chLetter)
                sharing.push_back(pAction);
        }
        // With one match or none Qt's own handling is right, so the key is passed on.
        if (sharing.size() < 2)
            return false;
        const auto current = std::find(sharing.begin(), sharing.end(), m_pMenu->activeAction());
        // Starts after the active item and wraps round. With three sharing items and the one at 1
        // active, the order tried is 2, 0, 1; with none active it is 0, 1, 2.
        const size_t nStart = current == sharing.end() ? 0 : static_cast<size_t>(current - sharing.begin()) + 1;
        for (size_t n = 0; n < sharing.size(); ++n) {
            QAction* pAction = sharing[(nStart + n) % sharing.size()];
            if (pAction->isEnabled()) {
                m_pMenu->setActiveAction(pAction);
                break;
            }
        }
        // The key is consumed even when all sharing items are greyed, so Qt does not act on it as
        // well.
        return true;
    }

    // The message goes out before Populate because the owner may grey, check or add items while
    // handling it. Populate tests the handle anew, as the handler may also have destroyed the
    // menu.
    void AboutToShow()
    {
        if (m_pState->bNotify && Valid(m_hMenu))
            SendMessage(m_pState->hWndOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m_hMenu),
                        MAKELPARAM(m_nIndex, FALSE));
        Populate();
    }

    void Hovered(QAction* pAction)
    {
        if (!m_pState->bNotify || !Valid(m_hMenu))
            return;
        // Populate makes exactly one action per item, separators included, so an action's index is
        // also its item's index.
        const int nPos = static_cast<int>(m_pMenu->actions().indexOf(pAction));
        if (nPos < 0 || static_cast<size_t>(nPos) >= m_hMenu->items.size())
            return;
        const MenuItem& item = m_hMenu->items[static_cast<size_t>(nPos)];
        // WM_MENUSELECT names a popup by its position and a command by its id.
        const UINT nItem = (item.nFlags & MF_POPUP) ? static_cast<UINT>(nPos) : item.nID;
        const UINT nFlags =
            (item.nFlags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED)) | MF_HILITE;
        SendMessage(m_pState->hWndOwner, WM_MENUSELECT, MAKEWPARAM(nItem, nFlags), reinterpret_cast<LPARAM>(m_hMenu));
    }

    void Populate()
    {
        // The submenus are children of m_pMenu and clear does not delete them, so without this
        // step another set would pile up with each opening. deleteLater lets a signal still
        // running in one of them finish.
        for (QMenu* pSub : m_subMenus)
            if (pSub)
                pSub->deleteLater();
        m_subMenus.clear();
        m_pMenu->clear();
        if (!Valid(m_hMenu))
            return;
        for (size_t i = 0; i < m_hMenu->items.size(); ++i) {
            const MenuItem& item = m_hMenu->items[i];
            if (item.nFlags & MF_SEPARATOR) {
                m_pMenu->addSeparator();
                continue;
            }
            QAction* pAction = nullptr;
            if (item.nFlags & MF_POPUP) {
                auto* pSub = new QMenu(AfxQString(item.strText.GetString()), m_pMenu);
                // This view fills itself at once, so building the root builds the whole tree.
                // Sharing m_pState lets a choice at any depth reach the one place that is read
                // afterwards.
                new MenuView(pSub, item.hSubMenu, static_cast<UINT>(i), m_pState);
                m_subMenus.push_back(pSub);
                pAction = m_pMenu->addMenu(pSub);
            } else {
                pAction = m_pMenu->addAction(AfxQString(item.strText.GetString()));
                // The mark comes from the item's flags. A toggle that Qt makes on a click lasts
                // only until the next Populate.
                if (item.nFlags & MF_CHECKED) {
                    pAction->setCheckable(true);
                    pAction->setChecked(true);
                }
                // The id is copied because item refers into a vector that may change before the
                // signal comes; the captured shared_ptr likewise keeps the state alive.
                const UINT nID = item.nID;
                std::shared_ptr<TrackState> pState = m_pState;
                QObject::connect(pAction, &QAction::triggered, pAction, [pState, nID] { pState->nChosen = nID; });
            }
            pAction->setEnabled(!(item.nFlags & (MF_GRAYED | MF_DISABLED)));
        }
    }

    QMenu* m_pMenu;
    // Not owned. The menu may be destroyed while the QMenu still exists, so it is tested with
    // Valid before use.
    HMENU m_hMenu;
    // The position in the parent menu, sent with WM_INITMENUPOPUP; 0 for a popup shown on its own.
    UINT m_nIndex;
    std::shared_ptr<TrackState> m_pState;
    // QPointer turns null when Qt deletes a submenu first, which Populate tests for.
    std::vector<QPointer<QMenu>> m_subMenus;
};

} // namespace

// The view hangs on the returned QMenu and holds the state, so both go when that menu is deleted,
// by the caller or with pParent.
QMenu* AfxBuildPopup(HMENU hMenu, HWND hWndOwner, QWidget* pParent)
{
    auto pState = std::make_shared<TrackState>();
    pState->hWndOwner = hWndOwner;
    auto* pMenu = new QMenu(pParent);
    new MenuView(pMenu, hMenu, 0, pState);
    return pMenu;
}

namespace {

// The dynamic property in which a bar keeps the signature of what it was last filled with.
constexpr const char* kShownMenuProperty = "afxShownMenu";

// All that a bar filled from the menu shows and does, down to the last popup: the bar is
// filled again only when this changes. Every document window that becomes active sets its
// menu on the main frame, most often the very menu the bar already shows.
void AppendMenuSignature(QString& strSignature, HMENU hMenu, int nDepth)
{
    // The depth limit ends the recursion for a menu nested beyond 16 levels; an invalid handle
    // gets the same mark.
    if (!Valid(hMenu) || nDepth > 16) {
        strSignature += QLatin1Char('!');
        return;
    }
    strSignature += QStringLiteral("(%1:%2;").arg(reinterpret_cast<quintptr>(hMenu)).arg(hMenu->info.dwStyle);
    for (const MenuItem& item : hMenu->items) {
        strSignature +=
            QStringLiteral("%1,%2,%3,").arg(item.nFlags).arg(item.nID).arg(reinterpret_cast<quintptr>(item.hSubMenu));
        strSignature += QString::fromUtf16(item.strText.GetString(), item.strText.GetLength());
        strSignature += QLatin1Char(';');
        if (item.nFlags & MF_POPUP)
            AppendMenuSignature(strSignature, item.hSubMenu, nDepth + 1);
    }
    strSignature += QLatin1Char(')');
}

} // namespace

// An invalid QVariant removes the property. It then reads as an empty string, which no signature
// equals, so the next AfxFillMenuBar fills the bar even from an unchanged menu.
void AfxForgetShownMenu(QMenuBar* pBar)
{
    if (pBar)
        pBar->setProperty(kShownMenuProperty, QVariant());
}

void AfxFillMenuBar(QMenuBar* pBar, HMENU hMenu, CWnd* pOwner)
{
    // The owner is part of the signature because the connections below capture its handle: the
    // same menu with another owner must be connected again.
    QString strSignature = QString::number(reinterpret_cast<quintptr>(pOwner ? pOwner->GetSafeHwnd() : nullptr));
    AppendMenuSignature(strSignature, hMenu, 0);
    if (pBar->property(kShownMenuProperty).toString() == strSignature)
        return;
    pBar->setProperty(kShownMenuProperty, strSignature);
    // Only the top popups are deleted here, and their submenus go with them as children. The
    // deletion is deferred in case this call comes from a signal of one of them.
    for (QMenu* pOld : pBar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        pOld->deleteLater();
    pBar->clear();
    if (!Valid(hMenu))
        return;
    const HWND hWndOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    for (size_t i = 0; i < hMenu->items.size(); ++i) {
        const MenuItem& item = hMenu->items[i];
        // Separators are not shown in the bar but still count in i, so the index given to MenuView
        // remains the position in the menu.
        if (item.nFlags & MF_SEPARATOR)
            continue;
        QAction* pAction = nullptr;
        if (item.nFlags & MF_POPUP) {
            // A command of the bar's popups reaches the owner when the popup has closed.
            auto pState = std::make_shared<TrackState>();
            pState->hWndOwner = hWndOwner;
            auto* pMenu = new QMenu(AfxQString(item.strText.GetString()), pBar);
            new MenuView(pMenu, item.hSubMenu, static_cast<UINT>(i), pState);
            // Flags of 0xFFFF with a null menu are the Windows notice that a menu has closed.
            QObject::connect(pMenu, &QMenu::aboutToHide, pMenu,
                             [pState] { SendMessage(pState->hWndOwner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); });
            // The menu tells of a chosen item before the item's own signal has named it, so
            // the command is read once every signal of the choice has run.
            QObject::connect(
                pMenu, &QMenu::triggered, pMenu,
                [pState] {
                    if (pState->nChosen)
                        PostMessage(pState->hWndOwner, WM_COMMAND, pState->nChosen, 0);
                    // Reset so that the next choice in this popup starts from nothing chosen.
                    pState->nChosen = 0;
                },
                Qt::QueuedConnection);
            pAction = pBar->addMenu(pMenu);
        } else {
            pAction = pBar->addAction(AfxQString(item.strText.GetString()));
            // A command directly in the bar has no popup and no TrackState, so it posts its id
            // itself.
            const UINT nID = item.nID;
            QObject::connect(pAction, &QAction::triggered, pAction,
                             [hWndOwner, nID] { PostMessage(hWndOwner, WM_COMMAND, nID, 0); });
        }
        pAction->setEnabled(!(item.nFlags & (MF_GRAYED | MF_DISABLED)));
    }
}

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::CMenu() : m_hMenu(nullptr) {}

// Destroys the menu it still holds, with all submenus. Call Detach first when the handle must live
// on.
CMenu::~CMenu()
{
    DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const
{
    // Reading this through a volatile copy keeps the compiler from dropping the null test as
    // needless.
    const CMenu* volatile pThis = this;
    return pThis ? pThis->m_hMenu : nullptr;
}

// Prefers the attached CMenu and otherwise makes one temporary object, which later calls return
// again. It belongs to the menu: don't delete it or keep it beyond the menu's life.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!Valid(hMenu))
        return nullptr;
    if (hMenu->pPermanent)
        return hMenu->pPermanent;
    if (!hMenu->pTemporary) {
        hMenu->pTemporary = std::make_unique<CMenu>();
        hMenu->pTemporary->m_hMenu = hMenu;
    }
    return hMenu->pTemporary.get();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // An object that already holds a menu refuses another, since overwriting m_hMenu would lose
    // the first.
    if (m_hMenu || !Valid(hMenu))
        return FALSE;
    m_hMenu = hMenu;
    hMenu->pPermanent = this;
    return TRUE;
}

// Hands the menu to the caller, who must now destroy it.
HMENU CMenu::Detach()
{
    const HMENU hMenu = m_hMenu;
    // A temporary CMenu holds the handle without being pPermanent, so it must not clear another
    // object's link.
    if (Valid(hMenu) && hMenu->pPermanent == this)
        hMenu->pPermanent = nullptr;
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::CreateMenu()
{
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu()
{
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    HMENU hMenu = ::LoadMenu(nullptr, lpszResourceName);
    if (!hMenu)
        return FALSE;
    // Attach fails when this object already holds a menu; the one just loaded has no other owner
    // then and is destroyed.
    if (!Attach(hMenu)) {
        ::DestroyMenu(hMenu);
        return FALSE;
    }
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    HMENU hMenu = Detach();
    // Ends the call that comes from a temporary CMenu's destructor while its menu is being
    // deleted; going on would delete the menu twice.
    if (!Valid(hMenu))
        return FALSE;
    // A temporary CMenu of this handle goes with it; this object is never that one here.
    DestroyMenuTree(hMenu);
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    if (!Valid(m_hMenu))
        return FALSE;
    HMENU hOwner = m_hMenu;
    size_t nIndex = m_hMenu->items.size();
    if (nFlags & MF_BYPOSITION) {
        // A position past the end, (UINT)-1 among them, leaves nIndex at the size and so appends.
        if (nPosition < nIndex)
            nIndex = nPosition;
    } else {
        // The id may be found in a submenu. hOwner then becomes that submenu, and the new item
        // goes in there, before the one found.
        MenuItem* pItem = FindItem(m_hMenu, nPosition, MF_BYCOMMAND, &hOwner);
        if (!pItem)
            return FALSE;
        nIndex = static_cast<size_t>(pItem - hOwner->items.data());
    }
    hOwner->items.insert(hOwner->items.begin() + static_cast<std::ptrdiff_t>(nIndex),
                         MakeItem(nFlags, nIDNewItem, lpszNewItem));
    return TRUE;
}

// nFlags both tells how to find the item and describes its replacement. The item is replaced
// whole, so a check mark or grey state not given again in nFlags is lost.
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    MenuItem* pItem = FindItem(m_hMenu, nPosition, nFlags);
    if (!pItem)
        return FALSE;
    // A popup replaced by a plain item takes its submenu with it, as DeleteMenu would.
    if ((pItem->nFlags & MF_POPUP) && !(nFlags & MF_POPUP))
        DestroyMenuTree(pItem->hSubMenu);
    *pItem = MakeItem(nFlags, nIDNewItem, lpszNewItem);
    return TRUE;
}

namespace {
// Takes the item out of its menu; the submenu it opened, when it did, is handed back.
bool TakeItem(HMENU hMenu, UINT nPosition, UINT nFlags, HMENU* phSubMenu)
{
    HMENU hOwner = nullptr;
    MenuItem* pItem = FindItem(hMenu, nPosition, nFlags, &hOwner);
    if (!pItem)
        return false;
    *phSubMenu = (pItem->nFlags & MF_POPUP) ? pItem->hSubMenu : nullptr;
    // The erase makes pItem stale, so the submenu's handle has to be read before it.
    hOwner->items.erase(hOwner->items.begin() + (pItem - hOwner->items.data()));
    return true;
}
} // namespace

// A removed popup's submenu stays alive without a parent, so a caller that needs it should fetch
// the handle beforehand and destroy it later. DeleteMenu destroys it at once.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    HMENU hSub = nullptr;
    return TakeItem(m_hMenu, nPosition, nFlags, &hSub);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    HMENU hSub = nullptr;
    if (!TakeItem(m_hMenu, nPosition, nFlags, &hSub))
        return FALSE;
    if (hSub)
        DestroyMenuTree(hSub);
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

// Checks nIDItem and unchecks the others in the inclusive range, skipping numbers that have no
// item. For 10 to 12 with item 11, 10 and 12 lose their mark; the result is TRUE only if 11
// exists.
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    if (!Valid(m_hMenu))
        return FALSE;
    BOOL bFound = FALSE;
    for (UINT n = nIDFirst; n <= nIDLast; ++n) {
        MenuItem* pItem = FindItem(m_hMenu, n, nFlags);
        if (!pItem)
            continue;
        if (n == nIDItem) {
            pItem->nFlags |= MF_CHECKED;
            bFound = TRUE;
        } else {
            pItem->nFlags &= ~MF_CHECKED;
        }
    }
    return bFound;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    const MenuItem* pItem = FindItem(m_hMenu, nID, nFlags);
    if (!pItem)
        return static_cast<UINT>(-1);
    UINT nState = pItem->nFlags & (kStateFlags | MF_SEPARATOR | MF_POPUP);
    // A popup reports its number of items above the low byte: three items add 0x300.
    if (pItem->nFlags & MF_POPUP)
        nState |= static_cast<UINT>(pItem->hSubMenu && Valid(pItem->hSubMenu) ? pItem->hSubMenu->items.size() : 0) << 8;
    return nState;
}

UINT CMenu::GetMenuItemCount() const
{
    return Valid(m_hMenu) ? static_cast<UINT>(m_hMenu->items.size()) : static_cast<UINT>(-1);
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    return ::GetMenuItemID(m_hMenu, nPos);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
    const MenuItem* pItem = FindItem(m_hMenu, nIDItem, nFlags);
    if (!pItem || !lpString || nMaxCount <= 0)
        return 0;
    // nMaxCount includes the closing zero: a buffer of 5 gets "Open" from "Open file", and the
    // result is 4.
    const int nCopy = std::min(pItem->strText.GetLength(), nMaxCount - 1);
    std::copy_n(pItem->strText.GetString(), nCopy, lpString);
    lpString[nCopy] = 0;
    return nCopy;
}

// A missing item empties rString and gives 0, the same result as an item without text.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    const MenuItem* pItem = FindItem(m_hMenu, nIDItem, nFlags);
    rString = pItem ? pItem->strText : CString();
    return rString.GetLength();
}

// The returned object comes from FromHandle, so it belongs to the submenu and not to the caller.
CMenu* CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

// Changes only the fields named in fMask and leaves the others as they were.
BOOL CMenu::SetMenuInfo(LPCMENUINFO lpcmi)
{
    if (!Valid(m_hMenu) || !lpcmi)
        return FALSE;
    MENUINFO& info = m_hMenu->info;
    if (lpcmi->fMask & MIM_STYLE)
        info.dwStyle = lpcmi->dwStyle;
    if (lpcmi->fMask & MIM_MAXHEIGHT)
        info.cyMax = lpcmi->cyMax;
    if (lpcmi->fMask & MIM_BACKGROUND)
        info.hbrBack = lpcmi->hbrBack;
    if (lpcmi->fMask & MIM_HELPID)
        info.dwContextHelpID = lpcmi->dwContextHelpID;
    if (lpcmi->fMask & MIM_MENUDATA)
        info.dwMenuData = lpcmi->dwMenuData;
    // The same structure is passed down with this flag still set, so the change goes on to the
    // deepest submenu.
    if (lpcmi->fMask & MIM_APPLYTOSUBMENUS)
        for (const MenuItem& item : m_hMenu->items)
            if (item.nFlags & MF_POPUP)
                FromHandle(item.hSubMenu)->SetMenuInfo(lpcmi);
    return TRUE;
}

// The caller sets fMask beforehand; fields it does not name are left untouched.
BOOL CMenu::GetMenuInfo(LPMENUINFO lpcmi) const
{
    if (!Valid(m_hMenu) || !lpcmi)
        return FALSE;
    const MENUINFO& info = m_hMenu->info;
    if (lpcmi->fMask & MIM_STYLE)
        lpcmi->dwStyle = info.dwStyle;
    if (lpcmi->fMask & MIM_MAXHEIGHT)
        lpcmi->cyMax = info.cyMax;
    if (lpcmi->fMask & MIM_BACKGROUND)
        lpcmi->hbrBack = info.hbrBack;
    if (lpcmi->fMask & MIM_HELPID)
        lpcmi->dwContextHelpID = info.dwContextHelpID;
    if (lpcmi->fMask & MIM_MENUDATA)
        lpcmi->dwMenuData = info.dwMenuData;
    return TRUE;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}

HMENU CreateMenu()
{
    return NewMenu();
}

HMENU CreatePopupMenu()
{
    return NewMenu();
}

BOOL DestroyMenu(HMENU hMenu)
{
    if (!Valid(hMenu))
        return FALSE;
    // Unties the attached CMenu first, so its destructor later finds nothing to destroy.
    if (hMenu->pPermanent)
        hMenu->pPermanent->Detach();
    DestroyMenuTree(hMenu);
    return TRUE;
}

// Only numeric ids are looked up; a string name gives null. The caller owns the new menu.
HMENU LoadMenu(HINSTANCE, LPCTSTR lpMenuName)
{
    bool bIsId = false;
    const UINT nID = ResourceId(lpMenuName, &bIsId);
    if (!bIsId)
        return nullptr;
    const res::MenuResource* pResource = res::FindMenu(nID);
    return pResource ? MenuFromResource(*pResource) : nullptr;
}

BOOL IsMenu(HMENU hMenu)
{
    return Valid(hMenu);
}

// With MF_POPUP the menu takes over the submenu and will destroy it with itself.
BOOL AppendMenu(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCTSTR lpNewItem)
{
    if (!Valid(hMenu))
        return FALSE;
    hMenu->items.push_back(MakeItem(uFlags, uIDNewItem, lpNewItem));
    return TRUE;
}

UINT EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable)
{
    MenuItem* pItem = FindItem(hMenu, uIDEnableItem, uEnable);
    if (!pItem)
        return static_cast<UINT>(-1);
    const UINT nOld = pItem->nFlags & (MF_GRAYED | MF_DISABLED);
    // MF_ENABLED is 0, so a call with neither grey bit enables the item. The old bits are
    // returned, or -1 for a missing item.
    pItem->nFlags = (pItem->nFlags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return nOld;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck)
{
    MenuItem* pItem = FindItem(hMenu, uIDCheckItem, uCheck);
    if (!pItem)
        return static_cast<DWORD>(-1);
    const UINT nOld = pItem->nFlags & MF_CHECKED;
    // MF_UNCHECKED is 0, so leaving out MF_CHECKED clears the mark.
    pItem->nFlags = (pItem->nFlags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return nOld;
}

int GetMenuItemCount(HMENU hMenu)
{
    return Valid(hMenu) ? static_cast<int>(hMenu->items.size()) : -1;
}

// A popup or a bad position gives -1 and a separator 0, so callers can tell the two apart.
UINT GetMenuItemID(HMENU hMenu, int nPos)
{
    const MenuItem* pItem = nPos >= 0 ? FindItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION) : nullptr;
    if (!pItem || (pItem->nFlags & MF_POPUP))
        return static_cast<UINT>(-1);
    return (pItem->nFlags & MF_SEPARATOR) ? 0 : pItem->nID;
}

HMENU GetSubMenu(HMENU hMenu, int nPos)
{
    const MenuItem* pItem = nPos >= 0 ? FindItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION) : nullptr;
    return pItem && (pItem->nFlags & MF_POPUP) && Valid(pItem->hSubMenu) ? pItem->hSubMenu : nullptr;
}

// Blocks in exec until the popup closes, and reads the choice from the shared state only then. The
// rectangle and the reserved argument are ignored.
BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, LPCRECT)
{
    if (!Valid(hMenu))
        return FALSE;
    auto pState = std::make_shared<TrackState>();
    pState->hWndOwner = hWnd;
    pState->bReturnCommand = (uFlags & TPM_RETURNCMD) != 0;
    pState->bNotify = !(uFlags & TPM_NONOTIFY);
    QMenu menu(AfxWidgetFromHandle(hWnd));
    new MenuView(&menu, hMenu, 0, pState);
    QPoint pt(x, y);
    // The size is known here because MenuView has already filled the menu. For x 500 and a width
    // of 200, right alignment starts at 300 and centring at 400.
    const QSize size = menu.sizeHint();
    if (uFlags & TPM_RIGHTALIGN)
        pt.rx() -= size.width();
    else if (uFlags & TPM_CENTERALIGN)
        pt.rx() -= size.width() / 2;
    if (uFlags & TPM_BOTTOMALIGN)
        pt.ry() -= size.height();
    else if (uFlags & TPM_VCENTERALIGN)
        pt.ry() -= size.height() / 2;
    menu.exec(pt);
    if (pState->bNotify)
        SendMessage(hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    // The result is 0 when the menu was closed without a choice, and no WM_COMMAND is posted in
    // this mode.
    if (pState->bReturnCommand)
        return static_cast<BOOL>(pState->nChosen);
    if (pState->nChosen && pState->bNotify)
        PostMessage(hWnd, WM_COMMAND, pState->nChosen, 0);
    return TRUE;
}

HACCEL CreateAcceleratorTable(LPACCEL paccel, int cAccel)
{
    if (!paccel || cAccel <= 0)
        return nullptr;
    auto hAccel = new HACCEL__;
    // The entries are copied, so the caller keeps its array.
    hAccel->entries.assign(paccel, paccel + cAccel);
    return hAccel;
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    delete hAccel;
    return TRUE;
}

// A null destination asks for the number of entries, so a caller can size its buffer and then call
// again.
int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries)
{
    if (!hAccelSrc)
        return 0;
    const int nCount = static_cast<int>(hAccelSrc->entries.size());
    if (!lpAccelDst)
        return nCount;
    const int nCopy = std::min(nCount, cAccelEntries);
    std::copy_n(hAccelSrc->entries.begin(), nCopy, lpAccelDst);
    return nCopy;
}

HACCEL LoadAccelerators(HINSTANCE, LPCTSTR lpTableName)
{
    bool bIsId = false;
    const UINT nID = ResourceId(lpTableName, &bIsId);
    const res::AcceleratorResource* pResource = bIsId ? res::FindAcceleratorTable(nID) : nullptr;
    // An empty table is treated like a missing one.
    if (!pResource || pResource->entryCount == 0)
        return nullptr;
    auto hAccel = new HACCEL__;
    for (size_t i = 0; i < pResource->entryCount; ++i) {
        const res::AcceleratorRecord& record = pResource->entries[i];
        hAccel->entries.push_back(ACCEL{record.flags, record.key, record.command});
    }
    return hAccel;
}

// The first matching entry wins. 1 means that the message has been used up and should not be
// dispatched further.
int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg)
{
    if (!hAccTable || !lpMsg || !IsWindow(hWnd) || !IsWindowEnabled(hWnd) || AfxIsBlockedByModal(hWnd))
        return 0;
    const bool bKey = lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN;
    const bool bChar = lpMsg->message == WM_CHAR || lpMsg->message == WM_SYSCHAR;
    if (!bKey && !bChar)
        return 0;
    const UINT nModifiers = AfxCurrentKeyModifiers();
    const bool bShift = (nModifiers & MK_SHIFT) != 0;
    const bool bControl = (nModifiers & MK_CONTROL) != 0;
    const bool bAlt = (nModifiers & 0x10000u) != 0;
    for (const ACCEL& accel : hAccTable->entries) {
        bool bMatch = false;
        // Virtual-key entries match key-down messages with exactly the given modifiers, so Ctrl+S
        // does not fire on Ctrl+Shift+S. Character entries compare the character itself, which
        // already reflects Shift, and check only Alt.
        if (accel.fVirt & FVIRTKEY)
            bMatch = bKey && accel.key == lpMsg->wParam && ((accel.fVirt & FSHIFT) != 0) == bShift &&
                     ((accel.fVirt & FCONTROL) != 0) == bControl && ((accel.fVirt & FALT) != 0) == bAlt;
        else
            bMatch = bChar && accel.key == lpMsg->wParam && ((accel.fVirt & FALT) != 0) == bAlt;
        if (bMatch) {
            // Sent, not posted, so the command has run when this returns. The 1 in the high word
            // marks it as coming from an accelerator.
            SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(accel.cmd, 1), 0);
            return 1;
        }
    }
    return 0;
}

// Handles Ctrl+F4, which closes the active child, and Ctrl+F6, which moves to another one, the
// other way round with Shift.
BOOL TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) || !IsWindow(hWndClient) ||
        AfxIsBlockedByModal(hWndClient))
        return FALSE;
    const UINT nModifiers = AfxCurrentKeyModifiers();
    const bool bShift = (nModifiers & MK_SHIFT) != 0;
    // Ctrl is required and Alt refused; Shift is allowed with F6 only.
    if (!(nModifiers & MK_CONTROL) || (nModifiers & 0x10000u) || (lpMsg->wParam == VK_F4 && bShift))
        return FALSE;
    if (lpMsg->wParam != VK_F4 && lpMsg->wParam != VK_F6)
        return FALSE;
    const auto hChild = reinterpret_cast<HWND>(SendMessage(hWndClient, WM_MDIGETACTIVE, 0, 0));
    // With no active child, or a disabled one, the key is left for normal handling.
    if (!hChild || !IsWindowEnabled(hChild))
        return FALSE;
    if (lpMsg->wParam == VK_F4)
        SendMessage(hChild, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        SendMessage(hWndClient, WM_MDINEXT, reinterpret_cast<WPARAM>(hChild), bShift ? 1 : 0);
    return TRUE;
}

// The loop also ends at an active popup that is not a QMenu, which stays open.
BOOL EndMenu()
{
    bool bEnded = false;
    // A submenu is the innermost popup: its parents close after it.
    while (auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        pMenu->close();
        bEnded = true;
    }
    return bEnded ? TRUE : FALSE;
}
