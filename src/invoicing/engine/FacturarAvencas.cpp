/*
 * Invoices recurring agreements. PorFacturar reads those due on a day, and Facturar takes such a
 * list and builds one document per client from the agreement's origin document. For each agreement
 * it loads the origin header, the clients and the clients already done for the pending date, then
 * fills, computes and saves a document for each remaining client. The saving unit also writes a
 * record under agreement, date and client, and a later run reads those records to skip finished
 * clients. Only when no client is left does ProximaDataAvenca give the new date and AvencaTermina
 * help decide whether the agreement closes.
 */
#include "invoicing/engine/FacturarAvencas.h"

#include "core/common/engine/FibDataSets.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPostings.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QObject>
#include <QSet>

using namespace kv;

// Month and year steps use QDate's calendar rules: 31 January plus one month gives 28 February, or
// 29 in a leap year. Code 7 is the one that reads `dias`; the others ignore it. Where the date
// comes back unchanged, the caller needs another way to stop the agreement, which is why Facturar
// tests for code 6 itself.
QDate ProximaDataAvenca(int periodo, int dias, const QDate& data) {
    switch (periodo) {
    case 0:
        return data.addYears(1);
    case 1:
        return data.addMonths(6);
    case 2:
        return data.addMonths(3);
    case 3:
        return data.addMonths(2);
    case 4:
        return data.addMonths(1);
    case 5:
        return data.addDays(14);
    case 7:
        return data.addDays(dias);
    case 8:
        return data.addDays(7);
    case 9:
        return data.addMonths(4);
    case 10:
        return data.addYears(2);
    case 11:
        return data.addYears(3);
    case 12:
        return data.addYears(5);
    default:
        return data;
    }
}

// With semValidade set the agreement never ends here. Otherwise a missing final date ends it after
// one processing, and a final date equal to `proxima` ends it too: with dataFinal 30 June, a next
// date of 30 June ends it, while 29 June leaves it running.
bool AvencaTermina(const TAvenca& a, const QDate& proxima) {
    return !a.semValidade && (!a.dataFinal.isValid() || a.dataFinal <= proxima);
}

// The reading transaction covers just this list. Facturar works from these copies and does not
// read the agreement's dates again, so dataProximo as read here becomes part of the key under
// which each client's document is recorded.
QVector<TAvenca> TFacturarAvencas::PorFacturar(const QDate& hoje) const {
    QVector<TAvenca> out;
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("FacturarAvencas.PorFacturar"));
    q.setParam(QStringLiteral("HOJE"), hoje);
    q.execute();
    while (q.next()) {
        auto v = [&q](const char* c) { return q.value(QString::fromLatin1(c)); };
        TAvenca a;
        a.codigo = v("CODIGO").toString();
        a.designacao = v("DESIGNACAO").toString();
        a.periodo = v("PERIODO").toInt();
        a.dias = v("DIAS").toInt();
        a.tipoOrigem = v("TIPO_DOC_ORIGEM").toString();
        a.serieOrigem = v("SERIE_ORIGEM").toString();
        a.numeroOrigem = v("NUMERO_ORIGEM").toInt();
        a.anoOrigem = v("ANO_ORIGEM").toInt();
        a.dataInicial = v("DATA_INICIAL").toDate();
        a.dataFinal = v("DATA_FINAL").toDate();
        a.semValidade = v("SEM_VALIDADE").toBool();
        a.dataProximo = v("DATA_PROXIMO").toDate();
        a.dataAnterior = v("DATA_ANTERIOR").toDate();
        a.obs = v("OBS").toString();
        a.nomeDocOrigem = v("NOME_DOC_ORIGEM").toString();
        a.nomeSerieOrigem = v("NOME_SERIE_ORIGEM").toString();
        out.push_back(a);
    }
    tr.commit();
    return out;
}

