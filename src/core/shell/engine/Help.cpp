/*
 * Turns a help context into a local HTML page and hands it, as a file URL, to the one opener
 * installed for the process. ShowHelp takes the help file's path from the current data module and
 * HelpPage picks the page.
 */
#include "core/shell/engine/Help.h"

#include "core/session/engine/MainModule.h"
#include "core/session/engine/ProgramSettings.h"
#include "platform/data/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

namespace {

HelpOpener& opener() {
    static HelpOpener installed;
    return installed;
}

} // namespace

QString HelpPage(const QString& helpFile, int context) {
    const QFileInfo contents(helpFile);
    if (helpFile.isEmpty() || !contents.isFile()) return {};
    // Context 120 gives "120.html" when that file exists, else the contents; 0 and negative
    // contexts go straight to the contents.
    if (context > 0) {
        const QFileInfo page(contents.dir(), QStringLiteral("%1.html").arg(context));
        if (page.isFile()) return page.absoluteFilePath();
    }
    return contents.absoluteFilePath();
}

HelpOpener SetHelpOpener(HelpOpener o) {
    // Moved out before the new one is stored, so the caller can put it back later.
    HelpOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

bool ShowHelp(int context) {
    TMyDM* dm = CurrentDataModule();
    const QString file = dm ? HelpFileSetting(*dm) : QString();
    const QString page = HelpPage(file, context);
    if (page.isEmpty()) {
        ReportWarning(file.isEmpty()
                          ? QStringLiteral("A ajuda não está instalada.")
                          : QStringLiteral("A ajuda não está instalada: não foi encontrado o ficheiro "
                                           "\"%1\".")
                                .arg(file));
        return false;
    }
    if (!opener() || !opener()(QUrl::fromLocalFile(page))) {
        ReportError(QStringLiteral("Não foi possível abrir a ajuda!"));
        return false;
    }
    return true;
}

} // namespace kv
