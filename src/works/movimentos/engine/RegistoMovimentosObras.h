#pragma once

// The works movements batch entry without its window: movements, their lines and their
// attachments typed into three memory tables under the register's rules, then written
// in one unit of work. A movement whose lines name several works becomes one movement
// per works, with the sums of its lines and its own copy of every attachment.

#include "core/session/engine/MainModule.h"

#include <QObject>
#include <QVariant>
#include <QVector>

#include <memory>

class TUserAcessos;

namespace kv {

class AnexosNotasBinding;
class DataSet;
class MemTable;
class TMovimentosObras;

class TRegistoMovimentosObras : public QObject {
    Q_OBJECT
public:
    TRegistoMovimentosObras(TMyDM& dm, TRegMovTipoDlg tipo, QObject* parent = nullptr);
    ~TRegistoMovimentosObras() override;

    // The batch's access code (its register's less one) and caption.
    int Menu() const;
    QString Caption() const;

    // The register's rules (defaults, amounts, checks, article look-up) run on the
    // memory tables; its reference data comes from it.
    TMovimentosObras& Regras() const { return *m_regras; }
    MemTable& Movimentos() const { return *m_movs; }
    MemTable& Detalhes() const { return *m_linhas; }
    MemTable& Anexos() const { return *m_anexos; }
    AnexosNotasBinding& AnexosFicheiros() const { return *m_binding; }

    // The reference data and the three memory tables, empty; false when they did not open.
    bool OpenFiles();
    void CloseFiles();

    // Every typed movement, its lines and attachment copies and each typed cost's
    // supplier entry, written in one transaction, committed once. On a failure nothing
    // is written, the message is shown, the memory rows stay as they were typed and
    // false comes back. The memory tables are emptied after the commit. `ids`: the
    // movements written, in order.
    bool GuardarLinhas(QVector<qint64>* ids = nullptr);
    // Empties the memory tables; with the question, only on Yes.
    bool AnularLinhas(bool perguntar = true);
    // Typed rows not yet written (leaving asks first).
    bool TemLinhas() const;
    // Lines and attachments typed for every movement (the tables show only the current
    // movement's).
    int TotalDetalhes() const;
    int TotalAnexos() const;

    // The works typed on a memory movement: its name, or the id cleared with "OBRA NÃO
    // ACTIVA OU JÁ CONCLUÍDA!" for a works that takes no bookings, or "Obra não
    // encontrada!" for an id no works has.
    void LocateObra(DataSet& movimento, const QVariant& id);

private:
    void Ligar();
    // Lines and attachments show those of the current memory movement.
    void FiltrarDetalhes();
    TMyDM& m_dm;
    TMovimentosObras* m_regras;
    MemTable* m_movs;
    MemTable* m_linhas;
    MemTable* m_anexos;
    std::unique_ptr<AnexosNotasBinding> m_binding;
    std::unique_ptr<TUserAcessos> m_rights;
    bool m_locateObraActive = false;
    bool m_recalculando = false;
    // The memory rows' ids, counted across the three tables.
    qint64 m_ultimoId = 0;
};

} // namespace kv
