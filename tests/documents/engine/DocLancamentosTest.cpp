// The due date of a document and the postings of a stored, closed document into the
// current account, the works and the stock; reopening and voiding. Documents are
// stored directly, as the save leaves them, on a fixture company.
#include "CompanyFixture.h"
#include "TestSupport.h"
#include "core/common/engine/FibDataSets.h"

#include "core/session/engine/MainModule.h"
#include "documents/engine/DocClass.h"
#include "documents/engine/DocPendentes.h"
#include "documents/engine/StockMovs.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/Db.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::db;

namespace {

// Checks due dates, postings and their reversal by writing documents straight into the database,
// running a TDocumento on them and reading the resulting tables back with separate queries. SetUp
// opens the fixture company and gives the editor its type and master data sets; a test then calls
// store() to write a document, open() to load it into the master, and a posting method. The SQL
// helpers work in transactions of their own, so they see what a posting has committed and not what
// it still holds open. Messages for the user collect in the inherited texts, which the tests read
// to tell a silent success from a reported failure.
const QDate kData(2026, 3, 10);

// FT customer invoice (debit, certified, works revenue), NC customer credit note, VD
// cash sale (debit and credit), VFT supplier invoice (credit, works cost), VNC supplier
// credit note (debit, works cost credit), GT a type without current account. Terms:
// 101 after 30 days, 102 three instalments 30 days apart, the first after 10 days.
const char* kLancamentosCompany =
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, TIPOVALOR, "
    "DOC_LANCA_OBRAS, DOC_ADV) VALUES ('FT', 'Factura', 0, 0, -1, 0, 1, 2, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC) "
    "VALUES ('NC', 'Nota de crédito', 0, 0, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC) "
    "VALUES ('VD', 'Venda a dinheiro', 0, 0, -1, 2, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, TIPOVALOR, "
    "DOC_LANCA_OBRAS, DOC_ADV) VALUES ('VFT', 'Factura de fornecedor', 0, 1, 1, 1, 1, 0, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC, AUTO_CC, TIPOVALOR, "
    "DOC_LANCA_OBRAS) VALUES ('VNC', 'Crédito de fornecedor', 0, 1, -1, 0, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, TIPO_STK, TIPO_CC) "
    "VALUES ('GT', 'Guia', 5, 0, 0, -1);\n"
    "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, CONDICAO, DIAS) VALUES (101, '30 dias', 0, 30);\n"
    "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, CONDICAO, PRESTACOES_VENCIMENTO, "
    "PRESTACOES_NUMERO, PRESTACOES_DIAS) VALUES (102, '3 prestações', 4, 10, 3, 30);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, TIPO_ARTIGO) VALUES (1, 'A1', 'Cimento', 0);\n"
    "INSERT INTO ARTIGOS (ID, CODIGO, NOME, TIPO_ARTIGO) VALUES (2, 'M1', 'Mão de obra', 1);\n"
    "INSERT INTO OBRAS (ID, NOME) VALUES (7, 'Moradia');\n";

// Values for store(), by default a closed FT of 123 with 23 VAT, so 100 net, for entity 5. Tests
// name just the members they change, and C++ requires designated initialisers in declaration
// order, so moving a member here can break those calls. A member left as an empty QVariant is
// stored as NULL.
struct Doc {
    QString tipo = QStringLiteral("FT");
    int numero = 1;
    // 0 is open, 1 closed and 2 voided, as the reopen and void cases below show.
    int estado = 1;
    double total = 123;
    double iva = 23;
    QVariant entidade = 5;
    QVariant obra{};
    QVariant cond{};
    QVariant vencimento{};
    QString numeroOrigem{};
    QVariant dataOrigem{};
};

// Owns the editor and keeps plain pointers to the two data sets it works on; a test that swaps the
// master through SetTblDocMaster changes the editor's set, not this member.
struct DocLancamentosTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    FibDataSet* tipos = nullptr;
    FibDataSet* master = nullptr;

