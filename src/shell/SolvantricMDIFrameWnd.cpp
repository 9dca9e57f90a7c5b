// The main frame: command recording, routing and traps, bars, panes and placement.
#include "shell/SolvantricMDIFrameWnd.h"

#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Datum.h"
#include "projections/Projection.h"
#include "res/ToolbarResources.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMenu.h"
#include "win/WinMonitor.h"
#include "win/WinSystem.h"

#include <iterator>
#include <vector>

// Runs the main window: it restores and stores the placement, creates the bars, and routes
// commands through traps that turn exceptions into reports. OnCommand handles the status pane
// commands itself, logs the others and passes them to the base class, which brings them to
// OnCmdMsg, where MFC exceptions are caught first. Coordinate formats are addressed by their
// position in the list, units by a table. The last prompt id and the kept status text are shared
// state: the message handlers set them, and help and the idle message use them.
IMPLEMENT_DYNAMIC(CSolvantricMDIFrameWnd, CMDIFrameWnd)

namespace {

constexpr UINT kCoordinatePaneA = 1014;
constexpr UINT kCoordinatePaneB = 1015;
constexpr UINT kUnitsPane = 1016;
constexpr UINT kScalePane = 1017;
// One hundred ids, one for each list position from 0 to 99. The units commands start right behind
// them at 7100, so this range cannot grow in place.
constexpr UINT kFirstFormatCommand = 7000;
constexpr UINT kLastFormatCommand = 7099;
constexpr UINT kAddCoordinateFormatCommand = 5564;
constexpr UINT kAddCoordinateFormatText = 5565;
constexpr UINT kFormatPrompt = 2777;
constexpr UINT kSponsorLogoCommand = 2134;
constexpr UINT kFirstUnitsCommand = 7100;
constexpr UINT kLastUnitsCommand = 7134;
constexpr UINT kHelpIndexCommand = 57666;
constexpr UINT kContextHelpCommand = 57669;
constexpr UINT kFirstLastCommandHelp = 6007;
constexpr UINT kLastLastCommandHelp = 6011;
// Travels as wParam of WM_ZOLX_UPDATE_ALL_DOCUMENTS and reaches the views as the hint of
// UpdateAllViews.
constexpr LPARAM kHintRedrawLists = 1;

constexpr DWORD kClickablePane = 0x3207;
const TCHAR kCoordinatePaneTip[] = _T("Click to change the coordinate format or adjust the map grid");
// The order here is the order of the panes on the bar. The first pane, with id 0, takes the
// message text; the ids of the others come back to OnCommand, which opens the menus.
const StatusPaneDesc kIndicators[] = {
    {0, _T("Shows information about menus and buttons"), 0, nullptr},
    {kCoordinatePaneB, kCoordinatePaneTip, kClickablePane, nullptr},
    {kScalePane, _T("Click to change the map scale"), kClickablePane, nullptr},
    {kCoordinatePaneA, kCoordinatePaneTip, kClickablePane, nullptr},
    {kUnitsPane, _T("Click to change the units of measurement (distance, speed, elevation...)"), kClickablePane,
     nullptr},
};

// Ties a menu command to the preference it sets and the value it stores there. The member pointer
// lets one handler serve preferences of different kinds.
struct UnitsCommand
{
    UINT nId;
    CPreferenceItem CPreferences::*pItem; // null: the command changes no preference
    int nValue;
};

// The value has to be looked up and cannot be computed from the id: the magnetic commands run
// backwards, 7119 storing 3 and 7122 storing 0.
const UnitsCommand kUnitsCommands[] = {
    {7100, &CPreferences::m_UnitsSpeed, 0},
    {7101, &CPreferences::m_UnitsSpeed, 1},
    {7102, &CPreferences::m_UnitsSpeed, 2},
    {7103, &CPreferences::m_UnitsSpeed, 3},
    {7104, &CPreferences::m_UnitsElevation, 0},
    {7105, &CPreferences::m_UnitsElevation, 1},
    {7106, &CPreferences::m_UnitsDistance, 0},
    {7107, &CPreferences::m_UnitsDistance, 1},
    {7108, &CPreferences::m_UnitsDistance, 2},
    {7109, &CPreferences::m_UnitsDistance, 3},
    {7110, &CPreferences::m_UnitsDistance, 4},
    {7111, &CPreferences::m_UnitsDistance, 5},
    {7112, nullptr, 0},
    {7113, nullptr, 0},
    {7114, &CPreferences::m_UnitsTemperature, 0},
    {7115, &CPreferences::m_UnitsTemperature, 1},
    {7116, &CPreferences::m_UnitsDepth, 0},
    {7117, &CPreferences::m_UnitsDepth, 1},
    {7118, &CPreferences::m_UnitsDepth, 2},
    {7119, &CPreferences::m_UnitsMagnetic, 3},
    {7120, &CPreferences::m_UnitsMagnetic, 2},
    {7121, &CPreferences::m_UnitsMagnetic, 1},
    {7122, &CPreferences::m_UnitsMagnetic, 0},
    {7123, &CPreferences::m_UnitsBearing, 0},
    {7124, &CPreferences::m_UnitsBearing, 1},
    {7125, &CPreferences::m_UnitsBearing, 2},
    {7126, &CPreferences::m_UnitsBearing, 3},
    {7127, &CPreferences::m_UnitsBearing, 4},
    {7128, &CPreferences::m_UnitsBearing, 5},
    {7129, &CPreferences::m_UnitsArea, 0},
    {7130, &CPreferences::m_UnitsArea, 1},
    {7131, &CPreferences::m_UnitsArea, 2},
    {7132, &CPreferences::m_UnitsArea, 3},
    {7133, &CPreferences::m_UnitsArea, 4},
    {7134, &CPreferences::m_UnitsArea, 5},
};

const UnitsCommand* FindUnitsCommand(UINT nId)
{
    for (const UnitsCommand& command : kUnitsCommands)
        if (command.nId == nId)
            return &command;
    return nullptr;
}

// Without an application object a static set stands in, so callers always get a valid reference;
// what is stored there does not reach the application's preferences.
CPreferences& Preferences()
{
    static CPreferences s_withoutApplication;
    return g_pApp ? g_pApp->GetPreferences() : s_withoutApplication;
}

// The format that command 7000 + nPosition stands for; null past the end of the list.
CCoordinateFormat* CoordinateFormatAt(UINT nPosition)
{
    // The position is counted afresh at each call, so an id is good only as long as the list keeps
    // its order. The third format, at position 2, answers to 7002.
    CCoordinateFormatList& list = GetCoordinateFormatList();
    POSITION pos = list.FindIndex(static_cast<INT_PTR>(nPosition));
    return pos ? list.GetAt(pos) : nullptr;
}

CString CommandTextWithoutAmpersands(UINT nId)
{
    CString strText;
    // A WM_COMMAND wParam carries the notification code in its high word; LOWORD leaves the id
    // that names the string.
    CStringUtils::LoadString(__LINE__, strText, LOWORD(nId));
    strText.Remove(_T('&'));
    return strText;
}

} // namespace

