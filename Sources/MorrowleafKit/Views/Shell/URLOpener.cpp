/*
 * Sends an address to the replacement opener, shared by the whole process, when one is set, and
 * otherwise to the desktop's handler.
 */
#include "Views/Shell/URLOpener.h"

#include <QDesktopServices>

namespace {

URLOpener::Opener& replacement() {
    static URLOpener::Opener opener;
    return opener;
}

} // namespace

void URLOpener::open(const QUrl& url) {
    if (replacement()) {
        replacement()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void URLOpener::replace(Opener opener) {
    replacement() = std::move(opener);
}