    void SetUp() override {
        // openCompany must succeed before the lines below use dm and the connection; the macro
        // leaves SetUp on a fatal failure instead of going on.
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kLancamentosCompany)));
        tipos = select(QStringLiteral("SELECT * FROM TAB_TIPODOC ORDER BY CODIGO"));
        // Series A and year 2026 are fixed in the query, and store() writes the same two values,
        // so type and number are enough to find a document.
        master =
            newMaster("SELECT * FROM DOCUMENTOS WHERE TIPO_DOC = :TIPO_DOC AND SERIE = 'A' AND ANO = 2026 "
                      "AND NUMERO = :NUMERO");
        doc = std::make_unique<TDocumento>(*dm);
        doc->SetTblTipoDoc(tipos);
        doc->SetTblDocMaster(master);
    }

    // The editor was built on dm and given both data sets, so it goes while they still exist.
    // Where a test has already reset it, this does nothing.
    void TearDown() override { doc.reset(); }

    FibDataSet* newMaster(const char* sql) {
        return updatable(QString::fromUtf8(sql), QStringLiteral("DOCUMENTOS"));
    }

    // Runs one statement in its own writing transaction and commits it, so the editor's
    // transactions can see the change. It hides the inherited exec of the same name, which is why
    // scripts are run through the qualified SystemFixture::exec.
    void exec(const QString& sql, const QVariantMap& params = {}) {
        Transaction tr(db(), TransactionOptions::writing());
        Query q(tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it) q.setParam(it.key(), it.value());
        q.execute();
        tr.commit();
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) {
        return kvtest::scalar(db(), sql, params);
    }
    int count(const QString& sql, const QVariantMap& params = {}) { return value(sql, params).toInt(); }
    // Returns the first row's columns in SELECT order, or an empty list if there is no row.
    // Callers therefore check the size before they index it.
    QVariantList row(const QString& sql) {
        Transaction tr(db(), TransactionOptions::reading());
        Query q(tr, sql);
        q.execute();
        QVariantList out;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i) out << q.value(i);
        return out;
    }

    // Stores a document with two article lines (A1 with VAT 23, M1) as a closing save
    // leaves it; a closed one with its closing date and a signature.
    void store(const Doc& d) {
        // The net amount is derived, so total and VAT must be given to match: 123 - 23 = 100 by
        // default.
        const double liquido = d.total - d.iva;
        // The header goes in with ESTADO 0 whatever d.estado says; the update at the end moves it
        // on once both lines exist. DESTINO is copied from the type, and a type code missing from
        // TAB_TIPODOC would insert no header at all. The exchange rate is 1, so the base amounts
        // equal the currency amounts.
        exec(QStringLiteral(
                 "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, DATA_ORIGEM, DATA_VENCIMENTO, "
                 "ESTADO, DESTINO, ENTIDADE_ID, OBRA_ID, COND_PAG_ID, MOEDA_ID, CAMBIO, NUMERO_ORIGEM, "
                 "T_ILIQUIDO, T_DESCONTO, T_DESCONTO_FINAL, T_LIQUIDO, T_IVA, T_RETENCAO, TOTAL, "
                 "T_ILIQUIDO_BASE, T_DESCONTO_BASE, T_DESCONTO_FINAL_BASE, T_LIQUIDO_BASE, T_IVA_BASE, "
                 "T_RETENCAO_BASE, TOTAL_BASE) "
                 "SELECT :TIPO, 'A', 2026, :NUMERO, :DATA, :DATA_ORIGEM, :VENC, 0, DESTINO, :ENT, "
                 ":OBRA, "
                 ":COND, 'EUR', 1, :NORIGEM, :LIQ, 0, 0, :LIQ, :IVA, 0, :TOTAL, :LIQ, 0, 0, :LIQ, :IVA, 0, "
                 ":TOTAL FROM TAB_TIPODOC WHERE CODIGO = :TIPO"),
             {{QStringLiteral("TIPO"), d.tipo},
              {QStringLiteral("NUMERO"), d.numero},
              {QStringLiteral("DATA"), kData},
              {QStringLiteral("DATA_ORIGEM"), d.dataOrigem},
              {QStringLiteral("VENC"), d.vencimento},
              {QStringLiteral("ENT"), d.entidade},
              {QStringLiteral("OBRA"), d.obra},
              {QStringLiteral("COND"), d.cond},
              {QStringLiteral("NORIGEM"), d.numeroOrigem.isEmpty() ? QVariant() : QVariant(d.numeroOrigem)},
              {QStringLiteral("LIQ"), liquido},
              {QStringLiteral("IVA"), d.iva},
              {QStringLiteral("TOTAL"), d.total}});
        // One statement serves both lines. With a quantity of 1, V is at once price, total and
        // base total, and the code doubles as the article reference.
        const QString linha = QStringLiteral(
            "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, CODIGO, REF_ARTIGO, "
            "DESCRICAO, "
            "QTD, QTD_TOTAL, PRECO, TOTAL, TOTAL_BASE, IVA_TAXA, VALOR_IVA, VALOR_IVA_BASE, ARMAZEM_ID) "
            "VALUES (:TIPO, 'A', 2026, :NUMERO, :LINHA, :CODIGO, :CODIGO, 'x', 1, 1, :V, :V, :V, :TAXA, "
            ":IVA, "
            ":IVA, 1)");
        // The first line takes the net less 10 and the whole VAT: 90 and 23 by default. With the
        // 10 of the second line, the lines add up to the header's 123.
        exec(linha, {{QStringLiteral("TIPO"), d.tipo},
                     {QStringLiteral("NUMERO"), d.numero},
                     {QStringLiteral("LINHA"), 1},
                     {QStringLiteral("CODIGO"), QStringLiteral("A1")},
                     {QStringLiteral("V"), liquido - 10},
                     {QStringLiteral("TAXA"), 23},
                     {QStringLiteral("IVA"), d.iva}});
        // The rate is 23 but the VAT amount is 0, so a posting that recomputed VAT from the rate
        // would differ from one that takes the stored amount.
        exec(linha, {{QStringLiteral("TIPO"), d.tipo},
                     {QStringLiteral("NUMERO"), d.numero},
                     {QStringLiteral("LINHA"), 2},
                     {QStringLiteral("CODIGO"), QStringLiteral("M1")},
                     {QStringLiteral("V"), 10},
                     {QStringLiteral("TAXA"), 23},
                     {QStringLiteral("IVA"), 0}});
        // An open document keeps DATA_FECHO and the signature NULL. Type and number suffice as the
        // key because store() writes a single series and year.
        if (d.estado != 0)
            exec(
                QStringLiteral(
                    "UPDATE DOCUMENTOS SET ESTADO = :ESTADO, DATA_FECHO = CURRENT_TIMESTAMP, "
                    "HASH_TEXT = 'ASSINATURA', HASH_VERSION = 1 WHERE TIPO_DOC = :TIPO AND NUMERO = :NUMERO"),
                {{QStringLiteral("ESTADO"), d.estado},
                 {QStringLiteral("TIPO"), d.tipo},
                 {QStringLiteral("NUMERO"), d.numero}});
    }

    // The editor on the stored document.
    void open(const QString& tipo, int numero) {
        // The set is closed first so that the new parameters take effect when it opens again. From
        // then on the editor works on the row as read here; a later change by exec() does not
        // reach it until the next open().
        master->close();
        master->setParam(QStringLiteral("TIPO_DOC"), tipo);
        master->setParam(QStringLiteral("NUMERO"), numero);
        master->open();
        // A fatal assertion in a helper leaves just the helper, so the test itself goes on after a
        // failure here.
        ASSERT_FALSE(master->isEmpty());
        doc->SetTipoDoc(tipo);
    }

    // Binds the names T and N, which the queries using this map must use for type and number.
    QVariantMap key(const QString& tipo, int numero) {
        return {{QStringLiteral("T"), tipo}, {QStringLiteral("N"), numero}};
    }
    // Counts the current-account rows that point back to the document by its ID with REF_TIPO 10.
    // The table name is put in as text because SQL cannot bind it as a parameter. A document that
    // does not exist also counts 0.
    int ccRows(const QString& tabela, const QString& tipo, int numero) {
        return count(QStringLiteral("SELECT COUNT(*) FROM %1 C JOIN DOCUMENTOS D ON C.REF_TIPO = 10 AND "
                                    "C.REF_ID = D.ID WHERE D.TIPO_DOC = :T AND D.NUMERO = :N")
                         .arg(tabela),
                     key(tipo, numero));
    }
    // Counts the works movements linked through REF2TIPO and REF2ID; their detail rows are not
    // included.
    int obraRows(const QString& tipo, int numero) {
        return count(
            QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS M JOIN DOCUMENTOS D ON M.REF2TIPO = 10 "
                           "AND M.REF2ID = D.ID WHERE D.TIPO_DOC = :T AND D.NUMERO = :N"),
            key(tipo, numero));
    }
    // Sum of TOTAL and of SALDO of an entity's rows must agree.
    void expectBalanced(const QString& tabela, int entidade) {
        // An entity without rows gives 0 on both sides and passes, so callers check separately
        // that rows were posted.
        const QVariantMap p{{QStringLiteral("E"), entidade}};
        const double total =
            value(QStringLiteral("SELECT COALESCE(SUM(TOTAL), 0) FROM %1 WHERE ENTIDADE_ID = :E").arg(tabela),
                  p)
                .toDouble();
        const double saldo =
            value(QStringLiteral("SELECT COALESCE(SUM(SALDO), 0) FROM %1 WHERE ENTIDADE_ID = :E").arg(tabela),
                  p)
                .toDouble();
        EXPECT_NEAR(total, saldo, 1e-9) << tabela.toStdString();
    }
};

} // namespace

