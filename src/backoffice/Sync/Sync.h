#pragma once

#include "core/EventDispatcher.h"

#include <QString>
#include <QStringList>

#include <memory>

class SyncStep;

// A synchronisation run: checks the connection, signs in when needed, then runs one
// synchroniser per record type of the caller's list, in order. One run at a time. Every event
// of a run carries `run`, the number _exec returned for it, so that a caller acts only on its
// own run; those that come before its _exec returns are its own.
//   "syncBegin" {run}, "syncStatus" {text, text2, run}, and one final event:
//   "syncComplete" {run}, "syncError" {error: 1..4, run} or "syncAuthError" {run}.
//   "syncAlreadyRunning" {} within the call when a run is in progress (then _exec gives 0).
class Sync : public StaticEventSource<Sync>
{
public:
    // Once at start-up, after the back-office client: takes the language table.
    static void _init();
    // The run's number, or 0 when a run is in progress (the list is dropped).
    static int _exec(const QStringList& types);

    static bool _syncInProgress();
    // Whether the type runs now: a known type whose switch is on.
    static bool typeRuns(const QString& type);
    // The synchroniser of a record type; nullptr for an unknown one.
    static std::shared_ptr<SyncStep> createStep(const QString& type);

    // The full list of the start-up run, after "settings".
    static QStringList fullList();
};
