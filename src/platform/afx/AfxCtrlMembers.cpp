// The standard controls' members, each sending the control's message.
#include "afx/AfxCtrlPrivate.h"

#include "afx/AfxDC.h"

// The members only send messages, so each behaviour lives once, in the control's procedure.
namespace {

// Every Create below passes its rectangle through here, so CWnd::Create gets a CRect copy and the
// caller's RECT is left alone.
CRect CreateRect(const RECT& rect)
{
    return CRect(rect);
}

} // namespace

// The constructor registers the control classes because Create names one of them as a string, and
// Create can only be called on an object already constructed. It runs for each control built, so
// AfxRegisterControlClasses is called many times over.
#define AFX_CONTROL_BASICS(theClass)                                                                                   \
    theClass::theClass()                                                                                               \
    {                                                                                                                  \
        AfxRegisterControlClasses();                                                                                   \
    }

// Each use expands to a whole constructor definition, so it takes no semicolon, and the class must
// declare a default constructor without defining it.
AFX_CONTROL_BASICS(CStatic)
AFX_CONTROL_BASICS(CButton)
AFX_CONTROL_BASICS(CEdit)
AFX_CONTROL_BASICS(CComboBox)
AFX_CONTROL_BASICS(CListBox)
AFX_CONTROL_BASICS(CProgressCtrl)
AFX_CONTROL_BASICS(CDateTimeCtrl)

// CStatic

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The class name picks the procedure that will answer the messages sent below; the C++ type
    // plays no part in that choice.
    return CWnd::Create(u"Static", lpszText, dwStyle, CreateRect(rect), pParentWnd, nID);
}

HICON CStatic::SetIcon(HICON hIcon)
{
    // STM_SETICON carries the handle in wParam, unlike STM_SETIMAGE in SetBitmap, where wParam is
    // the kind of image and the handle goes in lParam.
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon)));
}

HICON CStatic::GetIcon() const
{
    // The const getters cast const away only to reach SendMessage; the message itself just asks
    // for a value.
    return reinterpret_cast<HICON>(const_cast<CStatic*>(this)->SendMessage(STM_GETICON));
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap)
{
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}

HBITMAP CStatic::GetBitmap() const
{
    return reinterpret_cast<HBITMAP>(const_cast<CStatic*>(this)->SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
}

// CButton

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"Button", lpszCaption, dwStyle, CreateRect(rect), pParentWnd, nID);
}

int CButton::GetCheck() const
{
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int nCheck)
{
    SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

UINT CButton::GetState() const
{
    return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL bHighlight)
{
    SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight));
}

UINT CButton::GetButtonStyle() const
{
    // Read from the window style, not asked by message: the low 16 bits belong to the button and
    // the high 16 to the window. For example 0x50010003 gives 0x0003.
    return static_cast<UINT>(GetStyle() & 0xFFFFu);
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw)
{
    SendMessage(BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
}

HICON CButton::SetIcon(HICON hIcon)
{
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
}

HBITMAP CButton::SetBitmap(HBITMAP hBitmap)
{
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}

// Draws nothing by default, yet OnChildNotify still reports the message as handled, so an
// owner-drawn button stays blank unless a derived class overrides this.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// Lets the button draw itself when its parent hands back WM_DRAWITEM. TRUE says the message is
// dealt with; other messages go on to CWnd. The caller may pass a null pResult, so it is checked
// before the write.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// CEdit

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"Edit", nullptr, dwStyle, CreateRect(rect), pParentWnd, nID);
}

DWORD CEdit::GetSel() const
{
    // Start is in the low word and end in the high word, so each has only 16 bits. For longer text
    // use the overload with two ints, which gets full DWORDs.
    return static_cast<DWORD>(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL));
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    // EM_GETSEL writes DWORDs through the two pointers, so locals of that type receive them before
    // the conversion to int. Starting at 0 gives the caller defined values even if nothing is
    // written.
    DWORD start = 0, end = 0;
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll)
{
    // The casts to short keep the sign of each half. 0xFFFF0000 gives start 0 and end -1, which
    // selects all the text; without the cast the end would be 65535. Positions above 32767 turn
    // negative here, so they need the overload with ints.
    SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)), bNoScroll);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    // A start of -1 keeps its sign when widened to WPARAM; in Win32 that value drops the
    // selection.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<LONG>(nStartChar)), nEndChar);
    // Setting the selection does not scroll by itself, so the caret is brought into view by a
    // second message. It must come after EM_SETSEL, which is what moves the caret.
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo)
{
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}

void CEdit::LimitText(int nChars)
{
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars));
}

