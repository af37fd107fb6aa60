#pragma once

#include "Platform/Calendar.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "Presentation/Sharing/RenderedShareImage.h"
#include "Presentation/Sharing/ShareMonthImage.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

// One preview of the month image, from opening to closing: renders the month on a worker thread, keeps
// the state for the views and the report, and saves the PNG through a save panel or to a given file.
// Every asynchronous step carries the identity of its preview session (and of its save-panel selection),
// so that work of an earlier preview never changes the current one. Main thread only.
class SharePreview : public QObject {
    Q_OBJECT

public:
    struct Preparing {
        VisibleShareMonth month;
        bool operator==(const Preparing&) const = default;
    };
    struct Ready {
        VisibleShareMonth month;
        RenderedShareImage result;
        bool operator==(const Ready&) const = default;
    };
    struct Failed {
        VisibleShareMonth month;
        bool operator==(const Failed&) const = default;
    };
    struct Closed {
        bool operator==(const Closed&) const = default;
    };
    using State = std::variant<Preparing, Ready, Failed, Closed>;

    struct ExportFailure {
        Uuid id;
        std::string message;
        bool operator==(const ExportFailure&) const = default;
    };
    static inline const std::string exportFailureMessage = "Image export failed. Please try again.";
    static constexpr double exportFailureSeconds = 3;

    // Produces the image; may run the renderer anywhere, but the task resumes on the main thread.
    using RenderStep = std::function<Task<RenderedShareImage>(VisibleShareMonth)>;
    // Writes the PNG bytes to a file; throws when it cannot.
    using WriteStep = std::function<void(const QByteArray&, const std::filesystem::path&)>;
    // Asks where to save, given the suggested file name; absent when the person cancels.
    using DestinationStep = std::function<Task<std::optional<std::filesystem::path>>(std::string)>;
    // Waits the given seconds before a failure message goes.
    using SleepStep = std::function<Task<void>(double seconds)>;

    SharePreview(Calendar calendar, Calendar presentationCalendar, RenderStep render = &renderInBackground,
                 WriteStep write = &writeAtomically, DestinationStep destination = &noDestination,
                 SleepStep sleep = &sleepSeconds, QObject* parent = nullptr);
    ~SharePreview() override;

    const State& state() const { return m_state; }
    const std::optional<ExportFailure>& exportFailure() const { return m_exportFailure; }
    const std::optional<std::string>& savedFileName() const { return m_savedFileName; }
    const std::optional<Uuid>& selectionID() const { return m_selectionID; }
    const Calendar& calendar() const { return m_calendar; }
    const Calendar& presentationCalendar() const { return m_presentationCalendar; }

    // A ready image and no save panel open.
    bool canExport() const;

    // Starts a new session for the month (closing any earlier one) and renders it in the background.
    void open(VisibleShareMonth month);
    // Ends the session: no render, no selection, no failure; the state becomes closed.
    void close();
    // Waits for the current session's render. Throws ShareMonthImageError: previewUnavailable without a
    // session, when the session changes meanwhile or when nothing is ready; renderingFailed after a failed
    // render. Any number of callers may wait at once.
    Task<RenderedShareImage> preparedImage();
    // Asks for a file with the save panel and writes the ready PNG there. True only when the file was
    // written for the session that was current when it started; never throws. The question is withdrawn
    // (its task cancelled) when the preview closes first.
    Task<bool> exportImage();
    // Writes the ready PNG to `file` without a panel. Throws previewUnavailable without a ready image,
    // and the write's own error (after showing the failure message).
    void exportImage(const std::filesystem::path& file);
    // Clears the shown failure: any one without an id, else only the one with that id.
    void dismissExportFailure(std::optional<Uuid> id = std::nullopt);

    // The default steps.
    static Task<RenderedShareImage> renderInBackground(VisibleShareMonth month);
    // No panel to ask: every save answers cancelled. The program hands in its save panel instead.
    static Task<std::optional<std::filesystem::path>> noDestination(std::string suggestedName);
    // Writes through a temporary file that replaces the destination only once complete: a failed write
    // leaves no partial file and never damages what was there.
    static void writeAtomically(const QByteArray& data, const std::filesystem::path& file);
    // A precise timer on the event loop.
    static Task<void> sleepSeconds(double seconds);

Q_SIGNALS:
    // Emitted on every assignment, even of an equal value.
    void stateChanged();
    void exportFailureChanged();
    // Emitted only when the value changes.
    void savedFileNameChanged();
    void selectionIDChanged();

private:
    void setState(State state);
    void setExportFailure(std::optional<ExportFailure> failure);
    void setSavedFileName(std::optional<std::string> name);
    void setSelectionID(std::optional<Uuid> selection);

    // The write shared by both exports; changes the preview only when `session` is still current.
    void write(const RenderedShareImage& result, const Uuid& session, const std::filesystem::path& file);
    // The Gregorian year and month of the month's first day, "_", eight random hex digits, ".png".
    std::string fileName(const VisibleShareMonth& month) const;

    static Task<void> prepare(QPointer<SharePreview> preview, Uuid session, VisibleShareMonth month);
    static Task<void> dismissLater(QPointer<SharePreview> preview, Task<void> sleeping, Uuid failure);

    State m_state = Closed{};
    std::optional<ExportFailure> m_exportFailure;
    std::optional<std::string> m_savedFileName;
    Calendar m_calendar;
    Calendar m_presentationCalendar;
    RenderStep m_render;
    WriteStep m_write;
    DestinationStep m_destination;
    SleepStep m_sleep;
    std::optional<Uuid> m_sessionID;
    std::optional<Uuid> m_selectionID;
    Task<void> m_preparation;
    // The question a save asks while the preview is open; closing the preview withdraws it.
    Task<std::optional<std::filesystem::path>> m_asking;
    Task<void> m_failureDismissal;
    // The sleep the dismissal is suspended on; cancelled with it.
    Task<void> m_failureSleep;
};
