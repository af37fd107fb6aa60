#include "Acceptance/AcceptanceFailureText.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/AcceptanceDebugText.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Core/ActivityPreset.h"
#include "Core/ActivityRecordingError.h"
#include "Core/LocalPersistence.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Task.h"
#include "Presentation/Sharing/ShareMonthImage.h"
#include "Runtime/CalendarNavigationError.h"
#include "Runtime/HistoryClearingError.h"

#include <algorithm>
#include <cctype>

namespace {

// The runtime's payload-free errors name themselves "Type.case".
bool isCaseName(std::string_view text) {
    const auto point = text.find('.');
    return point != std::string_view::npos && point > 0 && point + 1 < text.size() &&
           std::all_of(text.begin(), text.end(), [](char character) {
               return character == '.' || std::isalnum(static_cast<unsigned char>(character)) != 0;
           });
}

} // namespace

namespace AcceptanceFailureText {

std::string errorDescription(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AcceptanceAccessibilityError& failure) {
        return failure.debugDescription();
    } catch (const ApplicationAcceptanceError& failure) {
        return failure.debugDescription();
    } catch (const CalendarNavigationError& failure) {
        const std::string name = AcceptanceDebugText::qualified(failure.what());
        if (failure.date()) {
            return name + "(" + AcceptanceDebugText::calendarDate(*failure.date()) + ")";
        }
        if (failure.month()) {
            return name + "(" + AcceptanceDebugText::yearMonth(*failure.month()) + ")";
        }
        return name;
    } catch (const ActivityPresetManagementError& failure) {
        // Never the feedback the person reads: drivers search for the case.
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const ActivityRecordingError& failure) {
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const HistoryClearingError& failure) {
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const ShareMonthImageError& failure) {
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const MilestoneBannerHandlingError& failure) {
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const MilestonePersistenceError& failure) {
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const ProductTelemetryPersistenceError& failure) {
        return AcceptanceDebugText::qualified(failure.what());
    } catch (const ModelStoreError& failure) {
        return AcceptanceDebugText::qualified("ModelStoreError.") + ModelStoreError::caseName(failure.errorCase()) +
               "(" + AcceptanceDebugText::quoted(failure.message()) + ")";
    } catch (const CancellationError&) {
        return AcceptanceDebugText::qualified("CancellationError");
    } catch (const std::exception& failure) {
        const std::string_view message = failure.what();
        return isCaseName(message) ? AcceptanceDebugText::qualified(message) : std::string(message);
    } catch (...) {
        return "unknown error";
    }
}

std::string text(std::string_view phase, std::string_view errorDescription) {
    std::string result = "Acceptance phase: ";
    result += phase;
    result += "\nUnable to write acceptance report: ";
    result += errorDescription;
    result += '\n';
    return result;
}

} // namespace AcceptanceFailureText
