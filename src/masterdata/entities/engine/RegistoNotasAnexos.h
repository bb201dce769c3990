#pragma once

// The batch registers of notes and attachments: the rows typed in memory, each aimed at
// a record of one of eight kinds, and their writing in one transaction.

#include <QString>
#include <QStringList>
#include <QVector>

class TMyDM;

namespace kv {
class DataSet;
class MemTable;
} // namespace kv

enum class TRegistoTipo { Anotacoes, Anexos };

// A kind of record the rows can be aimed at (the "TABELA" column).
struct TRegistoDestino {
    int tabelaId;
    const char* caption; // UTF-8
    int menuId;          // the record window whose Cria right writing on it needs
    const char* notasTable;
    const char* notasKey;
    const char* anexosTable;
    const char* anexosKey;
    const char* anexosParam; // the key's parameter in the attachment insert
    bool integerKey;         // the key is the record's ID (works, staff, equipment)
    bool withUser;           // the rows carry the current user's USER_ID (works)

    QString text() const { return QString::fromUtf8(caption); }
};

// The eight kinds in "TABELA" order (TABELA_ID 0 to 7).
const QVector<TRegistoDestino>& RegistoDestinos();
// Null for an id that is none of them.
const TRegistoDestino* FindRegistoDestino(int tabelaId);

// TABELA_PK holds the longest article code.
inline constexpr int kRegistoPkSize = 40;

// The insert of one row of the register into the kind's table.
QString RegistoInsertSql(TRegistoTipo tipo, const TRegistoDestino& destino);

// The rows of a register over a memory table: its fields, and the rules that tie them.
// A new row takes the kind chosen last (0 at first); a change of kind clears the target
// and is remembered; a target emptied clears its name.
class TRegistoLinhas {
public:
    TRegistoLinhas(kv::MemTable& table, TRegistoTipo tipo);
    ~TRegistoLinhas();
    TRegistoLinhas(const TRegistoLinhas&) = delete;
    TRegistoLinhas& operator=(const TRegistoLinhas&) = delete;

    kv::MemTable& table() const { return m_table; }
    TRegistoTipo tipo() const { return m_tipo; }
    int ultimoDestino() const { return m_ultimoDestino; }
    // The current row's target (the row is put into editing).
    void SetDestino(const QString& key, const QString& nome);

    // Lines naming the rows that have no target ("- Linha 2: ..."); empty when all have.
    QStringList RowsWithoutTarget() const;

    // Writes every row in one transaction of its own and empties the table. Nothing is
    // written, and the rows stay, when a row has no target, when the user may not
    // create notes or attachments on one of the kinds, or when an insert fails; each is
    // reported. True when written.
    bool Gravar(TMyDM& dm);

private:
    kv::MemTable& m_table;
    TRegistoTipo m_tipo;
    int m_ultimoDestino = 0;
    int m_onNew = 0, m_onChange = 0;
};
