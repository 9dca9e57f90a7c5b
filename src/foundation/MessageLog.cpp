// The message log: the ring of the last user-interface events and the log file of each run.
#include "foundation/MessageLog.h"

#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

#include <algorithm>
#include <iterator>

namespace {

// Records user-interface activity in three separate stores and turns it into text on demand.
// LogEvent overwrites the oldest slot of a fixed ring, which GetRecentEvents walks backwards,
// formatting each slot with FormatEvent. AddLastCommand extends a single trace string, but only
// after EnableLastCommands. AddLastCommandHelp keeps titles and pages in two parallel lists that
// the menu and help functions address by the same position. No method takes a lock, so calls on
// one object must not overlap between threads.
constexpr int kMaxLastCommandAppends = 101;

struct KeyName
{
    UINT nCode;
    const TCHAR* pszName;
};

// Windows virtual-key codes that are shown by their constant's name. The numeric pad digits
// and the function keys are named by rule (KeyNameOf).
constexpr KeyName kKeyNames[] = {
    {VK_LBUTTON, u"LBUTTON"},
    {VK_RBUTTON, u"RBUTTON"},
    {VK_CANCEL, u"CANCEL"},
    {VK_MBUTTON, u"MBUTTON"},
    {VK_XBUTTON1, u"XBUTTON1"},
    {VK_XBUTTON2, u"XBUTTON2"},
    {VK_BACK, u"BACK"},
    {VK_TAB, u"TAB"},
    {VK_CLEAR, u"CLEAR"},
    {VK_RETURN, u"RETURN"},
    {VK_SHIFT, u"SHIFT"},
    {VK_CONTROL, u"CONTROL"},
    {VK_MENU, u"MENU"},
    {VK_PAUSE, u"PAUSE"},
    {VK_CAPITAL, u"CAPITAL"},
    {VK_KANA, u"KANA"},
    {VK_JUNJA, u"JUNJA"},
    {VK_FINAL, u"FINAL"},
    {VK_KANJI, u"KANJI"},
    {VK_ESCAPE, u"ESCAPE"},
    {VK_CONVERT, u"CONVERT"},
    {VK_NONCONVERT, u"NONCONVERT"},
    {VK_ACCEPT, u"ACCEPT"},
    {VK_MODECHANGE, u"MODECHANGE"},
    {VK_SPACE, u"SPACE"},
    {VK_PRIOR, u"PRIOR"},
    {VK_NEXT, u"NEXT"},
    {VK_END, u"END"},
    {VK_HOME, u"HOME"},
    {VK_LEFT, u"LEFT"},
    {VK_UP, u"UP"},
    {VK_RIGHT, u"RIGHT"},
    {VK_DOWN, u"DOWN"},
    {VK_SELECT, u"SELECT"},
    {VK_PRINT, u"PRINT"},
    {VK_EXECUTE, u"EXECUTE"},
    {VK_SNAPSHOT, u"SNAPSHOT"},
    {VK_INSERT, u"INSERT"},
    {VK_DELETE, u"DELETE"},
    {VK_HELP, u"HELP"},
    {VK_LWIN, u"LWIN"},
    {VK_RWIN, u"RWIN"},
    {VK_APPS, u"APPS"},
    {VK_SLEEP, u"SLEEP"},
    {VK_MULTIPLY, u"MULTIPLY"},
    {VK_ADD, u"ADD"},
    {VK_SEPARATOR, u"SEPARATOR"},
    {VK_SUBTRACT, u"SUBTRACT"},
    {VK_DECIMAL, u"DECIMAL"},
    {VK_DIVIDE, u"DIVIDE"},
    {VK_NUMLOCK, u"NUMLOCK"},
    {VK_OEM_1, u":"},
    {VK_OEM_PLUS, u"+"},
    {VK_OEM_COMMA, u"<"},
    {VK_OEM_MINUS, u"-"},
    {VK_OEM_PERIOD, u">"},
    {VK_OEM_3, u"`"},
    {VK_OEM_4, u"["},
    {VK_OEM_5, u"\\"},
    {VK_OEM_6, u"]"},
};

// The table has to be searched before the character fallback, because many key codes equal
// printable characters: VK_LEFT is 0x25, which would otherwise appear as "%".
CString KeyNameOf(uint64_t nCode)
{
    CString name;
    if (nCode >= VK_NUMPAD0 && nCode <= VK_NUMPAD9) {
        CStringUtils::Format(name, u"NUMPAD%d", static_cast<int>(nCode - VK_NUMPAD0));
        return name;
    }
    if (nCode >= VK_F1 && nCode <= VK_F24) {
        CStringUtils::Format(name, u"F%d", static_cast<int>(nCode - VK_F1 + 1));
        return name;
    }
    const auto it = std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                                 [nCode](const KeyName& k) { return k.nCode == nCode; });
    if (it != std::end(kKeyNames))
        return it->pszName;
    // Letters and digits are their own codes. Other codes keep the low byte's sign, as a
    // char passed to "%c" does.
    const auto ch = static_cast<int8_t>(static_cast<uint8_t>(nCode & 0xFF));
    // Widening through int8_t extends the sign: 0x41 stays "A", while 0xE9 becomes 0xFFE9.
    return CString(static_cast<TCHAR>(static_cast<uint16_t>(static_cast<int16_t>(ch))));
}

