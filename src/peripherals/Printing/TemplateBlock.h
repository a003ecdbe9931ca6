#pragma once

#include <QMap>
#include <QString>

// One block of the print-template markup: its tag, the raw text between its tags and the
// attributes of its opening tag.
struct TemplateBlock
{
    QString tag;
    QString value;
    QMap<QString, QString> args;

    QString arg(const QString& name, const QString& fallback = {}) const
    {
        return args.value(name, fallback);
    }
    // A whole-number attribute from its leading digits; absent, zero or unreadable is `fallback`.
    int number(const QString& name, int fallback) const;
};
