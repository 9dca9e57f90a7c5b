// Receivers on GPX or FIT files: the save and open dialogs and the readers behind them.
#include "receivers/GPXFileBasedGPSReceiver.h"

#include "afx/AfxCursor.h"
#include "afx/AfxFileDialog.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "objects/Track.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"

namespace {

// Moves waypoints, routes, tracks and geocaches between a document and GPX or FIT files picked in
// a dialog. Sending GPX goes through WriteGPX to the application's SaveGPX; receiving goes through
// ChooseReceiverFiles and then one load for each chosen path, and FIT files can only be read. The
// read and write paths clear m_bCancelled first, and a cancelled dialog returns true with that
// flag set, so true alone does not prove that data moved. WriteGPX and ReadGPX belong to the base
// CGPS and get from their caller the source name and line to report with an exception.
constexpr LPCSTR kSourceFile = "src\\gps\\LowranceFile";
constexpr TCHAR kGPXFilter[] = u"GPS Exchange File (*.gpx)|*.gpx||";
constexpr TCHAR kFITFilter[] = u"FIT File (*.fit)|*.fit||";

// A driver may have no receiver; its messages then carry an empty name.
CString DisplayName(const CGPSReceiver* pReceiver)
{
    return pReceiver ? pReceiver->GetDisplayName() : CString();
}

} // namespace

// Appends to paths without clearing it, so the caller passes an empty vector; on false it is left
// untouched.
bool ChooseReceiverFiles(LPCTSTR lpszFilter, LPCTSTR lpszTitle, std::vector<CString>& paths)
{
    CFileDialog dlg(TRUE, nullptr, nullptr,
                    OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
                    lpszFilter, nullptr);
    // A null title, as both readers pass, leaves the dialog its standard caption.
    dlg.m_ofn.lpstrTitle = lpszTitle;
    dlg.m_ofn.nFilterIndex = 1;
    if (dlg.DoModal() != IDOK)
        return false;
    // GetNextPathName moves pos on and sets it to null after the last path, which ends the loop.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos));
    return true;
}

bool CGPS::WriteGPX(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes, CGPSTrackList* pTracks,
                    CGPSGeocacheList* pGeocaches, CString& strError, bool bGPX10, LPCSTR pszSource, UINT nLine)
{
    m_bCancelled = false;
    try {
        const CString strName = OfferedFileName(pDoc);
        CFileDialog dlg(FALSE, _T("gpx"), strName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kGPXFilter, nullptr);
        dlg.m_ofn.nFilterIndex = 1;
        if (dlg.DoModal() != IDOK) {
            m_bCancelled = true;
            return true;
        }
        CWaitCursor wait;
        CSolvantricApp* pApp = g_pApp;
        if (!pApp) {
            strError = _T("There is no program to write the file.");
            return false;
        }
        return pApp->SaveGPX(dlg.GetPathName(), nullptr, pWaypoints, pRoutes, pTracks, nullptr, nullptr, nullptr,
                             pGeocaches, pDoc, strError, bGPX10, true);
    } catch (const _com_error& e) {
        // bOk is only an argument here: whatever its value, both handlers end in the return of
        // false below.
        bool bOk = true;
        FormatComExceptionText(e, bOk, strError, pszSource, nLine);
    } catch (CException* e) {
        bool bOk = true;
        FormatExceptionText(e, bOk, strError, pszSource, nLine);
        // An MFC exception caught by pointer belongs to the handler and must be released with
        // Delete; the _com_error above is caught by reference and needs nothing.
        e->Delete();
    }
    return false;
}

bool CGPXFileBasedGPSReceiver::GPSWriteToFile(CTerraDoc* pDoc, CGPSWaypointList* pWaypoints, CGPSRouteList* pRoutes,
                                              CGPSTrackList* pTracks, CGPSGeocacheList* pGeocaches, CString& strError,
                                              CString&)
{
    // The nameless last parameter is left untouched, so errors come back in strError alone.
    return WriteGPX(pDoc, pWaypoints, pRoutes, pTracks, pGeocaches, strError, false, kSourceFile, 2127);
}

bool CGPXFileBasedGPSReceiver::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                                               CString& strErrorDetails)
{
    return ReadGPX(pDoc, options, strError, strErrorDetails, kSourceFile, 2208);
}

