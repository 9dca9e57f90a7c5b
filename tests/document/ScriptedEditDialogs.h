#pragma once
// Edit dialogs that answer from a script: each shown dialog takes the next answer (OK once
// the script is used up), may change its object as the user would, and is recorded.

#include "lists/EditDialogs.h"
#include "objects/GeoLineObject.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CScriptedEditDialogs : public CEditDialogPresenter
{
public:
    CScriptedEditDialogs()
        : m_pPrevious(SetEditDialogPresenter(this)),
          m_previousPhotoPresenter(SetPhotoEditPresenter([this](CPhoto* pPhoto, CTerraDoc*, int, CWnd*) {
              shown.push_back(pPhoto);
              return Next();
          }))
    {}
    ~CScriptedEditDialogs() override
    {
        SetEditDialogPresenter(m_pPrevious);
        SetPhotoEditPresenter(m_previousPhotoPresenter);
    }

    INT_PTR ShowEditWaypoint(CDlgEditWaypoint& dialog) override
    {
        shown.push_back(dialog.m_pWaypoint);
        if (onWaypoint)
            onWaypoint(dialog.m_pWaypoint, dialog.m_nCommandHint);
        return Next();
    }
    INT_PTR ShowEditTrack(CDlgEditTrack& dialog) override
    {
        shown.push_back(dialog.m_pLine);
        return Next();
    }
    INT_PTR ShowEditLink(CDlgEditLink&) override { return IDCANCEL; }
    INT_PTR ShowEditGeocache(CDlgEditGeocache& dialog) override
    {
        shown.push_back(dialog.m_pGeocache);
        return Next();
    }
    INT_PTR ShowEditFileInfo(CDlgEditFileInfo& dialog) override
    {
        fileInfos.push_back({dialog.m_pFileInfo, dialog.m_pDoc});
        return Next();
    }

    std::deque<INT_PTR> answers;
    // What the user changes in a waypoint dialog, with the token the dialog got.
    std::function<void(CWaypoint*, int)> onWaypoint;
    std::vector<const void*> shown;
    struct FileInfoDialog
    {
        CFileInfo* pFileInfo;
        CTerraDoc* pDoc;
    };
    std::vector<FileInfoDialog> fileInfos;

private:
    INT_PTR Next()
    {
        if (answers.empty())
            return IDOK;
        const INT_PTR nAnswer = answers.front();
        answers.pop_front();
        return nAnswer;
    }

    CEditDialogPresenter* m_pPrevious;
    PhotoEditPresenter m_previousPhotoPresenter;
};
