/*
 * Fills a document that is being edited from stored ones, either by copying one whole document or
 * by linking several and appending their lines. A copy opens the source through a second set of
 * tables of the same category, loads its rows into the document and then copies the header fields
 * onto the master. Linking writes the document's origin fields for each chosen item and, when
 * asked, runs the document's own line loader with the same key. Both ways load under the same
 * scoped switches, and no code here posts the master, so saving is left to the caller.
 */
#include "invoicing/engine/CopiarDocumento.h"

#include "core/common/engine/RecordSql.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocUtils.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <memory>

namespace {

// The load switches stay on for the copy only, also when it fails.
struct Carga {
    TDocumento& doc;
    Carga(TDocumento& d, bool ignorarLigacoes) : doc(d) {
        doc.SetLoadLinhasCheckFields(true);
        doc.SetLoadLinhasIgnoreLinks(ignorarLigacoes);
    }
    // Both switches go back to false, not to the values they had before, so two of these must not
    // overlap on one document: the inner one would turn the switches off for the outer.
    ~Carga() {
        doc.SetLoadLinhasCheckFields(false);
        doc.SetLoadLinhasIgnoreLinks(false);
    }
};

} // namespace

QStringList ColunasNaoCopiadas(const TDocKind& kind, TTipoEntidade lado) {
    return kind.ColunasNaoCopiadas(lado);
}

// This relies on tdVendasCompras having a kind for the given side, since the result of Of is
// dereferenced directly.
QStringList ColunasNaoCopiadas(TTipoEntidade lado) {
    return TDocKind::Of(tdVendasCompras, lado)->ColunasNaoCopiadas(lado);
}

bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem, int armazem,
                     QVariant* entidadeOrigem) {
    // The options' custos stays false and detalhes stays empty, so this form copies neither cost
    // rows nor details special to a kind.
    TOpcoesCopia opcoes;
    opcoes.naoCopiadas = ColunasNaoCopiadas(tabelas.Kind, tabelas.Lado);
    opcoes.armazem = armazem;
    return CopiarDocumento(dm, doc, tabelas, origem, opcoes, entidadeOrigem);
}

bool CopiarDocumento(TMyDM& dm, TDocumento& doc, TDocTables& tabelas, const TOrigemCopia& origem,
                     const TOpcoesCopia& opcoes, QVariant* entidadeOrigem) {
    kv::FibDataSet* m = tabelas.Master;
    // The header is written into the master near the end, which needs it in edit state. Testing
    // this first means a refusal leaves the lines as they were.
    if (!m->isEditing()) return false;
    // The source gets tables of its own, because setting its key on tabelas would move the
    // document being edited.
    std::unique_ptr<TDocTables> fonte(MakeDocTables(dm, tabelas.Categoria, tabelas.Lado));
    kv::FibDataSet* fm = fonte->Master;
    fm->setParam(QStringLiteral("TIPO_DOC"), origem.tipo);
    fm->setParam(QStringLiteral("SERIE"), origem.serie);
    fm->setParam(QStringLiteral("NUMERO"), origem.numero);
    fm->setParam(QStringLiteral("ANO"), origem.ano);
    if (tabelas.Kind.TemVersao()) {
        if (origem.versao.isEmpty()) return false;
        fm->setParam(QStringLiteral("VERSAO"), origem.versao);
    }
    fm->open();
    // An origin that is not found ends here, before anything is loaded, so the document keeps its
    // lines and header.
    if (fm->isEmpty()) return false;
    {
        // With true the loader ignores links, so the copied lines do not point to what the source
        // was made from. The block turns the switches off again before the warehouse and header
        // steps.
        Carga carga(doc, true);
        doc.LoadLinhasFrom(fonte->Linhas);
        doc.LoadNumSeriesFrom(fonte->NumSeries);
        doc.LoadLotesFrom(fonte->Lotes);
        doc.LoadGrelhasFrom(fonte->Grelhas);
        // Cost rows need both the caller's option and a source whose kind has a cost table.
        if (opcoes.custos && fonte->Custos) doc.LoadCustosFrom(fonte->Custos);
        if (opcoes.detalhes) opcoes.detalhes(origem);
    }
    // This acts on the lines already loaded, so it must follow the block above. With 0 they keep
    // the source's warehouse.
    if (opcoes.armazem > 0) doc.SetArmazemLinhas(opcoes.armazem);
    // The entity test below reads the master after this copy, so it depends on ENTIDADE_ID being
    // among the columns left. Were it copied, the master would already have an entity and the
    // caller would be given none.
    kv::CopyRecordFields(*fm, *m, opcoes.naoCopiadas);
    // A kind without an entity column (a production names its client otherwise) has none to give.
    if (entidadeOrigem && m->findField(QStringLiteral("ENTIDADE_ID")))
        *entidadeOrigem = m->value(QStringLiteral("ENTIDADE_ID")).isNull()
                              ? fm->value(QStringLiteral("ENTIDADE_ID"))
                              : QVariant();
    // Runs after the header copy so that it sees the copied values.
    doc.UpdateVencimento();
    fonte->Close();
    return true;
}

