// The budget editor's texts, follow-up, notes and attachments offscreen: rich texts kept
// per version with their bar and the advanced editor; follow-up entries stamped, checked
// against the rights and committed whatever becomes of the budget; the three pages shown
// only for a stored budget and read when shown; notes written with the version shown.
#include "CompanyUserFixture.h"
#include "ModalWindows.h"

#include "budgets/engine/OrcEvolucao.h"
#include "budgets/engine/Orcamento.h"
#include "budgets/windows/BudgetsWindows.h"
#include "budgets/windows/OrcDialogos.h"
#include "budgets/windows/OrcamentosForm.h"
#include "core/common/engine/Anexos.h"
#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/EmbeddedSheet.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/richtext/windows/RichEdit.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/MainDlg.h"
#include "documents/engine/DocKind.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/report/RichText.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>
#include <QVBoxLayout>

using namespace kv;

namespace {

// Each test drives the budget form inside a main window the way a user would, through its tabs,
// actions, keys and grids, and then checks the widgets, the messages shown and the rows in the
// company database. SetUp builds a new company from the script below, logs a user in with rights
// and creates the window; editor() then opens the form on a chosen version of budget 5. Messages
// are collected in texts, and questions are replied to with answer. Because a modal dialog blocks
// the action that opens it, its handler has to be registered before that action is triggered.
const int kAnoT = QDate::currentDate().year();

// Ready types, customer 11, two budget states; budgets OR/A of this year: 5 in A (closed, its first text
// plain "Condições gerais", its sheet "A1=1") and B (open, one line); one follow-up entry and one
// attachment (of A, stored from a Windows folder) on budget 5.
QString EmpresaTextos() {
    QString s =
        QStringLiteral("EXECUTE PROCEDURE PREPARAR_TIPOS_DOCUMENTO;\n"
                       "INSERT INTO CLIENTES (ID, NOME) VALUES (11, 'Construções Lda');\n"
                       "INSERT INTO TAB_ESTADOSORCAMENTOS (ID, DESIGNACAO) VALUES (1, 'Em análise');\n"
                       "INSERT INTO TAB_ESTADOSORCAMENTOS (ID, DESIGNACAO) VALUES (2, 'Negociação');\n");
    // Each arg() call fills the lowest-numbered marker left, so the order of the calls matters.
    // The third value goes into both ESTADO and FECHADO: A gets 1 and 1, B gets 0 and 0. B's text
    // and sheet stay NULL, so what the tests later find there was written by them.
    for (const char* versao : {"A", "B"})
        s += QStringLiteral("INSERT INTO ORCAMENTOS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, DATA, DESTINO, "
                            "ENTIDADE_ID, ESTADO, FECHADO, ADJUDICADO, FORCAR_PRECO, TEXTO1, FOLHA_CALCULO) "
                            "VALUES ('OR', 'A', %1, 5, '%2', '%1-02-01', 0, 11, %3, %3, 0, 0, %4, %5);\n")
                 .arg(kAnoT)
                 .arg(QLatin1String(versao))
                 .arg(versao[0] == 'A' ? 1 : 0)
                 .arg(versao[0] == 'A' ? QStringLiteral("'Condições gerais'") : QStringLiteral("NULL"))
                 .arg(versao[0] == 'A' ? QStringLiteral("'A1=1'") : QStringLiteral("NULL"));
    // The follow-up row names no version, while the attachment names A. The doubled backslashes
    // reach the database as single ones, and "%PDF" survives arg() because a marker needs a digit
    // after the percent sign.
    s += QStringLiteral(
             "INSERT INTO ORCAMENTOS_LINHAS (TIPO_DOC, SERIE, ANO, NUMERO, VERSAO, LINHA, CAPITULO, "
             "DESCRICAO, QTD, QTD_TOTAL, PRECO, IVA_TAXA, TOTAL, VALOR_IVA) "
             "VALUES ('OR', 'A', %1, 5, 'B', 1, '001', 'Paredes', 1, 1, 100, 23, 100, 23);\n"
             "INSERT INTO ORCAMENTOS_EVOLUCAO (TIPO_DOC, SERIE, ANO, NUMERO, DATA, HORA, USER_ID, "
             "DESCRICAO) VALUES ('OR', 'A', %1, 5, '%1-02-02', '09:00:00', 50, 'Pedido recebido');\n"
             "INSERT INTO ORCAMENTOS_ANEXOS (DOC_TIPO_DOC, DOC_SERIE, DOC_ANO, DOC_NUMERO, "
             "DOC_VERSAO, DATA, HORA, DESCRICAO, FICHEIRO, DADOS) VALUES ('OR', 'A', %1, 5, 'A', "
             "'%1-02-02', '09:05:00', 'Planta', 'C:\\Obras\\..\\planta final.pdf', "
             "'%PDF-1.4');\n")
             .arg(kAnoT);
    return s;
}

// A stand-in for the sheet: its workbook is the blob's bytes, typed as "A1=2;A2==A1*3".
class TFolhaOrcamento : public QWidget, public TEmbeddedSheet {
public:
    // Both the loaded content and what the user would have typed: a test assigns it directly and
    // sets mudada by hand to stand for the typing.
    QByteArray livro;
    bool mudada = false;
    // Counts successful loads, so that a test can tell content that was kept from content that was
    // read again and happens to be equal.
    int cargas = 0;
    // A null field or a closed data set leaves the workbook as it was and returns false. A NULL
    // value gives an empty workbook. Loading clears the change mark, so edits not yet saved are
    // lost here.
    bool LoadFromDataSet(Field* f) override {
        if (!f || !f->dataSet().active()) return false;
        livro = f->value().toByteArray();
        mudada = false;
        ++cargas;
        return true;
    }
    // Writes nothing and returns false when nothing changed since the last load or save. The value
    // goes only into the field; posting the record is left to the caller.
    bool SaveToDataSet(Field* f) override {
        if (!f || !mudada) return false;
        f->setValue(livro);
        mudada = false;
        return true;
    }
    bool ChangedSinceLoaded() const override { return mudada; }
};

struct OrcamentosTextosTest : CompanyUserFixture {
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        // The initializer of a static local runs once per process, so the budget windows are
        // registered a single time however many tests run; the comma expression merely gives it a
        // value.
        static const bool registered = (RegisterBudgets(), true);
        Q_UNUSED(registered);
        // openCompany uses ASSERT, which returns from that function alone. Without this wrapper a
        // failed opening would go on to logIn, which writes through the data module.
        ASSERT_NO_FATAL_FAILURE(CompanyFixture::openCompany(EmpresaTextos()));
        logIn(kUserId, QStringLiteral("RUI"), false);
        dm->SetUserName(QStringLiteral("RUI"));
        grant(kUserId, 30110, kAllRights);
        // Drops whatever was shown while the company was opened, so that a test expecting texts to
        // be empty sees just its own messages.
        texts.clear();
        dm->SetSerie(QStringLiteral("A"));
        main = std::make_unique<TMainForm>(*dm);
        main->confirmClose = false;
    }
    // Handlers still waiting for a dialog are dropped first, since they may refer to locals of a
    // test that has ended. The window was built on *dm, so it goes before the base class cleans
    // up.
    void TearDown() override {
        kvtest::cancelModalWaits();
        main.reset();
        CompanyUserFixture::TearDown();
    }
    // Runs the menu command with "OR" and, unless versao is null, shows that version of budget 5:
    // editor() asks for OR/A, version B, number 5, this year. A null versao leaves the form
    // without loading a budget. Any failure gives nullptr, which callers must assert on before
    // using the form.
    TOrcamentosCliForm* editor(const char* versao = "B") {
        const TCommand* c = CommandRegistry::instance().commandByKey(QStringLiteral("OrcamentosCli"));
        if (!c || !main->RunCommand(*c, QStringLiteral("OR"))) return nullptr;
        TOrcamentosCliForm* f = GetOrcamentosCliForm();
        if (f && versao &&
            !f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QLatin1String(versao), 5, kAnoT))
            return nullptr;
        return f;
    }
    QString um(const QString& sql) { return workValue(sql).toString(); }
    // The whole document written as RTF. Comparing two of these also catches a change of format
    // that the plain text would not show.
    static QByteArray rtf(QTextEdit* e) { return kv::report::WriteRtf(*e->document()); }
    // find() returns the first match as a selection, and charFormat() describes the character
    // before its end, so the last letter of the word decides. A word that is not found also gives
    // false, so a negative check needs the text confirmed separately.
    static bool negrito(QTextEdit* e, const QString& palavra) {
        const QTextCursor c = e->document()->find(palavra);
        return !c.isNull() && c.charFormat().fontWeight() > QFont::Medium;
    }
    // Reads the column from the first row to the end and so moves the data set's current row; a
    // caller that needs a particular row must locate it afterwards.
    static QStringList linhas(DataSet* d, const char* campo) {
        QStringList out;
        for (d->first(); !d->eof(); d->next()) out << d->value(QLatin1String(campo)).toString();
        return out;
    }
};

