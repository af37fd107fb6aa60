#pragma once

#include <QPointer>
#include <string>

class ApplicationRuntime;
class QFileDialog;

// What the image-saving steps check on the save panel and how they put it away.
namespace SharePNGSaving {

// "<Gregorian year>-<two-digit month>_" of the first day of the previewed month (the calendar page's month when
// nothing is previewed); the month's own year and month when it cannot be converted.
std::string expectedFileNamePrefix(const ApplicationRuntime& runtime);
// The prefix, exactly eight lower-case hexadecimal digits, ".png"; counted in characters.
bool isSuggestedFileName(const std::string& name, const std::string& prefix);

// The text of the panel's name field.
std::string nameFieldText(const QFileDialog& panel);
// The panel offers one type of file, PNG.
bool allowsOnlyPNG(const QFileDialog& panel);
// The panel's folder and the folder given are the same once "." and ".." are resolved; a panel without a folder
// is in no folder.
bool isInFolder(const QFileDialog& panel, const std::string& folder);
// Cancels the panel, which answers the preview's pending save with no file, then hides and closes it.
void putAway(const QPointer<QFileDialog>& panel);

} // namespace SharePNGSaving
