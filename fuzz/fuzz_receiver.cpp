// What a receiver sends: an NMEA position as its four fields and a time of day and date
// (the input's comma-separated fields), a Lowrance position from its first eight bytes, and
// colour names and codes.

#include "FuzzSupport.h"

#include "geodesy/ReceiverEncodings.h"
#include "geodesy/TimeUtils.h"
#include "win/WinCrt.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t comma = input.find(',', start);
        fields.push_back(input.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    fields.resize(std::max<size_t>(fields.size(), 6));
    FuzzRead([&] {
        double dLatitude = 0, dLongitude = 0;
        ParseNMEALatLon(fields[0].c_str(), fields[1].c_str(), fields[2].c_str(), fields[3].c_str(), dLatitude,
                        dLongitude);
    });
    FuzzRead([&] {
        const CString strTime = AfxUtf8ToString(fields[4]), strDate = AfxUtf8ToString(fields[5]);
        ParseNMEADateTime(_wtof(strTime), _wtoi(strDate));
    });
    if (size >= 8) {
        FuzzRead([&] {
            int32_t nNorthing = 0, nEasting = 0;
            std::memcpy(&nNorthing, data, 4);
            std::memcpy(&nEasting, data + 4, 4);
            double dLatitude = 0, dLongitude = 0;
            LowranceMercatorToLatLon(nNorthing, nEasting, dLatitude, dLongitude);
        });
    }
    FuzzRead([&] { GarminColorNameToARGB(AfxUtf8ToString(fields[0])); });
    if (size > 0) {
        FuzzRead([&] { GarminColorIndexToARGB(static_cast<signed char>(data[0])); });
        FuzzRead([&] { LowranceColorIndexToARGB(static_cast<signed char>(data[0])); });
    }
    return 0;
}