// Types into both texts of the open version B, saves with F7 and reads the column back, then
// visits the closed version A so that B has to be loaded again. The bold word must survive that
// round trip.
TEST_F(OrcamentosTextosTest, TextsAreKeptPerVersionAsRichTextAndAClosedBudgetOnlyLetsThemBeCopied) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->Editavel());
    f->pcMain->setCurrentWidget(f->tsTextos);
    QTextEdit* t1 = f->Texto1;
    EXPECT_EQ(f->EditorTextoActual(), t1);
    t1->moveCursor(QTextCursor::End);
    QTest::keyClicks(t1, QStringLiteral("Prazo "));
    // Bold with nothing selected: the text typed next.
    f->actNegrito->trigger();
    EXPECT_TRUE(f->actNegrito->isChecked());
    QTest::keyClicks(t1, QStringLiteral("urgente"));
    f->actNegrito->trigger();
    QTest::keyClicks(t1, QStringLiteral(" de obra"));
    f->pcEditorTexto->setCurrentWidget(f->Texto2);
    EXPECT_EQ(f->EditorTextoActual(), f->Texto2);
    QTest::keyClicks(f->Texto2, QStringLiteral("Validade: 30 dias"));
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    // The RTF header shows that the formatted form was stored, not just the words.
    EXPECT_TRUE(um(QStringLiteral("SELECT TEXTO1 FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'B'"))
                    .startsWith(QStringLiteral("{\\rtf1")));

    // Shown again from what is stored.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 5, kAnoT));
    // A's column holds plain text without an RTF header, and it must show as it is.
    EXPECT_EQ(t1->toPlainText(), QStringLiteral("Condições gerais"));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 5, kAnoT));
    EXPECT_EQ(t1->toPlainText(), QStringLiteral("Prazo urgente de obra"));
    EXPECT_TRUE(negrito(t1, QStringLiteral("urgente")));
    EXPECT_FALSE(negrito(t1, QStringLiteral("Prazo")));
    EXPECT_EQ(f->Texto2->toPlainText(), QStringLiteral("Validade: 30 dias"));

    // A new version carries both.
    f->NovaVersaoButton->trigger();
    // Compared in SQL, on the stored values. If either version had a NULL text the comparison
    // would not be true and the result would be "outros"; if version C did not exist there would
    // be no row at all.
    EXPECT_EQ(
        um(QStringLiteral("SELECT IIF(C.TEXTO1 = B.TEXTO1 AND C.TEXTO2 = B.TEXTO2, 'iguais', 'outros') "
                          "FROM ORCAMENTOS B JOIN ORCAMENTOS C ON C.NUMERO = B.NUMERO AND C.VERSAO = 'C' "
                          "WHERE B.NUMERO = 5 AND B.VERSAO = 'B'")),
        QStringLiteral("iguais"));

    // The closed version: read-only; copying works, nothing else changes the text.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 5, kAnoT));
    f->pcEditorTexto->setCurrentWidget(t1);
    EXPECT_TRUE(t1->isReadOnly());
    // With the whole text selected, cutting, pasting or formatting would each have something to
    // change, so an unchanged document means that the action did nothing.
    QTextCursor c = t1->textCursor();
    c.select(QTextCursor::Document);
    t1->setTextCursor(c);
    const QByteArray antes = rtf(t1);
    QApplication::clipboard()->setText(QStringLiteral("colado"));
    f->actCopiar->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Condições gerais"));
    // Set again because the copy replaced it. A cut that got through would overwrite this word,
    // and a paste that got through would put it into the text.
    QApplication::clipboard()->setText(QStringLiteral("colado"));
    for (QAction* a :
         {f->actCortar, f->actColar, f->actNegrito, f->actCentro, f->actMarcas, f->actLimparTudo}) {
        SCOPED_TRACE(a->text().toStdString());
        a->trigger();
        EXPECT_EQ(rtf(t1), antes);
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("colado"));
    EXPECT_FALSE(f->actNegrito->isChecked());
}

