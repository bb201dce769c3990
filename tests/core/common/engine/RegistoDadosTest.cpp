// The record object: satellites follow the main row, wait for a saved one, take its key
// and are seen by others at once; read-only pages stay unread until shown; rules and
// rights stop a post or a delete.
#include "core/common/engine/RegistoDados.h"
#include "CompanyFixture.h"
#include "platform/data/FibDataSet.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Runs a small TRegistoDados subclass against a seeded company database. The fixture logs in a
// user, grants the rights for kMenu and opens the record before each test. The tests then move,
// append, post or delete through the data sets and look at three things: what the satellites hold,
// which messages landed in texts, and what the database contains when read through sys.company().
// A refused action shows itself as an Abort exception, so the tests expect or catch it.
constexpr int kMenu = 10800;

// Grid types with their measures, and a read-only page of the measures' count.
class Grelhas : public TRegistoDados {
public:
    explicit Grelhas(TMyDM& dm) : TRegistoDados(dm, dm.WorkDatabase(), kMenu) {
        m_ds = newDataSet("grelhas");
        m_ds->setSelectSql("SELECT ID, CODIGO, DESIGNACAO FROM TAB_GRELHAS ORDER BY CODIGO");
        m_ds->setUpdateTableName("TAB_GRELHAS");
        m_ds->setKeyFields("CODIGO");
        // ID is read but left out of writes; the seed rows are inserted without it too.
        m_ds->setNeverWrittenFields("ID");
        // The pair ties the satellite's CODIGO to the main row's. It fills :CODIGO in the query
        // below and gives a new measure its CODIGO.
        medidas = addSatellite("Medidas", "medidas", {{"CODIGO", "CODIGO"}});
        medidas->setSelectSql("SELECT ID, CODIGO, MEDIDA FROM TAB_GRELHAS_LINHAS WHERE CODIGO = :CODIGO "
                              "ORDER BY MEDIDA");
        medidas->setUpdateTableName("TAB_GRELHAS_LINHAS");
        // Several measures share one CODIGO, so the row's own ID is the key, and a new row draws
        // it from the generator.
        medidas->setKeyFields("ID");
        medidas->setKeyGenerator("ID", "GEN_TAB_GRELHAS_LINHAS_ID");
        // The last argument makes this the read-only page: it stays closed until its link is
        // activated, and edit() throws.
        contagem = addSatellite("Contagem", "contagem", {{"CODIGO", "CODIGO"}}, true);
        contagem->setSelectSql("SELECT COUNT(*) AS N FROM TAB_GRELHAS_LINHAS WHERE CODIGO = :CODIGO");
        // Both checks run before returning, so a row with two faults reports both; an empty list
        // lets the post go on.
        AddRegra(*m_ds, [](const DataSet& row) {
            QStringList faltas;
            if (row.value("CODIGO").toString().isEmpty()) faltas << "Indique o código.";
            if (row.value("DESIGNACAO").toString().isEmpty()) faltas << "Indique a designação.";
            return faltas;
        });
    }
    FibDataSet* medidas = nullptr;
    FibDataSet* contagem = nullptr;
};

struct RegistoDadosTest : kvtest::CompanyFixture {
    std::unique_ptr<Grelhas> grelhas;

    // Rights are granted before Open(), and texts is cleared last so that a test can compare the
    // whole list with just its own messages.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            openCompany("INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('COR', 'Cores');"
                        "INSERT INTO TAB_GRELHAS (CODIGO, DESIGNACAO) VALUES ('TAM', 'Tamanhos');"
                        "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA) VALUES ('COR', 'AZ');"
                        "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA) VALUES ('COR', 'VD');"
                        "INSERT INTO TAB_GRELHAS_LINHAS (CODIGO, MEDIDA) VALUES ('TAM', 'S');"));
        logIn(50, "RUI", false);
        grant(50, kMenu, "ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1");
        grelhas = std::make_unique<Grelhas>(*dm);
        grelhas->Open();
        texts.clear();
    }
    // The record was built on *dm, so it is released here while the fixture still has it.
    void TearDown() override { grelhas.reset(); }

    // Moves the satellite's own cursor to its end; the order comes from ORDER BY MEDIDA.
    QStringList medidas() {
        QStringList out;
        FibDataSet& m = *grelhas->medidas;
        for (m.first(); !m.eof(); m.next()) out << m.value("MEDIDA").toString();
        return out;
    }
};