BEGIN_MESSAGE_MAP(CSolvantricMDIFrameWnd, CMDIFrameWnd)
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_WM_CREATE()
    ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
    ON_WM_MENUSELECT()
    ON_COMMAND_RANGE(kFirstFormatCommand, kLastFormatCommand, OnSelectCoordinateFormat)
    ON_UPDATE_COMMAND_UI_RANGE(kFirstFormatCommand, kLastFormatCommand, OnUpdateSelectCoordinateFormat)
    ON_COMMAND_RANGE(kFirstUnitsCommand, kLastUnitsCommand, OnSelectUnitsOfMeasure)
    ON_UPDATE_COMMAND_UI_RANGE(kFirstUnitsCommand, kLastUnitsCommand, OnUpdateSelectUnitsOfMeasure)
    ON_MESSAGE(WM_ZOLX_UPDATE_ALL_DOCUMENTS, OnZOLXUpdateAllDocuments)
    ON_MESSAGE(WM_ZOLX_UPDATE_ALL_VIEWS, OnZOLXUpdateAllViews)
    ON_MESSAGE(WM_ZOLX_SEND_COMMAND, OnZOLXSendCommand)
    ON_MESSAGE(WM_ZOLX_PHOTO_COMMAND, OnPhotoCommandById)
    ON_COMMAND(kSponsorLogoCommand, OnSponsorLogoButton)
    ON_WM_DROPFILES()
    ON_WM_HELPINFO()
    ON_WM_INITMENUPOPUP()
    ON_COMMAND(kHelpIndexCommand, OnHelpIndex)
    ON_COMMAND(kContextHelpCommand, OnContextHelp)
    ON_COMMAND_RANGE(kFirstLastCommandHelp, kLastLastCommandHelp, OnHelpLastCommand)
    ON_UPDATE_COMMAND_UI_RANGE(kFirstLastCommandHelp, kLastLastCommandHelp, OnUpdateHelpLastCommand)
    ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateAlwaysEnabled)
    ON_COMMAND_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + 8, OnActivateListedWindow)
    ON_COMMAND(AFX_IDM_FIRST_MDICHILD + 9, OnMoreWindows)
END_MESSAGE_MAP()

CSolvantricMDIFrameWnd::CSolvantricMDIFrameWnd() : m_nLastPromptId(0) {}

CSolvantricMDIFrameWnd::~CSolvantricMDIFrameWnd() = default;

