/*
 * Hands an address, once SafeUrl has converted it, to a replaceable launcher function and shows a
 * warning when that does not work.
 */
#include "core/forms/windows/OpenUrl.h"

#include "core/common/engine/Urls.h"
#include "platform/ui/MessageBoxes.h"

#include <QDesktopServices>

namespace {

const QString kInternetFailure = QStringLiteral("Não foi possível chamar o programa de acesso à Internet!");

UrlLauncher& launcher() {
    static UrlLauncher l = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return l;
}

} // namespace

bool OpenURL(const QVariant& url, const QString& failureMessage) {
    if (url.isNull() || !url.isValid()) return false;
    const QUrl target = SafeUrl(url.toString());
    // The tests run in this order because calling an empty std::function throws; with no launcher
    // set the warning appears instead.
    if (target.isValid() && launcher() && launcher()(target)) return true;
    kv::WarningBox(failureMessage.isEmpty() ? kInternetFailure : failureMessage);
    return false;
}

UrlLauncher SetUrlLauncher(UrlLauncher l) {
    UrlLauncher previous = std::move(launcher());
    launcher() = std::move(l);
    return previous;
}