// The text is "pequeno grande": positions 0 to 7 hold the word in size 10 and 7 to 14 the rest in
// size 14. Moving the caret must refresh the size box without that refresh being taken for a size
// chosen by the user.
TEST_F(OrcamentosTextosTest, TheBarShowsTheCaretsFormatWithoutApplyingItAndItsButtonsFormatTheText) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    f->pcMain->setCurrentWidget(f->tsTextos);
    QTextEdit* t = f->Texto1;
    QTextCursor c(t->document());
    QTextCharFormat pequeno, grande;
    pequeno.setFontPointSize(10);
    grande.setFontPointSize(14);
    c.insertText(QStringLiteral("pequeno"), pequeno);
    c.insertText(QStringLiteral(" grande"), grande);
    const QByteArray antes = rtf(t);

    const struct {
        const char* caso;
        int inicio, fim; // the selection (inicio == fim: the caret)
        const char* tamanho;
    } casos[] = {
        {"o cursor numa palavra de 10", 3, 3, "10"},
        {"o cursor numa palavra de 14", 11, 11, "14"},
        {"uma selecção das duas", 3, 11, "14"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        QTextCursor cursor(t->document());
        cursor.setPosition(k.inicio);
        // KeepAnchor selects from inicio to fim; when the two are equal the selection is empty and
        // this is a plain caret.
        cursor.setPosition(k.fim, QTextCursor::KeepAnchor);
        t->setTextCursor(cursor);
        EXPECT_EQ(f->cbTamanhoLetra->currentText(), QLatin1String(k.tamanho));
        EXPECT_FALSE(f->FTextUpdating);
        // The document must be identical to the one first written: had filling the size box
        // applied its value, the last case would have turned "ueno" from 10 to 14.
        EXPECT_EQ(rtf(t), antes);
    }
    // A size chosen is applied to the selection ("ueno gra"), and only to it.
    f->cbTamanhoLetra->setEditText(QStringLiteral("20"));
    // charFormat() describes the character before the cursor, so the size of the character at
    // posicao is read with the cursor one place further on.
    const auto tamanhoEm = [t](int posicao) {
        QTextCursor k(t->document());
        k.setPosition(posicao + 1);
        return k.charFormat().fontPointSize();
    };
    // Character 2 lies just before the selection, 5 and 10 lie inside it on either side of the old
    // size boundary, and 13 is the last letter, beyond it.
    EXPECT_EQ(tamanhoEm(2), 10.0);
    EXPECT_EQ(tamanhoEm(5), 20.0);
    EXPECT_EQ(tamanhoEm(10), 20.0);
    EXPECT_EQ(tamanhoEm(13), 14.0);

    // Centred while down, left again when let up; bullets on and off.
    t->moveCursor(QTextCursor::End);
    f->actCentro->trigger();
    // The mask removes the vertical alignment bits, which would otherwise take part in the
    // comparison.
    EXPECT_EQ(t->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(f->actCentro->isChecked());
    f->actCentro->trigger();
    EXPECT_EQ(t->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_TRUE(f->actEsquerda->isChecked());
    f->actMarcas->trigger();
    EXPECT_TRUE(t->textCursor().currentList());
    EXPECT_TRUE(f->actMarcas->isChecked());
    f->actMarcas->trigger();
    EXPECT_FALSE(t->textCursor().currentList());
    // The colour, black at first.
    f->CorDaLetra(QColor(Qt::red));
    QTest::keyClicks(t, QStringLiteral(" vermelho"));
    EXPECT_EQ(t->document()->find(QStringLiteral("vermelho")).charFormat().foreground().color(),
              QColor(Qt::red));

    // A picture is taken only when this variable names a folder; the window has to be shown and
    // its events processed first so that the layout is settled.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->grab().save(out + QStringLiteral("/orcamento-textos.png")));
    }
}

// Text 2 is made the current one, so the dialog must open with its content and give the new
// content back to it, leaving text 1 empty.
TEST_F(OrcamentosTextosTest, TheAdvancedEditorEditsTheCurrentTextAndDoesNotOpenOnAClosedBudget) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    f->pcMain->setCurrentWidget(f->tsTextos);
    f->pcEditorTexto->setCurrentWidget(f->Texto2);
    f->Texto2->setPlainText(QStringLiteral("Texto inicial"));
    QString mostrado;
    kvtest::onModal<TDBTextForm>([&](TDBTextForm* w) {
        mostrado = w->Editor->toPlainText();
        QTextCursor c = w->Editor->textCursor();
        c.select(QTextCursor::Document);
        // Inserting over a full selection replaces the whole text. It is saved before the window
        // closes, and the form's text is checked once the action returns.
        c.insertText(QStringLiteral("Texto revisto"));
        w->actGuardar->trigger();
        w->close();
    });
    f->actEditorAvancado->trigger();
    EXPECT_EQ(mostrado, QStringLiteral("Texto inicial"));
    EXPECT_EQ(f->Texto2->toPlainText(), QStringLiteral("Texto revisto"));
    EXPECT_TRUE(f->Texto1->toPlainText().isEmpty());

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 5, kAnoT));
    bool aberto = false;
    kvtest::onModal<TDBTextForm>([&](TDBTextForm* w) {
        aberto = true;
        w->close();
    });
    // On the closed version this should return without a dialog, so the handler above stays
    // waiting and is cancelled next; otherwise it could catch a window opened later.
    f->actEditorAvancado->trigger();
    kvtest::cancelModalWaits();
    EXPECT_FALSE(aberto);
}

