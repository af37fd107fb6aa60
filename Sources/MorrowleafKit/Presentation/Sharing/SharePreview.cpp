#include "Presentation/Sharing/SharePreview.h"

#include "Core/CalendarDate.h"
#include "Platform/FileContents.h"
#include "Presentation/Sharing/ShareMonthImageRenderer.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <malloc.h>
#include <stdexcept>

SharePreview::SharePreview(Calendar calendar, Calendar presentationCalendar, RenderStep render, WriteStep write,
                           DestinationStep destination, SleepStep sleep, QObject* parent)
    : QObject(parent), m_calendar(std::move(calendar)), m_presentationCalendar(std::move(presentationCalendar)),
      m_render(std::move(render)), m_write(std::move(write)), m_destination(std::move(destination)),
      m_sleep(std::move(sleep)) {}

SharePreview::~SharePreview() {
    // Running tasks hold the preview weakly and end on their own; the failure's sleep is stopped early.
    m_preparation.cancel();
    m_failureDismissal.cancel();
    m_failureSleep.cancel();
}

bool SharePreview::canExport() const {
    return std::holds_alternative<Ready>(m_state) && !m_selectionID;
}

void SharePreview::setState(State state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void SharePreview::setExportFailure(std::optional<ExportFailure> failure) {
    m_exportFailure = std::move(failure);
    Q_EMIT exportFailureChanged();
}

void SharePreview::setSavedFileName(std::optional<std::string> name) {
    if (m_savedFileName != name) {
        m_savedFileName = std::move(name);
        Q_EMIT savedFileNameChanged();
    }
}

void SharePreview::setSelectionID(std::optional<Uuid> selection) {
    if (m_selectionID != selection) {
        m_selectionID = selection;
        Q_EMIT selectionIDChanged();
    }
}

void SharePreview::open(VisibleShareMonth month) {
    close();
    setSavedFileName(std::nullopt);
    const Uuid session = Uuid::random();
    m_sessionID = session;
    setState(Preparing{month});
    auto preparation = prepare(QPointer<SharePreview>(this), session, std::move(month));
    if (!preparation.isDone()) {
        m_preparation = std::move(preparation);
    }
}

Task<void> SharePreview::prepare(QPointer<SharePreview> preview, Uuid session, VisibleShareMonth month) {
    std::optional<RenderedShareImage> result;
    try {
        // The step is copied: the preview may be gone by the time the render ends.
        const RenderStep render = preview->m_render;
        result = co_await render(month);
    } catch (...) {
        result.reset(); // any error of the render is a failed preview; the error itself is not kept
    }
    const bool cancelled = co_await isTaskCancelled();
    if (cancelled || preview.isNull() || preview->m_sessionID != session) {
        co_return;
    }
    preview->m_preparation = {};
    if (result) {
        preview->setState(Ready{std::move(month), std::move(*result)});
    } else {
        preview->setState(Failed{std::move(month)});
    }
}

void SharePreview::close() {
    if (m_preparation.isValid()) {
        m_preparation.cancel();
        m_preparation = {};
    }
    // An answer could no longer be saved: the panel goes with the preview instead of saving nothing.
    if (m_asking.isValid()) {
        m_asking.cancel();
        m_asking = {};
    }
    m_sessionID.reset();
    setSelectionID(std::nullopt);
    setState(Closed{});
    dismissExportFailure(std::nullopt);
}

Task<RenderedShareImage> SharePreview::preparedImage() {
    const QPointer<SharePreview> preview(this);
    const std::optional<Uuid> session = m_sessionID;
    if (const Task<void> preparation = m_preparation; preparation.isValid()) {
        co_await preparation;
    }
    if (!session || preview.isNull() || preview->m_sessionID != session) {
        throw ShareMonthImageError(ShareMonthImageError::Case::previewUnavailable);
    }
    if (const auto* ready = std::get_if<Ready>(&preview->m_state)) {
        co_return ready->result;
    }
    if (std::holds_alternative<Failed>(preview->m_state)) {
        throw ShareMonthImageError(ShareMonthImageError::Case::renderingFailed);
    }
    throw ShareMonthImageError(ShareMonthImageError::Case::previewUnavailable);
}

Task<bool> SharePreview::exportImage() {
    if (!canExport() || !m_sessionID) {
        co_return false;
    }
    const auto* ready = std::get_if<Ready>(&m_state);
    if (ready == nullptr) {
        co_return false;
    }
    const QPointer<SharePreview> preview(this);
    const Uuid session = *m_sessionID;
    const RenderedShareImage result = ready->result;
    const std::string suggestedName = fileName(ready->month);
    const Uuid selection = Uuid::random();
    setSelectionID(selection);

    std::optional<std::filesystem::path> destination;
    bool answered = false;
    try {
        const DestinationStep ask = m_destination;
        const Task<std::optional<std::filesystem::path>> asking = ask(suggestedName);
        m_asking = asking;
        destination = co_await asking;
        answered = true;
    } catch (...) {
        answered = false;
    }
    const bool cancelled = co_await isTaskCancelled();

    bool written = false;
    if (answered && !cancelled && destination && !preview.isNull() && preview->m_sessionID == session) {
        try {
            preview->write(result, session, *destination);
            written = true;
        } catch (...) {
            written = false; // the failure message is already shown
        }
    }
    if (!preview.isNull() && preview->m_selectionID == selection) {
        preview->setSelectionID(std::nullopt);
    }
    co_return written;
}

void SharePreview::exportImage(const std::filesystem::path& file) {
    const auto* ready = std::get_if<Ready>(&m_state);
    if (!m_sessionID || ready == nullptr) {
        throw ShareMonthImageError(ShareMonthImageError::Case::previewUnavailable);
    }
    // Copied: a successful write closes the preview, which ends the state that holds the result.
    const RenderedShareImage result = ready->result;
    write(result, *m_sessionID, file);
}

void SharePreview::write(const RenderedShareImage& result, const Uuid& session, const std::filesystem::path& file) {
    const Uuid writtenFor = session;
    try {
        m_write(result.pngData, file);
    } catch (...) {
        if (m_sessionID == writtenFor) {
            dismissExportFailure(std::nullopt);
            const Uuid failure = Uuid::random();
            setExportFailure(ExportFailure{failure, exportFailureMessage});
            m_failureSleep = m_sleep(exportFailureSeconds);
            m_failureDismissal = dismissLater(QPointer<SharePreview>(this), m_failureSleep, failure);
        }
        throw;
    }
    if (m_sessionID == writtenFor) {
        close();
        setSavedFileName(file.filename().string());
    }
}

Task<void> SharePreview::dismissLater(QPointer<SharePreview> preview, Task<void> sleeping, Uuid failure) {
    try {
        co_await sleeping;
    } catch (const CancellationError&) {
        co_return;
    }
    // Cancelled meanwhile (a newer failure, a dismissal): this failure is no longer the one to clear.
    const bool cancelled = co_await isTaskCancelled();
    if (cancelled) {
        co_return;
    }
    if (!preview.isNull()) {
        preview->dismissExportFailure(failure);
    }
}

void SharePreview::dismissExportFailure(std::optional<Uuid> id) {
    if (id && (!m_exportFailure || m_exportFailure->id != *id)) {
        return;
    }
    if (m_failureDismissal.isValid()) {
        m_failureDismissal.cancel();
        m_failureSleep.cancel();
        m_failureDismissal = {};
        m_failureSleep = {};
    }
    setExportFailure(std::nullopt);
}

std::string SharePreview::fileName(const VisibleShareMonth& month) const {
    std::int64_t year = month.yearMonth.year;
    std::int64_t monthNumber = month.yearMonth.month;
    if (const auto interval = month.yearMonth.representedInterval(m_calendar)) {
        if (const auto first = CalendarDate::from(interval->start, m_presentationCalendar, false)) {
            year = first->year;
            monthNumber = first->month;
        }
    }
    std::string hex = Uuid::random().uuidString();
    hex.erase(std::remove(hex.begin(), hex.end(), '-'), hex.end());
    hex.resize(8);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char character) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    });
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%lld-%02lld_", static_cast<long long>(year),
                  static_cast<long long>(monthNumber));
    return prefix + hex + ".png";
}

