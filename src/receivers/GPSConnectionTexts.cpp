// The connection instructions and receiver combo of the transfer dialogs.
#include "receivers/GPSConnectionTexts.h"

#include "afx/AfxCtrl.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/SolvantricApp.h"

namespace {

// Builds the connection text from how the receiver connects and which family it belongs to, and
// ties the combo's entries to receiver objects. FillGPSReceiverCombo stores each receiver's
// pointer as item data and adds a last entry with null data. GetSelectedGPSReceiver reads that
// pointer back, and ChooseGPSReceiverFromCombo either makes it current or, on null, opens the
// receiver settings. The combo must therefore be filled before the other two are called. It only
// borrows the pointers, so refill it when a listed receiver is destroyed.
constexpr TCHAR kSetUpEntry[] = u"[Add GPS/Edit GPS Settings...]";

// Starts in lower case because callers append it after a comma; texts where the click opens a
// sentence spell it out themselves.
CString ClickOK(bool bSend, bool bPhone)
{
    if (bSend)
        return bPhone ? u"click OK above to send data to your phone." : u"click OK above to send data to your GPS.";
    return bPhone ? u"click OK above to receive data from your phone."
                  : u"click OK above to receive data from your GPS.";
}

CString MTPText(bool bGarmin, bool bSend)
{
    CString strText = u"Connect your GPS to your computer with a USB data cable (not a phone charging cable).\r\n\r\n";
    if (bGarmin)
        strText += u"Your GPS should turn on. The screen should show the Garmin logo and a YELLOW icon of a GPS "
                   u"connected to a computer.\r\n\r\n"
                   u"Wait 15 seconds or so, until Windows recognizes your GPS. It should appear as a portable "
                   u"device.\r\n\r\n";
    return strText + u"Once your GPS appears as a device in Windows, " + ClickOK(bSend, false);
}

// The steps run in opposite orders: sending saves to the card before the unit imports, receiving
// has the unit export before the card is read here. With bUSR the file is called USR but the
// unit's own item "User Data", hence two separate choices.
CString CardText(bool bUSR, bool bSend)
{
    const CString strKind = bUSR ? u"USR" : u"GPX";
    if (bSend)
        return u"Place the data card from your GPS in a card reader attached to your computer.\r\n\r\n"
               u"Click OK above, and save a " +
               strKind + u" file on the data card.\r\n\r\nOn your GPS, import the " +
               (bUSR ? CString(u"User Data") : CString(u"GPX")) +
               u" file from the data card.\r\n(See your GPS manual for the exact steps to do this).";
    return u"On your GPS, export your waypoints, routes, and tracks to a " +
           (bUSR ? CString(u"User Data") : CString(u"GPX")) +
           u" file on a data card.\r\n(See your GPS manual for the exact steps to do this).\r\n\r\n"
           u"Place the data card in a card reader attached to your computer.\r\n\r\n"
           u"Click OK above, and then select the " +
           strKind + u" file to read.";
}

} // namespace

