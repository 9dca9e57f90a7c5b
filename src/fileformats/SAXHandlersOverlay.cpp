// The GPX reader's element ends of the presentation extensions: shapes, notes, images and
// labels, line and fill styles, times of last change, colours, legends, extra data and
// where relative links point.
#include "document/TerraDoc.h"
#include "fileformats/SAXHandlers.h"
#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "objects/FileInfo.h"
#include "objects/GeoObject.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "styles/FillPattern.h"
#include "styles/LinePattern.h"
#include "styles/RouteStyle.h"
#include "styles/SymbolRegistry.h"
#include "styles/WaypointStyle.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {
// Stores what presentation extensions say at each element's end, and completes shapes, notes and
// photos when their own elements close. EndPresentationElement picks a handler by namespace
// family; the handler then uses the context to choose the object that gets the text. Styles are
// gathered in members while their elements are open and settled when the shape or note is
// finished. A detached reader puts work that needs the document's styles aside for later. Finished
// objects go to the reader's lists if they are to be kept and are deleted otherwise.
constexpr double kNone = 1e25;

// Prepares text for std::from_chars, which accepts neither leading white space nor a plus sign.
// The copy ends at the first character beyond ASCII, so a number before it can still be read.
std::string Ascii(const CString& strText)
{
    std::string text;
    int i = 0;
    while (i < strText.GetLength() &&
           (strText[i] == ' ' || strText[i] == '\t' || strText[i] == '\r' || strText[i] == '\n'))
        ++i;
    for (; i < strText.GetLength() && strText[i] < 128; ++i)
        text += static_cast<char>(strText[i]);
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    return text;
}

bool ReadDouble(const std::string& text, double& dValue)
{
    // Text after the number is allowed: "4.5 ft" gives 4.5. dValue may hold an infinity or a NaN
    // when the result is false, so callers must test the result before using it.
    return std::from_chars(text.data(), text.data() + text.size(), dValue).ec == std::errc() && std::isfinite(dValue);
}

double Number(const CString& strText)
{
    double dValue = 0.0;
    return ReadDouble(Ascii(strText), dValue) ? dValue : 0.0;
}

// A number stored as a float: one beyond its range is as good as none.
float FloatNumber(const CString& strText)
{
    const double dValue = Number(strText);
    // The range is tested before the cast, because converting a double that a float cannot hold is
    // undefined: 1e39 gives 0.
    return std::fabs(dValue) > std::numeric_limits<float>::max() ? 0.0f : static_cast<float>(dValue);
}

int32_t Integer(const CString& strText)
{
    const std::string text = Ascii(strText);
    long long nValue = 0;
    // The error code is not needed, since a failed read leaves the initial 0 in place.
    std::from_chars(text.data(), text.data() + text.size(), nValue);
    return static_cast<int32_t>(nValue);
}

// "%x": an optional "0x" after white space; false when no hexadecimal digit follows.
bool ReadHex(const CString& strText, uint32_t& nValue)
{
    std::string text = Ascii(strText);
    // from_chars knows no "0x" in base 16 and would stop at the "x", reading "0x1F" as 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.erase(0, 2);
    unsigned long long nRead = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), nRead, 16).ec != std::errc())
        return false;
    // nValue is written only on success, so a caller's colour survives unreadable text. Of more
    // than eight digits the low 32 bits are kept.
    nValue = static_cast<uint32_t>(nRead);
    return true;
}

uint8_t Opacity(const CString& strText)
{
    // Scales 0 to 1 up to 0 to 255 and cuts off the fraction: 0.5 gives 127.5 and is stored as
    // 127, 1 is stored as 255.
    return static_cast<uint8_t>(static_cast<int64_t>(Number(strText) * 255.0) & 0xFF);
}

