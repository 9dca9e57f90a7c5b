#pragma once
// A real document with an open command for the geocache tests, a view that records its
// hints, and the XML fixture the element writers write into.

#include "afx/afx.h"
#include "common/ObjectDoubles.h"
#include "common/XmlWriterFixture.h"
#include "document/TerraDoc.h"
#include "document/UndoState.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Preferences.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each test starts without a known geocaching user, inside a command of its document
// (token). The command is never ended: the caches it recorded may be the test's own and
// gone by then, and the document frees its undo states without touching them.
class GeocacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUser(0, _T(""));
        token = doc.UndoPointBegin(kTestCommand, false);
    }
    // Ends the open command and begins the next one; the view then holds the ended command's hints.
    void NextCommand()
    {
        view.hints.clear();
        doc.UndoPointEnd(token);
        token = doc.UndoPointBegin(kTestCommand, false);
    }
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

    CTerraDoc doc;
    CHintRecorder view{doc};
    int token = 0;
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
