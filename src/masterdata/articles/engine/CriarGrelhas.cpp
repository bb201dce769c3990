/*
 * Writes an article's grid as one row per pair of colour and size, each prepared by
 * PrepararReferenciaGrelha and then posted. TCriarGrelha borrows the caller's tables: Preparar
 * narrows them and reads the measures, Criar stores the pairs, and Terminar lifts the narrowing.
 * TAdicionarMedidas works on a table of its own over the caller's transaction: Carregar opens it
 * and lists the unused measures, Adicionar pairs the chosen ones with the other axis and commits.
 * Database tables are told from memory tables by a cast to FibDataSet, and only the former are
 * narrowed or rolled back.
 */
#include "masterdata/articles/engine/CriarGrelhas.h"

#include "core/common/engine/Codes.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocFields.h"
#include "masterdata/MasterdataSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <QSet>

namespace kv {

namespace {

// Narrowing and widening find the condition by this name, so both must use the same one.
const QString kCondicaoGrelha = QStringLiteral("C");
const QString kColunaCodigoGrelha = QStringLiteral("CODIGO");

// The data set narrowed to the article by the named condition, the code bound.
void RestringirAoArtigo(FibDataSet& ds, const QString& artigo) {
    ds.close();
    ds.setCondition(kCondicaoGrelha, QStringLiteral("(CODIGO=:C_ARTIGO)"), true,
                    {{QStringLiteral("C_ARTIGO"), artigo}});
    ds.applyConditions();
    ds.open();
}

// The condition off again (which closes the data set); reopened when it was open.
void AlargarGrelha(DataSet* ds, bool narrowed, bool fechar) {
    // The cast gives null for a missing table and for a memory table alike. Those, and tables
    // never narrowed, keep their rows and are closed only if they were closed before.
    auto* fib = qobject_cast<FibDataSet*>(ds);
    if (!fib || !narrowed) {
        if (ds && fechar) ds->close();
        return;
    }
    fib->close();
    fib->setConditionEnabled(kCondicaoGrelha, false);
    fib->applyConditions();
    if (!fechar) fib->open();
}

// Turns a list item such as "m - Medio" into "M", the form the grid rows hold. Comparisons with
// those rows depend on both sides being in upper case.
QString CodigoDaMedida(const QString& item) {
    return GetCodeFromCodeDesc(item).trimmed().toUpper();
}

} // namespace

QStringList MedidasDaGrelha(db::Transaction& tr, const QString& tipoGrelha, TGrelhasTipoMedida tipo) {
    db::Query q(tr, MasterdataSql(tipo == tmCor ? "CriarGrelhas.Cores" : "CriarGrelhas.Tamanhos"));
    q.setParam(kColunaCodigoGrelha, tipoGrelha);
    q.execute();
    QStringList itens;
    while (q.next()) itens << q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
    return itens;
}

int ProcurarMedida(const QStringList& itens, const QString& texto) {
    const QString t = texto.trimmed();
    // A blank text must stop here, or it would match an item whose description is empty.
    if (t.isEmpty()) return -1;
    // Code and description are tried together item by item, so position decides: in {"A - B", "B -
    // C"} the text "b" finds 0 through its description, not 1 through its code.
    for (int i = 0; i < itens.size(); ++i)
        if (GetCodeFromCodeDesc(itens[i]).compare(t, Qt::CaseInsensitive) == 0 ||
            GetDescFromCodeDesc(itens[i]).compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- TCriarGrelha

TCriarGrelha::TCriarGrelha(TMyDM& dm) : m_dm(dm) {}

TCriarGrelha::~TCriarGrelha() {
    // An exception leaving a destructor would end the program, and giving the tables back can fail
    // because it may reopen them.
    try {
        Terminar();
    } catch (const std::exception&) {
        // The tables are the caller's: what could not be given back stays closed.
    }
}

bool TCriarGrelha::Preparar(const QString& artigo, DataSet* artigos, DataSet* grelhas, db::Transaction* tr,
                            int linha) {
    // Gives back the tables of an earlier call, so Preparar may be repeated for another article.
    // After a false answer the tables may still be held; Terminar or the destructor releases them.
    Terminar();
    if (!artigos || !grelhas) return false;
    m_artigo = artigo;
    m_linha = linha;
    m_artigos = artigos;
    m_grelhas = grelhas;
    // Noted before anything is narrowed, because narrowing opens the table and the caller's own
    // state would be lost.
    m_fecharArtigos = !artigos->active();
    m_fecharGrelhas = !grelhas->active();

    // A table already standing on the article is left as it is, so the caller's window neither
    // moves nor reloads.
    const bool noArtigo =
        artigos->active() && !artigos->isEmpty() && artigos->value(kColunaCodigoGrelha).toString() == artigo;
    if (!noArtigo) {
        if (auto* fib = qobject_cast<FibDataSet*>(artigos)) {
            RestringirAoArtigo(*fib, artigo);
            m_narrowArtigos = true;
        } else if (!artigos->active())
            artigos->open();
        if (artigos->isEmpty() || !artigos->locate(kColunaCodigoGrelha, artigo)) return false;
    }
    m_nome = artigos->value(QStringLiteral("NOME")).toString();
    const QString hor = artigos->value(QStringLiteral("GRELHAS_MEDIDA_HOR")).toString();
    const QString ver = artigos->value(QStringLiteral("GRELHAS_MEDIDA_VER")).toString();

    // A memory table of a document's lines keeps its rows: it is neither closed nor narrowed.
    if (auto* fib = qobject_cast<FibDataSet*>(grelhas)) {
        // The caller's setting is kept for Terminar. With automatic commit off, the posted rows
        // wait for the single commit in Criar, so an error can undo them together.
        m_autoCommit = fib->autoCommit();
        fib->close();
        fib->setAutoCommit(false);
        RestringirAoArtigo(*fib, artigo);
    } else if (!grelhas->active()) {
        grelhas->open();
    }

    // Without a transaction from the caller the measures are read in a short one of our own. It
    // can end before returning because both lists are already copied into memory.
    std::unique_ptr<db::Transaction> propria;
    if (!tr) {
        propria = std::make_unique<db::Transaction>(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        tr = propria.get();
    }
    m_cores = MedidasDaGrelha(*tr, hor, tmCor);
    m_tamanhos = MedidasDaGrelha(*tr, ver, tmTamanho);
    if (propria) propria->commit();
    return true;
}

bool TCriarGrelha::Criar(const QStringList& cores, const QStringList& tamanhos) {
    if (cores.isEmpty() || tamanhos.isEmpty() || !m_grelhas) return false;
    DataSet& g = *m_grelhas;
    auto* fib = qobject_cast<FibDataSet*>(&g);
    try {
        int ordem = 0;
        // The order number runs on across colours: AZUL and PRETO with S and M give AZUL/S 0,
        // AZUL/M 1, PRETO/S 2, PRETO/M 3.
        for (const QString& cor : cores)
            for (const QString& tamanho : tamanhos) {
                PrepararReferenciaGrelha(m_dm, g, m_artigo, CodigoDaMedida(cor), CodigoDaMedida(tamanho),
                                         m_dm.UserName);
                docfields::SetIf(&g, QStringLiteral("ORDEM"), ordem++);
                // STOCK is preferred, and QTD is set only in a table without STOCK; LINHA is
                // likewise filled only where the table has it.
                if (docfields::Has(&g, QStringLiteral("STOCK")))
                    g.setValue(QStringLiteral("STOCK"), 0);
                else
                    docfields::SetIf(&g, QStringLiteral("QTD"), 0);
                docfields::SetIf(&g, QStringLiteral("LINHA"), m_linha);
                g.post();
            }
        if (fib && fib->updateTransaction().isActive()) fib->updateTransaction().commit();
        return true;
    } catch (const std::exception& e) {
        // The row that failed may still be in edit, and has to be dropped before the rollback and
        // the reopening below.
        if (g.isEditing()) g.cancel();
        if (fib) {
            if (fib->updateTransaction().isActive()) fib->updateTransaction().rollback();
            // The rows undone must not stay in what the table shows.
            fib->close();
            fib->open();
        }
        // Abort is the quiet way to stop, so it gets no message here; other errors are shown.
        if (!dynamic_cast<const Abort*>(&e)) ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TCriarGrelha::Terminar() {
    // The pointers turn null by themselves when a table is destroyed, so one that is already gone
    // is skipped. They are cleared below, which makes a second call, such as the destructor's,
    // harmless.
    if (m_grelhas) {
        if (auto* fib = qobject_cast<FibDataSet*>(m_grelhas.data())) fib->setAutoCommit(m_autoCommit);
        AlargarGrelha(m_grelhas, true, m_fecharGrelhas);
    }
    if (m_artigos) AlargarGrelha(m_artigos, m_narrowArtigos, m_fecharArtigos);
    m_narrowArtigos = false;
    m_artigos = nullptr;
    m_grelhas = nullptr;
    m_autoCommit = true;
    m_cores.clear();
    m_tamanhos.clear();
    m_nome.clear();
}

// ---------------------------------------------------------------- TAdicionarMedidas

TAdicionarMedidas::TAdicionarMedidas(TMyDM& dm, db::Transaction& tr, const QString& artigo,
                                     const QString& tipoGrelha, TGrelhasTipoMedida tipo)
    : m_dm(dm), m_tr(tr), m_artigo(artigo), m_tipoGrelha(tipoGrelha), m_tipo(tipo),
      m_grelhas(std::make_unique<TGrelhas>(dm, &tr, &tr)) {}

TAdicionarMedidas::~TAdicionarMedidas() {
    try {
        Terminar();
    } catch (const std::exception&) {
        // Nothing is pending after Adicionar: it ends its own work.
    }
}

QString TAdicionarMedidas::SemOutroEixo(TGrelhasTipoMedida tipo) {
    return tipo == tmCor
               ? QStringLiteral("A grelha deste artigo ainda não tem tamanhos: não há referências a criar.")
               : QStringLiteral("A grelha deste artigo ainda não tem cores: não há referências a criar.");
}

// Compares the measures of the grid type with those on the article's active rows. If colour AZUL
// has only withdrawn rows it counts as unused and is offered again.
QStringList TAdicionarMedidas::Carregar() {
    if (!m_grelhas->CreateGrelhasTable()) return {};
    // Every row of the article, withdrawn ones too: a measure added again brings its row back.
    auto* g = qobject_cast<FibDataSet*>(m_grelhas->GrelhasTable());
    RestringirAoArtigo(*g, m_artigo);
    const QString eixo = m_tipo == tmCor ? QStringLiteral("HOR") : QStringLiteral("VER");
    QSet<QString> usadas;
    for (g->first(); !g->eof(); g->next())
        if (g->value(QStringLiteral("ANULADO")).toInt() == 0)
            usadas.insert(g->value(eixo).toString().toUpper());
    QStringList itens;
    for (const QString& item : MedidasDaGrelha(m_tr, m_tipoGrelha, m_tipo))
        if (!usadas.contains(CodigoDaMedida(item))) itens << item;
    return itens;
}

bool TAdicionarMedidas::Adicionar(const QStringList& medidas) {
    if (medidas.isEmpty()) return false;
    auto* g = qobject_cast<FibDataSet*>(m_grelhas->GrelhasTable());
    if (!g) return false;
    // A failed attempt leaves the table closed, so trying again with the same object has to open
    // it narrowed to the article once more.
    if (!g->active()) RestringirAoArtigo(*g, m_artigo);
    // The other axis as the grid has it, in the grid's order.
    const QString outro = m_tipo == tmCor ? QStringLiteral("VER") : QStringLiteral("HOR");
    // Gathered before any row is written, since posting adds rows to the table being walked. A
    // list rather than a set keeps the order, and the test for repeats leaves one entry per
    // measure.
    QStringList outros;
    for (g->first(); !g->eof(); g->next()) {
        const QString v = g->value(outro).toString().toUpper();
        if (g->value(QStringLiteral("ANULADO")).toInt() == 0 && !outros.contains(v)) outros << v;
    }
    if (outros.isEmpty()) {
        ReportWarning(SemOutroEixo(m_tipo));
        return false;
    }
    try {
        for (const QString& item : medidas) {
            const QString nova = CodigoDaMedida(item);
            for (const QString& v : std::as_const(outros)) {
                // The call takes colour first and size second, so the new measure changes place
                // with the axis. Adding colour V to a grid with S and M writes V/S and V/M; adding
                // size L to colours V and P writes V/L and P/L.
                PrepararReferenciaGrelha(m_dm, *g, m_artigo, m_tipo == tmCor ? nova : v,
                                         m_tipo == tmCor ? v : nova, m_dm.UserName);
                g->post();
            }
        }
        // Runs after the rows and in the same transaction, so it sees them, and a failure in the
        // numbering undoes the rows as well.
        db::StoredProc ordenar(m_tr, QStringLiteral("ORDENAR_GRELHA"));
        ordenar.setParam(QStringLiteral("ARTIGO"), m_artigo);
        ordenar.execute();
        m_tr.commit();
        return true;
    } catch (const std::exception& e) {
        if (g->isEditing()) g->cancel();
        if (m_tr.isActive()) m_tr.rollback();
        // Closed so that the rows undone are not shown or counted as present; the next Adicionar
        // opens it afresh.
        g->close();
        if (!dynamic_cast<const Abort*>(&e)) ReportError(QString::fromUtf8(e.what()));
        return false;
    }
}

void TAdicionarMedidas::Terminar() {
    if (DataSet* g = m_grelhas->GrelhasTable()) g->close();
    // The transaction belongs to the caller and is used even from the destructor, so it must
    // outlive this object. Whatever is pending in it at that moment is committed.
    if (m_tr.isActive()) m_tr.commit();
}

} // namespace kv
