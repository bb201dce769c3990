// The ordered quantities of orders (TEncomendasMovs over PROCESSAR_ENCOMENDA) and the
// order procedures on a company database: applying and reversing, rows without effect,
// the sides, deliveries against the control rows, manual satisfaction, atomicity, other
// users' locks and the postings a company opening completes.
#include "CompanyFixture.h"
#include "SystemFixture.h"
#include "TestSupport.h"

#include "documents/engine/DocPendentes.h"
#include "documents/engine/StockMovs.h"
#include "platform/db/Db.h"
#include "stock/engine/EncomendasMovs.h"
#include "stock/engine/StockEngine.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace kv::db;

namespace {

// Drives the order engine and the order procedures against a real company database and compares
// what is read back as short joined text. The helpers in Encomendas write order headers, lines and
// movements with plain INSERTs and commit each write, so the engine and the later reads see them
// from their own transactions. A usual test writes the header, then its lines, then the control
// rows built from them, then the movements, and at last calls Processar with 1 to apply or -1 to
// reverse. Tables of steps share one database and build on each other, so their order matters;
// tables of cases use a new order number or restore the figures between cases. The last test goes
// through a company opening instead of calling Processar.
const QString kUser = QStringLiteral("RUI");

// Customer and supplier orders, a delivery note leaving stock; article A with stock in
// warehouses 1 and 2, grid article G with reference R (blue, M), a service.
const char* const kFixture =
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (201, 'ECL', 'Encomenda de cliente', 4, 0, 0);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (202, 'EFO', 'Encomenda a fornecedor', 4, 1, 0);\n"
    "INSERT INTO TAB_TIPODOC (ID, CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK) "
    "VALUES (203, 'GR', 'Guia de remessa', 5, 0, -1);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME) VALUES (1, 'A', 'Cimento');\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, TEM_GRELHAS) VALUES (2, 'G', 'Camisola', 1);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, MOVIMENTA_STOCK) VALUES (3, 'SERV', 'Montagem', 0);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A', 'A', 0, 0, 0, 0, 14);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A', 'A', 1, 0, 0, 0, 10);\n"
    "INSERT INTO STOCK_ARMAZENS (ARTIGO_ID, CODIGO, ARMAZEM_ID, IS_NUMSERIE, IS_REFERENCIA, IS_LOTE, STOCK) "
    "VALUES ('A', 'A', 2, 0, 0, 0, 4);\n";

// One order movement as the order's closing writes it (live, not applied).
struct Mov {
    // Selects the type's DESTINO as well when destino is left at -1: ECL gives 0 and EFO gives 1
    // in the fixture.
    QString tipo = QStringLiteral("ECL");
    int numero = 1;
    int linha = 1;
    int armazem = 1;
    QString artigo = QStringLiteral("A");
    // mov() writes the article's code in its place, so an article row has ARTIGO_ID and CODIGO
    // equal, while a reference row keeps G in one and R in the other.
    QString codigo{}; // empty: the article itself
    int isRef = 0;
    QString hor{}, ver{};
    double qtd = 1;
    // Set it to force a side the type does not have: 2 puts an ECL movement in QTD_ENC_OBRA, and 5
    // is the unknown destination the engine refuses.
    int destino = -1; // below 0: the type's side
};

// Adding 0.0 turns a negative zero into a plain one, so a quantity applied and taken back reads
// "0" and not "-0". Twelve significant digits drop binary noise: 37.5 stays "37.5" and 5.0 becomes
// "5".
QString num(double v) {
    return QString::number(v + 0.0, 'g', 12);
}

// A company with the fixture, and what the tests read and write on it.
struct Encomendas {
    // A reference to the fixture's database, not owned here. The fixture has to be built before
    // this struct and outlive it.
    kv::db::Database& db;

