/*
 * Supplies the message numbers, notification codes and macros with which a class builds a static
 * table from messages to its member functions. DECLARE_MESSAGE_MAP goes in the class;
 * BEGIN_MESSAGE_MAP, the entry macros and END_MESSAGE_MAP, in that order, define the table in a
 * source file. A search compares an AFX_MSGCALL with the rows of a class's AFX_MSGMAP and goes on
 * to the base class through pfnGetBaseMap. The matching row's thunk unpacks the call and runs the
 * handler. Results go back through the thunk's return value, bResult or AFX_NOTIFY::pResult,
 * depending on the kind of entry.
 */
#pragma once
// Window messages, control notification codes and the message maps that route them to member
// functions. An entry of a map holds a small thunk that unpacks the message's parameters the
// way Windows packs them and calls the handler with MFC's argument list, so a handler with
// the wrong signature does not compile.

#include "afx/AfxGeometry.h"
#include "win/WinTypes.h"
#include "win/WinWindow.h"

// Forward declarations are enough for the pointers in this header, but the macros below expand in
// the source file that holds the map. That file needs the full CCmdTarget for the thunk's
// static_cast, and the full CWnd, CDC or CMenu wherever an entry calls their FromHandle.
class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDC;
class CScrollBar;

#define afx_msg

// Window messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_CTLCOLOR 0x0019
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
// The same number as WM_KEYDOWN, so a switch cannot have a case for both. The range up to
// WM_KEYLAST is inclusive and takes in the character messages as well as key-downs and key-ups.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
// These seven run in the order of the CTLCOLOR_ kinds, so the kind is the message minus
// WM_CTLCOLORMSGBOX: WM_CTLCOLORBTN gives 0x0135 - 0x0132 = 3, which is CTLCOLOR_BTN. Renumbering
// a member of either set breaks that relation.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// The range to WM_MOUSELAST is inclusive and ends with the wheel. WM_MOUSEHOVER, WM_MOUSELEAVE and
// the WM_NC mouse messages lie outside it, so a range test for mouse input has to name them
// separately.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_DROPFILES 0x0233
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
// Numbers from here up are for a window class's private messages. The framework's own messages
// below are numbered from 0x0360 to 0x036D, under this limit, so a control that counts up from
// WM_USER cannot collide with them.
#define WM_USER 0x0400
// Reflected messages lie in this range too, because WM_REFLECT_BASE is WM_APP + 0x3C00. WM_APP +
// 0x3D11, for example, is 0xBD11, the number of a reflected WM_COMMAND, so application messages
// have to keep clear of those values.
#define WM_APP 0x8000

// The framework's own messages
#define WM_QUERYAFXWNDPROC 0x0360
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_KICKIDLE 0x036A
#define WM_FLOATSTATUS 0x036D
// A notification that a parent hands back to the control that sent it is this plus the
// notification's message.
#define WM_REFLECT_BASE 0xBC00

// The framework's standard command, window and string ids
#define ID_SEPARATOR 0
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
// Sixteen consecutive ids, 0xE110 to 0xE11F, so one range entry can serve the list and the row is
// the id minus ID_FILE_MRU_FILE1: 0xE113 is row 3 counted from 0.
#define ID_FILE_MRU_FILE1 0xE110
#define ID_FILE_MRU_FILE16 0xE11F
#define ID_FILE_MRU_FIRST ID_FILE_MRU_FILE1
#define ID_FILE_MRU_LAST ID_FILE_MRU_FILE16
#define ID_WINDOW_NEW 0xE130
#define ID_WINDOW_CASCADE 0xE132
#define ID_WINDOW_TILE_HORZ 0xE133
#define ID_APP_ABOUT 0xE140
#define ID_APP_EXIT 0xE141
#define ID_HELP_INDEX 0xE142
#define ID_HELP 0xE146
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDW_REBAR 0xE804
// The pane range is inclusive and holds 256 ids, 0xE900 to 0xE9FF.
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_PANE_LAST 0xE9FF
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
// The prompt of every row of the Window menu's list of windows.
#define AFX_IDS_MDICHILD 0xEF1F
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102
#define AFX_IDP_ASK_TO_SAVE 0xF103
#define AFX_IDP_FAILED_TO_CREATE_DOC 0xF104
#define AFX_IDP_COMMAND_FAILURE 0xF109
// The Window menu's rows of the open windows: nine of them, then "More Windows...".
#define AFX_IDM_FIRST_MDICHILD 0xFF00

// Command-target codes of OnCmdMsg
#define CN_COMMAND 0
// As a UINT this is 0xFFFFFFFF. Control codes pass through WORD in the entry macros and reach at
// most 0xFFFF, so an update entry cannot be mistaken for a control notification, not even for
// CBN_ERRSPACE, which is also -1 but is stored as 0xFFFF.
#define CN_UPDATE_COMMAND_UI (-1)
#define CN_EVENT (-2)

// Mouse key flags (wParam of mouse messages)
#define MK_LBUTTON 0x0001u
// Each MK_ value is a bit of its own, so several can be set at once: a drag with the left button
// and Ctrl held carries 0x0001 | 0x0008 = 0x0009. Test with &, not ==.
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u
#define MK_XBUTTON1 0x0020u
#define MK_XBUTTON2 0x0040u

