/*
 * Reads the report types from the system database and lists, saves and starts template files in
 * the reports folder. Nothing is kept between calls; a saved template appears the next time the
 * folder is listed.
 */
#include "output/reports/engine/ReportsReg.h"

#include "core/reports/engine/ReportDefaults.h"
#include "core/session/engine/MainModule.h"
#include "output/OutputSql.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QSaveFile>

namespace kv {

QVector<TTipoReport> TiposReports(TMyDM& dm) {
    QVector<TTipoReport> out;
    db::Transaction tr(dm.SystemDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, OutputSql("ReportsReg.Tipos"));
    q.execute();
    // A null third column becomes -1, the mark of a type at the top of the tree.
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString().trimmed(),
                    q.value(2).isNull() ? -1 : q.value(2).toInt()});
    return out;
}

QStringList ModelosDaPasta(const QString& pastaRelatorios) {
    // Regular files only (a link is followed): a device or a FIFO named *.xml is no template.
    QStringList out;
    const QFileInfoList entries = QDir(pastaRelatorios)
                                      .entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& e : entries)
        if (e.isFile()) out << e.fileName();
    return out;
}

QString GuardarModelo(const QString& pastaRelatorios, const QString& nome, const QByteArray& texto) {
    // An empty path means the name was refused, and this is tested before any folder or file is
    // created.
    const QString caminho = ReportTemplateFile(pastaRelatorios, nome);
    if (caminho.isEmpty())
        return QStringLiteral("O nome do formulário não é válido: \"%1\". Indique só o nome do ficheiro.")
            .arg(nome);
    QDir().mkpath(pastaRelatorios);
    QSaveFile f(caminho);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a short
    // write or a full disk leaves the former template as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size() || !f.commit())
        return QStringLiteral("Não foi possível gravar o formulário %1: %2").arg(nome, f.errorString());
    return {};
}

QByteArray ModeloNovo() {
    // The text starts right after the opening parenthesis because an XML declaration must be the
    // first thing in a document.
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Novo formulário">
  <page size="A4" left="10" top="10" right="10" bottom="10" printer="Default"/>
  <font family="DejaVu Sans" size="9"/>
  <band type="pageHeader" height="10">
    <text x="0" y="0" w="190" h="8" size="12" bold="true">[NomeEmpresa]</text>
  </band>
  <band type="pageFooter" height="8">
    <text x="0" y="1" w="190" h="6" align="right">Página [Page] de [TotalPages]</text>
  </band>
</report>
)");
}

} // namespace kv
