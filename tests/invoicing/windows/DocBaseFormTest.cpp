// The editor base under a small family of its own, offscreen: invoices FT of series A,
// numbers 1 to 3 of 2024, moved through, opened by key and by bar code, switched between
// types, saved and closed through the family's operations.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/engine/DocPendentes.h"
#include "invoicing/engine/DocBase.h"
#include "invoicing/windows/DocBaseForm.h"
#include "invoicing/windows/LoadDocForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/ui/RibbonBar.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

using namespace kv;

namespace {

constexpr int kMenuEditor = 30410;

// FT issues in series, GT has no series, FNA stays on a closed document; RES is kept for
// another user and INA is inactive, so neither is offered.
const char* kFamilia =
    "DELETE FROM TAB_IVAS;\n"
    "INSERT INTO TAB_IVAS (ID, DESIGNACAO, TAXA, INCLUIDO, INACTIVO) VALUES (1, 'Normal', 23, 0, 0);\n"
    "UPDATE TAB_GERAL SET IVA_VENDA_ID = 1, IVA_COMPRA_ID = 1 WHERE FILIAL = '';\n"
    "INSERT INTO ARTIGOS (CODIGO, NOME, IVA_VENDA_ID) VALUES ('A1', 'Areia', 1);\n"
    "INSERT INTO ARTIGOS_PRECOS (CODIGO, PRECO_VENDA1, PRECO_VENDA2, PRECO_VENDA3, PRECO_VENDA4, "
    "PRECO_VENDA5) "
    "VALUES ('A1', 10, 20, 30, 40, 50);\n"
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('A', 'Série A');\n"
    "INSERT INTO TAB_SERIES (SERIE_ID, DESIGNACAO) VALUES ('B', 'Série B');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, FORMULARIO1) "
    "VALUES ('FT', 'Factura', 0, 0, 1, 1, 'Factura.xml');\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
    "VALUES ('GT', 'Guia sem série', 0, 0, 0, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, DOC_FNA) "
    "VALUES ('FNA', 'Factura que fica', 0, 0, 1, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO) "
    "VALUES ('RES', 'Reservada', 0, 0, 1, 1);\n"
    "INSERT INTO TAB_TIPODOC_USERS (CODIGO, USER_ID) VALUES ('RES', 7);\n"
    "INSERT INTO TAB_TIPODOC (CODIGO, DESIGNACAO, TIPO_DOC, DESTINO, DOC_SERIES, DOC_EMISSAO, INACTIVO) "
    "VALUES ('INA', 'Inactiva', 0, 0, 1, 1, 1);\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, BARCODE, NOME) "
    "VALUES (101, 'FT', 'A', 2024, 1, '2024-03-01', 0, 'FTA1', 'Primeiro');\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, BARCODE, NOME) "
    "VALUES (102, 'FT', 'A', 2024, 2, '2024-03-02', 0, 'FTA2', 'Segundo');\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, BARCODE, NOME) "
    "VALUES (103, 'FT', 'A', 2024, 3, '2024-03-03', 0, 'FTA3', 'Terceiro');\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, NOME) "
    "VALUES (104, 'FT', 'B', 2024, 1, '2024-03-04', 0, 'Outra série');\n"
    "INSERT INTO DOCUMENTOS (ID, TIPO_DOC, SERIE, ANO, NUMERO, DATA, ESTADO, NOME) "
    "VALUES (105, 'FNA', 'A', 2024, 1, '2024-03-05', 1, 'Fechada');\n";

// The smallest family: it opens on the kit, loads a document's lines and notes what the
// base asks of it.
class FamiliaTeste : public TDocBaseForm {
public:
    explicit FamiliaTeste(TMyDM& dm) : TDocBaseForm(dm) { HelpContext = kMenuEditor; }

    QStringList chamadas;    // the family's operations, in order
    int estado = -99;        // the last EnableDoc
    int skips = 0;           // SkipDoc runs
    bool verificava = false; // the line-check flag during the last SkipDoc
    int stocks = 0;          // UpdateStocksCaption runs
    int tagFormulario = -1;  // CallerBarItemTag seen by a form button

