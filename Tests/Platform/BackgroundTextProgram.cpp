// Paints text on a background worker, then ends the application the usual way. A worker that painted text holds Qt
// font caches of its own: the program must end cleanly, with status 0, however its workers are torn down, and the
// worker must be gone by the time the application object is, while Qt's fonts are still there.

#include "Platform/Task.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace {

Task<void> paintThenQuit(QPointer<QThread>* worker) {
    auto painted = runInBackground([] {
        QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawText(QPointF(10, 40), QStringLiteral("Text painted on a worker"));
        return QPointer<QThread>(QThread::currentThread());
    });
    *worker = co_await painted;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QPointer<QThread> worker;
    {
        QGuiApplication application(argc, argv);
        const Task<void> task = paintThenQuit(&worker);
        if (QGuiApplication::exec() != 0 || worker.isNull()) {
            return 1;
        }
    }
    if (!worker.isNull()) {
        std::fprintf(stderr, "The worker that painted text outlived the application\n");
        return 1;
    }
    return 0;
}