void CEdit::SetLimitText(UINT nMax)
{
    SendMessage(EM_SETLIMITTEXT, nMax);
}

UINT CEdit::GetLimitText() const
{
    return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly)
{
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}

int CEdit::GetLineCount() const
{
    return static_cast<int>(const_cast<CEdit*>(this)->SendMessage(EM_GETLINECOUNT));
}

BOOL CEdit::GetModify() const
{
    return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_GETMODIFY));
}

void CEdit::SetModify(BOOL bModified)
{
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified));
}

BOOL CEdit::CanUndo() const
{
    return static_cast<BOOL>(const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO));
}

BOOL CEdit::Undo()
{
    return static_cast<BOOL>(SendMessage(EM_UNDO));
}

void CEdit::Clear()
{
    SendMessage(WM_CLEAR);
}

void CEdit::Copy()
{
    SendMessage(WM_COPY);
}

void CEdit::Cut()
{
    SendMessage(WM_CUT);
}

void CEdit::Paste()
{
    SendMessage(WM_PASTE);
}

void CEdit::LineScroll(int nLines, int nChars)
{
    // The message takes its arguments the other way round from this method: characters in wParam,
    // lines in lParam.
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines);
}

// CComboBox

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"ComboBox", nullptr, dwStyle, CreateRect(rect), pParentWnd, nID);
}

// Sends a message from const and non-const members alike, for any class derived from CWnd, and is
// used from here to the end of the file. The result is cut to int, so it must not be used where
// the answer is as wide as a pointer, as in GetItemData.
#define AFX_SEND(msg, wp, lp)                                                                                          \
    static_cast<int>(const_cast<CWnd*>(static_cast<const CWnd*>(this))->SendMessage(msg, static_cast<WPARAM>(wp), lp))

int CComboBox::GetCount() const
{
    return AFX_SEND(CB_GETCOUNT, 0, 0);
}
int CComboBox::GetCurSel() const
{
    return AFX_SEND(CB_GETCURSEL, 0, 0);
}
int CComboBox::SetCurSel(int nSelect)
{
    // An index of -1 clears the selection, and Win32 then answers CB_ERR although nothing failed,
    // so the result alone does not show an error in that case.
    return AFX_SEND(CB_SETCURSEL, static_cast<LONG>(nSelect), 0);
}
int CComboBox::AddString(LPCTSTR lpszString)
{
    return AFX_SEND(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString));
}
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString)
{
    // In Win32 an index of -1 adds the string at the end, and the position is not sorted even in a
    // sorted list, unlike AddString.
    return AFX_SEND(CB_INSERTSTRING, static_cast<LONG>(nIndex), reinterpret_cast<LPARAM>(lpszString));
}
int CComboBox::DeleteString(UINT nIndex)
{
    return AFX_SEND(CB_DELETESTRING, nIndex, 0);
}
void CComboBox::ResetContent()
{
    SendMessage(CB_RESETCONTENT);
}
int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const
{
    // The search begins after nStartAfter, so -1 makes it begin with the first item.
    return AFX_SEND(CB_FINDSTRING, static_cast<LONG>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    return AFX_SEND(CB_FINDSTRINGEXACT, static_cast<LONG>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
}
int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString)
{
    return AFX_SEND(CB_SELECTSTRING, static_cast<LONG>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
}
// No buffer size is sent with the message, so the caller must provide room for GetLBTextLen
// characters and the terminating null.
int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const
{
    return AFX_SEND(CB_GETLBTEXT, static_cast<LONG>(nIndex), reinterpret_cast<LPARAM>(lpszText));
}
// Asks for the length first, then lets the control write straight into the string's buffer. For
// "Blue" the length is 4 and the buffer has room for 4 characters and the null.
void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    int len = GetLBTextLen(nIndex);
    // A bad index gives CB_ERR, which is negative. It must be caught before it is used as a buffer
    // length, and the caller gets an empty string.
    if (len < 0) {
        rString.Empty();
        return;
    }
    GetLBText(nIndex, rString.GetBufferSetLength(len));
    rString.ReleaseBuffer(len);
}
int CComboBox::GetLBTextLen(int nIndex) const
{
    return AFX_SEND(CB_GETLBTEXTLEN, static_cast<LONG>(nIndex), 0);
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const
{
    // Sent without AFX_SEND, whose cast to int would lose the upper half of a 64-bit value:
    // 0x00007F1234567890 would come back as 0x34567890. An error comes back as CB_ERR widened to
    // all ones, which looks the same as a stored -1.
    return static_cast<DWORD_PTR>(
        const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(static_cast<LONG>(nIndex))));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return AFX_SEND(CB_SETITEMDATA, static_cast<LONG>(nIndex), static_cast<LPARAM>(dwItemData));
}
void* CComboBox::GetItemDataPtr(int nIndex) const
{
    return reinterpret_cast<void*>(GetItemData(nIndex));
}
int CComboBox::SetItemDataPtr(int nIndex, void* pData)
{
    // Only the pointer's value is handed over as item data; nothing here takes ownership of what
    // it points to or frees it.
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
int CComboBox::SetDroppedWidth(UINT nWidth)
{
    return AFX_SEND(CB_SETDROPPEDWIDTH, nWidth, 0);
}
int CComboBox::GetDroppedWidth() const
{
    return AFX_SEND(CB_GETDROPPEDWIDTH, 0, 0);
}
BOOL CComboBox::GetDroppedState() const
{
    return AFX_SEND(CB_GETDROPPEDSTATE, 0, 0);
}
void CComboBox::ShowDropDown(BOOL bShowIt)
{
    SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt));
}
BOOL CComboBox::LimitText(int nMaxChars)
{
    return AFX_SEND(CB_LIMITTEXT, nMaxChars, 0);
}
DWORD CComboBox::GetEditSel() const
{
    // The pass through int keeps all 32 bits, so the cast back to DWORD restores the packed pair,
    // start in the low word and end in the high word.
    return static_cast<DWORD>(AFX_SEND(CB_GETEDITSEL, 0, 0));
}
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar)
{
    // Both positions are packed into 16 bits each, so -1 travels as 0xFFFF. The comparison is
    // needed because CB_ERR is -1, which would count as true if returned as a BOOL.
    return AFX_SEND(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)) != CB_ERR;
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}