// Appends an unsaved row for each case, runs UpdateVencimento on it and compares the due date, the
// condition and the origin date it leaves. Customer types count from the document's date and
// supplier types from the origin date. An empty origin date is filled with the document's date,
// and a type without terms loses its condition and falls due on its own date.
TEST_F(DocLancamentosTest, DueDateFollowsTheTypeTheTermsAndTheOriginDate) {
    // Lacks DATA_ORIGEM, to show that the due date then falls back to DATA. The ID of -1 matches
    // no document, so it opens empty.
    FibDataSet* semOrigem = newMaster("SELECT ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, DATA_VENCIMENTO, "
                                      "COND_PAG_ID FROM DOCUMENTOS WHERE ID = -1");
    struct Case {
        const char* nome;
        const char* tipo;
        FibDataSet* m;
        bool editar;
        QVariant origem;
        QVariant cond;
        QVariant vencimento; // expected
        QVariant condDepois;
        QVariant origemDepois;
    };
    // 28 February 2026. Thirty days on is 30 March for the supplier case, against 9 April when
    // counting from kData, so the two starting points cannot be confused.
    const QDate antes = kData.addDays(-10);
    const Case cases[] = {
        {"browse: nothing", "FT", master, false, QVariant(), 101, QVariant(), 101, QVariant()},
        {"customer from its date", "FT", master, true, QVariant(), 101, kData.addDays(30), 101, kData},
        {"customer ignores the origin", "FT", master, true, antes, 101, kData.addDays(30), 101, antes},
        {"supplier from the origin", "VFT", master, true, antes, 101, antes.addDays(30), 101, antes},
        {"no origin field", "VFT", semOrigem, true, QVariant(), 101, kData.addDays(30), 101, QVariant()},
        {"type without terms", "NC", master, true, QVariant(), 101, kData, QVariant(), kData},
        {"terms type, no condition", "FT", master, true, QVariant(), QVariant(), kData, QVariant(), kData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        // The editor is pointed at the set of the case, since one case uses the set without the
        // origin field.
        doc->SetTblDocMaster(c.m);
        c.m->close();
        if (c.m == master) {
            // No document has this type and number, so the master opens empty and the appended row
            // is the sole one in it.
            master->setParam(QStringLiteral("TIPO_DOC"), QStringLiteral("X"));
            master->setParam(QStringLiteral("NUMERO"), 0);
        }
        c.m->open();
        doc->SetTipoDoc(QString::fromLatin1(c.tipo));
        c.m->append();
        c.m->setValue("DATA", kData);
        c.m->setValue("COND_PAG_ID", c.cond);
        if (c.m->findField(QStringLiteral("DATA_ORIGEM"))) c.m->setValue("DATA_ORIGEM", c.origem);
        // Cancelling first leaves the set empty and out of edit mode. UpdateVencimento must then
        // neither fail nor start a row of its own.
        if (!c.editar) {
            c.m->cancel();
            doc->UpdateVencimento();
            EXPECT_TRUE(c.m->isEmpty());
            continue;
        }
        doc->UpdateVencimento();
        EXPECT_EQ(c.m->value("DATA_VENCIMENTO").toDate(), c.vencimento.toDate());
        const QVariant cond = c.m->value("COND_PAG_ID");
        // The field's value is turned into a plain int or an untyped null, because a QVariant
        // comparison also looks at the type and a typed null could differ from QVariant().
        EXPECT_EQ(cond.isNull() ? QVariant() : QVariant(cond.toInt()), c.condDepois);
        if (c.m->findField(QStringLiteral("DATA_ORIGEM"))) {
            EXPECT_EQ(c.m->value("DATA_ORIGEM").toDate(), c.origemDepois.toDate());
        }
        // Drops the row unsaved, so no case leaves a document in the table for the next one.
        c.m->cancel();
    }
}

// Posts a closed invoice twice and an open one once. All three calls report success, but there is
// one row for the first document and none for the second.
TEST_F(DocLancamentosTest, ClosedInvoicePostsItsCurrentAccountRowOnceAndAnOpenOneNothing) {
    store({.numero = 1, .vencimento = kData.addDays(30)});
    store({.numero = 2, .estado = 0});
    open(QStringLiteral("FT"), 1);
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    // The repeat must succeed without adding a row, as a caller may post again without knowing
    // whether the first call went through.
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 1), 1);
    EXPECT_EQ(
        value(QStringLiteral("SELECT CC_OK FROM DOCUMENTOS WHERE TIPO_DOC = 'FT' AND NUMERO = 1")).toInt(),
        1);
    // Reads the table without a WHERE, which works because this is its sole row. Joining the
    // columns checks them together: a NULL in one would make the whole text NULL and fail. The due
    // date is 10 March plus 30 days, and the description is built from the type's name, series and
    // number.
    EXPECT_EQ(
        value(QStringLiteral("SELECT TOTAL || '|' || SALDO || '|' || DOCUMENTO || '|' || PRESTACAO || '|' || "
                             "DATA_VENCIMENTO || '|' || DESIGNACAO FROM CONTAS_CORRENTES_CLI"))
            .toString(),
        QStringLiteral("123.0000000000000|123.0000000000000|1|1|2026-04-09|Factura A/1"));

    open(QStringLiteral("FT"), 2);
    // An open document is not an error: the posting answers true and writes nothing.
    EXPECT_TRUE(doc->LancarEmContaCorrente());
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 2), 0);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

