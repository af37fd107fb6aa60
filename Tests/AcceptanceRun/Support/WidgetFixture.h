#pragma once

#include "Views/Widgets/StyledButton.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string_view>
#include <vector>

// Small widget trees shown offscreen on the large screen, for the acceptance run's queries, waits and input: the
// test's windows are made here, laid out by hand, and go with the test.
class WidgetFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible top-level window; its objectName is its identifier.
    QWidget* window(std::string_view identifier, QRect geometry = QRect(100, 100, 600, 400));
    // A hidden one.
    QWidget* hiddenWindow(std::string_view identifier);
    // One of our buttons with its accessibility label, counting its clicks.
    StyledButton* button(QWidget* parent, std::string_view label, QRect geometry = QRect(10, 10, 120, 30));
    QLineEdit* field(QWidget* parent, std::string_view text, std::string_view identifier = {});
    int clicks(const StyledButton* button) const;

    // Lets showing, layout and queued events finish.
    static void settle();

private:
    std::vector<std::unique_ptr<QWidget>> m_windows;
};
