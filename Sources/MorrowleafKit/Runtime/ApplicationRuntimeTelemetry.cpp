#include "Runtime/ApplicationRuntime.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/LocalPersistence.h"
#include "Telemetry/ProductTelemetryEventSanitizer.h"

#include <cctype>
#include <sys/utsname.h>

namespace {

// The major version of the running kernel: the leading number of its release ("6.1.0-18-amd64" gives 6), 0 when
// it has none.
std::int64_t operatingSystemMajorVersion() {
    utsname system{};
    if (uname(&system) != 0) {
        return 0;
    }
    std::int64_t number = 0;
    for (std::size_t index = 0; index < 9 && std::isdigit(static_cast<unsigned char>(system.release[index])); ++index) {
        number = number * 10 + (system.release[index] - '0');
    }
    return number;
}

// The status line of the settings' telemetry section; none while telemetry is unavailable.
std::string productTelemetryStatusLine(ProductTelemetryParticipation participation) {
    switch (participation) {
    case ProductTelemetryParticipation::unavailable:
        return {};
    case ProductTelemetryParticipation::undecided:
        return "当前状态：暂未选择";
    case ProductTelemetryParticipation::refused:
        return "当前状态：未参加";
    case ProductTelemetryParticipation::participating:
        return "当前状态：已参加";
    case ProductTelemetryParticipation::requiresReconsent:
        return "当前状态：数据处理说明已更新，匿名使用改进已暂停";
    }
    return {};
}

} // namespace

void ApplicationRuntime::setProductTelemetryParticipation(ProductTelemetryParticipation participation) {
    assign(m_productTelemetryParticipation, participation, &ApplicationRuntime::productTelemetryParticipationChanged);
}

void ApplicationRuntime::setTelemetryIdentifier(const std::optional<std::string>& identifier) {
    assign(m_telemetryIdentifier, identifier);
}

void ApplicationRuntime::setProductTelemetryChoiceFailureFeedback(const std::optional<std::string>& feedback) {
    assign(m_productTelemetryChoiceFailureFeedback, feedback);
}

bool ApplicationRuntime::isProductTelemetryParticipationPromptPresented() const {
    return m_productTelemetryParticipation == ProductTelemetryParticipation::undecided;
}

void ApplicationRuntime::joinProductTelemetry() {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::undecided &&
        m_productTelemetryParticipation != ProductTelemetryParticipation::refused &&
        m_productTelemetryParticipation != ProductTelemetryParticipation::requiresReconsent) {
        return;
    }
    if (!m_productTelemetryDisclosure || !m_productTelemetryAdapter) {
        return;
    }
    const std::string identifier = m_telemetryIdentifier.value_or(Uuid::random().uuidString());
    try {
        m_persistence->replaceProductTelemetryParticipation(ProductTelemetryParticipation::participating, identifier,
                                                            *m_productTelemetryDisclosure);
    } catch (const std::exception&) {
        handleProductTelemetryChoicePersistenceFailure();
        return;
    }
    setTelemetryIdentifier(identifier);
    setProductTelemetryParticipation(ProductTelemetryParticipation::participating);
    m_productTelemetryAdapter->initialize(identifier);
    emitDailyFirstActiveIfNeeded(currentInstant());
}

void ApplicationRuntime::declineProductTelemetry() {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::undecided || !m_productTelemetryDisclosure) {
        return;
    }
    try {
        m_persistence->replaceProductTelemetryParticipation(ProductTelemetryParticipation::refused, std::nullopt,
                                                            *m_productTelemetryDisclosure);
    } catch (const std::exception&) {
        handleProductTelemetryChoicePersistenceFailure();
        return;
    }
    setTelemetryIdentifier(std::nullopt);
    setProductTelemetryParticipation(ProductTelemetryParticipation::refused);
}

void ApplicationRuntime::dismissProductTelemetryChoiceFailure() {
    setProductTelemetryChoiceFailureFeedback(std::nullopt);
}

// The prompt closes; nothing is captured for the rest of the run unless the person joins again.
void ApplicationRuntime::handleProductTelemetryChoicePersistenceFailure() {
    setProductTelemetryParticipation(m_telemetryIdentifier ? ProductTelemetryParticipation::requiresReconsent
                                                           : ProductTelemetryParticipation::refused);
    setProductTelemetryChoiceFailureFeedback(productTelemetryChoiceFailureText);
}

// The marker is written before the event is captured: a day counts once even when the event goes no further.
void ApplicationRuntime::emitDailyFirstActiveIfNeeded(Instant instant) {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating || !m_telemetryIdentifier) {
        return;
    }
    // The telemetry day is the mainland-China day, whatever the configured calendar and zone.
    const Calendar chinaCalendar = ApplicationConfiguration::mainlandChinaCalendar();
    const auto day = CalendarDate::from(instant, chinaCalendar, false);
    if (!day) {
        return;
    }
    try {
        const auto marker = m_persistence->productTelemetryDailyFirstActiveMarker();
        if (marker && marker->telemetryIdentifier == *m_telemetryIdentifier) {
            const auto order = day->comparison(marker->date, chinaCalendar);
            if (!order || *order != std::weak_ordering::greater) {
                return;
            }
        }
        m_persistence->replaceProductTelemetryDailyFirstActiveMarker({*m_telemetryIdentifier, *day});
    } catch (const std::exception&) {
        // The next activation tries again.
        return;
    }
    captureProductTelemetryEvent(
        ProductTelemetryEventName::dailyFirstActive,
        {{"activity_preset_count",
          ProductTelemetryPropertyValue::integer(static_cast<std::int64_t>(activityPresets().size()))},
         {"lifetime_recording_day_total", ProductTelemetryPropertyValue::integer(recordingDayTotal())}},
        instant);
}

std::vector<std::string> ApplicationRuntime::productTelemetrySettingsVisibleTexts() const {
    if (!m_productTelemetryDisclosure ||
        m_productTelemetryParticipation == ProductTelemetryParticipation::unavailable) {
        return {};
    }
    std::vector<std::string> texts{"遥测参与状态", productTelemetryStatusLine(m_productTelemetryParticipation)};
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating) {
        texts.emplace_back(AccessibilityLabels::joinProductTelemetry);
    }
    const auto disclosureTexts = m_productTelemetryDisclosure->visibleTexts();
    texts.insert(texts.end(), disclosureTexts.begin(), disclosureTexts.end());
    return texts;
}

void ApplicationRuntime::captureProductTelemetryEvent(ProductTelemetryEventName name,
                                                      ProductTelemetryProperties properties,
                                                      std::optional<Instant> instant) {
    if (m_productTelemetryParticipation != ProductTelemetryParticipation::participating || !m_telemetryIdentifier ||
        !m_productTelemetryAdapter) {
        return;
    }
    properties.insert_or_assign("platform", ProductTelemetryPropertyValue::string("macOS"));
    if (m_applicationMetadata.appVersion) {
        properties.insert_or_assign("app_version",
                                    ProductTelemetryPropertyValue::string(*m_applicationMetadata.appVersion));
    }
    properties.insert_or_assign("os_major_version",
                                ProductTelemetryPropertyValue::integer(operatingSystemMajorVersion()));
    properties.insert_or_assign("cpu_architecture", ProductTelemetryPropertyValue::string("apple_silicon"));
    const ProductTelemetrySemanticEvent event{std::string(rawValue(name)), instant.value_or(currentInstant()),
                                              std::move(properties)};
    if (const auto sanitized = ProductTelemetryEventSanitizer::sanitize(event)) {
        m_productTelemetryAdapter->capture(*sanitized);
    }
}
