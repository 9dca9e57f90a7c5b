#pragma once
// One NMEA 0183 sentence: its type from the table of known addresses and its fields as 8-bit
// texts. Parses a sentence out of received bytes, checking its checksum, and builds the text
// of a sentence to send.

#include "afx/afx.h"

#include <array>
#include <memory>
#include <string>

constexpr int kNMEAFieldCount = 50;
constexpr int kNMEAUnknownType = 39;
constexpr int NMEA_PMGNCMD = 15;
constexpr int NMEA_PMGNCSM = 16;
constexpr int NMEA_PMGNRTE = 17;
constexpr int NMEA_PMGNTRK = 18;
constexpr int NMEA_PMGNVER = 19;
constexpr int NMEA_PMGNWPL = 20;

// ParseSentence's results.
constexpr int NMEA_PARSED = 0;
constexpr int NMEA_INCOMPLETE = 1;
constexpr int NMEA_BAD_CHECKSUM = 2;
constexpr int NMEA_REFUSED = 3;
// An address or field longer than the bounds below: refused where it stops, told apart from
// an unknown type because it is data no unit should send.
constexpr int NMEA_TOO_LONG = 4;

// Longest address and field read; longer ones make the sentence too long.
constexpr int kNMEAMaxAddress = 1007;
constexpr int kNMEAMaxField = 3999;

class CNMEAPacket
{
public:
    explicit CNMEAPacket(int nType = kNMEAUnknownType) : m_nType(nType) {}
    virtual ~CNMEAPacket() = default;

    int GetType() const { return m_nType; }
    static const char* GetTypeName(int nType);
    int GetLastFieldIndex() const { return m_nLastField; }

    // Stores the text cut to nMaxLength bytes (-1: 80) as field nIndex; an empty text leaves
    // an empty field. False for an index outside 0 to 49.
    bool SetField(int nIndex, const char* pszText, int nMaxLength = -1);
    bool SetField(int nIndex, const CString& strText, int nMaxLength = -1);
    // The field's text; false when the index is beyond the last field or the field is empty.
    bool GetField(int nIndex, std::string& strText) const;

    // "$", the address, each field after ",", "*", the checksum in two upper-case hex digits,
    // CR LF.
    std::string BuildSentence() const;
    // The XOR of the bytes after "$" up to "*" (or the end).
    static unsigned char ComputeChecksum(const char* pszSentence);

    // Reads the first sentence of nLength bytes. Out: *ppStart at its "$" and nLength the
    // bytes used up from pBuffer's start (what came before the "$" included; unchanged for an
    // incomplete one). A sentence without checksum ends at its line feed.
    int ParseSentence(bool bLineEndOptional, const char* pBuffer, const char** ppStart, int& nLength);

private:
    int m_nType;
    int m_nLastField = -1;
    std::array<std::unique_ptr<std::string>, kNMEAFieldCount> m_fields;
};
