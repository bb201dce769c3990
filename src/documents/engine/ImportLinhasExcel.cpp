#include "documents/engine/ImportLinhasExcel.h"

#include "documents/engine/DocClass.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/Spreadsheet.h"

using kv::MemTable;

const QList<TAlvoImportacao>& TImportDocLinhas::AlvosDocumento() {
    static const QList<TAlvoImportacao> alvos = {
        {QStringLiteral("Capítulo"), QStringLiteral("Capitulo")},
        {QStringLiteral("Armazém"), QStringLiteral("Armazem")},
        {QStringLiteral("Código"), QStringLiteral("Codigo")},
        {QStringLiteral("Descrição"), QStringLiteral("Descricao")},
        {QStringLiteral("Lote"), QStringLiteral("Lote")},
        {QStringLiteral("Quantidade"), QStringLiteral("Qtd")},
        {QStringLiteral("Unidade"), QStringLiteral("Un")},
        {QStringLiteral("Preço"), QStringLiteral("Preco")},
        {QStringLiteral("Observação"), QStringLiteral("Obs")},
    };
    return alvos;
}

const QList<TAlvoImportacao>& TImportDocLinhas::AlvosInventario() {
    static const QList<TAlvoImportacao> alvos = {
        {QStringLiteral("Armazém"), QStringLiteral("Armazem")},
        {QStringLiteral("Código"), QStringLiteral("Codigo")},
        {QStringLiteral("Quantidade"), QStringLiteral("Qtd")},
        {QStringLiteral("Lote"), QStringLiteral("Lote")},
        {QStringLiteral("Unidade"), QStringLiteral("Un")},
        {QStringLiteral("Preço"), QStringLiteral("Preco")},
        {QStringLiteral("Observação"), QStringLiteral("Obs")},
    };
    return alvos;
}

QStringList TImportDocLinhas::Captions(const QList<TAlvoImportacao>& alvos) {
    QStringList out;
    for (const TAlvoImportacao& a : alvos) out << a.alvo;
    return out;
}

QString TImportDocLinhas::Campo(const QList<TAlvoImportacao>& alvos, const QString& alvo) {
    for (const TAlvoImportacao& a : alvos)
        if (a.alvo.compare(alvo, Qt::CaseInsensitive) == 0) return a.campo;
    return {};
}

int TImportDocLinhas::EscreverCelulas(const kv::Sheet& sheet, int row, MemTable& linhas,
                                      const QList<TAlvoImportacao>& alvos) const {
    int escritas = 0;
    for (const QString& item : Settings.Items) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString campo = Campo(alvos, item.left(eq));
        kv::Field* f = campo.isEmpty() ? nullptr : linhas.findField(campo);
        if (f && ReadCellIntoField(sheet, row, item.mid(eq + 1), *f)) ++escritas;
    }
    return escritas;
}

void TImportDocLinhas::ResolverMantendoQtd(MemTable& linhas) {
    const QString codigo = linhas.value(QStringLiteral("Codigo")).toString().trimmed();
    if (!ResolverCodigo || codigo.isEmpty()) return;
    const QVariant qtd = linhas.value(QStringLiteral("Qtd"));
    const QVariant linha = linhas.value(QStringLiteral("Linha"));
    ResolverCodigo(codigo);
    // An associated article posts this line and adds its own after it.
    if (linhas.value(QStringLiteral("Linha")) != linha) {
        if (linhas.isEditing()) linhas.post();
        if (!linhas.locate(QStringLiteral("Linha"), linha)) return;
    }
    if (!linhas.isEditing()) linhas.edit();
    linhas.setValue(QStringLiteral("Qtd"), qtd);
}

bool TImportDocLinhas::ImportarLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks) {
    if (!Documento || !Documento->TblMemDocLinhas()) return false;
    // Only a document being changed takes lines.
    if (const kv::DataSet* m = Documento->TblDocMaster(); m && !m->isEditing()) return false;
    if (Settings.Items.isEmpty()) {
        kv::ReportWarning(QStringLiteral("Não estão configuradas as Definições de Importação!"));
        return false;
    }
    MemTable& l = *Documento->TblMemDocLinhas();
    if (!l.active()) l.open();
    RecordCount = 0;
    ErrorCount = 0;
    Erros.clear();
    const kv::ControlsDisabled semControlos(l);
    const auto [first, last] = RowRange(Settings, sheet.rowCount());
    for (int row = first; row <= last; ++row) {
        if (marks.value(row, imNenhuma) == imIgnorar) continue;
        try {
            if (l.isEditing()) l.cancel();
            l.append();
            Documento->InitTblMemDocLinhas();
            if (EscreverCelulas(sheet, row, l, AlvosDocumento()) == 0 && Settings.ignoraLinhasVazias) {
                l.cancel();
                continue;
            }
            ResolverMantendoQtd(l);
            l.post();
            ++RecordCount;
        } catch (const std::exception& e) {
            if (l.isEditing()) l.cancel();
            ++ErrorCount;
            // A refusal that gives its reason is the row's to report (a plain Abort gives none).
            if (qstrcmp(e.what(), kv::Abort().what()) != 0)
                Erros << QStringLiteral("Linha %1: %2").arg(row + 1).arg(QString::fromUtf8(e.what()));
        }
    }
    return true;
}