// One line of a points text: "<pt lat="..." lon="..."><ele>...</ele></pt>" when it names an
// elevation, else "<pt lat="..." lon="...">". Coordinates keep double precision.
bool ReadPointLine(const CString& strLine, double& dLatitude, double& dLongitude, double& dElevation)
{
    const std::string line = AfxStringToUtf8(strLine);
    // Expects the literal "before" at nAt and reads the number between it and the next "after".
    // nAt is left on "after", not behind it, so the next call's literal begins with the same
    // characters. In <pt lat="47.5" lon="8.25"> the first call reads from 9 and stops at the quote
    // at 13; the second matches seven characters from there, reads from 20 and stops at 24.
    auto number = [&line](const std::string& before, size_t& nAt, const std::string& after, double& dValue) {
        if (line.compare(nAt, before.size(), before) != 0)
            return false;
        nAt += before.size();
        const size_t nEnd = line.find(after, nAt);
        if (nEnd == std::string::npos)
            return false;
        const std::string text = line.substr(nAt, nEnd - nAt);
        const auto result = std::from_chars(text.data(), text.data() + text.size(), dValue);
        // The number must fill the whole space between the literals, so "47.5x" is refused here,
        // although Number() would take it.
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            return false;
        nAt = nEnd;
        return true;
    };
    size_t nAt = 0;
    if (!number("<pt lat=\"", nAt, "\"", dLatitude) || !number("\" lon=\"", nAt, "\"", dLongitude))
        return false;
    if (line.find("ele") == std::string::npos) {
        // kNone stands for a point without an elevation, which keeps it apart from an elevation of
        // 0.
        dElevation = kNone;
        return line.compare(nAt, 2, "\">") == 0;
    }
    // nAt stands on "</ele>" after the number, so the eleven characters compared are both end
    // tags. Both forms ignore whatever follows on the line.
    return number("\"><ele>", nAt, "</ele>", dElevation) && line.compare(nAt, 11, "</ele></pt>") == 0;
}
} // namespace

// Whatever belongs to none of the three families tested goes to EndPrivateElement.
void CSAXLoadGPX::EndPresentationElement()
{
    if (InFamily(GPX_FAMILY_MODIFIED))
        EndModifiedElement();
    else if (InFamily(GPX_FAMILY_OVERLAY))
        EndOverlayElement();
    else if (InFamily(GPX_FAMILY_STYLE))
        EndStyleElement();
    else
        EndPrivateElement();
}

void CSAXLoadGPX::EndModifiedElement()
{
    if (ElementName() != _T("time"))
        return;
    // The same element serves several kinds of object, and only the context tells whose time it
    // is. m_pFileInfo is used without a test, so it must be set before metadata extensions are
    // read.
    const double dTime = ReadTime(m_strElementText);
    const CString& c = m_strContext;
    if (c == _T("polyline") && m_pShape)
        m_pShape->SetModifiedTime(dTime);
    else if (c == _T("label") && m_pNote)
        m_pNote->SetModifiedTime(dTime);
    else if (c == _T("extensions-metadata"))
        m_pFileInfo->m_dModificationTime = dTime;
    else if (c == _T("extensions-wpt") && m_pWaypoint)
        m_pWaypoint->SetModifiedTime(dTime);
    else if (c == _T("extensions-rte") && m_pRoute)
        m_pRoute->SetModifiedTime(dTime);
    else if (c == _T("extensions-trk") && m_pTrack)
        m_pTrack->SetModifiedTime(dTime);
}

// Needs an open shape; both callers test for one. AddPoint stands first in the condition, so later
// points are still added after a failure, while *m_pbSuccess stays false once it is false.
// m_bNewSegment applies to one point only: the first point after it was set opens a segment and
// the following ones continue it.
void CSAXLoadGPX::AddShapePoint(CShapepoint* pPoint)
{
    *m_pbSuccess = m_pShape->AddPoint(m_pDoc, 0, pPoint, m_bNewSegment, 0, true, *m_pstrError) && *m_pbSuccess;
    m_bNewSegment = false;
}

