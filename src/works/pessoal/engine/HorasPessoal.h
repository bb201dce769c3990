#pragma once

// Staff hours (PESSOAL_HORAS) without a window: the rules of a line that the batch of a
// salary month and the month sheet of one employee share, the batch itself and the
// sheet. HORAS = UNIDADES × the unit's FACTOR_QTD; ANO/MES are the salary month, DATA
// the calendar day (see MesSalario.h).

#include "core/session/engine/MainModule.h"
#include "works/common/engine/FolhaHoras.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class TUserAcessos;

namespace kv {

class DataSet;
class FibDataSet;
class TFolhaNoWait;
class TLoteLinhas;

namespace db {
class Transaction;
}

class TRegrasHorasPessoal : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 40200;
    // The work units' look-up list (UN_ID shown as its designation).
    static const char* const kListaUnidades;

    explicit TRegrasHorasPessoal(TMyDM& dm, QObject* parent = nullptr);

    // The company's settings, the work units and the rubrics, read again.
    void Abrir();
    int InicioMes = 1;
    bool LancaHoras = false;
    QVariant RubricaPadrao;

    // The hours of a line follow its employee (batch only: his unit and employer, an id
    // of no active employee cleared), its works (an id of no works cleared), its unit
    // (both factors; 1 and 1 for a unit not in the table) and its rubric (its name).
    void Ligar(DataSet& linhas, bool pessoaDaLinha);
    // The check and derived fields of a line before it is posted, in the order the
    // user reads them; the refusal's text, or empty. `limite24`: a unit of one hour
    // takes no more than 24 of them in a row.
    QString Validar(DataSet& linha, int ano, int mes, int inicio, bool limite24) const;
    // Factors of a work unit: {FACTOR_QTD, FACTOR_VALOR}, 1 and 1 for none.
    QPair<double, double> Factores(const QString& unidade) const;
    bool TemUnidade(const QString& unidade) const { return m_unidades.contains(unidade); }

    // The names the bars show for the current line.
    QString NomePessoa, NomeObra;
    // Looks up the bars' names for the line (none written to it).
    void ActualizarBarras(DataSet& linha);

signals:
    void barrasMudaram();

private:
    struct TPessoa {
        bool achou = false;
        QString nome;
        QVariant patrono, unidade;
        bool temValorHora = true;
    };
    TPessoa Pessoa(const QVariant& id);
    QVariant Obra(const QVariant& id);
    TMyDM& m_dm;
    QHash<QString, QPair<double, double>> m_unidades;
    // Employees already told they have no hourly value.
    QSet<qint64> m_avisados;
    QVariant m_pessoaId;
    TPessoa m_pessoa;
    bool m_aMudar = false;
};

// The batch of a salary month: lines of any employee typed in memory (memRegHoras) and
// written together; with VENCIMENTOS_LANCA_HORAS each row is posted to its works at
// once, and a posting that fails fails the whole save.
class TRegHorasPessoal : public QObject {
    Q_OBJECT
public:
    explicit TRegHorasPessoal(TMyDM& dm, QObject* parent = nullptr);
    ~TRegHorasPessoal() override;

    TRegrasHorasPessoal& Regras() const { return *m_regras; }
    TLoteLinhas& Lote() const { return *m_lote; }
    DataSet& Linhas() const;

    // Settings, units, rubrics and an empty batch of the current month; the next line
    // starts with no employee, no works and the company's rubric.
    bool OpenFiles();
    void CloseFiles();
    bool Guardar(QVector<qint64>* ids = nullptr);

    // The window's "Ano:", "Mês:" and "Mês começa a:".
    int Ano = 0, Mes = 0, Inicio = 1;
    // What the next new line starts with.
    qint64 LastPessoal = 0;
    QVariant LastObra, LastRubrica;

private:
    TMyDM& m_dm;
    TRegrasHorasPessoal* m_regras;
    TLoteLinhas* m_lote;
};

// The month sheet: one employee's hours of a salary month, changed in place in one
// transaction that waits on nobody's lock (a row another user is changing is refused at
// once) and that ends when the sheet ends: committed with the rows written posted to
// their works (each once, when the company posts hours), or rolled back.
class TGestaoHorasPessoal : public TFolhaHoras {
    Q_OBJECT
public:
    explicit TGestaoHorasPessoal(TMyDM& dm, QObject* parent = nullptr);
    ~TGestaoHorasPessoal() override;

    TRegrasHorasPessoal& Regras() const { return *m_regras; }
    FibDataSet& Pessoas() const { return *m_pessoas; }
    FibDataSet& Horas() const override { return *m_horas; }
    FibDataSet& Chaves() const override { return *m_pessoas; }

    // Settings, units, rubrics, the employees (on the first) and his hours of the
    // current month.
    bool OpenFiles() override;
    // The hours of the current employee, month and year, read again (rows written and
    // not yet committed included).
    void AbrirHoras() override;
    // Posts each row written since the opening once (when the company posts hours) and
    // commits. False, with the reason shown, keeps everything pending.
    bool Concluir() override;
    // Everything written since the opening is dropped.
    void Anular() override;
    // Closes the data (after Concluir or Anular).
    void CloseFiles() override;
    // The current row is being typed with values not yet posted.
    bool TemAlteracoes() const override;
    // Posts the row being typed; a refusal or a failure is shown, false.
    bool Gravar() override;
    // The rows written since the opening, each once, in the order first written.
    const QVector<qint64>& Escritos() const { return m_escritos; }
    bool Pendente() const;

    int Ano = 0, Mes = 0, Inicio = 1;
    QVariant LastObra, LastRubrica;

private:
    void Recusar(const QString& texto);
    TMyDM& m_dm;
    TRegrasHorasPessoal* m_regras;
    FibDataSet* m_pessoas;
    FibDataSet* m_horas;
    std::unique_ptr<TFolhaNoWait> m_folha;
    std::unique_ptr<TUserAcessos> m_rights;
    QVector<qint64> m_escritos;
    QVariant m_aEliminar;
};

} // namespace kv
