#pragma once
// The Map Folder page: the folder that holds the tile cache.

#include "shell/PagePrefsGenericFolder.h"

class CPagePrefsMapFolder : public CPagePrefsGenericFolder
{
public:
    CPagePrefsMapFolder();

    // The folder to store for the one the user chose: a choice inside the tile cache
    // itself becomes the folder that holds the cache, with its trailing separator.
    static CString MapFolderOf(const CString& strChosen);
    // Makes the Map Folder sheet of the tile code show this page.
    static void Register();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
