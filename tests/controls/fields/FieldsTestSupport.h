#pragma once
// What the tests of the edit, combo and label controls share: the program's application
// object with its message boxes and help pages recorded, a parent window that records the
// commands its controls send, a plain control taken over by one of ours, and real clicks.

#include "afx/afxwin.h"

#include <functional>
#include <vector>

struct FieldsRecord
{
    std::vector<CString> boxes;
    std::vector<CString> urls;
    int serviceDialogs = 0;
};

// Makes the application object on first use and clears the records.
FieldsRecord& FieldsRecorded();

class CFieldsParent : public CWnd
{
public:
    // A visible top-level window at (x, y) of the screen.
    BOOL Make(int x = 40, int y = 40, int cx = 320, int cy = 200);
    // The WM_COMMAND and WM_NOTIFY messages that reached it, in order.
    std::vector<MSG> m_messages;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// Makes a plain control of the class and takes it over with control.
BOOL TakeOver(CWnd& control, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, const CRect& rect, CWnd* pParent,
              UINT nID);

// A click of the left button at a point of the screen.
void ClickAt(int x, int y);
// Handles messages until the condition holds; false when it did not within the deadline.
bool PumpUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 3000);
