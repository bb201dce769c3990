// The order and measurement-report editors' "Folha de Cálculo": the sheet is saved with the
// document by F7 and shown again with it.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/spreadsheet/engine/SheetFiles.h"
#include "output/spreadsheet/windows/EmbeddedFolhaCalculoForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "stock/windows/EncomendasForm.h"
#include "stock/windows/StockWindows.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;

namespace folha_encomenda_test {

// Opens a company database with one client, one article and one tax rate, then runs the order
// editor from the main window to show that text typed in its embedded sheet is stored with the
// order and comes back with it. The test saves with F7, decodes the stored column without the
// editor, clears the screen with a new document and loads the order again. The main window is
// built on the fixture's dm, so TearDown destroys it before the base fixture is torn down.
struct FolhaEncomendaTest : CompanyUserFixture {
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The static makes the comma expression run once per process, however often the fixture is
        // set up.
        static const bool registado = (RegisterStock(), RegisterOutput(), true);
        Q_UNUSED(registado);
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(QStringLiteral(
            "EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
            "DELETE FROM TAB_IVAS;\n"
            "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
            "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
            "INSERT INTO CLIENTES (ID, PK, NOME) VALUES (11, 'C11', 'Cliente');\n"
            "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID, IVA_COMPRA_ID) VALUES ('A1', 'Areia', 1, 1);\n"
            "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_CUSTO) VALUES ('A1', 2.5, 1);\n")));
        logIn(kUserId, QStringLiteral("RUI"), false);
        for (int acesso : {30320, 30330}) grant(kUserId, acesso, kAllRights);
        // Drops messages left by the set-up, so that an empty texts after F7 speaks for the save
        // alone.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    static QString a1(TEmbeddedFolhaCalculoForm* f) { return Sheet::CellText(f->Book().sheets[0].cell(0, 0)); }
};

TEST_F(FolhaEncomendaTest, F7StoresTheOrdersSheetAndTheOrderShowsItAgain) {
    const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("EncomendasCli"));
    ASSERT_TRUE(c && main->RunCommand(*c, QStringLiteral("ENC")));
    TEncomendasForm* f = GetEncomendasCliForm();
    ASSERT_TRUE(f);
    MemTable* l = f->Tabelas->MemLinhas;
    // The editor may already stand on a line being inserted or edited; a new one is appended only
    // from Browse.
    if (l->state() == DataSetState::Browse) l->append();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    l->setValue(QStringLiteral("Qtd"), 2.0);
    l->post();
    f->Tabelas->Master->setValue("ENTIDADE_ID", 11);
    f->Documento->SetEntidade(11);

    ASSERT_GE(f->pcMain->indexOf(f->tsFolhaCalculo), 0);
    EXPECT_EQ(f->pcMain->tabText(f->pcMain->indexOf(f->tsFolhaCalculo)), QString::fromUtf8("Folha de Cálculo"));
    f->pcMain->setCurrentWidget(f->tsFolhaCalculo);
    QApplication::processEvents();
    // The sheet is fetched after its tab is current and events have run; the cast gives null if
    // the tab holds no sheet form.
    auto* folha = qobject_cast<TEmbeddedFolhaCalculoForm*>(f->EmbeddedFolhaCalculoForm.data());
    ASSERT_NE(folha, nullptr);
    folha->Editor().setText(0, 0, 0, QString::fromUtf8("cálculo da encomenda"));
    EXPECT_TRUE(f->HasUnsavedChanges());

    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    const QByteArray blob =
        workValue(QStringLiteral("SELECT FOLHA_CALCULO FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'")).toByteArray();
    ASSERT_FALSE(blob.isEmpty());
    // Decoding the column here checks what was written, whatever the editor still holds in memory.
    EXPECT_EQ(Sheet::CellText(WorkbookFromBlob(blob, dir.path()).sheets[0].cell(0, 0)),
              QString::fromUtf8("cálculo da encomenda"));

    // Another order on screen, then this one again.
    const int numero = workValue(QStringLiteral("SELECT NUMERO FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'")).toInt();
    const int ano = workValue(QStringLiteral("SELECT ANO FROM ENCOMENDAS WHERE TIPO_DOC = 'ENC'")).toInt();
    // The same folha is shown empty first, so the text found after ShowDoc has to come from the
    // stored order and not from what was left on screen.
    f->NovoDocumento();
    EXPECT_EQ(a1(folha), QString());
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("ENC"), QStringLiteral("A"), numero, ano));
    EXPECT_EQ(a1(folha), QString::fromUtf8("cálculo da encomenda"));
}

} // namespace folha_encomenda_test
