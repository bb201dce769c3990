// "Fornecedores (Ficha de Fornecedores)" offscreen: what the supplier side does unlike the
// customer side (saving, discounts, staff, search by number, the linked supplier,
// purchases), its access id, the openers.
#include "CompanyUserFixture.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "masterdata/entities/engine/FichaClientes.h"
#include "masterdata/entities/engine/FichaFornecedores.h"
#include "masterdata/entities/windows/FichaFornecedoresForm.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/windows/MasterDataWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTabWidget>
#include <QTimer>

using namespace kv;
using A = kv::ui::TDataSetActions;

namespace {

struct FichaFornecedoresTest : CompanyUserFixture {
    std::unique_ptr<TFichaFornecedoresForm> form;

    void SetUp() override {
        static const bool registado = (RegisterMasterData(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(openCompany(
            QStringLiteral(
                "INSERT INTO TAB_CONDICOES_PAGAMENTO (ID, DESIGNACAO, DIAS) VALUES (31, 'A 60 dias', 60);"
                "UPDATE TAB_GERAL SET COND_PAG_ID = 31, MOEDA_ID = 'EUR', F_USER1C = 'Zona' WHERE FILIAL = "
                "'';"
                "INSERT INTO FORNECEDORES (ID, NOME, NIF) VALUES (1, 'Cimentos', '501111115');"
                "INSERT INTO FORNECEDORES (ID, NOME) VALUES (2, 'Ferragens');"
                "INSERT INTO PESSOAL (ID, NOME, PATRONO_ID, TELEFONE1) VALUES (1, 'Artur', 1, '910000001');"
                "INSERT INTO PESSOAL (ID, NOME, PATRONO_ID) VALUES (2, 'Bruno', 1);"
                "INSERT INTO PESSOAL (ID, NOME, PATRONO_ID) VALUES (3, 'Carla', 2);"
                "ALTER SEQUENCE GEN_FORNECEDORES_ID RESTART WITH 10;"),
            TFichaFornecedores::kMenu, kAllRights));
        form = std::make_unique<TFichaFornecedoresForm>(*dm);
        ASSERT_TRUE(form->Execute(QVariant()));
        texts.clear();
    }
    void TearDown() override {
        form.reset();
        CompanyUserFixture::TearDown();
    }
    FibDataSet& p() { return *form->ibtPrincipal; }
    // Answers the supplier picker when it shows: the row of that ID, or cancel.
    static void escolher(QVariant id) {
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [poll, id] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* s = qobject_cast<TForSearchForm*>(w); s && s->isVisible()) {
                    for (int i = 0; !id.isNull() && i < s->TabSet->count(); ++i)
                        if (s->TabSet->tabText(i) == QLatin1String("#")) s->TabSet->setCurrentIndex(i);
                    if (!id.isNull() && s->tqTableQuery->locate(QStringLiteral("ID"), id))
                        s->AcceptSelection();
                    else
                        s->reject();
                    return;
                }
            QTimer::singleShot(20, *poll);
        };
        QTimer::singleShot(20, *poll);
    }
};

TEST_F(FichaFornecedoresTest, ANewSupplierWithoutNIFIsStoredWithoutAQuestionAndARepeatedNIFIsAsked) {
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    p().setValue("NOME", QStringLiteral("Tintas"));
    ASSERT_TRUE(form->alPrincipal->run(A::Post)) << shown();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT PAIS || '|' || FILIAL || '|' || COND_PAG_ID || '|' || MOEDA_ID "
                                 "FROM FORNECEDORES WHERE NOME = 'Tintas'"))
            .toString(),
        QStringLiteral("PT||31|EUR"));
    ASSERT_TRUE(form->alPrincipal->run(A::Insert));
    p().setValue("NOME", QStringLiteral("Outro"));
    p().setValue("NIF", QStringLiteral("501111115"));
    answer = kv::AnswerNo;
    EXPECT_FALSE(form->alPrincipal->run(A::Post));
    EXPECT_EQ(texts, QStringList{TFichaFornecedores::kNIFRepetido.arg(QStringLiteral("1"))});
    EXPECT_EQ(p().state(), DataSetState::Insert);
}

