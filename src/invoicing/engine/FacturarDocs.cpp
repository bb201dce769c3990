/*
 * Turns a list of source documents into invoices, putting consecutive compatible sources into one
 * document. Origens supplies the candidates for a destination type, and LadoDoTipo decides between
 * the client and the supplier side. Facturar walks the list with at most one document open: a
 * source either joins it or causes it to be stored and a new one begun. Each source is checked
 * twice by OrigemLivre, once without a lock before it joins and again with a lock in the unit that
 * stores the document. Created documents, failures and sources already taken are gathered in the
 * result, which Resumo turns into text.
 */
#include "invoicing/engine/FacturarDocs.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "invoicing/InvoicingSql.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QObject>
#include <memory>
#include <stdexcept>

using namespace kv;

namespace {

// A label for messages, such as "FT A/12" for type FT, series A, number 12. The year is not in it,
// so it does not identify a document by itself; queries use all four key parts.
QString Chave(const TFacturarOrigem& o) {
    return QStringLiteral("%1 %2/%3").arg(o.tipo, o.serie).arg(o.numero);
}

// Shared by the summary and by the error thrown in the storing unit, so both word it alike.
const QString kJaFacturados = QStringLiteral("Documentos já facturados entretanto: ");

// Whether a source may still be invoiced: closed, not invoiced, and no open or closed
// document other than `doc` takes its lines. `bloquear` locks its row for the unit.
bool OrigemLivre(db::Transaction& tr, const TFacturarOrigem& o, const TDocItem& doc, bool bloquear) {
    const auto chave = [&o](db::Query& q) {
        q.setParam(QStringLiteral("TIPO_DOC"), o.tipo);
        q.setParam(QStringLiteral("SERIE"), o.serie);
        q.setParam(QStringLiteral("ANO"), o.ano);
        q.setParam(QStringLiteral("NUMERO"), o.numero);
    };
    // Both statements must return the same two columns, as the test below reads them by position
    // whichever was chosen.
    db::Query estado(tr,
                     InvoicingSql(bloquear ? "FacturarDocs.BloquearOrigem" : "FacturarDocs.EstadoOrigem"));
    chave(estado);
    estado.execute();
    // A source that no longer exists gives no row and counts as not free, like one whose first
    // column is not 1 or whose second is not 0.
    if (!estado.next() || estado.value(0).toInt() != 1 || estado.value(1).toInt() != 0) return false;
    estado.close();
    db::Query tomada(tr, InvoicingSql("FacturarDocs.OrigemTomada"));
    chave(tomada);
    // The document being stored already has its lines at this point and would count as a taker of
    // its own sources, so its key is passed for the query to leave out.
    tomada.setParam(QStringLiteral("D_TIPO_DOC"), doc.Tipo);
    tomada.setParam(QStringLiteral("D_SERIE"), doc.Serie);
    tomada.setParam(QStringLiteral("D_ANO"), doc.Ano);
    tomada.setParam(QStringLiteral("D_NUMERO"), doc.Numero);
    tomada.execute();
    return tomada.next() && tomada.value(0).toInt() == 0;
}

// The values that keep consecutive rows in one document.
struct Grupo {
    QVariant entidade, obra;
    QString serie, referencia, nome;
    double descFinal = 0, descFinanceiro = 0, descComercial = 0, descPontos = 0, irsTaxa = 0, retencao = 0;

