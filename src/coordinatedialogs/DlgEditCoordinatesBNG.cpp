// The British National Grid entry pane: square letters and five-digit easting and northing.
#include "coordinatedialogs/DlgEditCoordinatesBNG.h"

#include "controls/DlgDataExchange.h"
#include "projections/ProjectionBNG.h"

namespace {
constexpr int N = CDlgEditCoordinates::IDS_COORDINATES;
constexpr UINT IDC_EASTING = 1380;
constexpr UINT IDC_NORTHING = 1826;
constexpr int kDigits = 5;

// A number typed with fewer than five digits counts from the left of the square's metres:
// "123" is 12300.
int ScaledByDigits(int nValue, const CString& strTyped)
{
    // The count is of typed characters, so leading zeros matter: "12" is multiplied three times to
    // 12000, "0123" once to 1230, and "00123" stays 123. Empty text leaves the value alone.
    CString strText = strTyped;
    strText.Trim();
    for (int n = strText.GetLength(); n > 0 && n < kDigits; ++n)
        nValue *= 10;
    return nValue;
}

} // namespace

CDlgEditCoordinatesBNG::CDlgEditCoordinatesBNG(double* pLatitude, double* pLongitude, CProjectionBNG* pProjection)
    : CDlgEditCoordinates(pLatitude, pLongitude, 2324), m_pProjection(pProjection)
{
    // During construction this call runs this class's own version, and it needs m_pProjection,
    // which the initializer list has already set.
    SetCoordinates();
}

void CDlgEditCoordinatesBNG::SetCoordinates()
{
    // A position the grid cannot express is shown as empty letters and zeros; if the user leaves
    // these alone, the owner's position stays untouched.
    if (m_pProjection->LatLonToGridReference(*m_pLatitude, *m_pLongitude, m_szLetters, m_nEasting, m_nNorthing) != 0) {
        m_szLetters[0] = 0;
        m_nEasting = m_nNorthing = 0;
    }
    m_strLetters = CString(m_szLetters);
}

BOOL CDlgEditCoordinatesBNG::OnInitDialog()
{
    CDlgEditCoordinates::OnInitDialog();
    // The format must be set before the initial text is stored. Easting 1234 and northing 56789 in
    // square TQ give "TQ 0123456789".
    m_strValueFormat = _T("%s %05d%05d");
    StoreInitialText();
    return TRUE;
}

void CDlgEditCoordinatesBNG::GetCoordinateText(CString& strText)
{
    strText.Format(m_strValueFormat, m_strLetters.GetString(), m_nEasting, m_nNorthing);
}

void CDlgEditCoordinatesBNG::DoDataExchange(CDataExchange* pDX)
{
    CDlgEditCoordinates::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate) {
        DDX_DlgTextInt(N, pDX, IDC_EASTING, m_nEasting);
        // The limits apply to the number as typed, before ConvertValues scales it. Scaling a
        // shorter number keeps it within them: 9999 becomes 99990.
        DDV_DlgMinMaxInt(N, pDX, m_nEasting, 0, 99999);
        DDX_DlgTextInt(N, pDX, IDC_NORTHING, m_nNorthing);
        DDV_DlgMinMaxInt(N, pDX, m_nNorthing, 0, 99999);
    } else {
        // Five digits, as grid references write them, so a value left alone is never
        // taken for a shortened one.
        CString strValue;
        strValue.Format(_T("%05d"), m_nEasting);
        SetDlgItemText(IDC_EASTING, strValue);
        strValue.Format(_T("%05d"), m_nNorthing);
        SetDlgItemText(IDC_NORTHING, strValue);
    }
    DDX_DlgTextString(N, pDX, 2272, m_strLetters);
    DDV_DlgMaxChars(N, pDX, m_strLetters, 2);
    // This comes last because it compares and converts the members that the lines above have just
    // read.
    FinishExchange(pDX);
}

bool CDlgEditCoordinatesBNG::ConvertValues(double& dLatitude, double& dLongitude, CString& strError)
{
    CString strLetters = m_strLetters;
    strLetters.MakeUpper();
    // At most two characters are copied into the zeroed array, so the terminator survives.
    // Characters outside ASCII become '?' instead of being cut down to some other letter.
    char szLetters[3] = {};
    for (int i = 0; i < strLetters.GetLength() && i < 2; ++i)
        szLetters[i] = strLetters[i] < 0x80 ? static_cast<char>(strLetters[i]) : '?';
    CString strEasting, strNorthing;
    // The texts are read again because the integers no longer tell how many digits were typed:
    // "0123" and "123" both read as 123.
    GetDlgItemText(IDC_EASTING, strEasting);
    GetDlgItemText(IDC_NORTHING, strNorthing);
    m_nEasting = ScaledByDigits(m_nEasting, strEasting);
    m_nNorthing = ScaledByDigits(m_nNorthing, strNorthing);
    return m_pProjection->GridReferenceToLatLon(szLetters, m_nEasting, m_nNorthing, dLatitude, dLongitude, strError);
}
