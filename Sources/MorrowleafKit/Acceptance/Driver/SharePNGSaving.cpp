/*
 * Drives the month image's save panel to three outcomes: a file written, a panel cancelled and a
 * write that fails. Each step presses the save control, waits for the panel, does its checks while
 * the panel is still there, puts it away and then waits for the preview to reach the expected
 * state. The dialog is never accepted; the two steps that save hand a path straight to the
 * runtime. The panel is held through a QPointer because it can be destroyed while a step is
 * suspended.
 */
#include "Acceptance/Driver/SharePNGSaving.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceReportWriter.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <system_error>
#include <variant>

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

constexpr std::chrono::milliseconds panelSettleTime{300};
constexpr std::chrono::milliseconds cancelSettleTime{300};
constexpr std::u32string_view lowerHexDigits = U"0123456789abcdef";
constexpr std::size_t suffixLength = 4;
constexpr std::size_t hexLength = 8;

// Splits UTF-8 text into code points, so that lengths count characters and not bytes: "é.png"
// gives five, though the string holds six bytes.
std::u32string characters(const std::string& text) {
    const QList<uint> units = QString::fromStdString(text).toUcs4();
    std::u32string result;
    for (const uint unit : units) {
        result.push_back(static_cast<char32_t>(unit));
    }
    return result;
}

// Presses the preview's save control, whose own save then shows the panel and waits for its answer.
Task<QPointer<QFileDialog>> openSavePanel() {
    pressControlWithLabel(std::string(AccessibilityLabels::saveImage));
    Task<QPointer<QFileDialog>> waiting = waitForSavePanel(savePanelTimeout);
    co_return co_await waiting;
}

// The panel was found a moment ago; one that went since is as good as none.
QFileDialog& present(const QPointer<QFileDialog>& panel) {
    if (panel.isNull()) {
        throw AcceptanceAccessibilityError::savePanelNotFound();
    }
    return *panel;
}

// Ready alone is not enough: while selectionID is set, the preview does not count as answered.
bool isOpenAndReady(const ApplicationRuntime& runtime) {
    const SharePreview& preview = runtime.sharePreview();
    return std::holds_alternative<SharePreview::Ready>(preview.state()) && !preview.selectionID();
}

} // namespace

namespace SharePNGSaving {

std::string expectedFileNamePrefix(const ApplicationRuntime& runtime) {
    const std::optional<VisibleShareMonth> shared = runtime.sharedMonth();
    const YearMonth month = shared ? shared->yearMonth : runtime.selectedMonth();
    std::int64_t year = month.year;
    std::int64_t monthNumber = month.month;
    const ApplicationConfiguration& configuration = runtime.configuration();
    // The configured calendar gives the month's interval, and the presentation calendar reads the
    // date of its start, so both year and month may change here. If either conversion fails, the
    // values set above stand.
    if (const auto interval = month.representedInterval(configuration.calendar())) {
        if (const auto first = CalendarDate::from(interval->start, configuration.presentationCalendar(), false)) {
            year = first->year;
            monthNumber = first->month;
        }
    }
    char prefix[64];
    // The month is padded to two digits: year 2025 and month 3 give "2025-03_". Two 64-bit numbers
    // with the separators stay well below the buffer's 64 bytes.
    std::snprintf(prefix, sizeof prefix, "%lld-%02lld_", static_cast<long long>(year),
                  static_cast<long long>(monthNumber));
    return prefix;
}

bool isSuggestedFileName(const std::string& name, const std::string& prefix) {
    const std::u32string text = characters(name);
    const std::u32string start = characters(prefix);
    if (!text.starts_with(start) || !text.ends_with(U".png")) {
        return false;
    }
    // With the prefix "2025-03_", the name "2025-03_0a1b2c3d.png" leaves "0a1b2c3d.png" here, and
    // dropping four characters leaves the eight digits. Both min calls guard the cuts where prefix
    // and ending overlap: the name "a.png" with the prefix "a.png" passes the test above, leaves
    // an empty middle and then fails on its length.
    std::u32string middle = text.substr(std::min(start.size(), text.size()));
    middle.resize(middle.size() - std::min(suffixLength, middle.size()));
    return middle.size() == hexLength && std::all_of(middle.begin(), middle.end(), [](char32_t character) {
               return lowerHexDigits.find(character) != std::u32string_view::npos;
           });
}

std::string nameFieldText(const QFileDialog& panel) {
    // Relies on the object name that Qt's own widget dialog gives its line edit. Without such a
    // child the first selected file stands in, cut down to its last path component, and with
    // nothing selected the result is empty.
    if (const auto* field = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        return field->text().toStdString();
    }
    const QStringList files = panel.selectedFiles();
    return files.isEmpty() ? std::string() : QFileInfo(files.front()).fileName().toStdString();
}

bool allowsOnlyPNG(const QFileDialog& panel) {
    const QStringList filters = panel.nameFilters();
    if (filters.size() != 1) {
        return false;
    }
    // "PNG image (*.png)": the patterns are what the brackets hold, else the whole filter.
    QString patterns = filters.front().trimmed();
    // In "PNG image (*.png)" the bracket is at index 10 of 17 characters, so mid takes 17 - 10 - 2
    // = 5 characters, "*.png". The last opening bracket counts, so brackets inside the description
    // do no harm.
    const qsizetype open = patterns.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && patterns.endsWith(QLatin1Char(')'))) {
        patterns = patterns.mid(open + 1, patterns.size() - open - 2);
    }
    // One filter can still hold several patterns: "*.png *.jpg" splits into two and is refused,
    // while "*.PNG" passes.
    const QStringList list = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return list.size() == 1 && list.front().compare(QStringLiteral("*.png"), Qt::CaseInsensitive) == 0;
}

