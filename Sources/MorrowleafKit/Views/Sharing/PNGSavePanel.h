#pragma once

#include "Platform/Task.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

// The save panel of the month image: a free-standing, non-native file dialog that starts in the
// user's home folder with the suggested name and accepts PNG files only. What no save may replace (a file of the store
// that is open, another program's database, a name that leads to no regular file) is refused with a message, and the
// panel stays open.
class PNGSavePanel {
public:
    static inline const QString title = QStringLiteral("Save month image");
    static inline const QString prompt = QStringLiteral("Save");
    static inline const QString objectName = QStringLiteral("share-save-panel");
    // %1 is the chosen file's name.
    static inline const QString storeFileMessage =
        QStringLiteral("\u201C%1\u201D is a file of the Quillory store that is open; saving the image there would "
                       "destroy the store\u2019s data. Choose another name or folder.");
    // %1 is the chosen file's name, %2 what is there ("it is a FIFO, not a regular file", "it is an SQLite database").
    static inline const QString cannotReplaceMessage =
        QStringLiteral("\u201C%1\u201D cannot be replaced by the image: %2. Choose another name or folder.");
    static inline const QString refusalMessageObjectName = QStringLiteral("share-save-panel-refusal");

    // Shows the panel and resumes once when it finishes: with the chosen file, or absent when cancelled.
    static Task<std::optional<std::filesystem::path>> choose(std::string suggestedName);
};
