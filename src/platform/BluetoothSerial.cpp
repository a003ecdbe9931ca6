/*
 * Keeps the pointer that decides which facility callers get, and builds the RFCOMM one only when
 * none is installed.
 */
#include "platform/BluetoothSerial.h"

#include "platform/RfcommBluetoothSerial.h"

namespace {
BluetoothSerial* s_installed = nullptr;
}

BluetoothSerial& BluetoothSerial::instance()
{
    if (s_installed)
        return *s_installed;
    static RfcommBluetoothSerial system;
    return system;
}

void BluetoothSerial::setInstance(BluetoothSerial* facility)
{
    s_installed = facility;
}
