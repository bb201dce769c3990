#pragma once

// The lot of the current line of a document, as the lot dialogs read and write it: the
// line's rows of the document's lot memory table (found by code and line with a
// predicate, so any code works), the lot an incoming line proposes, and the row an
// outgoing line writes for the lot chosen from the warehouse's list.

#include <QDate>
#include <QString>
#include <QVariant>

class TDocumento;
class QObject;

namespace kv {
class DataSet;
class FibDataSet;
class MemTable;
} // namespace kv

// What an incoming line's lot is: internal and supplier's numbers, manufacture and expiry.
struct TLoteEntrada {
    QString Lote;
    QString LoteOrigem;
    QDate DataFabrico;
    QDate DataValidade;
};

class TLotesLinha {
public:
    // The line moves its goods the document's way unless direccao (1 in, -1 out) says
    // otherwise: a production's components go the other way from its product.
    explicit TLotesLinha(TDocumento& doc, int direccao = 0);

    // The document has a stored-lot data set, a lot memory table and a line table.
    bool Disponivel() const;
    QString Codigo() const; // the line's CODIGO
    QString Artigo() const; // its REF_ARTIGO
    QString Descricao() const;
    QString LoteDaLinha() const;
    // LINHA of the line, -1 when the line table has no such field.
    int Linha() const;
    QVariant Armazem() const; // the line's ARMAZEM
    // The line's direction, and whether it brings stock in.
    int Direccao() const;
    bool Entrada() const;

    // The lot an incoming line proposes: its own lot row, else the line's lot as the
    // article's lots know it (origin and dates), else the line's lot with today's dates.
    // Encontrado says whether one of the first two was found.
    TLoteEntrada Proposta(bool& encontrado);
    // Why the lot cannot be accepted (empty when it can); an empty origin lot becomes
    // the internal one.
    static QString Recusa(TLoteEntrada& lote, bool validadeObrigatoria = true);
    // The line's lot row written with the lot, and the line's LOTE.
    void EscreverEntrada(const TLoteEntrada& lote);

    // The article's lots in a warehouse, those with stock first, then by expiry and
    // manufacture: the first row is the lot to use first. Opened by AbrirLivres.
    static kv::FibDataSet* NovaListaLivres(TDocumento& doc, QObject* owner);
    void AbrirLivres(kv::FibDataSet& lista, const QVariant& armazem) const;
    // The line's lot row written with the list's current lot (its cost as VALOR) and the
    // line's LOTE; answers the lot's cost.
    double EscreverSaida(kv::DataSet& lista);

private:
    // Runs f with the lot table showing the line's rows only; the filter goes after.
    template <typename F> void NaLinha(F&& f);
    void LoteNaLinha(const QString& lote);

    TDocumento& m_doc;
    int m_direccao = 0;
};
