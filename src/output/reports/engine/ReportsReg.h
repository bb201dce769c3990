#pragma once

// What the template register and its editor decide without their windows: the report
// types, the template files of the reports folder, and saving a template's text.

#include <QString>
#include <QStringList>
#include <QVector>

class TMyDM;

namespace kv {

struct TTipoReport {
    int tipo = 0;
    QString descricao;
    int parent = -1; // -1 at the top
};
QVector<TTipoReport> TiposReports(TMyDM& dm);

// The template files ("*.xml") of the folder itself, by name.
QStringList ModelosDaPasta(const QString& pastaRelatorios);

// Writes the text whole as the folder's template of that bare name (a name with a
// folder, "..", or a drive is refused); empty when written, else why not.
QString GuardarModelo(const QString& pastaRelatorios, const QString& nome, const QByteArray& texto);

// A small valid template to start a new one from.
QByteArray ModeloNovo();

} // namespace kv