#define WHEEL_DELTA 120
// The cast to short keeps the direction: a high word of 0xFF88 becomes -120, one WHEEL_DELTA
// towards the user, where the bare HIWORD would give 65416. The amount need not be a multiple of
// WHEEL_DELTA, so callers that scroll by whole notches have to carry the remainder over.
#define GET_WHEEL_DELTA_WPARAM(wParam) (static_cast<short>(HIWORD(wParam)))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))
// Goes through short before int so that the sign survives. On a screen left of the primary one, or
// during a capture outside the window, the low word may be 0xFFF6, which has to come out as -10
// and not 65526.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_ACTIVATE and WM_MOUSEACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_CONTEXTHELP 0xF180

// WM_NCHITTEST results
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The eight edges and corners are consecutive, HTLEFT 10 to HTBOTTOMRIGHT 17, so a single range
// test recognises a sizing border. HTGROWBOX is 4 and falls outside that run.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// WM_GETDLGCODE results
#define DLGC_WANTARROWS 0x0001u
#define DLGC_WANTTAB 0x0002u
#define DLGC_WANTALLKEYS 0x0004u
// The same bit as DLGC_WANTALLKEYS, so the two answers cannot be told apart by whoever receives
// them.
#define DLGC_WANTMESSAGE 0x0004u
#define DLGC_HASSETSEL 0x0008u
#define DLGC_DEFPUSHBUTTON 0x0010u
#define DLGC_UNDEFPUSHBUTTON 0x0020u
#define DLGC_RADIOBUTTON 0x0040u
#define DLGC_WANTCHARS 0x0080u
#define DLGC_STATIC 0x0100u
#define DLGC_BUTTON 0x2000u

// Scroll-bar codes
#define SB_LINEUP 0
// The vertical and horizontal names share their values because the message, WM_VSCROLL or
// WM_HSCROLL, already tells the axis. One switch can serve both directions, but it may list only
// one name of each pair.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
// From here on the values pick a scroll bar and are no longer scroll codes, so SB_VERT and
// SB_LINEDOWN are both 1 without being related. They are not flags either: SB_BOTH is 3, while
// SB_HORZ | SB_VERT is just 1.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

// WM_CTLCOLOR kinds
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// Notifications in the high word of WM_COMMAND
#define BN_CLICKED 0
// The numbers are unique only within one kind of control: 5 is BN_DOUBLECLICKED, CBN_EDITCHANGE
// and LBN_KILLFOCUS. A code therefore means something only together with the control's id, and a
// map entry matches on both.
#define BN_PAINT 1
#define BN_DOUBLECLICKED 5
#define BN_DBLCLK BN_DOUBLECLICKED
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602
// Negative here, but a notification code travels in 16 bits, where -1 is 0xFFFF. The entry macros
// apply WORD to the code for this reason; code that reads the high word itself has to do the same
// before it compares.
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#define STN_CLICKED 0
#define STN_DBLCLK 1
#define STN_ENABLE 2
#define STN_DISABLE 3

// WM_NOTIFY codes (NMHDR::code holds them as unsigned)
#define NM_FIRST 0U
// Subtracting from an unsigned zero wraps in a defined way: NM_CLICK is 0xFFFFFFFE, the same bits
// as -2. The suffix matters, since the result then compares with the unsigned NMHDR::code without
// a change of sign.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)
#define NM_CUSTOMDRAW (NM_FIRST - 12)
#define NM_HOVER (NM_FIRST - 13)
#define NM_RELEASEDCAPTURE (NM_FIRST - 16)

// Each control family counts down from its own base, so a code also tells its family.
// LVN_COLUMNCLICK is -100 - 8 = -108, that is 0xFFFFFF94, and a map entry stores its low 16 bits,
// 0xFF94.
#define LVN_FIRST (0U - 100U)
#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
#define LVN_BEGINLABELEDITA (LVN_FIRST - 5)
#define LVN_ENDLABELEDITA (LVN_FIRST - 6)
#define LVN_COLUMNCLICK (LVN_FIRST - 8)
#define LVN_BEGINDRAG (LVN_FIRST - 9)
#define LVN_BEGINRDRAG (LVN_FIRST - 11)
#define LVN_ODCACHEHINT (LVN_FIRST - 13)
#define LVN_ITEMACTIVATE (LVN_FIRST - 14)
#define LVN_ODSTATECHANGED (LVN_FIRST - 15)
#define LVN_HOTTRACK (LVN_FIRST - 21)
#define LVN_GETDISPINFOA (LVN_FIRST - 50)
#define LVN_SETDISPINFOA (LVN_FIRST - 51)
#define LVN_ODFINDITEMA (LVN_FIRST - 52)
#define LVN_KEYDOWN (LVN_FIRST - 55)
#define LVN_MARQUEEBEGIN (LVN_FIRST - 56)
#define LVN_GETINFOTIPA (LVN_FIRST - 57)
#define LVN_GETINFOTIPW (LVN_FIRST - 58)
#define LVN_BEGINLABELEDITW (LVN_FIRST - 75)
#define LVN_ENDLABELEDITW (LVN_FIRST - 76)
#define LVN_GETDISPINFOW (LVN_FIRST - 77)
#define LVN_SETDISPINFOW (LVN_FIRST - 78)
#define LVN_ODFINDITEMW (LVN_FIRST - 79)
// The names without a suffix stand for the wide codes. An entry for LVN_GETDISPINFO matches -177
// and not the narrow -150, whose record holds char text, so a handler must not treat the two
// records alike.
#define LVN_BEGINLABELEDIT LVN_BEGINLABELEDITW
#define LVN_ENDLABELEDIT LVN_ENDLABELEDITW
#define LVN_GETDISPINFO LVN_GETDISPINFOW
#define LVN_SETDISPINFO LVN_SETDISPINFOW
#define LVN_ODFINDITEM LVN_ODFINDITEMW
#define LVN_GETINFOTIP LVN_GETINFOTIPW

