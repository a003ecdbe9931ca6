/*
 * Encodes bytes with libqrencode into a square grid of modules, then paints the dark ones as
 * filled squares on a white picture. Empty data or a failed encoding gives an empty grid, and that
 * a null image.
 */
#include "platform/QrImage.h"

#include <QPainter>

#include <qrencode.h>

QList<QList<bool>> QrImage::modules(const QByteArray& data)
{
    QList<QList<bool>> rows;
    if (data.isEmpty())
        return rows;
    // Version 0 lets the library choose the smallest symbol that holds the data.
    QRcode* code = QRcode_encodeData(static_cast<int>(data.size()),
                                     reinterpret_cast<const unsigned char*>(data.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return rows;
    for (int y = 0; y < code->width; ++y) {
        QList<bool> row;
        row.reserve(code->width);
        // Only the lowest bit of each byte tells dark from light; the others carry flags about the
        // module's role.
        for (int x = 0; x < code->width; ++x)
            row.append(code->data[y * code->width + x] & 1);
        rows.append(row);
    }
    QRcode_free(code);
    return rows;
}

QImage QrImage::make(const QByteArray& data, int modulePixels, int quietModules)
{
    const QList<QList<bool>> rows = modules(data);
    if (rows.isEmpty())
        return {};
    // The quiet zone counts on both sides: 21 modules with the defaults make (21 + 2 * 4) * 8 =
    // 232 pixels.
    const int side = (static_cast<int>(rows.size()) + 2 * quietModules) * modulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (qsizetype y = 0; y < rows.size(); ++y) {
        for (qsizetype x = 0; x < rows.size(); ++x) {
            if (rows[y][x]) {
                p.fillRect(static_cast<int>(x + quietModules) * modulePixels,
                           static_cast<int>(y + quietModules) * modulePixels, modulePixels,
                           modulePixels, Qt::black);
            }
        }
    }
    return image;
}
