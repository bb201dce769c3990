/*
 * Holds one request with its attachments, the works list and three entity lists, and keeps the
 * rules for changing them. Novo and Editar go through abrir, which closes what was open, sets the
 * parameters and opens the request; seguirPedido then reopens the attachments under its key.
 * Confirmar posts what is being typed, Desistir cancels it and Fechar closes every dataset. The
 * entity and works methods write only while the request is being inserted or edited, and the
 * commit is left to the caller.
 */
#include "works/pedidos/engine/RegistoPedido.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/RowAccess.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "works/WorksSql.h"

namespace kv {

namespace registo_pedido_int {

// These three arrays share one index, the value of TTipoEntidade: Fornecedor is 1, so it gives
// FORNECEDOR_PK, Pedidos.Fornecedor and Pedidos.Fornecedores. Reordering one alone would put a key
// of one kind in the column of another.
const char* const kColunasEntidade[] = {"CLIENTE_PK", "FORNECEDOR_PK", "CONTACTO_PK"};
const char* const kEntidades[] = {"Pedidos.Cliente", "Pedidos.Fornecedor", "Pedidos.Contacto"};
const char* const kListasEntidade[] = {"Pedidos.Clientes", "Pedidos.Fornecedores", "Pedidos.Contactos"};

} // namespace registo_pedido_int

using namespace registo_pedido_int;

TRegistoPedido::TRegistoPedido(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_pedido = new FibDataSet(dm.WorkDatabase(), this);
    m_pedido->setObjectName(QStringLiteral("ibtPedidos"));
    m_pedido->setSelectSql(WorksSql("Pedidos.Registo"));
    m_pedido->setUpdateTableName(QStringLiteral("PEDIDOS"));
    m_pedido->setKeyFields(QStringLiteral("ID"));
    m_pedido->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_PEDIDOS_ID"));
    // The key and the stamps are the database's; the row is read back after each save.
    m_pedido->setNeverWrittenFields(
        QStringLiteral("PK;CRIADO_POR;CRIADO_EM;ALTERADO_POR;ALTERADO_EM;LASTCHANGE"));
    m_pedido->setRefreshAfterPost(true);

    m_anexos = new FibDataSet(dm.WorkDatabase(), this);
    m_anexos->setObjectName(QStringLiteral("ibtPedidosAnexos"));
    m_anexos->setSelectSql(WorksSql("Pedidos.Anexos"));
    m_anexos->setUpdateTableName(QStringLiteral("PEDIDOS_ANEXOS"));
    m_anexos->setKeyFields(QStringLiteral("ID"));
    m_anexos->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_PEDIDOS_ANEXOS_ID"));
    m_linhaAnexo = std::make_unique<DataSetRow>(*m_anexos);
    m_blob = std::make_unique<AnexoBlobTableOwn>(dm.WorkDatabase(), QStringLiteral("PEDIDOS_ANEXOS"));
    // Carries a file's content from beforePost to afterPost, since it is stored only once its row
    // is written.
    m_conteudo = std::make_unique<AnexoConteudo>();

    m_obras = new FibDataSet(dm.WorkDatabase(), this);
    m_obras->setObjectName(QStringLiteral("ibtObras"));
    m_obras->setSelectSql(WorksSql("MovimentosObras.Obras"));
    m_obras->setReadOnly(true);
    for (int i = 0; i < 3; ++i) {
        m_entidades[i] = new FibDataSet(dm.WorkDatabase(), this);
        m_entidades[i]->setSelectSql(WorksSql(kListasEntidade[i]));
        m_entidades[i]->setReadOnly(true);
    }

    for (FibDataSet* ds : {m_pedido, m_anexos}) {
        // Both datasets share these three guards. The pointer ds is captured by value because the
        // loop variable is gone when the handlers run.
        ds->beforeInsert.add([this, ds](DataSet&) {
            if (!m_rights->Cria(kMenu)) throw Abort();
            // The attachment's PARENT_PK is copied from the request's PK, which the database gives
            // at the save. A request closed, empty or still being inserted has none to give.
            if (ds == m_anexos &&
                (!m_pedido->active() || m_pedido->state() == DataSetState::Insert || m_pedido->isEmpty())) {
                ReportWarning(QStringLiteral("Guarde o documento primeiro!!"));
                throw Abort();
            }
        });
        ds->beforeEdit.add([this](DataSet&) {
            if (!m_rights->Altera(kMenu)) throw Abort();
        });
        ds->beforeDelete.add([this](DataSet&) {
            if (!m_rights->Elimina(kMenu)) throw Abort();
            if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
        });
    }
    m_pedido->onNewRecord.add([this](DataSet& ds) {
        // The clock is read once so that date and time belong to the same moment. Two readings
        // around midnight could pair the old day with 00:00.
        const QDateTime t = agora();
        ds.setValue(QStringLiteral("FILIAL"), m_dm.Filial());
        ds.setValue(QStringLiteral("DATA"), t.date());
        ds.setValue(QStringLiteral("HORA"), t.time());
        ds.setValue(QStringLiteral("PRIVADO"), 0);
        ds.setValue(QStringLiteral("CONCLUIDO"), 0);
    });
    // A state that concludes requests ticks "Concluído?"; another leaves it as it is.
    m_pedido->onFieldChange.add([this](Field& f) {
        // Setting CONCLUIDO below is itself a field change; this test on the name ends the handler
        // at once for any field but ESTADO_ID.
        if (f.name() != QLatin1String("ESTADO_ID") || !f.dataSet().isEditing()) return;
        const QVariant id = f.dataSet().value(f.name());
        if (id.isNull()) return;
        // The flag comes back as text: "1" ticks the box, while "0", or the empty text of a state
        // not found, converts to 0 and changes nothing.
        if (nomePorChave("Pedidos.EstadoConclui", "ID", id).toInt() == 1)
            f.dataSet().setValue(QStringLiteral("CONCLUIDO"), 1);
    });
    // After the first save the request has its key, so the attachments are reopened under it and
    // can take files from then on.
    m_pedido->afterPost.add([this](DataSet&) { seguirPedido(); });

    m_anexos->onNewRecord.add([this](DataSet& ds) {
        ds.setValue(QStringLiteral("PARENT_PK"), m_pedido->value(QStringLiteral("PK")));
        m_dm.Anexos().AnexosNotasNewRecord(*m_linhaAnexo);
    });
    m_anexos->afterEdit.add([this](DataSet&) { m_dm.Anexos().AnexosNotasAfterEdit(*m_linhaAnexo); });
    m_anexos->beforePost.add([this](DataSet&) {
        if (!m_dm.Anexos().AnexosBeforePost(*m_linhaAnexo, *m_conteudo)) throw Abort();
    });
    m_anexos->afterPost.add([this](DataSet&) {
        // The content is moved out and m_conteudo left empty before the service is called, so an
        // exception there cannot leave this file's content waiting for the next row.
        const AnexoConteudo conteudo = std::exchange(*m_conteudo, AnexoConteudo());
        m_dm.Anexos().AnexosAfterPost(*m_blob, *m_linhaAnexo, conteudo);
    });
    // Content gathered for a row that is given up must not reach the next row posted.
    m_anexos->afterCancel.add([this](DataSet&) {
        *m_conteudo = AnexoConteudo();
        m_dm.Anexos().AnexosAfterCancel(*m_linhaAnexo);
    });
}

TRegistoPedido::~TRegistoPedido() {
    // Done in the destructor's body, while m_linhaAnexo still exists. The datasets are children of
    // this object and go later, in the QObject destructor.
    m_dm.Anexos().AnexosAfterCancel(*m_linhaAnexo);
}

// Database errors are recorded here and end in Fechar and false. Abort and other exceptions are
// not caught and reach the caller.
bool TRegistoPedido::abrir(const QString& pk) {
    try {
        Fechar();
        m_obras->open();
        // An empty key, as Novo passes it, is sent as a null parameter and not as empty text.
        m_pedido->setParam(QStringLiteral("PK"), pk.isEmpty() ? QVariant() : QVariant(pk));
        m_pedido->setParam(QStringLiteral("U"), m_dm.UserName);
        for (FibDataSet* ds : {m_pedido, m_anexos}) {
            ds->prepareFields();
            ds->generateModifySql();
        }
        m_pedido->open();
        // Called by hand because opening does not do it: within this class only afterPost is
        // hooked to seguirPedido.
        seguirPedido();
        return true;
    } catch (const db::DbError& e) {
        m_dm.RecordFIBError(e);
    }
    Fechar();
    return false;
}

bool TRegistoPedido::Novo() {
    if (!abrir({})) return false;
    try {
        // The append runs beforeInsert, so a user without the right to create gets an Abort here;
        // the datasets just opened are closed again and the answer is false.
        m_pedido->append();
    } catch (const Abort&) {
        Fechar();
        return false;
    }
    return true;
}

bool TRegistoPedido::Editar(const QString& pk) {
    // A key of blanks only is refused before abrir, which would otherwise take it as the null key
    // of a new request.
    if (pk.trimmed().isEmpty() || !abrir(pk.trimmed())) return false;
    // Opening can succeed and still find no row; that counts as a refusal too.
    if (m_pedido->isEmpty()) {
        Fechar();
        return false;
    }
    return true;
}

bool TRegistoPedido::Confirmar() {
    try {
        // The attachment goes first because posting the request runs seguirPedido, which cancels
        // an attachment still in editing. In the other order the file being typed would be lost.
        if (m_anexos->isEditing()) m_anexos->post();
        if (m_pedido->isEditing()) m_pedido->post();
    } catch (const Abort&) {
        return false;
    } catch (const db::DbError& e) {
        m_dm.RecordFIBError(e);
        return false;
    }
    return true;
}

void TRegistoPedido::Desistir() {
    for (FibDataSet* ds : {m_anexos, m_pedido})
        if (ds->active() && ds->isEditing()) ds->cancel();
}

void TRegistoPedido::Fechar() {
    Desistir();
    m_anexos->close();
    m_pedido->close();
    m_obras->close();
    for (FibDataSet* ds : m_entidades) ds->close();
}

// Brings the attachments and the works list into line with the current request. An attachment
// still being typed is cancelled here, so a caller that wants it kept must post it before.
void TRegistoPedido::seguirPedido() {
    if (m_anexos->isEditing()) m_anexos->cancel();
    m_anexos->close();
    // Without a saved request the attachments are opened with a null parent key, so the dataset is
    // active but tied to no request.
    const bool salvo =
        m_pedido->active() && !m_pedido->isEmpty() && m_pedido->state() != DataSetState::Insert;
    m_anexos->setParam(QStringLiteral("PARENT_PK"),
                       salvo ? m_pedido->value(QStringLiteral("PK")) : QVariant());
    m_anexos->open();
    // Puts the works list on the request's own works, so that MoverObra goes on from there: with
    // OBRA_ID 12, button 2 takes the works listed after 12.
    if (salvo && !m_pedido->value(QStringLiteral("OBRA_ID")).isNull())
        m_obras->locate(QStringLiteral("ID"), m_pedido->value(QStringLiteral("OBRA_ID")));
}

bool TRegistoPedido::editando() const {
    return m_pedido->active() && m_pedido->isEditing();
}

// Runs a one-parameter statement in a read transaction of its own and returns the last column of
// the first row, or empty text when there is no row. With two columns, index 2 - 1 = 1 is read.
// Callers use it for names, for a supplier's key and for the concluding flag, so a statement's
// wanted value must stay in its last column.
QString TRegistoPedido::nomePorChave(const char* statement, const char* param, const QVariant& chave) const {
    db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
    db::Query q(tr, WorksSql(statement));
    q.setParam(QString::fromLatin1(param), chave);
    q.execute();
    QString valor;
    if (q.next()) valor = q.value(q.columnCount() - 1).toString();
    q.close();
    tr.commit();
    return valor;
}

QString TRegistoPedido::DefinirEntidade(TTipoEntidade tipo, const QString& pk) {
    if (!editando()) return {};
    const int k = static_cast<int>(tipo);
    const QString chave = pk.trimmed();
    bool existe = false;
    QString nome;
    if (!chave.isEmpty()) {
        db::Transaction tr(m_dm.WorkDatabase(), db::TransactionOptions::reading());
        // The statement is chosen by kind, so a customer's key given with the kind Fornecedor is
        // looked for among suppliers only.
        db::Query q(tr, WorksSql(kEntidades[k]));
        q.setParam(QStringLiteral("PK"), chave);
        q.execute();
        existe = q.next();
        if (existe) nome = q.value(1).toString();
        q.close();
        tr.commit();
    }
    // A key that names nobody would be refused by the database at the save, with the
    // typing lost: refused here, nothing written.
    if (!existe) {
        ReportError(QStringLiteral("Entidade não encontrada!"));
        return {};
    }
    // All three columns are written each time so that one entity at most remains. With k = 1,
    // CLIENTE_PK and CONTACTO_PK become null and FORNECEDOR_PK takes the key.
    for (int i = 0; i < 3; ++i)
        m_pedido->setValue(QString::fromLatin1(kColunasEntidade[i]), i == k ? QVariant(chave) : QVariant());
    // The moves go on from the entity chosen.
    if (m_entidades[k]->active()) m_entidades[k]->locate(QStringLiteral("PK"), chave);
    return nome;
}

QString TRegistoPedido::MoverEntidade(TTipoEntidade tipo, int botao) {
    if (!editando()) return {};
    const int k = static_cast<int>(tipo);
    FibDataSet& ds = *m_entidades[k];
    // The kind's list is opened at its first use and then stays open, keeping its position between
    // moves, until Fechar.
    if (!ds.active()) ds.open();
    if (ds.isEmpty()) return {};
    switch (botao) {
    case 0:
        ds.first();
        break;
    case 1:
        ds.prior();
        break;
    case 2:
        ds.next();
        break;
    case 3:
        ds.last();
        break;
    default:
        return {};
    }
    // The same rule of one entity as in DefinirEntidade, without looking the key up, since it
    // comes from the list itself.
    for (int i = 0; i < 3; ++i)
        m_pedido->setValue(QString::fromLatin1(kColunasEntidade[i]),
                           i == k ? ds.value(QStringLiteral("PK")) : QVariant());
    return ds.value(QStringLiteral("NOME")).toString();
}

// Reads the position of the kind's list, not the request's column. It is empty while that list is
// closed, even if the request names an entity.
QString TRegistoPedido::ChaveEntidade(TTipoEntidade tipo) const {
    const FibDataSet& ds = *m_entidades[static_cast<int>(tipo)];
    return ds.active() && !ds.isEmpty() ? ds.value(QStringLiteral("PK")).toString() : QString();
}

// Takes the first filled column in the order customer, supplier, contact; null and empty text both
// count as unfilled. With only FORNECEDOR_PK filled the answer is 1.
int TRegistoPedido::TipoEntidade() const {
    if (!m_pedido->active() || m_pedido->isEmpty()) return -1;
    for (int i = 0; i < 3; ++i)
        if (!m_pedido->value(QString::fromLatin1(kColunasEntidade[i])).toString().isEmpty()) return i;
    return -1;
}

QString TRegistoPedido::PkDoFornecedor(const QVariant& id) const {
    return id.isNull() ? QString() : nomePorChave("Pedidos.FornecedorPk", "ID", id);
}

QString TRegistoPedido::NomeEntidade() const {
    const int k = TipoEntidade();
    if (k < 0) return {};
    // The name is read from the database by key, so the kind's list need not be open.
    return nomePorChave(kEntidades[k], "PK", m_pedido->value(QString::fromLatin1(kColunasEntidade[k])));
}

QString TRegistoPedido::DefinirObraTexto(const QString& texto) {
    if (!editando()) return {};
    bool numero = false;
    const qint64 id = texto.trimmed().toLongLong(&numero);
    // The text "12" becomes 12 and must be found in the open list; "12a" fails the conversion, and
    // so returns before the list is moved. The write below comes only after locate has succeeded.
    if (!numero || !m_obras->active() || !m_obras->locate(QStringLiteral("ID"), id)) return {};
    m_pedido->setValue(QStringLiteral("OBRA_ID"), id);
    return m_obras->value(QStringLiteral("NOME")).toString();
}

QString TRegistoPedido::MoverObra(int botao) {
    if (!editando() || !m_obras->active() || m_obras->isEmpty()) return {};
    switch (botao) {
    case 0:
        m_obras->first();
        break;
    case 1:
        m_obras->prior();
        break;
    case 2:
        m_obras->next();
        break;
    case 3:
        m_obras->last();
        break;
    default:
        return {};
    }
    // Reached only by buttons 0 to 3; any other value has returned above, with neither the list
    // nor the request changed.
    m_pedido->setValue(QStringLiteral("OBRA_ID"), m_obras->value(QStringLiteral("ID")));
    return m_obras->value(QStringLiteral("NOME")).toString();
}

QString TRegistoPedido::NomeObra() const {
    if (!m_pedido->active() || m_pedido->isEmpty()) return {};
    const QVariant id = m_pedido->value(QStringLiteral("OBRA_ID"));
    return id.isNull() ? QString() : nomePorChave("Pedidos.Obra", "ID", id);
}

void TRegistoPedido::LimparCampo(const QString& campo) {
    if (!editando()) return;
    m_pedido->setValue(campo, QVariant());
}

bool TRegistoPedido::AccaoFicheiro(int botao) {
    if (!m_anexos->active()) return false;
    // There is nothing to open without a row. The test on isEditing lets a first row through while
    // it is still being typed.
    if (botao == AnexosService::OpenFile && m_anexos->isEmpty() && !m_anexos->isEditing()) return false;
    return m_dm.Anexos().ExecuteAnexosTableAction(m_linhaAnexo.get(), m_blob.get(), botao);
}

} // namespace kv