// A follow-up entry is added while a line of version B has an unsaved change. Discarding that
// change must restore the line and leave the entry stored, which shows that the two are committed
// apart.
TEST_F(OrcamentosTextosTest, FollowUpEntriesAreStampedCheckedAndStayWhateverBecomesOfTheBudget) {
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    // Choosing the sub-page while the header is shown reads the entries.
    f->pcCabecalho->setCurrentWidget(f->tsEvolucao);
    FibDataSet* d = f->Evolucao->Dados;
    ASSERT_TRUE(d->active());
    EXPECT_EQ(linhas(d, "DESCRICAO"), QStringList{"Pedido recebido"});

    // Without the right to create: the rights' message and no row.
    grant(kUserId, 30110, QStringLiteral("ACEDE = 1, ALTERA = 1, ELIMINA = 1"));
    texts.clear();
    EXPECT_FALSE(f->EvolucaoActions->run(ui::TDataSetActions::Insert));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
    EXPECT_FALSE(d->isEditing());

    grant(kUserId, 30110, kAllRights);
    // The budget's own change under way, then given up: the entry stays.
    f->Tabelas->MemLinhas->edit();
    f->Tabelas->MemLinhas->setValue(QStringLiteral("Descricao"), QStringLiteral("Paredes e tectos"));
    f->Tabelas->MemLinhas->post();
    // One second is taken off so that a stored time slightly below this clock reading still
    // passes.
    const QTime antes = QTime::currentTime().addSecs(-1);
    ASSERT_TRUE(f->EvolucaoActions->run(ui::TDataSetActions::Insert));
    d->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Visita ao local"));
    d->setValue(QStringLiteral("ESTADO_ID"), 2);
    // "..." of the notes: the memo editor, captioned "Notas", while the entry is edited.
    QString titulo;
    kvtest::onModal<TMemoEditForm>([&](TMemoEditForm* w) {
        titulo = w->windowTitle();
        w->cxMemo->setPlainText(QStringLiteral("Levar a planta"));
        w->btnOk->click();
    });
    emit f->EvolucaoGrid->columnButtonClicked(QStringLiteral("NOTAS"), 0);
    EXPECT_EQ(titulo, QStringLiteral("Notas"));
    EXPECT_EQ(d->value(QStringLiteral("NOTAS")).toString(), QStringLiteral("Levar a planta"));
    ASSERT_TRUE(f->EvolucaoActions->run(ui::TDataSetActions::Post));
    // Committing the entry must not release the lock held for the unsaved change to the budget.
    EXPECT_TRUE(f->VersaoBloqueada());
    answer = kv::AnswerYes;
    f->DiscardChanges();
    // Gives "hoje" when the entry carries the server's current date, and otherwise the date
    // itself, so that a failure shows what was stored. The user's number follows the bar.
    EXPECT_EQ(um(QStringLiteral("SELECT IIF(DATA = CURRENT_DATE, 'hoje', DATA) || '|' || USER_ID FROM "
                                "ORCAMENTOS_EVOLUCAO WHERE DESCRICAO = 'Visita ao local'")),
              QStringLiteral("hoje|%1").arg(kUserId));
    const QTime hora = workValue(QStringLiteral("SELECT HORA FROM ORCAMENTOS_EVOLUCAO WHERE DESCRICAO = "
                                                "'Visita ao local'"))
                           .toTime();
    EXPECT_GE(hora, antes);
    EXPECT_EQ(um(QStringLiteral("SELECT DESCRICAO FROM ORCAMENTOS_LINHAS WHERE NUMERO = 5 AND VERSAO = 'B'")),
              QStringLiteral("Paredes"));

    // Every version shows the same entries.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 5, kAnoT));
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    EXPECT_EQ(linhas(d, "DESCRICAO"), QStringList({"Pedido recebido", "Visita ao local"}));
    // The closed version's header is read-only; its follow-up is not.
    EXPECT_TRUE(f->EvolucaoActions->action(ui::TDataSetActions::Insert)->isEnabled());
    // The state and the user by their names.
    ASSERT_TRUE(d->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Visita ao local")));
    // The fields hold numbers; the column's delegate names the lookup list that turns them into
    // text. State 2 must read "Negociação", and the user's number the name given in SetUp.
    for (auto [campo, nome] : {std::pair{"ESTADO_ID", "Negociação"}, {"USER_ID", "RUI"}}) {
        const int coluna = f->EvolucaoGrid->columnOf(QLatin1String(campo));
        ASSERT_GE(coluna, 0);
        auto* lista =
            qobject_cast<ui::TLookupDelegate*>(f->EvolucaoGrid->view()->itemDelegateForColumn(coluna));
        ASSERT_TRUE(lista);
        EXPECT_EQ(LookupRegistry::instance().get(lista->listName()).textOf(d->value(QLatin1String(campo))),
                  QString::fromUtf8(nome));
    }

    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->grab().save(out + QStringLiteral("/orcamento-evolucao.png")));
    }
}

