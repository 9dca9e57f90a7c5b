#pragma once
// ZIP archives (under any extension, as KMZ and GPZ files are) unpacked into a folder of
// their own, in place of the shell's copy out of a compressed folder; and the files such a
// folder holds, listed without following links.

#include "afx/AfxString.h"
#include "win/WinTypes.h"

#include <vector>

// Zip bombs are refused by these bounds; the size counts the bytes actually inflated, never
// the sizes the archive declares.
struct ZipExtractLimits
{
    ULONGLONG nMaxEntries = 10000;
    ULONGLONG nMaxTotalBytes = 2ULL << 30;
};

// Unpacks every entry of the archive into the folder strFolder, which must not exist yet.
// Every entry is checked before anything is written: "\" separates as "/" does; absolute
// names, drive letters, ".", ".." and empty parts of a name, links, special files, encrypted
// entries and unknown compression methods are refused. The entries are written into a
// hidden folder beside strFolder, each file created anew in a folder this call made, never
// through a link; that folder takes strFolder's name only once every entry was written, so
// a refused or failed extraction leaves nothing behind. Synchronous. False with strError
// saying why, naming the archive and, where there is one, the entry.
bool ZipExtractToFolder(const CString& strArchive, const CString& strFolder, CString& strError,
                        const ZipExtractLimits& limits = ZipExtractLimits());

// True when the path is a folder itself, not a link to one.
bool ZipIsPlainFolder(const CString& strPath);

// The regular files below the folder, as full paths: each folder's entries in the byte
// order of their names, a sub-folder's files at its place in that order. Links are neither
// followed nor listed.
std::vector<CString> ZipListFolderFiles(const CString& strFolder);
