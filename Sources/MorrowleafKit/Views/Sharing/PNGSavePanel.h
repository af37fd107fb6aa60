#pragma once

#include "Platform/Task.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

// The save panel of the month image: a free-standing, non-native file dialog that starts in the
// user's home folder with the suggested name and accepts PNG files only.
class PNGSavePanel {
public:
    static inline const QString title = QStringLiteral("Save month image");
    static inline const QString prompt = QStringLiteral("Save");
    static inline const QString objectName = QStringLiteral("share-save-panel");

    // Shows the panel and resumes once when it finishes: with the chosen file, or absent when cancelled.
    static Task<std::optional<std::filesystem::path>> choose(std::string suggestedName);
};
