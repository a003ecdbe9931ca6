#pragma once

#include "peripherals/Printing/Printing.h"

#include <memory>

class PaymentBankart;

// Print jobs on the card terminal's own printer, through one terminal client reused by every
// job.
class EcrDelivery
{
public:
    static void send(const QString& text, const QString& encoding, const Printing::Outcome& done);

private:
    static inline std::shared_ptr<PaymentBankart> s_client;
};
