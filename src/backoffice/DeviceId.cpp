/*
 * Draws an identifier from a fixed alphabet, and checks one by its length alone.
 */
#include "backoffice/DeviceId.h"

#include <QRandomGenerator>

namespace {
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Minus the closing zero byte: 62 characters, so bounded() picks 0 to 61.
constexpr int kAlphabetSize = sizeof(kAlphabet) - 1;
} // namespace

QString DeviceId::generate()
{
    QString id;
    id.reserve(kLength);
    QRandomGenerator* rng = QRandomGenerator::system();
    for (int i = 0; i < kLength; ++i) {
        id.append(QLatin1Char(kAlphabet[rng->bounded(kAlphabetSize)]));
    }
    return id;
}

bool DeviceId::isValid(const QString& id)
{
    return id.size() == kLength;
}
