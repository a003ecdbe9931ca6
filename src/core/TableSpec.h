#pragma once

#include <QString>
#include <QStringList>

// One table of the built-in schema: its name, its complete creation statement and the index
// statements run after a truncating upsert has re-created it.
struct TableSpec
{
    QString table;
    QString query;
    QStringList indexes;
};
