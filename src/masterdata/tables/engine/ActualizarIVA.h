#pragma once

// The change of a VAT rate by law: new rate rows, the articles' VAT-inclusive prices,
// the articles' and the company settings' VAT references, all in one transaction.

#include <QString>
#include <QStringList>
#include <functional>

class TMyDM;

// The menu id of the reference tables: the change needs Acede and Altera on it.
inline constexpr int kMenuActualizarIVA = 10700;

// "IVA A " + the rate as the user typed it + "% " + RED, INT or NOR by the old rate's
// type (0, 1, 2; nothing for other types).
QString DesignacaoNovaTaxaIVA(const QString& taxaTexto, int tipo);

// The run of "Actualização de Taxas de IVA", without its window.
class TActualizarIVA {
public:
    enum class TResultado {
        Concluida,
        TaxaAntigaNaoEncontrada, // nothing was changed
        NaoAutorizada,           // the checker has said so
        Erro                     // rolled back; ErrorText holds the database's reason
    };

    explicit TActualizarIVA(TMyDM& dm);

    // Told of each line of the run's log as it is written (empty lines separate steps).
    std::function<void(const QString&)> OnLog;

    // Acede and Altera on the reference tables; a refusal is told to the user.
    bool Autorizada();

    // Moves the rows of the old rate's region (that of its first row by id) from the old
    // rate to the new one: two new rate rows (without and with VAT included; matched on
    // rate, inclusion and region, so a second run updates them), then, when `precos`, the VAT-inclusive
    // prices of the articles under the old rate, then the articles' and the company
    // settings' VAT references, each keeping whether VAT is included. Rates of other
    // regions are left alone. Any failure rolls everything back and is shown.
    // `novaTaxaTexto` is the new rate as the user sees it (for the rows' names); empty:
    // the rate with two decimals.
    TResultado Executar(double ivaAntigo, double ivaNovo, bool precos, const QString& novaTaxaTexto = {});

    // The log of the last run, line by line.
    const QStringList& Log() const { return m_log; }
    // The database's reason for the last failure.
    QString ErrorText;

private:
    void log(const QString& line);

    TMyDM& m_dm;
    QStringList m_log;
};
