/*
 * Builds small windows, buttons and text fields for tests that need widgets without the whole
 * program. The fixture owns the windows and drops them at teardown, while buttons and fields
 * belong to the parent they are given. Each button carries its own click count as a property, so
 * the count lives exactly as long as the button.
 */
#include "AcceptanceRun/Support/WidgetFixture.h"

#include "Support/EventLoop.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/PlainButtonStyle.h"

#include <QApplication>
#include <QVariant>

namespace {

constexpr const char* clickCount = "testClickCount";

} // namespace

void WidgetFixture::SetUp() {
    installViewAccessibility();
}

void WidgetFixture::TearDown() {
    m_windows.clear();
    settle();
}

QWidget* WidgetFixture::window(std::string_view identifier, QRect geometry) {
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QString::fromUtf8(identifier));
    window->setWindowTitle(QString::fromUtf8(identifier));
    window->setGeometry(geometry);
    window->show();
    // Taken before the move below, after which the local pointer is empty.
    QWidget* shown = window.get();
    m_windows.push_back(std::move(window));
    runEventLoopUntil([shown] { return shown->isVisible(); }, std::chrono::seconds(2));
    settle();
    return shown;
}

QWidget* WidgetFixture::hiddenWindow(std::string_view identifier) {
    // Shown first and then hidden, so the test gets a window that has been on screen, not one
    // never shown.
    QWidget* made = window(identifier);
    made->hide();
    settle();
    return made;
}

StyledButton* WidgetFixture::button(QWidget* parent, std::string_view label, QRect geometry) {
    auto* made = new StyledButton(std::make_shared<PlainButtonStyle>(), parent);
    made->setAccessibleLabel(QString::fromUtf8(label));
    made->setGeometry(geometry);
    made->setProperty(clickCount, 0);
    // The button is also the context object, so the connection ends with it and the captured
    // pointer is not used afterwards.
    QObject::connect(made, &QAbstractButton::clicked, made,
                     [made] { made->setProperty(clickCount, made->property(clickCount).toInt() + 1); });
    made->show();
    return made;
}

QLineEdit* WidgetFixture::field(QWidget* parent, std::string_view text, std::string_view identifier) {
    auto* made = new QLineEdit(QString::fromUtf8(text), parent);
    made->setObjectName(QString::fromUtf8(identifier));
    made->setGeometry(10, 60, 200, 28);
    made->show();
    return made;
}

int WidgetFixture::clicks(const StyledButton* button) const {
    return button->property(clickCount).toInt();
}

void WidgetFixture::settle() {
    runEventLoopFor(std::chrono::milliseconds(20));
}
