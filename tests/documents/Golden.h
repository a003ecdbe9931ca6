#pragma once

#include <QString>

#include <optional>

// Golden files of printouts under tests/documents/golden/, reviewed by eye. A missing file
// fails; the text in hand is then written to the build folder (golden-actual/) for review, or
// into the golden folder itself when ZELVIK_UPDATE_GOLDEN=1.
namespace golden {
// An empty text when `actual` matches the file, else what differs.
QString compare(const QString& name, const QString& actual);
} // namespace golden
