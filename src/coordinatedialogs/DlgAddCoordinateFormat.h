#pragma once
// The Add Coordinate Format dialog: the user picks a location in the tree of the world, its
// regions and countries, then one of the formats offered there and one of its datums; the
// dialog shows the sample position in that format. On OK it hands back the location's name,
// the catalogue index of the format and the datum; the caller builds the format.

#include "controls/ResizableSolvantricDialog.h"
#include "controls/XColorStatic.h"

class CDatum;

class CDlgAddCoordinateFormat : public CResizableSolvantricDialog
{
public:
    // The three outputs are written on OK (the format index also when the datum changes);
    // their values on the way in are not read. A sample position of exactly 0, 0 means none:
    // the last waypoint's position takes its place.
    CDlgAddCoordinateFormat(double dSampleLatitude, double dSampleLongitude, CString* pLocationName, int* pFormatIndex,
                            CDatum** ppDatum, bool bNoLatLon, CWnd* pParent);

    static constexpr UINT IDD = 2276;

    const CString& GetSampleText() const { return m_strSample; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnSelChangedLocation(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelChangeFormat();
    afx_msg void OnSelChangeDatum();
    afx_msg void OnFormatNotListed();
    afx_msg void OnFindByEPSG();
    afx_msg void OnFormatInfo();
    DECLARE_MESSAGE_MAP()

    static HTREEITEM GetNextTreeItem(const CTreeCtrl& tree, HTREEITEM hItem);
    void BuildTree();
    bool SelectLocation(UINT nLocation);
    void AddFormatToList(UINT nLocation, UINT nKind, UINT nCode);
    void AddDatumToList(UINT nDatumCode, UINT nLocation);
    void UpdateSample();
    void UpdateControls();
    bool FindByCode(int nCode);
    // The catalogue index of the selected format, or -1.
    int SelectedFormatIndex() const;
    CDatum* SelectedDatum() const;
    UINT SelectedLocation() const;
    void AskHelpService(const CString& strAnswer);

    CTreeCtrl m_tree;
    CListBox m_formats;
    CListBox m_datums;
    CString m_strHeader;
    bool m_bNoLatLon;
    CString* m_pLocationName;
    int* m_pFormatIndex;
    CDatum** m_ppDatum;
    CXColorStatic m_formatLabel;
    CXColorStatic m_datumLabel;
    double m_dSampleLatitude;
    double m_dSampleLongitude;
    CString m_strSample;
    CString m_strFormatInfoPage;
};