#define HDN_FIRST (0U - 300U)
#define HDN_BEGINDRAG (HDN_FIRST - 10)
#define HDN_ENDDRAG (HDN_FIRST - 11)
#define HDN_ITEMCHANGINGW (HDN_FIRST - 20)
#define HDN_ITEMCHANGEDW (HDN_FIRST - 21)
#define HDN_ITEMCLICKW (HDN_FIRST - 22)
#define HDN_DIVIDERDBLCLICKW (HDN_FIRST - 25)
#define HDN_BEGINTRACKW (HDN_FIRST - 26)
#define HDN_ENDTRACKW (HDN_FIRST - 27)
#define HDN_TRACKW (HDN_FIRST - 28)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGW
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDW
#define HDN_ITEMCLICK HDN_ITEMCLICKW
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKW
#define HDN_BEGINTRACK HDN_BEGINTRACKW
#define HDN_ENDTRACK HDN_ENDTRACKW
#define HDN_TRACK HDN_TRACKW

// The narrow and wide text requests are different codes, -520 and -530, and TTN_NEEDTEXT is the
// wide one. A map that must answer both needs an entry for each, and the handler has to look at
// NMHDR::code to know which record it got.
#define TTN_FIRST (0U - 520U)
#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
#define TTN_LINKCLICK (TTN_FIRST - 3)
#define TTN_GETDISPINFOW (TTN_FIRST - 10)
#define TTN_NEEDTEXTA TTN_GETDISPINFOA
#define TTN_NEEDTEXTW TTN_GETDISPINFOW
#define TTN_GETDISPINFO TTN_GETDISPINFOW
#define TTN_NEEDTEXT TTN_NEEDTEXTW

#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

#define DTN_FIRST (0U - 740U)
#define DTN_CLOSEUP (DTN_FIRST - 13)
#define DTN_DROPDOWN (DTN_FIRST - 14)
#define DTN_DATETIMECHANGE (DTN_FIRST - 19)

// NM_CUSTOMDRAW stages and answers
#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
// The low part is a number from 1 to 4, not a set of bits: 3 also contains the bits of
// CDDS_PREPAINT and CDDS_POSTPAINT. Compare whole stages with ==, for example 0x00010001 for
// CDDS_ITEMPREPAINT; a test with & would take an erase stage for a paint stage.
#define CDDS_PREERASE 0x00000003u
#define CDDS_POSTERASE 0x00000004u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_ITEMPREERASE (CDDS_ITEM | CDDS_PREERASE)
#define CDDS_ITEMPOSTERASE (CDDS_ITEM | CDDS_POSTERASE)
// Added to an item stage rather than used alone: the painting of one cell of a list row arrives as
// CDDS_SUBITEM | CDDS_ITEMPREPAINT, which is 0x00030001. A switch that has just CDDS_ITEMPREPAINT
// does not match it.
#define CDDS_SUBITEM 0x00020000u
#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_DOERASE 0x00000008u
#define CDRF_NOTIFYPOSTPAINT 0x00000010u
#define CDRF_NOTIFYITEMDRAW 0x00000020u
// The same value as CDRF_NOTIFYITEMDRAW; the stage being answered decides the meaning. At
// CDDS_PREPAINT it asks for calls per item, at CDDS_ITEMPREPAINT for calls per subitem.
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020u
#define CDRF_NOTIFYPOSTERASE 0x00000040u
#define CDRF_SKIPPOSTPAINT 0x00000100u

// What one entry of a map is called with: the message as it arrived and, for commands and
// notifications, the id, the code and the extra record (CCmdUI*, AFX_NOTIFY*, ...).
// Entries of the _EX kinds put their handler's answer in bResult: FALSE lets the message
// travel on to the next target as if no entry had matched.
struct AFX_MSGCALL
{
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    // Signed, while the code in a map entry is a UINT, so a comparison has to bring both to one
    // form first. For colour messages the field carries the CTLCOLOR_ kind instead of a
    // notification code.
    int nCode;
    // Untyped, so its real type follows from the kind of entry that matched. The thunks cast it
    // straight back, so the caller must store exactly a CCmdUI* for update entries and an
    // AFX_NOTIFY* for notifications; the notification thunks also read through it, so it must not
    // be null there.
    void* pExtra;
    // Thunks of the other kinds leave this untouched. It is an answer only after an AfxSig_cmdEx
    // or AfxSig_notifyEx entry has run, unless the caller set a value beforehand.
    BOOL bResult;
};

