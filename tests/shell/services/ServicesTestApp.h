#pragma once
// The application object of the service tests: every message box and service dialog is
// recorded instead of shown and answered from a queue (IDOK when it is empty), and the
// browser and the desktop record what they are asked to open.

#include "afx/afxwin.h"
#include "common/Utf8Text.h"
#include "shell/SolvantricApp.h"

#include <deque>
#include <string>
#include <vector>

struct ShownDialog
{
    std::string kind; // "question", "information", "warning", "report", "box"
    std::string text;
    std::string helpPage;
};

class CServicesTestApp : public CSolvantricApp
{
public:
    CServicesTestApp();

    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    INT_PTR DoServiceDialog(CDialog& dlg) override;

    std::vector<ShownDialog> shown;
    std::deque<INT_PTR> answers;
};

// Made on first use; each call clears what was recorded and the queued answers.
CServicesTestApp& ServicesApp();
std::vector<std::string>& OpenedUrls();
std::vector<std::string>& OpenedPaths();