// Applies the stored placement before the window exists. A "show" of -1 means that none is stored,
// and the default size and position stand.
BOOL CSolvantricMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    const int nShow = GetSettingInt(_T("Frame"), _T("show"), -1);
    if (nShow != -1) {
        // The application object, not the CREATESTRUCT, carries the show state, so a maximised
        // start is noted there.
        if (nShow == SW_SHOWMAXIMIZED && AfxGetApp())
            AfxGetApp()->m_nCmdShow = SW_SHOWMAXIMIZED;
        const int nLeft = GetSettingInt(_T("Frame"), _T("Left"), 0);
        const int nTop = GetSettingInt(_T("Frame"), _T("Top"), 0);
        const int nWidth = GetSettingInt(_T("Frame"), _T("Right"), 0) - nLeft;
        const int nHeight = GetSettingInt(_T("Frame"), _T("Bottom"), 0) - nTop;
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        if (!GetMonitorInfo(MonitorFromPoint(POINT{nLeft, nTop}, MONITOR_DEFAULTTONEAREST), &info)) {
            LogValueA("CSolvantricMDIFrameWnd::PreCreateWindow GetMonitorInfo failed", 0);
            return FALSE;
        }
        // The placement is kept in workspace coordinates; a corner that is no longer on a
        // screen (one that was removed) comes back at the top left of the nearest work area.
        POINT ptCorner{nLeft + (info.rcWork.left - info.rcMonitor.left), nTop + (info.rcWork.top - info.rcMonitor.top)};
        if (!PtInRect(&info.rcWork, ptCorner))
            ptCorner = POINT{info.rcWork.left, info.rcWork.top};
        // Both sides must exceed 200 pixels, or the stored corner and size are dropped together.
        // Missing values read as 0 and so fail this test as well.
        if (nWidth > 200 && nHeight > 200) {
            cs.x = ptCorner.x;
            cs.y = ptCorner.y;
            cs.cx = nWidth;
            cs.cy = nHeight;
        }
    }
    if (!CMDIFrameWnd::PreCreateWindow(cs)) {
        LogValueA("CSolvantricMDIFrameWnd::PreCreateWindow failed", static_cast<DWORD>(nShow));
        return FALSE;
    }
    return TRUE;
}

// Builds the bars in the order they depend on each other: toolbar, its images, the rebar that
// holds it, then the status bar. Returning -1 makes window creation fail, so each failure is
// logged first.
int CSolvantricMDIFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    EnableDocking(CBRS_ALIGN_ANY);
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR)) {
        LogValueA("Failed to create toolbar\r\n", 0);
        return -1;
    }
    if (!m_wndToolBar.LoadToolBar(res::kMainToolbar)) {
        LogValueA("Failed to load toolbar\r\n", 0);
        return -1;
    }
    LogValue(_T("Loading toolbar images - height in pixels:"), 46);
    // The result is not checked: missing pictures do not stop the frame from being created.
    SetToolbarImageLists();
    CString strToolbarName;
    CStringUtils::LoadString(__LINE__, strToolbarName, 2094);
    m_wndToolBar.SetWindowText(strToolbarName);
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
    // The toolbar must be complete by now, as the rebar takes it in as a finished bar.
    if (!m_wndReBar.Create(this) ||
        !m_wndReBar.AddBar(&m_wndToolBar, nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP)) {
        LogValueA("Failed to create rebar\r\n", 0);
        return -1;
    }
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)))) {
        LogValueA("Failed to create status bar\r\n", 0);
        return -1;
    }
    return 0;
}

// Loads one strip of button pictures, recolours its background and adds it to the image list in a
// single call. Returns FALSE when the strip cannot be loaded or the list cannot be made or filled.
BOOL CSolvantricMDIFrameWnd::LoadToolbarImageList(CImageList& imageList, UINT nBitmapId)
{
    // Registered first, so that LoadImage can find the strip under this id. An id without an
    // embedded strip goes to LoadImage as it is.
    if (const res::ToolbarBitmap* pStrip = res::FindToolbarBitmap(nBitmapId))
        AfxRegisterBitmapResource(nBitmapId, pStrip->bytes, pStrip->size);
    HBITMAP hBitmap = static_cast<HBITMAP>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nBitmapId), IMAGE_BITMAP,
                                                     0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
    if (!hBitmap)
        return FALSE;
    CBitmap bitmap;
    bitmap.Attach(hBitmap);
    BITMAP info = {};
    bitmap.GetBitmap(&info);

    // The strip's grey turns into the button face, which then serves as the mask colour.
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    // Four bytes to a pixel: a strip of 13 pictures of 48 by 46 pixels takes 624 * 46 * 4 = 114816
    // bytes.
    const size_t nBytes = static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight) * 4;
    std::vector<BYTE> pixels(nBytes);
    bitmap.GetBitmapBits(static_cast<DWORD>(nBytes), pixels.data());
    for (size_t i = 0; i + 3 < nBytes; i += 4) {
        // Bytes lie in the order blue, green, red, and only the exact grey 192, 192, 192 is
        // replaced; nearby shades stay part of the picture.
        if (pixels[i] == 192 && pixels[i + 1] == 192 && pixels[i + 2] == 192) {
            pixels[i] = GetBValue(crFace);
            pixels[i + 1] = GetGValue(crFace);
            pixels[i + 2] = GetRValue(crFace);
        }
    }
    bitmap.SetBitmapBits(static_cast<DWORD>(nBytes), pixels.data());

    if (!imageList.Create(48, 46, ILC_COLOR24 | ILC_MASK, 13, 0))
        return FALSE;
    // Add cuts the strip into pictures 48 pixels wide. The mask colour must be the same crFace
    // that was written into the pixels, or the background would show as a solid block.
    return imageList.Add(&bitmap, crFace) >= 0;
}