// An ordinary function pointer, not a pointer to member, so handlers with quite different
// signatures fit in one table. The thunk must be given an object of the class whose map holds it,
// because it casts pTarget without a check.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* pTarget, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage; // WM_COMMAND, WM_NOTIFY, one of them plus WM_REFLECT_BASE, or a message
    UINT nCode;    // the control's notification code; CN_UPDATE_COMMAND_UI for update entries
    UINT nID;      // the first id of the range (0 for window messages)
    // Inclusive, and equal to nID for an entry with a single id, so the one test nID <= id <=
    // nLastID covers both the single and the range macros.
    UINT nLastID;  // the last id of the range
    UINT nSig;     // what kind of entry (AfxSig)
    AFX_PMSG pfn;
};

struct AFX_MSGMAP
{
    // A function instead of a pointer to the map, so the base table is built when it is first
    // asked for and does not depend on the order in which source files are initialised.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // There is no count: a walk over the rows has to stop at the one whose nSig is AfxSig_end.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// What the command handler found by a probe (OnCmdMsg with this record) is.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget;
    // The thunk of the entry, so it is usable only together with the pTarget beside it, whose
    // class it assumes.
    AFX_PMSG pmf;
};

// The extra record of a WM_NOTIFY routed through OnCmdMsg.
struct AFX_NOTIFY
{
    // Where the handler writes its answer to the sender. The notification thunks themselves return
    // 0, so a value that is not stored here is lost.
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// Tells a dispatcher how to read an entry: which macro family made it, what pExtra has to be and
// whether bResult counts. A new kind needs its own value, because handlers of different kinds are
// called with different arguments.
enum AfxSig : UINT
{
    // Marks the closing row that END_MESSAGE_MAP adds. A real entry must not use it, as the rows
    // after it would never be reached.
    AfxSig_end = 0,
    AfxSig_cmd,    // a command or a control notification
    AfxSig_cmdEx,  // the same, the handler says whether it took it
    AfxSig_cmdUI,  // an update handler
    AfxSig_notify, // WM_NOTIFY
    AfxSig_notifyEx,
    AfxSig_msg, // any other message
};

// clang-format off
#define DECLARE_MESSAGE_MAP()                    \
protected:                                       \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a table inside a static member function of the class, which is why the thunks may call
// protected and private handlers. GetMessageMap is virtual and finds the map of the object's real
// class, whereas GetThisMessageMap names the map of exactly this class and is what a derived map
// links to. theClass and baseClass are both used as plain types, so a template with a comma in its
// argument list needs an alias first.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                      \
    {                                                                                    \
        using ThisClass [[maybe_unused]] = theClass;                                     \
        using TheBaseClass = baseClass;                                                  \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Closes the table with the AfxSig_end row and links it to the base class. Both tables are
// function-local statics, so they are made once, at the first call, and the returned address stays
// valid for the rest of the run. A map without entries still works, since the closing row is there
// and a search then goes on to the base.
#define END_MESSAGE_MAP()                                                                   \
        {0, 0, 0, 0, AfxSig_end, nullptr}};                                                 \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                                 \
    }
// clang-format on

// The body of an entry's thunk: p_ is the target as ThisClass, c_ the call.
#define AFX_MSG_THUNK(body)                                                                                            \
    [](CCmdTarget* pTarget_, [[maybe_unused]] AFX_MSGCALL& c_) -> LRESULT {                                            \
        [[maybe_unused]] ThisClass* p_ = static_cast<ThisClass*>(pTarget_);                                            \
        body                                                                                                           \
    }

// Keeps negative coordinates, as GET_X_LPARAM does. Whether the point is in client or screen
// coordinates depends on the message: the client-area button messages use client coordinates,
// while WM_MOUSEWHEEL, WM_CONTEXTMENU and the WM_NC messages use the screen's.
#define AFX_MSG_POINT(lp) CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))
#define AFX_MSG_WND(wp) CWnd::FromHandle(reinterpret_cast<HWND>(wp))

// Commands
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), AfxSig_cmd, AFX_MSG_THUNK(p_->memberFxn(); return 0;)              \
    }                                                                                                                  \
    ,
// The handler also receives the id, so several entries can share one function, and it returns
// BOOL. Returning FALSE after doing the work lets a later target act on the same command a second
// time.
#define ON_COMMAND_EX(id, memberFxn)                                                                                   \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, UINT(id), UINT(id), AfxSig_cmdEx,                                                      \
            AFX_MSG_THUNK(c_.bResult = p_->memberFxn(c_.nID); return 0;)                                               \
    }                                                                                                                  \
    ,
// Both ends belong to the range. The handler takes the id, which is how it finds the row: with
// ID_FILE_MRU_FILE1 as the first id, 0xE112 minus 0xE110 is 2, the third file. A void handler
// means the command counts as taken for the whole range.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                        \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), AfxSig_cmd, AFX_MSG_THUNK(p_->memberFxn(c_.nID); return 0;)    \
    }                                                                                                                  \
    ,
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                                     \
    {                                                                                                                  \
        WM_COMMAND, CN_COMMAND, UINT(id), UINT(idLast), AfxSig_cmdEx,                                                  \
            AFX_MSG_THUNK(c_.bResult = p_->memberFxn(c_.nID); return 0;)                                               \
    }                                                                                                                  \
    ,
