#pragma once
// A document that records the geocache notices and undo records, and the XML fixture the
// element writers write into.

#include "afx/afx.h"
#include "common/ObjectDoubles.h"
#include "common/XmlWriterFixture.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CGeocacheRecordingDoc : public CQuietDoc
{
public:
    void UndoPointModifyGeocache(int, CGeocache* pGeocache, int) override
    {
        undoRecords.push_back(pGeocache);
        pGeocache->SetUndoMark(2);
    }
    void SetGeocachesModified(CGeocache* pGeocache, int) override { geocachesModified.push_back(pGeocache); }
    bool GeocacheLogAdd(CGeocacheLog* pLog, int) override
    {
        logsAdded.push_back(pLog);
        return true;
    }
    bool TravelBugAdd(CTravelBug* pTravelBug, int) override
    {
        travelBugsAdded.push_back(pTravelBug);
        return true;
    }
    void SetGeocacheLogsChanged(CGeocacheLog* pLog, int) override { logsChanged.push_back(pLog); }
    void SetTravelBugsChanged(CTravelBug* pTravelBug, int) override { travelBugsChanged.push_back(pTravelBug); }
    void TravelBugDelete(const CTypedPtrList<CPtrList, CTravelBug*>& travelBugs, int, bool bNoUndo) override
    {
        for (POSITION pos = travelBugs.GetHeadPosition(); pos != nullptr;)
            travelBugsDeleted.push_back(travelBugs.GetNext(pos));
        travelBugDeleteNoUndo.push_back(bNoUndo);
    }
    bool GeocacheLogAddNew(CGeocache* pGeocache, int nLogType, int nMonth, int nDay, int nYear,
                           const CString& strFormText, bool bEncrypt) override
    {
        postedLogs.push_back({pGeocache, nLogType, nMonth, nDay, nYear, strFormText, bEncrypt});
        return true;
    }

    std::vector<CGeocache*> undoRecords;
    std::vector<CGeocache*> geocachesModified;
    std::vector<CGeocacheLog*> logsAdded;
    std::vector<CTravelBug*> travelBugsAdded;
    std::vector<CGeocacheLog*> logsChanged;
    std::vector<CTravelBug*> travelBugsChanged;
    std::vector<CTravelBug*> travelBugsDeleted;
    // The no-undo flag of each TravelBugDelete call.
    std::vector<bool> travelBugDeleteNoUndo;
    struct PostedLog
    {
        CGeocache* pGeocache;
        int nLogType, nMonth, nDay, nYear;
        CString strFormText;
        bool bEncrypt;
    };
    std::vector<PostedLog> postedLogs;
};

// Each test starts without a known geocaching user.
class GeocacheTest : public ::testing::Test
{
protected:
    void SetUp() override { SetUser(0, _T("")); }
    static void SetUser(int nId, LPCTSTR lpszName)
    {
        SetSettingInt(_T("Geocaching"), _T("UserID"), nId);
        GetPreferenceProfile()->WriteProfileString(_T("Geocaching"), _T("Username"), lpszName);
    }
    // A log of the cache, owned by the caller until AddLog takes it.
    static CGeocacheLog* MakeLog(CGeocache& cache, int nId, double dTime, int nFinderId = 7, int nType = 2)
    {
        auto* pLog = new CGeocacheLog(&cache);
        pLog->SetLogId(nId);
        CGeocacheUser finder{nFinderId, _T("Someone")};
        pLog->SetFinder(finder, nullptr, 0);
        pLog->SetTimestamp(dTime, nullptr, 0);
        pLog->SetLogType(nType, nullptr, 0);
        return pLog;
    }
    // Adds the log, deleting it when the cache refuses it; the result is AddLog's.
    static bool Add(CGeocache& cache, CGeocacheLog* pLog, CTerraDoc* pDoc = nullptr, int nToken = 0)
    {
        if (cache.AddLog(pLog, true, pDoc, nToken))
            return true;
        delete pLog;
        return false;
    }
    static std::vector<int> LogIds(const CGeocache& cache)
    {
        std::vector<int> ids;
        POSITION pos = cache.GetLogs().GetHeadPosition();
        while (pos != nullptr)
            ids.push_back(cache.GetLogs().GetNext(pos)->GetLogId());
        return ids;
    }

    CGeocacheRecordingDoc doc;
};

// Writes elements under the parent element "p".
class GeocacheXmlTest : public GeocacheTest, protected XmlWriterFixture
{
protected:
    void SetUp() override
    {
        GeocacheTest::SetUp();
        StartDocument();
    }
};

// Whether the call throws the framework's not-supported exception (which it then frees).
template <class Call>
bool ThrowsNotSupported(Call call)
{
    try {
        call();
    } catch (CNotSupportedException* pException) {
        pException->Delete();
        return true;
    }
    return false;
}

// Days since 1970 as seconds.
constexpr double Day(int nDay)
{
    return nDay * 86400.0;
}