// Posts one document of each kind and checks table, sign, balance, document number and date.
// TIPO_CC 0 gives a positive row, 1 a negative one, 2 a row with no balance left and -1 no row;
// DESTINO 0 or 1 selects the customer or the supplier table.
TEST_F(DocLancamentosTest, SidesAndSignsOfTheCurrentAccountKeepTotalEqualToBalance) {
    struct Case {
        const char* tipo;
        const char* tabela;
        double total; // stored
        double saldo; // stored
        const char* numeroDoc;
    };
    const Case cases[] = {
        {"FT", "CONTAS_CORRENTES_CLI", 123, 123, "1"},
        {"NC", "CONTAS_CORRENTES_CLI", -123, -123, "1"},
        {"VD", "CONTAS_CORRENTES_CLI", 123, 0, "1"},
        {"VFT", "CONTAS_CORRENTES_FOR", -123, -123, "F-77"},
        {"VNC", "CONTAS_CORRENTES_FOR", 123, 123, "F-77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipo);
        const QString tipo = QString::fromLatin1(c.tipo);
        // The same origin data goes into each case. Supplier rows must carry the number trimmed
        // and in capitals, F-77, while customer rows ignore it and use the document's own number.
        // The documents can share number 1 because their types differ.
        store({.tipo = tipo,
               .numero = 1,
               .numeroOrigem = QStringLiteral(" f-77 "),
               .dataOrigem = kData.addDays(-3)});
        open(tipo, 1);
        ASSERT_TRUE(doc->LancarEmContaCorrente()) << texts.join(" | ").toStdString();
        const QVariantMap k = key(tipo, 1);
        // QString::arg replaces the lowest marker left, so this call fills %1 with the table and
        // leaves %2 for the column name given by each check below.
        const QString row = QStringLiteral("SELECT C.%2 FROM %1 C JOIN DOCUMENTOS D ON C.REF_ID = D.ID AND "
                                           "C.REF_TIPO = 10 WHERE D.TIPO_DOC = :T AND D.NUMERO = :N")
                                .arg(QLatin1String(c.tabela));
        EXPECT_DOUBLE_EQ(value(row.arg(QStringLiteral("TOTAL")), k).toDouble(), c.total);
        EXPECT_DOUBLE_EQ(value(row.arg(QStringLiteral("SALDO")), k).toDouble(), c.saldo);
        EXPECT_EQ(value(row.arg(QStringLiteral("DOCUMENTO")), k).toString(), QLatin1String(c.numeroDoc));
        // A supplier's row is dated by the supplier's document.
        const QDate data =
            QString::fromLatin1(c.tabela).endsWith(QLatin1String("FOR")) ? kData.addDays(-3) : kData;
        EXPECT_EQ(value(row.arg(QStringLiteral("DATA")), k).toDate(), data);
    }
    // The supplier rows are -123 and 123 in both columns. The customer table is not checked this
    // way, since the cash sale has a total of 123 but a balance of 0.
    expectBalanced(QStringLiteral("CONTAS_CORRENTES_FOR"), 5);
    // The cash sale is born settled; the two open customer items cancel out.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(SALDO) FROM CONTAS_CORRENTES_CLI")).toDouble(), 0);

    // A type without a current-account kind posts nothing and says so by success.
    store({.tipo = QStringLiteral("GT"), .numero = 1});
    open(QStringLiteral("GT"), 1);
    EXPECT_TRUE(doc->LancarEmContaCorrente());
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("GT"), 1), 0);
}

