#pragma once

#include <QString>
#include <QStringList>

// Reads a start script the way the shell would run it, as far as the build checks need: the
// targets its build step names and the programs it starts.
class RunScript
{
public:
    static QString read(const QString& path);
    // The words after --target on its "cmake --build" lines, with "${name[@]}" taken from the
    // array assignment name=(...); empty when the build names no target (it builds everything).
    static QStringList buildTargets(const QString& script);
    // The peers it starts through start_peer and the programs it runs as "$bin/NAME".
    static QStringList startedPrograms(const QString& script);
    // Every file that building the targets in the build folder reads (ninja's inputs).
    static QStringList buildInputs(const QString& buildDir, const QStringList& targets);
};