// Each word brings its own trailing blank, so flags of 5 give "Shift Ctrl " and 0 gives an empty
// text.
CString ModifierWords(uint64_t flags)
{
    CString words;
    if (flags & 1)
        words += u"Shift ";
    if (flags & 2)
        words += u"Alt ";
    if (flags & 4)
        words += u"Ctrl ";
    return words;
}

bool IsKeyDown(int nVirtKey)
{
    // The high bit of GetKeyState means "down" and makes the result negative. Testing for nonzero
    // would also count the low bit, the toggle state.
    return GetKeyState(nVirtKey) < 0;
}

} // namespace

// The 10 is the lists' allocation block size, not a limit; kHelpEntries limits their length.
CMessageLog::CMessageLog()
    : m_helpTitles(10), m_helpPages(10), m_events{}, m_nNextSlot(0), m_bWrapped(false), m_nLastCommands(0),
      m_bLastCommandsEnabled(false)
{}

CMessageLog::~CMessageLog() = default;

void CMessageLog::LogEvent(char kind, uint64_t value, uint64_t flags, uint8_t tag)
{
    if (value == 0)
        return;
    // The modifiers are sampled now because the text is made later, when the keys may long have
    // been released.
    if (kind == 'K')
        flags = (IsKeyDown(VK_SHIFT) ? 1u : 0u) | (IsKeyDown(VK_MENU) ? 2u : 0u) | (IsKeyDown(VK_CONTROL) ? 4u : 0u);
    m_events[m_nNextSlot] = Event{kind, value, flags, tag};
    m_nNextSlot = (m_nNextSlot + 1) % kRingSize;
    // The index returns to 0 only after slot 499 was filled. From then on the next slot to write
    // is also the oldest event.
    if (m_nNextSlot == 0)
        m_bWrapped = true;
}

