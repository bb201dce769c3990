/*
 * Sets up the records of banks and of bank accounts, and the look-up lists that go with them. Each
 * constructor gives its data set a select, a table to update, a key and the fields never to be
 * written, then adds the list of all rows that the header's accessor fetches by the same name.
 * What the user may not set, such as the accounts' totals, is kept out of the writes here, so a
 * new computed column must join that list.
 */
#include "invoicing/engine/Bancos.h"

#include "core/common/engine/TableLookups.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/InvoicingSql.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/FieldCatalogue.h"

#include <QDate>

namespace kv {

TFichaBancos::TFichaBancos(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    m_ds = newDataSet(QStringLiteral("ibtPrincipal"));
    m_ds->setSelectSql(InvoicingSql("Bancos.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_BANCOS"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    m_ds->setNeverWrittenFields(QStringLiteral("LASTCHANGE"));
    NavegarPorChave(QStringLiteral("TAB_BANCOS"), QStringLiteral("ID"));
    // The code is the user's, in capitals.
    m_ds->beforePost.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("ID"), ds.value(QStringLiteral("ID")).toString().trimmed().toUpper());
    });
    // A rule returns the messages of what is missing, and an empty list means nothing is. It trims
    // the code itself, so one made only of spaces counts as missing whether or not the handler
    // above has run.
    AddRegra(*m_ds, [](const DataSet& ds) {
        QStringList falta;
        if (ds.value(QStringLiteral("ID")).toString().trimmed().isEmpty())
            falta << QStringLiteral("Tem de indicar um código para o Banco!");
        return falta;
    });
    addLista(QStringLiteral("Todos"), QStringLiteral("ibtTodos"), InvoicingSql("Bancos.Todos"));
}

// A display format is set only where the catalogue has no entry for the field, so an earlier
// definition stays and making a second record changes nothing.
TFichaContas::TFichaContas(TMyDM& dm, QObject* parent) : TRegistoDados(dm, dm.WorkDatabase(), kMenu, parent) {
    // Amounts to the cent wherever the accounts show.
    for (const char* f : {"SALDO_INICIAL", "SALDO_INICIAL_BASE", "DEBITOS", "CREDITOS", "SALDO", "DEBITOS_BASE",
                          "CREDITOS_BASE", "SALDO_BASE", "SALDO_REAL", "SALDO_REAL_BASE"})
        if (!FieldCatalogue::instance().find(QStringLiteral("TAB_CONTAS"), QString::fromLatin1(f)))
            FieldCatalogue::instance().set(QStringLiteral("TAB_CONTAS"), QString::fromLatin1(f),
                                           {.displayFormat = QStringLiteral("#,##0.00")});
    m_ds = newDataSet(QStringLiteral("ibtContas"));
    m_ds->setSelectSql(InvoicingSql("Contas.Principal"));
    m_ds->setUpdateTableName(QStringLiteral("TAB_CONTAS"));
    m_ds->setKeyFields(QStringLiteral("ID"));
    // The generator supplies ID, by which rows are updated; navigation below goes by PK, which is
    // never written here.
    m_ds->setKeyGenerator(QStringLiteral("ID"), QStringLiteral("GEN_TAB_CONTAS_ID"));
    // The totals are the movements', the key and the stamp the database's.
    m_ds->setNeverWrittenFields(QStringLiteral("PK,FILIAL,DEBITOS,CREDITOS,SALDO,DEBITOS_BASE,CREDITOS_BASE,"
                                               "SALDO_BASE,SALDO_REAL,SALDO_REAL_BASE,LASTCHANGE"));
    // The row is read again after a post, as PK and the totals come from the database and are not
    // known here before.
    m_ds->setRefreshAfterPost(true);
    NavegarPorChave(QStringLiteral("TAB_CONTAS"), QStringLiteral("PK"));
    m_ds->onNewRecord.add([](DataSet& ds) {
        ds.setValue(QStringLiteral("MOEDA_ID"), QStringLiteral("EUR"));
        ds.setValue(QStringLiteral("DATA_ABERTURA"), QDate::currentDate());
        ds.setValue(QStringLiteral("TIPO"), 1);
        ds.setValue(QStringLiteral("SALDO_INICIAL"), 0);
        ds.setValue(QStringLiteral("SALDO_INICIAL_BASE"), 0);
    });
    addLista(QStringLiteral("Todas"), QStringLiteral("ibtTodas"), InvoicingSql("Contas.Todas"));
}

void DefinirListasBancos(TMyDM& dm) {
    TTableLookups& listas = TTableLookups::Of(dm);
    const struct {
        const char* lista;
        const char* tabela;
        const char* sql;
    } kListas[] = {{"BK_BANCOS", "TAB_BANCOS", "Contas.ListaBancos"},
                   {"BK_TITULARES", "TAB_TITULARES", "Contas.ListaTitulares"},
                   {"BK_TIPOS_CONTA", "TAB_TIPO_CONTAS", "Contas.ListaTipos"},
                   {"BK_RUBRICAS", "TAB_BANCOS_RUBRICAS", "BankMovs.ListaRubricas"}};
    // A list already defined is left alone, so this can be called again. Every statement named
    // above must return the columns ID and TEXTO.
    for (const auto& x : kListas)
        if (!listas.IsDefined(QString::fromLatin1(x.lista)))
            listas.Define(QString::fromLatin1(x.lista), QString::fromLatin1(x.tabela), InvoicingSql(x.sql),
                          QStringLiteral("ID"), QStringLiteral("TEXTO"));
    LerListaMoedas(dm);
}

} // namespace kv
