// A budget's follow-up without a window: what a new entry is stamped with, the editor's
// rights on each write, entries shared by the budget's versions and committed whatever
// becomes of the budget's own edit; and which commands of the texts' bar act when.
#include "CompanyFixture.h"
#include "TestSupport.h"

#include "budgets/engine/OrcEvolucao.h"
#include "budgets/engine/OrcTextos.h"
#include "core/common/engine/MasterDetail.h"
#include "platform/data/FibDataSet.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Differs from user 1, who wrote the entry already in the table, so a changed USER_ID can be told
// from the one that was there.
constexpr int kUtilizador = 2;
constexpr int kMenuCli = 30110;

// Budget OR/A/2026/5 in versions A and B (B open) with one entry of user 1; budget 6 has none.
const char* const kEmpresaEvolucao =
    "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
    "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ESTADO) "
    "VALUES ('OR', 'A', 2026, 5, 'A', '2026-02-10', 0, 1);\n"
    "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ESTADO) "
    "VALUES ('OR', 'A', 2026, 5, 'B', '2026-03-01', 0, 0);\n"
    "INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, ESTADO) "
    "VALUES ('OR', 'A', 2026, 6, 'A', '2026-03-02', 0, 0);\n"
    "INSERT INTO ORCAMENTOS_EVOLUCAO (TIPO_DOC, SERIE, ANO, NUMERO, DATA, HORA, USER_ID, DESCRICAO) "
    "VALUES ('OR', 'A', 2026, 5, '2026-02-11', '10:00:00', 1, 'Enviado ao cliente');\n";

// Builds a TOrcEvolucao on a live budget data set. The tests write through evolucao->Dados and
// check either that data set or the table itself. The object is built on references to dm and
// mestre, so it must not outlive them.
struct OrcEvolucaoTest : kvtest::CompanyFixture {
    FibDataSet* mestre = nullptr;
    std::unique_ptr<TOrcEvolucao> evolucao;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromLatin1(kEmpresaEvolucao)));
        logIn(kUtilizador, QStringLiteral("ANA"), false);
        // All four rights to begin with; the test of refusals then takes them away one at a time.
        grant(kUtilizador, kMenuCli, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // Filtered by parameters, so the same data set can move between budgets and versions after
        // TOrcEvolucao has been bound to it.
        mestre =
            updatable(QStringLiteral("SELECT * FROM ORCAMENTOS WHERE NUMERO = :NUMERO AND VERSAO = :VERSAO"),
                      QStringLiteral("ORCAMENTOS"));
        evolucao = std::make_unique<TOrcEvolucao>(*dm, *mestre, kMenuCli);
        // A fixed clock makes the stamps exact. The 500 milliseconds are there to show what the
        // stored time keeps of them.
        evolucao->Relogio = [] { return QDateTime(QDate(2026, 3, 4), QTime(15, 30, 12, 500)); };
        evolucao->Preparar();
        mostrar(5, "B");
        evolucao->SetActive(true);
    }
    void TearDown() override {
        // Goes before the base's teardown because it still refers to dm and mestre.
        evolucao.reset();
        CompanyFixture::TearDown();
    }
    // The new parameters take effect on reopening. Nothing is called on evolucao here: the tests
    // read its entries straight afterwards and expect them to have followed the master.
    void mostrar(int numero, const char* versao) {
        mestre->close();
        mestre->setParam(QStringLiteral("NUMERO"), numero);
        mestre->setParam(QStringLiteral("VERSAO"), QLatin1String(versao));
        mestre->open();
    }
    // Walks the data set to its end, so a test that then wants to change an entry has to position
    // on it again.
    QStringList entradas() {
        QStringList out;
        FibDataSet* d = evolucao->Dados;
        for (d->first(); !d->eof(); d->next()) out << d->value(QStringLiteral("DESCRICAO")).toString();
        return out;
    }
    // Reads the table and not the data set, so a match proves the entry was stored. The
    // description goes into the SQL between quotes: it must hold no apostrophe and must belong to
    // one entry.
    QString guardado(const QString& descricao) {
        return kvtest::scalar(db(),
                              QStringLiteral("SELECT NUMERO || '|' || DATA || '|' || HORA || '|' || USER_ID "
                                             "FROM ORCAMENTOS_EVOLUCAO WHERE DESCRICAO = '%1'")
                                  .arg(descricao))
            .toString();
    }
};

