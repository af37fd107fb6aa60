#pragma once

#include "Core/ApplicationConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

class LocalPersistence;

// Why the screenshot mode cannot start; the description is shown to the person.
class ScreenshotDataError : public std::runtime_error {
public:
    enum class Case { noActivityPresets, septemberNotFinished };

    explicit ScreenshotDataError(Case errorCase);

    static ScreenshotDataError noActivityPresets() { return ScreenshotDataError(Case::noActivityPresets); }
    static ScreenshotDataError septemberNotFinished() { return ScreenshotDataError(Case::septemberNotFinished); }

    Case errorCase() const { return m_case; }
    static std::string_view description(Case errorCase);

    bool operator==(const ScreenshotDataError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

// SplitMix64 from a fixed seed, with the bounded draw and the shuffle the screenshot data is made with, so the
// same stored data always gives the same screenshot data.
class ScreenshotRandomGenerator {
public:
    static constexpr std::uint64_t seed = 0x20260901;

    std::uint64_t next();
    // A number in [0, upperBound) without bias; `upperBound` > 0.
    std::uint64_t next(std::uint64_t upperBound);
    template <typename T> void shuffle(std::vector<T>& values) {
        for (std::size_t index = 0; index + 1 < values.size(); ++index) {
            const auto offset = static_cast<std::size_t>(next(values.size() - index));
            if (offset != 0) {
                std::swap(values[index], values[index + offset]);
            }
        }
    }

    std::uint64_t state = seed;
};

// The screenshot mode's data: an in-memory copy of the store with generated records for September 2026.
struct SeptemberScreenshotData {
    // Copies the current activities (tracking from 1 September 2026 at the latest), the ended series and the records
    // of `source` into a new in-memory store, and adds records on 24 days of September 2026 (more when the source
    // has records on more days). Needs at least one activity and, in a Gregorian configuration, a today on or after
    // 30 September 2026. `source` is only read.
    static std::unique_ptr<LocalPersistence> makePersistence(LocalPersistence& source,
                                                             const ApplicationConfiguration& configuration);

    // `count` distinct positions below `presetCount`, drawn without replacement with weights 10, 9, 7, 5, 4 and 3
    // for every later position, in pick order.
    static std::vector<std::size_t> activityIndices(std::size_t count, std::size_t presetCount,
                                                    ScreenshotRandomGenerator& random);

    SeptemberScreenshotData() = delete;
};
