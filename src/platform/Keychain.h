#pragma once

#include <QString>

#include <functional>

// Password entries of a keychain, by key. The register's one is the operating system's
// (OsKeychain); tests stand in for it, since no keychain service runs on a build machine.
class Keychain
{
public:
    enum class Status {
        Found,
        NotFound,
        // No keychain service answered (none installed or running, or it took too long).
        Unavailable,
        Failed,
    };
    struct ReadResult
    {
        Status status = Status::Unavailable;
        QString text;
        QString error;
    };

    virtual ~Keychain() = default;
    // Answers within the call, waiting at most `timeoutMs`.
    virtual ReadResult read(const QString& key, int timeoutMs) = 0;
    // Starts the write and returns; `done` gets the outcome (ok, error text) later.
    virtual void write(const QString& key, const QString& text,
                       std::function<void(bool, QString)> done) = 0;
};
