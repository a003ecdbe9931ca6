#pragma once

#include <QString>

// The device identifier the back office knows this register by: 64 letters and digits drawn
// from the operating system's secure random source, so that it cannot be guessed.
class DeviceId
{
public:
    static constexpr int kLength = 64;

    static QString generate();
    static bool isValid(const QString& id);
};
