#pragma once
// Text helpers of the geocaching features: the ROT13 cipher of hints and encoded logs, the
// quick-find word test and the HTML of a log text.

#include "afx/afx.h"

// ROT13 outside square brackets (which do not nest: the first "]" ends the part). Applied
// twice it gives the text back.
CString Rot13ExceptBrackets(const CString& strText);
// The same, also leaving angle-bracket tags alone.
CString Rot13ExceptBracketsAndTags(const CString& strText);

// Whether the word (in lower case) occurs in the text, whose letters A to Z are compared
// in lower case. A word of letters only must start a word of the text: it may not follow a
// letter, a digit or ".". Any other word may occur anywhere.
bool ContainsWord(const CString& strText, const CString& strWord);

// A log text as HTML: the text is escaped first; then [b], [i], line feeds, [url=...]
// links to web addresses, bare web addresses followed by a blank, "<" or ")", and the
// smiley codes (images in the "images" folder of the installation folder) become markup.
CString LogTextToHTML(const CString& strText);
// The log text of a saved text that is the HTML LogTextToHTML made of it, once or several
// times over, with the smiley pictures in the images folder of any installation: such texts
// were once saved in place of the log text. The HTML must carry a mark of the program's own (a
// CR LF line break as "\r<br>", or such pictures); the text found has every line break as
// CR LF. False, and the text unchanged, for a text that holds no such HTML.
bool LogTextFromSavedHTML(const CString& strSaved, CString& strText);

// The folder of the program's executable with its trailing separator.
CString GetInstallationFolder();
