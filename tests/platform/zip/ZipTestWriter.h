#pragma once
// A small ZIP writer for the tests: stored entries, or "deflated" ones made of uncompressed
// deflate blocks, with the name, type bits, encryption flag and declared size a test needs,
// including the ones no honest archiver would write.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ZipTestEntry
{
    ZipTestEntry(std::string name_, std::string data_ = "", uint32_t mode_ = 0100644, uint8_t opsys_ = 3,
                 uint16_t method_ = 0, bool encrypted_ = false)
        : name(std::move(name_)), data(std::move(data_)), mode(mode_), opsys(opsys_), method(method_),
          encrypted(encrypted_)
    {}

    std::string name;
    std::string data;
    uint32_t mode = 0100644;              // the Unix type and permission bits of the external attributes
    uint8_t opsys = 3;                    // 3 Unix, 0 MS-DOS
    uint16_t method = 0;                  // 0 stored, 8 deflated
    bool encrypted = false;               // only the flag: no reader may get as far as the data
    std::optional<uint32_t> declaredSize; // an uncompressed size other than the real one
};

inline uint32_t ZipTestCrc32(const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace zip_test_detail {
inline void Put16(std::string& out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
inline std::string DeflateStored(const std::string& data)
{
    std::string out;
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(65535, data.size() - at);
        const bool last = at + length == data.size();
        out += static_cast<char>(last ? 1 : 0);
        Put16(out, static_cast<uint32_t>(length));
        Put16(out, static_cast<uint32_t>(~length & 0xFFFF));
        out.append(data, at, length);
        at += length;
    } while (at < data.size());
    return out;
}
} // namespace zip_test_detail

inline std::string ZipTestArchive(const std::vector<ZipTestEntry>& entries)
{
    using namespace zip_test_detail;
    std::string body;
    std::string directory;
    for (const ZipTestEntry& entry : entries) {
        const std::string stored = entry.method == 8 ? DeflateStored(entry.data) : entry.data;
        const uint32_t crc = ZipTestCrc32(entry.data);
        const uint32_t size = entry.declaredSize.value_or(static_cast<uint32_t>(entry.data.size()));
        const uint32_t flags = (entry.encrypted ? 1u : 0u) | 0x800u; // names in UTF-8
        const uint32_t offset = static_cast<uint32_t>(body.size());

        Put32(body, 0x04034b50);
        Put16(body, 20);
        Put16(body, flags);
        Put16(body, entry.method);
        Put32(body, 0); // DOS time and date
        Put32(body, crc);
        Put32(body, static_cast<uint32_t>(stored.size()));
        Put32(body, size);
        Put16(body, static_cast<uint32_t>(entry.name.size()));
        Put16(body, 0);
        body += entry.name;
        body += stored;

        Put32(directory, 0x02014b50);
        Put16(directory, (static_cast<uint32_t>(entry.opsys) << 8) | 20);
        Put16(directory, 20);
        Put16(directory, flags);
        Put16(directory, entry.method);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(stored.size()));
        Put32(directory, size);
        Put16(directory, static_cast<uint32_t>(entry.name.size()));
        Put16(directory, 0); // extra
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, entry.opsys == 3 ? entry.mode << 16 : 0);
        Put32(directory, offset);
        directory += entry.name;
    }
    std::string archive = body + directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, static_cast<uint32_t>(body.size()));
    Put16(archive, 0);
    return archive;
}
