#include "Views/Sharing/PNGSavePanel.h"

#include "Platform/FileContents.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <chrono>

namespace {

// Refuses a file of the store that is open, and a name that leads to no regular file (a folder, a device, a FIFO, a
// socket), with a message, and stays open for another choice: a confirmed "replace" there would destroy the store's
// data, or what is there.
class StoreSparingFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        const QStringList files = selectedFiles();
        const std::optional<FileContents::Refusal> refusal =
            files.isEmpty() ? std::nullopt : FileContents::refusal(QFile::encodeName(files.front()).toStdString());
        if (refusal) {
            const QString name = QFileInfo(files.front()).fileName();
            auto* message = new QMessageBox(
                QMessageBox::Warning, windowTitle(),
                refusal->isOpenStoreFile
                    ? PNGSavePanel::storeFileMessage.arg(name)
                    : PNGSavePanel::notRegularFileMessage.arg(name, QString::fromStdString(refusal->reason)),
                QMessageBox::Ok, this);
            message->setObjectName(PNGSavePanel::refusalMessageObjectName);
            message->setAttribute(Qt::WA_DeleteOnClose);
            message->open();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

Task<std::optional<std::filesystem::path>> PNGSavePanel::choose(std::string suggestedName) {
    auto* dialog = new StoreSparingFileDialog(nullptr, title);
    dialog->setObjectName(objectName);
    // A native dialog would be modal to the process; this one is shown beside the window.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    // Without a folder a non-native dialog starts in the process's working folder.
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(QString::fromStdString(suggestedName));
    // Accepting fires accepted, fileSelected and finished: only finished is heard.
    const QPointer<QFileDialog> panel = dialog;
    auto finished = nextSignal(dialog, &QDialog::finished);
    dialog->show();
    const std::optional<int> result = co_await finished;
    if (!result || panel.isNull()) {
        co_return std::nullopt;
    }
    const QStringList files = panel->selectedFiles();
    // Gone a second after it closed, not at once: with a screen reader on, Qt's bridge holds each key event the
    // panel's window took (the release of the Return that closed it) until the reader's registry answers, at most a
    // tenth of a second, and loses the event if its window went first.
    QTimer::singleShot(std::chrono::seconds(1), panel, &QObject::deleteLater);
    if (*result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty()) {
        co_return std::nullopt;
    }
    co_return std::filesystem::path(files.front().toStdString());
}