    // Parameters are keyed by name without the colon, and one entry serves every place the name
    // appears in the statement. The commit is what lets the engine, which works in a transaction
    // of its own, see the row.
    void exec(const QString& sql, const QVariantMap& params = {}) {
        Transaction tr(db, TransactionOptions::writing());
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db, sql, params);
    }
    // Gives one string per row with the columns joined by '|'. The row order is the query's own,
    // so a caller expecting several rows needs an ORDER BY.
    QStringList rows(const QString& sql, const QVariantMap& params = {}) {
        QStringList out;
        Transaction tr(db, TransactionOptions::reading());
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // Doubles go through num() so that they compare as text. Other values are trimmed,
                // which removes the padding of fixed-width columns, and a NULL becomes an empty
                // field, as in "1|0|||A|A|1|5|5" for a line without HOR and VER.
                r << (v.typeId() == QMetaType::Double ? num(v.toDouble()) : v.toString().trimmed());
            }
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }

    // Estado 1 is a closed order, the state in which it can be applied; 0 is an open one. The
    // header takes its DESTINO from the document type, and the series 'A' and year 2026 are fixed,
    // as in the other helpers.
    void encomenda(const QString& tipo, int numero, int estado = 1, int armazem = 1) {
        exec(QStringLiteral("INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                            "ARMAZEM_ID) VALUES (:T, 'A', 2026, :N, '2026-03-01', :E, (SELECT DESTINO FROM "
                            "TAB_TIPODOC WHERE CODIGO = :T), :W)"),
             {{"T", tipo}, {"N", numero}, {"E", estado}, {"W", armazem}});
    }
    // A stored line (a reference line also stored as its own cell, as the engine does).
    void linha(int numero, int linha, const QString& artigo, double qtd, int armazem = 1,
               const QString& referencia = {}, const QString& hor = {}, const QString& ver = {}) {
        // The presence of a reference decides the shape of the line: CODIGO then holds the
        // reference and REF_ARTIGO still names the article. Without one, both hold the article.
        const bool ref = !referencia.isEmpty();
        exec(QStringLiteral(
                 "INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                 "REF_ARTIGO, IS_REFERENCIA, HOR, VER, QTD, QTD_TOTAL, ARMAZEM_ID) VALUES ('ECL', 'A', "
                 "2026, :N, :L, :C, :A, :R, :H, :V, :Q, :Q, :W)"),
             {{"N", numero},
              {"L", linha},
              {"C", ref ? referencia : artigo},
              {"A", artigo},
              {"R", ref ? 1 : 0},
              {"H", hor},
              {"V", ver},
              {"Q", qtd},
              {"W", armazem}});
        // In the cell the columns swap roles: CODIGO is the article and REFERENCIA the reference.
        // The control rebuild takes its second row for the line from this cell, so a reference
        // line without it would have no control row with IS_REFERENCIA 1.
        if (ref)
            exec(QStringLiteral(
                     "INSERT INTO ENCOMENDAS_GRELHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, ORDEM, CODIGO, "
                     "REFERENCIA, HOR, VER, QTD, QTD_TOTAL, ARMAZEM_ID) VALUES ('ECL', 'A', 2026, :N, "
                     ":L, -1, :A, :C, :H, :V, :Q, :Q, :W)"),
                 {{"N", numero},
                  {"L", linha},
                  {"A", artigo},
                  {"C", referencia},
                  {"H", hor},
                  {"V", ver},
                  {"Q", qtd},
                  {"W", armazem}});
    }
    // The row starts live and unapplied: STK_OK, QTD_APLICADA and ANULADO are all 0. Inserting it
    // changes no ordered quantity until Processar is called.
    qint64 mov(const Mov& m) {
        Transaction tr(db, TransactionOptions::writing());
        Query q(tr,
                QStringLiteral(
                    "INSERT INTO ENCOMENDAS_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DESTINO, LINHA, "
                    "ARMAZEM_ID, ARTIGO_ID, CODIGO, HOR, VER, IS_REFERENCIA, QTD, QTD_TOTAL, STK_OK, "
                    "QTD_APLICADA, ANULADO) VALUES (:T, 'A', 2026, :N, '2026-03-01', COALESCE(:D, (SELECT "
                    "DESTINO FROM TAB_TIPODOC WHERE CODIGO = :T)), :L, :W, :A, :C, :H, :V, :R, :Q, :Q, 0, 0, "
                    "0) RETURNING ID"));
        q.setParam(QStringLiteral("T"), m.tipo);
        q.setParam(QStringLiteral("N"), m.numero);
        // A NULL lets the COALESCE in the statement fall back to the DESTINO of the document type,
        // while 0 has to be passed on as a real side.
        q.setParam(QStringLiteral("D"), m.destino < 0 ? QVariant() : QVariant(m.destino));
        q.setParam(QStringLiteral("L"), m.linha);
        q.setParam(QStringLiteral("W"), m.armazem);
        q.setParam(QStringLiteral("A"), m.artigo);
        q.setParam(QStringLiteral("C"), m.codigo.isEmpty() ? m.artigo : m.codigo);
        q.setParam(QStringLiteral("H"), m.hor);
        q.setParam(QStringLiteral("V"), m.ver);
        q.setParam(QStringLiteral("R"), m.isRef);
        q.setParam(QStringLiteral("Q"), m.qtd);
        q.execute();
        // RETURNING gives its single row with the execution itself, so the ID is read without
        // next() and while the transaction is still open.
        const qint64 id = q.value(0).toLongLong();
        tr.commit();
        return id;
    }
    // The order's result code of a procedure taking (NUMERO, ANO, SERIE, TIPO_DOC, …).
    int proc(const QString& call, const QVariantMap& params) {
        Transaction tr(db, TransactionOptions::writing());
        Query q(tr, call);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        // The first output column is the code. In these tests 1 means done, 0 refused, -1 not
        // found and 2 already marked. The transaction is committed whatever the code, so a test of
        // a refusal also checks that the refused call left nothing behind.
        const int r = q.value(0).toInt();
        tr.commit();
        return r;
    }
    // Builds the control rows from the stored lines, so the lines have to be written first. It
    // serves ECL orders of series 'A'. The ASSERT leaves this helper but not the calling test,
    // which goes on after a failure here.
    void controlo(int numero) {
        ASSERT_EQ(proc(QStringLiteral("EXECUTE PROCEDURE SAVE_ENCOMENDA_EM_CONTROLO 2026, :N, 'ECL', 'A'"),
                       {{"N", numero}}),
                  1);
    }

    // The call's outcome: "" when done, else the reason.
    QString processar(const QString& tipo, int numero, int delta) {
        // A new engine object for each call keeps an earlier error from showing in this result. A
        // false return without an error gives "falso", so it can't pass for success, which is the
        // empty string.
        TEncomendasMovs movs(db);
        if (movs.Processar(kUser, numero, 2026, tipo, QStringLiteral("A"), delta)) return {};
        return movs.LastError() ? userMessage(*movs.LastError()) : QStringLiteral("falso");
    }

    // One ordered quantity of the stock rows A in warehouses 1, 2, 0, G in 1, 0 and R in 1, 0.
    QString encomendado(const QString& coluna = QStringLiteral("QTD_ENC_CLI")) {
        // The seven figures come in a fixed order and warehouse 0 is the total over the
        // warehouses. "5 0 5 2 2 2 2" reads as A with 5 in warehouse 1, none in 2 and 5 in total,
        // then G with 2 and 2, then R with 2 and 2. The SUM under COALESCE makes a missing stock
        // row read 0, which matters because the fixture has no rows for G or R. The column name
        // goes in through arg() since an identifier can't be a bound parameter.
        QStringList out;
        for (const auto& [artigo, codigo, w] :
             {std::tuple{"A", "A", 1}, std::tuple{"A", "A", 2}, std::tuple{"A", "A", 0},
              std::tuple{"G", "G", 1}, std::tuple{"G", "G", 0}, std::tuple{"G", "R", 1},
              std::tuple{"G", "R", 0}})
            out << num(
                value(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM STOCK_ARMAZENS WHERE ARTIGO_ID = :A "
                                     "AND CODIGO = :C AND ARMAZEM_ID = :W")
                          .arg(coluna),
                      {{"A", QString::fromLatin1(artigo)}, {"C", QString::fromLatin1(codigo)}, {"W", w}})
                    .toDouble());
        return out.join(QLatin1Char(' '));
    }
    // Each movement of the order as STK_OK/ANULADO/QTD_APLICADA, in the order written.
    QString movimentos(const QString& tipo, int numero) {
        // "1/0/5" is a row applied with 5 and still live, "0/1/0" one voided by the first
        // reversal. The cast to INTEGER keeps decimals out of the text, so this helper suits whole
        // quantities.
        return rows(QStringLiteral(
                        "SELECT STK_OK || '/' || ANULADO || '/' || CAST(QTD_APLICADA AS INTEGER) FROM "
                        "ENCOMENDAS_MOVIMENTOS WHERE TIPO_DOC = :T AND NUMERO = :N ORDER BY ID"),
                    {{"T", tipo}, {"N", numero}})
            .join(QLatin1Char(' '));
    }
};

// The installation comes before the helpers that use its company.
struct ComInstalacao {
    kvtest::SystemFixture f;
};

// Bases are built in the order they are listed, so the installation exists when Encomendas takes
// its reference to the company. Listing Encomendas before ComInstalacao would call company() on a
// fixture not yet built.
struct EncomendasMovsTest : ::testing::Test, ComInstalacao, Encomendas {
    EncomendasMovsTest() : Encomendas{f.company()} {}
    void SetUp() override { kvtest::SystemFixture::exec(db, QString::fromLatin1(kFixture)); }
};

// The customer order of A 5 in warehouse 1 (line 1) and R 2 of G (line 2): its rows as
// the closing writes them, an article row and a reference row for the reference line.
void escreverMovimentos(Encomendas& e) {
    // The order number is left at its default, so these rows belong to order 1 of type ECL
    // whatever the calling test has created.
    e.mov({.linha = 1, .qtd = 5});
    // The article row carries the 2 for G's own stock rows and the next one carries the same 2 for
    // R's. They are two views of one ordered quantity and are not added together.
    e.mov({.linha = 2, .artigo = QStringLiteral("G"), .qtd = 2});
    e.mov({.linha = 2,
           .artigo = QStringLiteral("G"),
           .codigo = QStringLiteral("R"),
           .isRef = 1,
           .hor = QStringLiteral("AZUL"),
           .ver = QStringLiteral("M"),
           .qtd = 2});
}

} // namespace

