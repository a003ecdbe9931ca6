#pragma once

#include <QString>
#include <QStringList>

// One table of the built-in schema: its name, its complete creation statement and its index
// statements, run after a truncating upsert has re-created the table and, for those the file
// lacks, by the start-up repair.
struct TableSchema
{
    QString table;
    QString query;
    QStringList indexes;
};
