// The budget lines' spreadsheet import window offscreen, with a stub in the budget
// editor's place: rows typed and marked with the window's buttons, the import into a new
// budget, the refusal of a budget not being changed, and the settings window's prefix
// kept in its own models.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/OrcKind.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/ImportOrcFromExcelForm.h"
#include "core/forms/windows/SpreadsheetModel.h"
#include "documents/engine/DocKind.h"
#include "invoicing/windows/DocBaseForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/MyIniFile.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

using namespace kv;

namespace {

// Stands in for the budget editor: notes the codes it is asked to resolve.
class EditorStub : public TDocBaseForm {
public:
    using TDocBaseForm::TDocBaseForm;
    QStringList codigos;
    bool editavel = true;
    // Answers false after noting the code, so the stub fills in no product data and the
    // description from the sheet is what the line shows.
    bool ProdutoChanged(const QString& codigo, bool) override {
        codigos << codigo;
        return false;
    }
    // Tests switch editavel off to play an editor that shows its budget read-only.
    bool LinhasEditaveis() const override { return editavel; }
    bool InitiateDlg(const QString&, const QString&) override { return true; }
    void NovoDocumento() override {}
    void GuardarDocumento() override {}
    void FecharDocumento() override {}
    void FecharJanela() override {}
};

struct ImportOrcFromExcelFormTest : CompanyUserFixture {
    // Owned by the fixture and deleted by hand in TearDown, after the document bound to it.
    TDocTables* t = nullptr;
    std::unique_ptr<TOrcamento> doc;
    std::unique_ptr<EditorStub> editor;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"), 30110, kAllRights));
        // The budget kind is registered before any tables or document of that kind are made.
        RegistarOrcamentos();
        t = MakeDocTables(*dm, tdOrcamentos, teCliente);
        t->Open();
        doc = std::make_unique<TOrcamento>(*dm);
        // The document is bound to the open tables first, and type and series are set before the
        // master is filtered and the new budget begun.
        doc->Bind(*t);
        doc->InstallLineHandlers();
        doc->SetTipoDoc(QStringLiteral("OR"));
        doc->SetSerie(QStringLiteral("A"));
        doc->FilterDocMaster();
        // Leaves the master inserting. The import needs a budget being changed, and the first test
        // shows that it refuses once this is cancelled.
        ASSERT_TRUE(doc->NovoDocumento(true));
        editor = std::make_unique<EditorStub>(*dm);
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        // The document works on t, so the tables are deleted last, after the editor and the
        // document.
        editor.reset();
        doc.reset();
        delete t;
        CompanyUserFixture::TearDown();
    }
};

