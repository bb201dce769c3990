#include "masterdata/tables/windows/TabelasAcesso.h"
#include "CompanyUserFixture.h"
#include "ModalWindows.h"
#include "core/common/engine/SchemaNames.h"
#include "core/shell/engine/Commands.h"
#include "masterdata/tables/engine/TabelasEspeciaisRegistry.h"
#include "masterdata/tables/windows/TabelasDlg.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/db/Db.h"
#include "platform/ui/DataSetActions.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kv;

namespace {

struct OpenersFixture : CompanyUserFixture {
    void SetUp() override {
        openCompany(QStringLiteral("INSERT INTO TAB_CARGOS (DESIGNACAO) VALUES ('Gerente');"), 10700,
                    QStringLiteral("ACEDE = 1, CRIA = 1"));
    }
    // A caller's lookup over the positions, counting its openings.
    struct Lookup {
        FibDataSet ds;
        int opened = 0;
        explicit Lookup(TMyDM& dm) : ds(dm.WorkDatabase()) {
            ds.setSelectSql(QStringLiteral("SELECT ID, DESIGNACAO FROM TAB_CARGOS ORDER BY ID"));
            ds.afterOpen = [this](DataSet&) { ++opened; };
            ds.open();
        }
    };
};

} // namespace

// Every opener names a table of a new company (the currencies are in the general
// database), and the generic editor opens every one of its tables and adds a row to it,
// the key from the database.
TEST_F(OpenersFixture, EveryOpenersTableExistsAndTakesANewRow) {
    dm->UserAcessoTotal = true;
    TTabelasForm f(*dm);
    QSet<QString> names;
    for (const TTabelaOpener& o : TabelaOpeners()) {
        SCOPED_TRACE(o.name);
        EXPECT_FALSE(names.contains(QLatin1String(o.name)));
        names << QLatin1String(o.name);
        db::Database& db = QByteArray(o.table) == "MOEDAS" ? dm->MainDatabase() : dm->WorkDatabase();
        db::Transaction tr(db, db::TransactionOptions::reading());
        EXPECT_TRUE(IsUserTable(tr, QString::fromLatin1(o.table).toUpper()));
        if (o.janela != TTabelaJanela::Generica) continue;

        ASSERT_TRUE(f.Prepare(QString::fromLatin1(o.table), QString::fromUtf8(o.caption))) << shown();
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8(o.caption));
        const Field* id = f.ibtTabelas->findField(QStringLiteral("ID"));
        ASSERT_NE(id, nullptr);
        EXPECT_NE(f.ibtTabelas->findField(QStringLiteral("LASTCHANGE")), nullptr);
        ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Insert));
        if (!isIntegerType(id->type())) f.ibtTabelas->setValue(QStringLiteral("ID"), QStringLiteral("ZZ"));
        for (const char* text : {"DESIGNACAO", "NOME", "UN_ID"})
            if (f.ibtTabelas->findField(QLatin1String(text)))
                f.ibtTabelas->setValue(QLatin1String(text), QStringLiteral("Nova"));
        ASSERT_TRUE(f.DataSetActions->run(ui::TDataSetActions::Post)) << shown();
        EXPECT_EQ(workValue(QStringLiteral(
                                "SELECT COUNT(*) FROM %1 WHERE ID IS NOT NULL AND LASTCHANGE IS NOT NULL")
                                .arg(db::quoteIdentifier(QString::fromLatin1(o.table).toUpper())))
                      .toInt(),
                  f.ibtTabelas->recordCount());
    }
    EXPECT_EQ(names.size(), 68);
}

// The opener checks the tables' right first: refused, it shows nothing and leaves the
// caller's list alone; allowed, the list shows what the window added.
TEST_F(OpenersFixture, OpenerChecksTheRightAndReopensTheCallersList) {
    Lookup lookup(*dm);
    grant(QStringLiteral("ACEDE = 0"));
    AbrirTabelaCargos(&lookup.ds);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
    EXPECT_EQ(lookup.opened, 1);

    grant(QStringLiteral("ACEDE = 1, CRIA = 1"));
    QString caption;
    kvtest::onModal<TTabelasForm>([&](TTabelasForm* w) {
        caption = w->windowTitle();
        w->DataSetActions->run(ui::TDataSetActions::Insert);
        w->ibtTabelas->setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Encarregado"));
        w->DataSetActions->run(ui::TDataSetActions::Post);
        w->reject();
    });
    AbrirTabelaCargos(&lookup.ds);
    EXPECT_EQ(caption, QStringLiteral("Tabela de Cargos"));
    EXPECT_EQ(lookup.opened, 2);
    lookup.ds.fetchAll();
    EXPECT_EQ(lookup.ds.recordCount(), 2);
    EXPECT_EQ(EnsureTabelasForm(), EnsureTabelasForm()); // one window, kept
}

// A window of another unit runs once that unit has registered it; until then the
// opener says so and its command stays unavailable.
TEST_F(OpenersFixture, SpecialWindowsRunThroughTheirRunners) {
    CommandRegistry& registry = CommandRegistry::instance();
    RegisterTabelaEspecial(QStringLiteral("TCondPagForm"), {}); // as before its unit registers it
    RegisterTabelasAcesso(); // the openers alone, before the special windows' units
    const TCommand* condicoes = registry.commandByKey(QStringLiteral("TabelaCondicoesPagamento"));
    ASSERT_NE(condicoes, nullptr);
    EXPECT_FALSE(registry.isAvailable(*condicoes));

    Lookup lookup(*dm);
    AbrirTabelaCondicoesPagamento(&lookup.ds);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Tabela de Condições de Pagamento"))) << shown();
    EXPECT_EQ(lookup.opened, 2); // reopened all the same

    auto runs = std::make_shared<int>(0);
    RegisterTabelaEspecial(QStringLiteral("TCondPagForm"), [runs](TMyDM&) { ++*runs; });
    EXPECT_TRUE(registry.isAvailable(*condicoes));
    EXPECT_TRUE(registry.open(*condicoes));
    EXPECT_EQ(*runs, 1);
    RegisterTabelaEspecial(QStringLiteral("TCondPagForm"), {});
    EXPECT_FALSE(registry.isAvailable(*condicoes));
}

// Every reference-table command whose window this unit has opens it, the work-counter
// table included (on the generic editor).
TEST_F(OpenersFixture, TheMainWindowsTableCommandsOpen) {
    CommandRegistry& registry = CommandRegistry::instance();
    RegisterMasterData();
    int commands = 0;
    for (const TCommand& c : Commands()) {
        if (!c.opener || !QByteArray(c.opener).startsWith("AbrirTabela")) continue;
        SCOPED_TRACE(c.key);
        const TTabelaOpener* o = FindTabelaOpener(c.openerKey());
        ASSERT_NE(o, nullptr);
        // Every window of its own registers with the subsystem, but the sellers' record.
        if (o->janela == TTabelaJanela::Especial && QByteArray(o->especial) == "TFichaVendedoresForm")
            continue;
        EXPECT_TRUE(registry.isAvailable(c));
        ++commands;
    }
    EXPECT_GT(commands, 40);

    QString table;
    kvtest::onModal<TTabelasForm>([&](TTabelasForm* w) {
        table = w->ibtTabelas->updateTableName();
        w->reject();
    });
    EXPECT_TRUE(registry.open(*registry.commandByKey(QStringLiteral("TabelaContadores"))));
    EXPECT_EQ(table, QStringLiteral("TAB_CONTADORES"));
}
