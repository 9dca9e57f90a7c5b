#pragma once
// The application object's global state that every subsystem reaches through g_pApp:
// names and addresses of the program, the state of the current command and of the last
// error, the preference store and the event ring, the help page opener and the clipboard.

#include "afx/AfxWinApp.h"
#include "afx/afx.h"
#include "geodesy/CoordinateFormat.h"
#include "msxml/MsXml.h"
#include "receivers/GPSReceiver.h"
#include "shell/PhotoViewerHost.h"
#include "shell/TypeRegistry.h"
#include "win/WinGdi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

class CControlBar;
class CPropertyPage;
class CDialog;
class CDlgPrintMap;
class CDocument;
class CFile;
class CFileInfo;
class CGeoObject;
class CGPS;
class CGPSReceiver;
class CMessageLog;
class CPreferences;
class CTerraDoc;
class CWaypoint;
class CRoute;
class CTrack;
class CShape;
class CNote;
class CPhoto;
class CGeocache;
class CTrackpoint;
class CShapepoint;

// What went wrong inside the current command, for its failure report: an HRESULT or a
// parse error code and where it was seen. The document clears it (code 0) at the start of
// every command transaction.
struct CCommandErrorDetail
{
    LONG m_nCode = 0;
    CString m_strSourceFile;
    LONG m_nSourceLine = 0;

    void Set(LONG nCode, const CString& strSourceFile, LONG nSourceLine);
};

// The settings profile of its CWinApp base is the one every setting of the program goes through.
class CSymbolRegistry;

// The online map tiles in memory (src/tiles).
class CImageTile;
struct CImageTileLists;
struct CImageTileListsDeleter
{
    void operator()(CImageTileLists* pLists) const;
};

class CSolvantricApp : public CWinApp
{
public:
    CSolvantricApp();
    CSolvantricApp(const CSolvantricApp&) = delete;
    CSolvantricApp& operator=(const CSolvantricApp&) = delete;
    ~CSolvantricApp() override;

    // Stores the text and sets the count of commands since the last error to 0. Reports of
    // worker threads set it too, so it is read through GetLastErrorText off the user-interface
    // thread.
    void SetLastErrorText(const CString& strText);
    CString GetLastErrorText() const;
    // Puts the text on the clipboard as Unicode text; nothing when the clipboard is not
    // available.
    void CopyTextToClipboard(const CString& strText);
    // Opens a page of the maker's help site, or a full web address unchanged, in the user's
    // browser. An address that could not be opened is kept and opened first at the next
    // call. The flag is not read.
    void OpenHelpPage(const CString& strPage, int nFlag = 0);
    // The address OpenHelpPage opens for strPage.
    CString GetHelpPageAddress(const CString& strPage) const;

    // The maker's web site ("https://host", empty when the build named none).
    CString GetWebSiteAddress() const { return m_strWebSite; }
    // TRUE when the build named the maker's site; otherwise tells the user that what they
    // asked for needs it, and FALSE.
    BOOL RequireWebSite();
    // Opens a file, folder or web address that the program itself names; tells the user when
    // it cannot be found. Returns the shell's result (above 32 on success).
    HINSTANCE ShellOpen(const CString& strText, int nShowCmd);
    // Opens a link found in data when its host or folder is trusted, asking the user first
    // otherwise; a relative file link resolves against the document's folder. A local link
    // opens only documents and folders, never a program. Returns the shell's result, or
    // SE_ERR_ACCESSDENIED with nothing opened.
    HINSTANCE LaunchLink(const CString& strLink, CDocument* pDoc);
    HINSTANCE LaunchLink(const CString& strLink, const CString& strDocumentPath);
    // The error report of a failed command, with its help query; 0 stands for "The Last
    // Command".
    void ReportCommandError(int nCommandId, const CString& strMessage, const CString& strHelpPage);
    // A read of a run of files (the command line, a hand-over) that had not the memory for its
    // file ends the run as a window that cannot be made ends it: the file is named with the
    // rest in the run's one message, and true says so. Outside a run, false.
    bool HoldReadOutOfMemory(const CString& strPath);
    // The one message of an import of several files into one document that ran out of memory:
    // the files named were not read, nothing of them is in the document.
    void TellFilesNotRead(const std::vector<CString>& files);
    // Every box of the links, help and folder services is shown through here.
    virtual INT_PTR DoServiceDialog(CDialog& dlg);