    // Takes the comparison values from the source that opens a document. With a forced series the
    // group carries that series, and the source's own no longer matters.
    static Grupo De(const TFacturarOrigem& o, const TFacturarOpcoes& opcoes) {
        Grupo g;
        g.entidade = o.entidade;
        g.obra = o.obra;
        g.serie = opcoes.forcarSerie ? opcoes.serie : o.serie;
        g.referencia = o.referencia;
        g.nome = o.nomeEntidade;
        g.descFinal = o.descFinal;
        g.descFinanceiro = o.descFinanceiro;
        g.descComercial = o.descComercial;
        g.descPontos = o.descPontos;
        g.irsTaxa = o.irsTaxa;
        g.retencao = o.retencao;
        return g;
    }
    // Tested against the open document only, so the order of the list decides the result: entities
    // 5, 5, 7, 5 give three documents, not two. The discounts and rates are compared exactly,
    // since one header can hold only one value of each.
    bool Junta(const TFacturarOrigem& o, const TFacturarOpcoes& opcoes) const {
        // Null matches only null. Without the isNull test a missing work and a work numbered 0
        // would be equal, because toLongLong gives 0 for both.
        auto igual = [](const QVariant& a, const QVariant& b) {
            return a.isNull() == b.isNull() && (a.isNull() || a.toLongLong() == b.toLongLong());
        };
        return igual(entidade, o.entidade) && (opcoes.forcarSerie || serie == o.serie) &&
               igual(obra, o.obra) && (!opcoes.agruparReferencia || referencia == o.referencia) &&
               descFinal == o.descFinal && descFinanceiro == o.descFinanceiro &&
               descComercial == o.descComercial && descPontos == o.descPontos && irsTaxa == o.irsTaxa &&
               retencao == o.retencao;
    }
};

} // namespace

// One line for the count, one for each failure and, if there are any, one listing the sources
// already invoiced. A failure reads as name, sources in brackets, then the reason.
QString TFacturarResultado::Resumo() const {
    QStringList linhas;
    linhas << (criados.size() == 1 ? QStringLiteral("1 documento criado.")
                                   : QStringLiteral("%1 documentos criados.").arg(criados.size()));
    for (const TFacturarFalha& f : falhas)
        linhas << QStringLiteral("%1 (%2): %3").arg(f.nome, f.origens.join(QStringLiteral(", ")), f.motivo);
    if (!jaFacturados.isEmpty()) linhas << kJaFacturados + jaFacturados.join(QStringLiteral(", "));
    return linhas.join(QLatin1Char('\n'));
}

// Returns 0 for the client side, and -1 for a type the query does not find; callers treat other
// non-negative values as the supplier side.
int TFacturarDocs::LadoDoTipo(const QString& tipoDestino) const {
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("FacturarDocs.LadoDoTipo"));
    q.setParam(QStringLiteral("CODIGO"), tipoDestino);
    q.execute();
    const int lado = q.next() ? q.value(0).toInt() : -1;
    tr.commit();
    return lado;
}

// An unknown destination type gives an empty list rather than an error. The rows are a snapshot:
// nothing is locked, which is why Facturar checks each source again.
QVector<TFacturarOrigem> TFacturarDocs::Origens(int categoria, const QString& tipoDestino) const {
    const int lado = LadoDoTipo(tipoDestino);
    QVector<TFacturarOrigem> out;
    if (lado < 0) return out;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql(lado == 0 ? "FacturarDocs.OrigensCli" : "FacturarDocs.OrigensFor"));
    q.setParam(QStringLiteral("CATEGORIA"), categoria);
    q.setParam(QStringLiteral("DESTINO_TIPO"), tipoDestino);
    q.execute();
    while (q.next()) {
        auto v = [&q](const char* c) { return q.value(QString::fromLatin1(c)); };
        TFacturarOrigem o;
        o.id = v("ID").toInt();
        o.numero = v("NUMERO").toInt();
        o.data = v("DATA").toDate();
        o.tipo = v("TIPO_DOC").toString();
        o.serie = v("SERIE").toString();
        // Entity and work stay as variants so that a null survives; Grupo::Junta tells null and 0
        // apart.
        o.entidade = v("ENTIDADE_ID");
        o.obra = v("OBRA_ID");
        o.ano = v("ANO").toInt();
        o.total = v("TOTAL_BASE").toDouble();
        o.descFinal = v("DESCONTO_FINAL").toDouble();
        o.descPontos = v("DESCONTO_PONTOS").toDouble();
        o.descFinanceiro = v("DESCONTO_FINANCEIRO").toDouble();
        o.descComercial = v("DESCONTO_COMERCIAL").toDouble();
        o.irsTaxa = v("IRS_TAXA").toDouble();
        o.irsDeduzir = v("IRS_DEDUZIR").toBool();
        o.retencao = v("P_RETENCAO").toDouble();
        o.portes = v("PORTES").toDouble();
        o.referencia = v("REFERENCIA").toString();
        o.nomeEntidade = v("NOME_ENTIDADE").toString();
        o.numeroOrigem = v("NUMERO_ORIGEM").toString();
        o.dataOrigem = v("DATA_ORIGEM").toDate();
        out.push_back(o);
    }
    tr.commit();
    return out;
}

