// The closing save and the postings that follow it, the posting commands of a closed
// document and the reversal of its stock.
#include "documents/engine/DocPostings.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/ChaveLocal.h"
#include "core/session/engine/MainModule.h"
#include "documents/DocumentsSql.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocFields.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

using namespace kv;
using namespace kv::docfields;

// A value outside the enum falls past the switch and gives an empty name.
QString NomeLancamento(TLancamento l) {
    switch (l) {
    case TLancamento::ContaCorrente:
        return QStringLiteral("conta corrente");
    case TLancamento::Obras:
        return QStringLiteral("obras");
    case TLancamento::Stocks:
        return QStringLiteral("stocks");
    }
    return {};
}

// The names come in the order the postings failed, which in Processar is current account, works,
// stock. With all three missing the list reads "conta corrente, obras e stocks"; a single one
// stands without a joiner.
QString TResultadoLancamentos::TextoEmFalta() const {
    if (EmFalta.isEmpty()) return {};
    QStringList nomes;
    for (TLancamento l : EmFalta) nomes << NomeLancamento(l);
    const QString lista = nomes.size() == 1 ? nomes.first()
                                            : nomes.mid(0, nomes.size() - 1).join(QStringLiteral(", ")) +
                                                  QStringLiteral(" e ") + nomes.last();
    return QStringLiteral("O documento ficou fechado, mas falta lançá-lo em %1.").arg(lista);
}

namespace {

bool TipoFlag(TDocumento& doc, const char* coluna) {
    return ValueOf(doc.TblTipoDoc(), QString::fromLatin1(coluna)).toBool();
}

// Commits what the master's update transaction holds, so that the postings, which run
// in units of their own, see the closed document.
void CommitMaster(TDocumento& doc) {
    // With no active transaction this does nothing, so Fechar and Processar may both call it for
    // the same closing.
    FibDataSet* m = doc.TblDocMaster();
    if (m && m->updateTransaction().isActive()) m->updateTransaction().commit();
}

} // namespace

// Works in two passes: the document's lines are first summed in memory by order line, then each
// order line is asked once for what it still has pending. The caller's transaction is started if
// need be and left open.
QStringList ExcessosEncomendas(TDocumento& doc, db::Transaction& tr) {
    QStringList r;
    MemTable* l = doc.TblMemDocLinhas();
    // An order's own lines are not deliveries, and what moves no stock satisfies nothing.
    if (!l || !l->active() || l->isEmpty() || !doc.Kind() || doc.Kind()->Categorias.contains(tdEncomendas) ||
        !doc.CheckTIPO_STK())
        return r;
    struct Linha {
        QString tipo, serie;
        int ano = 0, numero = 0, linha = 0;
        double qtd = 0;
    };
    // All six reference fields are needed to point at an order line; a line table lacking one of
    // them gives an empty answer instead of an error.
    for (const char* f :
         {"REF_DOCUMENTO", "REF_TIPO_DOC", "REF_SERIE", "REF_ANO", "REF_NUMERO", "REF_DOC_LINHA"})
        if (!l->findField(QLatin1String(f))) return r;
    QList<Linha> linhas;
    // Read by row, the cursor and what follows it stay where they are.
    const int fTipoStk =
        l->findField(QStringLiteral("tipo_stk")) ? l->fieldIndex(QStringLiteral("tipo_stk")) : -1;
    // QtdTotal is preferred because it is the quantity already multiplied by the unit factor. With
    // neither field the quantity stays 0 and the line is skipped further down.
    const int fQtd = l->findField(QStringLiteral("QtdTotal")) ? l->fieldIndex(QStringLiteral("QtdTotal"))
                     : l->findField(QStringLiteral("Qtd"))    ? l->fieldIndex(QStringLiteral("Qtd"))
                                                              : -1;
    auto v = [l](int row, const char* campo) {
        return l->rowValue(row, l->fieldIndex(QLatin1String(campo)));
    };
    for (int row = 0; row < l->recordCount(); ++row) {
        if (v(row, "REF_DOCUMENTO").toInt() != tdEncomendas) continue;
        // A stock type of 0 on the line itself takes it out of the count. A null one does not: the
        // line still counts.
        if (fTipoStk >= 0 && !l->rowValue(row, fTipoStk).isNull() && l->rowValue(row, fTipoStk).toInt() == 0)
            continue;
        // The quantity is taken without its sign, so a line of -5 counts as 5 satisfied.
        Linha x{v(row, "REF_TIPO_DOC").toString().trimmed(),
                v(row, "REF_SERIE").toString().trimmed(),
                v(row, "REF_ANO").toInt(),
                v(row, "REF_NUMERO").toInt(),
                v(row, "REF_DOC_LINHA").toInt(),
                fQtd >= 0 ? std::abs(l->rowValue(row, fQtd).toDouble()) : 0.0};
        if (x.tipo.isEmpty() || x.qtd == 0) continue;
        auto igual = [&x](const Linha& y) {
            return y.tipo == x.tipo && y.serie == x.serie && y.ano == x.ano && y.numero == x.numero &&
                   y.linha == x.linha;
        };
        // Lines that copy the same order line are added up before the comparison: 6 and 5 against
        // 10 pending exceed it together, though neither does alone.
        auto it = std::find_if(linhas.begin(), linhas.end(), igual);
        if (it == linhas.end())
            linhas << x;
        else
            it->qtd += x.qtd;
    }
    tr.ensureStarted();
    for (const Linha& x : std::as_const(linhas)) {
        db::Query q(tr, DocumentsSql("DocPostings.PendenteEncomenda"));
        q.setParam(QStringLiteral("TIPO_DOC"), x.tipo);
        q.setParam(QStringLiteral("SERIE"), x.serie);
        q.setParam(QStringLiteral("ANO"), x.ano);
        q.setParam(QStringLiteral("NUMERO"), x.numero);
        q.setParam(QStringLiteral("LINHA"), x.linha);
        q.execute();
        // An order line the query does not find raises no warning.
        if (!q.next()) continue;
        const double pendente = q.value(0).toDouble();
        // The small margin absorbs binary noise in the sums: 0.1 + 0.2 is slightly more than 0.3
        // and must not count as an excess over 0.3 pending.
        if (x.qtd <= pendente + 1e-9) continue;
        // Fifteen significant digits hide the same noise in the text, so such a sum is shown as
        // 0.3.
        const QLocale pt;
        // Each arg call fills the lowest place numbers still open, so the order of the calls has
        // to follow %1 to %8.
        r << QStringLiteral("A encomenda %1 %2/%3/%4, linha %5 (%6), tem %7 por satisfazer; este documento "
                            "satisfaz %8.")
                 .arg(x.tipo, x.serie)
                 .arg(x.numero)
                 .arg(x.ano)
                 .arg(x.linha)
                 .arg(q.value(1).toString().trimmed())
                 .arg(pt.toString(pendente, 'g', 15), pt.toString(x.qtd, 'g', 15));
    }
    return r;
}

