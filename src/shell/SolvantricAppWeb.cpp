// The update check, the support request and the help page that carry the user's setup.

#include "shell/SolvantricApp.h"

#include "afx/AfxFile.h"
#include "controls/DlgGenericGetText.h"
#include "controls/DlgGenericMessage.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/TextFile.h"
#include "geodesy/Locations.h"
#include "geodesy/TimeUtils.h"
#include "receivers/GPSReceiver.h"
#include "shell/VersionReply.h"
#include "tiles/InternetUtils.h"
#include "win/WinGeo.h"

#include <cstdlib>
#include <memory>

namespace {

// Builds the web requests that carry details of the user's setup, and acts on the answer to one of
// them. The update check downloads a short reply into a cache file, parses it and compares the
// version it names with the running one. The support and help requests only build an address and
// hand it to ShellOpen. Addresses start from m_strWebSite, and text values go through
// EncodeQueryText before they enter a query.
constexpr int kDownloadCallerCode = 7223;
constexpr int kCacheFileNameLength = 260;
const TCHAR kDownloadPage[] = _T("download.asp");

// Whole days since 1 January 1970 in UTC. The division drops the time of day: 172800 seconds gives
// 2.
int Today()
{
    return static_cast<int>(GetCurrentUnixTime() / 86400);
}

// The name of the map kind the views start with, as the support page knows it.
CString InitialMapKindName(int nKind)
{
    // Kinds 1, 2 and 4 have no case here and come out as "Unknown", like a number outside the
    // list.
    switch (nKind) {
    case 0:
        return _T("Quick");
    case 3:
        return _T("Scanned");
    case 5:
        return _T("OSM");
    case 6:
        return _T("Aerial");
    case 7:
        return _T("Topo");
    case 8:
        return _T("Nautical");
    default:
        return _T("Unknown");
    }
}

} // namespace

CString CSolvantricApp::GetCurrentReceiverName() const
{
    const CGPSReceiver* pReceiver = GetCurrentGPSReceiver();
    return pReceiver ? pReceiver->GetDisplayName() : CString();
}

bool CSolvantricApp::GetActiveMapCenter(double& dLatitude, double& dLongitude, double& dMetersPerPixel)
{
    // Cleared before anything can fail, so GetSupportAddress can ignore the result and send zeros
    // when there is no map.
    dLatitude = 0;
    dLongitude = 0;
    dMetersPerPixel = 0;
    const CTerraDoc* pDoc = GetActiveFrameDocument();
    if (!pDoc)
        return false;
    // Read into locals first, so a failed call cannot leave the caller with half of the values.
    double dLat = 0, dLon = 0, dScale = 0;
    // A document whose map never showed has no centre yet: it stays 0, 0.
    if (!pDoc->GetMapCenter(&dLat, &dLon, &dScale))
        return false;
    dLatitude = dLat;
    dLongitude = dLon;
    dMetersPerPixel = dScale;
    return true;
}

bool CSolvantricApp::DownloadVersionReply(const CString& strAddress, CString& strReply)
{
    TCHAR szFileName[kCacheFileNameLength] = {};
    CString strError;
    std::unique_ptr<CFile> pFile(GetInternetUtils().DownloadToCacheFile(kDownloadCallerCode, strAddress, szFileName,
                                                                        kCacheFileNameLength, nullptr, strError));
    if (!pFile)
        return false;
    bool bRead = false;
    {
        // The reader works on pFile, so its block ends, and the reader with it, before the file is
        // closed.
        CTextFileRead reader(pFile.get(), CTextFileBase::ENCODING_UTF8);
        bRead = reader.ReadAll(strReply);
    }
    pFile->Close();
    return bRead;
}

// With bAutomatic set, the check itself speaks up only to offer a newer version. A check the user
// asked for also deals with a missing web site address and confirms that the running version is
// the latest.
void CSolvantricApp::CheckForNewVersion(bool bAutomatic)
{
    if (m_strWebSite.IsEmpty()) {
        if (!bAutomatic)
            RequireWebSite();
        return;
    }
    const int nRandom = std::rand();
    const int nDays = GetSettingInt(_T("Stats"), _T("Auto Check Days"), 21);
    CString strAddress;
    strAddress.Format(_T("%s/latest.asp?i=%d&days=%d&rand=%d&v=%s"), m_strWebSite.GetString(), 1, nDays, nRandom,
                      EncodeQueryText(m_strFileVersion).GetString());

    CString strReply;
    CVersionReply reply;
    // The order matters: the reply is parsed only after a complete download, and either failure
    // ends the check before anything is stored.
    if (!DownloadVersionReply(strAddress, strReply) || !ParseVersionReply(strReply, reply))
        return;
    // Reached only with a reply that could be parsed, so a failed check leaves the stored day as
    // it was.
    SetSettingInt(_T("Stats"), _T("Auto Check Last"), Today());

    // Only a newer version is offered: a site that still names an older one offers nothing.
    if (CompareVersionTexts(reply.m_strLatest, m_strFileVersion) > 0) {
        CString strQuestion;
        strQuestion.Format(
            _T("The latest version is %s.\r\nYou are running %s.\r\n%s\r\n\r\nDownload the latest version?"),
            reply.m_strLatest.GetString(), m_strFileVersion.GetString(), reply.m_strNote.GetString());
        CDlgGenericQuestion dlg(SIID_INFO, 2964, strQuestion, 2965, 1104, kDownloadPage, nullptr);
        if (DoServiceDialog(dlg) == IDOK)
            ShellOpen(m_strWebSite + _T("/") + kDownloadPage, SW_SHOW);
    } else if (!bAutomatic) {
        CString strText;
        strText.Format(_T("You are running the latest version:\r\n%s.\r\n"), m_strFileVersion.GetString());
        CDlgGenericQuestion dlg(SIID_INFO, 2964, strText, 2968, 1104, kDownloadPage, nullptr);
        DoServiceDialog(dlg);
    }
}