// Leaves the structure as the sender filled it, so the item height stays the same unless a derived
// class overrides this.
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Works as in CButton, with measuring added: both owner-draw messages fall through to the shared
// end that reports them as handled, while anything else returns early through CWnd.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if (message == WM_MEASUREITEM) {
        MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    } else {
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = TRUE;
    return TRUE;
}

// CListBox

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"ListBox", nullptr, dwStyle, CreateRect(rect), pParentWnd, nID);
}

int CListBox::GetCount() const
{
    return AFX_SEND(LB_GETCOUNT, 0, 0);
}
int CListBox::GetCurSel() const
{
    return AFX_SEND(LB_GETCURSEL, 0, 0);
}
int CListBox::SetCurSel(int nSelect)
{
    return AFX_SEND(LB_SETCURSEL, static_cast<LONG>(nSelect), 0);
}
int CListBox::GetSel(int nIndex) const
{
    return AFX_SEND(LB_GETSEL, static_cast<LONG>(nIndex), 0);
}
int CListBox::SetSel(int nIndex, BOOL bSelect)
{
    // The argument order is reversed for this message: the flag goes in wParam and the index in
    // lParam. In Win32 an index of -1 applies the flag to every item of a multiple-selection list.
    return AFX_SEND(LB_SETSEL, bSelect, nIndex);
}
int CListBox::GetSelCount() const
{
    return AFX_SEND(LB_GETSELCOUNT, 0, 0);
}
int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const
{
    // nMaxItems is the only limit on what is written, so rgIndex must have room for at least that
    // many ints.
    return AFX_SEND(LB_GETSELITEMS, nMaxItems, reinterpret_cast<LPARAM>(rgIndex));
}
int CListBox::AddString(LPCTSTR lpszItem)
{
    return AFX_SEND(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem));
}
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem)
{
    return AFX_SEND(LB_INSERTSTRING, static_cast<LONG>(nIndex), reinterpret_cast<LPARAM>(lpszItem));
}
int CListBox::DeleteString(UINT nIndex)
{
    return AFX_SEND(LB_DELETESTRING, nIndex, 0);
}
void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const
{
    return AFX_SEND(LB_FINDSTRING, static_cast<LONG>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
{
    return AFX_SEND(LB_FINDSTRINGEXACT, static_cast<LONG>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
}
int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem)
{
    return AFX_SEND(LB_SELECTSTRING, static_cast<LONG>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
}
int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const
{
    // As with the combo box, the buffer's size is not sent; it must hold GetTextLen characters and
    // the null.
    return AFX_SEND(LB_GETTEXT, static_cast<LONG>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
}
void CListBox::GetText(int nIndex, CString& rString) const
{
    int len = GetTextLen(nIndex);
    // LB_ERR is negative too, so a bad index ends here with an empty string instead of reaching
    // GetBufferSetLength.
    if (len < 0) {
        rString.Empty();
        return;
    }
    GetText(nIndex, rString.GetBufferSetLength(len));
    rString.ReleaseBuffer(len);
}
int CListBox::GetTextLen(int nIndex) const
{
    return AFX_SEND(LB_GETTEXTLEN, static_cast<LONG>(nIndex), 0);
}
DWORD_PTR CListBox::GetItemData(int nIndex) const
{
    // Bypasses AFX_SEND for the same reason as the combo box's GetItemData: the value may be a
    // pointer.
    return static_cast<DWORD_PTR>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(static_cast<LONG>(nIndex))));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return AFX_SEND(LB_SETITEMDATA, static_cast<LONG>(nIndex), static_cast<LPARAM>(dwItemData));
}
void* CListBox::GetItemDataPtr(int nIndex) const
{
    return reinterpret_cast<void*>(GetItemData(nIndex));
}
int CListBox::SetItemDataPtr(int nIndex, void* pData)
{
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
}
int CListBox::GetTopIndex() const
{
    return AFX_SEND(LB_GETTOPINDEX, 0, 0);
}
int CListBox::SetTopIndex(int nIndex)
{
    return AFX_SEND(LB_SETTOPINDEX, static_cast<LONG>(nIndex), 0);
}

// CProgressCtrl

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"msctls_progress32", nullptr, dwStyle, CreateRect(rect), pParentWnd, nID);
}

