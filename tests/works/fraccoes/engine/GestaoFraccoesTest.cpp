// The units of the current works and the current unit's payment plan without the
// window: rights of 20020, the buyer's check, lines of an unsaved unit, a new line's
// defaults, the received date and total that follow the tick, the highlight, deleting;
// the unit's own notes, attachments and requests.
#include "CompanyFixture.h"
#include "QStringPrinter.h"
#include "TestSupport.h"

#include "platform/data/FibDataSet.h"
#include "works/fraccoes/engine/GestaoFraccoes.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// Works 1 with unit 10, sold at 200,000 to customer 11, and unit 20; customer 11.
const char* const kUnidades =
    "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Comprador');\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (1, 'Edifício Sol');\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR, VALOR_VENDA_FINAL, CLIENTE_ID) "
    "VALUES (10, 1, 'A', 'A', 1, 200000, 11);\n"
    "INSERT INTO OBRAS_FRACCOES (ID, OBRA_ID, BLOCO, FRACCAO, ANDAR) VALUES (20, 1, 'A', 'B', 2);\n";

// Each test gets a fresh company with the engine already open on works 1 and full rights. A test
// narrows the rights by calling grant again.
struct GestaoFraccoesTest : kvtest::CompanyFixture {
    static constexpr int kUser = 50;
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kUnidades)));
        logIn(kUser, QStringLiteral("RUI"), false);
        grant(kUser, TGestaoFraccoes::kMenu, QStringLiteral("ACEDE = 1, CRIA = 1, ALTERA = 1, ELIMINA = 1"));
        // The reply given to the questions the engine asks. Deletions go through unless a test
        // sets it to No.
        answer = kv::AnswerYes;
        g = std::make_unique<TGestaoFraccoes>(*dm);
        // Fixes the engine's day, so the dates of new lines can be compared whatever the day the
        // tests run.
        g->hoje = QDate(2024, 3, 15);
        ASSERT_TRUE(g->Abrir()) << shown();
        texts.clear();
    }
    QVariant valor(const QString& sql) { return kvtest::scalar(db(), sql); }
    std::unique_ptr<TGestaoFraccoes> g;
};

} // namespace

