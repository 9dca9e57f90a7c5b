#pragma once
// Reading the maker's version page: the latest version it names, its recent-changes note,
// and which of two version texts is the newer.

#include "afx/AfxString.h"

struct CVersionReply
{
    CString m_strLatest; // without CR and LF
    CString m_strNote;   // from "Recent" up to the next "</p>"; empty when there is none
};

// False when the reply names no version ("<h3>Latest Version: " then " - ").
bool ParseVersionReply(const CString& strReply, CVersionReply& reply);
// Compares the numbers of two dotted version texts part by part (a missing part counts as
// 0): below 0 when strA is older, 0 when they name the same version, above 0 when newer.
int CompareVersionTexts(const CString& strA, const CString& strB);
