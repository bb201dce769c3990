/*
 * Turns rows typed into a memory table into notes or attachments of records of different kinds.
 * The table of destinations says, for each kind, which tables, key columns and right apply, and
 * both the checks and the SQL are built from it. TRegistoLinhas gives the memory table its fields
 * and handlers and keeps the kind, key and name of each row consistent while it is edited. Gravar
 * then posts the open row, checks targets and rights, and writes all the rows in a single
 * transaction, emptying the table after the commit.
 */
#include "masterdata/entities/engine/RegistoNotasAnexos.h"

#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QMap>
#include <QSet>
#include <map>
#include <memory>

using kv::FieldType;

namespace {

const QString kTabelaId = QStringLiteral("TABELA_ID");
const QString kTabelaPk = QStringLiteral("TABELA_PK");
const QString kNomeRegisto = QStringLiteral("NOME_REGISTO");

// A target key as the kind's column takes it; invalid for an integer kind whose key is
// not a number.
QVariant keyValue(const TRegistoDestino& d, const QString& key) {
    // Text kinds take the key as typed. For an integer kind " 12 " becomes 12, while "A12" gives
    // an invalid QVariant, which RowsWithoutTarget reports as a missing target.
    if (!d.integerKey) return key;
    bool ok = false;
    const qint64 id = key.trimmed().toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

} // namespace

const QVector<TRegistoDestino>& RegistoDestinos() {
    // The position of each entry must equal its tabelaId, because FindRegistoDestino uses the id
    // as an index. A new kind goes at the end with the next number.
    static const QVector<TRegistoDestino> destinos = {
        {0, "Clientes", 10200, "CLIENTES_NOTAS", "PARENT_PK", "CLIENTES_ANEXOS", "PARENT_PK", "PARENT_PK",
         false, false},
        {1, "Fornecedores", 10100, "FORNECEDORES_NOTAS", "PARENT_PK", "FORNECEDORES_ANEXOS", "PARENT_PK",
         "PARENT_PK", false, false},
        {2, "Artigos", 10400, "ARTIGOS_NOTAS", "ARTIGO_ID", "ARTIGOS_ANEXOS", "PARENT_PK", "PARENT_PK", false,
         false},
        {3, "Vendedores", 10300, "VENDEDORES_NOTAS", "PARENT_PK", "VENDEDORES_ANEXOS", "PARENT_PK",
         "PARENT_PK", false, false},
        {4, "Obras", 10500, "OBRAS_NOTAS", "OBRA_ID", "OBRAS_ANEXOS", "PARENT_ID", "OBRA_ID", true, true},
        {5, "Pessoal", 40100, "PESSOAL_NOTAS", "PESSOAL_ID", "PESSOAL_ANEXOS", "PARENT_ID", "PESSOAL_ID",
         true, false},
        {6, "Equipamentos", 50100, "EQUIPAMENTOS_NOTAS", "EQUIPAMENTO_ID", "EQUIPAMENTOS_ANEXOS", "PARENT_ID",
         "EQUIPAMENTO_ID", true, false},
        {7, "Contactos", 10900, "CONTACTOS_NOTAS", "PARENT_PK", "CONTACTOS_ANEXOS", "PARENT_PK", "PARENT_PK",
         false, false},
    };
    return destinos;
}

const TRegistoDestino* FindRegistoDestino(int tabelaId) {
    const QVector<TRegistoDestino>& all = RegistoDestinos();
    // 4 gives Obras, while -1 or 8 gives null; the pointer is into the static list and stays
    // valid.
    return tabelaId >= 0 && tabelaId < all.size() ? &all[tabelaId] : nullptr;
}

QString RegistoInsertSql(TRegistoTipo tipo, const TRegistoDestino& d) {
    const bool notas = tipo == TRegistoTipo::Anotacoes;
    const QString table = QString::fromLatin1(notas ? d.notasTable : d.anexosTable);
    const QString keyColumn = QString::fromLatin1(notas ? d.notasKey : d.anexosKey);
    // In an attachment insert the parameter may be named differently from the column: for Obras
    // the column PARENT_ID takes :OBRA_ID. Notes use the column's own name.
    const QString keyParam = notas ? keyColumn : QString::fromLatin1(d.anexosParam);
    QStringList columns{keyColumn,
                        QStringLiteral("DATA"),
                        QStringLiteral("HORA"),
                        QStringLiteral("DESCRICAO"),
                        notas ? QStringLiteral("OBS") : QStringLiteral("FICHEIRO"),
                        QStringLiteral("CRIADO_POR"),
                        QStringLiteral("CRIADO_EM"),
                        QStringLiteral("TIPO_ID")};
    if (d.withUser) columns << QStringLiteral("USER_ID");
    if (!notas) columns << QStringLiteral("DADOS");
    QStringList params;
    // The parameters follow the order of the columns. Attachments of Obras give "INSERT INTO
    // OBRAS_ANEXOS (PARENT_ID,DATA,…,USER_ID,DADOS) VALUES (:OBRA_ID,:DATA,…,:USER_ID,:DADOS)".
    for (const QString& c : columns) params << QLatin1Char(':') + (c == keyColumn ? keyParam : c);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

// ---------------------------------------------------------------- rows

TRegistoLinhas::TRegistoLinhas(kv::MemTable& table, TRegistoTipo tipo) : m_table(table), m_tipo(tipo) {
    // The table belongs to the caller and must outlive this object, whose destructor still uses
    // it. Its former fields are dropped before the register's own are added.
    m_table.close();
    m_table.clearFields();
    m_table.addField(QStringLiteral("ID"), FieldType::AutoInc);
    m_table.addField(kTabelaId, FieldType::Integer);
    m_table.addField(kTabelaPk, FieldType::String, kRegistoPkSize);
    m_table.addField(kNomeRegisto, FieldType::String, 255);
    m_table.addField(QStringLiteral("DATA"), FieldType::Date);
    m_table.addField(QStringLiteral("HORA"), FieldType::Time);
    m_table.addField(QStringLiteral("TIPO_ID"), FieldType::Integer);
    m_table.addField(QStringLiteral("DESCRICAO"), FieldType::String, 100);
    // The same choice is made in RegistoInsertSql and in Gravar; the three must agree on which
    // fields each type has.
    if (tipo == TRegistoTipo::Anotacoes) {
        m_table.addField(QStringLiteral("OBS"), FieldType::Memo);
    } else {
        m_table.addField(QStringLiteral("FICHEIRO"), FieldType::Memo);
        m_table.addField(QStringLiteral("DADOS"), FieldType::Blob);
    }
    m_table.addField(QStringLiteral("CRIADO_POR"), FieldType::String, 20);
    m_table.addField(QStringLiteral("CRIADO_EM"), FieldType::DateTime);
    // These two stay in memory: the insert has no columns for them.
    m_table.addField(QStringLiteral("ALTERADO_POR"), FieldType::String, 20);
    m_table.addField(QStringLiteral("ALTERADO_EM"), FieldType::DateTime);

    m_onNew = m_table.onNewRecord.add([this](kv::DataSet& ds) { ds.setValue(kTabelaId, m_ultimoDestino); });
    m_onChange = m_table.onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(kTabelaId, Qt::CaseInsensitive) == 0) {
            // An emptied kind is not remembered, so after choosing 4 and then clearing it, the
            // next new row still starts with 4.
            if (!f.isNull()) m_ultimoDestino = f.asInteger();
            // A key means something only within its kind, so the old one must not survive the
            // change. The name is dropped by the branch below, when the key becomes empty.
            m_table.setValue(kTabelaPk, QVariant());
        } else if (f.name().compare(kTabelaPk, Qt::CaseInsensitive) == 0) {
            if (f.asString().isEmpty()) m_table.setValue(kNomeRegisto, QVariant());
        }
    });
}