void CProgressCtrl::SetRange(short nLower, short nUpper)
{
    // Both limits share one LPARAM, 16 bits each: 0 and 100 are sent as 0x00640000. Larger limits
    // need SetRange32.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}
void CProgressCtrl::SetRange32(int nLower, int nUpper)
{
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(static_cast<LONG>(nLower)), nUpper);
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    // The two ints match the layout of the PBRANGE structure the message fills, low limit first.
    // The message's own return value carries just one limit, so it is ignored.
    int range[2] = {0, 0};
    const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(range));
    nLower = range[0];
    nUpper = range[1];
}
int CProgressCtrl::SetPos(int nPos)
{
    return AFX_SEND(PBM_SETPOS, static_cast<LONG>(nPos), 0);
}
int CProgressCtrl::GetPos() const
{
    return AFX_SEND(PBM_GETPOS, 0, 0);
}
int CProgressCtrl::OffsetPos(int nPos)
{
    return AFX_SEND(PBM_DELTAPOS, static_cast<LONG>(nPos), 0);
}
int CProgressCtrl::SetStep(int nStep)
{
    return AFX_SEND(PBM_SETSTEP, static_cast<LONG>(nStep), 0);
}
int CProgressCtrl::StepIt()
{
    return AFX_SEND(PBM_STEPIT, 0, 0);
}
COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar)
{
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(clrBar)));
}
COLORREF CProgressCtrl::SetBkColor(COLORREF clrNew)
{
    return static_cast<COLORREF>(SendMessage(CCM_SETBKCOLOR, 0, static_cast<LPARAM>(clrNew)));
}

// CDateTimeCtrl

BOOL CDateTimeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(u"SysDateTimePick32", nullptr, dwStyle, CreateRect(rect), pParentWnd, nID);
}

// Always overwrites timeDest: with the control's time on GDT_VALID, otherwise with a default
// CTime. Callers should test the result to learn whether a time was set.
DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const
{
    SYSTEMTIME st{};
    DWORD result = GetTime(&st);
    timeDest = result == GDT_VALID ? CTime(st) : CTime();
    return result;
}

DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME pTimeDest) const
{
    // GDT_ERROR is -1, and it survives the trip through int and back to DWORD unchanged.
    return static_cast<DWORD>(AFX_SEND(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
}

BOOL CDateTimeCtrl::SetTime(const CTime* pTimeNew)
{
    SYSTEMTIME st{};
    // A null pointer and a CTime that cannot be converted are treated alike: both set the control
    // to "no time". In Win32 that state needs the DTS_SHOWNONE style.
    if (!pTimeNew || !pTimeNew->GetAsSystemTime(st))
        return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, 0));
    // The address of a local is enough, since SendMessage returns only after the control has
    // handled the message.
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
}

// Null means "no time" here as well. A bare nullptr fits both overloads equally, so a caller must
// cast it to one of the pointer types.
BOOL CDateTimeCtrl::SetTime(LPSYSTEMTIME pTimeNew)
{
    return static_cast<BOOL>(
        SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE, reinterpret_cast<LPARAM>(pTimeNew)));
}

BOOL CDateTimeCtrl::SetFormat(LPCTSTR pstrFormat)
{
    // In Win32 a null format puts back the default one for the control's style.
    return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(pstrFormat)));
}
