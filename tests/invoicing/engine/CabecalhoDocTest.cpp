// What an entity brings to the invoicing header: the withholding and the currency; what
// a new date brings: its rate and its due date.
#include "CompanyFixture.h"
#include "MessageLog.h"
#include "TestSupport.h"

#include "documents/engine/DocClass.h"
#include "documents/engine/DocKind.h"
#include "invoicing/engine/CabecalhoDoc.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

using namespace kv;

namespace {

// Checks what the invoicing header takes from its entity and from its date. The first test needs
// no database: it builds the three tables in memory and calls AplicarEntidadeAoCabecalho once for
// each case. The second opens a company with dated dollar rates, makes a new document through
// novo(), changes one of its dates and calls AplicarDataAoCabecalho, then reads the rate, the
// totals and the due date back from the header. Document and tables are made anew for each case,
// and the document goes first because it is bound to the tables.
TEST(CabecalhoDoc, TheEntityBringsItsWithholdingAndTheFirstCurrencyKnown) {
    struct Caso {
        double retencao;
        const char* moedaEntidade;
        const char* moedaEmpresa;
        const char* moeda;
        bool deduz;
    } casos[] = {{15, "USD", "EUR", "USD", true},
                 {0, "", "GBP", "GBP", false},
                 {0, "", "", "EUR", false},
                 {-1, "", "", "EUR", false}};
    for (const Caso& c : casos) {
        // New tables for each case, so no rate or currency is left from the previous one.
        MemTable master, entidade, cfg;
        for (const char* f : {"IRS_TAXA", "IRS_DEDUZIR", "MOEDA_ID"})
            master.addField(f, FieldType::String, 10);
        entidade.addField("RETENCAO", FieldType::Float);
        entidade.addField("MOEDA_ID", FieldType::String, 5);
        cfg.addField("MOEDA_ID", FieldType::String, 5);
        // One record in insertion in each table is enough: the values are set on it and read from
        // it without a post.
        for (MemTable* t : {&master, &entidade, &cfg}) {
            t->open();
            t->append();
        }
        entidade.setValue("RETENCAO", c.retencao);
        entidade.setValue("MOEDA_ID", QString::fromLatin1(c.moedaEntidade));
        cfg.setValue("MOEDA_ID", QString::fromLatin1(c.moedaEmpresa));
        // The entity's currency wins, then the company's, then EUR: USD before EUR in the first
        // case, GBP when the entity has none, EUR when both are empty.
        EXPECT_EQ(AplicarEntidadeAoCabecalho(master, entidade, &cfg), QString::fromLatin1(c.moeda))
            << c.retencao;
        EXPECT_EQ(master.value("MOEDA_ID").toString(), QString::fromLatin1(c.moeda));
        EXPECT_EQ(master.value("IRS_DEDUZIR").toString() == QLatin1String("1"), c.deduz) << c.retencao;
        // Without withholding the rate must be null, not 0; a negative rate such as -1 counts as
        // none.
        EXPECT_EQ(master.value("IRS_TAXA").isNull(), !c.deduz);
    }
}

} // namespace

namespace {

// One date for the document's changes and the expected due dates; the rates in the script are
// placed by the database's CURRENT_DATE.
const QDate kHoje = QDate::currentDate();

// Dollars at 2.0 from 30 days ago and at 1.5 from 5 days ago; none before. A 30-day
// condition; a dollar customer and a dollar supplier; types whose due date follows the
// condition.
struct CabecalhoDataTest : kvtest::CompanyFixture {
    std::unique_ptr<TDocumento> doc;
    // Deleted by hand, and only after doc, which is bound to these tables.
    TDocTables* t = nullptr;

