#pragma once

#include "peripherals/Printing/TemplateBlock.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "peripherals/Printing/PageImage.h"
#include "peripherals/Printing/PrintTextItem.h"

// Reads print-template markup, fills its placeholders from the print data, repeats row
// containers over the data's arrays, shows or hides the other containers and hands every leaf
// block to the renderer of the output mode: "bytes" (ESC/POS), "sprite" (the page image of an
// operating-system print job) or "ecr" (the card terminal's print text).
//
// Blocks, containers and attributes are read from the markup as written; placeholders are
// filled afterwards, each once, in a leaf's value and attributes, so a value that looks like
// markup or like a placeholder prints as written.
class TemplateHelper
{
public:
    struct Result
    {
        QByteArray bytes;
        std::unique_ptr<PageImage> page;
        QString text;
        // The printer bytes, the terminal text or the characters of the page image ran past
        // kMaxJobSize: rendering stopped there, and bytes, text and page are empty.
        bool tooLarge = false;
    };

    // Far beyond any receipt or report (a megabyte is some 25 000 lines, a hundred metres of
    // paper), and small enough that a wild column count cannot fill the memory.
    static constexpr qsizetype kMaxJobSize = 4 * 1024 * 1024;

    static Result _parsePrintTemplate(const QString& markup, const QVariantMap& data,
                                      const QString& encoding = QStringLiteral("utf-8"),
                                      const QString& mode = QStringLiteral("bytes"));
    // The receipt width in columns: the largest cols of the stored invoice template.
    static int _getColMax();

    // Leaf renderers of the three modes.
    static QByteArray parsePrintTemplate_GeneratePartBytes(const TemplateBlock& block);
    static void parsePrintTemplate_GeneratePartSprite(const TemplateBlock& block);
    static void parsePrintTemplate_GeneratePartECR(const TemplateBlock& block);
    // One text image of the page image, in the print font, for the run's page width.
    static PrintTextItem*
    parsePrintTemplate_createTextSprite(const QString& richText,
                                        const QString& align = QStringLiteral("left"));

    static QString clearSpecialChars(const QString& text);

    // Run state the renderers read.
    static const QString& runEncoding() { return s_encoding; }
    static const QString& runMode() { return s_mode; }
    static int columnNumMax() { return _columnNumMax; }
    static qreal columnWidthMax() { return _columnWidthMax; }
    static PageImage* page() { return s_page.get(); }
    static QString& ecrText() { return s_ecr; }

    // Splits a filled text value at its line breaks.
    static QStringList valueLines(const QString& value);

private:
    friend class TemplateHelperTestAccess;
    static QStringList parsePrintTemplate_GetBlocks(const QString& text);
    // Fills every placeholder once, from `values`, else from `fallback`; a placeholder that
    // neither holds stays as written. Inserted text is cleaned for the run's mode.
    static QString parsePrintTemplate_ReplaceValues(const QString& text, const QVariantMap& values,
                                                    const QVariantMap& fallback = {});
    static TemplateBlock parsePrintTemplate_ExtractBlockData(const QString& blockText);

    // A top-level block with the blocks of its value, as read from the unfilled markup.
    struct ReadBlock
    {
        TemplateBlock block;
        QList<TemplateBlock> inner;
    };
    // The blocks of a markup; the reading of the last few markups is kept, as a template is
    // printed again and again.
    static std::shared_ptr<const QList<ReadBlock>> readMarkup(const QString& markup);

    static void renderLeaf(const TemplateBlock& raw, const QVariantMap& values,
                           const QVariantMap& record);
    static void renderContainer(const ReadBlock& container, const QVariantMap& data,
                                const QVariantMap& record);
    static QString cleanInserted(const QString& value);
    // The job's size so far: printer bytes, terminal text, or characters laid out on the page.
    static qint64 outputSize();
    // The least a block adds to the job, known before it is rendered.
    static qint64 leastSize(const TemplateBlock& block);
    // Past the cap: what was rendered is dropped and nothing more is.
    static void tooLarge();

    enum class Mode { None, Bytes, Sprite, Ecr };
    static inline QString s_mode;
    static inline Mode s_modeKind = Mode::None;
    static inline QString s_encoding;
    static inline int _columnNumMax = 0;
    static inline qreal _columnWidthMax = 0;
    static inline QByteArray s_bytes;
    static inline std::unique_ptr<PageImage> s_page;
    static inline QString s_ecr;
    static inline bool s_tooLarge = false;
    static inline qint64 s_laidOut = 0;
    static inline QString s_colTemplate;
    static inline int s_colCount = -1;
    static inline int s_widthColumns = -1;
};
