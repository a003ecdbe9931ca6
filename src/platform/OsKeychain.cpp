/*
 * Runs QtKeychain jobs for one service. read() turns the asynchronous job into a blocking call
 * with a local event loop that either the job or a timer ends, while write() only starts its job
 * and reports through the callback.
 */
#include "platform/OsKeychain.h"

#include "platform/Clock.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <memory>

OsKeychain::OsKeychain(const QString& service) : m_service(service) {}

Keychain::ReadResult OsKeychain::read(const QString& key, int timeoutMs)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    // Without a keychain the job then fails instead of falling back to unencrypted storage.
    job->setInsecureFallback(false);
    job->setKey(key);

    // The handler holds its own references to the result and the flag.
    auto result = std::make_shared<ReadResult>();
    auto finished = std::make_shared<bool>(false);
    QEventLoop loop;
    // The loop is the connection's context, so the connection ends with it and a job finishing
    // after the timeout never reaches the destroyed local.
    QObject::connect(
        job, &QKeychain::Job::finished, &loop, [result, finished, &loop](QKeychain::Job* done) {
            *finished = true;
            switch (done->error()) {
            case QKeychain::NoError:
                result->status = Status::Found;
                result->text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
                break;
            case QKeychain::EntryNotFound:
                result->status = Status::NotFound;
                break;
            case QKeychain::NoBackendAvailable:
            case QKeychain::NotImplemented:
                result->status = Status::Unavailable;
                break;
            default:
                result->status = Status::Failed;
                break;
            }
            result->error = done->errorString();
            loop.quit();
        });
    const Clock::TimerId timer = Clock::setTimeout(
        timeoutMs, [&loop]() { loop.quit(); }, &loop);
    job->start();
    // If the job had already finished, its quit() would have come before exec() and been lost,
    // leaving the loop to wait for the timer.
    if (!*finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    Clock::clearTimer(timer);
    if (!*finished) {
        // The job may still finish later; it deletes itself and nobody listens any more.
        result->status = Status::Unavailable;
        result->error = QStringLiteral("no answer from the keychain");
    }
    return *result;
}

void OsKeychain::write(const QString& key, const QString& text,
                       std::function<void(bool, QString)> done)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(text);
    // The job is its own context, so the callback does not depend on this object staying alive.
    QObject::connect(
        job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finishedJob) {
            if (done) {
                done(finishedJob->error() == QKeychain::NoError, finishedJob->errorString());
            }
        });
    job->start();
}
