#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TMyDM;

namespace kv {

// The company's three pairs of document headers and footers: rich texts of its settings
// row, printed by the templates.
class TCabecalhosRodapes {
public:
    static constexpr int kCount = 6;
    // The columns in the editor's order: header 1, footer 1, … footer 3.
    static const QStringList& Colunas();

    // The six texts of the settings row the program reads (null for a null column).
    static QList<QVariant> Ler(TMyDM& dm);
    // Writes the six texts in one unit of work: all or none. A failure leaves as the
    // database's error; no row for the branch leaves as a refusal.
    static void Gravar(TMyDM& dm, const QList<QByteArray>& textos);
};

} // namespace kv
