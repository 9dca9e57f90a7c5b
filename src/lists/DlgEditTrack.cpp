// The line edit dialog's texts, receiver rules and OK.
#include "lists/DlgEditTrack.h"

#include "controls/DlgDataExchange.h"
#include "foundation/StringUtils.h"
#include "lists/EditDialogRules.h"
#include "lists/EditDialogs.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "receivers/GPS.h"

namespace {
constexpr int kLabel = 1694;
constexpr int kGPSName = 1598;
// The label and description limits are each used twice: LimitText in OnInitDialog bounds typing,
// and the DDV checks in DoDataExchange test the text when it is read back. Change the constant,
// not one of the uses.
constexpr int kDescription = 1368;
constexpr int kMaxLabel = 255;
constexpr int kMaxDescription = 4000;
} // namespace

BEGIN_MESSAGE_MAP(CDlgEditTrack, CDlgEditLine)
    ON_EN_KILLFOCUS(kLabel, OnKillfocusLabel)
    ON_EN_KILLFOCUS(kGPSName, OnKillfocusGPSName)
END_MESSAGE_MAP()

CDlgEditTrack::CDlgEditTrack(const CString& strHelpPage, CRoute* pRoute, CTrack* pTrack, CShape* pShape,
                             UINT nTemplateId, int nNameStringId, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent)
    : CDlgEditLine(strHelpPage, pRoute, pTrack, pShape, nTemplateId, nNameStringId, pDoc, nCommandHint, pParent)
{
    // With no line object the text fields stay empty, and OnOK writes nothing.
    if (m_pLine) {
        m_pLine->GetRawStr(m_pDoc, COLUMN_DESCRIPTION, m_strDescription, false);
        m_pLine->GetRawStr(m_pDoc, COLUMN_LABEL, m_strLabel, false);
        m_pLine->GetRawStr(m_pDoc, COLUMN_NAME, m_strGPSName, false);
    }
    m_strCaption = m_strGroupCaption;
    // The label is held and edited in escaped form, so its line breaks show as text. OnOK reverses
    // this with UnescapeNewlines, and the kMaxLabel check counts the escaped characters.
    m_strLabel = CStringUtils::EscapeNewlines(m_strLabel);
}

INT_PTR CDlgEditTrack::DoModal()
{
    // An installed presenter receives the dialog object itself and supplies the result, so no
    // modal window is run from here.
    if (CEditDialogPresenter* pPresenter = GetEditDialogPresenter())
        return pPresenter->ShowEditTrack(*this);
    return CDlgEditLine::DoModal();
}

void CDlgEditTrack::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditLine::DoDataExchange(pDX);
    const int nName = m_nNameStringId;
    DDX_Text(pDX, 2960, m_strCaption);
    DDX_Text(pDX, 1258, m_strNameLabel);
    DDX_Text(pDX, 1246, m_strDescriptionLabel);
    // Each DDV check directly follows the exchange of its own field, because MFC ties a validation
    // failure to the control exchanged last.
    DDX_DlgTextString(nName, pDX, kGPSName, m_strGPSName);
    DDX_DlgTextString(nName, pDX, kDescription, m_strDescription);
    DDV_DlgMaxChars(nName, pDX, m_strDescription, kMaxDescription);
    DDX_Control(pDX, 1306, m_typeLink);
    DDX_Control(pDX, 1270, m_labelLink);
    DDX_DlgTextString(nName, pDX, kLabel, m_strLabel);
    DDV_DlgMaxChars(nName, pDX, m_strLabel, kMaxLabel);
}

BOOL CDlgEditTrack::OnInitDialog()
{
    // These captions must be loaded before the base OnInitDialog, whose data exchange copies the
    // members into the controls.
    m_strNameLabel.LoadString(1132);
    m_strDescriptionLabel.LoadString(1108);
    CDlgEditLine::OnInitDialog();
    // LimitText restricts what the user types but doesn't shorten text already placed in the
    // control, so the DDV check is still needed for a long stored label.
    if (CEdit* pLabel = static_cast<CEdit*>(GetDlgItem(kLabel)))
        pLabel->LimitText(kMaxLabel);
    if (CEdit* pDescription = static_cast<CEdit*>(GetDlgItem(kDescription)))
        pDescription->LimitText(kMaxDescription);
    m_typeLink.SetLinkByStringId(
        1131, _T("Types are THE essential feature in Halvistor - learn how to style your maps with them."),
        _T("type.asp"));
    m_labelLink.SetLinkByStringId(1115, _T("Learn advanced tips for working with text labels"), _T("text-labels.asp"));
    // The type name is read before RefreshFromStyle, so that call finds m_strType filled.
    if (m_pLine)
        m_pLine->GetStr(m_pDoc, COLUMN_TYPE, m_strType, false);
    RefreshFromStyle();
    return TRUE;
}

void CDlgEditTrack::OnKillfocusLabel()
{
    // Without a current receiver the handler stops here, and the sample isn't updated by this path
    // either.
    if (!GetCurrentGPS())
        return;
    FillEmptyFieldByRule(*this, kLabel, kGPSName, &ApplyLineNameRule);
    // The sample is redrawn from the members, so the controls are read first. If a field is
    // refused, the old sample stays.
    if (UpdateData(TRUE))
        UpdateSample();
}

void CDlgEditTrack::OnKillfocusGPSName()
{
    ApplyLineNameRule(*this, kGPSName);
}

void CDlgEditTrack::OnOK()
{
    // Pressing Enter triggers OK without moving the focus, so the label's kill-focus message may
    // not have come. Calling the handler directly applies its rule to the last edit.
    OnKillfocusLabel();
    // Nothing below runs unless OnOKLine succeeds, so a refused dialog leaves these columns
    // untouched.
    if (!OnOKLine() || !m_pLine)
        return;
    const CString strLabel = CStringUtils::UnescapeNewlines(m_strLabel);
    // Just one object is written, with a route taking precedence over a track and a track over a
    // shape. The three texts are the same for each, but only tracks and shapes also get a colour.
    if (m_pRoute) {
        m_pRoute->SetStr(m_pDoc, m_nCommandHint, COLUMN_NAME, m_strGPSName);
        m_pRoute->SetStr(m_pDoc, m_nCommandHint, COLUMN_LABEL, strLabel);
        m_pRoute->SetStr(m_pDoc, m_nCommandHint, COLUMN_DESCRIPTION, m_strDescription);
    } else if (m_pTrack) {
        m_pTrack->SetStr(m_pDoc, m_nCommandHint, COLUMN_NAME, m_strGPSName);
        m_pTrack->SetStr(m_pDoc, m_nCommandHint, COLUMN_LABEL, strLabel);
        m_pTrack->SetStr(m_pDoc, m_nCommandHint, COLUMN_DESCRIPTION, m_strDescription);
        m_pTrack->SetInt(m_pDoc, m_nCommandHint, COLUMN_COLOR, static_cast<int32_t>(0xF1F0F1));
    } else if (m_pShape) {
        m_pShape->SetStr(m_pDoc, m_nCommandHint, COLUMN_NAME, m_strGPSName);
        m_pShape->SetStr(m_pDoc, m_nCommandHint, COLUMN_LABEL, strLabel);
        m_pShape->SetStr(m_pDoc, m_nCommandHint, COLUMN_DESCRIPTION, m_strDescription);
        m_pShape->SetInt(m_pDoc, m_nCommandHint, COLUMN_COLOR, static_cast<int32_t>(0xF1F0F1));
    }
}
