#pragma once

#include "options/Setup/PickerDialog.h"

#include <QHash>

class EncodingList;

// The encoding picker of the printer setup: lists the encodings printer command streams can
// be written in. A tap on a row closes it and sends "encodingSelected" with that
// EncodingOption {title, value}.
class EncodingDialog : public PickerDialog
{
    Q_OBJECT
public:
    static inline const QString ENCODING_SELECTED = QStringLiteral("encodingSelected");

    explicit EncodingDialog(QGraphicsItem* parent = nullptr);

    void _show();

    EncodingList* encodingList() const;

    // From each offered value to its title; the setup screen labels its button from it.
    QHash<QString, QString> _encodingDataValues;
};