TEST_F(FichaFornecedoresTest, ADiscountOfAnArticleKeepsItsFamiliesAndBrand) {
    FibDataSet& d = form->Dados().Descontos();
    d.append();
    EXPECT_EQ(d.value("FORNECEDOR_PK").toString(), QStringLiteral("1"));
    d.setValue("FAMILIA_ID", QStringLiteral("01"));
    d.setValue("SUB_FAMILIA_ID", QStringLiteral("01.1"));
    d.setValue("ARTIGO_ID", QStringLiteral("ART-1"));
    d.post();
    EXPECT_EQ(workValue(QStringLiteral("SELECT FAMILIA_ID || '|' || SUB_FAMILIA_ID || '|' || ARTIGO_ID FROM "
                                       "FORNECEDORES_DESCONTOS WHERE FORNECEDOR_PK = '1'"))
                  .toString(),
              QStringLiteral("01|01.1|ART-1"));
}

TEST_F(FichaFornecedoresTest, TheStaffItEmploysShowsAsAListAndAsCardsAndCannotBeEdited) {
    auto* pessoal = form->findChild<QTabWidget*>(QStringLiteral("pcPessoal"));
    ASSERT_TRUE(pessoal);
    form->pcID->setCurrentWidget(pessoal);
    FibDataSet& ds = form->Dados().Pessoal();
    ASSERT_TRUE(ds.active());
    EXPECT_EQ(rowsOf(form->PessoalGrid->view()), 2);
    EXPECT_TRUE(ds.readOnly());
    EXPECT_TRUE(form->PessoalGrid->readOnly());
    pessoal->setCurrentWidget(form->PessoalCartoes);
    EXPECT_EQ(form->PessoalCartoes->model()->rowCount(), 2);
    // The next supplier's own.
    form->alPrincipal->run(A::Next);
    EXPECT_EQ(form->PessoalCartoes->model()->rowCount(), 1);
}