// The order of the tests decides the text: USB, watch, MTP, serial, then file. A watch that also
// connects via MTP thus gets the cradle text. bBlocksOK is cleared first, so the caller's old
// value never survives, and is set only where the transfer cannot go ahead.
CString GetGPSConnectionInstructions(const CGPSReceiver& receiver, bool bSend, bool& bBlocksOK)
{
    bBlocksOK = false;
    if (receiver.ConnectsViaUSB())
        return u"Connect your GPS to your computer with the Garmin USB data cable (not a phone charging cable) and "
               u"turn it on.\r\n\r\n"
               u"On the GPS, press Menu > Setup > Interface.\r\n"
               u"Set the Serial Data Format to GARMIN.\r\n"
               u"The USB status should now say \"Connected.\"\r\n\r\n"
               u"Click OK above to " +
               CString(bSend ? u"send data to your GPS." : u"receive data from your GPS.");
    if (receiver.IsWatch()) {
        // Only sending is refused; receiving from the same watch falls through to the cradle text
        // and leaves OK usable.
        if (bSend && !receiver.HasCapability(GPS_CAN_SEND_TRACKS)) {
            // Sending anyway is what the text warns against.
            bBlocksOK = true;
            return u"Garmin watches cannot reliably receive waypoints or track data sent from a computer.\r\n\r\n"
                   u"To avoid loss of data, this software will not attempt to send data to your watch.";
        }
        return u"Place your watch in the charging cradle, and attach it to your computer's USB port.\r\n\r\n"
               u"If prompted to enter Mass Storage Mode by the watch, click Yes.\r\n\r\n"
               u"Wait 15 seconds or so, until Windows recognizes your watch. It should appear as a portable device "
               u"or a removable drive.\r\n\r\n"
               u"Once your watch appears as a device in Windows, " +
               ClickOK(bSend, false);
    }
    if (receiver.ConnectsViaMTP()) {
        const uint32_t nFamily = receiver.GetModelFamily();
        if (nFamily == GPS_FAMILY_ANDROID || nFamily == GPS_FAMILY_APPLE)
            return u"Connect your phone to your computer with a USB data cable (not a phone charging cable).\r\n\r\n"
                   u"Once your phone appears as a device in Windows, " +
                   ClickOK(bSend, true);
        return MTPText(receiver.IsGarmin(), bSend);
    }
    // What is left without a file connection is treated as serial. Port 3 at 9600 baud gives
    // "Connect on COM3 at 9600 baud."; a port of 0 or less blocks OK.
    if (!receiver.ConnectsViaFile()) {
        const int nPort = receiver.GetCOMPort();
        if (nPort > 0) {
            CString strText;
            strText.Format(u"Connect on COM%d at %d baud.", nPort, receiver.GetBaudRate());
            return strText;
        }
        bBlocksOK = true;
        return u"Error: no serial port selected.";
    }
    if (receiver.IsGarmin()) {
        // The data card wins over MTP when a unit has both capabilities.
        if (receiver.HasCapability(GPS_GPX_ON_DATA_CARD))
            return CardText(false, bSend);
        if (receiver.HasCapability(GPS_CONNECTS_MTP))
            return MTPText(true, bSend);
        // The CString wrapper is needed because two plain literals cannot be joined with +. The
        // two prompts need opposite answers, NO for BaseStation and YES for Mass Storage.
        return CString(u"Connect your GPS to your computer with a USB data cable (not a phone charging "
                       u"cable).\r\n\r\n") +
               (receiver.HasCapability(GPS_ASKS_BASESTATION_MODE)
                    ? u"If your GPS asks if you want to Enter BaseStation Mode, tap NO.\r\n\r\n"
                    : u"If your GPS asks if you want to Enter Mass Storage Mode, tap YES.\r\n\r\n") +
               u"The screen should show the Garmin logo and a WHITE icon of a GPS connected to a computer.\r\n\r\n"
               u"Wait 15 seconds or so, until Windows recognizes your GPS. It should appear as a removable "
               u"drive.\r\n\r\n"
               u"Once your GPS appears as a device in Windows, " +
               ClickOK(bSend, false);
    }
    return CardText(receiver.IsUSRFamily(), bSend);
}

void FillGPSReceiverCombo(CComboBox& combo)
{
    CGPSReceiver* pCurrent = GetCurrentGPSReceiver();
    combo.ResetContent();
    if (g_pApp) {
        CGPSReceiverList& receivers = g_pApp->GetGPSReceiverList();
        for (POSITION pos = receivers.GetHeadPosition(); pos;) {
            CGPSReceiver* pReceiver = receivers.GetNext(pos);
            // The returned index is used because a sorted combo may insert the name anywhere, not
            // just at the end.
            const int nIndex = combo.AddString(pReceiver->GetDisplayName());
            combo.SetItemDataPtr(nIndex, pReceiver);
        }
    }
    // Null data is what marks this entry; its text is never compared.
    combo.SetItemDataPtr(combo.AddString(kSetUpEntry), nullptr);
    combo.SetCurSel(-1);
    // Runs after all insertions, when the indexes are final. Without the pCurrent test, a missing
    // current receiver would match the null data of the set-up entry and select it. A current
    // receiver not in the list leaves nothing selected.
    for (int i = 0; i < combo.GetCount(); ++i)
        if (pCurrent && combo.GetItemDataPtr(i) == pCurrent)
            combo.SetCurSel(i);
}

// Null means either no selection or the set-up entry; callers cannot tell them apart.
CGPSReceiver* GetSelectedGPSReceiver(CComboBox& combo, LPCSTR pszSourceFile)
{
    const int nSelected = combo.GetCurSel();
    if (nSelected < 0)
        return nullptr;
    void* pData = combo.GetItemDataPtr(nSelected);
    if (pData == reinterpret_cast<void*>(static_cast<intptr_t>(CB_ERR)))
        ReportPointerAssertion(pData, nullptr, pszSourceFile, __LINE__);
    return static_cast<CGPSReceiver*>(pData);
}

// Returns false only when the current receiver was picked again. True after the settings were
// opened does not say that the receiver changed there.
bool ChooseGPSReceiverFromCombo(CComboBox& combo, LPCSTR pszSourceFile)
{
    CGPSReceiver* pChosen = GetSelectedGPSReceiver(combo, pszSourceFile);
    if (!pChosen) {
        if (g_pApp)
            g_pApp->OnAppPrefsSelectGPSReceiver();
        return true;
    }
    if (pChosen == GetCurrentGPSReceiver())
        return false;
    if (g_pApp)
        g_pApp->SetGPSReceiver(pChosen);
    return true;
}
