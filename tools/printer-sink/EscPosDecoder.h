#pragma once

#include "CodePage.h"

#include <QByteArray>
#include <QString>

// Reads a printer job as the printer would and writes it down readably: text in the active
// character set, line feeds as line breaks, every command as a word in braces ("{cut partial}",
// "{qr data "…"}"). A literal brace in the text is doubled.
class EscPosDecoder
{
public:
    struct Counts
    {
        int lines = 0;
        int cuts = 0;
        int drawerKicks = 0;
        int qrCodes = 0; // symbols printed
        int barcodes = 0;
        int unknown = 0; // commands the printer does not know
    };

    explicit EscPosDecoder(CodePage charset);

    QString decode(const QByteArray& job);
    const Counts& counts() const { return m_counts; }
    // The character set in force at the end (ESC t may change it).
    const CodePage& charset() const { return m_charset; }

private:
    void flushText();
    void put(const QString& word);
    bool need(qsizetype n);
    // A command cut short by the job's end: "{truncated COMMAND}", and the job is over.
    void truncated(const QString& command);
    unsigned char at(qsizetype offset) const;
    void escCommand();
    void gsCommand();
    void gsBarcode();
    void gsTwoDimensional();
    void altQr();

    static QString quoted(const QByteArray& data);
    static QString code128Text(const QByteArray& data);

    CodePage m_charset;
    QByteArray m_job;
    qsizetype m_pos = 0;
    QByteArray m_text;
    QString m_out;
    QByteArray m_qrData;
    Counts m_counts;
};
