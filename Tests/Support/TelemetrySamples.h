#pragma once

#include "Telemetry/ProductTelemetry.h"

#include <string>
#include <utility>

// A disclosure on which a telemetry choice may be recorded: every field present and not blank.
inline ProductTelemetryDisclosure completeDisclosure(std::string purpose = "Product improvement") {
    ProductTelemetryDisclosure disclosure;
    disclosure.operatorIdentity = "Quillory Studio";
    disclosure.operatorContact = "privacy@example.com";
    disclosure.dataCategories = {"使用事件"};
    disclosure.purpose = std::move(purpose);
    disclosure.recipient = "Analytics";
    disclosure.processingRegion = ProductTelemetryProcessingRegion::europeanUnion;
    disclosure.crossBorderTransfer = "None";
    disclosure.rawRetention = "30 days";
    disclosure.withdrawal = "Settings";
    disclosure.deletion = "On request";
    return disclosure;
}
