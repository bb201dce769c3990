#pragma once

#include <QString>

namespace kv::report {

class PageSource;

// The document properties written into every PDF of the program.
struct PdfProperties {
    QString title;
    QString author = QStringLiteral("Brontavic®");
    QString subject = QStringLiteral("Brontavic PDF export");
    QString creator = QStringLiteral("Brontavic® - Kelvamar");
};

// Writes every page (fonts embedded) to `path`: first to a file beside it, which then
// takes the name, so a failed export leaves no file and never an old one passing as
// new. False (and *error set) on failure.
bool ExportToPdf(PageSource& source, const QString& path, const PdfProperties& properties = {},
                 QString* error = nullptr);

} // namespace kv::report
