#pragma once

// The monthly salary closing without its window: the listed employees' month is paid
// into a bank account (one movement for all, or one per employee) and their hours costed
// on the works (one movement per employer and works), then marked as paid and costed.
// One unit of work: all of it or nothing. Employees already paid and hours already
// costed (at entry or by an earlier closing) are left out, so running it again, or two
// users at once, pays and costs nobody twice.

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

class TMyDM;

namespace kv {

class TMyIniFile;
namespace db {
class Database;
}

// The dialog's choices.
struct TFechoMesOpcoes {
    // Bank part.
    bool banco = true;
    QString contaPk;
    QString rubricaBancoTexto; // the rubric's full text as the box showed it
    QVariant rubricaBanco;
    QDate dataBanco;
    QString descricaoBanco;
    bool umSoMovimento = false; // else one movement per employee
    QString numDoc;             // the single movement's document
    int numDocInicial = 0;      // the first number of the individual movements
    int nomePessoal = 0;        // where the employee's name goes: 0 description, 1 note
    // Works part.
    bool obras = true;
    QString rubricaObraTexto;
    QVariant rubricaObra;
    QString descricaoObra;
    QDate dataObra;
    QString numDocObra;
    QString tipoDoc;
    QString observacao;

    // The settings file's section; the dates are not kept (each run starts today).
    static constexpr const char* kSeccao = "VencimentosFechoMesForm";
    static constexpr const char* kFicheiro = "vencimentos_fecho_mes.ini";
    void Ler(const TMyIniFile& ini);
    void Escrever(TMyIniFile& ini) const;
};

// One employee of the view's list, in its order.
struct TFuncionarioFecho {
    qint64 pessoalId = 0;
    QString nome;
};

// An employee's month as the closing finds it (under lock).
struct TMesFuncionario {
    qint64 pessoalId = 0;
    qint64 aReceberCents = 0;
    double numeroHoras = 0;
    bool fechado = false;
    double valorHora = 0;
};

// Hours of one employee on one works under one employer, not yet costed.
struct THorasPorCustear {
    qint64 pessoalId = 0;
    QVariant patronoId;
    qint64 obraId = 0;
    double horas = 0;
};

// One works cost line: what the closing writes for an employer and works.
struct TCustoObra {
    QVariant patronoId;
    qint64 obraId = 0;
    qint64 cents = 0;
    // The hours it costs (its labour line's quantity).
    double horas = 0;
};

// The works costs of the month, exact to the cent. Per employee the part to cost is
// A_RECEBER × uncosted hours ÷ NUMERO_HORAS rounded to the cent, shared over its
// (employer, works) groups by hours, the rounding remainder on the largest group (the
// lowest works id on a tie), so the parts add up to it; then summed per employer and
// works, in employer and works order. Hours of an employee without a month row or with
// NUMERO_HORAS 0 cannot be valued: they go to `naoValoradas` and cost nothing.
struct TRepartoCustos {
    QVector<TCustoObra> custos;
    QVector<THorasPorCustear> naoValoradas;
    QVector<qint64> custeados; // the employees whose hours were costed
};
TRepartoCustos RepartirCustos(const QVector<TMesFuncionario>& meses, const QVector<THorasPorCustear>& horas);

// Half away from zero, to the cent.
qint64 ParaCentimos(double valor);

// "Actualizar Dados": the open month (ano, mes) of every employee with hours or pay
// records in it rebuilt from his current pay figures (a salary or work unit corrected
// since), the hours costed at entry costed again; closed months stay as they were paid.
void ActualizarMesVencimentos(db::Database& base, int ano, int mes);

class TFechoMesVencimentos {
public:
    // On the data module's company connection, or on another one of the same company.
    explicit TFechoMesVencimentos(TMyDM& dm, db::Database* ligacao = nullptr);

    enum class Resultado {
        Fechado,     // written and committed
        NadaAFechar, // nothing listed, or nothing left to pay or cost: nothing written
        Recusado,    // a missing choice, or hours of an employee without an hourly value
                     // (the message says which): nothing written
        Erro,        // the unit failed and was rolled back: nothing written
    };

    // The first missing choice's message, empty when the options can run.
    static QString Validar(const TFechoMesOpcoes& o);

    // Closes the month for the listed employees. `mensagem` gets what to tell the user
    // (the refusal, the error, or nothing). A listed employee with hours in the month and
    // no hourly value (a salary without its work unit) refuses the closing, naming them:
    // a salary is never costed as an hourly rate, nor hours costed at nothing.
    Resultado Fechar(int ano, int mes, const QVector<TFuncionarioFecho>& lista, const TFechoMesOpcoes& o,
                     QString* mensagem = nullptr);

    // What the last run did.
    int MovimentosBanco() const { return m_movsBanco; }
    int MovimentosObra() const { return m_movsObra; }
    // Hours the last run could not value, with the employee's name (listed to the user).
    const QVector<THorasPorCustear>& NaoValoradas() const { return m_naoValoradas; }
    QString TextoNaoValoradas() const;

    // Run before each phase ("banco", "obras", "marcas") and at the end ("fim"), inside
    // the unit: a failure there undoes the run (tests make one fail).
    std::function<void(const QString& fase)> antesDaFase;

private:
    TMyDM& m_dm;
    db::Database& m_db;
    int m_movsBanco = 0;
    int m_movsObra = 0;
    QVector<THorasPorCustear> m_naoValoradas;
    QHash<qint64, QString> m_nomes;
};

} // namespace kv
