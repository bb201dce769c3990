#pragma once

// The document types (TAB_TIPODOC): every type with its number counters per series and
// year and the users allowed to use it, the rules a type is stored by, what the
// configuration window enables for a category, and the sign given to the documents a
// type already has.

#include "core/common/engine/RegistoDados.h"

#include <QString>
#include <QVariant>

namespace kv {

class TCfgDoc : public TRegistoDados {
public:
    static constexpr int kMenu = 90230;

    static inline const QString kSemNumeracaoManual =
        QStringLiteral("Esta categoria de documentos não pode ter numeração manual!");
    static inline const QString kSemImprimirSemFechar =
        QStringLiteral("Esta categoria de documentos não pode imprimir sem fechar!");
    static inline const QString kAnoAnterior = QStringLiteral("Não pode alterar registos do ano anterior!");
    static inline const QString kAnoActual = QStringLiteral("Não pode eliminar registos do ano actual!");

    explicit TCfgDoc(TMyDM& dm, QObject* parent = nullptr);

    void Open() override;
    void Close() override;

    // "Numeradores", "Utilizadores Autorizados" and "Todos os Documentos".
    FibDataSet& Series() const { return Satelite(QStringLiteral("Series")); }
    FibDataSet& Utilizadores() const { return Satelite(QStringLiteral("Utilizadores")); }
    FibDataSet& Todos() const { return Lista(QStringLiteral("Todos")); }

    // What a type gets before it is stored: the works movement group from its kind, stock
    // in for an inventory, the sign of a credit, and no manual numbering nor printing
    // without closing for a certified type (each turned off with its warning).
    static void RegrasAntesDeGravar(DataSet& tipo);
    // The customer types of categories 0, 3 and 5: signed into the chain when closed.
    static bool Certificado(const QVariant& categoria, const QVariant& destino);
    // The report kind of a category's forms; 0 when it has none.
    static int TipoRelatorio(const QVariant& categoria);

    // What the window enables for a category and a stock movement.
    struct TControlos {
        bool classeSaft = false;
        bool tipoStk = false;
        bool actPCusto = false, actPVenda = false, actPCompra = false, movNeg = false;
        bool armazem = false, psa = false, psma = false;
        bool operator==(const TControlos&) const = default;
    };
    static TControlos Controlos(const QVariant& categoria, const QVariant& tipoStk);

    // The counters may be changed while the type is neither edited nor numbered by hand.
    bool NumeradoresEditaveis() const;
    // The sign of the type shown given to every document of its kind already made, in a
    // transaction of its own: how many changed (0 when its documents' table is not in this
    // company). Needs the change right; -1 when refused or failed (told).
    int AplicarSinal();
    static inline const QString kErroSinal =
        QStringLiteral("Ocorreu um erro ao aplicar o SINAL aos documentos.");

private:
    void regrasDosNumeradores(FibDataSet& series);
};

// The look-up lists of the window (categories, sides, postings …, warehouses, series,
// bank accounts and the types of discounts and vouchers), defined once per company.
void DefinirListasCfgDoc(TMyDM& dm);

} // namespace kv
