#pragma once
// The dialog in which the user picks the waypoint type that a waypoint received with each
// symbol of the current GPS family gets.

#include "controls/ResizableSolvantricDialog.h"
#include "shell/ReceivedWaypointsListCtrl.h"

class CSymbolRegistry;

class CReceivedWaypointsDialog : public CResizableSolvantricDialog
{
public:
    CReceivedWaypointsDialog(CSymbolRegistry* pRegistry, CWnd* pParent);

    CReceivedWaypointsListCtrl& GetList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    CReceivedWaypointsListCtrl m_list;
    CSymbolRegistry* m_pRegistry;
};
