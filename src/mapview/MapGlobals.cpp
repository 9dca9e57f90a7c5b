// The drawing objects that every map view and label shares for the life of the process.
#include "mapview/MapGlobals.h"

#include "shell/SolvantricApp.h"

#include <mutex>

const Gdiplus::StringFormat* g_pTypographicFormat = nullptr;
const Gdiplus::FontFamily* g_pLabelFontFamily = nullptr;

void CreateMapGlobals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pTypographicFormat = Gdiplus::StringFormat::GenericTypographic();
        const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString();
        auto* pFamily = new Gdiplus::FontFamily(strFace.GetString());
        if (!pFamily->IsAvailable()) {
            delete pFamily;
            pFamily = Gdiplus::FontFamily::GenericSansSerif()->Clone();
        }
        g_pLabelFontFamily = pFamily;
    });
}
