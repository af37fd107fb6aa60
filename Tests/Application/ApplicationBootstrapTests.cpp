/*
 * Checks that the screenshot request is recognised when one element of the argument list equals
 * the flag exactly, at any position including the first.
 */
#include "ApplicationBootstrap.h"

#include <gtest/gtest.h>

namespace {

TEST(ApplicationBootstrapTests, OnlyTheWholeArgumentAsWrittenAsksForTheScreenshotMonth) {
    struct Case {
        std::vector<std::string> arguments;
        bool requested;
    };
    for (const Case& item : {
             Case{{"Quillory"}, false},
             Case{{"Quillory", "--screenshot-september"}, true},
             Case{{"Quillory", "-x", "--screenshot-september", "--other"}, true},
             Case{{"--screenshot-september"}, true},
             Case{{"Quillory", "--screenshot-september2"}, false},
             Case{{"Quillory", "--Screenshot-September"}, false},
             Case{{"Quillory", "--screenshot-september=yes"}, false},
             Case{{"Quillory", " --screenshot-september"}, false},
         }) {
        // A failure prints the last argument, so a case needs a non-empty list; the third case
        // prints "--other", not the flag.
        EXPECT_EQ(ApplicationBootstrap::isScreenshotRequested(item.arguments), item.requested) << item.arguments.back();
    }
}

} // namespace