// Posts 100.01 under the three-instalment terms. A third is 33.3367, rounded to 33.34; two of
// those make 66.68 and leave 33.33 for the last, so the rows add up to the total exactly.
TEST_F(DocLancamentosTest, InstalmentsSplitTheTotalWithTheRemainderOnTheLastAtTheTermsDates) {
    TCondicoesPagamento terms(db());
    // Ten days after kData, 20 March 2026. The call also leaves the list of instalment dates in
    // terms, which DatasVencimento() returns at the end, so it must come first.
    const QDate primeira = terms.GetDataVencimento(QDateTime(kData.startOfDay()), 102).date();
    store({.numero = 1, .total = 100.01, .iva = 18.7, .cond = 102, .vencimento = primeira});
    open(QStringLiteral("FT"), 1);
    ASSERT_TRUE(doc->LancarEmContaCorrente());

    Transaction tr(db(), TransactionOptions::reading());
    Query q(tr, QStringLiteral("SELECT PRESTACAO, TOTAL, TOTAL_MOEDA, DATA_VENCIMENTO, IMPOSTO FROM "
                               "CONTAS_CORRENTES_CLI ORDER BY PRESTACAO"));
    q.execute();
    const double totais[] = {33.34, 33.34, 33.33};
    QStringList datas;
    double imposto = 0;
    int n = 0;
    while (q.next()) {
        SCOPED_TRACE(n);
        // Stops before a fourth row would read past the end of totais.
        ASSERT_LT(n, 3);
        EXPECT_EQ(q.value(0).toInt(), n + 1);
        EXPECT_NEAR(q.value(1).toDouble(), totais[n], 1e-9);
        EXPECT_NEAR(q.value(2).toDouble(), totais[n], 1e-9);
        datas << q.value(3).toDate().toString(Qt::ISODate);
        imposto += q.value(4).toDouble();
        ++n;
    }
    EXPECT_EQ(n, 3);
    // The split of the VAT between instalments is left open; it just has to add up to the
    // document's 18.70.
    EXPECT_NEAR(imposto, 18.7, 1e-9);
    // 20 March, 19 April and 19 May. The outer parentheses keep the commas in the braces from
    // being read as further macro arguments.
    EXPECT_EQ(datas, (QStringList{primeira.toString(Qt::ISODate), primeira.addDays(30).toString(Qt::ISODate),
                                  primeira.addDays(60).toString(Qt::ISODate)}));
    // The dates the terms evaluator gives for the instalments.
    QStringList doAvaliador;
    // The terms evaluator returns text in the default locale's short format, so the dates are
    // formatted the same way and the comparison does not depend on the machine's locale.
    for (const QString& d : datas)
        doAvaliador << QLocale().toString(QDate::fromString(d, Qt::ISODate), QLocale::ShortFormat);
    EXPECT_EQ(doAvaliador, terms.DatasVencimento());
    expectBalanced(QStringLiteral("CONTAS_CORRENTES_CLI"), 5);
}

