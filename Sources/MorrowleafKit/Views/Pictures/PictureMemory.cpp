#include "Views/Pictures/PictureMemory.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t largePage = std::size_t(2) << 20;
// A layer opened again or the next day's records come within seconds; memory idle for longer goes back.
constexpr auto keptFor = std::chrono::seconds(10);
constexpr std::size_t keptMappings = 4;

struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
    Clock::time_point released;
};

// Mappings of pictures that went, kept a while for the next picture of the same size.
class SparePool {
public:
    static SparePool& shared() {
        // Never destroyed: pictures may go after static destruction has begun.
        static auto* pool = new SparePool;
        return *pool;
    }

    void* take(std::size_t length) {
        const std::lock_guard lock(m_mutex);
        for (auto spare = m_spares.begin(); spare != m_spares.end(); ++spare) {
            if (spare->length == length) {
                void* start = spare->start;
                m_spares.erase(spare);
                return start;
            }
        }
        return nullptr;
    }

    void give(Mapping mapping) {
        auto* application = QCoreApplication::instance();
        if (application == nullptr) {
            munmap(mapping.start, mapping.length);
            return;
        }
        bool isSweepDue = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_spares.size() == keptMappings) {
                munmap(m_spares.front().start, m_spares.front().length);
                m_spares.erase(m_spares.begin());
            }
            mapping.released = Clock::now();
            m_spares.push_back(mapping);
            isSweepDue = !std::exchange(m_isSweepPending, true);
        }
        if (isSweepDue) {
            scheduleSweep(application, keptFor);
        }
    }

private:
    // The sweep runs on the application's thread, whichever thread let the picture go (a timer is started there).
    void scheduleSweep(QCoreApplication* application, Clock::duration after) {
        const auto milliseconds = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(after).count());
        QMetaObject::invokeMethod(
            application,
            [this, application, milliseconds] {
                QTimer::singleShot(milliseconds, application, [this, application] { sweep(application); });
            },
            Qt::QueuedConnection);
    }

    void sweep(QCoreApplication* application) {
        std::optional<Clock::duration> next;
        {
            const std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            std::erase_if(m_spares, [&](const Mapping& spare) {
                if (now - spare.released < keptFor) {
                    return false;
                }
                munmap(spare.start, spare.length);
                return true;
            });
            if (m_spares.empty()) {
                m_isSweepPending = false;
            } else {
                next = m_spares.front().released + keptFor - now;
            }
        }
        if (next) {
            scheduleSweep(application, *next);
        }
    }

    std::mutex m_mutex;
    std::vector<Mapping> m_spares;
    bool m_isSweepPending = false;
};

void release(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    SparePool::shared().give(*mapping);
    delete mapping;
}

// `length` bytes starting on a large page, marked for large pages; null when the system refuses.
void* mapOnLargePages(std::size_t length) {
    // Mapped a large page longer, and the unaligned ends given back.
    void* raw = mmap(nullptr, length + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (address + largePage - 1) & ~(largePage - 1);
    if (const std::size_t head = aligned - address; head > 0) {
        munmap(raw, head);
    }
    if (const std::size_t tail = largePage - (aligned - address); tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    void* start = reinterpret_cast<void*>(aligned);
    // Only advice: without large pages the memory is the same, only slower to touch.
    (void)madvise(start, length, MADV_HUGEPAGE);
    return start;
}

} // namespace

QImage PictureMemory::image(QSize pixels, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (pixels.isEmpty() || depth % 8 != 0) {
        return QImage(pixels, format);
    }
    // Lines of whole 32-bit words, as QImage lays them.
    const auto bytesPerLine = static_cast<std::size_t>((static_cast<qint64>(pixels.width()) * depth + 31) / 32 * 4);
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(pixels.height());
    if (bytes < largePage) {
        return QImage(pixels, format);
    }
    // The part past the last whole large page lies on small pages: no memory is taken that the picture does not use.
    const auto smallPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (bytes + smallPage - 1) / smallPage * smallPage;
    void* start = SparePool::shared().take(length);
    if (start == nullptr) {
        start = mapOnLargePages(length);
    }
    if (start == nullptr) {
        return QImage(pixels, format);
    }
    return QImage(static_cast<uchar*>(start), pixels.width(), pixels.height(), static_cast<qsizetype>(bytesPerLine),
                  format, release, new Mapping{start, length, {}});
}

QImage PictureMemory::copy(const QImage& source, const QRect& area) {
    const QRect read = area & source.rect();
    if (source.depth() % 8 != 0) {
        return source.copy(read);
    }
    QImage copied = image(read.size(), source.format());
    if (copied.isNull() || read.isEmpty()) {
        return copied;
    }
    const int bytesPerPixel = source.depth() / 8;
    const auto lineBytes = static_cast<std::size_t>(read.width() * bytesPerPixel);
    for (int y = 0; y < read.height(); ++y) {
        std::memcpy(copied.scanLine(y), source.constScanLine(read.top() + y) + read.left() * bytesPerPixel, lineBytes);
    }
    copied.setDevicePixelRatio(source.devicePixelRatio());
    return copied;
}