    // Shows (SW_SHOWNORMAL) or hides the window and moves it fully onto its monitor's work area.
    void ShowWindowOnMonitor(CWnd* pWnd, bool bShow);
    // Shows or hides a dialog bar of its frame; floats a shown bar near its place when asked.
    void ShowDialogBar(CControlBar* pBar, bool bShow, bool bFloat);
    bool IsMapDataHidden() const { return m_bMapDataHidden; }
    void SetMapDataHidden(bool bHidden) { m_bMapDataHidden = bHidden; }
    CString GetFontFaceName() const { return m_strFontFaceName; }
    CString GetSymbolFontFaceName() const { return m_strSymbolFontFaceName; }
    CString GetControlFontFaceName() const { return m_strControlFontFaceName; }
    afx_msg void OnOpenProgramDataFolder();
    // Logs the label and the process's peak working set.
    void LogMemoryStatistics(const CString& strLabel);
    HCURSOR LoadAppCursor(UINT nId);
    // The custom waypoint symbol sets below the program's "Symbols" folder: each folder's
    // readme.txt names its web address prefix. The document goes to the link check when a
    // folder without a readme is opened for the user.
    void LoadCustomSymbolFolders(const CString& strDocumentPath);
    CMapStringToString& GetCustomSymbolAddressByFolder(const CString& strDocumentPath);
    CMapStringToString& GetCustomSymbolFolderByAddress(const CString& strDocumentPath);
    // The same map of web address prefixes ending in "/" to local folders, for a document's
    // drawing; the folders are absolute, so no document path is needed to open them.
    CMapStringToString& GetCustomSymbolFolders(CTerraDoc* pDoc);
    // The picture of an image file, kept for the rest of the run (the caller does not free
    // it); null when the file cannot be read as an image. A failed load is tried again next time.
    Gdiplus::Bitmap* GetCachedBitmap(const CString& strPath);
    void SetActivePointRecord(double dLatitude, double dLongitude, double dElevation);
    void SetCurrentObject(CDocument* pDoc, const CGeoObject* pObject);

    // The user's waypoint, route and track types, shared by every document.
    CTypedPtrList<CPtrList, CWaypointStyle*>* GetWaypointTypes() { return m_types.GetWaypointTypes(); }
    CTypedPtrList<CPtrList, CRouteStyle*>* GetRouteTypes() { return m_types.GetRouteTypes(); }
    CTypedPtrList<CPtrList, CRouteStyle*>* GetTrackTypes() { return m_types.GetTrackTypes(); }
    CWaypointStyle* FindWaypointType(const CString& strName) { return m_types.FindWaypointType(strName); }
    CRouteStyle* FindRouteType(const CString& strName) { return m_types.FindRouteType(strName); }
    CTrackStyle* FindTrackType(const CString& strName) { return m_types.FindTrackType(strName); }
    bool SaveWaypointType(const CWaypointStyle* pStyle) { return m_types.SaveWaypointType(pStyle); }
    bool SaveRouteType(const CRouteStyle* pStyle) { return m_types.SaveRouteType(pStyle); }
    bool SaveTrackType(const CRouteStyle* pStyle) { return m_types.SaveTrackType(pStyle); }
    bool DeleteWaypointType(const CString& strName) { return m_types.DeleteWaypointType(strName); }
    bool DeleteRouteType(const CString& strName) { return m_types.DeleteRouteType(strName); }
    bool DeleteTrackType(const CString& strName) { return m_types.DeleteTrackType(strName); }

    // One more command since the last error report.
    void CountCommand() { ++m_nCommandsSinceLastError; }
    // Shows the photo in the one photo viewer, made on first use, and has the main frame send
    // command 5719; a null document hides the viewer.
    void ShowPhotoInViewer(CTerraDoc* pDoc, int64_t nPhotoId);
    // Shows the viewer when asked and the user keeps it open ("Toolbar"\"Photo Viewer"), else hides it.
    void ShowPhotoViewer(bool bShow);
    CPhotoViewerHost* GetPhotoViewer() const { return m_pPhotoViewer.get(); }

    // Widens the box from 90, 180, -90, -180 by every object of the lists given (null lists
    // are skipped): points by their position, lines by their bounding boxes. False, with the
    // position check's message and the four values untouched, when a corner is no position.
    // bSeen tells whether there was an object, bExtent whether the box has width and height.
    bool GetBounds(const CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                   const CTypedPtrList<CPtrList, CRoute*>* pRoutes, const CTypedPtrList<CPtrList, CTrack*>* pTracks,
                   const CTypedPtrList<CPtrList, CShape*>* pShapes, const CTypedPtrList<CPtrList, CNote*>* pNotes,
                   const CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                   const CTypedPtrList<CPtrList, CGeocache*>* pGeocaches,
                   const CTypedPtrList<CPtrList, CTrackpoint*>* pTrackpoints,
                   const CTypedPtrList<CPtrList, CShapepoint*>* pShapepoints, double& dMinLat, double& dMinLon,
                   double& dMaxLat, double& dMaxLon, bool* pbSeen, bool* pbExtent, CString& strError);

