/*
 * Loads two Qt catalogues into the application object, which must exist beforehand and owns the
 * translators. One that fails to load is deleted and skipped, and a single success is enough for
 * true.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kv::ui {

bool InstallQtTranslations() {
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    // The translator installed last is asked first.
    for (const char* name : {"qtbase_pt_BR", "qt_pt_PT"}) {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(QString::fromLatin1(name), dir)) {
            QCoreApplication::installTranslator(t);
            any = true;
        } else {
            delete t;
        }
    }
    return any;
}

} // namespace kv::ui
