/*
 * Works out a row's shown title from its record and leaves the rest to PickerListItem.
 */
#include "options/EncodingDialog/EncodingListItem.h"

#include "options/EncodingDialog/EncodingOption.h"

EncodingListItem::EncodingListItem(int index, const QVariantMap& record, qreal width)
    : PickerListItem(QStringLiteral("encoding_item_%1").arg(index), index, record, width,
                     EncodingOption::fromRecord(record).shownTitle())
{
}
