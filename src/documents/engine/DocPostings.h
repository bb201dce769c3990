#pragma once

// What follows the closing of a commercial document: the closing save itself, then its
// postings into the current account, the works and the stock, each in a unit of work of
// its own; the "Lançar em …" commands for a closed document whose postings are missing;
// and the reversal of its stock. One place for every editor, batch and test.

#include <QList>
#include <QString>
#include <QStringList>

class TDocumento;
class TMyDM;

enum class TLancamento { ContaCorrente, Obras, Stocks };

// "conta corrente", "obras", "stocks".
QString NomeLancamento(TLancamento l);

// What a call did. A posting that failed was reported by the engine when it failed;
// it is listed here as missing and its "Lançar em …" command stays available.
struct TResultadoLancamentos {
    bool Gravado = false; // the document is stored (the closing save went through)
    bool Fechado = false; // it is closed now
    QList<TLancamento> Feitos;
    QList<TLancamento> EmFalta;
    // Why a posting command did nothing ("Este documento já está lançado em stocks!").
    QString Aviso;

    bool Completo() const { return Gravado && Fechado && EmFalta.isEmpty(); }
    // "O documento ficou fechado, mas falta lançá-lo em stocks." (empty when nothing is missing).
    QString TextoEmFalta() const;
};

// What "Lançar em Obras" says of a type that posts nothing to works.
inline constexpr const char* kTipoNaoLancaObras = "Este tipo de documento não lança em obras: assinale "
                                                  "\"Lançar em movimentos de obras.\" na configuração do "
                                                  "tipo de documento.";

namespace kv::db {
class Transaction;
}

// The order lines a closing document would satisfy beyond what they still have pending,
// read in `tr`: one text per order line, naming the order and what is left (none when the
// document moves no stock or copies nothing from orders).
QStringList ExcessosEncomendas(TDocumento& doc, kv::db::Transaction& tr);

class TDocPostings {
public:
    TDocPostings(TDocumento& doc, TMyDM& dm) : m_doc(doc), m_dm(dm) {}

    // The closing save of the master being edited (due date, then the save that numbers,
    // signs and closes it with its stock movement rows), then Processar unless the
    // caller posts later (a print posts after the paper). A document that satisfies order
    // lines beyond what they still have pending asks first; "Não" stores nothing.
    TResultadoLancamentos Fechar(bool ARecalcularCompleto = false, bool ACheckBloqueioCC = true,
                                 bool AProcessar = true);
    // The postings of the closed master: current account when the type posts there on
    // closing (AUTO_CC), works when it posts to works (DOC_LANCA_OBRAS), stock.
    TResultadoLancamentos Processar();

    // "Lançar em Conta Corrente", "Lançar em Obras" and "Lançar em Stocks" for the closed
    // master. The stock command writes the movement rows first when the document has
    // none (never written, or reversed), and completes an interrupted posting. A command
    // with nothing to post says why (a type that posts nothing there, a document without
    // works).
    TResultadoLancamentos LancarContaCorrente();
    TResultadoLancamentos LancarObras();
    TResultadoLancamentos LancarStocks();
    // Takes the stock of the closed master back (its movement rows are voided, so
    // "Lançar em Stocks" posts it again). Needs the change right of the editor's access
    // key; refused silently otherwise (the rights checker says why).
    TResultadoLancamentos ReverterStocks(int AAcessoEditor);

private:
    void ContaCorrente(TResultadoLancamentos& r);
    void Obras(TResultadoLancamentos& r);
    void Stocks(TResultadoLancamentos& r);
    bool Fechado() const;
    void Reler();

    TDocumento& m_doc;
    TMyDM& m_dm;
};