// The explicit UINT is needed because a negative constant may not be narrowed to an unsigned field
// inside braces. The handler changes the state of the item through the CCmdUI it gets and has no
// result of its own.
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                            \
    {                                                                                                                  \
        WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(id), AfxSig_cmdUI,                                      \
            AFX_MSG_THUNK(p_->memberFxn(static_cast<CCmdUI*>(c_.pExtra)); return 0;)                                   \
    }                                                                                                                  \
    ,
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                              \
    {                                                                                                                  \
        WM_COMMAND, UINT(CN_UPDATE_COMMAND_UI), UINT(id), UINT(idLast), AfxSig_cmdUI,                                  \
            AFX_MSG_THUNK(p_->memberFxn(static_cast<CCmdUI*>(c_.pExtra)); return 0;)                                   \
    }                                                                                                                  \
    ,

// Control notifications in WM_COMMAND
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                                         \
    {                                                                                                                  \
        WM_COMMAND, UINT(WORD(wNotifyCode)), UINT(id), UINT(id), AfxSig_cmd, AFX_MSG_THUNK(p_->memberFxn(); return 0;) \
    }                                                                                                                  \
    ,
// The handler gets just the id, not the notification code, so one function entered for two codes
// cannot tell which of them occurred.
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                                           \
    {                                                                                                                  \
        WM_COMMAND, UINT(WORD(wNotifyCode)), UINT(id), UINT(idLast), AfxSig_cmd,                                       \
            AFX_MSG_THUNK(p_->memberFxn(c_.nID); return 0;)                                                            \
    }                                                                                                                  \
    ,
// Placed in the map of the control itself. It carries no id, since the control knows who it is,
// and the raised message number, 0xBC00 + 0x0111 = 0xBD11, keeps it apart from the commands that
// the control's own children send. The plain form does not set bResult; the _EX form below reports
// whether the parent should still see the notification.
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                                     \
    {                                                                                                                  \
        WM_COMMAND + WM_REFLECT_BASE, UINT(WORD(wNotifyCode)), 0, 0, AfxSig_cmd,                                       \
            AFX_MSG_THUNK(p_->memberFxn(); return 0;)                                                                  \
    }                                                                                                                  \
    ,
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                                                  \
    {                                                                                                                  \
        WM_COMMAND + WM_REFLECT_BASE, UINT(WORD(wNotifyCode)), 0, 0, AfxSig_cmdEx,                                     \
            AFX_MSG_THUNK(c_.bResult = p_->memberFxn(); return 0;)                                                     \
    }                                                                                                                  \
    ,

// BN_CLICKED and CN_COMMAND are both 0, so this makes the same entry as ON_COMMAND with that id. A
// menu item and a button with one id therefore reach the same handler, and if a map holds both
// entries for an id, a search that stops at the first match never gets to the second.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// WM_NOTIFY: handlers take (NMHDR*, LRESULT*); range and _EX handlers the id first.
#define AFX_NOTIFY_ARGS static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR, static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult
// WORD cuts the 32-bit code down, so NM_CLICK is stored as 0xFFFE. The search has to compare it
// with the low 16 bits of NMHDR::code; against the full 0xFFFFFFFE it would never match.
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                                          \
    {                                                                                                                  \
        WM_NOTIFY, UINT(WORD(wNotifyCode)), UINT(id), UINT(id), AfxSig_notify,                                         \
            AFX_MSG_THUNK(p_->memberFxn(AFX_NOTIFY_ARGS); return 0;)                                                   \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                                            \
    {                                                                                                                  \
        WM_NOTIFY, UINT(WORD(wNotifyCode)), UINT(id), UINT(idLast), AfxSig_notify,                                     \
            AFX_MSG_THUNK(p_->memberFxn(c_.nID, AFX_NOTIFY_ARGS); return 0;)                                           \
    }                                                                                                                  \
    ,
// Two separate answers: the BOOL says whether the notification was taken, and *pResult is what the
// sender receives. A handler that returns TRUE should still set *pResult if the control reads it.
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                                                       \
    {                                                                                                                  \
        WM_NOTIFY, UINT(WORD(wNotifyCode)), UINT(id), UINT(id), AfxSig_notifyEx,                                       \
            AFX_MSG_THUNK(c_.bResult = p_->memberFxn(c_.nID, AFX_NOTIFY_ARGS); return 0;)                              \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                                         \
    {                                                                                                                  \
        WM_NOTIFY, UINT(WORD(wNotifyCode)), UINT(id), UINT(idLast), AfxSig_notifyEx,                                   \
            AFX_MSG_THUNK(c_.bResult = p_->memberFxn(c_.nID, AFX_NOTIFY_ARGS); return 0;)                              \
    }                                                                                                                  \
    ,
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                                      \
    {                                                                                                                  \
        WM_NOTIFY + WM_REFLECT_BASE, UINT(WORD(wNotifyCode)), 0, 0, AfxSig_notify,                                     \
            AFX_MSG_THUNK(p_->memberFxn(AFX_NOTIFY_ARGS); return 0;)                                                   \
    }                                                                                                                  \
    ,
// Unlike the other _EX notification entries, this one does not pass the id to the handler, because
// the control is handling its own notification. FALSE lets the notification travel on, so the
// control can look at it and still leave it to its parent.
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                                                   \
    {                                                                                                                  \
        WM_NOTIFY + WM_REFLECT_BASE, UINT(WORD(wNotifyCode)), 0, 0, AfxSig_notifyEx,                                   \
            AFX_MSG_THUNK(c_.bResult = p_->memberFxn(AFX_NOTIFY_ARGS); return 0;)                                      \
    }                                                                                                                  \
    ,

// Any message: LRESULT handler(WPARAM, LPARAM), or void handler() for ON_MESSAGE_VOID.
#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {                                                                                                                  \
        UINT(message), 0, 0, 0, AfxSig_msg, AFX_MSG_THUNK(return p_->memberFxn(c_.wParam, c_.lParam);)                 \
    }                                                                                                                  \
    ,
// The result is fixed at 0, so this suits only messages whose sender ignores the answer or takes 0
// to mean handled. ON_MESSAGE is the one to use when the sender needs a value.
#define ON_MESSAGE_VOID(message, memberFxn)                                                                            \
    {                                                                                                                  \
        UINT(message), 0, 0, 0, AfxSig_msg, AFX_MSG_THUNK(p_->memberFxn(); return 0;)                                  \
    }                                                                                                                  \
    ,

// Brings its own trailing comma, so entries follow one another without separators. The body is a
// single macro argument: commas inside the parentheses of a call are fine, but one outside them
// would split it. A body has to return on its own, either the handler's result or a constant.
#define AFX_ON_WM(message, body) {UINT(message), 0, 0, 0, AfxSig_msg, AFX_MSG_THUNK(body)},

// Window messages with MFC's handler names and argument lists.
#define ON_WM_CREATE() AFX_ON_WM(WM_CREATE, return p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam));)
#define ON_WM_DESTROY() AFX_ON_WM(WM_DESTROY, p_->OnDestroy(); return 0;)
// The thunk does not touch p_ after the call, so as far as this entry is concerned the handler may
// delete its own object, as frame windows and views commonly do at their last message.
#define ON_WM_NCDESTROY() AFX_ON_WM(WM_NCDESTROY, p_->OnNcDestroy(); return 0;)
#define ON_WM_CLOSE() AFX_ON_WM(WM_CLOSE, p_->OnClose(); return 0;)
// The sizes are read as unsigned words, since a client area has no negative extent, while
// ON_WM_MOVE reads signed ones because a window can lie left of or above the origin.
#define ON_WM_SIZE() AFX_ON_WM(WM_SIZE, p_->OnSize(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
// Returns TRUE, not 0 as its neighbours do, because that is the answer for a processed WM_SIZING.
// The handler may change the rectangle in place, and the change goes back to the sender through
// the pointer.
#define ON_WM_SIZING()                                                                                                 \
    AFX_ON_WM(WM_SIZING, p_->OnSizing(UINT(c_.wParam), reinterpret_cast<LPRECT>(c_.lParam)); return TRUE;)
#define ON_WM_MOVE() AFX_ON_WM(WM_MOVE, p_->OnMove(GET_X_LPARAM(c_.lParam), GET_Y_LPARAM(c_.lParam)); return 0;)
#define ON_WM_GETMINMAXINFO()                                                                                          \
    AFX_ON_WM(WM_GETMINMAXINFO, p_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c_.lParam)); return 0;)