TRegistoLinhas::~TRegistoLinhas() {
    // Both handlers capture this object, so they must be gone before it is.
    m_table.onNewRecord.remove(m_onNew);
    m_table.onFieldChange.remove(m_onChange);
}

void TRegistoLinhas::SetDestino(const QString& key, const QString& nome) {
    if (!m_table.isEditing()) m_table.edit();
    // The key goes first: setting an empty one clears the name, which would wipe a name set before
    // it.
    m_table.setValue(kTabelaPk, key);
    m_table.setValue(kNomeRegisto, nome);
}

QStringList TRegistoLinhas::RowsWithoutTarget() const {
    QStringList out;
    const int idxKind = m_table.fieldIndex(kTabelaId);
    const int idxKey = m_table.fieldIndex(kTabelaPk);
    const int idxDesc = m_table.fieldIndex(QStringLiteral("DESCRICAO"));
    for (int row = 0; row < m_table.recordCount(); ++row) {
        const QVariant kind = m_table.rowValue(row, idxKind);
        // A null kind is tested apart, since it would convert to 0 and pass for Clientes.
        const TRegistoDestino* d = kind.isNull() ? nullptr : FindRegistoDestino(kind.toInt());
        const QString key = m_table.rowValue(row, idxKey).toString();
        // A row passes with a known kind and a key that suits it: "A12" will do for Clientes but
        // not for Obras. Whether the record exists is not looked up here.
        if (d && !key.trimmed().isEmpty() && keyValue(*d, key).isValid()) continue;
        const QString desc = m_table.rowValue(row, idxDesc).toString().trimmed();
        // Rows are counted from 1 for the user, with the description when there is one: index 1
        // described as "Visita" starts "- Linha 2 (Visita)".
        out << QStringLiteral("- Linha %1%2: escolha a TABELA e o REGISTO de destino.")
                   .arg(row + 1)
                   .arg(desc.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(desc));
    }
    return out;
}

