#pragma once
// What the GPX reader's tests share: a document whose waypoint merge matches as the real
// one does, and a read of a GPX text the way the loader makes it.

#include "afx/AfxConv.h"
#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace gpxtest {

inline const std::string kGPX11 = "http://www.topografix.com/GPX/1/1";
inline const std::string kGPX10 = "http://www.topografix.com/GPX/1/0";

// The documents of these tests are real ones, whose column sets need the datum table.
class CDatumTableEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { AfxTestEnsureDatumTable(); }
};
inline ::testing::Environment* const g_pDatumTableEnvironment =
    ::testing::AddGlobalTestEnvironment(new CDatumTableEnvironment);

struct Read
{
    CTypedPtrList<CPtrList, CShape*> shapes;
    CTypedPtrList<CPtrList, CNote*> notes;
    CTypedPtrList<CPtrList, CPhoto*> photos;
    bool bSuccess = false;
    bool bParsed = false;
    CString strError;
    CString strWarnings;
    CString strCreator;
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    CTypedPtrList<CPtrList, CRoute*> routes;
    CTypedPtrList<CPtrList, CTrack*> tracks;
    CTypedPtrList<CPtrList, CGeocache*> geocaches;

    ~Read()
    {
        while (!routes.IsEmpty()) {
            CRoute* pRoute = routes.RemoveHead();
            pRoute->UnlinkWaypoints(nullptr, 0);
            delete pRoute;
        }
        while (!waypoints.IsEmpty())
            delete waypoints.RemoveHead();
        while (!tracks.IsEmpty())
            delete tracks.RemoveHead();
        while (!geocaches.IsEmpty())
            delete geocaches.RemoveHead();
        while (!shapes.IsEmpty())
            delete shapes.RemoveHead();
        while (!notes.IsEmpty())
            delete notes.RemoveHead();
        while (!photos.IsEmpty())
            delete photos.RemoveHead();
    }
};

struct Options
{
    bool bKeepRoutes = true;
    bool bReceiverFile = false;
    CString strFolder; // the folder of the file being read
};

// What the loader does: one handler pair per read, the parse, its failure caught.
// nToken is the document's open command, for the merges of route points.
inline void ReadGPX(const std::string& text, Read& out, CTerraDoc& doc, Options options = {}, int nToken = 0)
{
    AfxTestEnsureDatumTable();
    CString strError;
    MSXML2::ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strError);
    ASSERT_TRUE(pReader) << U8(strError);
    auto* pHandler = new CSAXLoadGPX(&out.strError, &out.bSuccess, &out.strCreator, &out.strWarnings);
    pHandler->Initialize(&doc, nToken, true, true, options.bKeepRoutes, true, &out.waypoints, &out.routes, &out.tracks,
                         &out.shapes, &out.notes, &out.photos, &out.geocaches, options.strFolder, CString(), false,
                         options.bReceiverFile);
    pReader->putContentHandler(pHandler);
    pReader->putErrorHandler(new CSAXErrorHandler(&out.strError, &out.bSuccess));
    try {
        pReader->parse(_variant_t(static_cast<LPCTSTR>(AfxUtf8ToString(text))));
        out.bParsed = true;
    } catch (const _com_error&) {
    } catch (CException* e) {
        e->Delete();
    }
}

inline std::string Gpx(const std::string& body, const std::string& rootAttributes = "creator=\"Test\" version=\"1.1\"",
                       const std::string& ns = kGPX11)
{
    return "<?xml version=\"1.0\"?><gpx xmlns=\"" + ns + "\" " + rootAttributes + ">" + body + "</gpx>";
}

} // namespace gpxtest