QStringList DocumentosQueLigam(TDocumento& doc, TTipoDocumento categoria, const TDocItem& origem) {
    QStringList r;
    const auto nome = [](const QVariant& tipo, const QVariant& serie, const QVariant& numero) {
        return tipo.toString().trimmed() + QLatin1Char(' ') + serie.toString().trimmed() + QLatin1Char('/') +
               numero.toString();
    };
    // The lines on screen, which the document's stored ones give way to.
    if (kv::MemTable* l = doc.TblMemDocLinhas(); l && l->active() && l->findField(QStringLiteral("REF_DOCUMENTO"))) {
        const auto coluna = [l](const char* c) { return l->fieldByName(QString::fromLatin1(c)).index(); };
        const int cat = coluna("REF_DOCUMENTO"), tipo = coluna("REF_TIPO_DOC"), serie = coluna("REF_SERIE"),
                  ano = coluna("REF_ANO"), numero = coluna("REF_NUMERO");
        // One matching line is enough to name this document, hence the break. Codes are compared
        // trimmed, so "FT " and "FT" match.
        for (int i = 0; i < l->recordCount(); ++i)
            if (l->rowValue(i, cat).toInt() == int(categoria) &&
                l->rowValue(i, tipo).toString().trimmed() == origem.Tipo.trimmed() &&
                l->rowValue(i, serie).toString().trimmed() == origem.Serie.trimmed() &&
                l->rowValue(i, ano).toInt() == origem.Ano && l->rowValue(i, numero).toInt() == origem.Numero) {
                r << nome(doc.DocTipo(), doc.DocSerie(), doc.DocNumero());
                break;
            }
    }
    kv::db::Transaction tr(doc.DataModule().WorkDatabase(), kv::db::TransactionOptions::reading());
    kv::db::Query q(tr, InvoicingSql("CopiarDocumento.DocumentosDaOrigem"));
    q.setParam(QStringLiteral("REF_TIPO"), origem.Tipo);
    q.setParam(QStringLiteral("REF_SERIE"), origem.Serie);
    q.setParam(QStringLiteral("REF_ANO"), origem.Ano);
    q.setParam(QStringLiteral("REF_NUMERO"), origem.Numero);
    q.setParam(QStringLiteral("CATEGORIA"), int(categoria));
    q.setParam(QStringLiteral("TIPO_DOC"), doc.DocTipo());
    q.setParam(QStringLiteral("SERIE"), doc.DocSerie());
    q.setParam(QStringLiteral("ANO"), doc.DocAno());
    q.setParam(QStringLiteral("NUMERO"), doc.DocNumero());
    q.execute();
    while (q.next()) {
        const QString n = nome(q.value(0), q.value(1), q.value(2));
        // The list names a document once, even when the lines on screen and the query both give
        // it.
        if (!r.contains(n)) r << n;
    }
    tr.commit();
    return r;
}

void LigarDocumentos(TDocumento& doc, TTipoDocumento categoria, const QList<TDocItem>& docs, bool importar,
                     bool comNome) {
    QVariant obra;
    for (const TDocItem& d : docs) {
        // A measurement report is invoiced once, unless the user says otherwise.
        if (categoria == tdMedicoes) {
            const QStringList ja = DocumentosQueLigam(doc, categoria, d);
            if (!ja.isEmpty() &&
                !kv::AskConfirmDefaultNo(
                    QStringLiteral("O auto de medição %1 %2/%3 já está facturado (%4). Quer facturá-lo de novo?")
                        .arg(d.Tipo.trimmed(), d.Serie.trimmed())
                        .arg(d.Numero)
                        .arg(ja.join(QStringLiteral(", ")))))
                continue;
        }
        // Each accepted document overwrites these fields, so after the loop they hold the last one
        // linked. A refused one has already been skipped and leaves no trace in them, in the works
        // or in the lines.
        doc.REF_DOCUMENTO = static_cast<int>(categoria);
        doc.REF_ANO = d.Ano;
        doc.REF_NUMERO = d.Numero;
        doc.REF_TIPO_DOC = d.Tipo;
        doc.REF_SERIE = d.Serie;
        // The first works that is not blank is kept: works of null, 12 and 15 give 12.
        if (obra.isNull() && !d.Obra.isNull() && !d.Obra.toString().trimmed().isEmpty()) obra = d.Obra;
        if (!importar) continue;
        // With false the links are kept, unlike in a copy.
        Carga carga(doc, false);
        doc.LoadLinhasFrom(categoria, d.Numero, d.Ano, d.Tipo, d.Serie, d.Versao, comNome);
    }
    // A document without works is the linked documents' works' (the editor hears of the
    // change as of one typed).
    kv::FibDataSet* m = doc.TblDocMaster();
    if (!obra.isNull() && m && m->isEditing() && m->findField(QStringLiteral("OBRA_ID")) &&
        m->value(QStringLiteral("OBRA_ID")).isNull()) {
        doc.SetObra(obra);
        m->setValue(QStringLiteral("OBRA_ID"), obra);
    }
}

bool TemLinhas(TDocumento& doc) {
    kv::MemTable* l = doc.TblMemDocLinhas();
    if (!l || !l->active()) return false;
    const int n = l->recordCount();
    // Two lines count whatever they hold; a single line counts only if its code is not blank.
    if (n >= 2) return true;
    if (n == 0) return false;
    l->first();
    return !l->value(QStringLiteral("Codigo")).toString().trimmed().isEmpty();
}
