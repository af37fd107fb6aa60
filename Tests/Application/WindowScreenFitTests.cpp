#include "Application/PointerDesktop.h"
#include "Application/ProgramRun.h"
#include "Support/EventLoop.h"
#include "Support/QtPrinters.h"
#include "Support/RuntimeTestSupport.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <gtest/gtest.h>
#include <string>

// The built program's window on screens of several sizes, under a window manager that frames it.

namespace {

class WindowScreenFitTest : public RuntimeTest {};

// All of the window, the manager's frame included, lies on the screen: at the default size where the screen has room
// for it, otherwise as large as the screen allows.
TEST_F(WindowScreenFitTest, TheWholeWindowLiesOnTheScreen) {
    for (const QSize screen : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 720)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height());
        PointerDesktop desktop(true, screen);
        ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
        ProgramRun program(QString::fromStdString((folder() / ("home" + std::to_string(screen.width()))).string()));
        desktop.prepare(program);
        program.start();
        const QString window = desktop.waitForWindow(QStringLiteral("Quillory"));
        ASSERT_FALSE(window.isEmpty()) << "the window never showed\n" << program.account() << "\n" << desktop.account();

        // The manager says how wide its frame is on each side once it has framed the window.
        const QRegularExpression extents(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        QRect content;
        QRect whole;
        QSize expected;
        const bool placed = runEventLoopUntil([&] {
            const QRegularExpressionMatch match = extents.match(desktop.run(
                {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}, QStringLiteral("xprop")));
            if (!match.hasMatch()) {
                return false;
            }
            const int left = match.captured(1).toInt();
            const int right = match.captured(2).toInt();
            const int top = match.captured(3).toInt();
            const int bottom = match.captured(4).toInt();
            content = desktop.contentFrame(window);
            whole = content.adjusted(-left, -top, right, bottom);
            expected = QSize(1360, 780).boundedTo(screen - QSize(left + right, top + bottom));
            return QRect(QPoint(0, 0), screen).contains(whole) && content.size() == expected;
        });
        EXPECT_TRUE(placed) << "the window with its frame at (" << whole.x() << ", " << whole.y() << ") "
                            << testing::PrintToString(whole.size()) << ", its content "
                            << testing::PrintToString(content.size()) << " where " << testing::PrintToString(expected)
                            << " was expected";
    }
}

} // namespace