// Reads a shape's points from one block of text, a line for each point. They end in AddShapePoint
// just as single "pt" elements do, so segments and errors are treated alike.
void CSAXLoadGPX::ReadPointsText()
{
    const CString& t = m_strElementText;
    if (t.GetLength() < 3 || !m_pShape)
        return;
    // The line break after the start tag is skipped; a first line without one is read whole,
    // and so is a last line without a line feed after it.
    int nStart = (t[0] == _T('\r') || t[0] == _T('\n')) ? 1 : 0;
    while (nStart < t.GetLength()) {
        int nEnd = t.Find(_T('\n'), nStart);
        if (nEnd < 0)
            nEnd = t.GetLength();
        CString strLine = t.Mid(nStart, nEnd - nStart);
        // ReadPointLine compares from the first character, so indentation and the carriage return
        // of a CR LF break must go. When the text starts with CR LF, the line feed left over makes
        // an empty line, which is skipped.
        strLine.Trim();
        // Moved on before the line is examined, so a skipped line cannot hold up the loop. An
        // unreadable line costs only its own point.
        nStart = nEnd + 1;
        double dLatitude = 0.0;
        double dLongitude = 0.0;
        double dElevation = kNone;
        if (strLine.IsEmpty() || !ReadPointLine(strLine, dLatitude, dLongitude, dElevation))
            continue;
        AddShapePoint(new CShapepoint(m_pShape, dLatitude, dLongitude, dElevation));
    }
}

// A shape is kept only if there is a list for it, m_bKeepAll is set and it has at least one
// segment; otherwise it is deleted. Its line style is passed on in either case, since it belongs
// to the shape's type.
void CSAXLoadGPX::FinishShape()
{
    if (!m_pShape)
        return;
    // The label's place and the style wait for the document's styles, and the statistics,
    // made after them, with them; the shape keeps its place among the file's shapes.
    if (IsDetached() && (m_bLabelPoint || m_bLineStyle)) {
        CShape* pShape = m_pShape;
        m_pShape = nullptr;
        // The type is copied because the shape may be deleted before DeferLine needs it.
        const CString strType = pShape->GetType();
        const bool bKept = m_pShapes && m_bKeepAll && pShape->GetSegmentCount() > 0;
        if (bKept)
            m_pShapes->AddTail(pShape);
        else
            delete pShape;
        // A dropped shape is passed as null, leaving its type as the only link to the style.
        DeferLine(bKept ? pShape : nullptr, strType, true);
        return;
    }
    // Label, style and statistics come before the hand-over below, because the shape may be
    // deleted there and its type is still needed for the style.
    PlaceLineLabel(m_pShape);
    KeepLineStyle(false, m_pShape->GetType());
    m_pShape->UpdateStatsEntireTrack(__LINE__, true);
    if (m_pShapes && m_bKeepAll && m_pShape->GetSegmentCount() > 0)
        m_pShapes->AddTail(m_pShape);
    else
        delete m_pShape;
    m_pShape = nullptr;
}

// Settles the gathered point style first and the note second, because the style needs the note's
// type and the note may be deleted at the end.
void CSAXLoadGPX::FinishNote()
{
    if (!m_pNote)
        return;
    // m_pPointStyle is simply cleared further down, so DeferNoteStyle has to take the style over.
    // A style that no symbol element has touched is deleted instead.
    if (IsDetached() && m_bPointStyle && m_pPointStyle)
        DeferNoteStyle(m_pNote->GetType());
    else if (m_bPointStyle && m_pPointStyle && m_pDoc) {
        // The note's type is the name under which the document gets the style, so it must be set
        // before the style is added.
        m_pPointStyle->SetName(m_pNote->GetType());
        CWaypointStyle* pStyle = m_pPointStyle;
        m_pPointStyle = nullptr;
        m_pDoc->AddWaypointStyle(pStyle);
    } else
        delete m_pPointStyle;
    m_pPointStyle = nullptr;
    m_bPointStyle = false;
    if (m_pNotes && m_bKeepAll)
        m_pNotes->AddTail(m_pNote);
    else
        delete m_pNote;
    m_pNote = nullptr;
}