// Follows one order through two generations of movements. A reversal does not free the rows for
// another apply: it voids them, with ANULADO 1 the first time and 2 the second, so applying again
// takes effect only after new rows are written.
TEST_F(EncomendasMovsTest, AppliedOnceReversedExactlyAndVoidedByGeneration) {
    encomenda(QStringLiteral("ECL"), 1);
    linha(1, 1, QStringLiteral("A"), 5);
    linha(1, 2, QStringLiteral("G"), 2, 1, QStringLiteral("R"), QStringLiteral("AZUL"), QStringLiteral("M"));
    // Has to follow the lines and comes before the movements, as the control rows are read from
    // ENCOMENDAS_LINHAS and ENCOMENDAS_GRELHAS.
    controlo(1);
    // One control row per article line and one per cell, the cell carrying its reference.
    EXPECT_EQ(rows(QStringLiteral("SELECT LINHA, IS_REFERENCIA, HOR, VER, ARTIGO_ID, CODIGO, ARMAZEM_ID, "
                                  "QTD_ENCOMENDADA, QTD_PENDENTE FROM ENCOMENDAS_CONTROLO ORDER BY LINHA, "
                                  "IS_REFERENCIA")),
              (QStringList{"1|0|||A|A|1|5|5", "2|0|||G|G|1|2|2", "2|1|AZUL|M|G|R|1|2|2"}));
    escreverMovimentos(*this);

    const QString nada = QStringLiteral("0 0 0 0 0 0 0");
    const QString tudo = QStringLiteral("5 0 5 2 2 2 2");
    // Voided rows stay in the table with QTD_APLICADA back at 0. They head the list in the later
    // steps because the rows written anew get higher IDs.
    const QString anuladas = QStringLiteral("0/1/0 0/1/0 0/1/0");
    struct Passo {
        const char* what;
        int delta; // 0: the closing writes the rows again
        QString encomendado, movimentos;
    } passos[] = {
        {"apply", 1, tudo, "1/0/5 1/0/2 1/0/2"},
        {"apply again", 1, tudo, "1/0/5 1/0/2 1/0/2"},
        {"reverse", -1, nada, anuladas},
        {"apply with no live rows", 1, nada, anuladas},
        {"rows written anew", 0, nada, anuladas + " 0/0/0 0/0/0 0/0/0"},
        {"apply the new rows", 1, tudo, anuladas + " 1/0/5 1/0/2 1/0/2"},
        {"reverse again", -1, nada, anuladas + " 0/2/0 0/2/0 0/2/0"},
    };
    // Each step starts from what the one before left, so they can't be reordered or run alone. The
    // repeated apply shows that rows already at STK_OK 1 are passed over: counting them twice
    // would give "10 0 10 4 4 4 4".
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.what);
        if (p.delta == 0)
            escreverMovimentos(*this);
        else
            EXPECT_EQ(processar(QStringLiteral("ECL"), 1, p.delta), QString());
        EXPECT_EQ(encomendado(), p.encomendado);
        EXPECT_EQ(movimentos(QStringLiteral("ECL"), 1), p.movimentos);
        // The ECL type has DESTINO 0, which moves QTD_ENC_CLI. The supplier and works columns have
        // to stay at zero in every step.
        EXPECT_EQ(encomendado(QStringLiteral("QTD_ENC_FOR")), nada);
        EXPECT_EQ(encomendado(QStringLiteral("QTD_ENC_OBRA")), nada);
    }
    // The stock itself never moves, and the applying user is on the rows.
    EXPECT_EQ(encomendado(QStringLiteral("STOCK")), QStringLiteral("10 4 14 0 0 0 0"));
    // R had no stock row in the fixture, so this one came into being during the run. It is still
    // there, with its user, after the last reversal brought the quantities to 0.
    EXPECT_EQ(
        value(QStringLiteral("SELECT OPERADOR FROM STOCK_ARMAZENS WHERE CODIGO = 'R' AND ARMAZEM_ID = 0"))
            .toString(),
        kUser);
}

// Puts different movements on otherwise like orders and looks at the column of the side concerned,
// at the number of live rows left and at the effect of taking the order back.
TEST_F(EncomendasMovsTest, RowsWithoutEffectGoAndEachSideMovesItsOwnQuantity) {
    const QString semDestino =
        QStringLiteral("A encomenda tem um destino desconhecido: não pode ser lançada.");
    // In the first case four movements go in and three are deleted, leaving the 3 of A as the one
    // live row. In the unknown destination case the valid row of 3 is held back together with the
    // bad one, so the figures stay at zero and both rows remain live.
    struct Caso {
        const char* what;
        QString tipo;
        int estado;
        std::vector<Mov> movs;
        QString erro; // empty: applied
        QString coluna;
        QString encomendado; // A in warehouses 1, 2, 0 …
        int vivas;           // live rows left
    } casos[] = {
        {"quantity 0, unknown and non-stock articles are deleted",
         "ECL",
         1,
         {{.qtd = 0}, {.artigo = "XPTO", .qtd = 2}, {.artigo = "SERV", .qtd = 2}, {.qtd = 3}},
         {},
         "QTD_ENC_CLI",
         "3 0 3 0 0 0 0",
         1},
        {"a supplier order", "EFO", 1, {{.tipo = "EFO", .qtd = 4}}, {}, "QTD_ENC_FOR", "4 0 4 0 0 0 0", 1},
        {"a works order",
         "ECL",
         1,
         {{.armazem = 2, .qtd = 6, .destino = 2}},
         {},
         "QTD_ENC_OBRA",
         "0 6 6 0 0 0 0",
         1},
        {"a line in lower case",
         "ECL",
         1,
         {{.artigo = "a", .qtd = 7}},
         {},
         "QTD_ENC_CLI",
         "7 0 7 0 0 0 0",
         1},
        {"an unknown destination applies nothing",
         "ECL",
         1,
         {{.qtd = 3, .destino = 0}, {.linha = 2, .qtd = 2, .destino = 5}},
         semDestino,
         "QTD_ENC_CLI",
         "0 0 0 0 0 0 0",
         2},
        {"an open order is not applied",
         "ECL",
         0,
         {{.qtd = 3}},
         QStringLiteral("O documento não está fechado: não pode ser lançado."),
         "QTD_ENC_CLI",
         "0 0 0 0 0 0 0",
         1},
    };
    // Raised before use, so the six cases are orders 11 to 16.
    int numero = 10;
    for (Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ++numero;
        encomenda(c.tipo, numero, c.estado);
        for (Mov m : c.movs) {
            // The case's type and number replace whatever the movement was given. The other
            // fields, destino among them, are kept.
            m.tipo = c.tipo;
            m.numero = numero;
            mov(m);
        }
        const QString r = processar(c.tipo, numero, 1);
        // A refusal is matched on part of its text, since the message shown to the user may hold
        // more than the reason. A success has to give exactly the empty string.
        if (c.erro.isEmpty())
            EXPECT_EQ(r, QString());
        else
            EXPECT_TRUE(r.contains(c.erro)) << r.toStdString();
        // One column is read per case, the side the movements belong to; for the two refused cases
        // it is the one they would have changed.
        EXPECT_EQ(encomendado(c.coluna), c.encomendado);
        EXPECT_EQ(value(QStringLiteral(
                            "SELECT COUNT(*) FROM ENCOMENDAS_MOVIMENTOS WHERE NUMERO = :N AND ANULADO = 0"),
                        {{"N", numero}})
                      .toInt(),
                  c.vivas);
        // Taken back, every figure is where it was.
        EXPECT_EQ(processar(c.tipo, numero, -1), QString());
        // This also holds for the refused cases, where nothing had been applied and the reversal
        // still succeeds without going below zero. The cases share article A, so the next one
        // relies on this return to zero.
        EXPECT_EQ(encomendado(c.coluna), QStringLiteral("0 0 0 0 0 0 0"));
    }
    // Number 11 does exist, as an ECL order, so the refusal comes from the unknown type and not
    // from a missing order.
    EXPECT_EQ(processar(QStringLiteral("XX"), 11, 1),
              QStringLiteral("O tipo de documento indicado não existe."));
}

