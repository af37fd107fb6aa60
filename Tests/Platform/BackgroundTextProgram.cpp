// Paints text on a background worker, then ends the application the usual way. A worker that painted text holds Qt
// font caches of its own: the program must end cleanly, with status 0, however its workers are torn down.

#include "Platform/Task.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace {

Task<void> paintThenQuit() {
    auto painted = runInBackground([] {
        QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawText(QPointF(10, 40), QStringLiteral("Text painted on a worker"));
        return !image.isNull();
    });
    co_await painted;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    const Task<void> task = paintThenQuit();
    return QGuiApplication::exec();
}
