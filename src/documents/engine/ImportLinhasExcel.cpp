/*
 * Turns sheet rows into lines of the document's memory table and leaves the document as it was
 * when the run cannot finish. Settings.Items holds the links as "target=column"; the target lists
 * translate the left side into a line field, and links with an unknown target are passed over.
 * ImportarLinhas checks its conditions and counts the candidate rows before touching anything,
 * then hands CorrerLinhas a callback that builds one line per row. CorrerLinhas snapshots the
 * tables first and separates a row's own failure, which is counted, from one that ends the run and
 * restores the snapshots.
 */
#include "documents/engine/ImportLinhasExcel.h"

#include "documents/engine/DocClass.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/Spreadsheet.h"

#include <algorithm>
#include <optional>

using kv::MemTable;

// The first text must match the left side of a link and the second a field of the memory lines.
// Changing a caption here makes links that use the old one match nothing.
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
        // For "Quantidade=C" the target is "Quantidade", which feeds Qtd, and the column text is
        // "C". An entry without "=" is no link.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString campo = Campo(alvos, item.left(eq));
        kv::Field* f = campo.isEmpty() ? nullptr : linhas.findField(campo);
        // Only cells that gave a value count, so a result of 0 tells ImportarLinhas that the row
        // was empty.
        if (f && ReadCellIntoField(sheet, row, item.mid(eq + 1), *f)) ++escritas;
    }
    return escritas;
}

void TImportDocLinhas::ResolverMantendoQtd(MemTable& linhas) {
    const QString codigo = linhas.value(QStringLiteral("Codigo")).toString().trimmed();
    if (!ResolverCodigo || codigo.isEmpty()) return;
    // Both values are read before the callback, which may overwrite the quantity and may leave
    // another line current.
    const QVariant qtd = linhas.value(QStringLiteral("Qtd"));
    const QVariant linha = linhas.value(QStringLiteral("Linha"));
    ResolverCodigo(codigo);
    // An associated article posts this line and adds its own after it.
    if (linhas.value(QStringLiteral("Linha")) != linha) {
        // The added line is posted before moving away from it; LINHA then leads back to the line
        // the sheet row began.
        if (linhas.isEditing()) linhas.post();
        if (!linhas.locate(QStringLiteral("Linha"), linha)) return;
    }
    // The callback may have posted the line, and a field can only be set while editing. The caller
    // does the final post.
    if (!linhas.isEditing()) linhas.edit();
    linhas.setValue(QStringLiteral("Qtd"), qtd);
}

QString TImportDocLinhas::LinhasDemasiadas() {
    return QStringLiteral("O ficheiro tem demasiadas linhas (máximo %1).").arg(kLinhasMaximo);
}

int TImportDocLinhas::LinhasAImportar(const kv::Sheet& sheet, const QHash<int, int>& marks,
                                      const QList<TAlvoImportacao>& alvos, bool soTexto, int limite) const {
    QList<int> colunas;
    for (const QString& item : Settings.Items) {
        const int eq = item.indexOf(QLatin1Char('='));
        // A link outside `alvos` is left out, so a cell that would feed no field cannot make a row
        // count as filled.
        if (eq >= 0 && !Campo(alvos, item.left(eq)).isEmpty()) colunas << kv::ColumnIndex(item.mid(eq + 1));
    }
    int n = 0;
    const auto [first, last] = RowRange(Settings, sheet.rowCount());
    // The count ends one past the limit: with 10000 it returns at most 10001, enough for the
    // caller's "greater than" test without reading the rest of a long sheet.
    for (int row = first; row <= last && n <= limite; ++row) {
        const int marca = marks.value(row, imNenhuma);
        if (marca == imIgnorar || (soTexto && (marca == imSoDescricao || marca == imSoSumario))) continue;
        // When empty rows are kept this starts true, so the row counts without its cells being
        // looked at.
        bool cheia = !Settings.ignoraLinhasVazias;
        for (int c = 0; !cheia && c < colunas.size(); ++c)
            cheia = colunas[c] >= 0 && !kv::Sheet::CellText(sheet.cell(row, colunas[c])).isEmpty();
        if (cheia) ++n;
    }
    return n;
}