// An order of 100 of A and the deliveries copied from its line: the incremental updates
// of the stock posting and the control rebuilt from the movements agree.
TEST_F(EncomendasMovsTest, DeliveriesLeaveOnlyThePendingQuantityOrdered) {
    encomenda(QStringLiteral("ECL"), 1);
    linha(1, 1, QStringLiteral("A"), 100);
    controlo(1);
    mov({.qtd = 100});
    // The deliveries below reduce a quantity that this call puts there, so the test stops if it
    // fails.
    ASSERT_EQ(processar(QStringLiteral("ECL"), 1, 1), QString());

    auto entrega = [this](int numero, double qtd) {
        exec(QStringLiteral(
                 "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                 "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
                 "REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', 2026, :N, "
                 "'2026-03-05', 1, 'A', 'A', :Q, -1, 0, 0, 4, 'ECL', 'A', 2026, 1, 1)"),
             {{"N", numero}, {"Q", qtd}});
    };
    // Kept apart from entrega() so that a delivery can be reversed later with delta -1. Its ASSERT
    // leaves the lambda, not the test.
    auto postar = [this](int numero, int delta) {
        TStockMovs movs(db);
        ASSERT_TRUE(movs.Processar(kUser, numero, 2026, QStringLiteral("GR"), QStringLiteral("A"), delta))
            << (movs.LastError() ? movs.LastError()->message().toStdString() : std::string());
    };
    // Satisfied/pending of the line, QTD_ENC_CLI of A in warehouses 1 and 0, situation, and
    // the order's satisfied quantity and percentages (over 100 when more was delivered).
    auto estado = [this] {
        // After 60 of 100 the text is "60|40|40|40|1|60|60|40": 60 satisfied and 40 pending on the
        // line, 40 still ordered in warehouse 1 and in total, situation 1, then the header's 60,
        // 60% and 40%. The join leaves out year and series, which is enough while the test has a
        // single order.
        return rows(QStringLiteral(
                        "SELECT C.QTD_SATISFEITA, C.QTD_PENDENTE, (SELECT QTD_ENC_CLI FROM STOCK_ARMAZENS "
                        "WHERE CODIGO = 'A' AND ARMAZEM_ID = 1), (SELECT QTD_ENC_CLI FROM STOCK_ARMAZENS "
                        "WHERE CODIGO = 'A' AND ARMAZEM_ID = 0), E.SITUACAO, E.QTD_SATISFEITA, "
                        "E.PER_SATISFEITA, "
                        "E.PER_PENDENTE FROM ENCOMENDAS_CONTROLO C "
                        "JOIN ENCOMENDAS E ON E.NUMERO = C.NUMERO AND E.TIPO_DOC = C.TIPO_DOC"))
            .join(QLatin1Char(' '));
    };
    struct Passo {
        const char* what;
        std::function<void()> run;
        QString estado;
    } passos[] = {
        {"closed and applied", [] {}, "0|100|100|100|0|0|0|100"},
        {"60 delivered",
         [&] {
             entrega(1, 60);
             postar(1, 1);
         },
         "60|40|40|40|1|60|60|40"},
        {"80 more",
         [&] {
             entrega(2, 80);
             postar(2, 1);
         },
         "140|0|0|0|2|140|140|0"},
        {"control rebuilt", [&] { controlo(1); }, "140|0|0|0|2|140|140|0"},
        {"second delivery reversed", [&] { postar(2, -1); }, "60|40|40|40|1|60|60|40"},
        {"control rebuilt again", [&] { controlo(1); }, "60|40|40|40|1|60|60|40"},
    };
    // The steps add up. With 60 and 80 delivered, 140 of 100 are satisfied, and the pending
    // quantity stops at 0 and does not become -40. Reversing the 80 has to bring back 40 and not
    // 80, because only 40 of that delivery was still pending. The rebuild after each of these must
    // leave the same text, which shows that both ways of reckoning agree.
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.what);
        p.run();
        EXPECT_EQ(estado(), p.estado);
    }
    // Reopening is refused while a delivery satisfies the line.
    EXPECT_EQ(proc(QStringLiteral("EXECUTE PROCEDURE ANULAR_ENCOMENDA 'ECL', 1, 2026, 'A', 0"), {}), 0);
    // Reads the procedure's named outputs instead of a result row. An output that is NULL reads as
    // 0 here, so RESULTADO is the field that tells a missing order from one with no quantities.
    auto estadoEncomenda = [this](int numero) {
        Transaction tr(db, TransactionOptions::reading());
        StoredProc sp(tr, QStringLiteral("GET_ESTADO_ENCOMENDA"));
        sp.setParam(QStringLiteral("TIPO"), QStringLiteral("ECL"));
        sp.setParam(QStringLiteral("NUMERO"), numero);
        sp.setParam(QStringLiteral("ANO"), 2026);
        sp.setParam(QStringLiteral("SERIE"), QStringLiteral("A"));
        sp.execute();
        QStringList r;
        for (const char* o :
             {"ESTADO", "SITUACAO", "QTD_TOTAL", "QTD_SATISFEITA", "QTD_PENDENTE", "RESULTADO"})
            r << num(sp.output(QString::fromLatin1(o)).toDouble());
        return r.join(QLatin1Char('|'));
    };
    // ESTADO is still 1, so the refused reopening above left the order closed, with its 60
    // satisfied and 40 pending.
    EXPECT_EQ(estadoEncomenda(1), QStringLiteral("1|1|100|60|40|1"));
    // Order 9 does not exist: RESULTADO is -1 and the other outputs read 0.
    EXPECT_EQ(estadoEncomenda(9), QStringLiteral("0|0|0|0|0|-1"));
}

