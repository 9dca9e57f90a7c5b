#pragma once
// What the edit dialog tests share: scripts for the dialogs that the program's own code opens
// (each new active dialog takes the next script; one left without a script fails the test and
// is ended), the control helpers, and a document with a symbol registry of a known family.

#include "document/DocumentTestSupport.h"
#include "styles/SymbolRegistry.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

using EditDialogScript = std::function<void(CDialog& dlg)>;

class CActiveDialogScripts
{
public:
    explicit CActiveDialogScripts(std::vector<EditDialogScript> scripts);
    ~CActiveDialogScripts();
    CActiveDialogScripts(const CActiveDialogScripts&) = delete;
    CActiveDialogScripts& operator=(const CActiveDialogScripts&) = delete;

    size_t Remaining() const { return m_scripts.size(); }
    // A dialog shown all along (a modeless one) that no script is for.
    void Ignore(const CWnd& dlg) { m_ignored.push_back(dlg.GetSafeHwnd()); }

private:
    static void OnTimer(HWND hWnd, UINT, UINT_PTR, DWORD);
    void Poll();

    CWnd m_helper;
    std::deque<EditDialogScript> m_scripts;
    std::vector<HWND> m_running;
    std::vector<HWND> m_done;
    std::vector<HWND> m_ignored;
    int m_nIdleTicks = 0;
};

CString ItemText(CWnd& dlg, int nId);
void TypeInto(CWnd& dlg, int nId, const CString& text);
void PressItem(CWnd& dlg, int nId);
// Sends the control's notification (EN_KILLFOCUS, CBN_SELCHANGE ...) to the dialog.
void NotifyFrom(CWnd& dlg, int nId, UINT nCode);
// Selects the combo box item with this text and reports the change.
bool SelectComboText(CWnd& dlg, int nId, const CString& text);
// The texts of a combo box, in list order.
std::vector<std::string> ComboTexts(CWnd& dlg, int nId);

// A document with one waypoint added in a command of its own, a symbol registry of the newer
// Garmin handheld family, no receiver, no driver and no stored types.
class EditDialogTest : public DocumentTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // The number of undo steps.
    INT_PTR Steps() { return doc.GetUndoList().GetCount(); }

    CSymbolRegistry registry;

private:
    CWnd m_main;
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
    uint32_t m_nPreviousFamily = 0;
};

void DeleteStoredWaypointTypes();
