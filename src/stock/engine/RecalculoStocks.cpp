#include "stock/engine/RecalculoStocks.h"

#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"
#include "stock/StockSql.h"
#include "stock/engine/EncomendasMovs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTime>
#include <algorithm>

using namespace kv;

namespace recalculo_int {

QString quando(const QDateTime& t) {
    const QLocale l;
    return l.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           t.time().toString(QStringLiteral("HH:mm:ss"));
}

QString duracao(qint64 ms) {
    return QTime(0, 0)
        .addMSecs(static_cast<int>(std::min<qint64>(ms, 86399999)))
        .toString(QStringLiteral("HH:mm:ss"));
}

QString mensagem(const std::optional<db::DbError>& e) {
    return e ? db::userMessage(*e) : QStringLiteral("O lançamento não foi feito.");
}

struct Chave {
    QString tipo, serie;
    int ano = 0, numero = 0;
};

// The run was stopped by the user: everything is rolled back.
struct Cancelado {};

} // namespace recalculo_int

using namespace recalculo_int;

TRecalculoStocks::TRecalculoStocks(db::Database& database, const QString& userName)
    : m_db(database), m_user(userName) {}

QString TRecalculoStocks::Chave(int numero, const QString& tipo, int ano, const QString& serie) {
    return QStringLiteral("Numero: %1 Tipo: %2 Ano: %3 Série: %4").arg(numero).arg(tipo).arg(ano).arg(serie);
}

void TRecalculoStocks::linha(const QString& texto) {
    if (OnLinha) OnLinha(texto);
}

