#pragma once

// The batch entry of the works, staff and equipment windows, without a window: lines
// typed into a memory table, a new line starting from the last one posted, each line
// checked as it is posted, and one write of every line into its table in one unit of
// work. A member says what a line is (its fields, defaults, check and what the next
// line remembers), the statement that writes one row and the posting each written row
// gets.

#include "core/session/engine/MainModule.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class TUserAcessos;

namespace kv {

class DataSet;
class MemTable;

namespace db {
class Transaction;
}

class TLoteLinhas : public QObject {
    Q_OBJECT
public:
    struct TConfig {
        // The memory table's name ("memRegHoras").
        QString nome;
        // The command whose create right a new line needs; 0: none.
        int menu = 0;
        // The named statement that writes one row: its parameters are the line's fields
        // of the same names and OPERADOR (the user); it answers the row's ID and GUID.
        const char* inserir = nullptr;
        // The posting of a written row in the unit's transaction (ID, GUID); false, or
        // a failure, fails the whole save. None: rows are only written.
        std::function<bool(db::Transaction&, const QVariant& id, const QVariant& guid)> lancar;
        // The same with the line's values (its batch "ID" too), for a posting that writes
        // what the line holds beside its row (its attachments); called after `lancar`.
        std::function<bool(db::Transaction&, const QVariant& id, const QVariant& guid,
                           const QHash<QString, QVariant>& linha)>
            lancarLinha;
    };

    TLoteLinhas(TMyDM& dm, TConfig config, QObject* parent = nullptr);
    ~TLoteLinhas() override;

    // The lines. A member adds its fields before Abrir; "ID" (the line's number in the
    // batch, never written) is the kit's.
    MemTable& Linhas() const { return *m_linhas; }

    // A new line's values (from the last line posted).
    std::function<void(DataSet&)> novaLinha;
    // The check of a line and its derived fields before it is posted: a text refuses
    // the post with a warning and leaves the line in edit.
    std::function<QString(DataSet&)> validar;
    // After a line is posted: what the next line starts with.
    std::function<void(DataSet&)> lembrar;

    // An empty table of lines.
    void Abrir();
    void Fechar();
    bool TemLinhas() const;

    // Every line written, each with its posting, in one unit of work committed once.
    // On a failure nothing stays written, "Ocorreu um erro ao guardar linhas. Os dados
    // não ficaram ainda na base de dados!" is shown with the database's reason, the
    // lines stay as typed and false comes back. The lines are emptied after the
    // commit. No lines: nothing is written and no transaction is started. `ids`: the
    // rows written, in order.
    bool Guardar(QVector<qint64>* ids = nullptr);
    // Empties the lines; with the question ("Tem a certeza que quer anular as linhas que
    // introduziu?"), only on Yes.
    bool AnularLinhas(bool perguntar = true);
    // "Eliminar todas as linhas": the question, and on Yes the lines emptied.
    bool EliminarTodas();

    static const char* const kErroGuardar;

private:
    TMyDM& m_dm;
    TConfig m_config;
    MemTable* m_linhas;
    std::unique_ptr<TUserAcessos> m_rights;
};

} // namespace kv