    bool InitiateDlg(const QString& tipo, const QString& serie) override {
        if (!OpenFiles()) return false;
        SetTipoDoc(tipo, serie);
        return true;
    }
    void InicializarNovoDocumento(bool limpar) override {
        Documento->NovoDocumento(limpar);
        estado = -1;
    }
    void SkipDoc() override {
        ++skips;
        verificava = Documento->LoadLinhasCheckFields();
        if (Tabelas->Master->isEmpty()) return;
        Documento->LoadLinhas();
        EnableDoc(Tabelas->Master->value("ESTADO").toInt());
    }
    void EnableDoc(int e) override { estado = e; }
    void UpdateStocksCaption() override { ++stocks; }
    void NovoDocumento() override { InicializarNovoDocumento(true); }
    void GuardarDocumento() override { chamadas << "Guardar"; }
    void FecharDocumento() override {
        chamadas << "Fechar";
        // What a closing store leaves: the document closed, its master on the stored row.
        kv::FibDataSet* m = Tabelas->Master;
        if (!m->isEmpty() && m->value("ESTADO").toInt() == 0) {
            m->edit();
            m->setValue("ESTADO", 1);
            m->post();
        }
        DoAfterSave(true);
    }
    void ImprimirDocumento() override { chamadas << "Imprimir"; }
    void VisualizarDocumento() override {}
    void ImprimirPDFDocumento() override {}
    void PesquisarDocumento() override {}
    void FecharJanela() override { close(); }
    void ReportsListClickExecute() override {}
    void Form1ClickExecute() override { tagFormulario = CallerBarItemTag; }
    void Form2ClickExecute() override {}
    void Form3ClickExecute() override {}

    int numero() const { return Tabelas->Master->isEmpty() ? 0 : Tabelas->Master->value("NUMERO").toInt(); }
    void linhaEscrita(const QString& texto) {
        Tabelas->MemLinhas->append();
        Tabelas->MemLinhas->setValue("Descricao", texto);
        Tabelas->MemLinhas->post();
    }
    int linhas() const { return Tabelas->MemLinhas->recordCount(); }
};

struct DocBaseFormTest : CompanyUserFixture {
    std::unique_ptr<FamiliaTeste> f;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openCompany(QString::fromUtf8(kFamilia), kMenuEditor, kAllRights));
        RegisterDocumentos();
        dm->SetSerie(QStringLiteral("A"));
        f = std::make_unique<FamiliaTeste>(*dm);
    }
    void TearDown() override {
        f.reset();
        CompanyUserFixture::TearDown();
    }
    // The family on FT/A document n of 2024.
    void mostrar(int n) {
        ASSERT_TRUE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), n, 2024)) << shown();
        ASSERT_EQ(f->numero(), n);
    }
};

TEST_F(DocBaseFormTest, TheFourMovesWalkTheSeriesAndANewDocumentIsLeftOnlyWhenAsked) {
    struct Caso {
        int de;
        void (TDocBaseForm::*mover)();
        int para;
    } casos[] = {{2, &TDocBaseForm::IrParaPrimeiroDocumento, 1},
                 {1, &TDocBaseForm::IrParaUltimoDocumento, 3},
                 {1, &TDocBaseForm::IrParaProximoDocumento, 2},
                 {3, &TDocBaseForm::IrParaAnteriorDocumento, 2},
                 {3, &TDocBaseForm::IrParaProximoDocumento, 3}}; // nothing after the last
    for (const Caso& c : casos) {
        ASSERT_NO_FATAL_FAILURE(mostrar(c.de));
        ((*f).*c.mover)();
        EXPECT_EQ(f->numero(), c.para) << "from " << c.de;
        EXPECT_EQ(f->lblNumero->text(), QString::number(c.para));
    }

    // "Anterior" on a new document shows the last one.
    f->NovoDocumento();
    ASSERT_TRUE(f->EmInsercao());
    f->IrParaAnteriorDocumento();
    EXPECT_EQ(f->numero(), 3);
    EXPECT_EQ(f->estado, 0);

    // "Próximo" on a new document finds nothing after it: the master is not read again.
    f->NovoDocumento();
    int aberturas = 0;
    f->Tabelas->Master->afterOpen.add([&](DataSet&) { ++aberturas; });
    const int skips = f->skips;
    f->IrParaProximoDocumento();
    EXPECT_EQ(aberturas, 0);
    EXPECT_FALSE(f->EmInsercao());
    EXPECT_EQ(f->skips, skips + 1);

    // Typed lines are dropped only when the user says so.
    f->NovoDocumento();
    f->linhaEscrita(QStringLiteral("Betão"));
    answer = kv::AnswerNo;
    f->IrParaAnteriorDocumento();
    EXPECT_EQ(texts.value(texts.size() - 1), QString::fromUtf8("Quer sair e perder as alterações?"));
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->linhas(), 1);
    answer = kv::AnswerYes;
    f->IrParaAnteriorDocumento();
    EXPECT_EQ(f->numero(), 3);

    // Nothing moves while a save or a load runs.
    for (bool* guarda : {&f->_SaveDocActive, &f->_SkipDocActive}) {
        *guarda = true;
        f->IrParaPrimeiroDocumento();
        EXPECT_EQ(f->numero(), 3);
        *guarda = false;
    }
    f->_SaveDocActive = true;
    f->ConsultarCodigoBarras(QStringLiteral("FTA1"));
    EXPECT_EQ(f->numero(), 3);
    f->_SaveDocActive = false;
}

