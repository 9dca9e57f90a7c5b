#pragma once
// The My Coordinate Formats page: the user's formats, the default selected; adding,
// removing and the precision of a format's family act on the application's list at once.

#include "afx/afxwin.h"
#include "shell/SolvantricPropertyPage.h"

class CCoordinateFormat;

class CPagePrefsCoordinateFormats : public CSolvantricPropertyPage
{
public:
    CPagePrefsCoordinateFormats(double dLatitude, double dLongitude, bool bAddAtOnce);

    static constexpr UINT IDD = 2504;

    // The precision family of a format and the digits it offers.
    struct CPrecisionRange
    {
        const TCHAR* pszKey;
        int nLowest;
        int nHighest;
    };
    static CPrecisionRange GetPrecisionRange(CCoordinateFormat* pFormat);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnAddFormat();
    afx_msg void OnRemoveFormat();
    afx_msg void OnPrecision();
    afx_msg void OnSelchangeListFormats();
    DECLARE_MESSAGE_MAP()

    void RefreshList();
    void UpdateUI();
    CCoordinateFormat* GetCoordinateFormat();

    CListBox m_list;
    bool m_bAddAtOnce;
    double m_dLatitude;
    double m_dLongitude;
};
