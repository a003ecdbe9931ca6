#pragma once

#include "platform/PrintJob.h"

#include <QList>
#include <QString>
#include <QStringList>

// Installs, while it lives, an operating-system print job that writes a PDF through QPrinter
// into `dir` (job-N.pdf) and every page also as PNG (job-N-page-M.png). Knobs: the job is
// not started, a page fails, the job is never sent.
class PdfPrintJobs
{
public:
    struct Record
    {
        QString name;
        bool started = false;
        bool sent = false;
        QList<QRectF> pages;
        QString pdf;
        QStringList pngs;
    };

    explicit PdfPrintJobs(QString dir);
    ~PdfPrintJobs();

    bool notStarted = false;
    int failPage = -1; // index of the page that fails to be added
    bool neverSend = false;
    qint64 lateSendMs = 0; // the job reports sent only after this much fake-clock time
    qreal pageWidth = 226; // points: an 80 mm roll
    qreal pageHeight = 400;
    qreal pngScale = 4; // pixels per point of the PNG pages

    QList<Record> records;
    QString dir() const { return m_dir; }

private:
    QString m_dir;
};
