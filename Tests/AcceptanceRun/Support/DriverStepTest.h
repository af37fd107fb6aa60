#pragma once

#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Support/RootViewTest.h"

#include <string>

// Script steps carried out on the real root view, as the run carries them out.
class DriverStepTest : public RootViewTest {
protected:
    void perform(ApplicationAcceptanceInteraction interaction);
    // The debug text of the step's error; "done" when it succeeds.
    std::string failure(ApplicationAcceptanceInteraction interaction);
};