TEST_F(GestaoFraccoesTest, TheUnitsOfTheWorksTheBuyersCheckAndTheRights) {
    FibDataSet& u = g->Unidades();
    EXPECT_EQ(u.recordCount(), 2);
    EXPECT_EQ(u.value(QStringLiteral("ID")).toInt(), 20); // opened on the last
    // The new unit takes its works from the engine; the test never sets OBRA_ID.
    u.append();
    EXPECT_EQ(u.value(QStringLiteral("OBRA_ID")).toInt(), 1);
    u.setValue(QStringLiteral("BLOCO"), QStringLiteral("B"));
    u.setValue(QStringLiteral("CLIENTE_ID"), 999);
    // The check runs before the write. The record stays in edit with what was typed, so it can be
    // corrected and posted again, as happens below.
    EXPECT_THROW(u.post(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("O campo \"CLIENTE\" deve apontar para um cliente existente!")});
    EXPECT_TRUE(u.isEditing());
    // A line of a unit not saved yet.
    texts.clear();
    // The unit being typed is not stored yet, so a line would have nothing to belong to.
    EXPECT_THROW(g->Pagamentos().append(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o registo principal primeiro!!")});
    // Emptying the buyer is enough to make the same record valid; the unit is not appended a
    // second time.
    u.setValue(QStringLiteral("CLIENTE_ID"), QVariant());
    u.post();
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_FRACCOES WHERE OBRA_ID = 1")).toInt(), 3);

    // Without the right to create, to change or to delete: refused, nothing changes.
    grant(kUser, TGestaoFraccoes::kMenu, QStringLiteral("ACEDE = 1"));
    texts.clear();
    // The rights are looked up at each attempt: the engine was opened with all of them and is not
    // reopened after the grant. Each refusal shows its own message, hence three in the list.
    EXPECT_THROW(u.append(), Abort);
    EXPECT_THROW(u.edit(), Abort);
    EXPECT_THROW(u.deleteRecord(), Abort);
    EXPECT_EQ(texts, QStringList({"Opção não autorizada!", "Opção não autorizada!", "Opção não autorizada!"}));
}

TEST_F(GestaoFraccoesTest, APaymentLineItsTickAndWhatTheUnitReceived) {
    FibDataSet& u = g->Unidades();
    // Moving to a unit brings its lines with it, and a new line takes the unit's ID and works from
    // there.
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    FibDataSet& p = g->Pagamentos();
    p.append();
    EXPECT_EQ(p.value(QStringLiteral("OBRA_ID")).toInt(), 1);
    EXPECT_EQ(p.value(QStringLiteral("FRACCAO_ID")).toInt(), 10);
    EXPECT_EQ(p.value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(p.value(QStringLiteral("USER_ID")).toInt(), kUser);
    p.setValue(QStringLiteral("VALOR"), 50000);
    // The received date follows the tick at once, before any post: 1 sets it to the engine's day
    // and 0 empties it.
    p.setValue(QStringLiteral("RECEBIDO"), 1);
    EXPECT_EQ(p.value(QStringLiteral("DATA_RECEBIDO")).toDate(), QDate(2024, 3, 15));
    p.setValue(QStringLiteral("RECEBIDO"), 0);
    EXPECT_TRUE(p.value(QStringLiteral("DATA_RECEBIDO")).isNull());
    p.setValue(QStringLiteral("RECEBIDO"), 1);
    p.post();
    // The test neither moves nor refreshes u. Posting the line is what brings the new totals into
    // the unit's row: 200000 - 50000 = 150000.
    EXPECT_DOUBLE_EQ(u.value(QStringLiteral("VALOR_RECEBIDO")).toDouble(), 50000);
    EXPECT_DOUBLE_EQ(u.value(QStringLiteral("VALOR_SALDO")).toDouble(), 150000);

    // Switches the current line. The query below needs no WHERE, as this is the only payment in
    // the table.
    g->AlternarRealce();
    EXPECT_EQ(valor(QStringLiteral("SELECT REALCADO FROM OBRAS_FRACCOES_PAGAMTS")).toInt(), 1);
    g->AlternarRealce();
    EXPECT_EQ(valor(QStringLiteral("SELECT REALCADO FROM OBRAS_FRACCOES_PAGAMTS")).toInt(), 0);

    // Deleting the line asks; the unit follows.
    answer = kv::AnswerNo;
    // Answering No ends in Abort too, so code that follows a deletion does not run as if the row
    // were gone.
    EXPECT_THROW(p.deleteRecord(), Abort);
    EXPECT_EQ(p.recordCount(), 1);
    answer = kv::AnswerYes;
    p.deleteRecord();
    EXPECT_DOUBLE_EQ(u.value(QStringLiteral("VALOR_RECEBIDO")).toDouble(), 0);

    // Deleting the unit asks, and takes its lines.
    p.append();
    p.setValue(QStringLiteral("VALOR"), 10);
    p.post();
    texts.clear();
    u.deleteRecord();
    // Exactly one question: the payment line that goes with the unit is not asked about
    // separately.
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_FRACCOES_PAGAMTS")).toInt(), 0);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_FRACCOES")).toInt(), 1);
}