Task<RenderedShareImage> SharePreview::renderInBackground(VisibleShareMonth month) {
    // The picture's pixels (21 MB) and its decoded copy are allocated and freed on worker threads. Freeing the
    // first such buffer makes glibc raise its mmap threshold above that size, so every later one comes from a
    // worker's arena, which keeps the pages once freed: resident memory grew by tens of megabytes with each
    // preview. A fixed threshold (glibc's initial one) keeps large buffers mapped on their own and unmapped when
    // freed.
    static const bool largeBuffersMapped = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    (void)largeBuffersMapped;
    // The worker gets its own copy of the month. The work is a named local: GCC 12 mishandles a
    // capturing lambda that is a temporary inside a co_await expression.
    auto work = [copy = std::make_shared<const VisibleShareMonth>(std::move(month))] {
        return ShareMonthImageRenderer::render(*copy);
    };
    auto rendering = runInBackground(std::move(work));
    co_return co_await rendering;
}

Task<void> SharePreview::sleepSeconds(double seconds) {
    co_await sleepFor(seconds);
}

Task<std::optional<std::filesystem::path>> SharePreview::noDestination(std::string) {
    co_return std::nullopt;
}

void SharePreview::writeAtomically(const QByteArray& data, const std::filesystem::path& file) {
    try {
        FileContents::replace(file, std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    } catch (const FileContentsError& error) {
        throw std::runtime_error("Cannot write " + file.string() + ": " + error.reason());
    }
}
