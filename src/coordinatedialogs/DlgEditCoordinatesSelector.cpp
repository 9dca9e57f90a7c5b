// Typing a position: the default format's pane, the format choice and the button that adds one.
#include "coordinatedialogs/DlgEditCoordinatesSelector.h"

#include "coordinatedialogs/DlgAddCoordinateFormat.h"
#include "coordinatedialogs/DlgEditCoordinates.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Datum.h"
#include "projections/Projection.h"
#include "shell/SolvantricApp.h"

namespace {
// Lets the user type a position in a pane that the projection of the default coordinate format
// creates, and swap that pane by choosing another format. The selector and its pane work on the
// same two doubles of the owner, so a position passes from one pane to the next through them. A
// format change runs in a fixed order: the old pane's values must pass, the choice becomes the
// default, the old pane is destroyed and PlacePane makes the new one.
constexpr UINT IDC_PLACEHOLDER = 1350;
constexpr UINT IDC_FORMATS = 3030;
constexpr UINT IDC_ADD = 1214;
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditCoordinatesSelector, CRHGenericChildDialog)
    ON_CBN_SELCHANGE(IDC_FORMATS, OnSelChangeFormat)
    ON_BN_CLICKED(IDC_ADD, OnAddFormat)
END_MESSAGE_MAP()

CDlgEditCoordinatesSelector::CDlgEditCoordinatesSelector(double* pLatitude, double* pLongitude)
    : m_pLatitude(pLatitude), m_pLongitude(pLongitude)
{
    RegisterCoordinateEntryPanes();
}

CDlgEditCoordinatesSelector::~CDlgEditCoordinatesSelector()
{
    // The selector owns the pane through a raw pointer. The window goes first, while the pane is
    // still a complete object; a pane whose window was never created is only deleted.
    if (m_pPane && m_pPane->GetSafeHwnd())
        m_pPane->DestroyWindow();
    delete m_pPane;
}

void CDlgEditCoordinatesSelector::DoDataExchange(CDataExchange* pDX)
{
    CRHGenericChildDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FORMATS, m_formats);
}

// Overwrites m_pPane without freeing it, so a caller that already has a pane must destroy it
// first. Without a projection it returns early and m_pShownFormat stays as it was.
void CDlgEditCoordinatesSelector::PlacePane(CCoordinateFormat* pFormat)
{
    CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    if (!pProjection) {
        ReportPointerAssertion(pFormat, pProjection, __FILE__, __LINE__);
        return;
    }
    m_pPane = pProjection->CreateEditDialog(m_pLatitude, m_pLongitude);
    if (!m_pPane) {
        // A format whose projection has no pane still takes a position, in decimal degrees.
        if (!m_pFallback)
            m_pFallback = std::make_unique<CCoordinateFormat>(_T("World"), -1, GetDatumWGS84());
        // The fallback format is a member, not a local, because a pane may keep a raw pointer to
        // its projection, as the UTM pane does.
        if (CProjection* pDegrees = m_pFallback->GetProjection())
            m_pPane = pDegrees->CreateEditDialog(m_pLatitude, m_pLongitude);
    }
    if (m_pPane)
        CRHGenericChildDialog::CreateAtPlaceholder(m_pPane, this, IDC_PLACEHOLDER, 0, nullptr);
    // Records the format asked for even when the fallback pane is showing: the fallback is not in
    // the combo, so SelectShownFormat could not find it.
    m_pShownFormat = pFormat;
}

BOOL CDlgEditCoordinatesSelector::OnInitDialog()
{
    try {
        PlacePane(GetDefaultCoordinateFormat());
        CRHGenericChildDialog::OnInitDialog();
        // Needs m_formats attached to its control, which DDX_Control does during the first data
        // exchange, so it stays after the base class call.
        FillFormatList();
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgEditCoordinatesSelector::OnInitDialog", e);
    }
    return TRUE;
}