// Gives the toolbar its normal, disabled and hot pictures; normal and hot use the same strip. A
// list that fails to load is left out, and the result speaks only for the normal one. The lists
// are members because a toolbar control does not own the image lists it uses.
BOOL CSolvantricMDIFrameWnd::SetToolbarImageLists()
{
    CToolBarCtrl& toolbar = m_wndToolBar.GetToolBarCtrl();
    if (LoadToolbarImageList(m_imlToolbarNormal, res::kMainToolbarBitmap))
        toolbar.SetImageList(&m_imlToolbarNormal);
    if (LoadToolbarImageList(m_imlToolbarDisabled, res::kMainToolbarDisabledBitmap))
        toolbar.SetDisabledImageList(&m_imlToolbarDisabled);
    if (LoadToolbarImageList(m_imlToolbarHot, res::kMainToolbarBitmap))
        toolbar.SetHotImageList(&m_imlToolbarHot);
    return m_imlToolbarNormal.GetSafeHandle() != nullptr;
}

void CSolvantricMDIFrameWnd::InitializeMenus()
{
    // The menu bar has no item that needs building in code; it stays as loaded.
}

// The text is kept as well as shown, so OnSetMessageString can put it back when the frame goes
// idle. Before the status bar exists it is only kept.
void CSolvantricMDIFrameWnd::SetStatusText(CString strText)
{
    m_strKeptStatusText = strText;
    if (m_wndStatusBar.GetSafeHwnd())
        m_wndStatusBar.SetWindowText(strText);
}

void CSolvantricMDIFrameWnd::ResetStatusText()
{
    CStringUtils::LoadString(__LINE__, m_strKeptStatusText, AFX_IDS_IDLEMESSAGE);
    if (m_wndStatusBar.GetSafeHwnd())
        m_wndStatusBar.SetWindowText(m_strKeptStatusText);
    // Emptied after use as a buffer: with no kept text, the next idle message takes the normal way
    // through the base class.
    m_strKeptStatusText.Empty();
}

// Replaces the prompt of one command. The id in decimal is the key, and GetStatusMessage skips an
// empty override, so passing an empty text brings the built-in prompt back.
void CSolvantricMDIFrameWnd::SetCommandMessageString(UINT nID, CString strText)
{
    CString strKey;
    strKey.Format(_T("%d"), static_cast<int>(nID));
    m_mapPromptOverrides.SetAt(strKey, strText);
}

void CSolvantricMDIFrameWnd::GetStatusMessage(UINT nID, CString& strText)
{
    // Remembered for ShowHelpTopic, which opens help for the command prompted last.
    m_nLastPromptId = nID;
    CString strKey;
    strKey.Format(_T("%d"), static_cast<int>(nID));
    CString strOverride;
    if (m_mapPromptOverrides.Lookup(strKey, strOverride) && !strOverride.IsEmpty())
        strText = strOverride;
    else
        GetMessageString(nID, strText);
}

// Steps in only for the idle message without a text of its own, and only while a status text is
// kept; then that text is shown in place of the idle prompt. Other messages go to the base class.
LRESULT CSolvantricMDIFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    if (lParam == 0 && wParam == AFX_IDS_IDLEMESSAGE && !m_strKeptStatusText.IsEmpty()) {
        const UINT nPrevious = m_nIDLastMessage;
        if (m_wndStatusBar.GetSafeHwnd())
            m_wndStatusBar.SetWindowText(m_strKeptStatusText);
        // The base class is bypassed here, so its record of the current message has to be kept up
        // by hand, and the previous id is returned as it would do.
        m_nIDLastMessage = static_cast<UINT>(wParam);
        m_nIDTracking = static_cast<UINT>(wParam);
        return nPrevious;
    }
    return CMDIFrameWnd::OnSetMessageString(wParam, lParam);
}

// Shows the new client size, such as "800 x 600". It goes through SetStatusText, so it replaces
// the kept text and survives idle messages.
void CSolvantricMDIFrameWnd::OnSizeFrame(UINT nType, int cx, int cy)
{
    CMDIFrameWnd::OnSize(nType, cx, cy);
    CString strText;
    strText.Format(_T("%d x %d"), cx, cy);
    SetStatusText(strText);
}

// Stores bars and placement while the windows still exist. The base class's OnClose comes last
// because it can destroy the frame.
void CSolvantricMDIFrameWnd::SaveFrameState()
{
    if (g_pApp)
        g_pApp->OnMainFrameClosing();
    SaveBarState(_T("Toolbars 2.4\\Toolbar"));
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    if (GetWindowPlacement(&placement)) {
        // A minimised frame is stored as 1, so the program does not start minimised.
        // rcNormalPosition is the restored rectangle even while the frame is maximised, and it is
        // in workspace coordinates, as PreCreateWindow expects.
        SetSettingInt(_T("Frame"), _T("show"), placement.showCmd == SW_SHOWMAXIMIZED ? 3 : 1);
        SetSettingInt(_T("Frame"), _T("left"), placement.rcNormalPosition.left);
        SetSettingInt(_T("Frame"), _T("top"), placement.rcNormalPosition.top);
        SetSettingInt(_T("Frame"), _T("right"), placement.rcNormalPosition.right);
        SetSettingInt(_T("Frame"), _T("bottom"), placement.rcNormalPosition.bottom);
    }
    CMDIFrameWnd::OnClose();
}

// Null when no child is open, when the active child has no document, or when that document is of
// another kind; callers have to test for it.
CTerraDoc* CSolvantricMDIFrameWnd::GetActiveTerraDoc()
{
    CMDIChildWnd* pChild = MDIGetActive();
    CDocument* pDoc = pChild ? pChild->GetActiveDocument() : nullptr;
    return pDoc != nullptr && pDoc->IsKindOf(RUNTIME_CLASS(CTerraDoc)) ? static_cast<CTerraDoc*>(pDoc) : nullptr;
}

