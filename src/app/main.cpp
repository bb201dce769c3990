#include <QApplication>
#include <QLabel>

#include "db/Database.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvamarOBRAS"));
    QLabel label(QStringLiteral("KelvamarOBRAS"));
    label.show();
    const int rc = app.exec();
    kv::db::shutdownClient();
    return rc;
}
