#include "Acceptance/Toolkit/AcceptanceTiming.h"

#include <algorithm>
#include <cmath>

namespace {

Task<void> sleepOnMonotonicClock(std::chrono::milliseconds duration) {
    co_await sleepFor(std::chrono::duration<double>(duration).count());
}

} // namespace

const AcceptanceTiming& AcceptanceTiming::real() {
    static const AcceptanceTiming timing{[] { return std::chrono::system_clock::now(); }, &sleepOnMonotonicClock};
    return timing;
}

std::chrono::system_clock::time_point AcceptanceTiming::deadline(double timeout) const {
    const double seconds = std::isfinite(timeout) ? std::clamp(timeout, -1.0e9, 1.0e9) : 0.0;
    return now() +
           std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds));
}
