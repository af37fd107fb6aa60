#include "Views/Sharing/PNGSavePanel.h"

#include "Platform/FileDestination.h"
#include "Platform/QtText.h"
#include "Platform/Text.h"
#include "Views/Readers/UnannouncedChanges.h"
#include "Views/Widgets/DrawnMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMimeType>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <string>

namespace {

// Refuses what no save may replace (FileDestination: a file of the store that is open, an SQLite database or its
// journals' names beside one, a name that leads to no regular file or into /proc) with a message, and stays open for
// another choice: a confirmed "replace" there would destroy the store's data, or what is there.
class StoreSparingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        const std::optional<FileDestination::Refusal> refusal =
            files.isEmpty() ? std::nullopt : FileDestination::refusal(QFile::encodeName(files.front()).toStdString());
        if (refusal) {
            const QString name = QFileInfo(files.front()).fileName();
            const auto message = [&](const QString& named, const std::string& reason) {
                return refusal->isOpenStoreFile ? PNGSavePanel::storeFileMessage.arg(named)
                                                : PNGSavePanel::cannotReplaceMessage.arg(named, qText(reason));
            };
            // Drawn with the names in it set apart in their own direction, read as it is.
            auto* box = DrawnMessageBox::make(
                QMessageBox::Warning, windowTitle(), message(name, refusal->reason),
                message(qText(Text::isolated(name.toStdString())), refusal->drawnReason.value_or(refusal->reason)),
                QMessageBox::Ok, this);
            box->setObjectName(PNGSavePanel::refusalMessageObjectName);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
            return;
        }
        QFileDialog::accept();
    }
};

// Tells the kind of a file the panel lists by its name alone. Qt's own provider reads a file's first bytes to tell
// it, and so waits for good on a FIFO in the folder shown, or on the way of a name typed, which the panel completes.
class NamedFileKinds : public QFileIconProvider {
public:
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    using QFileIconProvider::icon;

    QString type(const QFileInfo& info) const override {
        if (info.isDir()) {
            return QFileIconProvider::type(info);
        }
        const QMimeDatabase kinds;
        const QList<QMimeType> named = kinds.mimeTypesForFileName(info.fileName());
        return (named.isEmpty() ? kinds.mimeTypeForName(QStringLiteral("application/octet-stream")) : named.front())
            .comment();
    }
};

} // namespace

Task<std::optional<std::filesystem::path>> PNGSavePanel::choose(std::string suggestedName) {
    StoreSparingFileDialog* dialog = nullptr;
    {
        // Made and filled in before any reader has seen it: what it shows is read as it appears, and a word of each
        // step would hold up a reader's hearing of the panel.
        const UnannouncedChanges unannounced;
        dialog = new StoreSparingFileDialog(nullptr, title);
        dialog->setObjectName(objectName);
        // A native dialog would be modal to the process; this one is shown beside the window.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        // Kept as long as the process: the panel's model asks it from a thread of its own.
        static NamedFileKinds kinds;
        dialog->setIconProvider(&kinds);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setLabelText(QFileDialog::Accept, prompt);
        dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
        dialog->setDefaultSuffix(QStringLiteral("png"));
        // Without a folder a non-native dialog starts in the process's working folder.
        dialog->setDirectory(QDir::homePath());
        dialog->selectFile(QString::fromStdString(suggestedName));
    }
    // Gone when the application quits at the latest, open or closed a moment before: the file system model's thread
    // must not outlive the application.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, dialog, [dialog] { delete dialog; });
    // Accepting fires accepted, fileSelected and finished: only finished is heard.
    const QPointer<QFileDialog> panel = dialog;
    // Gone a second after it closed, not at once: with a screen reader on, Qt's bridge holds each key event the
    // panel's window took (the release of the Return that closed it) until the reader's registry answers, at most a
    // tenth of a second, and loses the event if its window went first.
    const auto goSoon = [&panel] { QTimer::singleShot(std::chrono::seconds(1), panel, &QObject::deleteLater); };
    auto finished = nextSignal(dialog, &QDialog::finished);
    dialog->show();
    std::optional<int> result;
    try {
        result = co_await finished;
    } catch (const CancellationError&) {
        // The question was withdrawn (the preview closed): an answer would save nothing, so the panel closes.
        if (!panel.isNull()) {
            panel->reject();
            goSoon();
        }
        throw;
    }
    if (!result || panel.isNull()) {
        co_return std::nullopt;
    }
    const QStringList files = panel->selectedFiles();
    goSoon();
    if (*result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty()) {
        co_return std::nullopt;
    }
    co_return std::filesystem::path(files.front().toStdString());
}