// A master still being edited does not count as closed, whatever its fields say, because what they
// hold is not stored yet.
bool TDocPostings::Fechado() const {
    FibDataSet* m = m_doc.TblDocMaster();
    return m && m->active() && !m->isEditing() && m_doc.IsDocFechado();
}

// Brings the master's row up to date after work done in other transactions. A row being edited is
// left alone, and a failed re-read does not alter the result already gathered.
void TDocPostings::Reler() {
    FibDataSet* m = m_doc.TblDocMaster();
    if (m && m->active() && !m->isEditing() && !m->isEmpty()) m_dm.Guard([m] { m->refreshRecord(); });
}

// The result tells three endings apart: Gravado false when the closing did not go through, Gravado
// alone when the document was stored but stayed open, and both flags when it is closed.
TResultadoLancamentos TDocPostings::Fechar(bool ARecalcularCompleto, bool ACheckBloqueioCC, bool AProcessar) {
    TResultadoLancamentos r;
    FibDataSet* m = m_doc.TblDocMaster();
    if (!m || !m->isEditing()) return r;
    // Read where the closing writes: another document may have satisfied the order meanwhile.
    QStringList excessos;
    // If the pending quantities cannot be read the closing stops here, before anything is saved.
    if (!m_dm.Guard([&] { excessos = ExcessosEncomendas(m_doc, m->updateTransaction()); })) return r;
    if (!excessos.isEmpty() &&
        !AskConfirmDefaultNo(excessos.join(QLatin1Char('\n')) +
                             QStringLiteral("\n\nQuer fechar o documento mesmo assim?")))
        return r;
    m_doc.UpdateVencimento();
    if (!m_doc.SaveDocumento(true, false, ARecalcularCompleto, ACheckBloqueioCC)) return r;
    r.Gravado = true;
    CommitMaster(m_doc);
    Reler();
    // A certified document whose predecessors are still open is stored open: nothing
    // is posted then.
    if (!Fechado()) return r;
    // Signed with the key the program made: the user learns, once, that it certifies nothing.
    if (m_doc.IsDocCertificado() && m_dm.Settings()) AvisarChaveLocalUmaVez(*m_dm.Settings());
    // Both lists stay empty on this path, so Completo() answers true although no posting has run;
    // the caller still has to call Processar.
    if (!AProcessar) {
        r.Fechado = true;
        return r;
    }
    TResultadoLancamentos p = Processar();
    p.Gravado = true;
    return p;
}

// The postings are independent: each files its own outcome in the result, and one that fails does
// not keep the next from running.
TResultadoLancamentos TDocPostings::Processar() {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
    // Needed for callers that come here directly, without the commit Fechar makes.
    CommitMaster(m_doc);
    if (TipoFlag(m_doc, "AUTO_CC")) ContaCorrente(r);
    if (TipoFlag(m_doc, "DOC_LANCA_OBRAS")) Obras(r);
    if (m_doc.CheckTIPO_STK()) Stocks(r);
    Reler();
    return r;
}

