#pragma once

#include "options/Setup/PickerListItem.h"

// A row of the encoding picker: the encoding's title, "None" for the generic one.
class EncodingListItem : public PickerListItem
{
    Q_OBJECT
public:
    EncodingListItem(int index, const QVariantMap& record, qreal width);
};
