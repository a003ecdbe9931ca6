/*
 * Runs the terminal simulator as a separate process and gives tests a way to set the register to
 * it, steer it and see what it did. Call start() first, then pointRegisterAtIt(), which stores the
 * port. What happened can be read from the process output or from the log file, and setMode()
 * writes the file beside that log.
 */
#pragma once

// tools/terminal-sim on a free loopback port, with its log and mode file in a folder of its own.

#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "support/EventLoop.h"
#include "support/PeerProcess.h"

#include <QFile>
#include <QTemporaryDir>

class PaymentTerminalSim
{
public:
    // The members build on one another in the order they are declared: folder, log path, process.
    // They are destroyed the other way round, so the process goes before its folder. Extra args
    // follow the fixed ones.
    explicit PaymentTerminalSim(QStringList args = {})
        : m_log(m_dir.filePath(QStringLiteral("terminal.log"))),
          m_peer(QStringLiteral("terminal-sim"),
                 QStringList{QStringLiteral("--log"), m_log, QStringLiteral("--delay"),
                             QStringLiteral("5")} +
                     args)
    {
    }

    bool start() { return m_peer.start(); }
    QString errorText() const { return m_peer.errorText(); }
    quint16 port() const { return m_peer.port(); }

    // Sets the register's terminal to this one: LAN, 127.0.0.1, its port.
    void pointRegisterAtIt() const
    {
        Settings::_writeLocalSettings(SettingsKeys::pos_terminal_type, QStringLiteral("LAN"));
        Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_address,
                                      QStringLiteral("127.0.0.1"));
        Settings::_writeLocalSettings(SettingsKeys::pos_terminal_LAN_port, QString::number(port()));
    }

    QString output() const { return m_peer.output(); }
    int outputCount(const QString& text) const
    {
        // Overlapping matches count too.
        return static_cast<int>(m_peer.output().count(text));
    }
    // Counts from the start of the output, so waiting for a second occurrence takes times = 2.
    bool waitForOutput(const QString& text, int times = 1, int timeoutMs = 5000) const
    {
        return testloop::runUntil([&] { return outputCount(text) >= times; }, timeoutMs);
    }
    // Empty also when the log can't be opened, for example before it exists.
    QString log() const
    {
        QFile f(m_log);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void setMode(const QString& mode) const
    {
        // The mode file is the log's path with ".mode" added, and a new mode replaces the old one.
        QFile f(m_log + QStringLiteral(".mode"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(mode.toUtf8());
        }
    }

private:
    QTemporaryDir m_dir; // not the register's data directory
    QString m_log;
    PeerProcess m_peer;
};