namespace {

// What the document's memory tables held before an import, put back when it cannot
// finish. (The header's totals do not follow the lines while an import runs: its
// lines' controls are off.)
class EstadoDocumento {
public:
    explicit EstadoDocumento(TDocumento& doc) {
        for (MemTable* t : {doc.TblMemDocLinhas(), doc.TblMemDocTempLinhas(), doc.TblMemDocIvas(),
                            doc.TblMemDocTempIvas(), doc.TblMemCustosLinhas(), doc.TblMemCustosDoc(),
                            doc.TblMemDocGrelhas(), doc.TblMemDocTempGrelhas(), doc.TblMemDocNumSeries(),
                            doc.TblMemDocTempNumSeries(), doc.TblMemDocLotes(), doc.TblMemDocTempLotes()}) {
            if (!t) continue;
            // A view shares the rows of the table it is attached to, so the snapshot is taken of
            // that table, and `visto` keeps it from being stored twice when both are in the list.
            MemTable* m = t->attachedTo() ? t->attachedTo() : t;
            const bool visto =
                std::any_of(m_tabelas.begin(), m_tabelas.end(), [m](const auto& e) { return e.first == m; });
            // A table that is closed at this point gets no snapshot, and Repor leaves it alone.
            if (m->active() && !visto) m_tabelas.emplace_back(m, m->snapshot());
        }
    }
    void Repor() {
        for (auto& [tabela, antes] : m_tabelas) tabela->restore(antes);
    }

private:
    std::vector<std::pair<MemTable*, MemTable::Snapshot>> m_tabelas;
};

} // namespace

bool TImportDocLinhas::CorrerLinhas(const kv::Sheet& sheet, const QHash<int, int>& marks, MemTable& l,
                                    const std::function<void(int, int)>& linha,
                                    const std::function<void()>& fim) {
    // Declared outside the try so the handler can reach it, but filled inside, so a failure while
    // taking the snapshots is reported like the others. It is then still empty and nothing is
    // restored.
    std::optional<EstadoDocumento> antes;
    try {
        antes.emplace(*Documento);
        const auto [first, last] = RowRange(Settings, sheet.rowCount());
        for (int row = first; row <= last; ++row) {
            const int marca = marks.value(row, imNenhuma);
            if (marca == imIgnorar) continue;
            // One per row, and outside the inner try, so that the handler can take from it the
            // reason that belongs to this row.
            TErrosRetidos retidos;
            try {
                // Clears an edit left pending before this row, so the callback starts from a
                // settled table.
                if (l.isEditing()) l.cancel();
                linha(row, marca);
            } catch (const std::exception& e) {
                // A failure that is not the row's own goes on to the outer handler, which undoes
                // the whole run.
                if (!FalhaDaLinha(e)) throw;
                if (l.isEditing()) l.cancel();
                LinhaRecusada(row, e, retidos.RetirarMotivo());
            }
        }
        if (fim) fim();
    } catch (const std::exception& e) {
        try {
            // The pending edit is dropped before the tables beneath it are restored.
            if (l.isEditing()) l.cancel();
            if (antes) antes->Repor();
        } catch (const std::exception&) {
            // The failure that stopped the import is the one to tell.
        }
        // The lines and refusals counted so far went with the restore, so the counts must not
        // outlive them.
        RecordCount = 0;
        ErrorCount = 0;
        Erros.clear();
        kv::ReportError(ImportacaoInterrompida(e));
        return false;
    }
    return true;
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
    // Done before the first append, so a refusal here has nothing to undo. `soTexto` is false
    // because the callback below ignores the mark: a row marked as text only becomes an ordinary
    // line here.
    if (LinhasAImportar(sheet, marks, AlvosDocumento(), false, kLinhasMaximo) > kLinhasMaximo) {
        kv::ReportError(LinhasDemasiadas());
        return false;
    }
    // Lasts until the function returns, so it also covers the restore after a failed run.
    const kv::ControlsDisabled semControlos(l);
    return CorrerLinhas(sheet, marks, l, [&](int row, int) {
        l.append();
        // The defaults go in before the cells, so a value from the sheet replaces its default.
        Documento->InitTblMemDocLinhas();
        if (EscreverCelulas(sheet, row, l, AlvosDocumento()) == 0 && Settings.ignoraLinhasVazias) {
            // The line was appended only to try the cells. Dropping it changes neither RecordCount
            // nor ErrorCount.
            l.cancel();
            return;
        }
        ResolverMantendoQtd(l);
        l.post();
        // Reached only after the post succeeded; a refused line throws earlier and is counted in
        // ErrorCount instead.
        ++RecordCount;
    });
}