void CSolvantricApp::OnCheckForNewVersion()
{
    CheckForNewVersion(false);
}

void CSolvantricApp::OnAutoCheckInterval()
{
    int nDays = GetSettingInt(_T("Stats"), _T("Auto Check Days"), 21);
    CString strPrompt = _T("Enter the number of days to wait before checking for a new version.  Enter 0 to disable ")
                        _T("automatic checking.");
    // The dialog works on nDays directly, within 0 to 365, but the setting changes only when the
    // user confirms with OK.
    CDlgGenericGetNumber dlg(2964, &strPrompt, kDownloadPage, &nDays, 0, 365, nullptr);
    if (DoServiceDialog(dlg) == IDOK)
        SetSettingInt(_T("Stats"), _T("Auto Check Days"), nDays);
}

void CSolvantricApp::OnUpdateAutoCheckInterval(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    // An interval of 0 means that automatic checking is off, so the item is checked for every
    // other value, including the default of 21 used while nothing is stored.
    pCmdUI->SetCheck(GetSettingInt(_T("Stats"), _T("Auto Check Days"), 21) != 0 ? 1 : 0);
}

// Gathers the map position, map kind, receiver and coordinate format for the support page. %g
// keeps six significant digits, so a latitude of 47.123456 is sent as 47.1235, and the scale loses
// its fraction: 2.9 metres per pixel becomes 2.
CString CSolvantricApp::GetSupportAddress(int nReason)
{
    double dLatitude = 0;
    double dLongitude = 0;
    double dMetersPerPixel = 0;
    GetActiveMapCenter(dLatitude, dLongitude, dMetersPerPixel);
    const CString strMap = InitialMapKindName(GetSettingInt(_T("Initial View"), _T("Map View"), 0));
    CString strFormat;
    GetDefaultCoordinateFormat()->GetShortName(strFormat, true, false);
    // In menu text an ampersand marks the shortcut key; it is not part of the name that the
    // support page gets.
    strFormat.Remove(_T('&'));
    // Each value is encoded, so that a blank or an "&" in a name cannot split the query.
    CString strAddress;
    strAddress.Format(_T("%s/support.asp?reason=%d&v=%s&lat=%g&lon=%g&mpp=%d&map=%s&gps=%s&format=%s"),
                      m_strWebSite.GetString(), nReason, EncodeQueryText(m_strFileVersion).GetString(), dLatitude,
                      dLongitude, static_cast<int>(dMetersPerPixel), EncodeQueryText(strMap).GetString(),
                      EncodeQueryText(GetCurrentReceiverName()).GetString(), EncodeQueryText(strFormat).GetString());
    return strAddress;
}

void CSolvantricApp::ContactSupport(int nReason)
{
    if (!RequireWebSite())
        return;
    // Tells the report how far the request got: 101 while the address is being built, 102 once it
    // is being opened.
    int nStep = 101;
    try {
        const CString strAddress = GetSupportAddress(nReason);
        nStep = 102;
        ShellOpen(strAddress, SW_SHOW);
    } catch (CException* e) {
        ReportExceptionA(nStep, "src/shell/SolvantricApp", __LINE__, "ContactSupport", e);
        e->Delete();
    }
}

void CSolvantricApp::OnContactSupport()
{
    ContactSupport(1);
}

// An MFC exception while the details are gathered costs only the details: the caller still gets
// the plain support page, so OnGetHelp has something to open in either case.
CString CSolvantricApp::GetHelpRequestAddress()
{
    try {
        CString strAddress;
        strAddress.Format(_T("%s/support.asp?a=btn&sr=%d&ur=%d&gps=%s&country=%s&v=%s"), m_strWebSite.GetString(),
                          GetSettingInt(_T("Stats"), _T("Successful"), 0),
                          GetSettingInt(_T("Stats"), _T("Unsuccessful"), 0),
                          EncodeQueryText(GetCurrentReceiverName()).GetString(),
                          EncodeQueryText(GetCountryNameFromGeoID(GetUserGeoID(GEOCLASS_NATION))).GetString(),
                          EncodeQueryText(m_strFileVersion).GetString());
        return strAddress;
    } catch (CException* e) {
        e->Delete();
        return m_strWebSite + _T("/support.asp");
    }
}

void CSolvantricApp::OnGetHelp()
{
    if (RequireWebSite())
        ShellOpen(GetHelpRequestAddress(), SW_SHOW);
}
