#include "Views/Readers/ViewAccessibility.h"
#include "Views/Widgets/OverlayScrollBar.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <climits>
#include <gtest/gtest.h>

namespace {

// An area filling a window 300 × 200, over content as wide and `height` tall.
class TransparentScrollAreaTests : public ::testing::Test {
protected:
    void show(int height) {
        window.resize(300, 200);
        area = new TransparentScrollArea(&window);
        area->setGeometry(window.rect());
        content = new QWidget();
        content->resize(300, height);
        area->setContent(content);
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    TransparentScrollArea* area = nullptr;
    QWidget* content = nullptr;
};

TEST_F(TransparentScrollAreaTests, TheOverlayBarLiesOverTheContentOnlyWhileThereIsSomethingToScrollAndScrollsTheArea) {
    show(100);
    OverlayScrollBar* bar = area->overlayBar();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(area->viewport()->width(), 300);
    EXPECT_FALSE(content->autoFillBackground());

    // Taller content: the bar shows over the right edge, and the content keeps its width.
    content->resize(300, 1000);
    QApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(area->viewport()->width(), 300);
    EXPECT_EQ(bar->geometry(), QRect(300 - OverlayScrollBar::thickness, 0, OverlayScrollBar::thickness, 200));
    EXPECT_EQ(bar->maximum(), area->verticalScrollBar()->maximum());

    // Either bar moves the other; the wheel over the content moves both.
    area->verticalScrollBar()->setValue(50);
    EXPECT_EQ(bar->value(), 50);
    bar->setValue(120);
    EXPECT_EQ(area->verticalScrollBar()->value(), 120);
    QWheelEvent wheel(QPointF(100, 100), area->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    EXPECT_GT(bar->value(), 120);
    EXPECT_EQ(bar->value(), area->verticalScrollBar()->value());
}

// To readers, the area holds its viewport, and the content in it; its overlay bar is none of its elements. An index
// out of that range answers nothing.
TEST_F(TransparentScrollAreaTests, AReaderFindsTheContentInTheAreaAndNothingOutOfItsRange) {
    installViewAccessibility();
    show(1000);
    ASSERT_TRUE(area->overlayBar()->isVisible());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(area);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Client);
    ASSERT_EQ(element->childCount(), 1);
    EXPECT_EQ(element->child(0), QAccessible::queryAccessibleInterface(area->viewport()));
    EXPECT_EQ(element->child(0)->child(0), QAccessible::queryAccessibleInterface(content));
    for (const int index : {1, 2, INT_MAX, -1, INT_MIN}) {
        EXPECT_EQ(element->child(index), nullptr) << index;
    }
}

} // namespace