// Loads the chosen files in turn and stops at the first one that fails. Nothing here takes back
// what earlier files added: if the second of three fails, the first stays loaded and the third is
// not opened. pDoc must not be null.
bool CGPS::ReadGPX(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError, CString& strErrorDetails,
                   LPCSTR pszSource, UINT nLine)
{
    m_bCancelled = false;
    bool bResult = true;
    try {
        std::vector<CString> paths;
        if (!ChooseReceiverFiles(kGPXFilter, nullptr, paths)) {
            m_bCancelled = true;
            return true;
        }
        for (const CString& strPath : paths) {
            if (strPath.IsEmpty())
                continue;
            CString strLine;
            CStringUtils::Format(strLine, _T("Opening GPX File from %s"), DisplayName(m_pReceiver));
            LogMessage(strLine + _T(" ") + strPath);
            CString strReadError;
            // The kinds go in the order geocaches, waypoints, routes, tracks. They are plain
            // flags, so swapping two would compile without a word.
            if (!pDoc->LoadGPXFile(options.bGeocaches, options.bWaypoints, options.bRoutes, options.bTracks, true,
                                   strPath, true, true, true, options.nToken, strReadError, strErrorDetails)) {
                CStringUtils::Format(strError,
                                     _T("An error occurred while reading the current GPX data from your %s.\r\n%s"),
                                     DisplayName(m_pReceiver), strReadError);
                return false;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, pszSource, nLine, "GPSReadFromFile", e);
        e->Delete();
    }
    return bResult;
}

bool CGPXFileBasedGPSReceiver::IsSavedTrack(CTrack* pTrack)
{
    if (!m_pReceiver || !pTrack || !m_pReceiver->IsGarmin())
        return false;
    // A point limit of -1 rules out saved tracks whatever the name.
    if (m_pReceiver->GetMaxSavedTrackPoints() == -1)
        return false;
    CString strName;
    pTrack->GetStr(nullptr, 3, strName, false);
    strName.MakeLower();
    // Find gives -1 when the word is absent. The name is in lower case by now and the word may
    // stand anywhere in it: "ACTIVE LOG" gives false, "Ridge walk" gives true.
    return strName.Find(_T("active")) < 0;
}

bool CFITFileBasedGPSReceiver::GPSWriteToFile(CTerraDoc*, CGPSWaypointList*, CGPSRouteList*, CGPSTrackList*,
                                              CGPSGeocacheList*, CString& strError, CString&)
{
    // The send command refuses FIT receivers before it gets here; a caller that does not is
    // told the same instead of a success with nothing written.
    m_bCancelled = false;
    // m_bCancelled is already cleared, so a caller can tell this false from a cancel.
    CStringUtils::Format(strError, _T("This program cannot write FIT files for your %s."), DisplayName(m_pReceiver));
    return false;
}

// Follows the same cancel and stop rules as ReadGPX, but in a loop of its own, so a change to
// those rules has to be made in both. The import is a static method that takes the document as an
// argument, and no error details are passed back.
bool CFITFileBasedGPSReceiver::GPSReadFromFile(CTerraDoc* pDoc, const GPSReadOptions& options, CString& strError,
                                               CString&)
{
    m_bCancelled = false;
    bool bResult = true;
    try {
        std::vector<CString> paths;
        if (!ChooseReceiverFiles(kFITFilter, nullptr, paths)) {
            m_bCancelled = true;
            return true;
        }
        for (const CString& strPath : paths) {
            if (strPath.IsEmpty())
                continue;
            CString strLine;
            CStringUtils::Format(strLine, _T("Opening FIT File from %s"), DisplayName(m_pReceiver));
            LogMessage(strLine + _T(" ") + strPath);
            CString strReadError;
            if (!CTerraDoc::ImportFITFile(pDoc, options.bGeocaches, options.bWaypoints, options.bRoutes,
                                          options.bTracks, strPath, options.nToken, strReadError)) {
                // Written only on failure: the receiver's name goes in the first line, the
                // importer's own reason in the second.
                CStringUtils::Format(strError,
                                     _T("An error occurred while reading the current FIT data from your %s.\r\n%s"),
                                     DisplayName(m_pReceiver), strReadError);
                return false;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 2337, "GPSReadFromFile", e);
        e->Delete();
    }
    return bResult;
}