namespace {

// The origin's header columns a retainer's document takes, in this order.
const char* const kCabecalho[] = {"PORTES",
                                  "IVA_PORTES_ID",
                                  "REFERENCIA",
                                  "LOCAL_CARGA",
                                  "LOCAL_DESCARGA",
                                  "EXPEDICAO",
                                  "VIATURA_EXPEDICAO",
                                  "DATA_HORA_EXPEDICAO",
                                  "OBS1",
                                  "OBS2",
                                  "ARMAZEM_ID",
                                  "RUBRICA_ID",
                                  "USER1N",
                                  "USER2N",
                                  "USER3N",
                                  "USER1D",
                                  "USER2D",
                                  "USER3D",
                                  "USER1C",
                                  "USER2C",
                                  "USER3C",
                                  "USER4C",
                                  "USER5C",
                                  "USER6C",
                                  "DESCONTO_FINAL",
                                  "IRS_TAXA",
                                  "IRS_DEDUZIR",
                                  "P_RETENCAO",
                                  "COND_PAG_ID",
                                  "FORMA_PAG_ID",
                                  "VENDEDOR_ID",
                                  "NUMERO_ORIGEM",
                                  "DATA_ORIGEM",
                                  "MOEDA_ID",
                                  "CAMBIO",
                                  "PRECO_VENDA",
                                  "NUMERO_VOLUMES",
                                  "T_VOLUME",
                                  "T_PESO",
                                  "ENCOMENDA"};

// One recipient of an agreement's document. `chave` is the text compared with the records of
// earlier runs, while `entidade` keeps the value as the database gave it, for writing to the
// header. `nome` is empty when the recipient comes from the origin document.
struct Cliente {
    QString chave; // what AVENCAS_PROCESSAMENTOS names him by
    QVariant entidade;
    QString nome;
};

} // namespace

