// The coordinate formats preference page: the user's formats, adding, removing and the default.
#include "shell/PagePrefsCoordinateFormats.h"

#include "afx/AfxDDX.h"
#include "controls/DlgSelect.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "projections/Projection.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

#include <iterator>

namespace {

constexpr int kListId = 1730;
constexpr int kAddButton = 1152;
constexpr int kRemoveButton = 2058;
constexpr int kPrecisionButton = 1154;
constexpr int kExampleMode = 23;

// The lowest and highest precision of each family. The keys must match those tested in
// PrecisionSetting, and the first row is the fallback of GetPrecisionRange.
constexpr CPagePrefsCoordinateFormats::CPrecisionRange kRanges[] = {
    {_T("XY"), 0, 3}, {_T("MGRS"), 2, 5}, {_T("DD"), 3, 6}, {_T("DMM"), 2, 5}, {_T("DMS"), 0, 3}, {_T("BNG"), 3, 6},
};

// Maps a family key to its stored precision. An unknown key gets the XY setting, the same fallback
// as in GetPrecisionRange. It needs g_pApp to be set.
CPreferenceItem& PrecisionSetting(const CString& strKey)
{
    CPreferences& prefs = g_pApp->GetPreferences();
    if (strKey == _T("MGRS"))
        return prefs.m_PrecisionMGRS;
    if (strKey == _T("DD"))
        return prefs.m_PrecisionDD;
    if (strKey == _T("DMM"))
        return prefs.m_PrecisionDMM;
    if (strKey == _T("DMS"))
        return prefs.m_PrecisionDMS;
    if (strKey == _T("BNG"))
        return prefs.m_PrecisionBNG;
    return prefs.m_PrecisionXY;
}

// Reports the exception and then deletes it, as MFC requires for one caught by pointer, so a catch
// block must not use e after this call.
void Report(const char* pszFunction, CException* e, int nCode = 0)
{
    ReportExceptionA(nCode, "src/shell/PagePrefsCoordinateFormats", __LINE__, pszFunction, e);
    e->Delete();
}

} // namespace

BEGIN_MESSAGE_MAP(CPagePrefsCoordinateFormats, CSolvantricPropertyPage)
    ON_BN_CLICKED(kAddButton, OnAddFormat)
    ON_BN_CLICKED(kRemoveButton, OnRemoveFormat)
    ON_BN_CLICKED(kPrecisionButton, OnPrecision)
    ON_LBN_SELCHANGE(kListId, OnSelchangeListFormats)
END_MESSAGE_MAP()

CPagePrefsCoordinateFormats::CPagePrefsCoordinateFormats(double dLatitude, double dLongitude, bool bAddAtOnce)
    : CSolvantricPropertyPage(IDD, 2158, _T("dlg-my-coordinate-formats.asp")), m_bAddAtOnce(bAddAtOnce),
      m_dLatitude(dLatitude), m_dLongitude(dLongitude)
{}

void CPagePrefsCoordinateFormats::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, m_list);
}

BOOL CPagePrefsCoordinateFormats::OnInitDialog()
{
    try {
        // The base call comes first because RefreshList works on m_list, which DDX_Control must
        // have attached by then.
        CSolvantricPropertyPage::OnInitDialog();
        RefreshList();
        if (m_bAddAtOnce)
            OnAddFormat();
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::OnInitDialog", e);
    }
    return TRUE;
}

// Rebuilds the rows from the application's list, then selects the default format. The rows are
// matched by pointer, so two formats with the same short name are still told apart. If the default
// is not in the list, nothing is selected.
void CPagePrefsCoordinateFormats::RefreshList()
{
    try {
        m_list.ResetContent();
        CCoordinateFormat* pDefault = GetDefaultCoordinateFormat();
        CCoordinateFormatList& formats = g_pApp->GetCoordinateFormatList();
        for (POSITION pos = formats.GetHeadPosition(); pos;) {
            CCoordinateFormat* pFormat = formats.GetNext(pos);
            CString strName;
            pFormat->GetShortName(strName, false, false);
            const int nIndex = m_list.AddString(strName);
            // The index returned by AddString is used because a sorting list box may insert the
            // row anywhere. The row only borrows the pointer.
            m_list.SetItemDataPtr(nIndex, pFormat);
        }
        for (int i = 0; i < m_list.GetCount(); ++i)
            if (m_list.GetItemDataPtr(i) == pDefault)
                m_list.SetCurSel(i);
        // SetCurSel sends no LBN_SELCHANGE, so the buttons must be updated by hand; for the same
        // reason OnSelchangeListFormats can call RefreshList without looping.
        UpdateUI();
        m_list.SetFocus();
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::RefreshList", e);
    }
}

void CPagePrefsCoordinateFormats::UpdateUI()
{
    try {
        const BOOL bSelected = m_list.GetCurSel() >= 0;
        for (int nId : {kRemoveButton, kPrecisionButton})
            if (CWnd* pButton = GetDlgItem(nId))
                pButton->EnableWindow(bSelected);
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::UpdateUI", e);
    }
}