TEST_F(FichaFornecedoresTest, SearchByNumberSaysWhatWentWrong) {
    struct Caso {
        const char* typed;
        QString message;
        int shown;
    };
    for (const Caso& c :
         {Caso{"999", QStringLiteral("Fornecedor não encontrado!"), 1},
          Caso{"abc", QStringLiteral("O valor indicado é inválido!"), 1}, Caso{" 2 ", QString(), 2}}) {
        SCOPED_TRACE(c.typed);
        texts.clear();
        ASSERT_TRUE(form->LocateRecord(QStringLiteral("ID"), 1));
        form->SearchIDText(QString::fromLatin1(c.typed));
        EXPECT_EQ(texts, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(p().value("ID").toInt(), c.shown);
    }
}

TEST_F(FichaFornecedoresTest, TheLinkedSupplierFollowsItsNumberAndACancelledPickerLeavesIt) {
    ASSERT_TRUE(form->alPrincipal->run(A::Edit));
    p().setValue("LIGADOA_ID", 2);
    EXPECT_EQ(form->lblLigadoA->text(), QStringLiteral("Ferragens"));
    escolher(QVariant());
    form->PesquisarLigadoA();
    EXPECT_EQ(p().value("LIGADOA_ID").toInt(), 2);
    escolher(1);
    form->PesquisarLigadoA();
    EXPECT_EQ(p().value("LIGADOA_ID").toInt(), 1);
    EXPECT_EQ(form->lblLigadoA->text(), QStringLiteral("Cimentos"));
    p().setValue("LIGADOA_ID", 77);
    EXPECT_TRUE(form->lblLigadoA->text().isEmpty());
}

TEST_F(FichaFornecedoresTest, PurchasesByArticleListOpenDocumentsTooAndByDocumentOnlyClosedOnes) {
    exec(QStringLiteral(
        "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO) VALUES ('ZV', 'Compra Z', 0, 1);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZV', '-', 2026, 1, '2026-03-02', 0, 1, 1, 1, 100);"
        "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, ENTIDADE_ID, "
        "CODIGO, "
        "QTD_TOTAL, TOTAL) VALUES ('ZV', '-', 2026, 1, 1, '2026-03-02', 1, 1, 'AREIA', 2, 100);"
        "INSERT INTO DOCUMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, DESTINO, VALOR_DELTA, "
        "ENTIDADE_ID, "
        "TOTAL) VALUES ('ZV', '-', 2026, 2, '2026-03-05', 0, 1, 1, 1, 40);"
        "INSERT INTO DOCUMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, LINHA, DATA, DESTINO, ENTIDADE_ID, "
        "CODIGO, "
        "QTD_TOTAL, TOTAL) VALUES ('ZV', '-', 2026, 2, 1, '2026-03-05', 1, 1, 'BRITA', 1, 40);"
        "UPDATE DOCUMENTOS SET ESTADO = 1 WHERE TIPO_DOC = 'ZV' AND NUMERO = 2;"));
    form->pcID->setCurrentWidget(form->pcFacturacao);
    FibDataSet& docs = form->Dados().VendasDocumento();
    ASSERT_TRUE(docs.active());
    docs.fetchAll();
    EXPECT_EQ(docs.recordCount(), 1);
    form->pcFacturacao->setCurrentIndex(1);
    FibDataSet& linhas = form->Dados().VendasArtigo();
    ASSERT_TRUE(linhas.active());
    linhas.fetchAll();
    ASSERT_EQ(linhas.recordCount(), 2);
    // The open document's line has no document columns.
    EXPECT_TRUE(linhas.rowValue(0, linhas.fieldIndex(QStringLiteral("ESTADO"))).isNull());
    EXPECT_EQ(linhas.rowValue(1, linhas.fieldIndex(QStringLiteral("ESTADO"))).toInt(), 1);
    EXPECT_EQ(form->pcFacturacao->tabText(1), QStringLiteral("Compras por Artigo"));
}

TEST_F(FichaFornecedoresTest, ItNeedsItsOwnAccessIdAndOpensFromItsCommandAndThePicker) {
    grant(kUserId, TFichaClientes::kMenu, kAllRights);
    grant(QStringLiteral("ACEDE = 0, CRIA = 0, ALTERA = 0, ELIMINA = 0, IMPRIME = 0"));
    TFichaFornecedoresForm outra(*dm);
    EXPECT_FALSE(outra.Execute(QVariant()));
    EXPECT_FALSE(outra.isVisible());
    TMainForm main(*dm);
    main.confirmClose = false;
    main.show();
    QApplication::setActiveWindow(&main);
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("FichaFornecedores"));
    ASSERT_TRUE(c);
    main.RunCommand(*c, QString());
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFichaFornecedoresForm*>(w); f && f != form.get()) {
            EXPECT_FALSE(f->isVisible());
        }

    grant(kAllRights);
    texts.clear();
    ASSERT_TRUE(main.RunCommand(*c, QString())) << shown();
    EXPECT_TRUE(HasRecordWindow(QStringLiteral("FORNECEDORES")));
    ASSERT_TRUE(OpenRecord(QStringLiteral("FORNECEDORES"), 2));
    bool mostrado = false;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TFichaFornecedoresForm*>(w);
            f && f != form.get() && f->isVisible() && f->ibtPrincipal->value("ID").toInt() == 2)
            mostrado = true;
    EXPECT_TRUE(mostrado);
}

TEST_F(FichaFornecedoresTest, Screenshots) {
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "KV_SCREENSHOT_DIR not set";
    form->resize(1180, 720);
    form->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-fornecedores-geral.png")));
    form->findChild<QTabWidget*>(QStringLiteral("pcComercial"))->setCurrentIndex(0);
    auto* pessoal = form->findChild<QTabWidget*>(QStringLiteral("pcPessoal"));
    form->pcID->setCurrentWidget(pessoal);
    pessoal->setCurrentWidget(form->PessoalCartoes);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/ficha-fornecedores-pessoal.png")));
}

} // namespace