// Each agreement gets at most one date per call. A failure for one client is added to the result
// and the loop goes on with the next; the agreement then keeps its date, so the next run can pick
// up the clients still lacking a document.
TFacturarResultado TFacturarAvencas::Facturar(const QVector<TAvenca>& avencas,
                                              const TFacturarAvencasOpcoes& opcoes,
                                              const std::function<bool(int, int)>& progresso) {
    TFacturarResultado r;
    if (avencas.isEmpty() || opcoes.tipoDestino.isEmpty()) return r;
    // Parent of the tables and the line dataset. It is declared before `doc`, so C++ destroys it
    // after `doc`, and the document never outlives the tables it is bound to.
    QObject dono;
    TDocTables* t = MakeDocTables(m_dm, tdVendasCompras, teCliente, &dono);
    t->Open();
    TDocumento doc(m_dm);
    doc.Bind(*t);
    doc.InstallLineHandlers();
    FibDataSet* m = t->Master;
    FibDataSet* linhas = NewFIBDataSet(&dono, m_dm.WorkDatabase());
    linhas->setSelectSql(InvoicingSql("FacturarAvencas.LinhasOrigem"));
    linhas->setReadOnly(true);

    // Keeps the first message raised during a client's document, as later ones often follow from
    // it. The sink answers OK to each message, so the run does not wait for a user. It is cleared
    // per client, or one client's reason would be reported for another.
    QString mensagem;
    ScopedMessageSink sink([&mensagem](MessageKind, const QString&, const QString& text) {
        if (mensagem.isEmpty()) mensagem = text;
        return int(AnswerOk);
    });

    for (int i = 0; i < avencas.size(); ++i) {
        // Asked before each agreement, with the number already gone through. Returning false stops
        // the run there, and the documents created so far stay in the result.
        if (progresso && !progresso(i, avencas.size())) break;
        const TAvenca& a = avencas[i];
        const QString origem =
            QStringLiteral("%1 %2/%3").arg(a.tipoOrigem, a.serieOrigem).arg(a.numeroOrigem);
        // Origin header values by column name. It stays empty when the origin query returns no
        // row, which is the test used below for a missing origin.
        QVariantMap cabecalho;
        QVector<Cliente> clientes;
        QSet<QString> feitos;
        {
            db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
            db::Query q(tr, InvoicingSql("FacturarAvencas.Origem"));
            q.setParam(QStringLiteral("TIPO_DOC"), a.tipoOrigem);
            q.setParam(QStringLiteral("NUMERO"), a.numeroOrigem);
            q.setParam(QStringLiteral("ANO"), a.anoOrigem);
            q.setParam(QStringLiteral("SERIE"), a.serieOrigem);
            q.execute();
            if (q.next())
                for (int c = 0; c < q.columnCount(); ++c) cabecalho.insert(q.column(c).name, q.value(c));
            q.close();
            db::Query cl(tr, InvoicingSql("FacturarAvencas.Clientes"));
            cl.setParam(QStringLiteral("AVENCA"), a.codigo);
            cl.execute();
            while (cl.next())
                clientes.push_back({cl.value(0).toString(), cl.value(1), cl.value(2).toString()});
            cl.close();
            // The same agreement and date pair that the saving unit writes through
            // "FacturarAvencas.Processado". Both must use dataProximo, not today's date, or a
            // repeated run on another day would not recognise its own records.
            db::Query ja(tr, InvoicingSql("FacturarAvencas.JaProcessados"));
            ja.setParam(QStringLiteral("AVENCA"), a.codigo);
            ja.setParam(QStringLiteral("DATA"), a.dataProximo);
            ja.execute();
            while (ja.next()) feitos.insert(ja.value(0).toString());
            tr.commit();
        }
        // No origin, nothing to copy: the agreement is reported under its own description and its
        // date stays where it is.
        if (cabecalho.isEmpty()) {
            r.falhas.push_back({a.designacao,
                                {origem},
                                QString::fromUtf8("O documento associado à avença não foi encontrado!")});
            continue;
        }
        // The dataset is shared by all agreements in the run, so it is closed before taking the
        // next origin's key and opened again.
        linhas->close();
        linhas->setParam(QStringLiteral("TIPO_DOC"), a.tipoOrigem);
        linhas->setParam(QStringLiteral("NUMERO"), a.numeroOrigem);
        linhas->setParam(QStringLiteral("ANO"), a.anoOrigem);
        linhas->setParam(QStringLiteral("SERIE"), a.serieOrigem);
        linhas->open();
        if (linhas->isEmpty()) continue;
        // Without clients, the origin's own entity.
        if (clientes.isEmpty()) {
            // The entity's text form serves as the record key, just as a listed client's key does,
            // so this path also resumes correctly. An origin with no entity leaves nobody to
            // invoice and is passed over.
            const QVariant entidade = cabecalho.value(QStringLiteral("ENTIDADE_ID"));
            if (entidade.isNull()) continue;
            clientes.push_back({entidade.toString(), entidade, QString()});
        }
        for (const Cliente& c : std::as_const(clientes)) {
            if (feitos.contains(c.chave)) continue; // done by a run that was cut short
            mensagem.clear();
            try {
                // An edit left over from the previous client is dropped first. Type and series are
                // then set before the master is filtered and the new document started, the order
                // FacturarDocs also follows.
                if (m->isEditing()) m->cancel();
                doc.SetTipoDoc(opcoes.tipoDestino);
                const QString serie = cabecalho.value(QStringLiteral("SERIE")).toString();
                doc.SetSerie(serie);
                doc.FilterDocMaster();
                if (!doc.NovoDocumento(true)) throw std::runtime_error("O documento não foi iniciado.");
                doc.SetEntidade(c.entidade);
                doc.SetObra(cabecalho.value(QStringLiteral("OBRA_ID")));
                m->setValue(QStringLiteral("ENTIDADE_ID"), c.entidade);
                m->setValue(QStringLiteral("OBRA_ID"), cabecalho.value(QStringLiteral("OBRA_ID")));
                // Today, not before the series' latest date (the types are certified).
                QDate data = opcoes.hoje;
                const QDateTime minima = doc.GetMinAllowedDateValue(data.year(), opcoes.tipoDestino, serie);
                // With today 10 March and a series already at 12 March, the document is dated 12
                // March; with the series at 8 March, or with no valid minimum, it stays 10 March.
                // ANO is then taken from the date finally chosen.
                if (minima.isValid() && minima.date() > data) data = minima.date();
                m->setValue(QStringLiteral("DATA"), data);
                m->setValue(QStringLiteral("ANO"), data.year());
                // A column is copied only when both the master and the origin have it. The list
                // names neither DATA, ANO, ENTIDADE_ID nor OBRA_ID, so the values set above are
                // not replaced by the origin's.
                for (const char* campo : kCabecalho) {
                    const QString f = QString::fromLatin1(campo);
                    if (m->findField(f) && cabecalho.contains(f)) m->setValue(f, cabecalho.value(f));
                }
                // Switched on just for the copying of lines. The catch below switches it off as
                // well, since a failed copy would otherwise leave it on for the next client.
                doc.SetLoadLinhasCheckFields(true);
                // The copy lets its source go: read again for each client.
                if (!linhas->active()) linhas->open();
                linhas->first();
                doc.LoadLinhasFrom(linhas);
                doc.SetLoadLinhasCheckFields(false);
                // The lines as the save would compute them (the closing save takes them as they are).
                doc.CalcularDocLinhas(false);
                doc.UpdateVencimento();
            } catch (const std::exception& e) {
                doc.SetLoadLinhasCheckFields(false);
                r.falhas.push_back({c.nome.isEmpty() ? a.designacao : c.nome,
                                    {origem},
                                    mensagem.isEmpty() ? QString::fromUtf8(e.what()) : mensagem});
                if (m->isEditing()) m->cancel();
                continue;
            }
            // The client's document of this date, recorded in the unit that saves it.
            doc.GravacaoExtra = [&](db::Transaction& tr) {
                // This runs later, inside the save, so the master's type, series, year and number
                // are read as they stand at that moment. Writing the record in the same
                // transaction keeps document and record together: one without the other would
                // cause a double invoice or a lost one.
                db::Query w(tr, InvoicingSql("FacturarAvencas.Processado"));
                w.setParam(QStringLiteral("AVENCA"), a.codigo);
                w.setParam(QStringLiteral("DATA"), a.dataProximo);
                w.setParam(QStringLiteral("CLIENTE"), c.chave);
                w.setParam(QStringLiteral("TIPO_DOC"), m->value(QStringLiteral("TIPO_DOC")));
                w.setParam(QStringLiteral("SERIE"), m->value(QStringLiteral("SERIE")));
                w.setParam(QStringLiteral("ANO"), m->value(QStringLiteral("ANO")));
                w.setParam(QStringLiteral("NUMERO"), m->value(QStringLiteral("NUMERO")));
                w.execute();
            };
            bool gravado = false;
            try {
                if (opcoes.fechar) {
                    const TResultadoLancamentos l = TDocPostings(doc, m_dm).Fechar(false, true, true);
                    gravado = l.Gravado;
                    // A document can be saved and still have something missing. It then appears
                    // among the failures with that text and also among the created ones, and the
                    // client counts as done.
                    if (gravado && !l.EmFalta.isEmpty())
                        r.falhas.push_back({c.nome, {origem}, l.TextoEmFalta()});
                } else {
                    gravado = doc.SaveDocumento(false, true, false, true);
                    // On this path the save may leave its update transaction open, so it is
                    // committed here before the document is counted as created.
                    if (gravado && m->updateTransaction().isActive()) m->updateTransaction().commit();
                }
            } catch (const std::exception& e) {
                // A message from the engine came first and is kept; the exception's text is used
                // only when there was none.
                if (mensagem.isEmpty()) mensagem = QString::fromUtf8(e.what());
            }
            // The hook refers to this iteration's client and agreement, so it must be gone before
            // the loop moves on.
            doc.GravacaoExtra = nullptr;
            if (!gravado) {
                r.falhas.push_back(
                    {c.nome.isEmpty() ? a.designacao : c.nome,
                     {origem},
                     mensagem.isEmpty() ? QStringLiteral("O documento não foi gravado.") : mensagem});
                if (m->isEditing()) m->cancel();
                continue;
            }
            // Also covers a client listed twice under one agreement: the second entry finds the
            // key here and gets no second document.
            feitos.insert(c.chave);
            TFacturarCriado criado;
            criado.tipo = m->value(QStringLiteral("TIPO_DOC")).toString();
            criado.serie = m->value(QStringLiteral("SERIE")).toString();
            criado.numero = m->value(QStringLiteral("NUMERO")).toInt();
            criado.data = m->value(QStringLiteral("DATA")).toDate();
            criado.ano = criado.data.year();
            criado.entidade = c.entidade;
            criado.nome = c.nome.isEmpty() ? t->Entidades->value(QStringLiteral("NOME")).toString() : c.nome;
            criado.obra = m->value(QStringLiteral("OBRA_ID"));
            criado.total = m->value(QStringLiteral("TOTAL_BASE")).toDouble();
            criado.estado = m->value(QStringLiteral("ESTADO")).toInt();
            criado.origens = 1;
            r.criados.push_back(criado);
            if (opcoes.depoisDeCadaDocumento) opcoes.depoisDeCadaDocumento(criado);
        }
        // On to its next date only once every client has his document of this one.
        bool todos = true;
        // With three clients and one failure this gives false and the date stays. The next run
        // finds two records for that date and makes only the third document. The list is never
        // empty here, because of the fallback to the origin's entity.
        for (const Cliente& c : std::as_const(clientes)) todos = todos && feitos.contains(c.chave);
        if (!todos) continue;
        // Counted from the pending date, not from today, so an agreement that is behind moves one
        // period at a time: monthly, pending 1 March and run on 15 May, it goes to 1 April.
        const QDate proxima = ProximaDataAvenca(a.periodo, a.dias, a.dataProximo);
        const bool fechar = a.periodo == 6 || AvencaTermina(a, proxima);
        // The block may run more than once when retried, so it holds nothing but the update, and
        // its values are worked out beforehand.
        db::runWithRetry(m_dm.WorkDatabase(), [&](db::Transaction& tr) {
            db::Query w(tr, InvoicingSql("FacturarAvencas.Avancar"));
            w.setParam(QStringLiteral("DP"), proxima);
            w.setParam(QStringLiteral("HOJE"), opcoes.hoje);
            w.setParam(QStringLiteral("F"), fechar ? 1 : 0);
            w.setParam(QStringLiteral("C"), a.codigo);
            w.execute();
        });
    }
    linhas->close();
    return r;
}
