#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace kv::db {
class Database;
}

// A document or order the recalculation could not apply: left live and unapplied, so
// that the next run tries it again.
struct TFalhaRecalculo {
    bool Encomenda = false;
    QString Tipo, Serie;
    int Ano = 0, Numero = 0;
    QString Mensagem;
};

// Rebuilds every stock figure of the company from its documents, in one transaction that
// reserves the stock and order tables for writing (other users keep reading; their
// postings wait and then get the retry message): the ordered quantities are reset,
// documents whose posting never completed are applied, every article is replayed in the
// database in the order its movements were posted (batches of articles, progress between
// them) and its stock rows, costs and prices derived again, written only where they
// differ, then the orders' satisfied quantities and ordered stock are rebuilt. A second
// run on unchanged documents writes no stock row or price. A failure or a stop rolls
// everything back, leaving the figures as they were; a document or order that cannot be
// applied is listed and the run goes on.
class TRecalculoStocks {
public:
    enum class Resultado { Concluido, Cancelado, Erro };

    TRecalculoStocks(kv::db::Database& database, const QString& userName);

    // Told every line of the log.
    std::function<void(const QString&)> OnLinha;
    // Told the steps done of the total; false stops the run (rolled back).
    std::function<bool(int feitos, int total)> OnProgresso;
    // Articles per batch; 0: one batch per 1% of the articles.
    int ArtigosPorLote = 0;

    Resultado Executar();

    // The reason of the last Erro.
    const QString& Erro() const { return m_erro; }
    // Documents and orders left unapplied by the last run.
    const QList<TFalhaRecalculo>& Falhas() const { return m_falhas; }

    // "Numero: … Tipo: … Ano: … Série: …" of a key, as the log names documents.
    static QString Chave(int numero, const QString& tipo, int ano, const QString& serie);

private:
    void linha(const QString& texto);

    kv::db::Database& m_db;
    QString m_user;
    QString m_erro;
    QList<TFalhaRecalculo> m_falhas;
};