CString CMessageLog::FormatEvent(int nSlot) const
{
    // The slot is a position in the ring, not an age. A slot in range that was never filled passes
    // this test and is formatted from its zeroed fields.
    if (nSlot < 0 || nSlot >= kRingSize)
        AfxThrowInvalidArgException();
    const Event& event = m_events[nSlot];
    CString text;
    if (event.kind == 'U') {
        CString command;
        CStringUtils::LoadCommandText(__LINE__, command, static_cast<UINT>(event.value));
        CStringUtils::Format(text, u"Undo %s: %s", u"in", command);
    } else if (event.kind == 'K') {
        CStringUtils::Format(text, u"%s Key: %s, %s", u"Map", KeyNameOf(event.value), ModifierWords(event.flags));
    } else {
        CString name;
        // A value beyond 32 bits is not looked up, since the cast would cut it down to the id of
        // some unrelated string. The "&" removed is the menu mnemonic mark.
        if (event.value <= 0xFFFFFFFFu && name.LoadString(static_cast<UINT>(event.value)))
            name.Remove(u'&');
        CStringUtils::Format(text, u"%c %d - %d - %s: %s", static_cast<TCHAR>(static_cast<unsigned char>(event.kind)),
                             static_cast<int32_t>(static_cast<uint32_t>(event.value)),
                             static_cast<int32_t>(static_cast<uint32_t>(event.flags)), u"in ", name);
    }
    return text;
}

// Newest first. Once the ring has wrapped, the walk goes on past slot 0 through the older
// slots, so that a report made after any number of events still shows the last 500.
CString CMessageLog::GetRecentEvents(int nMaxLength) const
{
    CString text;
    const int nStored = m_bWrapped ? kRingSize : m_nNextSlot;
    int nSlot = m_nNextSlot;
    for (int n = 0; n < nStored && text.GetLength() < nMaxLength; ++n) {
        text += u"\r\n";
        // Adding kRingSize before the remainder keeps the result from going negative: slot 0 steps
        // back to 499.
        nSlot = (nSlot + kRingSize - 1) % kRingSize;
        text += FormatEvent(nSlot);
    }
    return text;
}

void CMessageLog::EnableLastCommands()
{
    m_bLastCommandsEnabled = true;
}

void CMessageLog::AddLastCommand(char kind, CString name)
{
    if (!m_bLastCommandsEnabled || m_nLastCommands >= kMaxLastCommandAppends)
        return;
    ++m_nLastCommands;
    // Blanks inside the name go because a blank separates the entries: kind 'f' with "Zoom &In"
    // appends " fZoomIn".
    name.Remove(u' ');
    name.Remove(u'&');
    m_strLastCommands += u' ';
    m_strLastCommands += static_cast<TCHAR>(static_cast<unsigned char>(kind));
    m_strLastCommands += name;
}

void CMessageLog::AddLastCommandHelp(CString title, CString page)
{
    if (page.IsEmpty())
        return;
    for (POSITION pos = m_helpTitles.GetHeadPosition(); pos;) {
        // A title already listed keeps its place and its old page; it is not moved to the head.
        if (m_helpTitles.GetNext(pos) == title)
            return;
    }
    // Both lists must change together, at the same end, because entry n takes its title and its
    // page from the same index.
    m_helpTitles.AddHead(title);
    m_helpPages.AddHead(page);
    if (m_helpTitles.GetCount() > kHelpEntries) {
        m_helpTitles.RemoveTail();
        m_helpPages.RemoveTail();
    }
}

void CMessageLog::OpenLastCommandHelp(int n)
{
    if (n < 1 || n > m_helpPages.GetCount())
        return;
    // This is a copy, so the query added below does not get into the stored page.
    CString page = m_helpPages.GetAt(m_helpPages.FindIndex(n - 1));
    if (page.Find(u'?') < 0)
        page += u"?type=lastcmd";
    if (g_pApp)
        g_pApp->OpenHelpPage(page, 0);
}

BOOL CMessageLog::GetLastCommandHelpMenu(int n, CString& text) const
{
    text.Empty();
    if (n < 1 || n > m_helpTitles.GetCount())
        return FALSE;
    const CString& title = m_helpTitles.GetAt(m_helpTitles.FindIndex(n - 1));
    // A title that already contains "Get help" is shown as it is; another, such as "Zoom In",
    // becomes "Learn more about Zoom In".
    if (title.Find(u"Get help") >= 0)
        text = title;
    else
        CStringUtils::Format(text, u"Learn more about %s", title);
    return TRUE;
}
