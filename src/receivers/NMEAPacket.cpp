// NMEA sentences: the type table, building and parsing.
#include "receivers/NMEAPacket.h"

#include "afx/AfxConv.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns received bytes into one typed sentence with up to 50 fields, and turns such a sentence
// back into text to send. Both directions share the type number, an index into this table, and the
// field array with its last used index. Parsing seeks a "$", collects the address and the fields,
// checks the checksum over the raw bytes and tells the caller through nLength how much of the
// buffer is used up. The packet is overwritten on the way, so its content counts only when the
// result is NMEA_PARSED.
constexpr const char* kTypeNames[] = {
    "APA",     "APB",     "BWC",     "GGA",     "GLL",       "GSA",     "GSV",     "RMB",     "RMC",     "VTG",
    "XTE",     "RTE",     "WPL",     "BOD",     "LAST_NMEA", "PMGNCMD", "PMGNCSM", "PMGNRTE", "PMGNTRK", "PMGNVER",
    "PMGNWPL", "PMGNACC", "PMGNALM", "PMGNPLN", "PMGNLST",   "PMGNMPH", "PMGNMPU", "PMGNPIH", "PMGNPIU", "PMGNEML",
    "PMGNADD", "PMGNGEO", "PSILSID", "PSILDID", "PSILNPP",   "PSILTEV", "PSILNPA", "PRAVE",   "YXXDR",   "UNKNOWN",
};
// An entry's place in the table is its type number, so "PMGNCMD" has to stay at 15 to match
// NMEA_PMGNCMD. This line catches a wrong count, not a wrong order.
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == kNMEAUnknownType + 1);

// Entries below this index are matched from the third character on, whatever the first two are;
// from here on the whole address has to match.
constexpr int kFirstWholeAddress = 15;

int TypeOfAddress(const std::string& strAddress)
{
    for (int i = 0; i <= kNMEAUnknownType; ++i) {
        if (i < kFirstWholeAddress) {
            // compare throws when its start lies beyond the string's end, hence the size test.
            // "GPRMC" and "GNRMC" both leave "RMC" and give type 8.
            if (strAddress.size() >= 2 && strAddress.compare(2, std::string::npos, kTypeNames[i]) == 0)
                return i;
        } else if (strAddress == kTypeNames[i]) {
            return i;
        }
    }
    return kNMEAUnknownType;
}

} // namespace

const char* CNMEAPacket::GetTypeName(int nType)
{
    return nType >= 0 && nType <= kNMEAUnknownType ? kTypeNames[nType] : kTypeNames[kNMEAUnknownType];
}

bool CNMEAPacket::SetField(int nIndex, const char* pszText, int nMaxLength)
{
    if (nIndex < 0 || nIndex >= kNMEAFieldCount)
        return false;
    const size_t nLimit = static_cast<size_t>(nMaxLength < 0 ? 80 : nMaxLength);
    const std::string strText = pszText ? std::string(pszText).substr(0, nLimit) : std::string();
    if (strText.empty())
        m_fields[nIndex].reset();
    else
        m_fields[nIndex] = std::make_unique<std::string>(strText);
    // An empty field moves the last index too: SetField(3, "") on a new packet makes BuildSentence
    // write four commas.
    if (nIndex > m_nLastField)
        m_nLastField = nIndex;
    return true;
}

bool CNMEAPacket::SetField(int nIndex, const CString& strText, int nMaxLength)
{
    return SetField(nIndex, AfxStringToAnsi(strText).c_str(), nMaxLength);
}

bool CNMEAPacket::GetField(int nIndex, std::string& strText) const
{
    strText.clear();
    if (nIndex < 0 || nIndex > m_nLastField || !m_fields[nIndex])
        return false;
    strText = *m_fields[nIndex];
    return true;
}

std::string CNMEAPacket::BuildSentence() const
{
    std::string strSentence = "$";
    // Types 0 to 13 are kept without their first two letters, so they go out with "GP" whatever
    // letters a parsed sentence had.
    if (m_nType < 14)
        strSentence += "GP";
    strSentence += GetTypeName(m_nType);
    for (int i = 0; i <= m_nLastField; ++i) {
        strSentence += ',';
        if (m_fields[i])
            strSentence += *m_fields[i];
    }
    strSentence += '*';
    char checksum[8];
    std::snprintf(checksum, sizeof checksum, "%02X\r\n", ComputeChecksum(strSentence.c_str()));
    return strSentence + checksum;
}

