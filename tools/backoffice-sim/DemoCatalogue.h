#pragma once

#include <QJsonObject>

// The catalogue of "get_articles": {arts, cats, links}. The demo one has about forty articles in
// six categories at 22 %, 9.5 % and 0 % VAT (two kinds of supply without tax); the generated one
// has as many articles as asked for, with Slovene and Polish names, codes and EAN-13 barcodes.
class DemoCatalogue
{
public:
    static QJsonObject demo();
    static QJsonObject generated(int count);
};
