#pragma once
// The program's resources as bytes: found by type and id, loaded and locked as on Windows.
// They are registered at start-up by whoever builds them into the program; bitmap
// resources (afx/AfxGdi.h AfxRegisterBitmapResource) are found under RT_BITMAP as the
// encoded image files they were registered as.

#include "afx/AfxOleMemory.h"
#include "win/WinTypes.h"

#include <cstddef>

struct HRSRC__;
typedef HRSRC__* HRSRC;

#define RT_BITMAP (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(2)))
#define RT_RCDATA (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(10)))

// lpType is an id (MAKEINTRESOURCE) or a name compared without case. The bytes are copied;
// registering an id again replaces them (and ends the handles found before).
BOOL AfxRegisterRawResource(LPCWSTR lpType, UINT nID, const BYTE* pData, size_t nSize);

// The program is one module: every handle names it, null included.
HINSTANCE AfxFindResourceHandle(LPCWSTR lpszName, LPCWSTR lpszType);
// Null when no resource of that id (MAKEINTRESOURCE) and type is registered.
HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType);
#define FindResource FindResourceW
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Resources are never freed: FALSE, as on Windows.
BOOL FreeResource(HGLOBAL hResData);