unsigned char CNMEAPacket::ComputeChecksum(const char* pszSentence)
{
    unsigned char nSum = 0;
    const char* p = pszSentence;
    if (*p == '$')
        ++p;
    for (; *p && *p != '*'; ++p)
        nSum ^= static_cast<unsigned char>(*p);
    return nSum;
}

int CNMEAPacket::ParseSentence(bool bLineEndOptional, const char* pBuffer, const char** ppStart, int& nLength)
{
    const int nAvailable = nLength;
    int i = 0;
    while (i < nAvailable && pBuffer[i] != '$')
        ++i;
    if (i >= nAvailable)
        return NMEA_INCOMPLETE;
    const int nStart = i;
    if (ppStart)
        *ppStart = pBuffer + nStart;
    ++i;
    std::string strAddress;
    // A sentence without fields ("$GPRMC*hh", as built) ends its address at the "*".
    while (i < nAvailable && pBuffer[i] != ',' && pBuffer[i] != '\n' && pBuffer[i] != '*') {
        // A run of bytes without an end is no address of a sentence: refused where it stops.
        if (static_cast<int>(strAddress.size()) >= kNMEAMaxAddress) {
            nLength = i;
            return NMEA_TOO_LONG;
        }
        strAddress += pBuffer[i++];
    }
    if (i >= nAvailable)
        return NMEA_INCOMPLETE;
    if (pBuffer[i] == '\n') {
        // Only this line goes; what follows may be the next sentence.
        nLength = i + 1;
        return NMEA_REFUSED;
    }
    m_nType = TypeOfAddress(strAddress);
    m_nLastField = -1;
    for (auto& field : m_fields)
        field.reset();
    int nField = 0;
    while (pBuffer[i] == ',') {
        ++i;
        std::string strField;
        while (i < nAvailable && pBuffer[i] != '*' && pBuffer[i] != ',' && pBuffer[i] != '\n') {
            if (static_cast<int>(strField.size()) >= kNMEAMaxField) {
                nLength = i;
                return NMEA_TOO_LONG;
            }
            strField += pBuffer[i++];
        }
        if (i >= nAvailable)
            return NMEA_INCOMPLETE;
        // Fields past the fiftieth are read over but not stored. The checksum still covers them,
        // because it is taken from the buffer.
        if (nField < kNMEAFieldCount)
            SetField(nField, strField.c_str(), kNMEAMaxField);
        ++nField;
    }
    // Without a checksum there is nothing to refuse it by: the caller tells the types apart.
    if (pBuffer[i] == '\n') {
        nLength = i + 1;
        return NMEA_PARSED;
    }
    // pBuffer[i] is '*'. A line feed or the next sentence's "$" ends the sentence where it
    // stands: the checksum before it is cut short, and the bytes after it are not this one's.
    for (int k = i + 1; k <= i + 2 && k < nAvailable; ++k) {
        if (pBuffer[k] == '\n' || pBuffer[k] == '$') {
            nLength = pBuffer[k] == '\n' ? k + 1 : k;
            return NMEA_BAD_CHECKSUM;
        }
    }
    if (i + 2 >= nAvailable)
        return NMEA_INCOMPLETE;
    const char received[2] = {pBuffer[i + 1], pBuffer[i + 2]};
    int nUsed = i + 3;
    // In "$GPRMC*4B\r\n" the "*" stands at 6, so 11 bytes are used up. With an optional line end
    // only 9 are, and the next search for "$" passes over the rest. A "$" in the place of CR or LF
    // belongs to the next sentence and stays in the buffer.
    if (!bLineEndOptional) {
        // CR LF, or a line feed alone.
        if (i + 3 >= nAvailable)
            return NMEA_INCOMPLETE;
        if (pBuffer[i + 3] == '\n')
            nUsed = i + 4;
        else if (pBuffer[i + 3] != '$') {
            if (i + 4 >= nAvailable)
                return NMEA_INCOMPLETE;
            nUsed = pBuffer[i + 4] == '$' ? i + 4 : i + 5;
        }
    }
    // For "GPRMC" the bytes 47, 50, 52, 4D and 43 hex give 4B. The digits are compared as text, so
    // hex letters match in upper case only, as BuildSentence writes them.
    unsigned char nSum = 0;
    for (int k = nStart + 1; k < i; ++k)
        nSum ^= static_cast<unsigned char>(pBuffer[k]);
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", nSum);
    nLength = nUsed;
    if (received[0] != expected[0] || received[1] != expected[1])
        return NMEA_BAD_CHECKSUM;
    return m_nType == kNMEAUnknownType ? NMEA_REFUSED : NMEA_PARSED;
}