TEST_F(ImportOrcFromExcelFormTest, RowsMarkedWithTheButtonsBecomeChaptersAndLines) {
    TImportOrcFromExcelForm w(*dm);
    QStringList marcas;
    // Execute runs the window modally, so all the typing, marking and importing is done in this
    // handler while the call below waits.
    kvtest::onModal<TImportOrcFromExcelForm>([&](TImportOrcFromExcelForm* f) {
        for (int m : {imCapitulo, imSubCapitulo, imIgnorar, imSoDescricao, imSoSumario, imNenhuma})
            if (f->RowMarkAction(m)->isVisible()) marcas << f->RowMarkAction(m)->text();
        // A mark of 0 is a plain line. The chapter becomes 001, the sub-chapter 001.01 and the
        // plain row takes the next number, 001.02; the description-only row makes no line but adds
        // its text to the one before it.
        const struct {
            int marca;
            const char* codigo;
            const char* descricao;
        } linhas[] = {{imCapitulo, "", "Fundações"},
                      {imSubCapitulo, "P100", "Sapatas"},
                      {0, "", "Vigas"},
                      {imSoDescricao, "", "de fundação"}};
        for (int r = 0; r < 4; ++r) {
            f->SheetModel()->SetText(r, 0, QString::fromUtf8(linhas[r].codigo));
            f->SheetModel()->SetText(r, 1, QString::fromUtf8(linhas[r].descricao));
            // There is no button for an unmarked row, so it is left as typed.
            if (!linhas[r].marca) continue;
            // The mark buttons act on the current row of the grid, so the row is made current
            // before its button is triggered.
            f->SheetView()->setCurrentIndex(f->SheetModel()->index(r, 0));
            f->RowMarkAction(linhas[r].marca)->trigger();
        }
        // Each item ties a target to a column letter: A is sheet column 0, holding the codes, and
        // B is column 1, holding the descriptions.
        f->Settings().Items = {QStringLiteral("Código=A"), QStringLiteral("Descrição=B")};
        f->ImportRows();
        // The picture is only taken when the variable names a folder; an ordinary run skips
        // showing the window.
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            f->resize(1366, 768);
            f->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(f->grab().save(out + QStringLiteral("/importar-linhas-orcamento.png")));
        }
        f->reject();
    });
    // The window was closed with reject, yet the answer is true: it tells whether lines were
    // imported, not how the window was left.
    EXPECT_TRUE(w.Execute(doc.get(), editor.get())) << "lines came in";
    EXPECT_EQ(marcas, QStringList({"Força Capítulo", "Força Sub-Capítulo", "Ignorar linha", "Só Descrição",
                                   "Só Sumário", "Limpar"}));
    // Only the row that has a code asks the editor to resolve it; the empty codes are not passed
    // on.
    EXPECT_EQ(editor->codigos, QStringList{QStringLiteral("P100")});
    EXPECT_TRUE(texts.isEmpty()) << "no summary: " << shown();
    QStringList linhas;
    MemTable* l = t->MemLinhas;
    for (l->first(); !l->eof(); l->next())
        linhas << l->value("CAPITULO").toString() + " " + l->value("Descricao").toString();
    // Four rows give three lines, with the description-only text joined by a line break.
    EXPECT_EQ(linhas, QStringList({"001 Fundações", "001.01 Sapatas", "001.02 Vigas\r\nde fundação"}));

    // A budget not being changed, or one its editor shows read-only, opens nothing.
    editor->editavel = false;
    EXPECT_FALSE(w.Execute(doc.get(), editor.get()));
    // Restored so that the next refusal can only come from the cancelled budget.
    editor->editavel = true;
    t->Master->cancel();
    EXPECT_FALSE(w.Execute(doc.get(), editor.get()));
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ImportOrcFromExcelFormTest, ThePrefixIsKeptInTheBudgetsOwnModels) {
    TImportOrcFromExcelForm w(*dm);
    QStringList alvos;
    // Starts true so that the check for false below also proves that the settings window was
    // opened.
    bool modos = true;
    kvtest::onModal<TImportOrcFromExcelConfigForm>([&](TImportOrcFromExcelConfigForm* d) {
        alvos = d->TargetCaptions();
        // isVisibleTo asks about the buttons relative to the dialog, so the answer does not hang
        // on the dialog itself being on screen.
        modos = d->rbImportarTudo->isVisibleTo(d) || d->rbNaoActualizarExistentes->isVisibleTo(d);
        d->tePrefixoCapitulo->setText(QStringLiteral("B"));
        d->SetRowColumn(QStringLiteral("Capítulo"), QStringLiteral("C"));
        // Saved as "orc" and loaded below as "ORC": the two spellings must name the same model.
        EXPECT_TRUE(d->SaveModel(QStringLiteral("orc")));
        // Emptied first, so the "B" read after loading can only have come from the stored model.
        d->tePrefixoCapitulo->clear();
        d->LoadModel(QStringLiteral("ORC"));
        EXPECT_EQ(d->tePrefixoCapitulo->text(), QStringLiteral("B"));
        if (const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR"); !out.isEmpty()) {
            d->Pages()->setCurrentIndex(1);
            QCoreApplication::processEvents();
            EXPECT_TRUE(d->grab().save(out + QStringLiteral("/importar-orcamento-definicoes.png")));
            d->Pages()->setCurrentIndex(0);
        }
        // The dialog's values are moved into the settings before it is accepted, as they are read
        // from the import window afterwards.
        d->StoreSettings();
        d->accept();
    });
    EXPECT_TRUE(w.EditImportSettings());
    EXPECT_EQ(alvos, QStringList({"Prefixo do Capítulo", "Capítulo", "Capítulo do Cliente", "Código",
                                  "Descrição", "Sumário", "Quantidade", "Unidade", "Preço"}));
    EXPECT_FALSE(modos) << "the mode buttons are hidden";
    EXPECT_EQ(w.Settings().user1C, QStringLiteral("B"));
    // Importing everything remains the mode although its button is hidden.
    EXPECT_TRUE(w.Settings().importarTudo);
    // Models are kept in a file per user, whose name also carries the settings window's name.
    const QString modelos =
        QStringLiteral("%1/%2_ImportOrcFromExcelConfigForm.ini").arg(dm->DefsDir).arg(dm->UserID);
    const TMyIniFile ini(modelos);
    EXPECT_EQ(ini.ReadString(QStringLiteral("ORC"), QStringLiteral("User1C")), QStringLiteral("B"));
    TImportFromExcelSettings lido;
    // Read back through the settings' own loader as well: of the nine targets only the one given a
    // column is listed.
    lido.LoadFromIni(QStringLiteral("ORC"), modelos);
    EXPECT_EQ(lido.Items, QStringList{QStringLiteral("Capítulo=C")});
}