// "sym" names a symbol, while "point_symbol" matters only when it says "none". m_bPointStyle
// records that one of them changed the style; FinishNote discards a style without it.
void CSAXLoadGPX::SetPointStyleSymbol(const CString& strText, bool bPointSymbol)
{
    if (!m_pPointStyle)
        return;
    if (!bPointSymbol) {
        // When detached, the name itself is kept and the registry is not asked for an index yet.
        if (IsDetached()) {
            m_strDeferredStyleSymbol = strText;
            m_bDeferredStyleSymbol = true;
        } else if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
            m_pPointStyle->SetSymbolIndex(pRegistry->GetSymbolIndexFromName(strText));
        m_pPointStyle->SetSymbolType(1);
        m_bPointStyle = true;
    } else if (strText == _T("none")) {
        m_pPointStyle->SetSymbolType(0);
        m_bPointStyle = true;
    }
}

// Closing elements come first and return; the rest are values, assigned by context. c and
// m_strContext are the same object, so c must not be tested again after PopContext.
void CSAXLoadGPX::EndOverlayElement()
{
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    const CString& e = ElementName();
    if (e == c && e == _T("polyline")) {
        PopContext();
        FinishShape();
        return;
    }
    if (e == c && e == _T("image")) {
        // The photo passes to the list or is deleted, so clearing the member afterwards loses
        // nothing.
        PopContext();
        // A photo this file showed already (inside its waypoint) is that photo again.
        if (m_pPhoto && m_pPhotos && m_bKeepAll && !HasPhotoOf(m_pPhoto->m_strPath, 0))
            m_pPhotos->AddTail(m_pPhoto);
        else
            delete m_pPhoto;
        m_pPhoto = nullptr;
        return;
    }
    if (e == c && e == _T("label")) {
        PopContext();
        FinishNote();
        return;
    }
    // A label inside a waypoint has a context with another name than its element, unlike the other
    // closing elements here, so the element is renamed to match before the context is popped.
    if (e == _T("label") && c == _T("waypoint-label")) {
        RenameElement(_T("waypoint-label"));
        PopContext();
        return;
    }
    if (e == c && e == _T("points")) {
        PopContext();
        ReadPointsText();
        return;
    }
    if (e == c && e == _T("pt")) {
        PopContext();
        if (m_pShapepoint && m_pShape) {
            // The point leaves the member before it is added, so the reader no longer refers to it
            // once the shape has it.
            CShapepoint* pPoint = m_pShapepoint;
            m_pShapepoint = nullptr;
            AddShapePoint(pPoint);
        }
        return;
    }
    if (c == _T("pt")) {
        if (e == _T("ele") && m_pShapepoint)
            m_pShapepoint->m_fElevation = FloatNumber(t);
    } else if (c == _T("label")) {
        // Scale and height are read as numbers first. "max_scale" is turned into a level and
        // stored as the note's importance, which "size" in EndStyleElement also sets, so the later
        // of them stays.
        if (!m_pNote)
            return;
        if (e == _T("label_text"))
            m_pNote->SetText(nullptr, 0, t);
        else if (e == _T("type"))
            m_pNote->SetType(nullptr, 0, t);
        else if (e == _T("rotate"))
            m_pNote->SetRotation(nullptr, 0, Number(t));
        else if (e == _T("height"))
            m_pNote->SetHeight(nullptr, 0, FloatNumber(t));
        else if (e == _T("max_scale"))
            m_pNote->SetImportance(nullptr, 0, static_cast<int8_t>(MaxScaleToLevel(Integer(t))));
        else if (e == _T("sym"))
            SetPointStyleSymbol(t, false);
        else if (e == _T("point_symbol"))
            SetPointStyleSymbol(t, true);
    } else if (c == _T("waypoint-label") || c == _T("extensions-wpt")) {
        // A waypoint's label may stand in a label element of its own or directly among the
        // extensions; both are read the same way.
        if (e == _T("label_text") && m_pWaypoint)
            m_pWaypoint->SetStr(nullptr, 0, COLUMN_LABEL, t);
        else if (e == _T("sym"))
            SetPointStyleSymbol(t, false);
        else if (e == _T("point_symbol"))
            SetPointStyleSymbol(t, true);
    } else if (c == _T("extensions-rte")) {
        if (e == _T("label_text") && m_pRoute)
            m_pRoute->SetStr(nullptr, 0, COLUMN_LABEL, t);
    } else if (c == _T("extensions-trk")) {
        if (e == _T("label_text") && m_pTrack)
            m_pTrack->SetStr(nullptr, 0, COLUMN_LABEL, t);
    } else if (c == _T("polyline") && m_pShape) {
        if (e == _T("label_text"))
            m_pShape->SetStr(nullptr, 0, COLUMN_LABEL, t);
        else if (e == _T("desc"))
            m_pShape->SetStr(nullptr, 0, COLUMN_DESCRIPTION, t);
        else if (e == _T("type"))
            m_pShape->SetStr(nullptr, 0, COLUMN_TYPE, t);
    }
}