BOOL CSolvantricMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Records only commands that are really carried out. MFC also comes here to ask whether a
    // command has a handler, and then passes a non-null pExtra.
    if (nCode == CN_COMMAND && pExtra == nullptr && nID != ID_HELP && g_pApp)
        g_pApp->m_nCurrentCommandId = nID;
    try {
        // Only MFC exceptions are caught here. Thrown numbers, texts and COM errors pass on to the
        // handlers in OnCommand.
        return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred during the command %s.\r\nFrame Command: %d, Code: %d, Extra: %08x"),
                       CommandTextWithoutAmpersands(nID).GetString(), static_cast<int>(nID), nCode,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(pExtra)));
        ReportException(nID, __FILE__, __LINE__, strText, e);
        e->Delete();
        return FALSE;
    }
}

// Offers the speed, elevation and distance commands at the cursor. Choosing one arrives as an
// ordinary command and ends in OnSelectUnitsOfMeasure.
void CSolvantricMDIFrameWnd::ShowUnitsMenu()
{
    struct Item
    {
        UINT nId;
        UINT nStringId;
    };
    // An id of 0 stands for a separator. Strings 1354 and 2150 occur twice, so changing either
    // text changes both an elevation and a distance item.
    static const Item kItems[] = {
        {7100, 2552}, {7101, 2553}, {7102, 2554}, {7103, 2555}, {0, 0},       {7104, 1354}, {7105, 2150}, {0, 0},
        {7106, 2152}, {7107, 2164}, {7108, 2551}, {7109, 1354}, {7110, 2058}, {7111, 2150}, {0, 0},       {5566, 5567},
    };
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Changing the Units of Measure"), _T("dlg-units-of-measure.asp"));
    CSolvantricMenu menu;
    for (const Item& item : kItems) {
        if (item.nId == 0)
            menu.AppendMenu(MF_SEPARATOR);
        else
            menu.AppendMenuString(item.nId, item.nStringId);
    }
    CPoint ptCursor;
    GetCursorPos(&ptCursor);
    menu.DoPopupMenu(ptCursor);
}

// Builds the menu anew at each opening, so it follows changes in the list. The counter that forms
// the command ids must advance once for each format, or CoordinateFormatAt would pick another one.
void CSolvantricMDIFrameWnd::ShowCoordinateFormatMenu()
{
    try {
        if (g_pApp)
            g_pApp->GetMessageLog().AddLastCommandHelp(_T("Changing the Coordinate Format"),
                                                       _T("coordinate-formats.asp"));
        CPoint ptCursor;
        GetCursorPos(&ptCursor);
        CSolvantricMenu menu;
        // Only the first hundred formats have command ids of their own; the units commands follow.
        UINT nPosition = 0;
        CCoordinateFormatList& list = GetCoordinateFormatList();
        // The limit is 7099 - 7000 = 99, so positions 0 to 99 get an item. A longer list is cut
        // off in the menu only.
        for (POSITION pos = list.GetHeadPosition(); pos && nPosition <= kLastFormatCommand - kFirstFormatCommand;
             ++nPosition) {
            CString strName;
            list.GetNext(pos)->GetShortName(strName, false, false);
            menu.AppendMenuText(kFirstFormatCommand + nPosition, strName);
        }
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenuString(kAddCoordinateFormatCommand, kAddCoordinateFormatText);
        menu.DoPopupMenu(ptCursor);
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::OnCommand ID_INDICATOR_COORDINATE_FORMAT", e);
        e->Delete();
    }
}

