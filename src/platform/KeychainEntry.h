#pragma once

#include <QString>

#include <functional>

// One password entry of the operating system's keychain (QtKeychain), by service and key.
class KeychainEntry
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

    KeychainEntry(const QString& service, const QString& key);

    // Waits for the keychain at most `timeoutMs`, running the event loop meanwhile. Meant for
    // start-up only, where the stored credentials are needed before anything else goes on.
    ReadResult read(int timeoutMs) const;
    // Starts the write and returns; `done` gets the outcome (ok, error text) later.
    void write(const QString& text, std::function<void(bool, QString)> done) const;
    void remove() const;

private:
    QString m_service;
    QString m_key;
};