bool isInFolder(const QFileDialog& panel, const std::string& folder) {
    const QString panelFolder = panel.directory().absolutePath();
    if (panelFolder.isEmpty()) {
        return false;
    }
    // The two paths are compared as text, so a symbolic link and its target count as different
    // folders. A relative folder is first made absolute against the current directory.
    return QDir::cleanPath(panelFolder) ==
           QDir::cleanPath(QFileInfo(QString::fromStdString(folder)).absoluteFilePath());
}

// Each call can set off handlers that destroy the dialog, so the pointer is tested again before
// the next one. A panel already gone is accepted silently.
void putAway(const QPointer<QFileDialog>& panel) {
    if (!panel.isNull()) {
        panel->reject();
    }
    if (!panel.isNull()) {
        panel->hide();
    }
    if (!panel.isNull()) {
        panel->close();
    }
}

} // namespace SharePNGSaving

namespace InteractionSteps {

Task<void> perform(Interaction::SaveSharePNG step, ApplicationRuntime& runtime) {
    const std::string fileName = step.fileName;
    // The name becomes a path below the output folder: a name that could lead anywhere else is refused before
    // anything is pressed, and no path is made of it.
    ApplicationAcceptanceReportWriter::validate(fileName);

    Task<QPointer<QFileDialog>> opening = openSavePanel();
    const QPointer<QFileDialog> panel = co_await opening;
    Task<void> settling = pauseFor(panelSettleTime);
    co_await settling;

    const std::filesystem::path output = runtime.configuration().outputDirectory;
    // Taken only after the pause: a reference from before it could dangle if the dialog went in
    // the meantime.
    QFileDialog& dialog = present(panel);
    // Has to come before setDirectory, which would itself put the panel in the output folder and
    // make the test meaningless.
    if (SharePNGSaving::isInFolder(dialog, output.string())) {
        throw AcceptanceAccessibilityError::savePanelUsesConfiguredOutput();
    }
    dialog.setDirectory(QString::fromStdString(output.string()));
    dialog.selectFile(QString::fromStdString(fileName));
    const std::filesystem::path destination = output / fileName;
    // The runtime gets the full path directly, so what is written does not depend on the dialog's
    // selection. Rejecting the panel afterwards answers its own pending request with no file.
    runtime.saveSharePNG(destination);
    SharePNGSaving::putAway(panel);

    // Both parts are needed: the preview must have closed and the file must exist. The error_code
    // overload makes a failed lookup count as "not yet" where the other one would throw and end
    // the wait.
    Task<void> saved = waitForCondition([&runtime, destination] {
        if (!std::holds_alternative<SharePreview::Closed>(runtime.sharePreview().state())) {
            return false;
        }
        std::error_code error;
        return std::filesystem::exists(destination, error);
    });
    co_await saved;
}

Task<void> perform(Interaction::CancelSharePNG, ApplicationRuntime& runtime) {
    Task<QPointer<QFileDialog>> opening = openSavePanel();
    const QPointer<QFileDialog> panel = co_await opening;

    const QFileDialog& dialog = present(panel);
    if (!SharePNGSaving::allowsOnlyPNG(dialog)) {
        throw AcceptanceAccessibilityError::sharePNGUnavailable();
    }
    // The name has to be read before the panel is put away, and a name that does not fit is passed
    // on in the error.
    const std::string name = SharePNGSaving::nameFieldText(dialog);
    if (!SharePNGSaving::isSuggestedFileName(name, SharePNGSaving::expectedFileNamePrefix(runtime))) {
        throw AcceptanceAccessibilityError::unexpectedSharePNGFileName(name);
    }
    SharePNGSaving::putAway(panel);

    // Cancelling must lead back to the open preview with its image ready; a preview that closed as
    // well would let this time out.
    Task<void> answered = waitForCondition([&runtime] { return isOpenAndReady(runtime); });
    co_await answered;
    Task<void> settling = pauseFor(cancelSettleTime);
    co_await settling;
}

Task<void> perform(Interaction::FailSharePNG, ApplicationRuntime& runtime) {
    Task<QPointer<QFileDialog>> opening = openSavePanel();
    const QPointer<QFileDialog> panel = co_await opening;
    present(panel);

    // The write must meet a folder: one that is missing would be written as the image file in the folder's place.
    const std::filesystem::path output = runtime.configuration().outputDirectory;
    std::error_code error;
    std::filesystem::create_directories(output, error);
    // The path names the folder itself, which cannot be written as an image file. The failure
    // message is expected as soon as the call returns, so it is tested without a wait.
    runtime.handleSharePNGSave(output);
    if (runtime.shareImageFailureFeedback() != SharePreview::exportFailureMessage) {
        throw AcceptanceAccessibilityError::sharePNGWriteUnexpectedlySucceeded();
    }
    SharePNGSaving::putAway(panel);

    // Looks at the failure again once the panel is rejected: the message must outlast that answer,
    // and the preview must still be open and ready.
    Task<void> answered = waitForCondition([&runtime] {
        const auto& failure = runtime.sharePreview().exportFailure();
        return failure && failure->message == SharePreview::exportFailureMessage && isOpenAndReady(runtime);
    });
    co_await answered;
}

} // namespace InteractionSteps