// Filters, logs and traps the commands that reach the frame. A caught exception is reported, and
// the command then counts as not handled, since bResult is still FALSE.
BOOL CSolvantricMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nPane = LOWORD(wParam);
    // Pane commands open their menu here and go no further, so neither the command log nor the
    // document hears of them.
    if (nPane == kUnitsPane) {
        ShowUnitsMenu();
        return FALSE;
    }
    if (nPane == kCoordinatePaneA || nPane == kCoordinatePaneB) {
        ShowCoordinateFormatMenu();
        return FALSE;
    }
    if (nPane == kScalePane)
        return FALSE;
    // Help from the F1 accelerator reaches the help handling another way.
    if (wParam == 0x1E146)
        return FALSE;
    // Exit destroys the frame, whether it comes from the menu or its accelerator (code 1 in
    // the high word): nothing of this frame may be touched after it.
    if (LOWORD(wParam) == ID_APP_EXIT)
        return CMDIFrameWnd::OnCommand(wParam, lParam);

    BOOL bResult = FALSE;
    // Loaded before the try block, so the handlers at the end can name the command.
    const CString strCommand = CommandTextWithoutAmpersands(static_cast<UINT>(wParam));
    try {
        const CString strName = GetCommandName(static_cast<UINT>(wParam));
        CMessageLog* pLog = g_pApp ? &g_pApp->GetMessageLog() : nullptr;
        // Logged before the command runs, so the log already holds it if the command fails.
        if (pLog && !strName.IsEmpty())
            pLog->AddLastCommand('c', strName);
        if (pLog)
            pLog->LogEvent('f', wParam, static_cast<uint64_t>(lParam), 0);
        bResult = CMDIFrameWnd::OnCommand(wParam, lParam);
        // Asked for only now, because the command may have opened, closed or switched documents.
        if (CTerraDoc* pDoc = GetActiveTerraDoc())
            pDoc->ViewLastCommandInList(static_cast<int>(wParam));
    } catch (int nCode) {
        ReportFatalError(static_cast<DWORD>(nCode), __FILE__, __LINE__, _T("CSolvantricMDIFrameWnd::OnCommand"));
    } catch (const char* pszText) {
        ReportFatalError(static_cast<DWORD>(-1), __FILE__, __LINE__, AfxUtf8ToString(pszText));
    } catch (CMemoryException* e) {
        FreeMemoryReserve();
        ReportException(0, __FILE__, __LINE__, _T("The program exceeded its 3GB process address space!"), e);
        e->Delete();
    } catch (_com_error& error) {
        CString strText;
        strText.Format(_T("A COM error occurred in the %s command.\r\n%s (%X)\r\nSolvantricMDIFrameWnd( %d, %d )"),
                       strCommand.GetString(), CString(error.ErrorMessage()).GetString(),
                       static_cast<unsigned>(error.Error()), static_cast<int>(wParam), static_cast<int>(lParam));
        ReportFatalError(static_cast<DWORD>(wParam), __FILE__, __LINE__, strText);
    } catch (...) {
        CString strText;
        strText.Format(_T("An error occurred in the %s command.\r\nSolvantricMDIFrameWnd( %d, %d )"),
                       strCommand.GetString(), static_cast<int>(wParam), static_cast<int>(lParam));
        ReportFatalError(static_cast<DWORD>(wParam), __FILE__, __LINE__, strText);
    }
    return bResult;
}

// The outermost trap for messages: MFC exceptions that no inner handler took end here and do not
// leave the window procedure. The message then yields 0.
LRESULT CSolvantricMDIFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An exception error occurred in the frame while processing message %d."),
                       static_cast<int>(message));
        ReportException(message, __FILE__, __LINE__, strText, e);
        e->Delete();
        return 0;
    }
}

// The report carries the notification code. Only the first call is guarded here; an MFC exception
// from the second one is left to WindowProc.
BOOL CSolvantricMDIFrameWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    try {
        return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
    } catch (CException* e) {
        const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        ReportExceptionA(pHeader ? static_cast<DWORD>(pHeader->code) : 0, __FILE__, __LINE__,
                         "CSolvantricMDIFrameWnd::OnNotify", e);
        e->Delete();
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

// Passes a hint to the views of the active document only. wParam is the hint, and lParam is handed
// on as an object pointer, so whoever sends one must keep that object alive until the message is
// handled.
LRESULT CSolvantricMDIFrameWnd::OnZOLXUpdateAllViews(WPARAM wParam, LPARAM lParam)
{
    // An arrived map tile concerns the maps of every open document, and the tile itself may
    // be gone by now: its notice goes to all of them without it.
    if (wParam == 81)
        return OnZOLXUpdateAllDocuments(wParam, 0);
    try {
        if (CDocument* pDoc = GetActiveTerraDoc())
            pDoc->UpdateAllViews(nullptr, static_cast<LPARAM>(wParam), reinterpret_cast<CObject*>(lParam));
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(wParam), __FILE__, __LINE__, "CSolvantricMDIFrameWnd::OnZOLXUpdateAllViews",
                         e);
        e->Delete();
    }
    return 0;
}

// Walks all document templates and their documents. No view is named as the sender, so none is
// left out. An exception ends the walk, and the documents after it are not told.
LRESULT CSolvantricMDIFrameWnd::OnZOLXUpdateAllDocuments(WPARAM wParam, LPARAM lParam)
{
    try {
        CWinApp* pApp = AfxGetApp();
        for (POSITION posTemplate = pApp ? pApp->GetFirstDocTemplatePosition() : nullptr; posTemplate;) {
            CDocTemplate* pTemplate = pApp->GetNextDocTemplate(posTemplate);
            for (POSITION posDoc = pTemplate->GetFirstDocPosition(); posDoc;)
                pTemplate->GetNextDoc(posDoc)->UpdateAllViews(nullptr, static_cast<LPARAM>(wParam),
                                                              reinterpret_cast<CObject*>(lParam));
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(wParam), __FILE__, __LINE__, "CSolvantricApp::OnZOLXUpdateAllDocuments", e);
        e->Delete();
    }
    return 0;
}

LRESULT CSolvantricMDIFrameWnd::OnZOLXSendCommand(WPARAM wParam, LPARAM lParam)
{
    try {
        if (g_pApp)
            g_pApp->GetMessageLog().LogEvent('x', wParam, static_cast<uint64_t>(lParam), 0);
        // Goes through OnCommand, so a command sent by message is logged twice: as 'x' here and as
        // 'f' there.
        return OnCommand(wParam, lParam);
    } catch (int nCode) {
        ReportFatalError(static_cast<DWORD>(nCode), __FILE__, __LINE__,
                         _T("CSolvantricMDIFrameWnd::OnZOLXSendCommand"));
    } catch (const char* pszText) {
        ReportFatalError(static_cast<DWORD>(-1), __FILE__, __LINE__, AfxUtf8ToString(pszText));
    } catch (CMemoryException* e) {
        FreeMemoryReserve();
        ReportExceptionA(0, __FILE__, __LINE__, "The program exceeded its 3GB process address space!", e);
        e->Delete();
    }
    return 0;
}

