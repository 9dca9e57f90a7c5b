// Keys: Qt's keys as virtual-key codes, and the keyboard messages they become.
#include "afx/AfxWndKeysPrivate.h"

#include "win/WinSystem.h"

#include <Qt>

namespace {

// Translates between Qt keys and virtual-key codes, and works out the text a virtual key types.
// All three functions handle the regular ranges (letters, digits, function keys, keypad digits) by
// arithmetic or leave them to the end, and look up the remaining keys in two constant tables,
// where the first matching row wins. Several Qt keys share one virtual key, so a round trip may
// not return the key it began with: Qt::Key_Colon becomes 0xBA, which comes back as
// Qt::Key_Semicolon. Nothing is kept between calls.
struct KeyMapping
{
    int nQtKey;
    UINT nVirtualKey;
    char chPlain; // the character the key types, 0 for none
    // Equal to chPlain where Shift does not change the character, as for Tab or Space.
    char chShifted;
};

// Keys whose virtual-key code is not their character; letters and digits map to themselves.
// The first row of a virtual-key code is the key it gives back.
constexpr KeyMapping kKeyTable[] = {
    {Qt::Key_Backspace, VK_BACK, '\b', '\b'},
    {Qt::Key_Tab, VK_TAB, '\t', '\t'},
    {Qt::Key_Backtab, VK_TAB, '\t', '\t'},
    {Qt::Key_Clear, VK_CLEAR, 0, 0},
    {Qt::Key_Return, VK_RETURN, '\r', '\r'},
    {Qt::Key_Enter, VK_RETURN, '\r', '\r'},
    {Qt::Key_Shift, VK_SHIFT, 0, 0},
    {Qt::Key_Control, VK_CONTROL, 0, 0},
    {Qt::Key_Alt, VK_MENU, 0, 0},
    {Qt::Key_Pause, VK_PAUSE, 0, 0},
    {Qt::Key_CapsLock, VK_CAPITAL, 0, 0},
    {Qt::Key_Escape, VK_ESCAPE, '\x1b', '\x1b'},
    {Qt::Key_Space, VK_SPACE, ' ', ' '},
    {Qt::Key_PageUp, VK_PRIOR, 0, 0},
    {Qt::Key_PageDown, VK_NEXT, 0, 0},
    {Qt::Key_End, VK_END, 0, 0},
    {Qt::Key_Home, VK_HOME, 0, 0},
    {Qt::Key_Left, VK_LEFT, 0, 0},
    {Qt::Key_Up, VK_UP, 0, 0},
    {Qt::Key_Right, VK_RIGHT, 0, 0},
    {Qt::Key_Down, VK_DOWN, 0, 0},
    {Qt::Key_Select, VK_SELECT, 0, 0},
    {Qt::Key_Print, VK_SNAPSHOT, 0, 0},
    {Qt::Key_Execute, VK_EXECUTE, 0, 0},
    {Qt::Key_Insert, VK_INSERT, 0, 0},
    {Qt::Key_Delete, VK_DELETE, '\x7f', '\x7f'},
    {Qt::Key_Help, VK_HELP, 0, 0},
    {Qt::Key_Meta, 0x5B, 0, 0},
    {Qt::Key_Menu, 0x5D, 0, 0},
    {Qt::Key_NumLock, 0x90, 0, 0},
    {Qt::Key_ScrollLock, 0x91, 0, 0},
    {Qt::Key_Semicolon, 0xBA, ';', ':'},
    {Qt::Key_Colon, 0xBA, ';', ':'},
    {Qt::Key_Equal, VK_OEM_PLUS, '=', '+'},
    {Qt::Key_Plus, VK_OEM_PLUS, '=', '+'},
    {Qt::Key_Comma, VK_OEM_COMMA, ',', '<'},
    {Qt::Key_Less, VK_OEM_COMMA, ',', '<'},
    {Qt::Key_Minus, VK_OEM_MINUS, '-', '_'},
    {Qt::Key_Underscore, VK_OEM_MINUS, '-', '_'},
    {Qt::Key_Period, VK_OEM_PERIOD, '.', '>'},
    {Qt::Key_Greater, VK_OEM_PERIOD, '.', '>'},
    {Qt::Key_Slash, 0xBF, '/', '?'},
    {Qt::Key_Question, 0xBF, '/', '?'},
    {Qt::Key_QuoteLeft, VK_OEM_3, '`', '~'},
    {Qt::Key_AsciiTilde, VK_OEM_3, '`', '~'},
    {Qt::Key_BracketLeft, VK_OEM_4, '[', '{'},
    {Qt::Key_BraceLeft, VK_OEM_4, '[', '{'},
    {Qt::Key_Backslash, VK_OEM_5, '\\', '|'},
    {Qt::Key_Bar, VK_OEM_5, '\\', '|'},
    {Qt::Key_BracketRight, VK_OEM_6, ']', '}'},
    {Qt::Key_BraceRight, VK_OEM_6, ']', '}'},
    {Qt::Key_Apostrophe, 0xDE, '\'', '"'},
    {Qt::Key_QuoteDbl, 0xDE, '\'', '"'},
    {Qt::Key_Exclam, '1', '1', '!'},
    {Qt::Key_At, '2', '2', '@'},
    {Qt::Key_NumberSign, '3', '3', '#'},
    {Qt::Key_Dollar, '4', '4', '$'},
    {Qt::Key_Percent, '5', '5', '%'},
    {Qt::Key_AsciiCircum, '6', '6', '^'},
    {Qt::Key_Ampersand, '7', '7', '&'},
    {Qt::Key_Asterisk, '8', '8', '*'},
    {Qt::Key_ParenLeft, '9', '9', '('},
    {Qt::Key_ParenRight, '0', '0', ')'},
};

// Kept apart from KeyMapping because the same Qt key has another code on the keypad: Qt::Key_Plus
// is 0x6B there and VK_OEM_PLUS elsewhere.
struct KeypadMapping
{
    int nQtKey;
    UINT nVirtualKey;
    // Typed with or without Shift.
    char ch;
};

constexpr KeypadMapping kKeypadTable[] = {
    {Qt::Key_Asterisk, 0x6A, '*'}, {Qt::Key_Plus, 0x6B, '+'},  {Qt::Key_Minus, 0x6D, '-'},
    {Qt::Key_Period, 0x6E, '.'},   {Qt::Key_Slash, 0x6F, '/'},
};

// Indexed by the digit, so it starts with the shifted 0: Shift+1 reads index 1, '!'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

} // namespace

