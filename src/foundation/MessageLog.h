#pragma once
// The in-memory diary of the user interface: a ring of the last 500 events for error
// reports, the last-commands trace and the five last-command help entries shown by the
// menu commands 6007 to 6011. Nothing here is written to the message log file.

#include "afx/afx.h"

#include <cstdint>

// The five "Get Help with the Last Command" menu entries, in menu order.
#define ID_HELP_LAST_COMMAND_1 6007
#define ID_HELP_LAST_COMMAND_5 6011

class CMessageLog
{
public:
    static constexpr int kRingSize = 500;
    static constexpr int kHelpEntries = 5;

    CMessageLog();
    CMessageLog(const CMessageLog&) = delete;
    CMessageLog& operator=(const CMessageLog&) = delete;
    virtual ~CMessageLog();

    // Kinds: 'f' routed command, 'x' command sent by message 0x8002, 'U' command transaction,
    // 'D' dialog (value = string id of its name), 'K' key on the map (value = virtual-key
    // code; the flags are replaced by the modifier keys down now: bit 0 Shift, 1 Alt, 2 Ctrl).
    // A value of 0 is not stored.
    void LogEvent(char kind, uint64_t value, uint64_t flags, uint8_t tag);
    // The text of the event in ring slot nSlot (0 to 499).
    CString FormatEvent(int nSlot) const;
    // The stored events, newest first, each after "\r\n", until the text reaches nMaxLength
    // (the last entry may run past it). Empty when nothing was logged.
    CString GetRecentEvents(int nMaxLength) const;

    // Appends made before this are dropped; the application calls it at its first idle time.
    void EnableLastCommands();
    // Appends " " + kind + name without blanks and '&'; at most 101 appends in a run.
    void AddLastCommand(char kind, CString name);
    const CString& GetLastCommands() const { return m_strLastCommands; }

    // Adds a help entry at the head unless one with the same title (case-sensitive) is
    // listed; the sixth entry drops the oldest. An empty page adds nothing.
    void AddLastCommandHelp(CString title, CString page);
    // Opens the page of entry n (1 to 5) through the application's help page opener, with
    // "?type=lastcmd" added when the page holds no query. Nothing when there is no entry n.
    void OpenLastCommandHelp(int n);
    // The menu state of entry n (1 to 5): TRUE with its text, or FALSE with an empty text
    // when there is no entry n.
    BOOL GetLastCommandHelpMenu(int n, CString& text) const;
    // The update handlers of commands 6007 to 6011 pass their command user interface.
    template <class CMDUI>
    void UpdateLastCommandHelpMenu(int n, CMDUI* pCmdUI) const
    {
        CString text;
        pCmdUI->Enable(GetLastCommandHelpMenu(n, text));
        pCmdUI->SetText(text);
    }

private:
    struct Event
    {
        char kind;
        uint64_t value;
        uint64_t flags;
        uint8_t tag;
    };

    CStringList m_helpTitles;
    CStringList m_helpPages;
    Event m_events[kRingSize];
    int m_nNextSlot;
    // Set once the ring has wrapped, so that the older slots above the next slot hold events.
    bool m_bWrapped;
    CString m_strLastCommands;
    int m_nLastCommands;
    bool m_bLastCommandsEnabled;
};

// The short English name of a command id ("ZoomIn", "Cnvt2Rte"); an id without a row gives
// the id in decimal, an empty name tells the caller to skip it. Ids are matched exactly, so
// a command carrying a notification code in its upper bits gets its decimal text.
CString GetCommandName(UINT nID);