    // ---- Writing GPX files ----------------------------------------------------------------
    // Every GPX file the program writes goes through these two. A null list is not part of
    // the file. The target is replaced only by a complete file: on false it is as it was,
    // and strError says why.
    // Links and photo paths are written relative to the target's folder (or the bases of the
    // file information) unless "GPX"\"Absolute Path" is set.
    bool SaveGPX(const CString& strPath, CFileInfo* pFileInfo, CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints,
                 CTypedPtrList<CPtrList, CRoute*>* pRoutes, CTypedPtrList<CPtrList, CTrack*>* pTracks,
                 CTypedPtrList<CPtrList, CShape*>* pShapes, CTypedPtrList<CPtrList, CNote*>* pNotes,
                 CTypedPtrList<CPtrList, CPhoto*>* pPhotos, CTypedPtrList<CPtrList, CGeocache*>* pGeocaches,
                 CTerraDoc* pDoc, CString& strError, bool bGPX10, bool bSend, std::string* pMemory = nullptr);
    // The writer itself, with the link bases chosen by the caller; the XML document it
    // builds the fragments in is left in pXmlDoc for the caller to release. With pMemory the
    // file's bytes go there and no file is written (strPath then only names the links' base).
    bool StoreGPX(const CString& strPath, MSXML2::IXMLDOMDocument2Ptr& pXmlDoc, const CString& strBaseFolder,
                  const CString& strBaseUrl, bool bGPX10, CFileInfo* pFileInfo,
                  CTypedPtrList<CPtrList, CWaypoint*>* pWaypoints, CTypedPtrList<CPtrList, CRoute*>* pRoutes,
                  CTypedPtrList<CPtrList, CTrack*>* pTracks, CTypedPtrList<CPtrList, CShape*>* pShapes,
                  CTypedPtrList<CPtrList, CNote*>* pNotes, CTypedPtrList<CPtrList, CPhoto*>* pPhotos,
                  CTypedPtrList<CPtrList, CGeocache*>* pGeocaches, CTerraDoc* pDoc, bool bSend, CString& strError,
                  std::string* pMemory = nullptr);

    double m_dActivePointLatitude = 0;
    double m_dActivePointLongitude = 0;
    double m_dActivePointElevation = 0;
    CDocument* m_pCurrentObjectDocument = nullptr;
    int64_t m_nCurrentObjectId = 0;

