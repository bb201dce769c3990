// "Registo de Formulários", its picker and the template editor offscreen: registering
// files under a type, exclusivity, the changes kept until "Guardar Alterações", the
// rights and the question, and editing, checking, previewing and saving a template.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/common/engine/Reports.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "output/reports/engine/ReportsReg.h"
#include "output/reports/windows/ReportEditorForm.h"
#include "output/reports/windows/ReportsRegForm.h"
#include "output/windows/OutputWindows.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/NamedSql.h"
#include "platform/ui/ReportPreview.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <sys/stat.h>

using namespace kv;

namespace {

// Works the template register, its file picker and the template editor as a user would, through
// their real modal loops. A handler given to onModal runs once the window is up, so it is set
// before the call that blocks, and handlers nest where one window opens another; each must end by
// closing its window or the call does not return. What the register changes stays in its own data
// set until Guardar, and the tests tell the two apart by comparing that data set's count with a
// count taken from the database. Template files live in the company's report folder, which SetUp
// fills.
struct ReportsRegFormTest : CompanyUserFixture {
    // Built on the company's dm, so it is made after the company opens and released before it
    // closes.
    std::unique_ptr<TReportsRegForm> form;

    void SetUp() override {
        static const bool registado = (RegisterOutput(), true);
        Q_UNUSED(registado);
        // The rights are given for the register's own menu entry; the test on the create right
        // narrows them later.
        ASSERT_NO_FATAL_FAILURE(openCompany(QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"),
                                            TReportsRegForm::kMenu, kAllRights));
        // Written out of alphabetical order so that a sorted list proves the sorting. The .fr3
        // file and the folder named like a template, made just below, are there to be left out of
        // the picker.
        for (const char* nome : {"b.xml", "a.xml", "c.xml", "antigo.fr3"})
            escrever(QLatin1String(nome), "<report/>");
        QDir(dm->ReportsDir).mkdir(QStringLiteral("sub.xml"));
        form = std::make_unique<TReportsRegForm>(*dm);
    }
    void TearDown() override {
        kvtest::cancelModalWaits();
        form.reset();
        CompanyUserFixture::TearDown();
    }
    void escrever(const QString& nome, const QByteArray& texto) {
        // Opening for writing empties an existing file, so a repeated name replaces its content.
        QFile f(QDir(dm->ReportsDir).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    // REPORTS as another connection sees it: the committed rows of the type.
    int guardados(int tipo) {
        return kvtest::scalar(dm->MainDatabase(),
                              QStringLiteral("SELECT COUNT(*) FROM REPORTS WHERE TIPO = :T"),
                              {{QStringLiteral("T"), tipo}})
            .toInt();
    }
    void focar(int tipo) {
        // The iterator goes through the whole tree, sub-types included. A type that is not in the
        // tree leaves the selection as it was, and the final assertion reports that instead of
        // letting the test go on with another type.
        QTreeWidgetItemIterator it(form->Tipos);
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == tipo) form->Tipos->setCurrentItem(*it);
        ASSERT_EQ(form->TipoActual(), tipo);
    }
    static void screenshot(QWidget* w, const QString& name) {
        // Without the environment variable no picture is taken, so ordinary runs write nothing
        // extra.
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (!out.isEmpty()) w->grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

TEST_F(ReportsRegFormTest, ThePickerListsTheFoldersTemplatesOnly) {
    TReportsDirForm* picker = EnsureReportsDirForm();
    // Filled beforehand to show that the picker leaves the list alone both when cancelled and when
    // accepted with nothing selected. The second case still returns true, so true does not mean
    // that a file was chosen.
    QStringList lista{QStringLiteral("x")};
    kvtest::onModal<TReportsDirForm>([](TReportsDirForm* p) {
        QStringList nomes;
        for (int i = 0; i < p->Lista->count(); ++i) nomes << p->Lista->item(i)->text();
        // With the shipped templates, put in place when the company opened.
        EXPECT_EQ(nomes, QStringList({"a.xml", "AutoMedicao.xml", "b.xml", "c.xml", "Cheque.xml", "Encomenda.xml", "Factura.xml",
                                      "GuiaRemessa.xml", "Inventario.xml", "MovimentoStock.xml", "Orcamento.xml", "Pagamento.xml", "Producao.xml",
                                      "Recibo.xml"}));
        p->btnCancelar->click();
    });
    EXPECT_FALSE(picker->Execute(dm->ReportsDir, lista));
    kvtest::onModal<TReportsDirForm>([](TReportsDirForm* p) { p->btnAceitar->click(); });
    EXPECT_TRUE(picker->Execute(dm->ReportsDir, lista));
    EXPECT_EQ(lista, QStringList{QStringLiteral("x")});
}

// Devices, FIFOs and links to them in the folder are not offered; a file too large for a
// template is offered but refused when opened, as are the others if named.
TEST_F(ReportsRegFormTest, ThePickerOffersRegularFilesAndTheEditorRefusesTheRest) {
    const QDir pasta(dm->ReportsDir);
    // The link points to a device that yields bytes without end, while the next one points to an
    // ordinary template. The first must be missing from the list and the second present, so links
    // are judged by their target.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), pasta.filePath(QStringLiteral("zero.xml"))));
    ASSERT_TRUE(
        QFile::link(pasta.filePath(QStringLiteral("a.xml")), pasta.filePath(QStringLiteral("ligado.xml"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pasta.filePath(QStringLiteral("fila.xml"))).constData(), 0600), 0);
    {
        QFile big(pasta.filePath(QStringLiteral("grande.xml")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 20 << 20 is 20,971,520 bytes. resize sets the length without data having to be written.
        ASSERT_TRUE(big.resize(20 << 20));
    }
    EXPECT_EQ(
        ModelosDaPasta(dm->ReportsDir),
        QStringList({"a.xml", "AutoMedicao.xml", "b.xml", "c.xml", "Cheque.xml", "Encomenda.xml", "Factura.xml", "grande.xml",
                     "GuiaRemessa.xml", "Inventario.xml", "ligado.xml", "MovimentoStock.xml", "Orcamento.xml", "Pagamento.xml", "Producao.xml",
                     "Recibo.xml"}));

    TReportEditorForm* editor = EnsureReportEditorForm(*dm);
    for (const char* nome : {"zero.xml", "fila.xml", "grande.xml"}) {
        SCOPED_TRACE(nome);
        texts.clear();
        bool aberto = false;
        // Here in case a file is wrongly accepted: the editor would then open and block the test.
        // When the file is refused the handler is left waiting, so it is cancelled before the next
        // turn.
        kvtest::onModal<TReportEditorForm>([&](TReportEditorForm* e) {
            aberto = true;
            e->reject();
        });
        // Refused before any read: one of the device or the FIFO would never return.
        EXPECT_FALSE(editor->Execute(QString::fromUtf8(nome)));
        EXPECT_FALSE(aberto);
        kvtest::cancelModalWaits();
        ASSERT_EQ(texts.size(), 1) << shown();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Modelo \"%1\": ").arg(QString::fromUtf8(nome))))
            << shown();
    }
}

TEST_F(ReportsRegFormTest, RegisteringExclusivityAndSavingTheChanges) {
    kvtest::onModal<TReportsRegForm>([&](TReportsRegForm* f) {
        // The top-level types in bold.
        ASSERT_GT(f->Tipos->topLevelItemCount(), 0);
        EXPECT_TRUE(f->Tipos->topLevelItem(0)->font(0).bold());
        focar(13);
        // The budgets' shipped template is registered already.
        const int registados = f->ibtReports->recordCount();
        const int antes = guardados(13);
        // Takes the first three names of the sorted list, so Registar has to answer 3. Nothing
        // prevents a file from being chosen again in the next round.
        const auto escolher = [](TReportsDirForm* p) {
            for (int i = 0; i < 3; ++i) p->Lista->item(i)->setSelected(true);
            p->btnAceitar->click();
        };
        kvtest::onModal<TReportsDirForm>(escolher);
        EXPECT_EQ(f->Registar(), 3);
        kvtest::onModal<TReportsDirForm>([](TReportsDirForm* p) {
            p->Lista->item(0)->setSelected(true);
            p->btnAceitar->click();
        });
        EXPECT_EQ(f->Registar(), 1); // the same file again is a fourth row
        EXPECT_EQ(f->ibtReports->recordCount(), registados + 4);
        EXPECT_EQ(guardados(13), antes); // not saved yet
        screenshot(f, QStringLiteral("reports-reg"));

        // Exclusive to the user, then saved.
        f->ibtReports->first();
        EXPECT_TRUE(f->Exclusividade(kUserId));
        EXPECT_TRUE(f->Guardar());
        EXPECT_EQ(guardados(13), antes + 4);
        QStringList dele, dosOutros;
        LoadReportList(dm->MainDatabase(), kUserId, dele, 13);
        LoadReportList(dm->MainDatabase(), 999, dosOutros, 13);
        // The user sees the rows open to everybody and the one reserved for them; user 999 sees
        // one fewer.
        EXPECT_EQ(dele.size(), dosOutros.size() + 1);
        EXPECT_TRUE(f->Exclusividade(QVariant()));
        EXPECT_TRUE(f->Guardar());
        dosOutros.clear();
        LoadReportList(dm->MainDatabase(), 999, dosOutros, 13);
        // A null user lifts the exclusivity. dele was loaded while the row was still exclusive and
        // counted it then, so equal sizes mean that the other user now sees that row too.
        EXPECT_EQ(dele.size(), dosOutros.size());

        // Removing asks: "Não" keeps it, "Sim" takes the row (the file stays).
        const QString ficheiro = f->ibtReports->value(QStringLiteral("FICHEIRO")).toString();
        answer = AnswerNo;
        EXPECT_FALSE(f->Remover());
        EXPECT_EQ(f->ibtReports->recordCount(), registados + 4);
        answer = AnswerYes;
        EXPECT_TRUE(f->Remover());
        EXPECT_EQ(f->ibtReports->recordCount(), registados + 3);
        EXPECT_TRUE(QFile::exists(QDir(dm->ReportsDir).filePath(ficheiro)));
        EXPECT_TRUE(texts.contains(QStringLiteral("Quer remover este relatório?")));

        // Closing without saving: the removal goes back.
        f->close();
    });
    const int antes = guardados(13);
    form->Execute();
    // The four rows saved inside the handler are there, and the removal, made after the last
    // Guardar, is not. This antes was read before Execute and is not the one inside the handler.
    EXPECT_EQ(guardados(13), antes + 4);
}

TEST_F(ReportsRegFormTest, RegisteringNeedsTheCreateRight) {
    // Leaves the access right alone, so the window opens but registering is refused.
    grant(QStringLiteral("ACEDE = 1"));
    kvtest::onModal<TReportsRegForm>([&](TReportsRegForm* f) {
        focar(11);
        texts.clear();
        EXPECT_EQ(f->Registar(), 0); // no picker: its wait would never end
        EXPECT_EQ(texts.size(), 1) << shown();
        f->close();
    });
    form->Execute();
}

TEST_F(ReportsRegFormTest, TheEditorChecksPreviewsAndSavesWhole) {
    TReportEditorForm* editor = EnsureReportEditorForm(*dm);
    kvtest::onModal<TReportEditorForm>([&](TReportEditorForm* e) {
        EXPECT_TRUE(e->Texto->toPlainText().contains(QStringLiteral("<report")));
        // A name that climbs out of the report folder has to be refused by Guardar with a message.
        e->edNome->setText(QStringLiteral("../fora.xml"));
        EXPECT_FALSE(e->Guardar());
        EXPECT_TRUE(texts.value(texts.size() - 1).contains(QString::fromUtf8("não é válido"))) << shown();

        // The expression ends in a plus with nothing after it. The field stands on the third line
        // of this text, and that is the line the error must give.
        e->Texto->setPlainText(
            QStringLiteral("<report>\n  <band type=\"masterData\" dataset=\"DBDocumentos\" "
                           "height=\"5\">\n    <field x=\"0\" y=\"0\" w=\"9\" h=\"5\" "
                           "expr=\"DBDocumentos.NADA +\"/>\n  </band>\n</report>\n"));
        texts.clear();
        const QString erro = e->Verificar();
        EXPECT_TRUE(erro.contains(QStringLiteral("linha 3"))) << erro.toStdString(); // the field

        // A valid one, previewed over no document, and saved twice: one whole file.
        e->Texto->setPlainText(
            QStringLiteral("<report title=\"Teste\">\n  <band type=\"pageHeader\" height=\"8\">\n"
                           "    <text x=\"0\" y=\"0\" w=\"190\" h=\"6\">[DBTab_Geral.EMPRESA_NOME] "
                           "[DBDocumentos.TIPO_DOC]</text>\n  </band>\n</report>\n"));
        EXPECT_TRUE(e->Verificar().isEmpty());
        bool previsto = false;
        kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
            previsto = true;
            p->reject();
        });
        EXPECT_TRUE(e->PreVisualizar()) << shown();
        EXPECT_TRUE(previsto);
        e->edNome->setText(QStringLiteral("novo.xml"));
        EXPECT_TRUE(e->Guardar());
        // The second save meets the file written by the first and has to replace it without
        // complaint.
        EXPECT_TRUE(e->Guardar());
        screenshot(e, QStringLiteral("report-editor"));
        e->reject();
    });
    editor->Execute(QString());
    QFile f(QDir(dm->ReportsDir).filePath(QStringLiteral("novo.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("</report>\n"));
}

TEST_F(ReportsRegFormTest, AListsCategoryDesignsOnTheListItsTemplatesRead) {
    // A list of category 80700 whose templates read it as "DBListaTeste".
    static const NamedSql sql({"-- name: LISTA_TESTE_RELATORIO\n"
                               "SELECT CAST(:U AS VARCHAR(20)) AS QUEM FROM RDB$DATABASE\n"});
    TAnaliseMembro membro;
    membro.chave = QStringLiteral("ListaTesteRelatorio");
    membro.categoria = 80700;
    membro.query = QStringLiteral("LISTA_TESTE_RELATORIO");
    membro.sql = &sql;
    membro.dadosRelatorio = QStringLiteral("DBListaTeste");
    // Gives the query's U parameter its value before the list is opened for the preview.
    membro.parametros = [](TMyDM&, FibDataSet& lista) {
        lista.setParam(QStringLiteral("U"), QStringLiteral("RUI"));
    };
    TAnaliseMembros::instance().add(membro);
    // One template serves both halves: it can be previewed where its data set is known and has to
    // be refused where it is not.
    const QString modelo =
        QStringLiteral("<report>\n  <band type=\"masterData\" dataset=\"DBListaTeste\" height=\"5\">\n"
                       "    <text x=\"0\" y=\"0\" w=\"90\" h=\"5\">[DBListaTeste.QUEM] [Filtro]</text>\n  "
                       "</band>\n</report>\n");

    // From the register, on the list's category: its data set instead of the documents'.
    bool previsto = false;
    kvtest::onModal<TReportsRegForm>([&](TReportsRegForm* f) {
        focar(80700);
        // Set before NovoFormulario, which opens the editor on the type in focus and blocks until
        // it closes. The document box is hidden here, as a list's template has no document to be
        // tried on.
        kvtest::onModal<TReportEditorForm>([&](TReportEditorForm* e) {
            EXPECT_EQ(e->DadosDisponiveis(), QStringList{QStringLiteral("DBListaTeste")});
            EXPECT_FALSE(e->Documento->isVisibleTo(e));
            EXPECT_TRUE(e->lbDados->text().contains(QStringLiteral("DBListaTeste")));
            e->Texto->setPlainText(modelo);
            kvtest::onModal<ui::TReportPreviewForm>([&](ui::TReportPreviewForm* p) {
                previsto = true;
                p->reject();
            });
            EXPECT_TRUE(e->PreVisualizar()) << shown();
            e->resize(1366, 768);
            screenshot(e, QStringLiteral("report-editor-lista"));
            e->reject();
        });
        f->NovoFormulario();
        f->reject();
    });
    form->Execute();
    EXPECT_TRUE(previsto);

    // A documents' category: the documents' data sets, and the list's name is unknown there.
    TReportEditorForm* editor = EnsureReportEditorForm(*dm);
    kvtest::onModal<TReportEditorForm>([&](TReportEditorForm* e) {
        EXPECT_TRUE(e->DadosDisponiveis().contains(QStringLiteral("DBDocumentos")));
        EXPECT_FALSE(e->DadosDisponiveis().contains(QStringLiteral("DBListaTeste")));
        EXPECT_TRUE(e->Documento->isVisibleTo(e));
        e->Texto->setPlainText(modelo);
        texts.clear();
        EXPECT_FALSE(e->PreVisualizar());
        EXPECT_TRUE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("DBListaTeste"))) << shown();
        e->reject();
    });
    editor->Execute(QString(), 0);
}

TEST_F(ReportsRegFormTest, TheMenuEntryOpensIt) {
    TMainForm main(*dm);
    // Otherwise closing the main window at the end of the test could ask a question that nobody
    // answers.
    main.confirmClose = false;
    const TCommand* command = CommandRegistry::instance().commandByKey(QStringLiteral("ReportsReg"));
    ASSERT_NE(command, nullptr);
    main.show();
    QApplication::setActiveWindow(&main);
    main.RunCommand(*command, QString());
    auto* janela = qobject_cast<TReportsRegForm*>(RegisteredWindow(QStringLiteral("AddReportsRegForm")));
    // Asserted because the pointer is used below. The command returns with the window still open,
    // so this one is looked up by its registered name and not through a modal handler.
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_GT(janela->Tipos->topLevelItemCount(), 0);
    janela->close();
}

} // namespace