// The lambdas share `grupo`, `chaves`, `fontes` and `aberto`. `novo` starts a document for the
// current group, the loop adds sources to it, and `guardar` stores or drops it. Failures are
// recorded and the loop goes on, so one bad source or document does not end the run.
TFacturarResultado TFacturarDocs::Facturar(const QVector<TFacturarOrigem>& origens,
                                           const TFacturarOpcoes& opcoes,
                                           const std::function<bool(int, int)>& progresso) {
    TFacturarResultado r;
    const int lado = LadoDoTipo(opcoes.tipoDestino);
    if (lado < 0 || origens.isEmpty()) return r;
    QObject dono;
    TDocTables* t = MakeDocTables(m_dm, tdVendasCompras, lado == 0 ? teCliente : teFornecedor, &dono);
    t->Open();
    TDocumento doc(m_dm);
    doc.Bind(*t);
    doc.InstallLineHandlers();
    doc.SetTipoDoc(opcoes.tipoDestino);
    kv::FibDataSet* m = t->Master;
    const bool ignoraBloqueio = t->TiposDoc->value(QStringLiteral("IGNORA_BLOQUEIO_CC")).toBool();
    // Limits the sources in one document, not the number of documents. With maxDocs 3, seven
    // sources of one group give documents of 3, 3 and 1. Zero or a negative value means
    // practically no limit.
    const int limite = opcoes.maxDocs > 0 ? opcoes.maxDocs : 999999;

    Grupo grupo;
    QStringList chaves;              // the sources in the current document
    QVector<TFacturarOrigem> fontes; // the same, as read
    QStringList tomadas;             // those the storing unit found taken
    // True while the master holds a new document that sources may still join. It is cleared before
    // storing and after a failure, which makes the next source begin a new document.
    bool aberto = false;

    // The messages of the engine go into the summary, not on screen.
    QString mensagem;
    kv::ScopedMessageSink sink([&mensagem](kv::MessageKind, const QString&, const QString& text) {
        if (mensagem.isEmpty()) mensagem = text;
        return int(kv::AnswerOk);
    });

    // Reads the group's name and the source list at the moment of the call, so a failing source
    // has to be added to `chaves` first or the report would not name it.
    auto falha = [&](const QString& motivo) { r.falhas.push_back({grupo.nome, chaves, motivo}); };
    auto comecar = [&]() {
        if (m->isEditing()) m->cancel();
        doc.SetTipoDoc(opcoes.tipoDestino);
        doc.SetSerie(grupo.serie);
        doc.FilterDocMaster();
        if (!doc.NovoDocumento(true)) {
            aberto = false;
            return;
        }
        doc.SetEntidade(grupo.entidade);
        doc.SetObra(grupo.obra);
        m->setValue(QStringLiteral("ENTIDADE_ID"), grupo.entidade);
        m->setValue(QStringLiteral("OBRA_ID"), grupo.obra);
        // Not before the series' latest date of that year.
        QDate data = opcoes.data;
        const QDateTime minima = doc.GetMinAllowedDateValue(data.year(), opcoes.tipoDestino, grupo.serie);
        // A later date in the series wins over the requested one, and ANO follows the date finally
        // used.
        if (minima.isValid() && minima.date() > data) data = minima.date();
        m->setValue(QStringLiteral("DATA"), data);
        m->setValue(QStringLiteral("ANO"), data.year());
        // Start of a running sum: sources with carriage of 5 and 7.5 leave 12.5 in the header.
        m->setValue(QStringLiteral("PORTES"), 0.0);
        chaves.clear();
        fontes.clear();
        aberto = true;
    };
    // Does not throw for standard exceptions; the caller looks at `aberto` to learn whether the
    // document started and at `mensagem` for the reason.
    auto novo = [&]() {
        aberto = false;
        chaves.clear();
        fontes.clear();
        mensagem.clear();
        try {
            comecar();
        } catch (const std::exception& e) {
            // The group's rows are said with the reason; the run goes on.
            mensagem = QString::fromUtf8(e.what());
            aberto = false;
        }
    };
    // In the unit that stores the document, after its lines: each source locked and
    // checked again, so two runs over one stale list invoice it once.
    doc.GravacaoExtra = [&](db::Transaction& tr) {
        // Emptied on each call, so the list holds only what this attempt found.
        tomadas.clear();
        const TDocItem chave = doc.ChaveDocMaster();
        for (const TFacturarOrigem& o : fontes)
            if (!OrigemLivre(tr, o, chave, true)) tomadas << Chave(o);
        // Thrown after all sources have been checked, so the message names each one taken and not
        // just the first. The exception keeps the unit from completing with a source that another
        // document already has.
        if (!tomadas.isEmpty())
            throw std::runtime_error((kJaFacturados + tomadas.join(QStringLiteral(", "))).toStdString());
    };
    // Removes the hook on every way out of the method. Being declared last, it is destroyed before
    // `fontes` and `tomadas`, which the hook refers to.
    struct SemExtra {
        TDocumento& d;
        ~SemExtra() { d.GravacaoExtra = nullptr; }
    } semExtra{doc};

    auto guardar = [&]() {
        // Makes a call without an open document harmless, so the loop can call this freely before
        // starting a new one.
        if (!aberto || !m->isEditing()) return;
        // Cleared before any work, so whichever way storing ends, the next source cannot join this
        // document.
        aberto = false;
        mensagem.clear();
        tomadas.clear();
        // A document no source joined is never stored.
        if (chaves.isEmpty() || !t->MemLinhas->active() || t->MemLinhas->isEmpty()) {
            m->cancel();
            return;
        }
        try {
            // The lines as the save would compute them (the closing save takes them as they are).
            doc.CalcularDocLinhas(false);
            // Follows the line calculation because due dates and amounts should rest on computed
            // lines, and comes before the checks, which then see the document as it will be
            // stored.
            doc.UpdateVencimento();
            if (!ignoraBloqueio) {
                const int bloqueio = doc.CheckBloqueioCC();
                if (bloqueio > 0) {
                    // Carriage returns become spaces so that the failure stays on a single line of
                    // the summary.
                    falha(TDocumento::MensagemBloqueioCC(bloqueio).replace(QLatin1Char('\r'),
                                                                           QLatin1Char(' ')));
                    m->cancel();
                    return;
                }
            }
            // The checks every stored document passes.
            const QStringList irregularidades =
                ValidarDocumento(doc, {opcoes.fechar, lado == 0, QDate::currentDate()});
            // All findings are joined into one failure, and the document is dropped without being
            // stored. Its sources are not taken and can be invoiced in a later run.
            if (!irregularidades.isEmpty()) {
                falha(irregularidades.join(QLatin1Char(' ')));
                m->cancel();
                return;
            }
            bool gravado = false;
            if (opcoes.fechar) {
                const TResultadoLancamentos l = TDocPostings(doc, m_dm).Fechar(false, true, true);
                gravado = l.Gravado;
                // Here the document is stored all the same: the missing part is reported as a
                // failure and the document is still added to the created ones below.
                if (gravado && !l.EmFalta.isEmpty()) falha(l.TextoEmFalta());
            } else {
                gravado = doc.SaveDocumento(false, true, false, true);
                // Commits what the save left open; the closing path above needs no such step here.
                if (gravado && m->updateTransaction().isActive()) m->updateTransaction().commit();
            }
            if (!gravado) {
                // Filled only if the hook found sources taken. They go to their own list, while
                // the failure names all the sources of the document that was not stored.
                r.jaFacturados << tomadas;
                falha(mensagem.isEmpty() ? QStringLiteral("O documento não foi gravado.") : mensagem);
                if (m->isEditing()) m->cancel();
                return;
            }
            TFacturarCriado c;
            c.tipo = m->value(QStringLiteral("TIPO_DOC")).toString();
            c.serie = m->value(QStringLiteral("SERIE")).toString();
            c.numero = m->value(QStringLiteral("NUMERO")).toInt();
            c.data = m->value(QStringLiteral("DATA")).toDate();
            c.ano = c.data.year();
            c.entidade = m->value(QStringLiteral("ENTIDADE_ID"));
            c.obra = m->value(QStringLiteral("OBRA_ID"));
            c.nome = grupo.nome;
            c.total = m->value(QStringLiteral("TOTAL_BASE")).toDouble();
            c.estado = m->value(QStringLiteral("ESTADO")).toInt();
            // Number of sources merged into this document, counted before `novo` clears the list
            // for the next one.
            c.origens = chaves.size();
            r.criados.push_back(c);
        } catch (const std::exception& e) {
            falha(QString::fromUtf8(e.what()));
            // Cancelling may fail as well after an error. That second exception is swallowed,
            // since the first reason is already recorded and the run should go on.
            try {
                if (m->isEditing()) m->cancel();
            } catch (const std::exception&) {
            }
        }
    };

    for (int i = 0; i < origens.size(); ++i) {
        // Stopping here leaves the loop but not the method: the document under construction is
        // still stored by the final call to `guardar`.
        if (progresso && !progresso(i, origens.size())) break;
        const TFacturarOrigem& o = origens[i];
        // Read again: the list may be older than another run or user's invoice.
        bool livre = false;
        try {
            db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
            // No document exists yet, so an empty key is passed, and no row is locked. This check
            // spares building a document for nothing; the locked one in the storing unit is what
            // decides.
            livre = OrigemLivre(tr, o, TDocItem(), false);
            tr.commit();
        } catch (const std::exception& e) {
            // Uses the source's own name instead of `falha`, because `grupo` and `chaves` still
            // belong to the open document, which stays open and unaffected.
            r.falhas.push_back({o.nomeEntidade, {Chave(o)}, QString::fromUtf8(e.what())});
            continue;
        }
        if (!livre) {
            r.jaFacturados << Chave(o);
            continue;
        }
        // A full document is stored; the next one opens when a source joins it.
        if (aberto && chaves.size() >= limite) guardar();
        // Storing comes before `grupo` is replaced, since `guardar` reports under the old group's
        // name. If the limit has just stored the document, this second call does nothing.
        if (!aberto || !grupo.Junta(o, opcoes)) {
            guardar();
            grupo = Grupo::De(o, opcoes);
            novo();
            if (!aberto) {
                // Puts the source that could not get a document into the list so the failure names
                // it; the next `novo` empties the list again.
                chaves << Chave(o);
                falha(mensagem.isEmpty() ? QStringLiteral("O documento não foi iniciado.") : mensagem);
                continue;
            }
        }
        // Carriage adds up; discounts and withholding are the last source's.
        m->setValue(QStringLiteral("PORTES"), m->value(QStringLiteral("PORTES")).toDouble() + o.portes);
        // Overwriting is enough for the discounts, since Junta lets in only sources whose
        // discounts equal the group's.
        m->setValue(QStringLiteral("DESCONTO_FINAL"), o.descFinal);
        m->setValue(QStringLiteral("DESCONTO_FINANCEIRO"), o.descFinanceiro);
        m->setValue(QStringLiteral("DESCONTO_COMERCIAL"), o.descComercial);
        m->setValue(QStringLiteral("DESCONTO_PONTOS"), o.descPontos);
        m->setValue(QStringLiteral("IRS_TAXA"), o.irsTaxa);
        m->setValue(QStringLiteral("IRS_DEDUZIR"), o.irsDeduzir);
        m->setValue(QStringLiteral("P_RETENCAO"), o.retencao);
        // On only while this source's lines are loaded; both the normal path and the catch switch
        // it off.
        doc.SetLoadLinhasCheckFields(true);
        try {
            doc.LoadLinhasFrom(static_cast<TTipoDocumento>(opcoes.categoriaOrigem), o.numero, o.ano, o.tipo,
                               o.serie, QString(), true);
        } catch (const std::exception& e) {
            doc.SetLoadLinhasCheckFields(false);
            // Some of this source's lines may already be in the document, so the whole document is
            // given up. The failure names the sources that had joined before as well as this one,
            // as none of them gets invoiced by it.
            chaves << Chave(o);
            falha(QString::fromUtf8(e.what()));
            if (m->isEditing()) m->cancel();
            aberto = false;
            continue;
        }
        doc.SetLoadLinhasCheckFields(false);
        chaves << Chave(o);
        // Added only once its lines are in, so the hook locks and checks exactly the sources the
        // document contains.
        fontes << o;
    }
    // The loop stores a document only when a later source forces it, so the last one is still open
    // here.
    guardar();
    return r;
}
