// What routes, tracks and shapes share: the track marker, selected stretch, labels and box.
#include "objects/GeoLineObject.h"

#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/GeocacheTexts.h"
#include "lists/EditDialogs.h"
#include "objects/GeoBase.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "shell/ShellServices.h"
#include "shell/SolvantricApp.h"

#include <utility>

namespace {
// Does nothing without an application object, so the setters that call it also work when g_pApp is
// null.
void AddHelpEntry(LPCTSTR lpszTitle, LPCTSTR lpszPage)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(lpszTitle, lpszPage);
}
} // namespace

// A distance or index of -1 means no marker, selection or label distance. The box starts inside
// out so that the first point sets both sides: for latitude 47, the smaller of 90 and 47 and the
// larger of -90 and 47 are both 47.
CGeoLineObject::CGeoLineObject()
    : m_dMarkerDistance(-1.0), m_dSelectionStart(-1.0), m_dSelectionEnd(-1.0), m_nSelectionStartIndex(-1),
      m_nSelectionEndIndex(-1), m_dFilledLabelLatitude(kNoValue), m_dFilledLabelLongitude(kNoValue),
      m_dLabelDistance(-1.0), m_nMarkerIndex(-1), m_dMinLatitude(90.0), m_dMinLongitude(180.0), m_dMaxLatitude(-90.0),
      m_dMaxLongitude(-180.0), m_dArea(kNoValue)
{}

// Delegating first gives the line state its unset values, which remain when bWithLineState is
// false. The delegated constructor takes one id and CopyFrom another, so a copy uses up two ids of
// the counter.
CGeoLineObject::CGeoLineObject(const CGeoLineObject& source, bool bWithLineState) : CGeoLineObject()
{
    CopyFrom(&source, false, bWithLineState);
}

void CGeoLineObject::GetRawStr(CTerraDoc*, int, CString& strText, bool)
{
    strText.Empty();
}

void CGeoLineObject::GetStr(CTerraDoc*, int, CString& strText, bool)
{
    strText.Empty();
}

int32_t CGeoLineObject::GetInt(CTerraDoc*, int)
{
    return 0;
}

double CGeoLineObject::GetDouble(int)
{
    return kNoValue;
}

// SetMarkerDistance uses this as its upper limit, so a kind that can carry a marker needs its own
// length.
double CGeoLineObject::GetLength()
{
    return kNoValue;
}

void CGeoLineObject::CopyFrom(const CGeoLineObject* pSource, bool bKeepIdentity, bool bWithLineState)
{
    if (pSource == this)
        return;
    CGeoObject::CopyFrom(pSource, bKeepIdentity);
    if (!pSource || !bWithLineState)
        return;
    // The indexes are copied along with the distances, not looked up again, so they fit only while
    // this line has the same points as the source.
    m_dMarkerDistance = pSource->m_dMarkerDistance;
    m_dLabelDistance = pSource->m_dLabelDistance;
    m_dSelectionStart = pSource->m_dSelectionStart;
    m_dSelectionEnd = pSource->m_dSelectionEnd;
    m_nMarkerIndex = pSource->m_nMarkerIndex;
    m_nSelectionStartIndex = pSource->m_nSelectionStartIndex;
    m_nSelectionEndIndex = pSource->m_nSelectionEndIndex;
    m_dFilledLabelLatitude = pSource->m_dFilledLabelLatitude;
    m_dFilledLabelLongitude = pSource->m_dFilledLabelLongitude;
}

// For a line whose box no point has widened, the minimum is greater than the maximum (90 against
// -90), which a caller must expect.
void CGeoLineObject::GetBounds(double& dMinLat, double& dMinLon, double& dMaxLat, double& dMaxLon) const
{
    dMinLat = m_dMinLatitude;
    dMinLon = m_dMinLongitude;
    dMaxLat = m_dMaxLatitude;
    dMaxLon = m_dMaxLongitude;
}

double CGeoLineObject::GetMarkerDistance(int32_t* pMarkerIndex) const
{
    if (pMarkerIndex)
        *pMarkerIndex = m_nMarkerIndex;
    return m_dMarkerDistance;
}

