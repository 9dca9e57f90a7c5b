// The texts of values that files and users give: times in their XML, EXIF and free forms,
// distances, elevations, depths and temperatures, plain and strict numbers, geocache codes,
// geocache log texts and the HTML an earlier save wrote in their place.
// Each line of the input is one text.

#include "FuzzSupport.h"

#include "geodesy/GeocacheCodes.h"
#include "geodesy/GeocacheTexts.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int nUnit = size > 0 ? data[0] % 4 - 1 : -1;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        const CString strText = AfxUtf8ToString(line);
        FuzzRead([&] { ParseXMLDateTime(strText); });
        FuzzRead([&] { ParseDateTimeText(strText); });
        FuzzRead([&] {
            std::vector<char> buffer(line.begin(), line.end());
            buffer.push_back('\0');
            ParseEXIFDateTime(buffer.data());
        });
        FuzzRead([&] { ParseDistanceText(strText, nUnit); });
        FuzzRead([&] { ParseElevationText(strText, nUnit); });
        FuzzRead([&] { ParseDepthText(strText, nUnit); });
        FuzzRead([&] { ParseTemperatureText(strText, nUnit); });
        FuzzRead([&] {
            CString strNumber = strText;
            ParseLocaleDouble(strNumber);
        });
        FuzzRead([&] {
            double dValue = 0;
            ParseDoubleStrict(strText, &dValue);
        });
        FuzzRead([&] { GeocacheCodeToId(strText); });
        FuzzRead([&] {
            CString strLogText;
            LogTextFromSavedHTML(strText, strLogText);
            LogTextFromSavedHTML(LogTextToHTML(strText), strLogText);
        });
    }
    return 0;
}