TEST_F(RegistoDadosTest, TheSatelliteFollowsTheMainRowAndWaitsForASavedOne) {
    FibDataSet& g = grelhas->Dados();
    EXPECT_EQ(medidas(), QStringList({"AZ", "VD"}));
    // COR sorts before TAM, so one step goes from the row with AZ and VD to the row with S.
    g.next();
    EXPECT_EQ(medidas(), QStringList({"S"}));

    // A new main row: no measures, and none may be added before it is saved.
    g.append();
    g.setValue("CODIGO", "NUM");
    g.setValue("DESIGNACAO", "Números");
    EXPECT_TRUE(medidas().isEmpty());
    EXPECT_THROW(grelhas->medidas->append(), Abort);
    EXPECT_EQ(texts, QStringList({TMasterDetailLink::MasterNotSavedText()}));
    g.post();

    // Saved: the measure takes its key and another connection sees it at once.
    grelhas->medidas->append();
    grelhas->medidas->setValue("MEDIDA", "1");
    grelhas->medidas->post();
    // The test never set CODIGO on the measure, so finding NUM proves it came from the main row.
    EXPECT_EQ(
        kvtest::scalar(sys.company(), "SELECT CODIGO FROM TAB_GRELHAS_LINHAS WHERE MEDIDA = '1'").toString(),
        "NUM");
}

TEST_F(RegistoDadosTest, AReadOnlyPageIsReadOnlyOnceShownAndThenFollowsTheRow) {
    EXPECT_FALSE(grelhas->contagem->active());
    grelhas->Dados().next();
    EXPECT_FALSE(grelhas->contagem->active());
    // Activating the link reads the page for the current row, TAM with one measure; going back to
    // COR reads it again and gives two.
    grelhas->Ligacao("Contagem").SetActive(true);
    ASSERT_TRUE(grelhas->contagem->active());
    EXPECT_EQ(grelhas->contagem->value("N").toInt(), 1); // TAM
    grelhas->Dados().first();
    EXPECT_EQ(grelhas->contagem->value("N").toInt(), 2); // COR
    EXPECT_THROW(grelhas->contagem->edit(), std::exception);
}

TEST_F(RegistoDadosTest, RulesAnswerEveryFaultInOneWarningAndStopThePost) {
    FibDataSet& g = grelhas->Dados();
    g.append();
    EXPECT_THROW(g.post(), Abort);
    EXPECT_EQ(texts, QStringList({"Indique o código.\nIndique a designação."}));
    // The refused post leaves the row in insert state with its values open to correction, so the
    // test has to cancel it.
    EXPECT_EQ(g.state(), DataSetState::Insert);
    g.cancel();
}

// The cases share one database and build on each other: COR keeps its two measures through the
// missing right and the No, and only the last case brings it down to one.
TEST_F(RegistoDadosTest, DeletingNeedsTheRightAndAYes) {
    const struct {
        const char* rights;
        int answer;
        int left; // measures of COR afterwards
    } cases[] = {
        {"ACEDE = 1, ELIMINA = 0", kv::AnswerYes, 2},
        {"ACEDE = 1, ELIMINA = 1", kv::AnswerNo, 2},
        {"ACEDE = 1, ELIMINA = 1", kv::AnswerYes, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        grant(50, kMenu, c.rights);
        answer = c.answer;
        grelhas->Dados().first();
        // A refusal may arrive as Abort, so it is swallowed here and the row count below decides
        // the case.
        try {
            grelhas->medidas->deleteRecord();
        } catch (const Abort&) {
        }
        EXPECT_EQ(
            kvtest::count(sys.company(), "SELECT COUNT(*) FROM TAB_GRELHAS_LINHAS WHERE CODIGO = 'COR'"),
            c.left);
    }
}

} // namespace