// Uses four documents: a closed invoice with works, an open one, a supplier credit note and an
// invoice without works. The ones with nothing to post still answer true, so a caller can call the
// posting for any of them without checking first.
TEST_F(DocLancamentosTest, WorksPostingOnlyForClosedDocumentsAndOnceWhenRepeated) {
    store({.numero = 1, .obra = 7});
    store({.numero = 2, .estado = 0, .obra = 7});
    store({.tipo = QStringLiteral("VNC"), .numero = 1, .obra = 7});
    store({.numero = 3}); // no works
    open(QStringLiteral("FT"), 1);
    ASSERT_TRUE(doc->LancarEmMovimentosDeObra());
    ASSERT_TRUE(doc->LancarEmMovimentosDeObra());
    EXPECT_EQ(obraRows(QStringLiteral("FT"), 1), 1);
    const QVariantList m =
        row(QStringLiteral("SELECT TIPOVALOR, TIPOMOV, VALOR, IMPOSTO_VALOR, TOTAL, IMPOSTO_TAXA, "
                           "DESCRICAO, OBRA_ID FROM OBRAS_MOVIMENTOS WHERE TIPO_DOC = 'FT'"));
    // The indexes below follow the SELECT order; without this check a missing row would be read
    // out of range.
    ASSERT_EQ(m.size(), 8);
    EXPECT_EQ(m[0].toInt(), 2);
    EXPECT_EQ(m[1].toInt(), 1);
    EXPECT_DOUBLE_EQ(m[2].toDouble(), 100);
    EXPECT_DOUBLE_EQ(m[3].toDouble(), 23);
    EXPECT_DOUBLE_EQ(m[4].toDouble(), 123);
    EXPECT_DOUBLE_EQ(m[5].toDouble(), 23);
    EXPECT_EQ(m[6].toString(), QStringLiteral("Factura A/1"));
    EXPECT_EQ(m[7].toInt(), 7);
    // One detail per article line, by the article's category, VAT included.
    const QVariantList d =
        row(QStringLiteral("SELECT LIST(TIPO_ARTIGO || ':' || CAST(TOTAL AS NUMERIC(9,2)), ' ') "
                           "FROM (SELECT TIPO_ARTIGO, TOTAL FROM OBRAS_MOVIMENTOS_DETALHE WHERE "
                           "TIPO_DOC = 'FT' ORDER BY CODIGO)"));
    ASSERT_EQ(d.size(), 1);
    // Line A1 gives 90 + 23 = 113 and line M1 gives 10 + 0 = 10, so the details add up to the
    // movement's 123. M1 has a rate of 23 but no VAT amount, which shows that the stored amount is
    // used.
    EXPECT_EQ(d[0].toString().toStdString(), "0:113.00 1:10.00");

    open(QStringLiteral("FT"), 2);
    EXPECT_TRUE(doc->LancarEmMovimentosDeObra());
    EXPECT_EQ(obraRows(QStringLiteral("FT"), 2), 0);

    // A cost credit is negative.
    open(QStringLiteral("VNC"), 1);
    ASSERT_TRUE(doc->LancarEmMovimentosDeObra());
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("SELECT TOTAL FROM OBRAS_MOVIMENTOS WHERE TIPO_DOC = 'VNC'")).toDouble(), -123);

    open(QStringLiteral("FT"), 3);
    EXPECT_TRUE(doc->LancarEmMovimentosDeObra());
    // With no works on the document there is nothing to link, so no movement is written and the
    // call still succeeds.
    EXPECT_EQ(obraRows(QStringLiteral("FT"), 3), 0);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

// Checks who ends the transaction. When the master's update transaction is already active, both
// postings join it and neither commits nor rolls back; otherwise the posting starts and commits it
// itself.
TEST_F(DocLancamentosTest, PostingInTheCallersOpenTransactionLeavesItToTheCaller) {
    store({.numero = 1, .obra = 7});
    open(QStringLiteral("FT"), 1);
    Transaction& tr = master->updateTransaction();
    tr.start();
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    ASSERT_TRUE(doc->LancarEmMovimentosDeObra());
    EXPECT_TRUE(tr.isActive());
    // Still 0 because the count runs in another transaction, which cannot see uncommitted rows.
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 1), 0);
    // One rollback must undo both postings. The posting that follows also shows that the editor
    // kept no memory of having posted, which would have made it skip the document.
    tr.rollback();
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 1), 0);
    EXPECT_EQ(obraRows(QStringLiteral("FT"), 1), 0);
    // Without an open transaction each posting commits its own.
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    // The same transaction object is inactive again, so the posting ended what it had started.
    EXPECT_FALSE(tr.isActive());
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 1), 1);
}

