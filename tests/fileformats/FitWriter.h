/*
 * Builds FIT files in memory from calls made in file order. Definition, Data, Compressed and
 * Append add bytes to one content buffer, and File wraps a copy of it in header and CRC, so one
 * writer can give several files. Data is not checked against its definition, which lets tests
 * write wrong files on purpose. Callers shape the content with Le, Be and Join.
 */
#pragma once
// A small FIT writer for tests: definitions in either byte order, normal and compressed
// data messages, and a file with its header and CRC.

#include "fileformats/FitDecoder.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fit_test {

using Bytes = std::vector<uint8_t>;

struct Field
{
    uint8_t number;
    uint8_t size;
    uint8_t baseType;
};

// Writes FIT files field by field, in either byte order.
class FitWriter
{
public:
    void Definition(uint8_t local, uint16_t global, const std::vector<Field>& fields, bool bigEndian = false,
                    const std::vector<Field>& devFields = {})
    {
        // 0x40 marks a definition and 0x20 announces developer fields; local type 1 with them
        // gives 0x61.
        m_content.push_back(static_cast<uint8_t>(0x40 | (devFields.empty() ? 0 : 0x20) | local));
        m_content.push_back(0);
        // The byte order given here covers the global number that follows and the data messages of
        // this type.
        m_content.push_back(bigEndian ? 1 : 0);
        if (bigEndian) {
            m_content.push_back(static_cast<uint8_t>(global >> 8));
            m_content.push_back(static_cast<uint8_t>(global));
        } else {
            m_content.push_back(static_cast<uint8_t>(global));
            m_content.push_back(static_cast<uint8_t>(global >> 8));
        }
        m_content.push_back(static_cast<uint8_t>(fields.size()));
        for (const Field& f : fields)
            m_content.insert(m_content.end(), {f.number, f.size, f.baseType});
        if (!devFields.empty()) {
            m_content.push_back(static_cast<uint8_t>(devFields.size()));
            // A developer field's third byte is written as 0 whatever its baseType says.
            for (const Field& f : devFields)
                m_content.insert(m_content.end(), {f.number, f.size, 0});
        }
    }
    void Data(uint8_t local, const Bytes& content)
    {
        m_content.push_back(local);
        Append(content);
    }
    void Compressed(uint8_t local, uint8_t timeOffset, const Bytes& content)
    {
        // The local type has two bits here, so it must be 0 to 3. Type 1 with offset 3 gives 0xA3.
        m_content.push_back(static_cast<uint8_t>(0x80 | (local << 5) | (timeOffset & 0x1F)));
        Append(content);
    }
    void Append(const Bytes& bytes) { m_content.insert(m_content.end(), bytes.begin(), bytes.end()); }

    Bytes File(uint8_t headerLength = 14, uint8_t protocol = 0x20, const char* tag = ".FIT") const
    {
        Bytes file = {headerLength, protocol, 0x08, 0x08};
        const uint32_t size = static_cast<uint32_t>(m_content.size());
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<uint8_t>(size >> (8 * i)));
        file.insert(file.end(), tag, tag + 4);
        // Only the 14-byte form has a header CRC, taken over the first 12 bytes.
        if (headerLength == 14) {
            const uint16_t headerCrc = FitCrcCompute(file.data(), 12);
            file.push_back(static_cast<uint8_t>(headerCrc));
            file.push_back(static_cast<uint8_t>(headerCrc >> 8));
        }
        file.insert(file.end(), m_content.begin(), m_content.end());
        // The closing CRC covers the header as well as the content, so it is computed last.
        const uint16_t crc = FitCrcCompute(file.data(), static_cast<uint32_t>(file.size()));
        file.push_back(static_cast<uint8_t>(crc));
        file.push_back(static_cast<uint8_t>(crc >> 8));
        return file;
    }

private:
    Bytes m_content;
};

// Gives the low size bytes, lowest first: Le(0x1234, 2) is 34 12 in hex.
inline Bytes Le(uint64_t value, int size)
{
    Bytes bytes;
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return bytes;
}

inline Bytes Be(uint64_t value, int size)
{
    Bytes bytes = Le(value, size);
    return Bytes(bytes.rbegin(), bytes.rend());
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace fit_test