TEST_F(DocBaseFormTest, ByKeyTheSeriesRightAndAMissingNumberLeaveTheEditorWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(mostrar(2));
    texts.clear();
    EXPECT_FALSE(f->MostrarDocumento(QStringLiteral("FT"), QStringLiteral("B"), 1, 2024));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(kSerieNaoPermitida)});
    EXPECT_EQ(f->numero(), 2);
    texts.clear();
    EXPECT_FALSE(f->MostrarDocumento(QStringLiteral("FT"), QStringLiteral("A"), 9, 2024));
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(kDocumentoNaoExiste)});
    EXPECT_EQ(f->numero(), 2);

    // The key dialog lists what the user may issue, with its values bound, and opens the
    // chosen document.
    QStringList oferecidos;
    kvtest::onModal<TLoadDocForm>([&](TLoadDocForm* w) {
        for (int i = 0; i < w->lcbTipoDoc->count(); ++i) oferecidos << w->lcbTipoDoc->itemData(i).toString();
        w->seNumero->setValue(3);
        w->btnOk->click();
    });
    f->ConsultarDocumento();
    EXPECT_EQ(oferecidos, QStringList({"FNA", "FT", "GT"}));
    EXPECT_EQ(f->numero(), 3);
    EXPECT_EQ(f->TipoDocComboBox->count(), 3);

    // With the right the other series opens.
    kvtest::SystemFixture::exec(
        dm->MainDatabase(),
        QStringLiteral("UPDATE USERS SET CONSULTA_DOC_OUTRA_SERIE = 1 WHERE USER_ID = 50;"));
    EXPECT_TRUE(f->MostrarDocumento(QStringLiteral("FT"), QStringLiteral("B"), 1, 2024));
    EXPECT_EQ(f->lblEntidadeNome->text(), QString::fromUtf8("Outra série"));
    EXPECT_EQ(f->lblSerie->text(), QStringLiteral("B"));
}

TEST_F(DocBaseFormTest, ABarCodeOpensItsDocumentAndAMissWhileTypingKeepsTheLines) {
    ASSERT_NO_FATAL_FAILURE(mostrar(3));
    f->ConsultarCodigoBarras(QStringLiteral("FTA2"));
    EXPECT_EQ(f->numero(), 2);

    f->NovoDocumento();
    f->linhaEscrita(QStringLiteral("Areia"));
    texts.clear();
    // Typed in the ribbon's box, upper-cased on Enter.
    f->beBarCodeSearch->setText(QStringLiteral("nada"));
    QTest::keyClick(f->beBarCodeSearch, Qt::Key_Return);
    EXPECT_EQ(texts, QStringList{QString::fromUtf8(kCodigoBarrasNaoExiste)});
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->linhas(), 1);
}

TEST_F(DocBaseFormTest, SwitchingTypesKeepsUnknownOnesOutSeriesFollowTheTypeAndLinesSurviveOnlyWhileTyping) {
    ASSERT_NO_FATAL_FAILURE(mostrar(1));
    // Unknown and restricted codes keep the current type.
    for (const char* tipo : {"XX", "RES", "INA"}) {
        f->SetTipoDoc(QString::fromLatin1(tipo), QStringLiteral("A"));
        EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("FT")) << tipo;
    }
    EXPECT_EQ(f->numero(), 1);

    // A type without series takes "-"; from a shown document a clean new one starts.
    f->SetTipoDoc(QStringLiteral("GT"), QStringLiteral("A"));
    EXPECT_EQ(f->Documento->Serie(), QStringLiteral("-"));
    EXPECT_EQ(f->lblSerie->text(), QStringLiteral("-"));
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->linhas(), 0);
    EXPECT_EQ(f->TipoDocComboBox->currentData().toString(), QStringLiteral("GT"));

    // While typing, the lines go with the document to its new type.
    f->linhaEscrita(QStringLiteral("Tijolo"));
    f->SetTipoDoc(QStringLiteral("FT"), QStringLiteral("A"));
    EXPECT_EQ(f->Documento->Serie(), QStringLiteral("A"));
    EXPECT_TRUE(f->EmInsercao());
    EXPECT_EQ(f->linhas(), 1);

    // The type box switches too.
    const int gt = f->TipoDocComboBox->findData(QStringLiteral("GT"));
    f->TipoDocComboBox->setCurrentIndex(gt);
    emit f->TipoDocComboBox->activated(gt);
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("GT"));
}

