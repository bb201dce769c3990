#pragma once

// A works' record: the OBRAS row read one at a time by its number, its processes,
// progress log, responsible persons, notes and attachments, its financial summary
// (OBRAS_INFO) and, read when shown, its budgets, cost and revenue listings, costs per
// rubric and article control; the list of every works.

#include "core/common/engine/RegistoDados.h"

#include <QString>
#include <QVariant>

namespace kv {

class TFichaObras : public TRegistoDados {
public:
    static constexpr int kMenu = 10500;
    static inline const QString kEliminarEstado = QStringLiteral("Quer mesmo eliminar este estado?");

    TFichaObras(TMyDM& dm, QObject* parent = nullptr);

    FibDataSet& Processos() const { return Satelite(QStringLiteral("Processos")); }
    FibDataSet& Evolucao() const { return Satelite(QStringLiteral("Evolucao")); }
    FibDataSet& Contactos() const { return Satelite(QStringLiteral("Contactos")); }
    FibDataSet& Notas() const { return Satelite(QStringLiteral("Notas")); }
    FibDataSet& Anexos() const { return Satelite(QStringLiteral("Anexos")); }
    FibDataSet& Info() const { return Satelite(QStringLiteral("Info")); }
    FibDataSet& OrcamentosCli() const { return Satelite(QStringLiteral("OrcamentosCli")); }
    FibDataSet& OrcamentosFor() const { return Satelite(QStringLiteral("OrcamentosFor")); }
    FibDataSet& Custos() const { return Satelite(QStringLiteral("Custos")); }
    FibDataSet& CustosPorRubrica() const { return Satelite(QStringLiteral("CustosPorRubrica")); }
    FibDataSet& Receitas() const { return Satelite(QStringLiteral("Receitas")); }
    FibDataSet& Controlo() const { return Satelite(QStringLiteral("Controlo")); }
    FibDataSet& Pessoal() const { return Satelite(QStringLiteral("Pessoal")); }
    FibDataSet& Equipamentos() const { return Satelite(QStringLiteral("Equipamentos")); }
    FibDataSet& Fraccoes() const { return Satelite(QStringLiteral("Fraccoes")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }
    // The pages read when shown, each by its satellite's name.
    static const QStringList& Paginas();

    // Whether there is a works with that number.
    bool Existe(const QVariant& id) const;
    // The name of the customer with that number (one row read); empty when none.
    QString NomeCliente(const QVariant& id) const;

    // What the summary page computes from the summary row: the three percentages
    // (against the invoiced amount, or 1 when that is at most 1), the colours of the two
    // deviations, and how far the cost categories fall short of the registered and the
    // budgeted costs.
    struct TResumo {
        double resultadoP = 0, recebidoP = 0, saldoReceberP = 0;
        bool desvioCustoVermelho = false, desvioVendaVermelho = false;
        double diferencialCustos = 0, diferencialCustosP = 0;
        double diferencialOrcado = 0, diferencialOrcadoP = 0;
    };
    static TResumo Resumo(const DataSet& info);
    // "#,##0.00 %".
    static QString Percentagem(double valor);
};

} // namespace kv
