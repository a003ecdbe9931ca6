/*
 * Starts a separate printer process and reads back what it received. The process reports each job
 * on its output, which waitJob(), jobCount() and summary() search, and leaves a .bin and a .txt
 * file per job, which bin() and text() read. Call start() first, and waitJob(n) before reading the
 * files of job n.
 */
#pragma once

#include "support/EventLoop.h"
#include "support/PeerProcess.h"
#include "support/TempDataDir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A printer sink on a free loopback port writing into its own directory.
class PrintingSink
{
public:
    explicit PrintingSink(const QString& charset = QStringLiteral("utf-8"),
                          const QString& mode = QStringLiteral("normal"))
        : m_peer(QStringLiteral("printer-sink"),
                 {QStringLiteral("--out"), m_dir.path(), QStringLiteral("--charset"), charset,
                  QStringLiteral("--mode"), mode})
    {
    }

    bool start() { return m_peer.start(); }
    QString errorText() const { return m_peer.errorText(); }
    quint16 port() const { return m_peer.port(); }
    QString dir() const { return m_dir.path(); }

    // True once the sink has reported job n.
    bool waitJob(int n, int timeoutMs = 10000)
    {
        // Job numbers are padded to four digits, so job 7 is looked for as "job 0007 status=".
        const QString tag = QStringLiteral("job %1 status=").arg(n, 4, 10, QLatin1Char('0'));
        return testloop::runUntil([&] { return m_peer.output().contains(tag); }, timeoutMs);
    }
    int jobCount() { return static_cast<int>(m_peer.output().count(QStringLiteral(" status="))); }
    QString summary(int n)
    {
        const QString tag = QStringLiteral("job %1 ").arg(n, 4, 10, QLatin1Char('0'));
        for (const QString& line : m_peer.output().split(QLatin1Char('\n'))) {
            if (line.startsWith(tag))
                return line;
        }
        return {};
    }
    QByteArray bin(int n) const { return read(n, ".bin"); }
    // The decoding of job n without its head lines.
    QString text(int n) const
    {
        const QString all = QString::fromUtf8(read(n, ".txt"));
        const qsizetype at = all.indexOf(QStringLiteral("\n----\n"));
        // The separator is 6 characters long: four dashes between two line ends. Without it the
        // result is a null string.
        return at < 0 ? QString() : all.mid(at + 6);
    }
    QString textPath(int n) const
    {
        return QDir(m_dir.path())
            .filePath(QStringLiteral("job-%1.txt").arg(n, 4, 10, QLatin1Char('0')));
    }

private:
    QByteArray read(int n, const char* ext) const
    {
        QFile f(QDir(m_dir.path())
                    .filePath(QStringLiteral("job-%1").arg(n, 4, 10, QLatin1Char('0')) +
                              QLatin1String(ext)));
        // A file that cannot be opened gives an empty array, which looks the same as a job without
        // bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Must stay declared before m_peer: the peer's arguments use its path, and the directory is
    // then removed only after the peer is destroyed.
    QTemporaryDir m_dir;
    PeerProcess m_peer;
};