void CSAXLoadGPX::EndStyleElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    if (e == c && (e == _T("line") || e == _T("fill"))) {
        PopContext();
        // This mark makes a detached FinishShape put the shape's style aside, even if the line or
        // fill element was empty.
        m_bLineStyle = true;
        return;
    }
    // The size belongs to the object and not to the line style, so it is handled before the test
    // for m_pLineStyle below and works without one.
    if (e == _T("size")) {
        const int8_t nSize = static_cast<int8_t>(TextSizeToSizeIndex(Number(t)));
        if (c == _T("polyline") && m_pShape)
            m_pShape->SetImportance(nullptr, 0, nSize);
        else if (c == _T("label") && m_pNote)
            m_pNote->SetImportance(nullptr, 0, nSize);
        else if (c == _T("extensions-rte") && m_pRoute)
            m_pRoute->SetImportance(nullptr, 0, nSize);
        else if (c == _T("extensions-trk") && m_pTrack)
            m_pTrack->SetImportance(nullptr, 0, nSize);
        else if ((c == _T("waypoint-label") || c == _T("extensions-wpt")) && m_pWaypoint)
            m_pWaypoint->SetImportance(nullptr, 0, nSize);
        return;
    }
    if (!m_pLineStyle)
        return;
    if (c == _T("line")) {
        if (e == _T("color")) {
            uint32_t nColor = 0;
            // An unreadable colour leaves the style's present one in place.
            if (ReadHex(t, nColor))
                m_pLineStyle->m_nColor = nColor;
        } else if (e == _T("opacity"))
            m_pLineStyle->m_nOpacity = Opacity(t);
        else if (e == _T("width"))
            m_pLineStyle->m_fWidth = FloatNumber(t);
        else if (e == _T("pattern"))
            m_pLineStyle->m_nPattern = GetLinePatternFromName(t);
        else if (e == _T("cased")) {
            // The casing can only be switched on; "false" does not clear it.
            if (t.CompareNoCase(_T("true")) == 0)
                m_pLineStyle->m_bCased = true;
        }
    } else if (c == _T("fill")) {
        // The fill uses the same element names as the line, so the context alone keeps the two
        // sets of values apart.
        if (e == _T("color")) {
            uint32_t nColor = 0;
            if (ReadHex(t, nColor))
                m_pLineStyle->m_nFillColor = nColor;
        } else if (e == _T("opacity"))
            m_pLineStyle->m_nFillOpacity = Opacity(t);
        else if (e == _T("pattern"))
            m_pLineStyle->m_nFillPattern = GetFillPatternFromName(t);
    }
}