TEST_F(OrcEvolucaoTest, ANewEntryIsStampedWithTodayTheTimeAndTheUserAndCommittedAtOnce) {
    EXPECT_EQ(entradas(), QStringList{"Enviado ao cliente"});
    // The budget's own edit under way, then given up: the entry stays.
    mestre->edit();
    FibDataSet* d = evolucao->Dados;
    d->append();
    // The user is there from the append on, before anything is posted.
    EXPECT_EQ(d->value(QStringLiteral("USER_ID")).toInt(), kUtilizador);
    d->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Reunião de obra"));
    d->setValue(QStringLiteral("ESTADO_ID"), 2);
    d->post();
    mestre->cancel();
    // Read after the budget's edit was cancelled. The clock's 15:30:12.500 is stored as
    // 15:30:12.0000, without its milliseconds.
    EXPECT_EQ(guardado(QStringLiteral("Reunião de obra")), QStringLiteral("5|2026-03-04|15:30:12.0000|2"));
    // Shared by every version, and no other budget's.
    mostrar(5, "A");
    // The entry was written with version B on show. The table's rows carry type, series, year and
    // number but no version, so version A lists it too.
    EXPECT_EQ(entradas(), QStringList({"Enviado ao cliente", "Reunião de obra"}));
    mostrar(6, "A");
    EXPECT_EQ(entradas(), QStringList());
    // Whoever changes an entry becomes its user.
    mostrar(5, "A");
    // Without a match the edit below would change whichever entry was current, hence the
    // assertion.
    ASSERT_TRUE(d->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Enviado ao cliente")));
    d->edit();
    d->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Enviado ao cliente por correio"));
    d->post();
    // USER_ID goes from 1 to 2 while date and hour stay those of the first writing, not the
    // clock's 2026-03-04 15:30:12.
    EXPECT_EQ(guardado(QStringLiteral("Enviado ao cliente por correio")),
              QStringLiteral("5|2026-02-11|10:00:00.0000|2"));
}

TEST_F(OrcEvolucaoTest, EachWriteNeedsItsRightAndARefusalWritesNothing) {
    FibDataSet* d = evolucao->Dados;
    // Each case lists the rights that remain, leaving out the one its action needs.
    const struct {
        const char* caso;
        const char* direitos;
        std::function<void()> accao;
        const char* depois;
    } casos[] = {
        {"criar sem CRIA", "ACEDE = 1, ALTERA = 1, ELIMINA = 1", [&] { d->append(); }, "Enviado ao cliente"},
        {"alterar sem ALTERA", "ACEDE = 1, CRIA = 1, ELIMINA = 1", [&] { d->edit(); }, "Enviado ao cliente"},
        {"eliminar sem ELIMINA", "ACEDE = 1, CRIA = 1, ALTERA = 1", [&] { d->deleteRecord(); },
         "Enviado ao cliente"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The rights change after SetActive, which is not called again, so the refusal depends on
        // their being looked up at the write and not remembered from the opening.
        grant(kUtilizador, kMenuCli, QLatin1String(c.direitos));
        // Emptied for each case, so that the comparison below sees one message and not those of
        // earlier cases.
        texts.clear();
        EXPECT_THROW(c.accao(), kv::Abort);
        EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
        // The refusal comes before the data set enters edit or insert, which leaves no half-made
        // record for the next case to trip on.
        EXPECT_FALSE(d->isEditing());
        // The whole table in one string, with no filter: an entry added, changed or deleted would
        // each alter it.
        EXPECT_EQ(kvtest::scalar(db(), QStringLiteral("SELECT LIST(DESCRICAO) FROM ORCAMENTOS_EVOLUCAO"))
                      .toString(),
                  QLatin1String(c.depois));
    }
}

TEST_F(OrcEvolucaoTest, ABudgetNeverStoredTakesNoEntry) {
    mestre->append();
    texts.clear();
    // The same exception as for a missing right, although this user has them all; the message is
    // what tells the two refusals apart.
    EXPECT_THROW(evolucao->Dados->append(), kv::Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o documento primeiro!!")});
}

TEST(OrcTextos, CopyingWorksOnAnyBudgetAndEveryOtherCommandOnlyOnOneInEdit) {
    using C = TOrcComandoTexto;
    // The first flag is the master in edit, the second a locked state. A budget merely being
    // looked at has neither, and still refuses all but copying.
    const TOrcEstadoTextos editado{true, false}, fechado{false, true}, emConsulta{false, false};
    const struct {
        C comando;
        bool editado, fechado, emConsulta;
    } casos[] = {
        {C::Copiar, true, true, true},           {C::Cortar, true, false, false},
        {C::Colar, true, false, false},          {C::LimparTudo, true, false, false},
        {C::Negrito, true, false, false},        {C::Alinhamento, true, false, false},
        {C::Marcas, true, false, false},         {C::TamanhoLetra, true, false, false},
        {C::EditorAvancado, true, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.comando));
        EXPECT_EQ(OrcComandoTextoActua(c.comando, editado), c.editado);
        EXPECT_EQ(OrcComandoTextoActua(c.comando, fechado), c.fechado);
        EXPECT_EQ(OrcComandoTextoActua(c.comando, emConsulta), c.emConsulta);
    }
    // A master in edit on a locked state still keeps the advanced editor shut.
    EXPECT_FALSE(OrcComandoTextoActua(C::EditorAvancado, {true, true}));
}

} // namespace
