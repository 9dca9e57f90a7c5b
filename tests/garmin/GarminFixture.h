#pragma once
// A Garmin driver on a serial line or USB for the tests: the receiver row of a Garmin model
// with its connection chosen, the open redirected to a pseudo-terminal, and a clock that moves
// two seconds at every look so that waits end after a few silent reads.

#include "GarminSim.h"
#include "common/DatumFixtures.h"
#include "common/ObjectDoubles.h"
#include "common/TestSupport.h"
#include "garminusb/GarminUsb.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/Garmin.h"
#include "serial/SerialPort.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline std::vector<BYTE> Hex(const std::string& strHex)
{
    std::vector<BYTE> out;
    for (size_t i = 0; i + 1 < strHex.size();) {
        if (strHex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<BYTE>(std::stoi(strHex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline std::string HexOf(const std::vector<BYTE>& bytes)
{
    std::string out;
    for (BYTE b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", out.empty() ? "" : " ", b);
        out += hex;
    }
    return out;
}

class GarminFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AfxTestEnsureDatumTable();
        m_previousClock = CGarmin::SetClock([this] { return m_now += 2; });
        m_previousRedirect = GetSerialOpenRedirect();
    }
    void TearDown() override
    {
        garmin.reset();
        receiver.reset();
        CGarmin::SetClock(m_previousClock);
        SetSerialOpenRedirect(m_previousRedirect);
        SetGarminUsbFactory(nullptr);
    }
    // A Garmin model (by default one that can use USB), set to the serial line or to USB.
    CGarmin& MakeDriver(bool bUsb, LPCTSTR lpszModel = _T("Garmin GPSMAP 60CSx"))
    {
        receiver = std::make_unique<CGPSReceiver>(GPSModelTable::FindModelByName(lpszModel));
        receiver->SetUseFile(false);
        receiver->SetUseMTP(false);
        receiver->SetUseUSB(bUsb);
        garmin = std::make_unique<CGarmin>(receiver.get());
        return *garmin;
    }
    CGarmin& OnSerial(const std::string& strPath)
    {
        SetSerialOpenRedirect(AfxUtf8ToString(strPath));
        return MakeDriver(false);
    }

    std::unique_ptr<CGPSReceiver> receiver;
    std::unique_ptr<CGarmin> garmin;

private:
    CGarmin::Clock m_previousClock;
    CString m_previousRedirect;
    time_t m_now = 1000;
};
