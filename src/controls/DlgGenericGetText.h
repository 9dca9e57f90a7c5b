#pragma once
// Small modal prompts for one value each. They exchange directly with the caller's
// variables, which must outlive the dialog; Cancel leaves them as they were.

#include "controls/ResizableSolvantricDialog.h"
#include "controls/SolvantricDialog.h"
#include "controls/UrlTarget.h"

class CDlgGenericGetText : public CSolvantricDialog
{
public:
    CDlgGenericGetText(int nNameStringId, CString* pPrompt, CString* pValue, CString strHelpPage, CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CString* m_pPrompt;
    CString* m_pValue;
};

class CDlgGenericGetTextBig : public CResizableSolvantricDialog
{
public:
    CDlgGenericGetTextBig(int nNameStringId, CString* pPrompt, CString* pValue, CString strHelpPage, CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString* m_pPrompt;
    CString* m_pValue;
};

class CDlgGenericGetNumber : public CSolvantricDialog
{
public:
    CDlgGenericGetNumber(int nNameStringId, CString* pPrompt, CString strHelpPage, int* pValue, int nMin, int nMax,
                         CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CString* m_pPrompt;
    int* m_pValue;
    int m_nMin;
    int m_nMax;
};

class CDlgGenericGetDate : public CSolvantricDialog
{
public:
    CDlgGenericGetDate(int nNameStringId, CString* pPrompt, CString strHelpPage, CTime* pDate, CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CString* m_pPrompt;
    CTime* m_pDate;
};

// A name and a web address; a link dragged from a browser onto the address field fills it.
class CDlgGenericGetWebFavorite : public CSolvantricDialog
{
public:
    CDlgGenericGetWebFavorite(CString* pPrompt, CString* pName, CString* pAddress, CString strHelpPage,
                              CWnd* pParentWnd);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CString* m_pPrompt;
    CString* m_pName;
    CString* m_pAddress;
    CUrlTarget m_urlTarget;
};