UINT AfxVirtualKeyFromQtKey(int nQtKey, bool bKeypad)
{
    // Keypad keys found in neither test, such as Enter or the arrows, go on to the general rules
    // below and get the same code as their twins on the main keyboard.
    if (bKeypad) {
        if (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9)
            return 0x60u + static_cast<UINT>(nQtKey - Qt::Key_0);
        for (const KeypadMapping& mapping : kKeypadTable)
            if (mapping.nQtKey == nQtKey)
                return mapping.nVirtualKey;
    }
    // Qt numbers these keys by their ASCII capitals and digits, as the virtual-key codes do, so
    // the value passes through unchanged.
    if ((nQtKey >= Qt::Key_A && nQtKey <= Qt::Key_Z) || (nQtKey >= Qt::Key_0 && nQtKey <= Qt::Key_9))
        return static_cast<UINT>(nQtKey);
    // F1 to F24 are consecutive on both sides: F5 is 0x70 + 4 = 0x74.
    if (nQtKey >= Qt::Key_F1 && nQtKey <= Qt::Key_F24)
        return 0x70u + static_cast<UINT>(nQtKey - Qt::Key_F1);
    for (const KeyMapping& mapping : kKeyTable)
        if (mapping.nQtKey == nQtKey)
            return mapping.nVirtualKey;
    return 0;
}

// Writes *pbKeypad on every call, so the pointer must not be null; it becomes true only for the
// keypad digits and the rows of kKeypadTable.
int AfxQtKeyFromVirtualKey(UINT nVirtualKey, bool* pbKeypad)
{
    *pbKeypad = false;
    if ((nVirtualKey >= 'A' && nVirtualKey <= 'Z') || (nVirtualKey >= '0' && nVirtualKey <= '9'))
        return static_cast<int>(nVirtualKey);
    if (nVirtualKey >= 0x70 && nVirtualKey <= 0x87)
        return Qt::Key_F1 + static_cast<int>(nVirtualKey - 0x70);
    if (nVirtualKey >= 0x60 && nVirtualKey <= 0x69) {
        *pbKeypad = true;
        return Qt::Key_0 + static_cast<int>(nVirtualKey - 0x60);
    }
    for (const KeypadMapping& mapping : kKeypadTable)
        if (mapping.nVirtualKey == nVirtualKey) {
            *pbKeypad = true;
            return mapping.nQtKey;
        }
    // These codes have no row in kKeyTable. Each pair folds into one Qt key, so the way back gives
    // the general code: 0xA1 becomes Qt::Key_Shift, and that becomes VK_SHIFT.
    switch (nVirtualKey) {
    case 0xA0:
    case 0xA1:
        return Qt::Key_Shift;
    case 0xA2:
    case 0xA3:
        return Qt::Key_Control;
    case 0xA4:
    case 0xA5:
        return Qt::Key_Alt;
    default:
        break;
    }
    // Row order decides here: VK_TAB gives Qt::Key_Tab because its row stands before the one of
    // Qt::Key_Backtab.
    for (const KeyMapping& mapping : kKeyTable)
        if (mapping.nVirtualKey == nVirtualKey)
            return mapping.nQtKey;
    return 0;
}

QString AfxTextOfVirtualKey(UINT nVirtualKey, bool bShift, bool bControl)
{
    if (nVirtualKey >= 'A' && nVirtualKey <= 'Z') {
        // Control with a letter types a control character from 1 to 26, whatever Shift is: Ctrl+C
        // gives 'C' - 'A' + 1 = 3.
        if (bControl)
            return QString(QChar(static_cast<char16_t>(nVirtualKey - 'A' + 1)));
        return QString(QChar(static_cast<char16_t>(bShift ? nVirtualKey : nVirtualKey - 'A' + 'a')));
    }
    // Past the letters, Control suppresses all text, also for keys such as Return that have a
    // character in the table.
    if (bControl)
        return QString();
    if (nVirtualKey >= '0' && nVirtualKey <= '9')
        return QString(QChar(bShift ? kShiftedDigits[nVirtualKey - '0'] : static_cast<char>(nVirtualKey)));
    if (nVirtualKey >= 0x60 && nVirtualKey <= 0x69)
        return QString(QChar(static_cast<char>('0' + (nVirtualKey - 0x60))));
    for (const KeypadMapping& mapping : kKeypadTable)
        if (mapping.nVirtualKey == nVirtualKey)
            return QString(QChar(mapping.ch));
    // Stopping at the first row is enough, since rows reached here that share a code also share
    // both characters.
    for (const KeyMapping& mapping : kKeyTable)
        if (mapping.nVirtualKey == nVirtualKey) {
            const char ch = bShift ? mapping.chShifted : mapping.chPlain;
            // A 0 in the table must become an empty string, not a string holding a null character.
            return ch ? QString(QChar(ch)) : QString();
        }
    return QString();
}