TRecalculoStocks::Resultado TRecalculoStocks::Executar() {
    m_erro.clear();
    m_falhas.clear();
    const QDateTime inicio = QDateTime::currentDateTime();
    QElapsedTimer relogio;
    relogio.start();
    linha(QStringLiteral("Inicio do recalculo de stocks: ") + quando(inicio));
    linha({});
    linha(QStringLiteral("Inicialização do stock a zero."));
    linha({});

    // Reset and replay in one transaction with the tables reserved: other posters wait
    // instead of interleaving with the replay, and a stop leaves the previous figures.
    db::TransactionOptions opcoes = db::TransactionOptions::writing();
    opcoes.protectedWrites = {QStringLiteral("STOCK_ARMAZENS"),
                              QStringLiteral("STOCK_MOVIMENTOS"),
                              QStringLiteral("ENCOMENDAS_MOVIMENTOS"),
                              QStringLiteral("ENCOMENDAS_CONTROLO"),
                              QStringLiteral("ENCOMENDAS"),
                              QStringLiteral("ARTIGOS_PRECOS")};
    db::Transaction tr(m_db, opcoes);
    int feitos = 0, total = 1;
    auto progresso = [&] {
        ++feitos;
        if (OnProgresso && !OnProgresso(std::min(feitos, total), total)) throw Cancelado{};
    };
    try {
        tr.start();
        auto executar = [&](const char* nome) {
            db::Query q(tr, StockSql(nome));
            q.execute();
        };
        // The replay derives every other figure, and writes only those that differ.
        executar("RecalculoStocks.ZerarEncomendadas");
        executar("RecalculoStocks.ZerarEncomendas");

        // What the batches and the orders will be, for the progress. The articles with
        // stock (counting those of the movements would read them all once more).
        int artigos = 0;
        {
            db::Query q(tr, StockSql("RecalculoStocks.Artigos"));
            q.execute();
            if (q.next()) artigos = q.value(0).toInt();
        }
        QList<recalculo_int::Chave> encomendas;
        {
            db::Query q(tr, StockSql("RecalculoStocks.EncomendasFechadas"));
            q.execute();
            while (q.next())
                encomendas.append({q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                                   q.value(0).toInt(), q.value(1).toInt()});
        }
        QList<recalculo_int::Chave> porAplicar;
        {
            db::Query q(tr, StockSql("RecalculoStocks.PorAplicar"));
            q.execute();
            while (q.next())
                porAplicar.append({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                   q.value(2).toInt(), q.value(3).toInt()});
        }
        // Batches of 1% of the articles: a progress step each.
        const int porLote = ArtigosPorLote > 0 ? ArtigosPorLote : std::max(1, artigos / 100);
        const int lotes = (artigos + porLote - 1) / porLote;
        total = 1 + static_cast<int>(porAplicar.size()) + lotes + static_cast<int>(encomendas.size()) + 1;
        progresso();

        linha({});
        linha({});
        linha(QStringLiteral("Inicio do processamento de documentos."));
        linha({});
        // Documents whose posting never completed: applied once each, so that their order
        // deliveries, points and invoiced state happen once. A failure leaves the
        // document live and unapplied (the call is undone by the server), listed at the end.
        TStockMovs stock(m_db, tr);
        for (const recalculo_int::Chave& d : porAplicar) {
            linha(QStringLiteral("A processar documento: ") + Chave(d.numero, d.tipo, d.ano, d.serie));
            if (!stock.Processar(m_user, d.numero, d.ano, d.tipo, d.serie, 1)) {
                const QString m = mensagem(stock.LastError());
                m_falhas.append({false, d.tipo, d.serie, d.ano, d.numero, m});
                linha(QStringLiteral("Ocorreu um erro ao processar documento: ") + m);
            }
            progresso();
        }

        // Every applied row, item by item, in the order it was posted: every item's stock
        // rows and prices; a row comes back after each batch.
        db::Query replay(tr, StockSql("RecalculoStocks.Replay"));
        replay.setParam(QStringLiteral("POR_LOTE"), porLote);
        replay.setParam(QStringLiteral("OPERADOR"), m_user);
        replay.execute();
        while (replay.next()) {
            linha(QStringLiteral("Artigos %1 a %2: %3 movimentos.")
                      .arg(replay.value(0).toString(), replay.value(1).toString())
                      .arg(replay.value(2).toInt()));
            progresso();
        }

        linha({});
        linha(QStringLiteral("Inicio do processamento de encomendas."));
        linha({});
        // Satisfied quantities from the applied rows that deliver them, then the closed
        // orders' pending quantities as ordered stock. An order that fails stays
        // unapplied (never voided) and is listed.
        executar("RecalculoStocks.ControloEncomendas");
        TEncomendasMovs ordens(m_db, tr);
        for (const recalculo_int::Chave& e : encomendas) {
            linha(QStringLiteral("A processar encomenda: ") + Chave(e.numero, e.tipo, e.ano, e.serie));
            if (!ordens.Processar(m_user, e.numero, e.ano, e.tipo, e.serie, 1)) {
                const QString m = mensagem(ordens.LastError());
                m_falhas.append({true, e.tipo, e.serie, e.ano, e.numero, m});
                linha(QStringLiteral("Ocorreu um erro ao processar encomenda: ") + m);
            }
            progresso();
        }
        tr.commit();
    } catch (const Cancelado&) {
        tr.rollback();
        m_falhas.clear();
        linha({});
        linha(QStringLiteral("Recálculo cancelado: os stocks ficaram como estavam."));
        return Resultado::Cancelado;
    } catch (const db::DbError& e) {
        if (tr.isActive()) tr.rollback();
        m_falhas.clear();
        m_erro = db::userMessage(e);
        linha({});
        linha(QStringLiteral("Recálculo interrompido: os stocks ficaram como estavam. ") + m_erro);
        return Resultado::Erro;
    }
    if (OnProgresso) OnProgresso(total, total);

    const QDateTime fim = QDateTime::currentDateTime();
    linha({});
    linha({});
    linha(QStringLiteral("Conclusão do recalculo de stocks: ") + quando(fim));
    linha({});
    linha(QStringLiteral("Tempo de processamento: ") + duracao(relogio.elapsed()));
    linha({});
    if (!m_falhas.isEmpty()) {
        linha(
            QStringLiteral("Não foram aplicados (ficam por lançar; o próximo recálculo tenta-os de novo):"));
        for (const TFalhaRecalculo& f : m_falhas)
            linha((f.Encomenda ? QStringLiteral("Encomenda: ") : QStringLiteral("Documento: ")) +
                  Chave(f.Numero, f.Tipo, f.Ano, f.Serie) + QStringLiteral(" - ") + f.Mensagem);
    }
    return Resultado::Concluido;
}