// The handler works directly on the sender's WINDOWPOS, so what it changes there takes effect
// without a return value. The pointer is good only during the call.
#define ON_WM_WINDOWPOSCHANGING()                                                                                      \
    AFX_ON_WM(WM_WINDOWPOSCHANGING, p_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c_.lParam)); return 0;)
#define ON_WM_WINDOWPOSCHANGED()                                                                                       \
    AFX_ON_WM(WM_WINDOWPOSCHANGED, p_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c_.lParam)); return 0;)
#define ON_WM_PAINT() AFX_ON_WM(WM_PAINT, p_->OnPaint(); return 0;)
#define ON_WM_NCPAINT() AFX_ON_WM(WM_NCPAINT, p_->OnNcPaint(); return 0;)
// The device context is the one the painting code passes in wParam (CDC::FromHandle).
#define ON_WM_ERASEBKGND()                                                                                             \
    AFX_ON_WM(WM_ERASEBKGND, return p_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)));)
// Every WM_CTLCOLORxxx reaches the one WM_CTLCOLOR entry with its kind (CTLCOLOR_xxx) in c_.nCode.
#define ON_WM_CTLCOLOR()                                                                                               \
    AFX_ON_WM(WM_CTLCOLOR, return reinterpret_cast<LRESULT>(                                                           \
                               p_->OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)),                       \
                                              CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)), UINT(c_.nCode)));)
// Sits in the control's own map, so the handler needs no window argument: p_ is the control to be
// coloured. The brush it returns becomes the message result, and it has to stay alive after the
// call, because the painting happens later.
#define ON_WM_CTLCOLOR_REFLECT()                                                                                       \
    AFX_ON_WM(WM_CTLCOLOR + WM_REFLECT_BASE, return reinterpret_cast<LRESULT>(p_->CtlColor(                            \
                                                 CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)), UINT(c_.nCode)));)
