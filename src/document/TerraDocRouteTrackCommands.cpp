// The in-place edit of a cell of the route and track lists, applied to the same column of
// every selected route or track in one command.
#include "document/TerraDoc.h"

#include "foundation/Errors.h"
#include "objects/Route.h"
#include "objects/Track.h"

namespace {
// Writes one column of every given route or track inside a single transaction: the given text, or
// in fill mode the text shown where nothing is stored. Both public methods share QuickEditLines
// and differ in command number and recorder. The recorder must run before SetStr, so that the undo
// copy holds the old value.
constexpr int kCommandQuickEditRoute = 5550;
constexpr int kCommandQuickEditTrack = 5551;
constexpr UINT kStringInvalidObject = 2779;

// record puts an object into the command before its first change.
template <class TLine, class Record>
bool QuickEditLines(CTerraDoc* pDoc, int nCommandId, CTypedPtrList<CPtrList, TLine*>* pLines, int nColumn,
                    const CString& strText, bool bFillDefaults, Record record)
{
    bool bResult = true;
    CString strError;
    {
        // The inner block ends the transaction before a failure is reported below.
        CCommandTransaction transaction(pDoc, nCommandId, true);
        const int nToken = transaction.GetToken();
        // A null list counts as empty: nothing is edited and the answer is true.
        for (POSITION pos = pLines != nullptr ? pLines->GetHeadPosition() : nullptr; pos != nullptr;) {
            TLine* pLine = pLines->GetNext(pos);
            // A null entry makes the answer false, but the remaining objects are still edited.
            if (pLine == nullptr) {
                strError.LoadString(kStringInvalidObject);
                LogErrorValue(strError, 0, "src/document/TerraDoc", __LINE__);
                bResult = false;
                continue;
            }
            if (!bFillDefaults) {
                record(pLine, nToken);
                pLine->SetStr(pDoc, nToken, nColumn, strText);
                continue;
            }
            CString strStored;
            pLine->GetRawStr(pDoc, nColumn, strStored, true);
            // An object with a stored value is left alone and not recorded.
            if (!strStored.IsEmpty())
                continue;
            record(pLine, nToken);
            CString strShown;
            // GetRawStr gave nothing, so the text GetStr shows in its place becomes the stored
            // value.
            pLine->GetStr(pDoc, nColumn, strShown, true);
            pLine->SetStr(pDoc, nToken, nColumn, strShown);
        }
    }
    if (!bResult)
        pDoc->ReportCommandError(nCommandId, strError, CString());
    return bResult;
}
} // namespace

bool CTerraDoc::RouteQuickEditColumn(CRouteList* pRoutes, int nColumn, const CString& strText, bool bFillDefaults)
{
    return QuickEditLines(this, kCommandQuickEditRoute, pRoutes, nColumn, strText, bFillDefaults,
                          [this](CRoute* pRoute, int nToken) { UndoPointModifyRoute(__LINE__, pRoute, nToken); });
}

bool CTerraDoc::TrackQuickEditColumn(CTrackList* pTracks, int nColumn, const CString& strText, bool bFillDefaults)
{
    return QuickEditLines(this, kCommandQuickEditTrack, pTracks, nColumn, strText, bFillDefaults,
                          [this](CTrack* pTrack, int nToken) { UndoPointModifyTrack(__LINE__, pTrack, nToken); });
}