// wParam is the photo's id and lParam the action. The id is looked up when the message arrives, in
// the document active at that moment; without one nothing happens.
LRESULT CSolvantricMDIFrameWnd::OnPhotoCommandById(WPARAM wParam, LPARAM lParam)
{
    if (CTerraDoc* pDoc = GetActiveTerraDoc())
        pDoc->PhotoViewerAction(pDoc->PhotoGetById(static_cast<int64_t>(wParam)), static_cast<int>(lParam));
    return 0;
}

// Composes the prompt for a coordinate format from its name and datum, as these ids follow a
// changeable list and have no fixed text. Other items, and formats without a datum, get the base
// class's prompt.
void CSolvantricMDIFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    try {
        CCoordinateFormat* pFormat = nItemID >= kFirstFormatCommand && nItemID <= kLastFormatCommand
                                         ? CoordinateFormatAt(nItemID - kFirstFormatCommand)
                                         : nullptr;
        const CDatum* pDatum = pFormat && pFormat->GetProjection() ? pFormat->GetProjection()->GetDatum() : nullptr;
        if (!pFormat || !pDatum) {
            CMDIFrameWnd::OnMenuSelect(nItemID, nFlags, hSysMenu);
            return;
        }
        CString strName;
        pFormat->GetFormatName(strName, false);
        CString strDatum;
        pDatum->GetDisplayName(strDatum);
        CString strPrompt;
        CStringUtils::FormatResource(strPrompt, kFormatPrompt, strName, strDatum);
        // Sent, not posted: the text is a local string and must live until the message has been
        // handled.
        SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(strPrompt.GetString()));
    } catch (CException* e) {
        ReportExceptionA(nItemID, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::OnMenuSelect", e);
        e->Delete();
    }
}

void CSolvantricMDIFrameWnd::OnSelectCoordinateFormat(UINT nID)
{
    // A position past the end of the list gives null and changes nothing.
    if (CCoordinateFormat* pFormat = CoordinateFormatAt(nID - kFirstFormatCommand))
        SetDefaultCoordinateFormat(pFormat, true);
}

void CSolvantricMDIFrameWnd::OnUpdateSelectCoordinateFormat(CCmdUI* pCmdUI)
{
    CCoordinateFormat* pFormat = CoordinateFormatAt(pCmdUI->m_nID - kFirstFormatCommand);
    // Compares addresses, so only the very object set as default is checked. No unchecking is
    // needed, as the popup is built afresh each time.
    if (pFormat && pFormat == GetDefaultCoordinateFormat())
        pCmdUI->SetCheck(1);
}

void CSolvantricMDIFrameWnd::OnSponsorLogoButton()
{
    if (g_pApp && g_pApp->RequireWebSite())
        g_pApp->ShellOpen(g_pApp->GetWebSiteAddress(), SW_SHOW);
}

// Opens the tutorial for the last prompted command. Its prompt text, not its number, goes into the
// address.
void CSolvantricMDIFrameWnd::ShowHelpTopic(int, int)
{
    // A prompt id without a text has no tutorial either; the help contents stand in for it.
    CString strPrompt;
    if (m_nLastPromptId == 0 || !strPrompt.LoadString(m_nLastPromptId) || strPrompt.IsEmpty()) {
        OnHelpIndex();
        return;
    }
    if (!g_pApp || !g_pApp->RequireWebSite())
        return;
    // The address is opened as it stands: the prompt is coded once, as one value of its query.
    g_pApp->ShellOpen(g_pApp->GetWebSiteAddress() + _T("/tutorials/default.asp?cmd=") + EncodeQueryText(strPrompt),
                      SW_SHOW);
}

// Stores the chosen unit, then asks for a redraw of the open documents. Commands 7112 and 7113
// have no preference and only cause the redraw.
void CSolvantricMDIFrameWnd::OnSelectUnitsOfMeasure(UINT nID)
{
    const UnitsCommand* pCommand = FindUnitsCommand(nID);
    if (pCommand && pCommand->pItem)
        (Preferences().*(pCommand->pItem)).SetValue(pCommand->nValue);
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->PostMessage(WM_ZOLX_UPDATE_ALL_DOCUMENTS, kHintRedrawLists, 0);
}

void CSolvantricMDIFrameWnd::OnUpdateSelectUnitsOfMeasure(CCmdUI* pCmdUI)
{
    const UnitsCommand* pCommand = FindUnitsCommand(pCmdUI->m_nID);
    const bool bChecked =
        pCommand && pCommand->pItem && (Preferences().*(pCommand->pItem)).GetValue() == pCommand->nValue;
    // Set both ways each time: these items share a menu, and the previous choice has to lose its
    // mark.
    pCmdUI->SetCheck(bChecked ? 1 : 0);
}

void CSolvantricMDIFrameWnd::OnHelpIndex()
{
    if (g_pApp)
        g_pApp->OpenHelpPage(_T("index-quorvel.asp?type=index"));
}

BOOL CSolvantricMDIFrameWnd::OnHelpInfo(HELPINFO*)
{
    OnHelpIndex();
    return TRUE;
}

