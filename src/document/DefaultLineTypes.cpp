// The route and track types of the first run. One style object is changed step by step and
// stored after each step, so a type keeps whatever its own step leaves alone from the steps
// before it, the pattern presets' colours, widths and casing included.
#include "document/DefaultTypes.h"

#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"
#include "styles/RouteStyle.h"

#include <memory>

namespace {

// Builds the starting track and route types by replaying tables of style changes. Each row holds a
// name and up to four steps, and each step pairs one of these values with a number for the
// matching setter. StoreLineTypes names the style, runs the row's steps through ApplyStep, saves
// the result and goes on to the next row with the same object, so the order of rows and steps is
// part of the data. Tracks and routes each begin with a fresh style.
enum class StyleCall
{
    // Must stay zero: a row with fewer than four steps has the rest of its array zero-initialised,
    // and those entries have to do nothing.
    None,
    Pattern,
    ShownWidth,
    Color,
    FillPattern,
    FillOpacity,
    FillColor
};

// One number serves every setter, so its meaning depends on the call: a pattern index, a width, an
// opacity or a colour.
struct StyleStep
{
    StyleCall call;
    uint32_t nValue;
};

struct LineTypeStep
{
    LPCTSTR pszName;
    StyleStep steps[4];
};

// Pattern comes first in each row because a preset brings its own colours and widths, which the
// later steps then override. "Hiking Trail" and "Bike Trail" share pattern 27 and width 10 and
// differ only in the colour set between them. A row moved below "Lake" would start from that row's
// fill settings.
constexpr LineTypeStep kTrackTypeSteps[] = {
    {_T("Highway"), {{StyleCall::Pattern, 16}, {StyleCall::ShownWidth, 20}}},
    {_T("Road"), {{StyleCall::Pattern, 18}, {StyleCall::ShownWidth, 20}}},
    {_T("Dirt Road"), {{StyleCall::Pattern, 20}, {StyleCall::ShownWidth, 10}}},
    {_T("Hiking Trail"), {{StyleCall::Pattern, 27}, {StyleCall::Color, 0xFFFF0000}, {StyleCall::ShownWidth, 10}}},
    {_T("Dotted Line"), {{StyleCall::Pattern, 1}, {StyleCall::Color, 0xFFFF00FF}, {StyleCall::ShownWidth, 20}}},
    {_T("Bike Trail"), {{StyleCall::Pattern, 27}, {StyleCall::Color, 0xFF0000FF}, {StyleCall::ShownWidth, 10}}},
    {_T("Track"), {{StyleCall::Pattern, 0}, {StyleCall::Color, 0xFFFF0000}, {StyleCall::ShownWidth, 20}}},
    {_T("GPS Tracklog"), {{StyleCall::Pattern, 0}, {StyleCall::Color, 0xFFFF6820}, {StyleCall::ShownWidth, 20}}},
    {_T("Lake"),
     {{StyleCall::Pattern, 15},
      {StyleCall::FillPattern, 1},
      {StyleCall::FillOpacity, 127},
      {StyleCall::FillColor, 0xFFA7E2E2}}},
    {_T("Field"),
     {{StyleCall::Pattern, 23},
      {StyleCall::FillPattern, 1},
      {StyleCall::FillOpacity, 127},
      {StyleCall::FillColor, 0xFFCFA48E}}},
    {_T("Park"),
     {{StyleCall::Pattern, 12},
      {StyleCall::FillPattern, 1},
      {StyleCall::FillOpacity, 127},
      {StyleCall::FillColor, 0xFFC9EA9D}}},
    {_T("Border"),
     {{StyleCall::Pattern, 6},
      {StyleCall::FillPattern, 1},
      {StyleCall::FillOpacity, 127},
      {StyleCall::FillColor, 0xFFC9EA9D}}},
};

// "Field" repeats the four values of the track type of that name, since nothing carries over from
// the track style.
constexpr LineTypeStep kRouteTypeSteps[] = {
    {_T("Route"), {{StyleCall::Pattern, 0}, {StyleCall::Color, 0xFF0000FF}, {StyleCall::ShownWidth, 30}}},
    {_T("Field"),
     {{StyleCall::Pattern, 23},
      {StyleCall::FillColor, 0xFFCFA48E},
      {StyleCall::FillPattern, 1},
      {StyleCall::FillOpacity, 127}}},
};

void ApplyStep(CRouteStyle& style, const StyleStep& step)
{
    switch (step.call) {
    case StyleCall::None:
        break;
    case StyleCall::Pattern:
        style.SetPattern(static_cast<int>(step.nValue));
        break;
    case StyleCall::ShownWidth:
        style.SetWidthFromDisplay(step.nValue);
        break;
    case StyleCall::Color:
        style.SetColor(step.nValue);
        break;
    case StyleCall::FillPattern:
        style.SetFillPattern(static_cast<int>(step.nValue));
        break;
    case StyleCall::FillOpacity:
        // Narrowed to eight bits, so a table value above 255 would wrap; 127 is about half.
        style.SetFillOpacity(static_cast<uint8_t>(step.nValue));
        break;
    case StyleCall::FillColor:
        style.SetFillColor(step.nValue);
        break;
    }
}

template <size_t N, class TSave>
void StoreLineTypes(CRouteStyle& style, const LineTypeStep (&types)[N], TSave save)
{
    for (const LineTypeStep& type : types) {
        style.SetName(type.pszName);
        for (const StyleStep& step : type.steps)
            ApplyStep(style, step);
        // The same object is changed again for the next row, so the callback must store the
        // values, not keep the pointer.
        save(&style);
    }
}

} // namespace

void CreateDefaultLineTypes()
{
    CSolvantricApp* pApp = g_pApp;
    if (!pApp && ReportPointerAssertion(pApp, nullptr, __FILE__, __LINE__))
        return;
    pApp->GetTrackTypes();
    auto pTrackStyle = std::make_unique<CTrackStyle>();
    StoreLineTypes(*pTrackStyle, kTrackTypeSteps, [pApp](const CRouteStyle* pStyle) { pApp->SaveTrackType(pStyle); });
    pTrackStyle.reset();

    pApp->GetRouteTypes();
    // A new style keeps the fill of the last track row, "Border", out of "Route", which sets no
    // fill itself.
    auto pRouteStyle = std::make_unique<CRouteStyle>();
    StoreLineTypes(*pRouteStyle, kRouteTypeSteps, [pApp](const CRouteStyle* pStyle) { pApp->SaveRouteType(pStyle); });
}