// Makes each of the three postings fail, then removes the cause and posts again. A failure must
// return false, show one message and leave the flags as they were, because those flags decide
// whether a later attempt still finds something to post.
TEST_F(DocLancamentosTest, AFailedPostingIsReportedAndTheDocumentStaysPostable) {
    // The editor still shows the document closed while it was reopened elsewhere.
    store({.numero = 1, .obra = 7});
    open(QStringLiteral("FT"), 1);
    // The master is not reopened, so the editor still holds ESTADO 1. The postings must refuse on
    // the state stored in the database.
    exec(QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 2 WHERE TIPO_DOC = 'FT' AND NUMERO = 1"));
    EXPECT_FALSE(doc->LancarEmContaCorrente());
    EXPECT_FALSE(doc->LancarEmMovimentosDeObra());
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("Ocorreu um erro ao lançar o documento em conta corrente.")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("não está fechado"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Ocorreu um erro ao lançar o documento em obras.")));
    EXPECT_TRUE(doc->SQLError);
    // The flag stays 0, so the document still counts as not posted in current account.
    EXPECT_EQ(value(QStringLiteral("SELECT CC_OK FROM DOCUMENTOS WHERE TIPO_DOC = 'FT'")).toInt(), 0);

    // The stock of the warehouse cannot be written: nothing applied, the rows stay live.
    exec(QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1 WHERE TIPO_DOC = 'FT' AND NUMERO = 1"));
    // A stock line not yet applied: STK_OK 0, and a quantity of 5 with STK_DELTA -1, which should
    // take the stock to -5.
    exec(QStringLiteral(
        "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
        "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK) VALUES ('FT', 'A', 2026, 1, '2026-03-10', 1, "
        "'A1', 'A1', 5, -1, 0)"));
    // A script, because SET TERM is a command of the script reader and not an SQL statement; it
    // keeps the semicolons in the trigger body from ending the CREATE. The trigger makes the first
    // balance row of any article fail.
    kvtest::SystemFixture::exec(db(),
                                QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS "
                                               "BEFORE INSERT AS BEGIN EXCEPTION E_SEM_ARMAZEM; END^\n"
                                               "SET TERM ; ^\n"));
    texts.clear();
    EXPECT_FALSE(doc->UpDateStock());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Ocorreu um erro ao lançar o documento em stocks.")));
    // The line is neither voided nor marked as applied, so the retry below can pick it up.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCK_MOVIMENTOS WHERE ANULADO = 0 AND STK_OK = 0")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCK_ARMAZENS")), 0);
    kvtest::SystemFixture::exec(db(), QStringLiteral("DROP TRIGGER T_FALHA;\n"));
    // Succeeds on the same editor, without opening the document again.
    EXPECT_TRUE(doc->UpDateStock());
    EXPECT_TRUE(doc->LancarEmContaCorrente());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND "
                                          "ARMAZEM_ID = 1"))
                         .toDouble(),
                     -5);
}

// Posts a sale, a purchase and a partly settled invoice, then runs reopening and voiding through
// the table in order. Successes must remove the postings and refusals must change nothing.
TEST_F(DocLancamentosTest, ReopenAndVoidFromEachStateReverseEverythingOnce) {
    // Closed certified invoice with stock, current account and works posted.
    store({.numero = 1, .obra = 7});
    exec(QStringLiteral(
        "INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, ARTIGO_ID, "
        "CODIGO, QTD_TOTAL, STK_DELTA, STK_OK) VALUES ('FT', 'A', 2026, 1, '2026-03-10', 1, "
        "'A1', 'A1', 5, -1, 0)"));
    open(QStringLiteral("FT"), 1);
    ASSERT_TRUE(doc->UpDateStock());
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    ASSERT_TRUE(doc->LancarEmMovimentosDeObra());
    // Reads the balance afresh at each call. A missing row also gives 0, so the check for -5 that
    // follows is needed to show that there was stock to reverse.
    const auto stock = [&] {
        return value(
                   QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1"))
            .toDouble();
    };
    ASSERT_DOUBLE_EQ(stock(), -5);
    store({.tipo = QStringLiteral("VFT"), .numero = 1, .obra = 7});
    store({.tipo = QStringLiteral("VFT"), .numero = 2, .estado = 0});
    open(QStringLiteral("VFT"), 1);
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    ASSERT_TRUE(doc->LancarEmMovimentosDeObra());
    // A settled invoice.
    store({.numero = 9});
    open(QStringLiteral("FT"), 9);
    ASSERT_TRUE(doc->LancarEmContaCorrente());
    // Settles 50 of the 123. It takes the ID of the current-account row, so the invoice has to be
    // posted before this runs.
    exec(QStringLiteral(
        "INSERT INTO CONTAS_CORRENTES_CLI_LIQ (CC_ID, LIQUIDACAO_ID, VALOR) SELECT C.ID, 1, 50 FROM "
        "CONTAS_CORRENTES_CLI C JOIN DOCUMENTOS D ON C.REF_ID = D.ID WHERE D.NUMERO = 9"));

    // anular true voids and false reopens. The result is 1 for done, 0 for refused and -1 for a
    // document that does not exist; an estado of -9 stands for no row.
    struct Case {
        const char* nome;
        const char* tipo;
        int numero;
        bool anular;
        int resultado;
        int estado; // afterwards
    };
    // The order matters, since the cases share their documents: FT 1 is voided by the third case
    // and must stay so in the next two, and VFT 1 is reopened before it is refused as already
    // open. store() signs VFT 1 as well, so the signature text alone does not prevent reopening.
    const Case cases[] = {
        {"certified invoice cannot be reopened", "FT", 1, false, 0, 1},
        {"settled invoice cannot be voided", "FT", 9, true, 0, 1},
        {"void the closed certified invoice", "FT", 1, true, 1, 2},
        {"a voided document stays voided", "FT", 1, true, 0, 2},
        {"nor is it reopened", "FT", 1, false, 0, 2},
        {"reopen a closed purchase", "VFT", 1, false, 1, 0},
        {"reopen an open one: refused", "VFT", 1, false, 0, 0},
        {"void an open document", "VFT", 2, true, 1, 2},
        {"no such document", "VFT", 99, true, -1, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        const QString tipo = QString::fromLatin1(c.tipo);
        // The document is named by its key and not taken from the master, which still shows FT 9
        // here.
        EXPECT_EQ(doc->AnularDocumento(TDocItem(c.numero, 2026, tipo, QStringLiteral("A")), c.anular),
                  c.resultado);
        const QVariant estado =
            value(QStringLiteral("SELECT ESTADO FROM DOCUMENTOS WHERE TIPO_DOC = :T AND NUMERO = "
                                 ":N"),
                  key(tipo, c.numero));
        EXPECT_EQ(estado.isNull() ? -9 : estado.toInt(), c.estado);
    }
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();

    // Everything the voided invoice and the reopened purchase posted is gone, once.
    EXPECT_DOUBLE_EQ(stock(), 0);
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 1), 0);
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_FOR"), QStringLiteral("VFT"), 1), 0);
    EXPECT_EQ(obraRows(QStringLiteral("FT"), 1), 0);
    EXPECT_EQ(obraRows(QStringLiteral("VFT"), 1), 0);
    // The refused voiding must leave the settled invoice's row in place.
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 9), 1);
    // Voiding clears the posting flag but keeps the signature and the closing date.
    EXPECT_EQ(
        value(QStringLiteral("SELECT CC_OK || '|' || HASH_TEXT || '|' || IIF(DATA_FECHO IS NULL, 0, 1) FROM "
                             "DOCUMENTOS WHERE TIPO_DOC = 'FT' AND NUMERO = 1"))
            .toString(),
        QStringLiteral("0|ASSINATURA|1"));
    // Reopening, unlike voiding, clears the closing date.
    EXPECT_EQ(value(QStringLiteral(
                        "SELECT IIF(DATA_FECHO IS NULL, 0, 1) FROM DOCUMENTOS WHERE TIPO_DOC = 'VFT' AND "
                        "NUMERO = 1"))
                  .toInt(),
              0);
    // The reopened purchase posts again once closed.
    exec(QStringLiteral("UPDATE DOCUMENTOS SET ESTADO = 1 WHERE TIPO_DOC = 'VFT' AND NUMERO = 1"));
    // Opened again so that the editor sees the new state. Just ESTADO was set back, so the posting
    // goes through with DATA_FECHO still NULL.
    open(QStringLiteral("VFT"), 1);
    EXPECT_TRUE(doc->LancarEmContaCorrente());
    EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_FOR"), QStringLiteral("VFT"), 1), 1);
}

