#pragma once

#include <QUrl>
#include <functional>

// Opens a web address in the person's browser without waiting or checking. Tests put their own opener in its place
// so that none starts a browser.
class URLOpener {
public:
    using Opener = std::function<void(const QUrl&)>;

    static void open(const QUrl& url);
    // An empty opener restores the system's.
    static void replace(Opener opener);
};
