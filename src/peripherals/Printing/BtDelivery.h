#pragma once

#include "peripherals/Printing/Printing.h"

#include <optional>

// Jobs to the Bluetooth printer over one serial-port link that stays open from job to job.
class BtDelivery
{
public:
    static void send(QByteArray bytes, const Printing::Outcome& done);
    // _btPrinterDisconnect: drops the link; "disconnectComplete" or "connectError".
    static void disconnect();
    static bool linkReady() { return s_ready; }

private:
    static void connectLink(const std::function<void(bool ok)>& then);
    static void write(const QByteArray& bytes, const Printing::Outcome& done);
    static void watchDisconnect();

    static inline bool s_ready = false;
    static inline std::optional<QPair<QString, QString>> s_device;
};
