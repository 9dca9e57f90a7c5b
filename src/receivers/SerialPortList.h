#pragma once
// The computer's serial ports as COM numbers. A device keeps its number across replugging: the
// common settings' section "Serial Ports" maps "COM n" to a device path (a USB device by its
// /dev/serial/by-id link, ttyS<k> as COM k+1, a new device the lowest free number). Paths
// listed in "Serial Ports"\"Virtual" (pseudo-terminals, remote serial) follow as "Virtual
// Port". Nothing is opened to find them: an open resets many boards.

#include "afx/afx.h"

// Where the system describes its ports; tests lay out trees of their own.
struct SerialPortRoots
{
    CString strClassTty = u"/sys/class/tty";
    CString strById = u"/dev/serial/by-id";
    CString strDevices = u"/dev";
};

constexpr int kHighestSerialPort = 255;

// The ports, element i of one array belonging to element i of the other; the names are the
// USB devices' maker and product, empty when unknown. Always true.
bool EnumerateSerialPorts(CUIntArray& ports, CStringArray& names);
bool EnumerateSerialPorts(CUIntArray& ports, CStringArray& names, const SerialPortRoots& roots);
// The roots the first form reads; returns the previous ones (tests lay out their own tree).
SerialPortRoots SetSerialPortRoots(const SerialPortRoots& roots);

// The device that COM n stands for: its stored path, else /dev/ttyS<n-1>; empty below 1.
CString GetSerialPortPath(int nPort);
// The number the device path has or now gets; 0 when every number is taken.
int AssignSerialPortNumber(const CString& strPath);

// True when the text is not empty and every character is a decimal digit.
bool IsNumericText(const CString& strText);
