// The floor of the start-up measurement: a bare Qt Widgets program that registers the program's font files, shows
// a window of the program's size with a line of text in them, and reports its first frame and its idle memory the
// way the program does (FirstFrameProbe), then quits. scripts/measure-startup.sh runs it beside the program.

#include "FirstFrameProbe.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF7, 0xF6, 0xF3));
        painter.setFont(QFont(QStringLiteral("Manrope"), 36));
        painter.drawText(QPointF(36, 80), QStringLiteral("Sep 2026"));
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: StartupFloor <font folder>\n");
        return 2;
    }
    const QDir fonts(QString::fromLocal8Bit(argv[1]));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    }
    Page page;
    page.resize(1360, 780);
    new FirstFrameProbe(&page, &page);
    page.show();
    return QApplication::exec();
}
