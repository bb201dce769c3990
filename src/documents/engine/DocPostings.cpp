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
#include "platform/data/Messages.h"
#include "platform/data/SelectSql.h"
#include "platform/db/Db.h"

using namespace kv;
using namespace kv::docfields;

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
    FibDataSet* m = doc.TblDocMaster();
    if (m && m->updateTransaction().isActive()) m->updateTransaction().commit();
}

} // namespace

bool TDocPostings::Fechado() const {
    FibDataSet* m = m_doc.TblDocMaster();
    return m && m->active() && !m->isEditing() && m_doc.IsDocFechado();
}

void TDocPostings::Reler() {
    FibDataSet* m = m_doc.TblDocMaster();
    if (m && m->active() && !m->isEditing() && !m->isEmpty()) m_dm.Guard([m] { m->refreshRecord(); });
}

TResultadoLancamentos TDocPostings::Fechar(bool ARecalcularCompleto, bool ACheckBloqueioCC, bool AProcessar) {
    TResultadoLancamentos r;
    FibDataSet* m = m_doc.TblDocMaster();
    if (!m || !m->isEditing()) return r;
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
    if (!AProcessar) {
        r.Fechado = true;
        return r;
    }
    TResultadoLancamentos p = Processar();
    p.Gravado = true;
    return p;
}

TResultadoLancamentos TDocPostings::Processar() {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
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
    if (m_doc.TblDocMaster()->findField(QStringLiteral("OBRA_ID")) &&
        m_doc.TblDocMaster()->value(QStringLiteral("OBRA_ID")).isNull()) {
        r.Aviso = QString::fromUtf8("O documento não tem obra: não há nada a lançar em obras.");
        ReportInfo(r.Aviso);
        return r;
    }
    Obras(r);
    return r;
}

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

TResultadoLancamentos TDocPostings::ReverterStocks(int AAcessoEditor) {
    TResultadoLancamentos r;
    r.Gravado = true;
    if (!Fechado()) return r;
    r.Fechado = true;
    if (!m_doc.CheckTIPO_STK()) return r;
    if (!TUserAcessos(m_dm).Altera(AAcessoEditor)) {
        r.Aviso = QStringLiteral("Opção não autorizada!");
        return r;
    }
    CommitMaster(m_doc);
    (m_doc.ReverterStock() ? r.Feitos : r.EmFalta) << TLancamento::Stocks;
    Reler();
    return r;
}