#define ON_WM_TIMER() AFX_ON_WM(WM_TIMER, p_->OnTimer(UINT_PTR(c_.wParam)); return 0;)
// The low word of lParam is the repeat count and the high word holds the scan code and the key
// flags. A held key can arrive as one message with a count above 1, so a handler that moves
// something per keystroke should multiply by it.
#define ON_WM_KEYDOWN()                                                                                                \
    AFX_ON_WM(WM_KEYDOWN, p_->OnKeyDown(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
#define ON_WM_KEYUP() AFX_ON_WM(WM_KEYUP, p_->OnKeyUp(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
#define ON_WM_SYSKEYDOWN()                                                                                             \
    AFX_ON_WM(WM_SYSKEYDOWN, p_->OnSysKeyDown(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
#define ON_WM_SYSKEYUP()                                                                                               \
    AFX_ON_WM(WM_SYSKEYUP, p_->OnSysKeyUp(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
#define ON_WM_CHAR() AFX_ON_WM(WM_CHAR, p_->OnChar(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
#define ON_WM_SYSCHAR()                                                                                                \
    AFX_ON_WM(WM_SYSCHAR, p_->OnSysChar(UINT(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)); return 0;)
// The window passed is the other one involved: here the window that lost the focus, in
// ON_WM_KILLFOCUS the one that gains it. Either may be missing when the focus moves to or from
// another application.
#define ON_WM_SETFOCUS() AFX_ON_WM(WM_SETFOCUS, p_->OnSetFocus(AFX_MSG_WND(c_.wParam)); return 0;)
#define ON_WM_KILLFOCUS() AFX_ON_WM(WM_KILLFOCUS, p_->OnKillFocus(AFX_MSG_WND(c_.wParam)); return 0;)
// The hit-test code is read as an unsigned word, so HTERROR (-2) reaches the handler as 65534 and
// has to be narrowed to short before it is compared. The high word is the mouse message that
// caused the request. The handler's answer is returned: TRUE stops further processing of the
// cursor.
#define ON_WM_SETCURSOR()                                                                                              \
    AFX_ON_WM(WM_SETCURSOR, return p_->OnSetCursor(AFX_MSG_WND(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam));)
// When the menu is asked for from the keyboard, lParam is -1 and the point comes out as (-1, -1).
// A handler has to test for that and choose a position of its own before it shows a popup.
#define ON_WM_CONTEXTMENU()                                                                                            \
    AFX_ON_WM(WM_CONTEXTMENU, p_->OnContextMenu(AFX_MSG_WND(c_.wParam), AFX_MSG_POINT(c_.lParam)); return 0;)
#define AFX_ON_WM_MOUSE(message, memberFxn)                                                                            \
    AFX_ON_WM(message, p_->memberFxn(UINT(c_.wParam), AFX_MSG_POINT(c_.lParam)); return 0;)
#define ON_WM_MOUSEMOVE() AFX_ON_WM_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON_WM_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_WM_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_WM_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_WM_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_WM_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON_WM_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ON_WM_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ON_WM_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() AFX_ON_WM_MOUSE(WM_MBUTTONDBLCLK, OnMButtonDblClk)
// The low word of wParam holds the MK_ flags and the high word the signed distance, so the two
// have to be taken apart here instead of passing wParam whole as the other mouse entries do. The
// handler's BOOL becomes the message result.
#define ON_WM_MOUSEWHEEL()                                                                                             \
    AFX_ON_WM(WM_MOUSEWHEEL, return p_->OnMouseWheel(GET_KEYSTATE_WPARAM(c_.wParam),                                   \
                                                     GET_WHEEL_DELTA_WPARAM(c_.wParam), AFX_MSG_POINT(c_.lParam));)
#define ON_WM_MOUSELEAVE() AFX_ON_WM(WM_MOUSELEAVE, p_->OnMouseLeave(); return 0;)
#define ON_WM_MOUSEACTIVATE()                                                                                          \
    AFX_ON_WM(WM_MOUSEACTIVATE,                                                                                        \
              return p_->OnMouseActivate(AFX_MSG_WND(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam));)
// The window comes from lParam and is the one that gains the capture. It may be missing if the
// capture was simply released, so the handler should use it for comparison before anything else.
#define ON_WM_CAPTURECHANGED()                                                                                         \
    AFX_ON_WM(WM_CAPTURECHANGED, p_->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam))); return 0;)
// The position has just 16 bits and matters for the two thumb codes; 70000 would arrive as 4464,
// so long ranges need the position from the scroll bar itself. lParam is zero for a window's own
// bars and a handle for a separate control. The reinterpret_cast compiles even where CScrollBar is
// only declared, and it leaves the address unchanged.
#define ON_WM_HSCROLL()                                                                                                \
    AFX_ON_WM(WM_HSCROLL,                                                                                              \
              p_->OnHScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                                      \
                            reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam))));       \
              return 0;)
#define ON_WM_VSCROLL()                                                                                                \
    AFX_ON_WM(WM_VSCROLL,                                                                                              \
              p_->OnVScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                                      \
                            reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam))));       \
              return 0;)
// For a wParam of FALSE, Windows passes a plain RECT in lParam. The cast still holds for the first
// rectangle, because rgrc is the first member of NCCALCSIZE_PARAMS, but the handler must not touch
// rgrc[1], rgrc[2] or lppos in that case.
#define ON_WM_NCCALCSIZE()                                                                                             \
    AFX_ON_WM(WM_NCCALCSIZE, p_->OnNcCalcSize(BOOL(c_.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c_.lParam));       \
              return 0;)
