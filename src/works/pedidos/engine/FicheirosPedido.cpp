/*
 * Keeps one dataset of attachment rows for a single parent key and guards its inserts, edits and
 * deletions with rights checks. Seguir settles any row being typed, then reopens the rows for
 * another key; Fechar drops the typing and closes. The insert check and the new-row default both
 * read m_pk, so rows can be added only after Seguir has been given a real key.
 */
#include "works/pedidos/engine/FicheirosPedido.h"

#include "core/common/engine/Anexos.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "works/WorksSql.h"

namespace kv {

TFicheirosPedido::TFicheirosPedido(TMyDM& dm, QObject* parent)
    : QObject(parent), m_dm(dm), m_rights(std::make_unique<TUserAcessos>(dm)) {
    m_ficheiros = new FibDataSet(dm.WorkDatabase(), this);
    m_ficheiros->setObjectName(QStringLiteral("ibtPedidosAnexos"));
    m_ficheiros->setSelectSql(WorksSql("Pedidos.Anexos"));
    m_ficheiros->setUpdateTableName(QStringLiteral("PEDIDOS_ANEXOS"));
    m_ficheiros->setKeyFields(QStringLiteral("ID"));
    m_ficheiros->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_PEDIDOS_ANEXOS_ID"));
    // Abort stops the insert before a row is made. The right is tested first, so a user without it
    // gets no advice about saving.
    m_ficheiros->beforeInsert.add([this](DataSet&) {
        if (!m_rights->Cria(kMenu)) throw Abort();
        if (m_pk.isNull() || !m_pk.isValid()) {
            ReportWarning(QStringLiteral("Guarde o documento primeiro!!"));
            throw Abort();
        }
    });
    m_ficheiros->beforeEdit.add([this](DataSet&) {
        if (!m_rights->Altera(kMenu)) throw Abort();
    });
    m_ficheiros->beforeDelete.add([this](DataSet&) {
        if (!m_rights->Elimina(kMenu)) throw Abort();
        if (!AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) throw Abort();
    });
    m_ficheiros->onNewRecord.add([this](DataSet& ds) { ds.setValue(QStringLiteral("PARENT_PK"), m_pk); });
    // Stamped and stored as the request window's files.
    m_blob = std::make_unique<AnexoBlobTableOwn>(dm.WorkDatabase(), QStringLiteral("PEDIDOS_ANEXOS"));
    // The binding gets a bare pointer to m_blob, which is declared before it and so is destroyed
    // after it.
    m_binding = std::make_unique<AnexosNotasBinding>(dm.Anexos(), *m_ficheiros, m_blob.get());
}

TFicheirosPedido::~TFicheirosPedido() = default;

void TFicheirosPedido::Seguir(const QVariant& pk) {
    // A file being typed goes with its request: kept, or dropped when it is refused.
    if (m_ficheiros->isEditing()) {
        // Posted before m_pk and PARENT_PK change, while its own request is still the current one.
        try {
            m_ficheiros->post();
        } catch (const Abort&) {
            m_ficheiros->cancel();
        }
    }
    m_pk = pk;
    m_ficheiros->close();
    m_ficheiros->setParam(QStringLiteral("PARENT_PK"), pk);
    m_ficheiros->open();
    m_ficheiros->generateModifySql();
}

void TFicheirosPedido::Fechar() {
    if (m_ficheiros->isEditing()) m_ficheiros->cancel();
    m_ficheiros->close();
    m_pk = QVariant();
}

} // namespace kv
