#pragma once

// The data of the reference tables that have windows of their own: VAT rates, payment
// conditions, quantity formulas, brands, currencies with their exchange rates and
// size/colour grid types with their measures. Each object holds its data sets with the
// rules of the table; the windows only show them.

#include "core/common/engine/RegistoDados.h"
#include "masterdata/tables/windows/TabelasAcesso.h"

#include <QObject>
#include <QString>
#include <QUrl>

class TMyDM;
namespace kv {
class DataSet;
class FibDataSet;
namespace db {
class Database;
}
} // namespace kv

// The menu ids whose rights the tables check.
constexpr int kMenuTipoGrelhas = 10800;

// TAB_IVAS in ID order; a new rate takes its ID from the database.
class TTabelaIvas : public kv::TRegistoDados {
    Q_OBJECT
public:
    explicit TTabelaIvas(TMyDM& dm, QObject* parent = nullptr);
};

// TAB_CONDICOES_PAGAMENTO in ID order. A new condition is "Após N dias"; one paid
// "Única" has one instalment, and a condition in instalments needs at least one.
class TTabelaCondicoesPagamento : public kv::TRegistoDados {
    Q_OBJECT
public:
    static constexpr int kPeriodicidadeUnica = 6;
    static constexpr int kPeriodicidadeDias = 7;

    explicit TTabelaCondicoesPagamento(TMyDM& dm, QObject* parent = nullptr);

    // Which editors a condition leaves open: the days, and the instalments' group
    // ("Fim do mês" leaves the group as it was, given in `prestacoesAntes`).
    struct Campos {
        bool dias = true;
        bool prestacoes = false;
    };
    static Campos CamposActivos(int condicao, bool prestacoesAntes);
    // The days between instalments are typed only for "De X em X dias".
    static bool DiasPrestacoesActivo(int periodicidade) { return periodicidade == kPeriodicidadeDias; }

private:
    void checkBeforePost(kv::DataSet& ds);
};

// TAB_FORMULAS by CODIGO (a changed code is not written); a formula is stored only when
// it parses over the variables A, B and C.
class TTabelaFormulas : public kv::TRegistoDados {
    Q_OBJECT
public:
    explicit TTabelaFormulas(TMyDM& dm, QObject* parent = nullptr);

    // Empty when the formula parses; otherwise why not, for the user.
    static QString ErroFormula(const QString& formula);

private:
    void checkBeforePost(kv::DataSet& ds);
};

// TAB_MARCAS by PK; a new brand belongs to the current branch and gets its ID and PK
// from the database. Texts are stored empty rather than null.
class TTabelaMarcas : public kv::TRegistoDados {
    Q_OBJECT
public:
    explicit TTabelaMarcas(TMyDM& dm, QObject* parent = nullptr);

    // The address "Web" opens: http or https only (a bare host name becomes https);
    // an invalid URL for anything else.
    static QUrl EnderecoWeb(const QString& typed);
};

// MOEDAS of the general database and the exchange rates (CAMBIOS) of the current
// currency, newest first.
class TTabelaMoedas : public kv::TRegistoDados {
    Q_OBJECT
public:
    explicit TTabelaMoedas(TMyDM& dm, QObject* parent = nullptr);

    kv::FibDataSet& Cambios() { return *m_cambios; }

    // What is shown before a rate dated before today is saved.
    static QString AvisoDataAnterior();

private:
    kv::FibDataSet* m_cambios = nullptr;
};

// TAB_GRELHAS by CODIGO (a changed code carries its measures with it) and the measures
// (TAB_GRELHAS_LINHAS) of the current grid type, in their order.
class TTabelaTipoGrelhas : public kv::TRegistoDados {
    Q_OBJECT
public:
    explicit TTabelaTipoGrelhas(TMyDM& dm, QObject* parent = nullptr);

    kv::FibDataSet& Medidas() { return *m_medidas; }

    // The order a new measure of the grid type takes: one after the highest (1 for the
    // first).
    int ProximaOrdem(const QString& codigo);

private:
    kv::FibDataSet* m_medidas = nullptr;
};
