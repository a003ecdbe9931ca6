#pragma once

#include <QByteArray>
#include <QImage>

// A QR code of error correction level M as a black-on-white picture: `modulePixels` pixels a
// module and a quiet zone of `quietModules` modules. A null image when the data cannot be
// encoded.
class QrImage
{
public:
    static QImage make(const QByteArray& data, int modulePixels = 8, int quietModules = 4);
    // The modules of the symbol, row by row (true is dark); empty when it cannot be encoded.
    static QList<QList<bool>> modules(const QByteArray& data);
};