// Marks first one line and then the whole order as satisfied and follows the ordered quantity as
// it leaves the stock rows. Refused and repeated calls sit between them to show that they change
// nothing.
TEST_F(EncomendasMovsTest, MarkedSatisfiedByHandTheOrderStopsCountingAsOrdered) {
    // An open order without lines, here for the refusal with code 0.
    encomenda(QStringLiteral("ECL"), 30, 0);
    encomenda(QStringLiteral("ECL"), 31);
    linha(31, 1, QStringLiteral("A"), 5);
    // The last two arguments are quantity 3 and warehouse 2. Keeping the lines in different
    // warehouses lets the effect of each be told apart in the figures.
    linha(31, 2, QStringLiteral("A"), 3, 2);
    controlo(31);
    mov({.numero = 31, .linha = 1, .qtd = 5});
    mov({.numero = 31, .linha = 2, .armazem = 2, .qtd = 3});
    ASSERT_EQ(processar(QStringLiteral("ECL"), 31, 1), QString());

    const QString todo =
        QStringLiteral("EXECUTE PROCEDURE SET_ENCOMENDA_SATISFEITA :N, 2026, 'A', 'ECL', 'RUI'");
    // From here on this name hides the helper linha(), so the lines have to be written above.
    const QString linha =
        QStringLiteral("EXECUTE PROCEDURE SET_ENCOMENDA_LINHA_SATISFEITA :N, 2026, 'A', 'ECL', 'ANA', :L");
    // QTD_ENC_CLI of A in warehouses 2, 1 and 0, situation, who marked it.
    auto estado = [this] {
        // The ORDER BY of the inner query sets the order in which LIST joins the figures:
        // warehouse 2, then 1, then the total. The header read is always that of order 31, so the
        // calls on orders 30 and 99 are checked for leaving it alone.
        return rows(QStringLiteral(
                        "SELECT (SELECT LIST(CAST(QTD_ENC_CLI AS INTEGER), ' ') FROM (SELECT QTD_ENC_CLI "
                        "FROM STOCK_ARMAZENS WHERE CODIGO = 'A' ORDER BY ARMAZEM_ID DESC)), SITUACAO, "
                        "SATISFEITO_MANUAL, COALESCE(SATISFEITO_MANUAL_POR, '') FROM ENCOMENDAS "
                        "WHERE NUMERO = 31"))
            .join(QLatin1Char(' '));
    };
    struct Caso {
        const char* what;
        QString call;
        int numero, linha, resultado;
        QString estado;
    } casos[] = {
        {"an open order", todo, 30, 0, 0, "3 5 8|0|0|"},
        {"no such order", todo, 99, 0, -1, "3 5 8|0|0|"},
        {"no such line", linha, 31, 9, -1, "3 5 8|0|0|"},
        // A line marked: the order is partly satisfied.
        {"line 2 alone", linha, 31, 2, 1, "0 5 5|1|0|ANA"},
        {"line 2 again", linha, 31, 2, 2, "0 5 5|1|0|ANA"},
        {"the whole order", todo, 31, 0, 1, "0 0 0|2|1|RUI"},
        {"the whole order again", todo, 31, 0, 2, "0 0 0|2|1|RUI"},
        {"a line of an order marked whole", linha, 31, 1, 2, "0 0 0|2|1|RUI"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        QVariantMap params{{"N", c.numero}};
        // The call for the whole order has no :L, so the line number is bound just for the
        // statements that name it.
        if (c.call.contains(QLatin1String(":L"))) params.insert(QStringLiteral("L"), c.linha);
        EXPECT_EQ(proc(c.call, params), c.resultado);
        EXPECT_EQ(estado(), c.estado);
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT LINHA, SATISFEITO_MANUAL, QTD_PENDENTE FROM ENCOMENDAS_CONTROLO "
                                  "WHERE NUMERO = 31 ORDER BY LINHA")),
              (QStringList{"1|1|0", "2|1|0"}));
    // Taking the order back takes back nothing more than it still counted.
    EXPECT_EQ(processar(QStringLiteral("ECL"), 31, -1), QString());
    // Subtracting the 5 and 3 applied at the closing would give "-3 -5 -8". The mark by hand stays
    // after the reversal too.
    EXPECT_EQ(estado(), QStringLiteral("0 0 0|2|1|RUI"));
}

