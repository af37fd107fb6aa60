/*
 * Runs the built program with a picture path in its environment and judges it by exit code,
 * standard error and the files left behind. One successful run comes first and leaves a store; the
 * runs that must fail then reuse the same folder and program object, so that store is what they
 * could damage.
 */
#include "Application/ProgramRun.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that is missing or cannot be opened gives empty bytes, which fail the header checks below
// instead of passing unnoticed.
QByteArray contents(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first frame saved where a script asks, as a whole PNG; a place it cannot be saved ends the run with status 1,
// and the open store is never one of them.
TEST(FirstFrameProbeTest, TheFirstFrameIsSavedWholeOrTheRunFailsAndTheStoreIsNeverWrittenOver) {
    QTemporaryDir folder;
    ProgramRun program(folder.path());
    const QString picture = folder.filePath(QStringLiteral("first-frame.png"));
    program.environment().insert(QStringLiteral("MORROWLEAF_FIRST_FRAME_SCREENSHOT"), picture);
    const ProgramRun::Result saved = program.run();
    ASSERT_TRUE(saved.finished) << saved.account();
    EXPECT_EQ(saved.exitCode, 0) << saved.account();
    EXPECT_FALSE(QImage(picture).isNull());
    const QByteArray store = contents(program.storeLocation());
    // Must hold before the refused runs, or the same check after them would say nothing about
    // overwriting.
    ASSERT_TRUE(store.startsWith("SQLite format 3"));

    // The store itself, the journal name beside it, and a path in a folder the test never creates.
    for (const QString& destination :
         {QString::fromStdString(program.storeLocation().string()),
          QString::fromStdString(program.storeLocation().string()) + QStringLiteral("-journal"),
          folder.filePath(QStringLiteral("missing/first-frame.png"))}) {
        SCOPED_TRACE(destination.toStdString());
        program.environment().insert(QStringLiteral("MORROWLEAF_FIRST_FRAME_SCREENSHOT"), destination);
        const ProgramRun::Result refused = program.run();
        ASSERT_TRUE(refused.finished) << refused.account();
        EXPECT_EQ(refused.exitCode, 1) << refused.account();
        EXPECT_TRUE(refused.standardError.contains(QStringLiteral("Could not save the first frame to ") + destination))
            << refused.standardError.toStdString();
        EXPECT_TRUE(contents(program.storeLocation()).startsWith("SQLite format 3"));
    }
}

} // namespace
