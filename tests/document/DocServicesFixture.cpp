/*
 * Puts a recording application and address opener in place of the real ones around each test.
 * SetUp empties the stored types, saves the current globals, and creates the application before
 * the document. TearDown goes the other way, so the document is destroyed while g_pApp still
 * points to a live application. Reports and addresses end up in vectors that the tests read.
 */
#include "document/DocServicesFixture.h"

#include "foundation/DlgReportError.h"

namespace docservices {
namespace {
constexpr LPCTSTR kCommon = u"Software\\Solvantric\\Common";

void DeleteStoredTypes()
{
    for (LPCTSTR lpszKind : {u"Waypoint Types", u"Route Types", u"Track Types"}) {
        CStringList names;
        // The names are collected first, so no key is deleted while its parent is still being
        // enumerated.
        EnumRegistrySubkeys(CString(kCommon) + u"\\" + lpszKind, names);
        for (POSITION pos = names.GetHeadPosition(); pos;)
            DeleteRegistryKeyTree(CString(kCommon) + u"\\" + lpszKind, names.GetNext(pos));
    }
}

BOOL RecordAddress(LPCTSTR lpszUrl)
{
    OpenedAddresses().push_back(AfxStringToUtf8(CString(lpszUrl)));
    return TRUE;
}
} // namespace

INT_PTR CRecordingBoxesApp::DoServiceDialog(CDialog& dlg)
{
    if (auto* pReport = dynamic_cast<CDlgReportError*>(&dlg)) {
        shownReports.push_back(AfxStringToUtf8(pReport->GetMessage()));
        shownHelpPages.push_back(AfxStringToUtf8(pReport->GetHelpPage()));
        return IDOK;
    }
    return IDCANCEL;
}

std::vector<std::string>& OpenedAddresses()
{
    // This list outlives a single test, which is why SetUp has to clear it.
    static std::vector<std::string> addresses;
    return addresses;
}

void DocServicesTest::SetUp()
{
    DeleteStoredTypes();
    OpenedAddresses().clear();
    m_pPreviousOpener = AfxSetUrlOpener(RecordAddress);
    m_pPreviousApp = g_pApp;
    m_pApp = std::make_unique<CRecordingBoxesApp>();
    g_pApp = m_pApp.get();
    // A new profile: new points have no last type yet.
    m_pApp->GetPreferences().SetSettingString(u"LastWaypoint", u"Type", u"");
    m_pDoc = std::make_unique<CTerraDoc>();
}

void DocServicesTest::TearDown()
{
    m_pDoc.reset();
    m_pApp->GetPreferences().SetSettingString(u"LastWaypoint", u"Type", u"");
    m_pApp.reset();
    g_pApp = m_pPreviousApp;
    AfxSetUrlOpener(m_pPreviousOpener);
    DeleteStoredTypes();
}

} // namespace docservices
