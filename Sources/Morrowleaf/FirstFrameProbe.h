#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include <QByteArray>
#include <QString>

#include <QWidget>
#include <functional>

// For scripts that start the program to look at it or to time it, not for people: once `painted` has drawn its
// first frame, writes "first-frame <milliseconds since the epoch>" and "first-frame-cpu-ms <the process's CPU
// milliseconds>" to standard output, saves the window as a PNG when a file is given, waits a second for the process
// to settle, writes "idle-rss-kb <resident memory>" and quits the application, with status 1 when the PNG could not
// be saved.
class FirstFrameProbe : public QObject {
    Q_OBJECT

public:
    // Set to any value: time the first frame and quit.
    static constexpr const char* exitVariable = "MORROWLEAF_EXIT_AFTER_FIRST_FRAME";
    // Set to a file: also save the first frame there.
    static constexpr const char* screenshotVariable = "MORROWLEAF_FIRST_FRAME_SCREENSHOT";

    // Whether either variable asks for a probe.
    static bool isRequested();
    // Resident memory of this process in kilobytes, 0 when unknown.
    static long residentKilobytes();

    // Writes a file's bytes, or throws a std::exception that says why not.
    using Writer = std::function<void(const QString& file, const QByteArray& bytes)>;

    // `painted` is watched for its first paint; `window` is what gets saved, through `write`.
    FirstFrameProbe(QWidget* painted, QWidget* window, QString screenshotFile = QString(), Writer write = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();
    bool saveScreenshot() const;

    QPointer<QWidget> m_window;
    QString m_screenshotFile;
    Writer m_write;
    bool m_seen = false;
};