    // The shared start-up: settings, catalogues, run statistics, the main frame. FALSE when
    // the frame cannot be loaded or an exception ends it.
    BOOL InitInstance() override;
    int ExitInstance() override;
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override;
    // The process-wide fault handlers, installed by the constructor. Each names what happened
    // as the last error and raises an access violation, whose fatal-fault report writes the
    // text to the message log and the standard error stream before the process ends.
    static void OnTerminate();
    static void OnPureCall();
    static void OnAbortSignal(int nSignal);
    [[noreturn]] static void RaiseFatalFault();
    // File New: a new untitled document in its own child frame. When memory runs out on the
    // way, nothing of it is left and one box says so: null.
    virtual CDocument* DoFileNew();
    // File Open: one file chosen opens as its own document; several are imported into one
    // new document as one undoable command, and a file that could not be read is named
    // after the others were read.
    virtual void DoFileOpen();
    // A new empty document; null after a report when it could not be made. Running out of
    // memory while its window is made is passed on.
    CDocument* CreateNewDocument();
    // A file opened in a window of its own. When memory runs out while the window is made,
    // nothing of the document is left and a message names the file (once for a run of
    // files, below).
    using CWinApp::OpenDocumentFile;
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName, BOOL bAddToMRU) override;
    // Files opened one after the other, each in a window of its own. When memory runs out
    // while a window is made, the windows made stay and the rest are not tried: one message
    // names the files not opened.
    void OpenDocumentFiles(const std::vector<CString>& files) override;
    // The files imported into one new document as one command (4729); the files that could
    // not be read are named in one report after the others were read.
    void ImportFiles(const std::vector<CString>& paths, DWORD nFilterIndex);
    // Called by the main frame while it closes, before it saves its bars and placement.
    virtual void OnMainFrameClosing();
    BOOL ProcessCommandLine();
    void FirstRun();
    void SaveUninstallStatistics();
    int GetIconSize() const { return m_nIconSize; }
    // The menu image height for the height of a menu check mark (24, 32, 48 or 64), and the
    // toolbar image height that goes with a menu image height (40, 60 or 80).
    static int PickMenuImageHeight(UINT nCheckMarkHeight);
    static int PickToolbarImageHeight(int nMenuImageHeight);
    int GetMenuImageHeight() const { return m_nMenuImageHeight; }
    int GetToolbarImageHeight() const { return m_nToolbarImageHeight; }
    int GetCursorHeight() const { return m_nCursorHeight; }
    double GetDpiMultiplier() const { return m_dDpiMultiplier; }
    int GetMapDetail() const { return m_nMapDetail; }

    CPreferences& GetPreferences() { return *m_pPreferences; }
    CMessageLog& GetMessageLog() { return *m_pMessageLog; }
    // Loaded from the registry and sorted on the first call; owns its formats.
    CCoordinateFormatList& GetCoordinateFormatList();

    CString m_strProgramName; // "Quorvel"
    CString m_strVersionText; // the program name and the version number
    CString m_strWebSite;     // the maker's web site, empty when the build named none
    CString m_strSupportPage; // the support page of the program's web site
    CString m_strHelpBase;    // what "_help.asp?page=" follows in help addresses
    CString m_strMessageLogPath;
    UINT m_nCurrentCommandId; // the command being handled
    CString m_strLastErrorText;
    int m_nCommandsSinceLastError; // 100 at start, counts command transactions
    CCommandErrorDetail CommandErrorDetail;
    CGPS* m_pGPS; // the current receiver driver, null when none is set up
    // The selected receiver (not owned: the receiver list owns it); the symbol registry
    // follows its symbol set.
    void SetGPSReceiver(CGPSReceiver* pReceiver);
    CGPSReceiver* GetGPSReceiver() const;
    // Read from the stored settings on the first call; owns its receivers.
    CGPSReceiverList& GetGPSReceiverList();
    CString m_strFileVersion;
    CString m_strProgramPath;
    CString m_strProgramFolder; // with its trailing separator
    double m_dRunStartTime;     // UTC seconds since 1970
    CString m_strDecimalSeparator;
    CString m_strCoordinateSeparators;
    int m_nIconSize;
    int m_nMapDetail;
    double m_dDpiMultiplier = 1.0;
    int m_nMenuImageHeight = 24;
    int m_nToolbarImageHeight = 40;
    int m_nCursorHeight = 32;

    // Asks the maker's site for the latest version and offers a newer one for download; a
    // manual check also says when this is the latest. Failures end the check silently.
    void CheckForNewVersion(bool bAutomatic);
    // Opens the support page with the user's setup; the reason tells why it was asked for.
    void ContactSupport(int nReason);
    // The addresses the support and help commands open.
    CString GetSupportAddress(int nReason);
    CString GetHelpRequestAddress();
    // The stored map centre of the active document; all 0 and false without one.
    virtual bool GetActiveMapCenter(double& dLatitude, double& dLongitude, double& dMetersPerPixel);
    // The display name of the current receiver; empty when none is current.
    CString GetCurrentReceiverName() const;
    // The Add Coordinate Format dialog on the active map's centre; on OK the new format joins
    // the list as the default. bFlag goes to the dialog.
    void AddCoordinateFormat(bool bFlag);

    afx_msg void OnCheckForNewVersion();
    afx_msg void OnAutoCheckInterval();
    afx_msg void OnUpdateAutoCheckInterval(CCmdUI* pCmdUI);
    afx_msg void OnContactSupport();
    afx_msg void OnGetHelp();
    afx_msg void OnAppPrefsAddCoordinateFormat();
    afx_msg void OnAppPrefsUnits();
    // The My GPS Receivers page alone, captioned "Select a GPS Receiver"; true on OK.
    bool DoSelectGPSReceiverDialog();
    afx_msg void OnAppPrefsSelectGPSReceiver();
    afx_msg void OnAppPrefsAddGPSReceiver();

