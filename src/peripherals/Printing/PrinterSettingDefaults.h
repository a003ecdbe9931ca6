#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The printer settings in their stored order, each with the value the setup tab offers while it
// is missing or empty. Whatever sets a printer up writes these where nothing is stored yet, so
// that what the tab shows is what prints.
class PrinterSettingDefaults
{
public:
    static const QList<QPair<QString, QString>>& all();
    static QString of(const QString& key);
};