// Returns the format behind the selected row, or null when no row is selected or an exception was
// reported. The pointer is good only until the format is removed.
CCoordinateFormat* CPagePrefsCoordinateFormats::GetCoordinateFormat()
{
    try {
        const int nIndex = m_list.GetCurSel();
        if (nIndex < 0)
            return nullptr;
        void* pData = m_list.GetItemDataPtr(nIndex);
        // GetItemDataPtr signals failure with LB_ERR cast to a pointer, which a test for null
        // would miss.
        if (pData == reinterpret_cast<void*>(static_cast<intptr_t>(LB_ERR)))
            ReportPointerAssertion(pData, nullptr, "src/shell/PagePrefsCoordinateFormats", __LINE__);
        return static_cast<CCoordinateFormat*>(pData);
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::GetCoordinateFormat", e);
        return nullptr;
    }
}

void CPagePrefsCoordinateFormats::OnSelchangeListFormats()
{
    // Goes into the report to tell which step threw: 1 reading the selection, 3 setting the
    // default, 4 refilling the list.
    int nStep = 1;
    try {
        CCoordinateFormat* pFormat = GetCoordinateFormat();
        nStep = 3;
        // Selecting a row makes its format the default at once; RefreshList then selects whatever
        // the default is by now.
        if (pFormat)
            SetDefaultCoordinateFormat(pFormat, true);
        nStep = 4;
        RefreshList();
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::OnSelchangeListFormats", e, nStep);
    }
}

void CPagePrefsCoordinateFormats::OnAddFormat()
{
    try {
        g_pApp->AddCoordinateFormat(false);
        RefreshList();
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::OnAddFormat", e);
    }
}

void CPagePrefsCoordinateFormats::OnRemoveFormat()
{
    try {
        CCoordinateFormat* pFormat = GetCoordinateFormat();
        if (!pFormat)
            return;
        // The format leaves the application's list before it is deleted, so the list never holds a
        // dead pointer. The list box still does until RefreshList empties it.
        RemoveCoordinateFormat(pFormat);
        delete pFormat;
        RefreshList();
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::OnRemoveFormat", e);
    }
}

// Finds the family key from the projection's format code and looks it up in kRanges. A UTM
// projection whose key is "MGRS" gives 2 to 5. A null format, a missing projection, another code
// or an unlisted key all give the XY range, 0 to 3.
CPagePrefsCoordinateFormats::CPrecisionRange CPagePrefsCoordinateFormats::GetPrecisionRange(CCoordinateFormat* pFormat)
{
    CString strKey = _T("XY");
    CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    if (pProjection) {
        const UINT nCode = pProjection->GetFormatCode();
        if (nCode == LocationCode("equi")) {
            if (auto* pEqui = dynamic_cast<CProjectionEquirectangular*>(pProjection))
                strKey = pEqui->GetPrecisionKey();
        } else if (nCode == LocationCode("utm")) {
            if (auto* pUTM = dynamic_cast<CProjectionUTM*>(pProjection))
                strKey = pUTM->GetPrecisionKey();
        } else if (nCode == LocationCode("bng")) {
            strKey = _T("BNG");
        }
    }
    for (const CPrecisionRange& range : kRanges)
        if (strKey == range.pszKey)
            return range;
    return kRanges[0];
}

void CPagePrefsCoordinateFormats::OnPrecision()
{
    try {
        CCoordinateFormat* pFormat = GetCoordinateFormat();
        if (!pFormat || !pFormat->GetProjection())
            return;
        const CPrecisionRange range = GetPrecisionRange(pFormat);
        CPreferenceItem& setting = PrecisionSetting(range.pszKey);
        CStringList examples;
        // One example per precision, lowest first, so that row number plus nLowest is the
        // precision.
        for (int nPrecision = range.nLowest; nPrecision <= range.nHighest; ++nPrecision) {
            CString strExample;
            pFormat->GetProjection()->GetExampleText(strExample, nPrecision, kExampleMode);
            examples.AddTail(strExample);
        }
        // Converts the stored precision to a row: for DD, with range 3 to 6, a stored 5 selects
        // row 2, and choosing row 0 stores 3. A stored value below the range gives a negative row,
        // and a negative row is not written back after OK.
        int nChosen = setting.GetValue() - range.nLowest;
        CDlgSelect dlg(&examples, 3011, &nChosen, CString(), nullptr);
        // The setting belongs to the family, so a new value applies to every format that shares
        // the key.
        if (g_pApp->DoServiceDialog(dlg) == IDOK && nChosen >= 0)
            setting.SetValue(nChosen + range.nLowest);
    } catch (CException* e) {
        Report("CPagePrefsCoordinateFormats::OnPrecision", e);
    }
}