TEST_F(GestaoFraccoesTest, AUnitsNotesAndAttachmentsAreItsOwnAndFollowIt) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString ficheiro = pasta.filePath(QStringLiteral("planta.pdf"));
    {
        // The braces close the file when f goes out of scope, so its bytes are on disk before the
        // attachment is posted.
        QFile f(ficheiro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content has a zero byte in the middle, so its length is given: 4 + 1 + 6 = 11.
        // Without it the array would end after "%PDF", and a loss of the bytes behind the zero
        // would go unseen.
        f.write(QByteArray("%PDF\0planta", 11));
    }
    // The attachments service takes the user's name when it is reached.
    dm->SetUserName(QStringLiteral("RUI"));
    dm->Anexos();
    // A note of the works itself, of no unit, is not a unit's.
    exec(QStringLiteral("INSERT INTO OBRAS_NOTAS (OBRA_ID, DESCRICAO) VALUES (1, 'Da obra');"));
    FibDataSet& u = g->Unidades();
    FibDataSet& n = g->Notas();
    FibDataSet& a = g->Anexos();
    EXPECT_EQ(n.recordCount(), 0);

    // Neither hangs on a unit being typed.
    u.append();
    // Pointers, because a list in braces cannot hold references. Both data sets must refuse in the
    // same way.
    for (FibDataSet* ds : {&n, &a}) {
        texts.clear();
        EXPECT_THROW(ds->append(), Abort) << ds->objectName().toStdString();
        EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o registo principal primeiro!!")});
    }
    // Drops the unit being typed before moving to a stored one.
    u.cancel();

    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    n.append();
    EXPECT_EQ(n.value(QStringLiteral("OBRA_ID")).toInt(), 1);
    EXPECT_EQ(n.value(QStringLiteral("FRACCAO_ID")).toInt(), 10);
    EXPECT_EQ(n.value(QStringLiteral("USER_ID")).toInt(), kUser);
    EXPECT_EQ(n.value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 15));
    // Checked for presence alone: the expected day is fixed by hoje, but no time is.
    EXPECT_FALSE(n.value(QStringLiteral("HORA")).isNull());
    EXPECT_EQ(n.value(QStringLiteral("EXECUTADO")).toInt(), 0);
    n.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Visita do comprador"));
    n.post();

    texts.clear();
    a.append();
    // Attachments name their works in PARENT_ID, where notes use OBRA_ID.
    EXPECT_EQ(a.value(QStringLiteral("PARENT_ID")).toInt(), 1);
    a.setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Planta"));
    // The field holds a path. Posting reads that file and stores its bytes in DADOS, which the
    // query below compares in full.
    a.setValue(QStringLiteral("FICHEIRO"), ficheiro);
    a.post();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(valor(QStringLiteral("SELECT DADOS FROM OBRAS_ANEXOS WHERE FRACCAO_ID = 10")).toByteArray(),
              QByteArray("%PDF\0planta", 11));
    EXPECT_EQ(valor(QStringLiteral("SELECT CRIADO_POR FROM OBRAS_ANEXOS WHERE FRACCAO_ID = 10")).toString(),
              QStringLiteral("RUI"));

    // The other unit has none; back on the first, its own.
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 20));
    EXPECT_EQ(n.recordCount(), 0);
    EXPECT_EQ(a.recordCount(), 0);
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    // One note although works 1 has two: "Da obra" names no unit and is not shown here.
    ASSERT_EQ(n.recordCount(), 1);
    EXPECT_EQ(n.value(QStringLiteral("DESCRICAO")).toString(), QStringLiteral("Visita do comprador"));
    EXPECT_EQ(a.recordCount(), 1);

    // The same rights as the units.
    grant(kUser, TGestaoFraccoes::kMenu, QStringLiteral("ACEDE = 1"));
    texts.clear();
    EXPECT_THROW(n.edit(), Abort);
    EXPECT_THROW(a.deleteRecord(), Abort);
    EXPECT_EQ(texts, QStringList({"Opção não autorizada!", "Opção não autorizada!"}));
}

TEST_F(GestaoFraccoesTest, ABuyersRequestTakesItsUnitAndFlagsAndFollowsIt) {
    FibDataSet& u = g->Unidades();
    FibDataSet& p = g->Pedidos();
    u.append();
    texts.clear();
    EXPECT_THROW(p.append(), Abort);
    EXPECT_EQ(texts, QStringList{QStringLiteral("Guarde o registo principal primeiro!!")});
    u.cancel();

    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    p.append();
    EXPECT_EQ(p.value(QStringLiteral("OBRA_ID")).toInt(), 1);
    EXPECT_EQ(p.value(QStringLiteral("FRACCAO_ID")).toInt(), 10);
    EXPECT_EQ(p.value(QStringLiteral("USER_ID")).toInt(), kUser);
    EXPECT_EQ(p.value(QStringLiteral("DATA")).toDate(), QDate(2024, 3, 15));
    // The flags start as a stored 0 in a new request.
    for (const char* f : {"ACEITE", "EXECUTADO", "FACTURADO"}) EXPECT_EQ(p.value(QLatin1String(f)).toInt(), 0) << f;
    p.setValue(QStringLiteral("DESIGNACAO"), QStringLiteral("Roupeiro embutido"));
    p.setValue(QStringLiteral("VALOR_VENDA"), 1200.0);
    p.post();
    // The test never typed FRACCAO_ID; the unit came from the defaults of append.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM OBRAS_FRACCOES_PEDIDOS WHERE FRACCAO_ID = 10")).toInt(), 1);

    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 20));
    EXPECT_EQ(p.recordCount(), 0);
    ASSERT_TRUE(u.locate(QStringLiteral("ID"), 10));
    ASSERT_EQ(p.recordCount(), 1);
    // Deleting asks; No keeps it.
    answer = kv::AnswerNo;
    // p is on the request of unit 10 again after the two moves, so No has to keep that one.
    EXPECT_THROW(p.deleteRecord(), Abort);
    EXPECT_EQ(p.recordCount(), 1);
}