void TDocPostings::ContaCorrente(TResultadoLancamentos& r) {
    (m_doc.LancarEmContaCorrente() ? r.Feitos : r.EmFalta) << TLancamento::ContaCorrente;
}

void TDocPostings::Obras(TResultadoLancamentos& r) {
    (m_doc.LancarEmMovimentosDeObra() ? r.Feitos : r.EmFalta) << TLancamento::Obras;
}

void TDocPostings::Stocks(TResultadoLancamentos& r) {
    // A failure leaves nothing applied (the engine reported it): the document stays
    // closed with its rows unapplied, for "Lançar em Stocks".
    (m_doc.UpDateStock() ? r.Feitos : r.EmFalta) << TLancamento::Stocks;
}

// AUTO_CC is not looked at, unlike in Processar: the command also serves types that do not post to
// the current account on closing.
TResultadoLancamentos TDocPostings::LancarContaCorrente() {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
    ContaCorrente(r);
    Reler();
    return r;
}

TResultadoLancamentos TDocPostings::LancarObras() {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
    // Posting nothing is said, with why.
    if (!TipoFlag(m_doc, "DOC_LANCA_OBRAS")) {
        r.Aviso = QString::fromUtf8(kTipoNaoLancaObras);
        ReportInfo(r.Aviso);
        return r;
    }
    // The works check applies where the master has an OBRA_ID field; without that field the
    // posting is attempted.
    if (m_doc.TblDocMaster()->findField(QStringLiteral("OBRA_ID")) &&
        m_doc.TblDocMaster()->value(QStringLiteral("OBRA_ID")).isNull()) {
        r.Aviso = QString::fromUtf8("O documento não tem obra: não há nada a lançar em obras.");
        ReportInfo(r.Aviso);
        return r;
    }
    Obras(r);
    return r;
}

// Counts the document's live movement rows and those applied, then chooses: all applied, nothing
// to do; none live, write them and apply; some unapplied, apply straight away. With 3 live and 1
// applied it goes directly to Stocks.
TResultadoLancamentos TDocPostings::LancarStocks() {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
    if (!m_doc.CheckTIPO_STK()) {
        r.Aviso = QStringLiteral("Este documento não movimenta stocks!");
        ReportInfo(r.Aviso);
        return r;
    }
    const TDocItem key = m_doc.ChaveDocMaster();
    int vivas = 0, aplicadas = 0;
    const bool lido = m_dm.Guard([&] {
        db::Transaction tr(m_doc.TblDocMaster()->database(), db::TransactionOptions::reading());
        // The kind's movement rows: stock movements, or an order's movements.
        const QString movimentos =
            m_doc.Kind() ? m_doc.Kind()->Movimentos : QStringLiteral("STOCK_MOVIMENTOS");
        // A table name cannot be a query parameter, so it is put into the text as a macro before
        // the query is made.
        db::Query q(tr, expandMacros(DocumentsSql("DocPostings.MovimentosDeStock"),
                                     {{QStringLiteral("MOVIMENTOS"), movimentos}}));
        q.setParam(QStringLiteral("TIPO_DOC"), key.Tipo);
        q.setParam(QStringLiteral("SERIE"), key.Serie);
        q.setParam(QStringLiteral("ANO"), key.Ano);
        q.setParam(QStringLiteral("NUMERO"), key.Numero);
        q.execute();
        if (q.next()) {
            vivas = q.value(0).toInt();
            aplicadas = q.value(1).toInt();
        }
        tr.commit();
    });
    // A failed read must not pass for a count of zero, which would have the rows written again.
    if (!lido) {
        r.EmFalta << TLancamento::Stocks;
        return r;
    }
    if (vivas > 0 && aplicadas == vivas) {
        r.Aviso = QStringLiteral("Este documento já está lançado em stocks!");
        ReportInfo(r.Aviso);
        return r;
    }
    if (vivas == 0) {
        // Never written, or reversed: the rows are written anew (the writer reports its
        // own failure) and committed before they are applied.
        if (!m_doc.SaveOtherTables()) {
            r.EmFalta << TLancamento::Stocks;
            return r;
        }
        CommitMaster(m_doc);
    }
    Stocks(r);
    Reler();
    return r;
}

// Feitos and EmFalta speak of the reversal here: Stocks in Feitos means the stock was taken back,
// in EmFalta that taking it back failed. A document that moves no stock returns with both lists
// and Aviso empty.
TResultadoLancamentos TDocPostings::ReverterStocks(int AAcessoEditor) {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
    if (!m_doc.CheckTIPO_STK()) return r;
    // Aviso is filled for the caller but not shown from here, unlike the notices of the posting
    // commands.
    if (!TUserAcessos(m_dm).Altera(AAcessoEditor)) {
        r.Aviso = QStringLiteral("Opção não autorizada!");
        return r;
    }
    CommitMaster(m_doc);
    (m_doc.ReverterStock() ? r.Feitos : r.EmFalta) << TLancamento::Stocks;
    Reler();
    return r;
}