void CSolvantricMDIFrameWnd::OnHelpLastCommand(UINT nID)
{
    // Entries are counted from 1: command 6007 opens entry 1 and 6011 entry 5.
    if (g_pApp)
        g_pApp->GetMessageLog().OpenLastCommandHelp(static_cast<int>(nID - kFirstLastCommandHelp + 1));
}

void CSolvantricMDIFrameWnd::OnUpdateHelpLastCommand(CCmdUI* pCmdUI)
{
    if (g_pApp)
        g_pApp->GetMessageLog().UpdateLastCommandHelpMenu(static_cast<int>(pCmdUI->m_nID - kFirstLastCommandHelp + 1),
                                                          pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

void CSolvantricMDIFrameWnd::OnContextHelp()
{
    // Help pages are web pages named by topic; there are no per-control help ids to point at.
    OnHelpIndex();
}

BOOL CSolvantricMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    // F1 in the frame asks for help as the system's own F1 does (WM_HELP), before the
    // accelerator turns it into an ID_HELP command that the frame does not route.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        CWnd* pTarget = CWnd::FromHandle(pMsg->hwnd);
        // Limited to this frame and windows whose top-level parent it is; F1 elsewhere is not
        // taken.
        if (pTarget && (pTarget == this || pTarget->GetTopLevelParent() == this)) {
            HELPINFO info{};
            info.cbSize = sizeof(info);
            info.iContextType = HELPINFO_WINDOW;
            info.iCtrlId = pTarget->GetDlgCtrlID();
            info.hItemHandle = pTarget->m_hWnd;
            GetCursorPos(&info.MousePos);
            // Sent, because the HELPINFO is a local. Returning TRUE keeps the key from being
            // translated any further.
            SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            return TRUE;
        }
    }
    return CMDIFrameWnd::PreTranslateMessage(pMsg);
}

void CSolvantricMDIFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    try {
        // The base class updates the items first, so the greying done below has the last word. The
        // system menu is left alone.
        CMDIFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
        if (!bSysMenu && pPopupMenu) {
            ShowOnlyUsedLastCommandHelp(pPopupMenu);
            ListOpenWindows(pPopupMenu);
        }
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CSolvantricMDIFrameWnd::OnInitMenuPopup", e);
        e->Delete();
    }
}

// Rewrites the rows 6007 to 6011 of a menu so that only entries with a text appear. The place of
// the first row is remembered for each menu handle, because once all rows are deleted there is
// nothing left to find it by.
void CSolvantricMDIFrameWnd::ShowOnlyUsedLastCommandHelp(CMenu* pPopupMenu)
{
    const HMENU hMenu = pPopupMenu->GetSafeHmenu();
    auto it = m_lastCommandHelpRows.find(hMenu);
    if (it == m_lastCommandHelpRows.end()) {
        for (int i = 0; i < static_cast<int>(pPopupMenu->GetMenuItemCount()); ++i)
            if (pPopupMenu->GetMenuItemID(i) == kFirstLastCommandHelp) {
                it = m_lastCommandHelpRows.emplace(hMenu, static_cast<UINT>(i)).first;
                break;
            }
    }
    CMessageLog* pLog = g_pApp ? &g_pApp->GetMessageLog() : nullptr;
    if (it != m_lastCommandHelpRows.end()) {
        // All five rows go, also those from the last opening, before the current ones are put
        // back; otherwise rows would pile up.
        for (UINT nID = kFirstLastCommandHelp; nID <= kLastLastCommandHelp; ++nID)
            pPopupMenu->DeleteMenu(nID, MF_BYCOMMAND);
        // With a remembered place of 3 and two entries in use, 6007 goes to position 3 and 6008 to
        // position 4.
        UINT nPos = it->second;
        for (UINT nID = kFirstLastCommandHelp; nID <= kLastLastCommandHelp && pLog; ++nID) {
            CString strText;
            if (pLog->GetLastCommandHelpMenu(static_cast<int>(nID - kFirstLastCommandHelp + 1), strText) &&
                !strText.IsEmpty())
                pPopupMenu->InsertMenu(nPos++, MF_BYPOSITION | MF_STRING, nID, strText);
        }
    }
    // A submenu that holds only such rows cannot be opened while it has none to show.
    CString strFirst;
    // Entry 1 decides alone: if it is empty, the submenu row is greyed.
    const bool bAnyEntry = pLog && pLog->GetLastCommandHelpMenu(1, strFirst) && !strFirst.IsEmpty();
    for (int i = 0; i < static_cast<int>(pPopupMenu->GetMenuItemCount()); ++i) {
        CMenu* pSub = pPopupMenu->GetSubMenu(i);
        if (!pSub)
            continue;
        // The record is needed as well as the search for 6007: a submenu whose rows were all
        // deleted no longer contains that id.
        const bool bKnown = m_lastCommandHelpRows.count(pSub->GetSafeHmenu()) != 0;
        if (bKnown || pSub->GetMenuState(kFirstLastCommandHelp, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
            if (!bKnown)
                m_lastCommandHelpRows.emplace(pSub->GetSafeHmenu(), 0u);
            pPopupMenu->EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | (bAnyEntry ? MF_ENABLED : MF_GRAYED));
        }
    }
}
