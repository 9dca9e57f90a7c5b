// The web-favourite prompt and the link drop on its address field.
#include "afx/AfxCtrlMessages.h"
#include "afx/AfxOle.h"
#include "afx/AfxOleMemory.h"
#include "controls/DlgGenericGetText.h"
#include "controls/dialogs/DialogsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Opens the inherited drop target to the test, which calls its methods directly with no mouse and
// no drag loop.
class CWebFavoriteWithTarget : public CDlgGenericGetWebFavorite
{
public:
    using CDlgGenericGetWebFavorite::CDlgGenericGetWebFavorite;
    CUrlTarget& Target() { return m_urlTarget; }
};

// Copies the text with its closing zero, hence size + 1 in both calls, because a reader of the
// block finds the end by that zero. The block must be movable, as the clipboard requires, and
// belongs to whoever receives it.
HGLOBAL BlockOf(const std::string& bytes)
{
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    auto* p = static_cast<char*>(GlobalLock(hBlock));
    std::memcpy(p, bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(hBlock);
    return hBlock;
}

// Puts a drag's data on the clipboard, where a data object can read it as a drop would.
void OfferOnClipboard(CLIPFORMAT cfFormat, const std::string& bytes)
{
    // Made on the heap and not deleted here: after SetClipboard the clipboard holds a reference
    // and releases the object when its content is replaced. The source likewise takes over the
    // block passed to CacheGlobalData.
    auto* pSource = new COleDataSource;
    pSource->CacheGlobalData(cfFormat, BlockOf(bytes));
    pSource->SetClipboard();
}

TEST(WebFavoriteTest, PromptShowsAndReturnsTheNameAndAddressOnlyAfterOK)
{
    DialogsTestApps();
    CString prompt = _T("Name the page:"), name = _T("Maps"), address = _T("https://maps.example/");
    CString shownTitle, shownPrompt, shownName, shownAddress;
    LRESULT nameLimit = 0, addressLimit = 0;
    {
        CScripted<CDlgGenericGetWebFavorite> dlg(&prompt, &name, &address, CString(), nullptr);
        SetDialogScript([&](CWnd& w) {
            // The controls are read before anything is typed, so the locals hold what the dialog
            // was opened with.
            w.GetWindowText(shownTitle);
            shownPrompt = ControlText(w, 1222);
            shownName = ControlText(w, 1636);
            shownAddress = ControlText(w, 1638);
            nameLimit = w.GetDlgItem(1636)->SendMessage(EM_GETLIMITTEXT);
            addressLimit = w.GetDlgItem(1638)->SendMessage(EM_GETLIMITTEXT);
            SetControlText(w, 1636, _T("Other"));
            PressButton(w, IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(shownTitle, CString(_T("Get Web Favorite")));
    EXPECT_EQ(shownPrompt, prompt);
    EXPECT_EQ(shownName, CString(_T("Maps")));
    EXPECT_EQ(shownAddress, CString(_T("https://maps.example/")));
    EXPECT_EQ(nameLimit, LRESULT(512));
    EXPECT_EQ(addressLimit, LRESULT(3999));
    EXPECT_EQ(name, CString(_T("Maps")));

    CScripted<CDlgGenericGetWebFavorite> dlg(&prompt, &name, &address, CString(), nullptr);
    SetDialogScript([](CWnd& w) {
        SetControlText(w, 1636, _T("Trails"));
        SetControlText(w, 1638, _T("https://trails.example/map"));
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(name, CString(_T("Trails")));
    EXPECT_EQ(address, CString(_T("https://trails.example/map")));
    EXPECT_EQ(prompt, CString(_T("Name the page:")));
}

TEST(WebFavoriteTest, ALinkDroppedOnTheAddressReplacesItsTextUndoably)
{
    DialogsTestApps();
    const CLIPFORMAT cfUrl = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("UniformResourceLocator")));
    CString prompt, name = _T("Maps"), address = _T("https://old.example/");
    // Each member starts with something other than what is expected, so a step the script never
    // reached fails its check.
    struct Seen
    {
        bool bOtherTargetRegistered = true;
        DROPEFFECT textEffect = DROPEFFECT_COPY;
        BOOL bTextDropped = TRUE;
        CString afterText;
        DROPEFFECT linkEffect = DROPEFFECT_NONE;
        BOOL bLinkDropped = FALSE;
        CString afterLink;
        CString afterUndo;
    } seen;
    CScripted<CWebFavoriteWithTarget> dlg(&prompt, &name, &address, CString(), nullptr);
    SetDialogScript([&](CWnd& w) {
        CWnd* pEdit = w.GetDlgItem(1638);
        COleDropTarget other;
        // A window can have only one OLE drop target, so this second registration must fail if the
        // dialog has already registered its own.
        seen.bOtherTargetRegistered = other.Register(pEdit);
        CUrlTarget& target = dlg.Target();

        // Plain text is not a link: the target must offer no effect, refuse the drop and leave the
        // old address in place.
        OfferOnClipboard(CF_TEXT, "just some text");
        COleDataObject text;
        text.AttachClipboard();
        seen.textEffect = target.OnDragEnter(pEdit, &text, 0, CPoint(3, 3));
        seen.bTextDropped = target.OnDrop(pEdit, &text, DROPEFFECT_COPY, CPoint(3, 3));
        seen.afterText = ControlText(w, 1638);

        // The block holds single-byte text, in which E9 is é in the Western code page; the field
        // must show it as U+00E9.
        OfferOnClipboard(cfUrl, "https://new.example/caf\xE9");
        COleDataObject link;
        link.AttachClipboard();
        seen.linkEffect = target.OnDragOver(pEdit, &link, 0, CPoint(3, 3));
        seen.bLinkDropped = target.OnDrop(pEdit, &link, DROPEFFECT_COPY, CPoint(3, 3));
        seen.afterLink = ControlText(w, 1638);
        // One undo must bring back the whole old address. The drop therefore has to replace the
        // text as a single undoable edit and not through SetWindowText, after which an edit
        // control has nothing to undo.
        pEdit->SendMessage(EM_UNDO);
        seen.afterUndo = ControlText(w, 1638);
        PressButton(w, IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(seen.bOtherTargetRegistered) << "the address field already has its drop target";
    EXPECT_EQ(seen.textEffect, DROPEFFECT_NONE);
    EXPECT_FALSE(seen.bTextDropped);
    EXPECT_EQ(seen.afterText, CString(_T("https://old.example/")));
    EXPECT_EQ(seen.linkEffect, DROPEFFECT_COPY);
    EXPECT_TRUE(seen.bLinkDropped);
    EXPECT_EQ(seen.afterLink, CString(u"https://new.example/caf\u00E9"));
    EXPECT_EQ(seen.afterUndo, CString(_T("https://old.example/")));
    // OK was pressed after the undo, so the caller gets the restored address and not the dropped
    // one.
    EXPECT_EQ(address, CString(_T("https://old.example/")));
}

} // namespace
