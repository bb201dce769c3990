#pragma once

// Equipment costs (EQUIPAMENTOS_CUSTOS) without a window: the amounts of a cost, a new
// cost's values, its checks, and its save together with its application in one unit of
// work. An applied cost is a row with OK = 1 (the equipment's totals are read from those
// rows), so a cost is applied again only when what it counts changed (its equipment, its
// type or its base total), and deleting an applied cost withdraws it in the same unit.
// The batch writes many costs with their attachments, each applied as it is written.

#include "core/session/engine/MainModule.h"
#include "works/movimentos/engine/ValoresMovimento.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

namespace kv {

class DataSet;
class TLoteLinhas;

namespace db {
class Transaction;
}

// A cost as its fields: the names of EQUIPAMENTOS_CUSTOS.
using TCusto = QHash<QString, QVariant>;

// The cost types, by TIPO_CUSTO_ID.
QStringList TiposCustoEquipamento();

// The amounts of a cost over QTD × VALOR (VALOR is the unit value), by the rules of a
// detail line: "=%" makes the discount x % of QTD × VALOR, "%+" the tax x % of that less
// the discount, "%-" takes the contained tax out of the unit value so the total stays
// the tax-inclusive amount. The base amounts are over CAMBIO (0 counts 1).
void CalcularValoresCusto(TCusto& c, TBotaoValor botao = TBotaoValor::Nenhum, double x = 0);

class TCustosEquipamentos : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 50350;
    static const char* const kNaoLancado;

    explicit TCustosEquipamentos(TMyDM& dm, QObject* parent = nullptr);

    struct TEquipamento {
        bool achou = false;
        QString nome;
        QVariant contador;
    };
    // An active equipment; an inactive or unknown one is not found.
    TEquipamento Equipamento(const QVariant& id);

    // An active supplier's name by its key; null when there is none.
    QVariant NomeFornecedor(const QVariant& pk);
    // The key of an active supplier chosen by its number (the picker's answer); null
    // when there is none.
    QVariant PkFornecedor(const QVariant& id);
    // Today, the last type and supplier, the equipment's meter, the user's series, one
    // unit, and the company's currency at its rate ("EUR" at 1 when the currency is
    // unknown).
    TCusto NovoCusto(const QVariant& equipamentoId);
    // The first failing check's message; empty when the cost can be saved.
    QString Validar(const TCusto& c);

    enum class TResultado { Recusado, Falhou, GuardadoNaoLancado, Lancado };
    // Checks, derives the amounts and saves the cost with its application in one unit of
    // work: a new cost, or one whose equipment, type or base total changed, is applied
    // (an applied one withdrawn first); an applied cost with those unchanged is not
    // processed again. On success the cost gets its ID, GUID and OK; an answer other than
    // 1 saves it unapplied and says so. Refusals and failures are shown.
    TResultado Gravar(TCusto& c);
    // Withdraws an applied cost and deletes it (with its attachments) in one unit.
    bool Eliminar(const TCusto& c);
    // A file kept with a saved cost; its content, creator and time are stored.
    bool GuardarAnexo(const TCusto& c, const QString& ficheiro, const QByteArray& dados,
                      const QString& descricao = {});

    // Applies a written cost in tr: +1 and its OK flag; true when the answer was 1.
    static bool Aplicar(db::Transaction& tr, const QVariant& guid);
    static void InserirAnexo(db::Transaction& tr, TMyDM& dm, const QVariant& equipamentoId, const QVariant& guid,
                             const QString& ficheiro, const QByteArray& dados, const QString& descricao);

    QVariant LastEquipamento, LastTipoCusto, LastFornecedor;

private:
    TMyDM& m_dm;
};

// The batch of costs of any equipment (memRegCustos) and their attachments
// (memRegCustosAnexos, kept by line until the batch is written).
class TRegCustosEquipamentos : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 50300;
    // The lookup list of the cost types.
    static const char* const kListaTipos;

    explicit TRegCustosEquipamentos(TMyDM& dm, QObject* parent = nullptr);
    ~TRegCustosEquipamentos() override;

    TLoteLinhas& Lote() const { return *m_lote; }
    DataSet& Linhas() const;
    TCustosEquipamentos& Custos() { return m_custos; }

    struct TAnexo {
        qint64 linha = 0;
        QString ficheiro, descricao;
        QByteArray dados;
    };
    // An attachment of the current line (posted first when being typed).
    bool JuntarAnexo(const QString& ficheiro, const QByteArray& dados, const QString& descricao = {});
    const QVector<TAnexo>& Anexos() const { return m_anexos; }
    // The biggest file a line takes: the batch holds the files in memory until written.
    static constexpr qint64 kMaxAnexo = 50LL * 1024 * 1024;
    // A file of the current line read from disk; a file that cannot be read or is too
    // big is refused with a message.
    bool JuntarFicheiro(const QString& caminho, const QString& descricao = {});
    // The current line's attachments, in the order they were added.
    QVector<TAnexo> AnexosDaLinha() const;
    // Drops the current line's i-th attachment.
    bool RemoverAnexo(int i);
    // The supplier chosen by its number on the current line (put into edit).
    bool EscolherFornecedor(const QVariant& id);

    // A column button on the current line (put into edit): x is the number typed in the
    // column ("=%" on the discount, "%+" and "%-" on the rate).
    void Botao(TBotaoValor botao, double x);

    bool OpenFiles();
    void CloseFiles();
    // Every line written and applied with its attachments, or nothing.
    bool Guardar(QVector<qint64>* ids = nullptr);
    // Lines (or files of a line) typed and not yet written.
    bool TemPorGuardar() const;

private:
    TMyDM& m_dm;
    TCustosEquipamentos m_custos;
    TLoteLinhas* m_lote;
    QVector<TAnexo> m_anexos;
    bool m_aCalcular = false;
    void Calcular(DataSet& l, TBotaoValor botao, double x);
};

} // namespace kv
