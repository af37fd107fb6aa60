#include "Accessibility/AccessibilityElement.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Widgets/ApplicationToastView.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ApplicationToastViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        installViewAccessibility();
        host.resize(900, 200);
        toast = new ApplicationToastView(&host);
        toast->setIcon("exclamationmark.circle.fill", QColor("#C96A64"));
        host.show();
    }

    void place() {
        toast->resize(toast->sizeHint());
        toast->move(20, 20);
        QApplication::processEvents();
    }

    QWidget host;
    ApplicationToastView* toast = nullptr;
};

TEST_F(ApplicationToastViewTest, OneElementLabelledWithItsMessageFramedByItsCapsuleThatTakesNoClicks) {
    toast->setMessage(QStringLiteral("Enter an activity name"));
    place();
    const auto element = AccessibilityElement::from(toast);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->labels().value(0), QStringLiteral("Enter an activity name"));
    EXPECT_TRUE(element->children().empty());
    const QRect capsule(toast->mapToGlobal(toast->capsuleRect().topLeft()), toast->capsuleRect().size());
    EXPECT_EQ(element->frame(), QRectF(capsule));
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(toast->displayedText(), toast->message());
}

TEST_F(ApplicationToastViewTest, ALongMessageIsCutWithinTheMaximumWidthWhileItsLabelStaysWhole) {
    const QString names[] = {QString(10000, QChar(u'x')), QStringLiteral("\u05E9\u05DC\u05D5\u05DD ").repeated(400),
                             QStringLiteral("\x01\x02\t\n\x7F").repeated(50)};
    toast->setMaximumCapsuleWidth(440);
    for (const QString& name : names) {
        toast->setMessage(name);
        place();
        EXPECT_LE(toast->capsuleRect().width(), 440);
        EXPECT_EQ(AccessibilityElement::from(toast)->labels().value(0), name);
        EXPECT_LT(toast->displayedText().size(), name.size());
        toast->grab();
    }
}

} // namespace
