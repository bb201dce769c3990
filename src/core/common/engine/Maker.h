#pragma once

// Who makes the program: its name, contact points, and the tax registration number the
// tax audit file names as the software's producer.

#include <QString>

namespace kv {

inline const QString kMakerName = QStringLiteral("Brontavic®");
inline const QString kMakerMail = QStringLiteral("suporte@brontavic.pt");
inline const QString kMakerWeb = QStringLiteral("https://www.brontavic.pt");
inline const QString kMakerTaxID = QStringLiteral("500000000");
// What the program's e-mails name as their mailer.
inline const QString kMakerMailer = QStringLiteral("Brontavic");

} // namespace kv