// Begins with no budget loaded, moves to stored version B, then to A, and ends on a new budget,
// checking at each stage which pages are visible and what they have read.
TEST_F(OrcamentosTextosTest, NotesAttachmentsAndFollowUpBelongToAStoredBudgetAndAreReadWhenShown) {
    TOrcamentosCliForm* f = editor(nullptr);
    ASSERT_TRUE(f);
    const auto visivel = [](QTabWidget* t, QWidget* w) { return t->isTabVisible(t->indexOf(w)); };
    // Two new budgets in a row: none of the three.
    for (int i = 0; i < 2; ++i) {
        f->NovoDocumento();
        EXPECT_FALSE(visivel(f->pcMain, f->tsAnotacoes));
        EXPECT_FALSE(visivel(f->pcMain, f->tsAnexos));
        EXPECT_FALSE(visivel(f->pcCabecalho, f->tsEvolucao));
    }
    // A stored one: each opens when its page is shown.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 5, kAnoT));
    for (QWidget* w : {f->tsAnotacoes, f->tsAnexos}) EXPECT_TRUE(visivel(f->pcMain, w));
    EXPECT_TRUE(visivel(f->pcCabecalho, f->tsEvolucao));
    f->pcMain->setCurrentWidget(f->tsAnexos);
    EXPECT_EQ(linhas(f->Tabelas->Anexos, "DESCRICAO"), QStringList{"Planta"});
    f->pcMain->setCurrentWidget(f->tsCabecalho);
    f->pcCabecalho->setCurrentWidget(f->tsEvolucao);
    EXPECT_EQ(linhas(f->Evolucao->Dados, "DESCRICAO"), QStringList{"Pedido recebido"});

    // A note written while B is shown: B's, and the lock on B is kept throughout.
    f->pcMain->setCurrentWidget(f->tsAnotacoes);
    FibDataSet* notas = f->Tabelas->Notas;
    ASSERT_TRUE(notas->active());
    // Without the right to create: said, and no note.
    grant(kUserId, 30110, QStringLiteral("ACEDE = 1, ALTERA = 1, ELIMINA = 1"));
    texts.clear();
    EXPECT_FALSE(f->NotasActions->run(ui::TDataSetActions::Insert));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Opção não autorizada!")});
    grant(kUserId, 30110, kAllRights);
    bool bloqueadaAoGravar = false;
    // The lock is sampled inside the post itself, since a check made afterwards would miss one
    // released and taken again. The handler refers to a local variable, so it is removed once the
    // note is posted.
    const auto id = notas->beforePost.add([&](DataSet&) { bloqueadaAoGravar = f->VersaoBloqueada(); });
    ASSERT_TRUE(f->NotasActions->run(ui::TDataSetActions::Insert));
    notas->setValue(QStringLiteral("DESCRICAO"), QStringLiteral("Ligar ao arquitecto"));
    ASSERT_TRUE(f->NotasActions->run(ui::TDataSetActions::Post));
    notas->beforePost.remove(id);
    EXPECT_TRUE(bloqueadaAoGravar);
    EXPECT_TRUE(f->VersaoBloqueada());
    EXPECT_EQ(
        um(QStringLiteral("SELECT DOC_VERSAO FROM ORCAMENTOS_NOTAS WHERE DESCRICAO = 'Ligar ao arquitecto'")),
        QStringLiteral("B"));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 5, kAnoT));
    // The note is stored with version B yet is listed while A is shown: the version records where
    // it was written and does not limit where it is seen.
    EXPECT_EQ(linhas(notas, "DESCRICAO"), QStringList{"Ligar ao arquitecto"});

    // An attachment deleted, answered No: it stays.
    f->pcMain->setCurrentWidget(f->tsAnexos);
    texts.clear();
    answer = kv::AnswerNo;
    EXPECT_FALSE(f->AnexosActions->run(ui::TDataSetActions::Delete));
    answer = kv::AnswerYes;
    EXPECT_EQ(texts, QStringList{QStringLiteral("Quer mesmo eliminar este registo?")});
    EXPECT_EQ(um(QStringLiteral("SELECT COUNT(*) FROM ORCAMENTOS_ANEXOS")), QStringLiteral("1"));

    // Opened as a copy in the run's private folder, under a clean name, not executable.
    QString aberto;
    // Takes the place of the program that would open the file: it records the path and reports
    // success. An empty opener is set afterwards because this one refers to a local variable.
    dm->Anexos().setUrlOpener([&](const QUrl& url) {
        aberto = url.toLocalFile();
        return true;
    });
    emit f->AnexosGrid->columnButtonClicked(QStringLiteral("FICHEIRO"), 2);
    dm->Anexos().setUrlOpener({});
    ASSERT_FALSE(aberto.isEmpty()) << shown();
    const QFileInfo copia(aberto);
    EXPECT_EQ(copia.absolutePath(), QFileInfo(dm->Anexos().tempFolder().path()).absoluteFilePath());
    // The stored name is a Windows path with ".." in it. Where the backslash is an ordinary
    // character in file names, that whole path could end up as the name of the copy.
    EXPECT_FALSE(copia.fileName().contains(u'\\')) << copia.fileName().toStdString();
    EXPECT_TRUE(copia.fileName().endsWith(QStringLiteral(".pdf"))) << copia.fileName().toStdString();
    EXPECT_FALSE(copia.isExecutable());
    EXPECT_EQ(kvtest::readFile(aberto), QByteArray("%PDF-1.4"));

    // Back to a new budget: hidden and closed again.
    f->NovoDocumento();
    EXPECT_FALSE(visivel(f->pcMain, f->tsAnexos));
    // Hiding the tab that was being shown must also move the form to another page.
    EXPECT_NE(f->pcMain->currentWidget(), f->tsAnexos);
    EXPECT_FALSE(f->Tabelas->Anexos->active());
}