TEST_F(DocBaseFormTest, AnOpenDocumentKeepsItsYearAndANewOneTakesAny) {
    ASSERT_NO_FATAL_FAILURE(mostrar(1));
    f->Tabelas->Master->edit();
    QString erro;
    EXPECT_FALSE(f->ValidateDate(QDateTime(QDate(2025, 1, 2), QTime()), erro));
    EXPECT_EQ(erro, QString::fromUtf8("Não pode alterar a data do documento para um ano diferente!"));
    erro.clear();
    EXPECT_TRUE(f->ValidateDate(QDateTime(QDate(2024, 12, 31), QTime()), erro));
    EXPECT_TRUE(erro.isEmpty());
    f->NovoDocumento();
    EXPECT_TRUE(f->ValidateDate(QDateTime(QDate(2025, 1, 2), QTime()), erro));
}

TEST_F(DocBaseFormTest, TheFunctionKeysReachTheFamilyAndWhatFollowsASaveDependsOnTheType) {
    ASSERT_NO_FATAL_FAILURE(mostrar(1));
    for (Qt::Key k : {Qt::Key_F7, Qt::Key_F8, Qt::Key_F9}) QTest::keyClick(f->LinhasGridView->view(), k);
    EXPECT_EQ(f->chamadas, QStringList({"Guardar", "Fechar", "Imprimir"}));
    // FT closed: a new document follows.
    EXPECT_TRUE(f->EmInsercao());

    // A type that stays on its closed document: read-only there.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("FNA"), QStringLiteral("A"), 1, 2024));
    f->FecharDocumento();
    EXPECT_EQ(f->estado, 1);
    EXPECT_FALSE(f->EmInsercao());
    EXPECT_EQ(f->numero(), 1);

    // Saved without closing: the document stays open for editing.
    f->DoAfterSave(false);
    EXPECT_TRUE(f->EmEdicao());
    EXPECT_EQ(f->estado, 0);

    // Nothing runs while a save does.
    f->_SaveDocActive = true;
    QTest::keyClick(f.get(), Qt::Key_F7);
    EXPECT_EQ(f->chamadas.size(), 4);
    f->_SaveDocActive = false;

    // A load checks the lines' fields for itself only, and does not show the window.
    f->hide();
    ASSERT_TRUE(f->LoadDocumento(QStringLiteral("FT"), QStringLiteral("A"), 2, 2024, true));
    EXPECT_TRUE(f->verificava);
    EXPECT_FALSE(f->Documento->LoadLinhasCheckFields());
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->LoadDocumento(QStringLiteral("FT"), QStringLiteral("A"), 9, 2024, true));
    f->IrParaProximoDocumento();
    EXPECT_FALSE(f->verificava);
}

TEST_F(DocBaseFormTest, TheFormButtonsNameTheTypesReportsAndActForTheButtonThatOpenedThem) {
    ASSERT_NO_FATAL_FAILURE(mostrar(1));
    EXPECT_EQ(f->Form1Button->text(), QString::fromUtf8("Formulário 1: Factura.xml"));
    EXPECT_TRUE(f->Form1Button->isEnabled());
    EXPECT_EQ(f->Form2Button->text(), QString::fromUtf8("Formulário 2: "));
    EXPECT_FALSE(f->Form2Button->isEnabled());
    f->AbrirMenuFormularios(3);
    f->Form1Button->trigger();
    EXPECT_EQ(f->tagFormulario, 3);

    // "Ordenação" lets the headers sort the lines; off again, the typed order is back.
    EXPECT_FALSE(f->LinhasGridView->sortingAllowed());
    f->btnSortLinhas->trigger();
    EXPECT_TRUE(f->LinhasGridView->sortingAllowed());
    f->LinhasGridView->headerClicked(1, false);
    EXPECT_FALSE(f->LinhasGridView->sortState().isEmpty());
    f->btnSortLinhas->trigger();
    EXPECT_TRUE(f->LinhasGridView->sortState().isEmpty());
}

