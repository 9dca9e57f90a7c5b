// The GPX reader's read ahead of its document: what it keeps for the document's turn, and that
// turn, where the kept steps are done as the document's own read does them.
#include "document/TerraDoc.h"
#include "fileformats/SAXHandlers.h"
#include "geocaches/Geocache.h"
#include "objects/FileInfo.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "styles/RouteStyle.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

#include <limits>
#include <memory>

namespace {

// Each object changes owner only once the new list holds it, so that a failed addition leaves
// it with one owner.
template <class TList>
void MoveAll(TList& from, TList& to)
{
    while (!from.IsEmpty()) {
        to.AddTail(from.GetHead());
        from.RemoveHead();
    }
}

template <class TList>
void DeleteAll(TList& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

} // namespace

// A finished route, track or shape: the label place and the line style the read had for it.
struct CSAXLoadGPX::LabelledLineStep : DeferredStep
{
    LabelledLineStep(INT_PTR nListed, CSAXLoadGPX& read) : DeferredStep(nListed)
    {
        bLabelPoint = read.m_bLabelPoint;
        dLabelLatitude = read.m_dLabelLatitude;
        dLabelLongitude = read.m_dLabelLongitude;
        bLineStyle = read.m_bLineStyle;
        pStyle = read.m_pLineStyle;
        read.m_pLineStyle = nullptr;
        read.m_bLineStyle = false;
        read.m_bLabelPoint = false;
    }
    ~LabelledLineStep() override { delete pStyle; }

    void GiveLabel(CSAXLoadGPX& read) const
    {
        read.m_bLabelPoint = bLabelPoint;
        read.m_dLabelLatitude = dLabelLatitude;
        read.m_dLabelLongitude = dLabelLongitude;
    }
    void GiveStyle(CSAXLoadGPX& read)
    {
        read.m_bLineStyle = bLineStyle;
        read.m_pLineStyle = pStyle;
        pStyle = nullptr;
    }

    bool bLabelPoint = false;
    double dLabelLatitude = 0.0;
    double dLabelLongitude = 0.0;
    bool bLineStyle = false;
    CRouteStyle* pStyle = nullptr;
};

// A finished route with the points it has read, as FinishRoute leaves them for PlaceRoute.
struct CSAXLoadGPX::RouteStep : LabelledLineStep
{
    using LabelledLineStep::LabelledLineStep;
    ~RouteStep() override
    {
        // No point was placed: the route has no legs yet.
        delete pRoute;
        DeleteAll(points);
        DeleteAll(geocaches);
    }

    void Apply(CSAXLoadGPX& read) override
    {
        read.m_pRoute = pRoute;
        pRoute = nullptr;
        MoveAll(points, read.m_routePointWaypoints);
        MoveAll(geocaches, read.m_routePointGeocaches);
        MoveAll(order, read.m_routePointOrder);
        GiveLabel(read);
        GiveStyle(read);
        for (POSITION pos = read.m_routePointWaypoints.GetHeadPosition(); pos != nullptr;)
            read.FinishDeferredPoint(read.m_routePointWaypoints.GetNext(pos));
        read.m_pRoute->SetDocument(read.m_pDoc);
        read.PlaceRoute();
    }

    CRoute* pRoute = nullptr;
    CTypedPtrList<CPtrList, CWaypoint*> points;
    CTypedPtrList<CPtrList, CGeocache*> geocaches;
    CPtrList order;
};

// A finished track or shape: where its label goes and the style it gave its type.
struct CSAXLoadGPX::LineStep : LabelledLineStep
{
    using LabelledLineStep::LabelledLineStep;

    void Apply(CSAXLoadGPX& read) override
    {
        GiveLabel(read);
        if (pLine)
            read.PlaceLineLabel(pLine);
        read.m_bLabelPoint = false;
        GiveStyle(read);
        read.KeepLineStyle(false, strType);
        if (pLine && bStats)
            pLine->UpdateStatsEntireTrack(__LINE__, true);
    }

    CTrackShapeBase* pLine = nullptr;
    CString strType;
    bool bStats = false;
};

// The style of a note, named by its type.
struct CSAXLoadGPX::NoteStyleStep : DeferredStep
{
    using DeferredStep::DeferredStep;
    ~NoteStyleStep() override { delete pStyle; }