// Rows refused are told with their row and column (a clean run says nothing); a file of
// more rows than a budget takes is refused as it is read, and the grid keeps what it had.
TEST_F(ImportOrcFromExcelFormTest, RefusedRowsAreToldAndAFileOfTooManyRowsIsNotRead) {
    TImportOrcFromExcelForm w(*dm);
    const QString csv = home.file(QStringLiteral("milhao.csv"));
    {
        // The inner block closes the file before the import window reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray linha = "Betão;1\r\n";
        QByteArray texto;
        // The text is ten bytes a million times over, about 10 MB, so the space is taken once
        // instead of growing along the way.
        texto.reserve(linha.size() * 1000000);
        for (int i = 0; i < 1000000; ++i) texto += linha;
        f.write(texto);
    }
    kvtest::onModal<TImportOrcFromExcelForm>([&](TImportOrcFromExcelForm* f) {
        // A mark in the grid to show that the refused file did not empty or replace it.
        f->SheetModel()->SetText(0, 0, QStringLiteral("Fica"));
        EXPECT_FALSE(f->LoadFile(csv));
        EXPECT_EQ(f->SheetModel()->Sheet().text(0, 0), QStringLiteral("Fica"));
        // Gives the first row a quantity that is no number. The second row is valid, its comma
        // read as the decimal separator, so 2,5 arrives as 2.5.
        f->SheetModel()->SetText(0, 1, QStringLiteral("abc"));
        f->SheetModel()->SetText(1, 0, QStringLiteral("Aço"));
        f->SheetModel()->SetText(1, 1, QStringLiteral("2,5"));
        f->Settings().Items = {QStringLiteral("Descrição=A"), QStringLiteral("Quantidade=B")};
        f->ImportRows();
        f->reject();
    });
    // One accepted row is enough for true, even though the other was refused.
    EXPECT_TRUE(w.Execute(doc.get(), editor.get()));
    // The messages come in the order of the two steps: the file refused for its size, then the
    // summary of the import. Rows are told from 1 and columns by letter, so the cell at 0, 1 is
    // "Linha 1, coluna B".
    EXPECT_EQ(texts, QStringList(
                         {QStringLiteral("O ficheiro tem demasiadas linhas (máximo 10000)."),
                          TSpreadsheetImport::ResultText(
                              1, 1, {QStringLiteral("Linha 1, coluna B: Valor inválido em \"Qtd.\": abc")})}))
        << shown();
    MemTable* l = t->MemLinhas;
    ASSERT_EQ(l->recordCount(), 1);
    l->first();
    EXPECT_EQ(l->value("Descricao").toString(), QStringLiteral("Aço"));
    EXPECT_DOUBLE_EQ(l->value("Qtd").toDouble(), 2.5);
}

} // namespace