// A program ended between a save's commit and its postings leaves a closed document
// without them: the next opening of the company posts them, once, and names those that
// still fail.
TEST_F(DocLancamentosTest, OpeningTheCompanyPostsWhatAClosedDocumentStillMisses) {
    // Neither document goes through a posting method, so both start with all their postings
    // missing. The first can be completed; the second has no works, and its stock will be refused.
    store({.numero = 1, .obra = 7});
    store({.numero = 2});
    for (const auto& [numero, artigo] : {std::pair{1, "A1"}, std::pair{2, "M1"}})
        exec(QStringLiteral("INSERT INTO STOCK_MOVIMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ARMAZEM_ID, "
                            "ARTIGO_ID, CODIGO, QTD_TOTAL, STK_DELTA, STK_OK) VALUES ('FT', 'A', 2026, :N, "
                            "'2026-03-10', 1, :A, :A, 5, -1, 0)"),
             {{QStringLiteral("N"), numero}, {QStringLiteral("A"), QString::fromLatin1(artigo)}});
    // The second one's article cannot take stock.
    kvtest::SystemFixture::exec(db(),
                                QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER T_FALHA FOR STOCK_ARMAZENS "
                                               "BEFORE INSERT AS BEGIN IF (NEW.ARTIGO_ID = 'M1') THEN "
                                               "EXCEPTION E_SEM_ARMAZEM; END^\nSET TERM ; ^\n"));
    // The editor's objects go with this connection.
    doc.reset();
    qDeleteAll(owner.children());
    // The step is registered on the class and not on this dm, so it would also run in later
    // company openings; the returned number is what removes it at the end.
    const int passo = TMyDM::AddCompanyOpeningStep(LancarPendentesDaEmpresa);
    // The second opening must not post again, which would take the stock to -10 and add
    // current-account rows, but it must retry the stock that failed and report it again.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        texts.clear();
        ASSERT_TRUE(dm->InitEmpresa(kvtest::SystemFixture::companyName())) << shown();
        EXPECT_DOUBLE_EQ(
            value(QStringLiteral("SELECT STOCK FROM STOCK_ARMAZENS WHERE CODIGO = 'A1' AND ARMAZEM_ID = 1"))
                .toDouble(),
            -5);
        EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 1), 1);
        // The second document's current account is posted although its stock fails: one posting
        // does not hold back the other.
        EXPECT_EQ(ccRows(QStringLiteral("CONTAS_CORRENTES_CLI"), QStringLiteral("FT"), 2), 1);
        EXPECT_EQ(obraRows(QStringLiteral("FT"), 1), 1);
        // The second one's stock stays pending, and the user is told.
        ASSERT_EQ(texts.size(), 1) << shown();
        EXPECT_TRUE(
            texts[0].contains(QStringLiteral("- FT A/2 de 2026, stocks: Existem linhas sem armazém: o "
                                             "documento não pode movimentar stock.")))
            << shown();
        // What remains in the view is the second document's stock; the postings that succeeded
        // have left it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM V_DOCUMENTOS_POR_LANCAR")), 1);
    }
    TMyDM::RemoveCompanyOpeningStep(passo);
}