void CDlgEditCoordinatesSelector::FillFormatList()
{
    m_formats.ResetContent();
    CCoordinateFormatList& list = g_pApp ? g_pApp->GetCoordinateFormatList() : GetCoordinateFormatList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CCoordinateFormat* pFormat = list.GetNext(pos);
        if (!pFormat) {
            ReportPointerAssertion(pFormat, nullptr, __FILE__, __LINE__);
            continue;
        }
        CString strName;
        pFormat->GetShortName(strName, false, false);
        const int nItem = m_formats.AddString(strName);
        // AddString returns a negative code on failure. Its result is used rather than a counter
        // because a sorted combo can insert the name anywhere.
        if (nItem >= 0)
            m_formats.SetItemDataPtr(nItem, pFormat);
    }
    CCoordinateFormat* pDefault = GetDefaultCoordinateFormat();
    // Matches by pointer, so two formats with the same short name are told apart. A default that
    // is not in the list leaves nothing selected.
    for (int i = 0; i < m_formats.GetCount(); ++i)
        if (m_formats.GetItemDataPtr(i) == pDefault) {
            m_formats.SetCurSel(i);
            break;
        }
}

void CDlgEditCoordinatesSelector::SelectShownFormat()
{
    // The combo has already moved to the new choice when the change is refused. Setting the
    // selection from code sends no CBN_SELCHANGE, so this does not run OnSelChangeFormat again.
    m_formats.SetCurSel(-1);
    for (int i = 0; i < m_formats.GetCount(); ++i)
        if (m_formats.GetItemDataPtr(i) == m_pShownFormat) {
            m_formats.SetCurSel(i);
            break;
        }
}

BOOL CDlgEditCoordinatesSelector::UpdateData(BOOL bSaveAndValidate)
{
    try {
        // The pane goes first, and its refusal skips the selector's own exchange. A missing pane
        // is no refusal.
        if (m_pPane && m_pPane->GetSafeHwnd() && !m_pPane->UpdateData(bSaveAndValidate))
            return FALSE;
        return CRHGenericChildDialog::UpdateData(bSaveAndValidate);
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CDlgEditCoordinatesSelector::UpdateData", e);
        // An exception counts as a refusal, so OnSelChangeFormat keeps the current pane.
        return FALSE;
    }
}

void CDlgEditCoordinatesSelector::OnSelChangeFormat()
{
    // The pane that is shown keeps its values (and the combo its format) until they pass.
    if (!UpdateData(TRUE)) {
        SelectShownFormat();
        return;
    }
    const int nItem = m_formats.GetCurSel();
    if (nItem < 0)
        return;
    auto* pFormat = static_cast<CCoordinateFormat*>(m_formats.GetItemDataPtr(nItem));
    if (!pFormat) {
        ReportPointerAssertion(pFormat, nullptr, __FILE__, __LINE__);
        return;
    }
    SetDefaultCoordinateFormat(pFormat, true);
    if (m_pPane) {
        m_pPane->DestroyWindow();
        delete m_pPane;
        // PlacePane can return without setting a pane; a stale pointer here would then be deleted
        // again by the destructor.
        m_pPane = nullptr;
    }
    PlacePane(pFormat);
    if (m_pPane)
        m_pPane->Invalidate();
}

void CDlgEditCoordinatesSelector::OnAddFormat()
{
    AddCoordinateFormatFromDialog(0.0, 0.0, this);
    FillFormatList();
    // Filling the list selects the default without a notification, so the handler is called
    // directly. After a cancelled dialog this rebuilds the pane for the unchanged default.
    OnSelChangeFormat();
}

bool AddCoordinateFormatFromDialog(double dSampleLatitude, double dSampleLongitude, CWnd* pParent)
{
    CString strLocation = _T("United States");
    if (g_pApp)
        g_pApp->GetPreferences().GetSettingString(_T("Stats"), _T("Country"), strLocation);
    int nFormatIndex = 0;
    CDatum* pDatum = GetDatumWGS84();
    CDlgAddCoordinateFormat dialog(dSampleLatitude, dSampleLongitude, &strLocation, &nFormatIndex, &pDatum, false,
                                   pParent);
    // The dialog hands back location, format index and datum through the pointers it was given. OK
    // without a datum adds nothing.
    if (dialog.DoModal() != IDOK || !pDatum)
        return false;
    // Becomes the application's default below, so it has to outlive this function and is not
    // deleted here.
    auto* pFormat = new CCoordinateFormat(strLocation, nFormatIndex, pDatum);
    pFormat->AddToFormatList();
    SetDefaultCoordinateFormat(pFormat, true);
    return true;
}
