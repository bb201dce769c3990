#pragma once

// The rules of the building units of a works, without a window: how a payment line is
// shown (highlighted, overdue), the received date that follows the "received" tick, the
// overdue instalments of every works on a given day, the chart's categories by state or
// typology, and the buyer's check before a unit is saved.

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

class TMyDM;

namespace kv {

namespace db {
class Database;
}

// How a payment line is painted: highlighted by the user whatever its dates; else an
// instalment due today or earlier and not received is overdue (red); a line whose
// "received" or date is not set is neither.
enum class TEstiloPagamento { Normal, Realcado, Atrasado };
TEstiloPagamento EstiloPagamento(const QVariant& data, const QVariant& recebido, const QVariant& realcado,
                                 const QDate& hoje);

// The received date a line takes when its tick changes: today when ticked, none when not.
QVariant DataRecebido(bool recebido, const QDate& hoje);

// One row of "Informação de Pendentes".
struct TPendente {
    qint64 obraId = 0;
    qint64 fraccaoId = 0;
    int numero = 0;
    double valor = 0;
    QString nomeObra, fraccao, nomeCliente;
};
// The instalments due on `hoje` or before and not received, per works and unit.
QVector<TPendente> LerPendentes(db::Database& db, const QDate& hoje);

// A unit state: its name and colours (RGB as the reference table keeps them).
struct TEstadoFraccao {
    int id = 0;
    QString designacao;
    QVariant corFundo, corTexto;
};

// One slice or column of the units chart: its text, how many units, and the colour of
// its state (none for typologies and for units without a state: the default palette).
struct TCategoriaGrafico {
    QVariant chave;
    QString texto;
    int unidades = 0;
    QVariant cor;
};
// The units by state ("Sem Estado" for none) with each state's background colour.
QVector<TCategoriaGrafico> CategoriasPorEstado(const QVector<QVariant>& estadosDasFraccoes,
                                               const QVector<TEstadoFraccao>& estados);
// The units by typology ("Sem Tipologia" for none); `nomes` by typology id.
QVector<TCategoriaGrafico> CategoriasPorTipologia(const QVector<QVariant>& tipologiasDasFraccoes,
                                                  const QHash<int, QString>& nomes);

// Before a unit is saved: its buyer, when given, must be a customer. The message, or
// empty when it may be saved.
QString VerificarCliente(db::Database& db, const QVariant& clienteId);

} // namespace kv