bool TRegistoLinhas::Gravar(TMyDM& dm) {
    // The row still being typed has to be posted to be checked and written with the others. An
    // empty table then counts as success.
    if (m_table.isEditing()) m_table.post();
    if (m_table.isEmpty()) return true;

    // Comes before anything is written, and the writing loop relies on it: it dereferences
    // FindRegistoDestino without a test and takes the key as valid.
    const QStringList missing = RowsWithoutTarget();
    if (!missing.isEmpty()) {
        kv::ReportError(QStringLiteral("Os dados não foram guardados: há linhas sem destino.\n") +
                        missing.join(QLatin1Char('\n')));
        return false;
    }

    const int idxKind = m_table.fieldIndex(kTabelaId);
    // A set, so that the right is asked once for each kind used and not for each row.
    QSet<int> kinds;
    for (int row = 0; row < m_table.recordCount(); ++row)
        kinds.insert(m_table.rowValue(row, idxKind).toInt());
    QStringList refused;
    TUserAcessos acessos(dm);
    // Going through the destinations rather than the set lists the refused kinds in TABELA order,
    // all in one message.
    for (const TRegistoDestino& d : RegistoDestinos())
        if (kinds.contains(d.tabelaId) && !acessos.Cria(d.menuId, true))
            refused << QStringLiteral("- ") + d.text();
    if (!refused.isEmpty()) {
        kv::ReportError(QStringLiteral("Opção não autorizada!\nNão pode criar registos em:\n") +
                        refused.join(QLatin1Char('\n')));
        return false;
    }

    const bool notas = m_tipo == TRegistoTipo::Anotacoes;
    // Each name is both a field of the memory table and a parameter of RegistoInsertSql, so a
    // column added there must be added here too. The key and USER_ID are set separately.
    const QStringList copied = notas ? QStringList{QStringLiteral("DATA"),       QStringLiteral("HORA"),
                                                   QStringLiteral("DESCRICAO"),  QStringLiteral("OBS"),
                                                   QStringLiteral("CRIADO_POR"), QStringLiteral("CRIADO_EM"),
                                                   QStringLiteral("TIPO_ID")}
                                     : QStringList{QStringLiteral("DATA"),       QStringLiteral("HORA"),
                                                   QStringLiteral("DESCRICAO"),  QStringLiteral("FICHEIRO"),
                                                   QStringLiteral("CRIADO_POR"), QStringLiteral("CRIADO_EM"),
                                                   QStringLiteral("TIPO_ID"),    QStringLiteral("DADOS")};
    QVector<int> copiedIdx;
    for (const QString& f : copied) copiedIdx << m_table.fieldIndex(f);
    const int idxKey = m_table.fieldIndex(kTabelaPk);

    kv::db::Transaction tr(dm.WorkDatabase());
    // Declared outside the try so that the error message can say which row failed.
    int row = 0;
    try {
        tr.start();
        // One query per kind, created at its first row and reused: ten rows over two kinds need
        // two queries.
        std::map<int, std::unique_ptr<kv::db::Query>> inserts;
        for (row = 0; row < m_table.recordCount(); ++row) {
            const TRegistoDestino& d = *FindRegistoDestino(m_table.rowValue(row, idxKind).toInt());
            std::unique_ptr<kv::db::Query>& q = inserts[d.tabelaId];
            if (!q) q = std::make_unique<kv::db::Query>(tr, RegistoInsertSql(m_tipo, d));
            const QString keyParam = QString::fromLatin1(notas ? d.notasKey : d.anexosParam);
            q->setParam(keyParam, keyValue(d, m_table.rowValue(row, idxKey).toString()));
            for (int i = 0; i < copied.size(); ++i)
                q->setParam(copied[i], m_table.rowValue(row, copiedIdx[i]));
            // Set for these kinds alone, as the other inserts have no such parameter.
            if (d.withUser) q->setParam(QStringLiteral("USER_ID"), dm.UserID);
            q->execute();
        }
        // The queries work on tr, so they are destroyed before it ends. After an exception,
        // leaving the try block destroys them before the rollback.
        inserts.clear();
        tr.commit();
    } catch (const kv::db::DbError& e) {
        // A failing rollback is swallowed so that the user sees the error that caused it.
        try {
            if (tr.isActive()) tr.rollback();
        } catch (...) {
        }
        // A failure at index 2 reads "(linha 3)". When the commit fails the loop is over and row
        // equals the count, so no line is blamed.
        const QString where =
            row < m_table.recordCount() ? QStringLiteral(" (linha %1)").arg(row + 1) : QString();
        kv::ReportError(
            QStringLiteral("Os dados não foram guardados%1:\n%2").arg(where, kv::db::userMessage(e)));
        return false;
    }
    // Reached after the commit alone, so a failed save leaves the rows to be corrected and saved
    // again.
    m_table.emptyTable();
    return true;
}