#define ON_WM_NCHITTEST() AFX_ON_WM(WM_NCHITTEST, return p_->OnNcHitTest(AFX_MSG_POINT(c_.lParam));)
// Here wParam is a hit-test code such as HTCAPTION, not a set of MK_ flags, and the point is in
// screen coordinates. A handler copied from a client-area button message has to be changed in both
// respects.
#define ON_WM_NCLBUTTONDOWN()                                                                                          \
    AFX_ON_WM(WM_NCLBUTTONDOWN, p_->OnNcLButtonDown(UINT(c_.wParam), AFX_MSG_POINT(c_.lParam)); return 0;)
#define ON_WM_NCMOUSEMOVE()                                                                                            \
    AFX_ON_WM(WM_NCMOUSEMOVE, p_->OnNcMouseMove(UINT(c_.wParam), AFX_MSG_POINT(c_.lParam)); return 0;)
#define ON_WM_DROPFILES() AFX_ON_WM(WM_DROPFILES, p_->OnDropFiles(reinterpret_cast<HDROP>(c_.wParam)); return 0;)
// The CMenu for a handle that no CMenu holds is a temporary that lasts until idle time, so the
// handler may use it but must not keep the pointer. The index is the popup's position in its
// parent, and the last argument is TRUE for the window's system menu.
#define ON_WM_INITMENUPOPUP()                                                                                          \
    AFX_ON_WM(WM_INITMENUPOPUP, p_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam)),             \
                                                    LOWORD(c_.lParam), BOOL(HIWORD(c_.lParam)));                       \
              return 0;)
// Hands over the raw HMENU instead of a CMenu*. In the Win32 packing the first argument is a
// command id for an ordinary item but a position for one with MF_POPUP, so check the flags before
// using it as an id. Closing the menu arrives as flags of 0xFFFF with a null menu.
#define ON_WM_MENUSELECT()                                                                                             \
    AFX_ON_WM(WM_MENUSELECT,                                                                                           \
              p_->OnMenuSelect(LOWORD(c_.wParam), HIWORD(c_.wParam), reinterpret_cast<HMENU>(c_.lParam));              \
              return 0;)
// The record and the data it points to belong to the sender and are valid only until the handler
// returns, so anything needed later has to be copied. The BOOL result tells the sender whether the
// data was accepted.
#define ON_WM_COPYDATA()                                                                                               \
    AFX_ON_WM(WM_COPYDATA, return p_->OnCopyData(AFX_MSG_WND(c_.wParam), reinterpret_cast<COPYDATASTRUCT*>(c_.lParam));)
#define ON_WM_HELPINFO() AFX_ON_WM(WM_HELP, return p_->OnHelpInfo(reinterpret_cast<HELPINFO*>(c_.lParam));)
#define ON_WM_GETDLGCODE() AFX_ON_WM(WM_GETDLGCODE, return p_->OnGetDlgCode();)
#define ON_WM_ENABLE() AFX_ON_WM(WM_ENABLE, p_->OnEnable(BOOL(c_.wParam)); return 0;)
#define ON_WM_SHOWWINDOW() AFX_ON_WM(WM_SHOWWINDOW, p_->OnShowWindow(BOOL(c_.wParam), UINT(c_.lParam)); return 0;)
// wParam is split: the low word is one of the WA_ values and the high word is nonzero when the
// window is minimised. lParam is the other window, the one that loses the activation when this one
// gains it, and the other way round.
#define ON_WM_ACTIVATE()                                                                                               \
    AFX_ON_WM(WM_ACTIVATE, p_->OnActivate(LOWORD(c_.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)),      \
                                          BOOL(HIWORD(c_.wParam)));                                                    \
              return 0;)
#define ON_WM_ACTIVATEAPP() AFX_ON_WM(WM_ACTIVATEAPP, p_->OnActivateApp(BOOL(c_.wParam), DWORD(c_.lParam)); return 0;)
#define ON_WM_SYSCOLORCHANGE() AFX_ON_WM(WM_SYSCOLORCHANGE, p_->OnSysColorChange(); return 0;)
// The whole wParam is passed on, and Windows keeps its low four bits for internal use. A handler
// should therefore compare (nID & 0xFFF0) with the SC_ values: a caption drag can arrive as
// 0xF012, which equals SC_MOVE only after masking.
#define ON_WM_SYSCOMMAND() AFX_ON_WM(WM_SYSCOMMAND, p_->OnSysCommand(UINT(c_.wParam), c_.lParam); return 0;)
#define ON_WM_CANCELMODE() AFX_ON_WM(WM_CANCELMODE, p_->OnCancelMode(); return 0;)
#define ON_WM_QUERYNEWPALETTE() AFX_ON_WM(WM_QUERYNEWPALETTE, return p_->OnQueryNewPalette();)
#define ON_WM_PALETTECHANGED() AFX_ON_WM(WM_PALETTECHANGED, p_->OnPaletteChanged(AFX_MSG_WND(c_.wParam)); return 0;)
// The MDI client tells both children, with the one that loses the activation in wParam and the one
// that gains it in lParam. The first argument is TRUE when the gaining window is this object,
// which relies on CWnd::FromHandle returning the very object the map is running for. A switch from
// A to B thus calls A with FALSE and B with TRUE.
#define ON_WM_MDIACTIVATE()                                                                                            \
    AFX_ON_WM(WM_MDIACTIVATE, p_->OnMDIActivate(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)) == p_,             \
                                                CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)),                   \
                                                CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)));                  \
              return 0;)