// Gives the collected pairs to one object only. With a geocache open, the waypoint gets none of
// them, so the order of the tests matters. The lambda is generic, so the attribute members need
// not share a type.
void CSAXLoadGPX::AttachExtendedData()
{
    auto attach = [this](auto& attributes) {
        for (int i = 0; i < m_extendedDataNames.GetSize(); ++i)
            attributes.SetAt(m_extendedDataNames[i], m_extendedDataValues[i]);
    };
    if (m_pGeocache)
        attach(m_pGeocache->m_attributes);
    else if (m_pWaypoint)
        attach(m_pWaypoint->m_attributes);
    else if (m_pShape)
        attach(m_pShape->m_attributes);
}

// As above, elements that close a context return at once, before any value is looked at.
void CSAXLoadGPX::EndPrivateElement()
{
    const CString& e = ElementName();
    const CString& c = m_strContext;
    const CString& t = m_strElementText;
    if (e == c && e == _T("legend")) {
        PopContext();
        // The three lists run in parallel, one index for each legend, so all three grow every
        // time, even by an empty text.
        m_pFileInfo->m_legendClasses.Add(m_strLegendClass);
        m_pFileInfo->m_legendTypes.Add(m_strLegendType);
        m_pFileInfo->m_legendNames.Add(m_strLegendName);
        // Each legend starts empty: the writer leaves empty texts out.
        m_strLegendClass.Empty();
        m_strLegendType.Empty();
        m_strLegendName.Empty();
        return;
    }
    // Nothing is stored here, because the pair was already added when its "value" ended.
    if (e == c && e == _T("Data")) {
        PopContext();
        return;
    }
    if (e == _T("override_color") && c == _T("polyline")) {
        uint32_t nColor = 0;
        // Nothing is changed when the text has no readable hexadecimal number. The cast keeps all
        // 32 bits for the signed member.
        if (m_pShape && ReadHex(t, nColor))
            m_pShape->m_nColor = static_cast<int32_t>(nColor);
        return;
    }
    if (e == c && e == _T("ExtendedData")) {
        // By now every "value" inside has ended, so the pairs are complete when they are attached.
        PopContext();
        AttachExtendedData();
        return;
    }
    if (e == _T("override_color") && c == _T("extensions-trk")) {
        uint32_t nColor = 0;
        if (m_pTrack && ReadHex(t, nColor))
            m_pTrack->m_nColor = static_cast<int32_t>(nColor);
        return;
    }
    if (e == _T("value") && c == _T("Data")) {
        // A pair needs both a name and a value, and names and values are added together so that
        // their indexes agree. The name is used up by the first non-empty value: after "a" and "b"
        // under one name only "a" is kept.
        if (!m_strExtendedDataName.IsEmpty() && !t.IsEmpty()) {
            m_extendedDataNames.Add(m_strExtendedDataName);
            m_extendedDataValues.Add(t);
            m_strExtendedDataName.Empty();
        }
    } else if (c == _T("legend")) {
        if (e == _T("class"))
            m_strLegendClass = t;
        else if (e == _T("type"))
            m_strLegendType = t;
        else if (e == _T("name"))
            m_strLegendName = t;
    } else if (c == _T("extensions-metadata")) {
        if (e == _T("base_directory"))
            m_pFileInfo->m_strBaseDirectory = t;
        else if (e == _T("base_url"))
            m_pFileInfo->m_strBaseUrl = t;
        else if (e == _T("use_doc_style")) {
            // Only "true" changes the setting; any other text leaves it as it was.
            if (t.CompareNoCase(_T("true")) == 0)
                m_pFileInfo->m_bUseDocStyle = true;
        }
    }
}
