/*
 * Configures the editing record of AVENCAS together with its clients in AVENCAS_CLIENTES. The
 * constructor does the wiring once: select, key generator, starting values, normalisation before a
 * post, and rules that answer a list of messages, where an empty list lets the row through. The
 * client rule goes through VerificarCliente, which reads the client in its own read transaction,
 * while DefinirOrigem writes into the retainer only during an edit.
 */
#include "invoicing/engine/FichaAvencas.h"

#include "core/session/engine/MainModule.h"
#include "invoicing/InvoicingSql.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"

namespace kv {

TFichaAvencas::TFichaAvencas(TMyDM& dm, QObject* parent)
    : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(InvoicingSql("FichaAvencas.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("AVENCAS"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_AVENCAS_ID"));
    // The invoicing moves the dates; the database names the row.
    m_ds->setNeverWrittenFields(QStringLiteral("DATA_PROXIMO,DATA_ANTERIOR,DATA_REGISTO,NOME_1ST_CHAR"));
    // What the database gives a new row (its first processing date) is shown.
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(QStringLiteral("AVENCAS"), QStringLiteral("CODIGO"));
    m_ds->onNewRecord.add([](DataSet& ds) {
        // These values go in when a row is started, before the user types, so they can still be
        // changed. SERIE_ORIGEM begins as "-" until DefinirOrigem replaces it.
        ds.setValue(QStringLiteral("SERIE_ORIGEM"), QStringLiteral("-"));
        ds.setValue(QStringLiteral("PERIODO"), 4);
        ds.setValue(QStringLiteral("FECHADO"), 0);
        ds.setValue(QStringLiteral("INACTIVO"), 0);
        ds.setValue(QStringLiteral("SEM_VALIDADE"), 1);
    });
    m_ds->beforePost.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("CODIGO"),
                    ds.value(QStringLiteral("CODIGO")).toString().trimmed().toUpper());
    });
    AddRegra(*m_ds, [](const DataSet& ds) {
        QStringList falta;
        // Trims again by itself, so a code made only of spaces counts as missing whether or not
        // beforePost has run.
        if (ds.value(QStringLiteral("CODIGO")).toString().trimmed().isEmpty())
            falta << QString::fromUtf8("A avença deve ter um código!");
        return falta;
    });

    // The clients hang on the retainer's CODIGO, paired with their AVENCA, and not on its ID.
    FibDataSet* clientes = addSatellite(QStringLiteral("Clientes"), QStringLiteral("ibtAvencas_Clientes"),
                                        {{QStringLiteral("CODIGO"), QStringLiteral("AVENCA")}});
    clientes->setSelectSql(InvoicingSql("FichaAvencas.Clientes"));
    clientes->setUpdateTableName(QStringLiteral("AVENCAS_CLIENTES"));
    clientes->setKeyFields(QStringLiteral("ID"));
    clientes->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_AVENCAS_CLIENTES_ID"));
    clientes->setNeverWrittenFields(QStringLiteral("NOME"));
    clientes->beforePost.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("CLIENTE_PK"),
                    ds.value(QStringLiteral("CLIENTE_PK")).toString().trimmed().toUpper());
    });
    AddRegra(*clientes, [this](const DataSet& ds) {
        QStringList falta;
        // An inactive client is refused just like an unknown one, with the same message.
        if (VerificarCliente(ds.value(QStringLiteral("CLIENTE_PK")).toString()) != TCliente::Activo)
            falta << QStringLiteral("Deve ser indicado um código de cliente!");
        return falta;
    });
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), InvoicingSql("FichaAvencas.Todos"));
}

TFichaAvencas::TCliente TFichaAvencas::VerificarCliente(const QString& pk, QString* nome) const {
    // The key is trimmed and put in upper case as beforePost does, so " c01 " and "C01" find the
    // same client; a blank key answers NaoExiste without opening a transaction.
    if (pk.trimmed().isEmpty()) return TCliente::NaoExiste;
    db::Transaction tr(m_db, db::TransactionOptions::reading());
    db::Query q(tr, InvoicingSql("FichaAvencas.Cliente"));
    q.setParam(QStringLiteral("PK"), pk.trimmed().toUpper());
    q.execute();
    TCliente r = TCliente::NaoExiste;
    if (q.next()) {
        // Written only when a row is found: for an unknown client the caller's string keeps what
        // it had.
        if (nome) *nome = q.value(QStringLiteral("NOME")).toString();
        r = q.value(QStringLiteral("INACTIVO")).toBool() ? TCliente::Inactivo : TCliente::Activo;
    }
    tr.commit();
    return r;
}

void TFichaAvencas::DefinirOrigem(const QString& tipo, const QString& serie, int numero, int ano) {
    // Outside an edit the choice is dropped silently. The four fields together identify the origin
    // document, so they are set as one.
    if (!m_ds->isEditing()) return;
    m_ds->setValue(QStringLiteral("TIPO_DOC_ORIGEM"), tipo);
    m_ds->setValue(QStringLiteral("SERIE_ORIGEM"), serie);
    m_ds->setValue(QStringLiteral("NUMERO_ORIGEM"), numero);
    m_ds->setValue(QStringLiteral("ANO_ORIGEM"), ano);
}

} // namespace kv
