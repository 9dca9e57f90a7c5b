#pragma once
// The program's resizable message boxes: a stock icon, the text in an area that grows with
// the box, the buttons in the lower right corner and Help, when there is a page, in the lower
// left.

#include "afx/AfxCtrl.h"
#include "afx/AfxCursor.h"
#include "controls/ResizableSolvantricDialog.h"

#ifndef SIID_WARNING
#define SIID_WARNING 78
#define SIID_INFO 79
#define SIID_ERROR 80
#define SIID_DELETE 84
#endif

// The system's icon for a stock icon id, or null when there is none for it.
HICON DlgLoadStockIcon(int nStockIconId);

class CDlgGenericQuestion : public CResizableSolvantricDialog
{
public:
    CDlgGenericQuestion(int nStockIconId, int nTitleId, int nQuestionId, int nOKTextId, int nCancelTextId,
                        CString strHelpPage, CWnd* pParentWnd);
    CDlgGenericQuestion(int nStockIconId, int nTitleId, CString strQuestion, int nOKTextId, int nCancelTextId,
                        CString strHelpPage, CWnd* pParentWnd);

    CString m_strTitle;
    CString m_strQuestion;
    CString m_strOKText;
    CString m_strCancelText;
    CStatic m_wndIcon;
    int m_nStockIconId;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CDlgGenericInformation : public CResizableSolvantricDialog
{
public:
    CDlgGenericInformation(int nTemplateId, int nTitleId, int nMessageId, CString strHelpPage, CWnd* pParentWnd);
    CDlgGenericInformation(int nTemplateId, int nTitleId, CString strMessage, CString strHelpPage, CWnd* pParentWnd);

    CString m_strTitle;
    CString m_strMessage;
    CStatic m_wndIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CDlgGenericError : public CResizableSolvantricDialog
{
public:
    CDlgGenericError(int nTitleId, CString strMessage, int nErrorNumber, CString strHelpPage, CWnd* pParentWnd,
                     int nTemplateId = 2404);

    CString m_strTitle;
    CString m_strMessage;
    int m_nErrorNumber;
    CStatic m_wndIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CDlgGenericWarning : public CResizableSolvantricDialog
{
public:
    CDlgGenericWarning(int nTitleId, int nMessageId, int nWarningNumber, CString strHelpPage, CWnd* pParentWnd);
    CDlgGenericWarning(int nTitleId, CString strMessage, int nWarningNumber, CString strHelpPage, CWnd* pParentWnd);

    CString m_strTitle;
    CString m_strMessage;
    int m_nWarningNumber;
    CStatic m_wndIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
