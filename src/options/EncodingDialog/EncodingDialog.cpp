/*
 * Shows the offered encodings in a picker and reports the one chosen. Each _show builds a new list
 * from the offered options as records, and a tapped row's record is read back into an option,
 * which is sent on once the dialog has been told to hide.
 */
#include "options/EncodingDialog/EncodingDialog.h"

#include "options/EncodingDialog/EncodingList.h"
#include "options/EncodingDialog/EncodingListItem.h"
#include "options/EncodingDialog/EncodingOption.h"

EncodingDialog::EncodingDialog(QGraphicsItem* parent)
    : PickerDialog(QStringLiteral("encoding_dialog_mc"), parent)
{
    for (const EncodingOption& option : EncodingOption::offered()) {
        // "generic" maps to an empty title here; EncodingOption::shownTitle is what turns that
        // into "None".
        _encodingDataValues.insert(option.value, option.title);
    }
}

EncodingList* EncodingDialog::encodingList() const
{
    // The cast relies on _show setting only an EncodingList.
    return static_cast<EncodingList*>(list());
}

void EncodingDialog::_show()
{
    prepare(QStringLiteral("encoding_dialog_encoding"),
            QStringLiteral("encoding_dialog_button_cancel"));
    QVariantList records;
    for (const EncodingOption& option : EncodingOption::offered()) {
        records.append(option.toRecord());
    }
    auto* list = new EncodingList(listArea(), panel());
    list->_populateList(records);
    list->addEventListener(EncodingListItem::ITEM_SELECTED, this, [this](const CustomEvent& e) {
        // A row tapped while the picker fades out picks nothing more.
        if (!_dialogOpened()) {
            return;
        }
        const EncodingOption option = EncodingOption::fromRecord(e.params());
        _hide();
        dispatchEvent(ENCODING_SELECTED, option.toRecord());
    });
    setList(list);
    open();
}
