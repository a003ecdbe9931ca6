#pragma once

#include "peripherals/Printing/Printing.h"

// One job to the network printer: a fresh TCP connection, every byte written, then closed.
class LanDelivery
{
public:
    static void send(const QByteArray& bytes, const Printing::Outcome& done);
};
