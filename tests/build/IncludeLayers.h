#pragma once

#include <QString>
#include <QStringList>

// The layers of src/, bottom up, and the includes that break them. An include may point to its
// own layer or below; a subsystem never reaches into a screen's folder. Within the subsystems'
// layer the order is the back-office client and peripherals/, then documents/, then
// backoffice/Sync/.
class IncludeLayers
{
public:
    // -1 for a folder that has no place among the layers.
    static int layerOf(const QString& folder);
    // One line per offending include under srcRoot: "file:line: ...", paths relative to srcRoot.
    static QStringList violations(const QString& srcRoot);
};
