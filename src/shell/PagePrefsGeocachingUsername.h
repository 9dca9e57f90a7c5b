#pragma once
// The geocaching user name page: shows the name and id the program knows; Edit stores a new
// name at once and forgets the id, which is learned again from opened geocache files.

#include "shell/SolvantricPropertyPage.h"

class CPagePrefsGeocachingUsername : public CSolvantricPropertyPage
{
public:
    CPagePrefsGeocachingUsername();

    static constexpr UINT IDD = 3034;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnEdit();
    DECLARE_MESSAGE_MAP()

    CString m_strUsername;
    CString m_strUserId;
};