double CGeoLineObject::GetSelectionStart(int32_t* pStartIndex) const
{
    if (pStartIndex)
        *pStartIndex = m_nSelectionStartIndex;
    return m_dSelectionStart;
}

double CGeoLineObject::GetSelectionEnd(int32_t* pEndIndex) const
{
    if (pEndIndex)
        *pEndIndex = m_nSelectionEndIndex;
    return m_dSelectionEnd;
}

// Storing kNoValue for both coordinates brings back the automatic position at the centre of the
// box.
void CGeoLineObject::SetFilledLabelLocation(CTerraDoc* pDoc, int nCommandHint, double dLatitude, double dLongitude)
{
    m_dFilledLabelLatitude = dLatitude;
    m_dFilledLabelLongitude = dLongitude;
    SetModified(pDoc, nCommandHint);
}

bool CGeoLineObject::GetFilledLabelLocation(double& dLatitude, double& dLongitude)
{
    // The centre is used only when both values are missing, so a true answer can still carry one
    // coordinate without a value. A box of latitudes 46 to 48 gives 47; an empty box gives 0, 0.
    if (IsNoValue(m_dFilledLabelLatitude) && IsNoValue(m_dFilledLabelLongitude)) {
        dLatitude = (m_dMinLatitude + m_dMaxLatitude) / 2.0;
        dLongitude = (m_dMinLongitude + m_dMaxLongitude) / 2.0;
        return false;
    }
    dLatitude = m_dFilledLabelLatitude;
    dLongitude = m_dFilledLabelLongitude;
    return true;
}

// Keeps distance and index in step: both are -1 without a marker. Exceptions end in a report here,
// so the caller is not told that a distance was refused.
void CGeoLineObject::SetMarkerDistance(double dDistance, bool bNotify)
{
    AddHelpEntry(_T("the Track Marker (orange triangle)"), _T("track-marker.asp"));
    try {
        // An unchanged distance posts nothing, even with bNotify. The comparison is with the
        // stored, clamped value: on a line of length 0.02, asking for 0.03 stores 0.02, and asking
        // for 0.03 again goes through the whole method once more.
        if (dDistance == m_dMarkerDistance)
            return;
        // Refused before it is stored, so a refused distance leaves the marker where it was.
        if (dDistance != -1.0 && dDistance < 0.0)
            AfxThrowNotSupportedException();
        m_dMarkerDistance = dDistance;
        if (dDistance == -1.0) {
            m_nMarkerIndex = -1;
        } else {
            const double dLength = GetLength();
            if (m_dMarkerDistance > dLength)
                m_dMarkerDistance = dLength;
            // The elevation starts without a value, so a kind that fills in none does not pass a
            // false 0 to SetLastWaypoint.
            double dLat = 0.0, dLon = 0.0, dEle = kNoValue;
            m_nMarkerIndex = GetInterpolatedPoint(m_dMarkerDistance, &dLat, &dLon, &dEle, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr);
            if (m_nMarkerIndex != -1 && g_pApp)
                g_pApp->GetPreferences().SetLastWaypoint(dLat, dLon, dEle, false);
        }
        // An empty line yields index -1 for a distance that was already stored, so the distance is
        // cleared to match.
        if (m_nMarkerIndex == -1)
            m_dMarkerDistance = -1.0;
        // Posted last, when distance and index agree; clearing the marker is announced too.
        if (bNotify)
            PostObjectMessage(kLineMarkerMoved);
    } catch (CException* e) {
        ReportExceptionA(0, kGeoSourceFile, 397, "CGeoLineObject::SetMarkerDistance", e);
        e->Delete();
    }
}