// A line or an order marked satisfied by hand expects nothing more: its control rows have
// nothing pending, neither quantity nor share, through every later writer (a delivery, the
// control rebuilt, the recalculation), and the header's pending share and situation
// follow. Order 51: line 1 of 5 with 3 delivered, line 2 of 3.
TEST_F(EncomendasMovsTest, MarkedSatisfiedByHandNothingIsPendingNorItsShare) {
    encomenda(QStringLiteral("ECL"), 51);
    linha(51, 1, QStringLiteral("A"), 5);
    linha(51, 2, QStringLiteral("A"), 3);
    controlo(51);
    mov({.numero = 51, .linha = 1, .qtd = 5});
    mov({.numero = 51, .linha = 2, .qtd = 3});
    ASSERT_EQ(processar(QStringLiteral("ECL"), 51, 1), QString());
    const auto entrega = [this](int numero, double qtd) {
        exec(QStringLiteral(
                 "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                 "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
                 "REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', 2026, :N, "
                 "'2026-03-05', 1, 'A', 'A', :Q, -1, 0, 0, 4, 'ECL', 'A', 2026, 51, 1)"),
             {{"N", numero}, {"Q", qtd}});
        TStockMovs movs(db);
        ASSERT_TRUE(movs.Processar(kUser, numero, 2026, QStringLiteral("GR"), QStringLiteral("A"), 1));
    };
    // Posted before the steps begin, so the first of them has nothing to run and just checks the
    // start: 3 of 5 is 60% satisfied and 40% pending.
    entrega(71, 3);
    const QString linhaMarcada =
        QStringLiteral("EXECUTE PROCEDURE SET_ENCOMENDA_LINHA_SATISFEITA 51, 2026, 'A', 'ECL', 'ANA', 2");
    const QString todaMarcada = QStringLiteral("EXECUTE PROCEDURE SET_ENCOMENDA_SATISFEITA 51, 2026, 'A', 'ECL', 'RUI'");
    // Each line as LINHA|QTD_SATISFEITA|QTD_PENDENTE|PER_SATISFEITA|PER_PENDENTE, then the
    // header as QTD_PENDENTE|PER_SATISFEITA|PER_PENDENTE|SITUACAO.
    const auto estado = [this] {
        return (rows(QStringLiteral("SELECT LINHA, QTD_SATISFEITA, QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE "
                                    "FROM ENCOMENDAS_CONTROLO WHERE NUMERO = 51 ORDER BY LINHA")) +
                rows(QStringLiteral("SELECT QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE, SITUACAO FROM ENCOMENDAS "
                                    "WHERE NUMERO = 51")))
            .join(QLatin1Char(' '));
    };
    struct Passo {
        const char* what;
        std::function<void()> run;
        const char* estado;
    } passos[] = {
        {"3 of line 1 delivered", [] {}, "1|3|2|60|40 2|0|3|0|100 5|37.5|62.5|1"},
        {"line 2 marked by hand", [&] { EXPECT_EQ(proc(linhaMarcada, {}), 1); },
         "1|3|2|60|40 2|0|0|0|0 2|37.5|25|1"},
        {"the whole order marked by hand", [&] { EXPECT_EQ(proc(todaMarcada, {}), 1); },
         "1|3|0|60|0 2|0|0|0|0 0|37.5|0|2"},
        {"its control rebuilt", [&] { controlo(51); }, "1|3|0|60|0 2|0|0|0|0 0|37.5|0|2"},
        {"1 more of line 1 delivered", [&] { entrega(72, 1); }, "1|4|0|80|0 2|0|0|0|0 0|50|0|2"},
        {"every order recalculated",
         [&] { proc(QStringLiteral("EXECUTE PROCEDURE STOCK_RECALCULAR_ENCOMENDAS"), {}); },
         "1|4|0|80|0 2|0|0|0|0 0|50|0|2"},
    };
    // Once the order is marked, each later writer has to keep its pending figures at 0. The
    // delivery of 1 more still raises what was satisfied, to 4 of 5 or 80% on the line and 4 of 8
    // or 50% on the header.
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.what);
        p.run();
        EXPECT_EQ(estado(), QString::fromLatin1(p.estado));
    }

    // A line marked with nothing delivered anywhere: partly satisfied, not untouched.
    encomenda(QStringLiteral("ECL"), 52);
    linha(52, 1, QStringLiteral("A"), 5);
    linha(52, 2, QStringLiteral("A"), 3);
    controlo(52);
    mov({.numero = 52, .linha = 1, .qtd = 5});
    mov({.numero = 52, .linha = 2, .qtd = 3});
    ASSERT_EQ(processar(QStringLiteral("ECL"), 52, 1), QString());
    EXPECT_EQ(proc(QStringLiteral("EXECUTE PROCEDURE SET_ENCOMENDA_LINHA_SATISFEITA 52, 2026, 'A', 'ECL', 'ANA', 1"),
                   {}),
              1);
    EXPECT_EQ(rows(QStringLiteral("SELECT QTD_PENDENTE, PER_SATISFEITA, PER_PENDENTE, SITUACAO FROM ENCOMENDAS "
                                  "WHERE NUMERO = 52")),
              QStringList{QStringLiteral("3|0|37.5|1")});
}

// The control rows a closing rebuilds: with nothing delivered they are written whole at
// once, and they must read as the recomputation over the deliveries gives them.
TEST_F(EncomendasMovsTest, ControlRowsRebuiltWithOrWithoutDeliveriesCarryTheSameFigures) {
    // LINHA|IS_REFERENCIA|QTD_SATISFEITA|QTD_PENDENTE|PER_SATISFEITA|PER_PENDENTE
    struct Caso {
        const char* what;
        // Written straight to the header before any control row exists, so the rebuild has to take
        // the mark from there and carry it to every row.
        int manual;
        double entregue; // of A, line 1 (0: no delivery at all)
        QStringList controlo;
    } casos[] = {
        {"nothing delivered", 0, 0, {"1|0|0|5|0|100", "2|0|0|2|0|100", "2|1|0|2|0|100"}},
        {"marked by hand, nothing delivered", 1, 0, {"1|0|0|0|0|0", "2|0|0|0|0|0", "2|1|0|0|0|0"}},
        {"2 of A delivered", 0, 2, {"1|0|2|3|40|60", "2|0|0|2|0|100", "2|1|0|2|0|100"}},
        {"6 of A delivered", 0, 6, {"1|0|6|0|120|0", "2|0|0|2|0|100", "2|1|0|2|0|100"}},
    };
    // Each case gets its own order, 41 to 44, so the deliveries of one don't count for another.
    int numero = 40;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ++numero;
        encomenda(QStringLiteral("ECL"), numero);
        exec(QStringLiteral("UPDATE ENCOMENDAS SET SATISFEITO_MANUAL = :M WHERE NUMERO = :N"),
             {{"M", c.manual}, {"N", numero}});
        linha(numero, 1, QStringLiteral("A"), 5);
        linha(numero, 2, QStringLiteral("G"), 2, 1, QStringLiteral("R"), QStringLiteral("AZUL"),
              QStringLiteral("M"));
        // Posted before controlo() is called, the reverse of the other tests, so the rebuild has
        // to find the delivery among the stock movements. The note has the same number as its
        // order, which is why :N serves both.
        if (c.entregue != 0) {
            // A delivery note copied from line 1, posted.
            exec(QStringLiteral(
                     "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
                     "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, "
                     "REF_DOC_SERIE, REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', 2026, :N, "
                     "'2026-03-05', 1, 'A', 'A', :Q, -1, 0, 0, 4, 'ECL', 'A', 2026, :N, 1)"),
                 {{"N", numero}, {"Q", c.entregue}});
            TStockMovs movs(db);
            ASSERT_TRUE(movs.Processar(kUser, numero, 2026, QStringLiteral("GR"), QStringLiteral("A"), 1));
        }
        controlo(numero);
        EXPECT_EQ(rows(QStringLiteral("SELECT LINHA, IS_REFERENCIA, QTD_SATISFEITA, QTD_PENDENTE, "
                                      "PER_SATISFEITA, PER_PENDENTE FROM ENCOMENDAS_CONTROLO WHERE NUMERO = :N "
                                      "ORDER BY LINHA, IS_REFERENCIA"),
                       {{"N", numero}}),
                  c.controlo);
    }
}

