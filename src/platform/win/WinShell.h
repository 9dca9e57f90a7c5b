#pragma once
// The shell's special folders, mapped to the user's XDG folders, and the executable's path.

#include "win/WinTypes.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// Local application data is $XDG_DATA_HOME (~/.local/share), application data
// $XDG_CONFIG_HOME (~/.config), documents the XDG documents folder (~/Documents), program
// files the running executable's folder. pszPath holds MAX_PATH characters. S_OK when the
// folder exists (or was made, with CSIDL_FLAG_CREATE); S_FALSE with the path filled in when
// it does not exist yet. hwndOwner and hToken are not used.
HRESULT SHGetFolderPathW(void* hwndOwner, int nFolder, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);

// Any module handle names the executable, the one module here. A short buffer receives as
// much as fits, and the call returns nSize with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

inline HRESULT SHGetFolderPath(void* hwnd, int folder, HANDLE token, DWORD flags, LPTSTR path)
{
    return SHGetFolderPathW(hwnd, folder, token, flags, path);
}
inline DWORD GetModuleFileName(HMODULE module, LPTSTR name, DWORD size)
{
    return GetModuleFileNameW(module, name, size);
}

// What the folder browser is asked: its owner, the folder it starts from (a path here), a
// buffer for the chosen folder's name, its title and flags.
#define BIF_RETURNONLYFSDIRS 0x0001
struct BROWSEINFO
{
    void* hwndOwner;
    LPCTSTR pszRoot;
    LPTSTR pszDisplayName;
    LPCTSTR lpszTitle;
    UINT ulFlags;
};
