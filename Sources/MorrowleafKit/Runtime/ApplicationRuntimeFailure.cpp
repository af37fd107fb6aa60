#include "Runtime/ApplicationRuntimeFailure.h"

#include "Core/ActivityPreset.h"
#include "Core/ActivityRecordingError.h"
#include "Core/LocalPersistence.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Task.h"
#include "Presentation/Sharing/ShareMonthImage.h"
#include "Runtime/CalendarNavigationError.h"
#include "Runtime/HistoryClearingError.h"

namespace ApplicationRuntimeFailure {

bool isDocumented(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const CalendarNavigationError&) {
        return true;
    } catch (const ActivityRecordingError&) {
        return true;
    } catch (const ActivityPresetManagementError&) {
        return true;
    } catch (const HistoryClearingError&) {
        return true;
    } catch (const MilestoneBannerHandlingError&) {
        return true;
    } catch (const MilestonePersistenceError&) {
        return true;
    } catch (const ProductTelemetryPersistenceError&) {
        return true;
    } catch (const ShareMonthImageError&) {
        return true;
    } catch (const ModelStoreError&) {
        return true;
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace ApplicationRuntimeFailure