protected:
    DECLARE_MESSAGE_MAP()
    afx_msg void OnFileNewCommand() { DoFileNew(); }
    afx_msg void OnFileOpenCommand() { DoFileOpen(); }
    // The version page's text; false when it could not be downloaded or read.
    virtual bool DownloadVersionReply(const CString& strAddress, CString& strReply);

    // ---- Online map tiles (src/tiles/SolvantricAppTiles.cpp) --------------------------------
public:
    // The tile of the key as the map drawing asks for it: from memory, from the tile cache,
    // or recorded for download. pTile is written when the answer is the tile's own state.
    int GetImageTile(int nMapType, int nZoom, int nX, int nY, int nZone, bool bQueueIfMissing,
                     std::shared_ptr<CImageTile>& pTile, bool& bJustLoaded);
    void FlushCurrentQueue();
    void DeleteImageDownloadQueue();
    // Hands at most one queued tile to a free download thread.
    void RunDownloadThread();
    // On the download thread that finished the tile.
    void OnImageTileDownloaded(CImageTile* pTile);
    // With the tile lock held.
    bool RemoveImageTileFromLoadedList();
    bool DeleteImageTile(int nMapType, int nZoom, int nX, int nY, int nZone, bool bKeepIfLoaded);
    bool IsImageTileLoaded(int nMapType, int nZoom, int nX, int nY, int nZone);
    bool IsImageTileQueued(int nMapType, int nZoom, int nX, int nY, int nZone);
    bool LoadOrQueueImageTile(int nMapType, int nZoom, int nX, int nY, int nZone);
    void SetImageTileLockOwner(DWORD nThreadId);
    void ClearImageTileLockOwner(DWORD nThreadId);
    DWORD GetImageTileLockOwner() const;
    void SetPrinting(bool bPrinting) { m_bPrinting = bPrinting; }
    bool IsPrinting() const { return m_bPrinting; }
    // Created on first use; any thread.
    CImageTileLists& GetImageTileLists();
    // The close hook's tile step: ends the downloads in flight, waits a bounded time for the
    // download threads, deletes their pool and saves the statistics when tiles were fetched.
    void StopTileDownloads();
    // Frees the loaded and queued tiles at exit.
    void FreeImageTileLists();
    // The map folder of "Storage"\"Map Folder" and its image-files folder exist (made when
    // missing; the default folder when none is set); false when the user cancelled choosing
    // another one.
    bool EnsureMapFolder();
    // The Map Folder sheet; false when cancelled.
    virtual bool ChooseMapFolder();
    bool EnsureMapFolderSetting();
    // The page of the Map Folder sheet, made by the preferences that own it.
    static void SetMapFolderPageFactory(CPropertyPage* (*pfnCreatePage)());

    // ---- Printer page metrics (src/shell/SolvantricAppPrinter.cpp) ------------------------
public:
    // Print Setup (57606): the printer set-up dialog, then the page metrics again, and the
    // views redraw their print area.
    afx_msg void OnFilePrintSetup();
    // 2 landscape, anything else portrait; the metrics follow and the views redraw.
    void OnFilePrintSetupOrientation(int nOrientation);
    // True when the printer's settings were changed.
    bool SetPrinterOrientation(bool bLandscape);
    // The metrics of the application's printer; all kept when there is no printer.
    void SetPrinterPageMargins();
    // Printer pixels: the printable page, its dots per inch and the margins the program adds;
    // read from the printer on first use (a Letter page at 600 dpi without a printer).
    void GetPrinterPixels(int& nPageWidth, int& nPageHeight, int& nDpiX, int& nDpiY, int& nMarginX, int& nMarginY);

    // ---- The print bar (src/shell/SolvantricAppPrintBar.cpp) -------------------------------
    // Shows the bar when asked and the user keeps it open ("Toolbar"\"Print"), made on first
    // use and made again once after "Print"\"Reset"; hides it otherwise. The document and the
    // map type are not read.
    void ShowPrintMapBar(bool bShow, CDocument* pDoc = nullptr, int nMapType = 0);
    // The bar's command states, while it is shown. Returns 0.
    LRESULT UpdatePrintMapBar();
    // The map title of the active document of the main frame; nothing without one.
    void SetActiveDocumentMapTitle(const CString& strTitle);
    CDlgPrintMap* GetPrintMapBar() const { return m_pPrintMapBar.get(); }

private:
    struct CPrintMapBarDeleter
    {
        void operator()(CDlgPrintMap* pBar) const;
    };
    std::unique_ptr<CDlgPrintMap, CPrintMapBarDeleter> m_pPrintMapBar;
    CTerraDoc* GetActiveFrameDocument() const;