// Stores the ends in ascending order and looks up the index of each. nStep follows the progress so
// that the report can tell which stage threw.
void CGeoLineObject::SetSelectionStartAndEnd(int nCallerTag, double dStart, double dEnd, bool bNotify)
{
    int nStep = 1;
    try {
        AddHelpEntry(_T("Track Selections (highlighted in magenta)"), _T("selection.asp"));
        nStep = 2;
        // Swapped before the comparison below, so 0.04 to 0.01 is recognised as the stored 0.01 to
        // 0.04.
        if (dStart > dEnd)
            std::swap(dStart, dEnd);
        nStep = 3;
        // Unlike the marker, an unchanged selection is still looked up and posted when bNotify is
        // set.
        if (!bNotify && dStart == m_dSelectionStart && dEnd == m_dSelectionEnd)
            return;
        nStep = 4;
        // The ends are kept as given, without the clamping to the length that the marker gets.
        m_dSelectionStart = dStart;
        m_dSelectionEnd = dEnd;
        nStep = 5;
        // A negative distance answers index -1, so clearing with -1, -1 needs no branch of its
        // own.
        m_nSelectionStartIndex = GetInterpolatedPoint(dStart, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr);
        nStep = 6;
        m_nSelectionEndIndex =
            GetInterpolatedPoint(dEnd, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        nStep = 7;
        if (bNotify)
            PostObjectMessage(kLineSelectionChanged);
    } catch (CException* e) {
        CString strText;
        CStringUtils::Format(strText, _T("SetSelectionStartAndEnd call %d line %d. %g to %g"), nCallerTag, nStep,
                             dStart, dEnd);
        ReportException(nStep, kGeoSourceFile, 450, strText, e);
        e->Delete();
    }
}

bool CGeoLineObject::QuickFindMatch(CTerraDoc* pDoc, int nColumn, const CString& strFind)
{
    CString strText;
    // Asks for the display form with units, so the search runs over the text as displayed rather
    // than the bare sort form.
    GetStr(pDoc, nColumn, strText, true);
    return ContainsWord(strText, strFind);
}

// The kind and the change share wParam: a moved marker on a track is 40 | 1 = 41. The object goes
// by id, so the message holds no pointer that could outlive it. Without shell services nothing is
// posted.
void CGeoLineObject::PostLineMessage(int nKindCode, int nWhat) const
{
    if (CShellServices* pServices = GetShellServices())
        pServices->PostToMainFrame(WM_ZOLX_UPDATEALLVIEWS, static_cast<WPARAM>(nWhat | nKindCode),
                                   static_cast<LPARAM>(m_nId));
}

// These values must stay the same as those in the constructor; the area is not reset.
void CGeoLineObject::ResetBounds()
{
    m_dMinLatitude = 90.0;
    m_dMinLongitude = 180.0;
    m_dMaxLatitude = -90.0;
    m_dMaxLongitude = -180.0;
}

void CGeoLineObject::PickIdentifierText(CString& strText, int& nChoice, LPCTSTR lpszSection, const CString& strLabel,
                                        const CString& strDescription, const CString& strName)
{
    // The setting is written back to nChoice, so a caller that passes the same variable for many
    // objects has it read only once.
    if (nChoice == -1)
        nChoice = GetSettingInt(lpszSection, _T("Select Column"), 0);
    if (nChoice == 1)
        strText = strDescription;
    else if (nChoice == 2)
        strText = strName;
    else
        strText = CStringUtils::ReplaceLineBreaks(strLabel);
}

bool CGeoLineObject::RunLineEditDialog(CTerraDoc* pDoc, int nCommandHint, LPCTSTR pszHelpPage, UINT nTitleStringId)
{
    // Each cast gives null when this object is not of that kind, which is how the dialog learns
    // what it is editing.
    CDlgEditTrack dialog(pszHelpPage, dynamic_cast<CRoute*>(this), dynamic_cast<CTrack*>(this),
                         dynamic_cast<CShape*>(this), IDD_EDIT_LINE, nTitleStringId, pDoc, nCommandHint, nullptr);
    if (dialog.DoModal() == IDCANCEL)
        return false;
    SetModified(pDoc, nCommandHint);
    return true;
}

void CGeoLineObject::GetGPXFallbackName(CTerraDoc* pDoc, const CString& strStoredName, LPCTSTR lpszPrefix,
                                        CString& strName)
{
    strName = strStoredName;
    if (strName.IsEmpty())
        GetStr(pDoc, COLUMN_NAME, strName, true);
    if (strName.IsEmpty())
        strName = m_strLabel;
    // The last resort is the low 32 bits of the object's address in hexadecimal, such as "Track
    // 1A2B3C" for the prefix "Track". It differs from run to run and only keeps the name from
    // being empty.
    if (strName.IsEmpty())
        CStringUtils::Format(strName, _T("%s %X"), lpszPrefix,
                             static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu));
}