    void SetUp() override {
        // The dollar's own quotation is 0, so the 1.5 and 2.0 expected later have to come from the
        // dated rates.
        exec(sys.general(),
             QStringLiteral("INSERT INTO MOEDAS (MOEDA_ID, DESIGNACAO, COTACAO) VALUES ('USD', "
                            "'DOLAR', 0);\n"
                            "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (1, 'USD', "
                            "CURRENT_DATE - 30, 2.0);\n"
                            "INSERT INTO CAMBIOS (ID, MOEDA_ID, DATA, CAMBIO) VALUES (2, 'USD', "
                            "CURRENT_DATE - 5, 1.5);\n"));
        // The VAT table is emptied first, so id 1 is surely the 23 % rate. Customer 2 has no
        // currency of its own and falls back to the company's EUR, at rate 1.
        ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral(
            "DELETE FROM TAB_IVAS;\n"
            "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, "
            "0);\n"
            "UPDATE TAB_GERAL SET MOEDA_ID = 'EUR', IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
            "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
            "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS) VALUES (31, '30 dias', 30);\n"
            "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_ADV) "
            "VALUES ('FT', 'Factura', 0, 0, 1, 1);\n"
            "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_ADV) "
            "VALUES ('VFT', 'Compra', 0, 1, 1, 1);\n"
            "INSERT INTO CLIENTES (ID, NOME, MOEDA_ID, COND_PAG_ID) VALUES (1, 'Dólar', 'USD', 31);\n"
            "INSERT INTO CLIENTES (ID, NOME, COND_PAG_ID) VALUES (2, 'Euro', 31);\n"
            "INSERT INTO FORNECEDORES (ID, NOME, MOEDA_ID, COND_PAG_ID) VALUES (1, 'Dólar', 'USD', 31);\n")));
        logIn(50, QStringLiteral("RUI"), true);
    }
    // A case stopped by a failed ASSERT leaves document and tables behind, and they go here. After
    // a full run both are already null and nothing happens.
    void TearDown() override {
        doc.reset();
        delete t;
        t = nullptr;
    }
    // A new document of the entity, dated today with the condition, and one line of 30
    // in its currency.
    kv::FibDataSet* novo(const char* tipo, TTipoEntidade lado, int entidade) {
        t = MakeDocTables(*dm, tdVendasCompras, lado, &owner);
        t->Open();
        doc = std::make_unique<TDocumento>(*dm);
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QString::fromLatin1(tipo));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        EXPECT_TRUE(doc->NovoDocumento(true));
        kv::FibDataSet* m = t->Master;
        m->setValue(QStringLiteral("ENTIDADE_ID"), entidade);
        // Brings the entity's data into the header, so the currency read on the next line is USD
        // for customer 1 and EUR for customer 2.
        doc->SetEntidade(entidade);
        doc->SetMoeda(m->value(QStringLiteral("MOEDA_ID")).toString());
        m->setValue(QStringLiteral("COND_PAG_ID"), 31);
        kv::MemTable* l = t->MemLinhas;
        // A new line is appended only if the table is browsing; otherwise the line already being
        // edited takes the values.
        if (l->state() == kv::DataSetState::Browse) l->append();
        l->setValue(QStringLiteral("Descricao"), QStringLiteral("Serviço"));
        l->setValue(QStringLiteral("Qtd"), 1.0);
        l->setValue(QStringLiteral("QtdFactor"), 1.0);
        l->setValue(QStringLiteral("Preco"), 30.0);
        l->setValue(QStringLiteral("Iva"), 1);
        l->post();
        // Works out the header's totals from the posted line, which the test then expects as
        // 36.90.
        doc->CalcularDocLinhas(true);
        return m;
    }
};

TEST_F(CabecalhoDataTest, ABackDatedDocumentTakesTheRateAndTheDueDateOfItsNewDate) {
    // The rate is 2.0 from 30 to 6 days back and 1.5 from 5 days back on. So 10 days back changes
    // it, 2 days back leaves it, and 40 days back finds none and keeps the 1.5 the document had.
    // The supplier's document is tried through DATA_ORIGEM, not DATA.
    const struct {
        const char* caso;
        const char* tipo;
        TTipoEntidade lado;
        int entidade;
        const char* campo; // the date changed
        int dias;          // days back
        TCambioDaData resultado;
        double cambio;
    } casos[] = {
        {"dollar invoice 10 days back", "FT", teCliente, 1, "DATA", 10, TCambioDaData::Alterado, 2.0},
        {"within the same rate", "FT", teCliente, 1, "DATA", 2, TCambioDaData::Igual, 1.5},
        {"before the first rate", "FT", teCliente, 1, "DATA", 40, TCambioDaData::EmFalta, 1.5},
        {"euro invoice", "FT", teCliente, 2, "DATA", 10, TCambioDaData::Igual, 1.0},
        {"supplier's own date", "VFT", teFornecedor, 1, "DATA_ORIGEM", 10, TCambioDaData::Alterado, 2.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        texts.clear();
        kv::FibDataSet* m = novo(c.tipo, c.lado, c.entidade);
        // Today's rate must be in place first, or a later 1.5 would not show that the rate was
        // kept.
        ASSERT_DOUBLE_EQ(m->value(QStringLiteral("CAMBIO")).toDouble(), c.entidade == 1 ? 1.5 : 1.0)
            << shown();
        const QDate data = kHoje.addDays(-c.dias);
        m->setValue(QString::fromLatin1(c.campo), data);
        EXPECT_EQ(AplicarDataAoCabecalho(*doc, *dm), c.resultado) << shown();
        EXPECT_DOUBLE_EQ(m->value(QStringLiteral("CAMBIO")).toDouble(), c.cambio);
        // 30 dollars plus 23 %: 36.90 in the document's currency, its base at the rate.
        EXPECT_NEAR(m->value(QStringLiteral("TOTAL")).toDouble(), 36.9, 1e-9);
        // 36.90 / 2.0 = 18.45 and 36.90 / 1.5 = 24.60; the tolerance allows for rounding to cents.
        EXPECT_NEAR(m->value(QStringLiteral("TOTAL_BASE")).toDouble(), 36.9 / c.cambio, 0.005);
        // The due date follows even when no rate is found: 40 days back plus 30 is 10 days ago.
        EXPECT_EQ(m->value(QStringLiteral("DATA_VENCIMENTO")).toDate(), data.addDays(30));
        // The user is told only when the rate is missing; a changed rate gives no message.
        EXPECT_EQ(texts.size(), c.resultado == TCambioDaData::EmFalta ? 1 : 0) << shown();
        // The header was never posted, so it is dropped before document and tables go, in that
        // order; the next novo() then assigns t without losing a set still in use.
        m->cancel();
        doc.reset();
        delete t;
        t = nullptr;
    }
}

} // namespace