TEST_F(OrcamentosTextosTest,
       TheSheetKeepsItsUnsavedWorkAcrossTabsIsStoredByTheSaveAndFollowsTheVersionShown) {
    int feitas = 0;
    SetEmbeddedSheetMaker([&](QWidget* page) -> QWidget* {
        ++feitas;
        auto* w = new TFolhaOrcamento;
        // Adding it to the layout makes the page its parent, which then owns and deletes it.
        if (page) page->layout()->addWidget(w);
        return w;
    });
    // The maker counts into a local variable, so it is removed when the test ends, including when
    // a failed ASSERT returns early.
    struct Fim {
        ~Fim() { SetEmbeddedSheetMaker({}); }
    } fim;
    TOrcamentosCliForm* f = editor();
    ASSERT_TRUE(f);
    // Looks the sheet up again on each call, as it does not exist until its page is opened; before
    // that the result is null.
    const auto folha = [f] { return dynamic_cast<TFolhaOrcamento*>(f->EmbeddedFolhaCalculoForm.data()); };
    EXPECT_EQ(feitas, 0);
    f->pcMain->setCurrentWidget(f->tsCalculos);
    ASSERT_TRUE(folha());
    EXPECT_EQ(f->pcMain->currentWidget(), f->tsCalculos);
    EXPECT_TRUE(folha()->livro.isEmpty());
    folha()->livro = "A1=2;A2==A1*3";
    folha()->mudada = true;
    // Away and back: what was typed is still there, not read again.
    const int cargas = folha()->cargas;
    f->pcMain->setCurrentWidget(f->tsConteudo);
    f->pcMain->setCurrentWidget(f->tsCalculos);
    EXPECT_EQ(folha()->cargas, cargas);
    EXPECT_EQ(folha()->livro, QByteArray("A1=2;A2==A1*3"));
    EXPECT_TRUE(f->HasUnsavedChanges());
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(
        workValue(QStringLiteral("SELECT FOLHA_CALCULO FROM ORCAMENTOS WHERE NUMERO = 5 AND VERSAO = 'B'"))
            .toByteArray(),
        QByteArray("A1=2;A2==A1*3"));

    // Another version shows its own; back on B, B's.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("A"), 5, kAnoT));
    // Loading A replaces the workbook in the same widget with the value from the script, so the
    // next check proves that B's was read from the database.
    EXPECT_EQ(folha()->livro, QByteArray("A1=1"));
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("OR"), QStringLiteral("A"), QStringLiteral("B"), 5, kAnoT));
    EXPECT_EQ(folha()->livro, QByteArray("A1=2;A2==A1*3"));
    // A change given up goes back to what is stored; a new budget starts empty.
    folha()->livro = "A1=9";
    folha()->mudada = true;
    f->DiscardChanges();
    EXPECT_EQ(folha()->livro, QByteArray("A1=2;A2==A1*3"));
    f->NovoDocumento();
    EXPECT_TRUE(folha()->livro.isEmpty());
    EXPECT_EQ(feitas, 1);
}

// The supplier form is built directly on the data module, without a command or a budget, so the
// page must already be hidden and disabled after construction.
TEST_F(OrcamentosTextosTest, TheSuppliersBudgetHasNoTexts) {
    TOrcamentosForForm f(*dm);
    EXPECT_FALSE(f.pcMain->isTabVisible(f.pcMain->indexOf(f.tsTextos)));
    EXPECT_FALSE(f.tsTextos->isEnabled());
}

} // namespace