private:
    int m_nPrinterPageWidth = 0; // 0: not read yet
    int m_nPrinterPageHeight = 6600;
    int m_nPrinterDpiX = 600;
    int m_nPrinterDpiY = 600;
    int m_nPrinterMarginX = 0;
    int m_nPrinterMarginY = 0;

private:
    std::once_flag m_imageTileListsOnce;
    std::unique_ptr<CImageTileLists, CImageTileListsDeleter> m_pImageTileLists;
    std::atomic<bool> m_bPrinting{false};

private:
    void ReleaseMemoryReserveFor(const CString& strText);
    // Through the installed factory; no viewer while there is none or its window fails.
    void CreatePhotoViewer();
    // The shell's result told to the user as the file-not-found warning.
    HINSTANCE TellShellResult(HINSTANCE hResult, const CString& strText);
    void ShowFileNotFound(const CString& strPath);
    HINSTANCE RefuseLink(const CString& strMessage);
    // Asks whether links may open from the place; IDOK stores strAllowedName in the section.
    bool AskLinkPermission(const CString& strQuestion, LPCTSTR lpszSection, const CString& strAllowedName);
    bool IsFolderAllowed(const CString& strFolder) const;

    // Counts the previous run as successful or not by the "Running" flag it left behind.
    void UpdateRunStatistics();
    // The screen, icon, menu and cursor measures, logged, and the image heights they give.
    void MeasureScreen();
    void CheckAutomaticUpdate();

    std::unique_ptr<CPreferences> m_pPreferences;
    std::unique_ptr<CMessageLog> m_pMessageLog;
    CCoordinateFormatList m_CoordinateFormatList;
    bool m_bCoordinateFormatsLoaded = false;
    CGPSReceiverList m_GPSReceiverList;
    bool m_bGPSReceiversLoaded = false;
    CString m_strPendingHelpAddress;
    // While set, command error reports are kept here instead of being shown.
    std::vector<CString>* m_pHeldCommandErrors = nullptr;
    // While a run of files opens: those that memory left unopened, told when the run ends.
    std::vector<CString>* m_pFilesNotOpened = nullptr;
    // Runs the opens of the body as one run of files (a run inside a run joins it).
    // With bSeveral, the documents' windows are drawn once the run has ended.
    void OpenAsOneRun(const std::function<void()>& body, bool bSeveral);
    void TellFilesNotOpened(const std::vector<CString>& files);
    void TellFilesLeft(const std::vector<CString>& files, UINT nTextId);
    mutable std::mutex m_lastErrorMutex;
    bool m_bMapDataHidden = false;
    CString m_strFontFaceName;
    CString m_strSymbolFontFaceName;
    CString m_strControlFontFaceName;
    CMapStringToString m_CustomSymbolFolderByAddress;
    CMapStringToString m_CustomSymbolAddressByFolder;
    bool m_bCustomSymbolsLoaded = false;
    CMapStringToPtr m_imageCache; // Gdiplus::Bitmap* by file path, owned
    // Held so that an out-of-memory message can still be built; released at most once.
    std::unique_ptr<char[]> m_pMemoryReserve;
    std::unique_ptr<CSymbolRegistry> m_pSymbolRegistry;
    CTypeRegistry m_types;
    std::unique_ptr<CPhotoViewerHost> m_pPhotoViewer;
    ULONG_PTR m_gdiplusToken = 0;
};

// ---- Online map tiles (defined in src/tiles) --------------------------------------------
// Adds the map-server settings shipped with the program that the user's settings lack.
bool MergeDefaultMapServerSettings();
// $XDG_DATA_HOME/Solvantric/Map Folder.
CString GetDefaultMapFolder();

// Moves the rectangle, keeping its size, onto the work area of its nearest monitor; FALSE only
// for a null rectangle. FitRectToWorkArea is the same move onto a given work area.
BOOL FitRectToMonitor(LPRECT lpRect);
void FitRectToWorkArea(RECT& rect, const RECT& rcWork);
// A free text made fit to be one value of a query: its UTF-8 bytes, with "%XX" for controls,
// blanks, bytes outside ASCII and the characters that would end or split the value.
CString EncodeQueryText(const CString& strText);
// The clipboard's Unicode text; empty when it holds none.
CString GetClipboardText();
// The 60 bytes of <?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?>, no terminator.
void WriteXmlDeclaration(CFile& file);

// The application object, set at the start of start-up; null before (and in tests that
// make none), where the foundation uses the defaults of a fresh application object.
extern CSolvantricApp* g_pApp;