TEST_F(DocBaseFormTest, TheCalculatorIsTheOneOfTheSettingsOrAMessage) {
    ASSERT_NO_FATAL_FAILURE(mostrar(1));
    struct Caso {
        const char* programa;
        bool falha;
    } casos[] = {{"/nao/existe/calc", true}, {"/bin/true", false}};
    for (const Caso& c : casos) {
        dm->Settings()->WriteString(QStringLiteral("Geral"), QStringLiteral("Calculadora"),
                                    QString::fromLatin1(c.programa));
        texts.clear();
        f->CalculatorButton->trigger();
        EXPECT_EQ(texts.contains(QString::fromUtf8("Não foi possível chamar a calculadora!")), c.falha)
            << c.programa;
    }
}

TEST_F(DocBaseFormTest, TheRegistryShowsDocumentsAndACommandStartsANewOneOfItsType) {
    RegisterDocEditor(tdVendasCompras, TDocEditorRegistry::Customers, [this] { return f.get(); });
    TShowDocFn mostrar = TDocEditorRegistry::instance().Find(int(tdVendasCompras), 0);
    ASSERT_TRUE(mostrar);
    mostrar(TDocKey{QStringLiteral("FT"), QStringLiteral("A"), 2, 2024, {}});
    TDocEditorRegistry::instance().Unregister(int(tdVendasCompras), TDocEditorRegistry::Customers);
    EXPECT_EQ(f->numero(), 2);
    EXPECT_TRUE(f->isVisible());

    ASSERT_TRUE(f->Execute(QStringLiteral("GT")));
    EXPECT_EQ(f->Documento->TipoDoc(), QStringLiteral("GT"));
    EXPECT_TRUE(f->EmInsercao());

    // Without the right to the editor nothing opens.
    grant(QStringLiteral("ACEDE = 0"));
    f->hide();
    EXPECT_FALSE(f->ShowDoc(QStringLiteral("FT"), QStringLiteral("A"), 1, 2024));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(DocBaseFormTest, ACodeTypedInALineFillsItAndThePricePanelShowsTheArticle) {
    ASSERT_NO_FATAL_FAILURE(mostrar(1));
    f->NovoDocumento();
    f->Tabelas->MemLinhas->append();
    ASSERT_TRUE(f->ProdutoChanged(QStringLiteral("A1"), false));
    EXPECT_EQ(f->Tabelas->MemLinhas->value("DESCRICAO").toString(), QStringLiteral("Areia"));
    EXPECT_EQ(f->stocks, 1);
    EXPECT_FALSE(f->_ProdutoChangedActive);

    f->MostrarPrecosArtigo(QStringLiteral("A1"));
    QStringList com, sem;
    for (int n = 0; n < 5; ++n) {
        com << f->lblPVPComIva[n]->text();
        sem << f->lblPVPSemIva[n]->text();
    }
    EXPECT_EQ(com, QStringList({"12,30", "24,60", "36,90", "49,20", "61,50"}));
    EXPECT_EQ(sem, QStringList({"10,00", "20,00", "30,00", "40,00", "50,00"}));
    f->MostrarPrecosArtigo(QStringLiteral("NADA"));
    EXPECT_TRUE(f->lblPVPComIva[0]->text().isEmpty());

    // Lines from a file; those it could not take are named at the end.
    kvtest::TempDir dir;
    const QString ficheiro = dir.file(QStringLiteral("linhas.txt"));
    kvtest::writeFile(ficheiro, "A1,2\nNADA,1\nA1\n");
    texts.clear();
    f->ImportarLinhasDe(ficheiro);
    EXPECT_EQ(texts, QStringList{"1 linha(s) do ficheiro não foram importadas (linhas 2).\n\n"
                                 "Linha 2: O artigo \"NADA\" não existe ou está inactivo."});
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 2); // the line being typed gave way
}

// Every caption of the window whole at the size of a small screen; a picture when asked.
TEST_F(DocBaseFormTest, TheWindowShowsEveryCaptionWhole) {
    ASSERT_NO_FATAL_FAILURE(mostrar(2));
    f->resize(1280, 700);
    f->show();
    QCoreApplication::processEvents();
    for (QLabel* l : f->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty()) continue;
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
    }
    for (QToolButton* b : f->findChildren<QToolButton*>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    }
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        EXPECT_TRUE(f->grab().save(out + QStringLiteral("/editor-base.png")));
    }
}

} // namespace