// Which stock rows count as delivered from an order: copied from it (REF_DOCUMENTO 4),
// live and applied, its type, year and number, and its series, a NULL one standing for
// '-'. ECL 61 exists in series '-' and 'A', ECL 62 in 'A'; each case is one movement
// alone, read by the closing and by the recalculation of every order.
TEST_F(EncomendasMovsTest, DeliveriesAreFoundByTheOrdersSeriesWithNullStandingForNone) {
    // Each entry is series and number. Two orders share number 61 and two share series 'A', so a
    // match on one of them alone would show in a second position.
    const QStringList ordens{"-|61", "A|61", "A|62"};
    for (const QString& o : ordens) {
        const QStringList k = o.split(QLatin1Char('|'));
        const QVariantMap p{{"S", k[0]}, {"N", k[1].toInt()}};
        // Inserted directly because encomenda() and linha() have series 'A' built in.
        exec(QStringLiteral("INSERT INTO ENCOMENDAS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, "
                            "ARMAZEM_ID) VALUES ('ECL', :S, 2026, :N, '2026-03-01', 1, 0, 1)"),
             p);
        exec(QStringLiteral("INSERT INTO ENCOMENDAS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, "
                            "REF_ARTIGO, IS_REFERENCIA, QTD, QTD_TOTAL, ARMAZEM_ID) VALUES ('ECL', :S, 2026, "
                            ":N, 1, 'A', 'A', 0, 10, 10, 1)"),
             p);
    }
    // QTD_SATISFEITA of ECL -/61, A/61, A/62.
    const auto satisfeitas = [&] {
        QStringList out;
        for (const QString& o : ordens) {
            const QStringList k = o.split(QLatin1Char('|'));
            out << num(value(QStringLiteral("SELECT QTD_SATISFEITA FROM ENCOMENDAS_CONTROLO WHERE TIPO_DOC = "
                                            "'ECL' AND SERIE = :S AND ANO = 2026 AND NUMERO = :N AND LINHA = 1"),
                             {{"S", k[0]}, {"N", k[1].toInt()}})
                           .toDouble());
        }
        return out.join(QLatin1Char(' '));
    };
    struct Caso {
        const char* what;
        const char* serie; // nullptr: NULL
        int anulado;
        // A QVariant and not an int, so that one case can store NULL, which has to count as not
        // applied.
        QVariant stkOk;
        int refDocumento;
        const char* tipo;
        int numero;
        // Expected figures in the order of ordens: "0 3 0" means that the delivery was credited to
        // A/61 and to neither of the others.
        const char* satisfeitas;
    } casos[] = {
        {"NULL series", nullptr, 0, 1, 4, "ECL", 61, "3 0 0"},
        {"series '-'", "-", 0, 1, 4, "ECL", 61, "3 0 0"},
        {"a real series", "A", 0, 1, 4, "ECL", 61, "0 3 0"},
        {"a series no order has", "B", 0, 1, 4, "ECL", 61, "0 0 0"},
        {"voided, NULL series", nullptr, 1, 1, 4, "ECL", 61, "0 0 0"},
        {"voided in a later generation", "A", 2, 0, 4, "ECL", 61, "0 0 0"},
        {"live, not applied", "A", 0, 0, 4, "ECL", 61, "0 0 0"},
        {"applied state unknown, NULL series", nullptr, 0, QVariant(), 4, "ECL", 61, "0 0 0"},
        {"another order", "A", 0, 1, 4, "ECL", 62, "0 0 3"},
        {"another type, NULL series", nullptr, 0, 1, 4, "EFO", 61, "0 0 0"},
        {"copied from a document that is no order", "A", 0, 1, 3, "ECL", 61, "0 0 0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        // Leaves the movement inserted next as the only one, so any quantity found comes from this
        // case.
        exec(QStringLiteral("DELETE FROM STOCK_MOVIMENTOS"));
        // The row is stored as already posted or voided, without going through the engine, so that
        // states can be set freely. Its QTD_TOTAL is -3 with STK_DELTA -1, and it has to count as
        // 3 delivered.
        exec(QStringLiteral(
                 "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, CODIGO, "
                 "QTD_TOTAL, STK_DELTA, STK_OK, ANULADO, DESTINO, REF_DOCUMENTO, REF_DOC_TIPO_DOC, REF_DOC_SERIE, "
                 "REF_DOC_ANO, REF_DOC_NUMERO, REF_DOC_LINHA) VALUES ('GR', 'A', 2026, 1, '2026-03-05', 1, 'A', "
                 "'A', -3, -1, :OK, :ANULADO, 0, :R, :T, :S, 2026, :N, 1)"),
             {{"OK", c.stkOk},
              {"ANULADO", c.anulado},
              {"R", c.refDocumento},
              {"T", QString::fromLatin1(c.tipo)},
              {"S", c.serie ? QVariant(QString::fromLatin1(c.serie)) : QVariant()},
              {"N", c.numero}});
        // All three orders are rebuilt in every case, not just the one the movement names, so a
        // delivery credited to the wrong order shows up.
        for (const QString& o : ordens) {
            const QStringList k = o.split(QLatin1Char('|'));
            ASSERT_EQ(proc(QStringLiteral("EXECUTE PROCEDURE SAVE_ENCOMENDA_EM_CONTROLO 2026, :N, 'ECL', :S"),
                           {{"S", k[0]}, {"N", k[1].toInt()}}),
                      1);
        }
        EXPECT_EQ(satisfeitas(), QString::fromLatin1(c.satisfeitas)) << "closing";
        // Spoils the figures the closing has just written. Without this a recalculation that did
        // nothing would still pass, as the right values would already be there.
        exec(QStringLiteral("UPDATE ENCOMENDAS_CONTROLO SET QTD_SATISFEITA = 7"));
        exec(QStringLiteral("EXECUTE PROCEDURE STOCK_RECALCULAR_ENCOMENDAS"));
        EXPECT_EQ(satisfeitas(), QString::fromLatin1(c.satisfeitas)) << "recalculation";
    }
}

// A failure at the third row, in its own unit of work and in the caller's transaction;
// another user's lock on a stock row; a caller that rolls back.
TEST_F(EncomendasMovsTest, AnOrderIsAppliedWholeOrNotAtAll) {
    // The order has a header and movements but no lines or control rows, which is enough for
    // applying and reversing the ordered quantities.
    encomenda(QStringLiteral("ECL"), 1);
    escreverMovimentos(*this);
    // The highest ID belongs to the reference row, the last that escreverMovimentos() writes.
    const qint64 terceira = value(QStringLiteral("SELECT MAX(ID) FROM ENCOMENDAS_MOVIMENTOS")).toLongLong();
    // Run as a script because of the COMMIT and SET TERM directives; the exception is committed
    // before the trigger that names it. The trigger fires when the third row is about to become
    // STK_OK 1, so it stops the engine in the middle of its work and not at the start.
    kvtest::SystemFixture::exec(
        db, QStringLiteral("CREATE EXCEPTION E_TESTE 'falha de teste';\n"
                           "COMMIT;\n"
                           "SET TERM ^ ;\n"
                           "CREATE TRIGGER TESTE_FALHA FOR ENCOMENDAS_MOVIMENTOS BEFORE UPDATE AS\n"
                           "BEGIN IF (NEW.ID = %1 AND NEW.STK_OK = 1) THEN EXCEPTION E_TESTE; END^\n"
                           "SET TERM ; ^\n")
                .arg(terceira));
    const QString nada = QStringLiteral("0 0 0 0 0 0 0");
    auto pendente = [this] {
        // The view lists documents still waiting to be posted, so an order that failed has to
        // appear there and one that was applied has to be gone.
        return rows(QStringLiteral("SELECT TIPO_DOC, NUMERO, LANCAMENTO FROM V_DOCUMENTOS_POR_LANCAR"));
    };
    {
        TEncomendasMovs movs(db);
        EXPECT_FALSE(movs.Processar(kUser, 1, 2026, QStringLiteral("ECL"), QStringLiteral("A"), 1));
        ASSERT_TRUE(movs.LastError().has_value());
        EXPECT_EQ(movs.LastError()->exceptionName(), QStringLiteral("E_TESTE"));
        EXPECT_EQ(encomendado(), nada);
        // All three rows are back to live and unapplied, including those before the failing one,
        // so the same order can be tried again.
        EXPECT_EQ(movimentos(QStringLiteral("ECL"), 1), QStringLiteral("0/0/0 0/0/0 0/0/0"));
        EXPECT_EQ(pendente(), QStringList{"ECL|1|ENCOMENDA"});
    }
    {
        // In the caller's transaction the call leaves nothing and the caller's own work stays.
        Transaction tr(db, TransactionOptions::writing());
        // Started by hand because the caller's own UPDATE has to be in the transaction before the
        // engine joins it.
        tr.start();
        Query(tr, QStringLiteral("UPDATE TAB_TIPODOC SET DESIGNACAO = 'do chamador' WHERE CODIGO = 'ECL'"))
            .execute();
        // With tr passed in, the engine works inside the caller's transaction, and ending it is
        // left to the caller.
        TEncomendasMovs movs(db, tr);
        EXPECT_FALSE(movs.Processar(kUser, 1, 2026, QStringLiteral("ECL"), QStringLiteral("A"), 1));
        ASSERT_TRUE(movs.LastError().has_value());
        // Commits after the failed call on purpose: had the engine left part of its work in the
        // transaction, this would make it permanent and the figures read below would not be zero.
        tr.commit();
        EXPECT_EQ(value(QStringLiteral("SELECT DESIGNACAO FROM TAB_TIPODOC WHERE CODIGO = 'ECL'")).toString(),
                  QStringLiteral("do chamador"));
        EXPECT_EQ(encomendado(), nada);
    }
    // The blocks below need the third row to go through, so this has to stay after the two that
    // expect the failure.
    exec(QStringLiteral("ALTER TRIGGER TESTE_FALHA INACTIVE"));
    {
        // Applied in the caller's transaction, then the caller rolls back: nothing stays.
        Transaction tr(db, TransactionOptions::writing());
        TEncomendasMovs movs(db, tr);
        EXPECT_TRUE(movs.Processar(kUser, 1, 2026, QStringLiteral("ECL"), QStringLiteral("A"), 1));
        // Processar has returned true but has not committed, so the rollback takes back the
        // quantities and the marks on the movements together.
        tr.rollback();
        EXPECT_EQ(encomendado(), nada);
        EXPECT_EQ(movimentos(QStringLiteral("ECL"), 1), QStringLiteral("0/0/0 0/0/0 0/0/0"));
    }
    {
        // Another user holds A's total row: the call gives up within the lock time-out.
        const int antes = defaultLockTimeout();
        setDefaultLockTimeout(1);
        // A second connection to the same company file plays the other user. Its UPDATE is left
        // uncommitted, and that is what holds the row.
        Database outro;
        outro.attach(kvtest::localParams(f.companyFile()));
        Transaction bloqueio(outro, TransactionOptions::writing());
        bloqueio.start();
        Query(bloqueio, QStringLiteral("UPDATE STOCK_ARMAZENS SET OPERADOR = 'ANA' WHERE CODIGO = 'A' AND "
                                       "ARMAZEM_ID = 0"))
            .execute();
        TEncomendasMovs movs(db);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(movs.Processar(kUser, 1, 2026, QStringLiteral("ECL"), QStringLiteral("A"), 1));
        // Milliseconds, with ample room above the shortened time-out. The limit tells giving up
        // from waiting for as long as the lock is held.
        EXPECT_LT(t.elapsed(), 8000);
        ASSERT_TRUE(movs.LastError().has_value());
        // A lock conflict has to be told apart from a lasting error, because here the same call
        // works once the other user lets go.
        EXPECT_TRUE(isRetryable(*movs.LastError())) << movs.LastError()->message().toStdString();
        EXPECT_EQ(encomendado(), nada);
        // Ends the lock before the connection is closed and before the retry below.
        bloqueio.rollback();
        outro.detach();
        setDefaultLockTimeout(antes);
        // The same engine object is used again after its failure, and the order is applied whole
        // as if the first attempt had not been made.
        EXPECT_TRUE(movs.Processar(kUser, 1, 2026, QStringLiteral("ECL"), QStringLiteral("A"), 1));
        EXPECT_EQ(encomendado(), QStringLiteral("5 0 5 2 2 2 2"));
        EXPECT_EQ(pendente(), QStringList());
    }
}

namespace {

// CompanyFixture comes first among the bases so that its sys exists when Encomendas takes the
// company's database from it.
struct AberturaEncomendasTest : kvtest::CompanyFixture, Encomendas {
    AberturaEncomendasTest() : Encomendas{sys.company()} {}
};

// Global because Qt takes the message handler as a plain function, which can't capture a test's
// own list.
QStringList g_registo;
// Keeps the text whatever its type and passes nothing on, so messages don't reach the usual output
// while it is installed.
void Registar(QtMsgType, const QMessageLogContext&, const QString& msg) {
    g_registo << msg;
}

} // namespace

// An order saved closed whose ordered quantities never got applied: the next opening of
// the company applies them once and logs it; the opening after that changes nothing.
TEST_F(AberturaEncomendasTest, OpeningTheCompanyAppliesAnOrderLeftUnapplied) {
    ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromLatin1(kFixture)));
    // Done before the openings under test and after the first one, which just loads the fixture.
    RegisterStockEngine();
    encomenda(QStringLiteral("ECL"), 1);
    // No call to Processar follows, so the order is left closed with three live rows not applied,
    // the state the opening has to find and finish.
    escreverMovimentos(*this);
    // Added after the first opening, so the step runs for the first time inside the loop. The
    // returned number is the handle for removing it.
    const int passo = TMyDM::AddCompanyOpeningStep(LancarPendentesDaEmpresa);
    // The first pass has work to do and the second has none. Both expect the same quantities, as
    // applying twice would give "10 0 10 4 4 4 4".
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        texts.clear();
        g_registo.clear();
        const QtMessageHandler antes = qInstallMessageHandler(Registar);
        const bool aberta = dm->InitEmpresa(kvtest::SystemFixture::companyName());
        // Put back before the result is asserted, so a failed opening doesn't leave the collecting
        // handler installed.
        qInstallMessageHandler(antes);
        ASSERT_TRUE(aberta) << shown();
        EXPECT_EQ(encomendado(), QStringLiteral("5 0 5 2 2 2 2"));
        EXPECT_EQ(texts, QStringList()) << shown();
        // The opening may log other things, so just the lines about ordered quantities are
        // compared: exactly one in the first pass and none in the second.
        const QStringList feitos = g_registo.filter(QStringLiteral("quantidades encomendadas"));
        if (vez == 0)
            EXPECT_EQ(feitos,
                      QStringList{"Lançamento em quantidades encomendadas do documento ECL A/1 de 2026, que "
                                  "ficara por fazer: feito."});
        else
            EXPECT_EQ(feitos, QStringList());
    }
    // The step is registered on the class and not on this test's dm, so it would otherwise run in
    // the company openings of later tests.
    TMyDM::RemoveCompanyOpeningStep(passo);
}
