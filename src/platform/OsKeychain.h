#pragma once

#include "platform/Keychain.h"

// The operating system's keychain through QtKeychain, under one service name.
class OsKeychain : public Keychain
{
public:
    explicit OsKeychain(const QString& service);

    // Runs the event loop while it waits: meant for start-up only, where the stored credentials
    // are needed before anything else goes on.
    ReadResult read(const QString& key, int timeoutMs) override;
    void write(const QString& key, const QString& text,
               std::function<void(bool, QString)> done) override;

private:
    QString m_service;
};