    void Apply(CSAXLoadGPX& read) override
    {
        if (bSymbol) {
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                pStyle->SetSymbolIndex(pRegistry->GetSymbolIndexFromName(strSymbol));
        }
        CWaypointStyle* pKept = pStyle;
        pStyle = nullptr;
        if (!read.m_pDoc) {
            delete pKept;
            return;
        }
        pKept->SetName(strType);
        read.m_pDoc->AddWaypointStyle(pKept);
    }

    CWaypointStyle* pStyle = nullptr;
    CString strType;
    CString strSymbol;
    bool bSymbol = false;
};

INT_PTR CSAXLoadGPX::ListedWaypointCount() const
{
    return m_pWaypoints ? m_pWaypoints->GetCount() : 0;
}

void CSAXLoadGPX::DeferRoute()
{
    auto pStep = std::make_unique<RouteStep>(ListedWaypointCount(), *this);
    pStep->pRoute = m_pRoute;
    m_pRoute = nullptr;
    MoveAll(m_routePointWaypoints, pStep->points);
    MoveAll(m_routePointGeocaches, pStep->geocaches);
    MoveAll(m_routePointOrder, pStep->order);
    m_deferredSteps.push_back(std::move(pStep));
}

void CSAXLoadGPX::DeferLine(CTrackShapeBase* pKeptLine, const CString& strType, bool bStats)
{
    auto pStep = std::make_unique<LineStep>(ListedWaypointCount(), *this);
    pStep->pLine = pKeptLine;
    pStep->strType = strType;
    pStep->bStats = bStats;
    m_deferredSteps.push_back(std::move(pStep));
}

void CSAXLoadGPX::DeferNoteStyle(const CString& strType)
{
    auto pStep = std::make_unique<NoteStyleStep>(ListedWaypointCount());
    pStep->pStyle = m_pPointStyle;
    m_pPointStyle = nullptr;
    pStep->strType = strType;
    pStep->strSymbol = m_strDeferredStyleSymbol;
    pStep->bSymbol = m_bDeferredStyleSymbol;
    m_deferredSteps.push_back(std::move(pStep));
}

// The rest of FinishPoint for a point of a detached read: its type and its style.
void CSAXLoadGPX::FinishDeferredPoint(CWaypoint* pWaypoint)
{
    TypePoint(pWaypoint);
    CWaypointStyle* pStyle = nullptr;
    if (m_nNextPointStyle < m_deferredPointStyles.size() &&
        m_deferredPointStyles[m_nNextPointStyle].pWaypoint == pWaypoint) {
        DeferredPointStyle& deferred = m_deferredPointStyles[m_nNextPointStyle++];
        pStyle = deferred.pStyle;
        deferred.pStyle = nullptr;
        if (deferred.bSymbol) {
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                pStyle->SetSymbolIndex(pRegistry->GetSymbolIndexFromName(deferred.strSymbol));
        }
    }
    KeepPointStyle(pWaypoint, pStyle);
}

void CSAXLoadGPX::FinishDetachedRead(CTerraDoc* pDoc, int nCommandToken, CString* pstrError, bool* pbSuccess)
{
    m_pDetachedSchemas = nullptr;
    m_pDoc = pDoc;
    m_nCommandToken = nCommandToken;
    m_pstrError = pstrError;
    m_pbSuccess = pbSuccess;
    CFileInfo* pDocumentInfo = pDoc->GetFileInfo();
    pDocumentInfo->TakeRead(*m_pFileInfo, m_bCopyrightYearRead);
    if (m_bOwnFileInfo)
        delete m_pFileInfo;
    m_pFileInfo = pDocumentInfo;
    m_bOwnFileInfo = false;

    // The file's waypoints are met as the document's read met them: each before the steps
    // that came after it in the file.
    POSITION posNext = m_pWaypoints ? m_pWaypoints->GetHeadPosition() : nullptr;
    INT_PTR nMet = 0;
    const auto meetUpTo = [&](INT_PTR nCount) {
        while (posNext != nullptr && nMet < nCount) {
            const POSITION pos = posNext;
            FinishDeferredPoint(m_pWaypoints->GetNext(posNext));
            ListWaypoint(pos);
            ++nMet;
        }
        m_posUnlisted = posNext;
    };
    for (std::unique_ptr<DeferredStep>& pKept : m_deferredSteps) {
        meetUpTo(pKept->nWaypointsListed);
        const std::unique_ptr<DeferredStep> pStep = std::move(pKept);
        pStep->Apply(*this);
    }
    m_deferredSteps.clear();
    meetUpTo(std::numeric_limits<INT_PTR>::max());
    m_posUnlisted = nullptr;
}
