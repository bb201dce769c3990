// The measurement report editor's working half offscreen: choosing the budget measured,
// the keys of the measured cells, "&Guardar" and "&Fechar" with their checks, the closing
// applied to the budget's control and posted into the works (once, whatever is pressed
// after), a closing that no longer fits refused whole, a works posting that failed and is
// completed later, the date's counter, the heading and the responsible.
#include "AutosMedicaoFixture.h"
#include "ModalWindows.h"

#include "core/forms/windows/MemoEditForm.h"
#include "documents/windows/FastListDocsBaseForm.h"
#include "core/forms/windows/TreePopupField.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "masterdata/pickers/windows/TableSearch.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/db/Db.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/LookupField.h"

#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace kv;

namespace {

// Runs the customer report editor against the fixture's database, with the budget chooser replaced
// by a canned answer. The helpers type a measurement into the lines in memory and read the effects
// of F7 and F8 back from the database by SQL, so a test sees what was stored and not only what the
// form shows.
struct AutosMedicaoGravarTest : autos_medicao_teste::AutosMedicaoFixture {
    // The chooser gives this version (none: nothing chosen).
    TDocItem escolha;
    int escolhas = 0;

    // Opens the editor with the chooser replaced. The lambda reads `escolha` when it is called,
    // not when it is installed, so a test may call escolher() after this and before each
    // SeleccionarOrcamento(). Returns null when the form did not open, hence the ASSERT_TRUE in
    // the callers.
    TAutosMedicaoCliForm* editor() {
        TAutosMedicaoCliForm* f = clientes();
        if (!f) return nullptr;
        f->EscolherOrcamentoAdjudicado = [this](bool, TDocItem& d) {
            ++escolhas;
            if (escolha.Numero == 0) return false;
            d = escolha;
            return true;
        };
        return f;
    }
    // Sets the answer of the next choices; a number of 0 makes the chooser behave as cancelled.
    void escolher(const char* tipo, int numero, const char* versao) {
        escolha = TDocItem(numero, ano, QString::fromLatin1(tipo), QStringLiteral("A"));
        escolha.Versao = QString::fromLatin1(versao);
    }
    // Measures a quantity on the line that came from the given budget line. A failed ASSERT leaves
    // only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test too.
    static void medir(TAutosMedicaoForm* f, int linhaOrc, double qtd) {
        MemTable* l = f->Tabelas->MemLinhas;
        ASSERT_TRUE(l->locate(QStringLiteral("REF_ORC_LINHA"), linhaOrc));
        l->edit();
        l->setValue("Medicao_Qtd", qtd);
        // The post ends the edit of the row; until F8 nothing of this reaches ORCAMENTOS_CONTROLO.
        l->post();
    }
    // Quantity still to be measured on a line of budget 5 B, the only budget these tests measure.
    // It is read from the database, so it stays valid after the form has moved on to another
    // report.
    double pendente(int linha) {
        return workValue(QStringLiteral("SELECT QTD_PENDENTE FROM ORCAMENTOS_CONTROLO WHERE TIPO_DOC = 'OR' AND "
                                        "NUMERO = 5 AND VERSAO = 'B' AND LINHA = %1")
                             .arg(linha))
            .toDouble();
    }
    // Counts the works movements that point to the report through REF2ID. A second posting of the
    // same report would give 2, which is how the tests prove that it is posted once.
    int movimentosObra(int numero) {
        return workValue(QStringLiteral("SELECT COUNT(*) FROM OBRAS_MOVIMENTOS O JOIN MEDICOES M ON M.ID = O.REF2ID "
                                        "WHERE O.REF2TIPO = 18 AND M.TIPO_DOC = 'AUT' AND M.NUMERO = %1")
                             .arg(numero))
            .toInt();
    }
    // Changes the settings of the AUT type in the table only. An editor already open keeps the
    // rows it has read, so tests call this before editor() or close and reopen TiposDoc
    // afterwards.
    void tipo(const QString& sets) {
        exec(QStringLiteral("UPDATE TAB_TIPODOC SET %1 WHERE CODIGO = 'AUT';").arg(sets));
    }
};

// Uses clientes() and not editor(), so the button opens the real list of budgets.
TEST_F(AutosMedicaoGravarTest, ChoosingTheBudgetFillsTheReportAndAnotherOneReplacesIt) {
    TAutosMedicaoCliForm* f = clientes();
    ASSERT_TRUE(f);
    // The list offers the closed, awarded versions of the side only.
    int linhas = -1;
    // The handler is registered before the click because the modal list holds the click until it
    // is closed.
    kvtest::onModal<TFastListDocsBaseForm>([&linhas](TFastListDocsBaseForm* w) {
        // Fetches all rows first, so that the count is that of the whole list and not of the rows
        // read so far.
        w->ibtDocList->fetchAll();
        linhas = w->ibtDocList->recordCount();
        if (linhas > 0) {
            w->ibtDocList->first();
            // Packs three facts into one number: rows * 100 + number * 10 + 1 for version B. One
            // row with budget 5 B gives 100 + 50 + 1 = 151; an empty list leaves 0.
            linhas = linhas * 100 + w->ibtDocList->fieldByName(QStringLiteral("NUMERO")).value().toInt() * 10 +
                     (w->ibtDocList->fieldByName(QStringLiteral("VERSAO")).value().toString() == "B" ? 1 : 0);
        }
        QTableView* v = w->DocListGrid->view();
        v->setCurrentIndex(v->model()->index(0, 0));
        // The double click on the first row is what chooses the budget and lets the click below
        // return.
        emit v->doubleClicked(v->currentIndex());
    });
    f->btnSeleccionarOrcamento->click();
    EXPECT_EQ(linhas, 151) << "one row: 5B";
    FibDataSet* m = f->Tabelas->Master;
    EXPECT_EQ(m->value("REF_ORC_NUMERO").toInt(), 5);
    EXPECT_EQ(m->value("REF_ORC_VERSAO").toString(), "B");
    EXPECT_EQ(m->value("ENTIDADE_ID").toInt(), 12);
    EXPECT_EQ(m->value("OBRA_ID").toInt(), 7);
    EXPECT_EQ(m->value("NUMERO_AUTO").toInt(), 3);
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 3);
    EXPECT_EQ(f->lblEntidadeNome->text(), QString::fromUtf8("Construções Lda"));
    EXPECT_EQ(f->lblObraNome->text(), QString::fromUtf8("Escola Básica"));
    EXPECT_EQ(f->lblOrcNumero->text(), "5");
    EXPECT_EQ(f->lblOrcVersao->text(), "B");
    // The caption of the measured columns carries the NUMERO_AUTO checked above.
    EXPECT_EQ(f->LinhasGridView->bandCaption(QStringLiteral("Medicao_Valor")), QString::fromUtf8("AUTO Nº 3"));

    // "Observação" of a line: its note, through the text box.
    ASSERT_TRUE(f->Tabelas->MemLinhas->locate(QStringLiteral("REF_ORC_LINHA"), 2));
    QString legenda;
    kvtest::onModal<TMemoEditForm>([&legenda](TMemoEditForm* w) {
        legenda = w->windowTitle();
        w->cxMemo->setPlainText(QStringLiteral("Medir só o piso 1"));
        w->btnOk->click();
    });
    f->EditarObservacao();
    EXPECT_EQ(legenda, QString::fromUtf8("Observação"));
    EXPECT_EQ(f->Tabelas->MemLinhas->value("Obs").toString(), QStringLiteral("Medir só o piso 1"));

    // Another choice replaces everything; cancelled, nothing changes.
    f->EscolherOrcamentoAdjudicado = [](bool, TDocItem&) { return false; };
    f->SeleccionarOrcamento();
    // The cancelled choice must leave the three lines loaded before it.
    EXPECT_EQ(f->Tabelas->MemLinhas->recordCount(), 3);

    // A closed report keeps its budget: the button does nothing.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 1, ano));
    int chamadas = 0;
    f->EscolherOrcamentoAdjudicado = [&chamadas](bool, TDocItem&) {
        ++chamadas;
        return false;
    };
    f->SeleccionarOrcamento();
    // Zero calls show that the closed report stops before the chooser is opened, rather than
    // throwing its answer away.
    EXPECT_EQ(chamadas, 0);
}

TEST_F(AutosMedicaoGravarTest, WithoutDecimalsTheDecimalKeysAreNotTyped) {
    // Set before the editor opens, so that the form reads the type already without decimals.
    tipo(QStringLiteral("DECIMAIS_QTD = 0"));
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    escolher("OR", 5, "B");
    f->SeleccionarOrcamento();
    // A cell editor is needed here, so the window is shown and the lines page made current before
    // the cell is opened.
    main->resize(1366, 768);
    main->show();
    f->pcMain->setCurrentWidget(f->tsConteudo);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f->Tabelas->MemLinhas->locate(QStringLiteral("REF_ORC_LINHA"), 1));
    f->LinhasGridView->focusField(QStringLiteral("Medicao_Qtd"));
    auto* vista = f->LinhasGridView->findChild<QTableView*>();
    ASSERT_TRUE(vista);
    vista->edit(vista->currentIndex());
    QCoreApplication::processEvents();
    QWidget* e = f->LinhasGridView->currentEditor();
    ASSERT_TRUE(e);
    // Keys must go to the widget that takes the typing: the editor's focus proxy if it has one,
    // but an inner QLineEdit wins over both.
    QWidget* alvo = e->focusProxy() ? e->focusProxy() : e;
    if (auto* le = e->findChild<QLineEdit*>()) alvo = le;
    QTest::keyClicks(alvo, QStringLiteral("2,5"));
    // The comma is dropped and the digits stay, so "2,5" reads 25. Spaces are removed first so
    // that the formatting of the number does not matter.
    EXPECT_EQ(f->LinhasGridView->editingText().remove(QLatin1Char(' ')), QStringLiteral("25"));
    // Leaves the cell without keeping the 25.
    f->LinhasGridView->cancelEditor();
}

TEST_F(AutosMedicaoGravarTest, SavingANewReportAndTheChecksOfClosingIt) {
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    // F7 without a budget: stored, open, no lines.
    texts.clear();
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), "ABERTO");
    const int numero = f->Tabelas->Master->value("NUMERO").toInt();
    EXPECT_EQ(workValue(QStringLiteral("SELECT COUNT(*) FROM MEDICOES_LINHAS WHERE TIPO_DOC = 'AUT' AND NUMERO = %1")
                            .arg(numero))
                  .toInt(),
              0);
    // F8 of nothing measured: refused unless the type closes zero reports.
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_EQ(texts, QStringList{"Não pode fazer este documento com valor igual a zero!"});
    EXPECT_EQ(estado(f), "ABERTO");

    // The company confirms new documents: asked once for a new one, never for a stored one.
    exec(QStringLiteral("UPDATE TAB_GERAL SET DOC_CONFIRMA = 1;"));
    // The form holds its own copy of the general settings, so the dataset is reopened to see
    // DOC_CONFIRMA.
    f->Tabelas->CfgGeral->close();
    f->Tabelas->CfgGeral->open();
    int perguntas = 0;
    // Armed before both saves: the F7 on the stored report must not use it, and the one on the new
    // report must. Answering No leaves the new report unsaved, still in insertion.
    kvtest::onModal<TDocConfirmForm>([&perguntas](TDocConfirmForm* w) {
        ++perguntas;
        w->btnNao->click();
    });
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(perguntas, 0);
    f->NovoDocumento();
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(f->EmInsercao());

    // With DOC_ATZ = 1 the refusal of a zero value no longer applies. The stored empty report is
    // loaded again and closed; only the absence of that message is checked.
    tipo(QStringLiteral("DOC_ATZ = 1"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), numero, ano));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_FALSE(texts.contains(QStringLiteral("Não pode fazer este documento com valor igual a zero!"))) << shown();
}

TEST_F(AutosMedicaoGravarTest, F8ClosesAppliesAndPostsOnceAndThePostingCommandsChangeNothingAfter) {
    // DOC_FNA = 1 keeps the closed report on screen, so its state and commands can be checked
    // after F8. TIPOVALOR = 7 is expected again in the works movement.
    tipo(QStringLiteral("DOC_FNA = 1, DOC_LANCA_OBRAS = 1, TIPOVALOR = 7"));
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    escolher("OR", 5, "B");
    f->SeleccionarOrcamento();
    ASSERT_NO_FATAL_FAILURE(medir(f, 1, 4));
    ASSERT_NO_FATAL_FAILURE(medir(f, 3, 1.5));
    // Measuring alone takes nothing from the budget; the 10 units drop to 6 only with the closing.
    EXPECT_DOUBLE_EQ(pendente(1), 10);
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(estado(f), "FECHADO");
    const int numero = f->Tabelas->Master->value("NUMERO").toInt();
    EXPECT_DOUBLE_EQ(pendente(1), 6);
    EXPECT_DOUBLE_EQ(pendente(3), 2.5);
    EXPECT_DOUBLE_EQ(pendente(2), 10);
    EXPECT_EQ(workValue(QStringLiteral("SELECT LIST(CAST(VALOR_PENDENTE AS NUMERIC(9,2)) || '/' || "
                                       "CAST(PER_PENDENTE AS NUMERIC(9,2)), ' ') FROM (SELECT * FROM "
                                       "ORCAMENTOS_CONTROLO WHERE TIPO_DOC = 'OR' AND NUMERO = 5 AND VERSAO = 'B' "
                                       "ORDER BY LINHA)"))
                  .toString(),
              QStringLiteral("150.00/24.00 1000.00/100.00 125.00/62.50"));
    EXPECT_EQ(movimentosObra(numero), 1);
    // The movement takes its type from TIPOVALOR and its total from what was measured: 4 * 25 +
    // 1.5 * 50 = 175.
    EXPECT_EQ(workValue(QStringLiteral("SELECT O.TIPOVALOR || '|' || CAST(O.TOTAL AS NUMERIC(9,2)) FROM "
                                       "OBRAS_MOVIMENTOS O JOIN MEDICOES M ON M.ID = O.REF2ID WHERE O.REF2TIPO = 18 "
                                       "AND M.NUMERO = %1 AND M.TIPO_DOC = 'AUT'")
                            .arg(numero))
                  .toString(),
              QStringLiteral("7|175.00"));
    EXPECT_TRUE(f->btnSaveToStocks->isEnabled());
    EXPECT_TRUE(f->btnSaveToObras->isEnabled());
    EXPECT_TRUE(f->LinhasGridView->readOnly());

    // Both commands stay enabled on a closed report, so pressing them again must neither subtract
    // the 4 units twice nor add a second movement.
    f->btnSaveToStocks->trigger();
    f->btnSaveToObras->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_DOUBLE_EQ(pendente(1), 6);
    EXPECT_EQ(movimentosObra(numero), 1);

    // Without the change right, neither runs.
    grant(kUserId, kAcessoMedicoesCli, QStringLiteral("ACEDE = 1, ALTERA = 0"));
    f->btnSaveToStocks->trigger();
    EXPECT_EQ(texts, QStringList{"Opção não autorizada!"});

    // Without DOC_FNA a new report follows the closing.
    grant(kUserId, kAcessoMedicoesCli, kAllRights);
    tipo(QStringLiteral("DOC_FNA = 0"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->NovoDocumento();
    // The chooser still answers 5 B, so the new report starts from the balances left by the first
    // closing.
    f->SeleccionarOrcamento();
    ASSERT_NO_FATAL_FAILURE(medir(f, 2, 1));
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_EQ(estado(f), "NOVO");
    EXPECT_DOUBLE_EQ(pendente(2), 9);

    // Optional picture of the closed report, taken only when KV_SCREENSHOT_DIR is set. The report
    // is loaded again by its number because the form is now on a new one.
    const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
    if (!out.isEmpty()) {
        main->resize(1366, 768);
        main->show();
        ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), numero, ano));
        f->pcMain->setCurrentWidget(f->tsConteudo);
        QCoreApplication::processEvents();
        EXPECT_TRUE(main->grab().save(out + QStringLiteral("/auto-cliente-fechado.png")));
    }
}

// Two reports prepared from the same 10 units left, each measuring 6: the first closes,
// the second no longer fits and stays open until it measures what is left.
TEST_F(AutosMedicaoGravarTest, AClosingThatNoLongerFitsIsRefusedWholeAndTheReportStaysOpen) {
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    escolher("OR", 5, "B");
    // The numbers are kept because the form moves on to other reports and each one has to be
    // loaded again.
    QList<int> numeros;
    for (int i = 0; i < 2; ++i) {
        f->NovoDocumento();
        f->SeleccionarOrcamento();
        ASSERT_NO_FATAL_FAILURE(medir(f, 2, 6));
        // F7 stores the report open and subtracts nothing, so the second one is also prepared with
        // 10 units left.
        QTest::keyClick(f, Qt::Key_F7);
        ASSERT_EQ(estado(f), "ABERTO") << shown();
        numeros << f->Tabelas->Master->value("NUMERO").toInt();
    }
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), numeros[0], ano));
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_EQ(estado(f), "NOVO");
    EXPECT_DOUBLE_EQ(pendente(2), 4);

    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), numeros[1], ano));
    // The stored report still carries the earlier balance of 10 while the control has 4. The
    // closing must therefore check the control as it is now, not the balance saved with the line.
    EXPECT_DOUBLE_EQ(f->Tabelas->MemLinhas->value("SALDO_ANT_QTD").toDouble(), 10) << "as prepared";
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.contains(QString::fromUtf8(
        "O auto não foi lançado no orçamento:\nLinha 002 Betão armado: a quantidade medida (6) é superior à quantidade por medir (4).")))
        << shown();
    // The refusal must leave no trace: the form is open and editable, the control still has 4, and
    // the stored ESTADO is still 0.
    EXPECT_EQ(estado(f), "ABERTO");
    EXPECT_TRUE(f->EmEdicao());
    EXPECT_FALSE(f->LinhasGridView->readOnly());
    EXPECT_DOUBLE_EQ(pendente(2), 4);
    EXPECT_EQ(workValue(QStringLiteral("SELECT ESTADO FROM MEDICOES WHERE TIPO_DOC = 'AUT' AND NUMERO = %1")
                            .arg(numeros[1]))
                  .toInt(),
              0);

    // Exactly what is left is accepted: 4 - 4 = 0.
    ASSERT_NO_FATAL_FAILURE(medir(f, 2, 4));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_DOUBLE_EQ(pendente(2), 0);
    // Looks at the whole control table, so no line of a budget may have gone below zero.
    EXPECT_GE(workValue(QStringLiteral("SELECT MIN(QTD_PENDENTE) FROM ORCAMENTOS_CONTROLO")).toDouble(), 0);
}

TEST_F(AutosMedicaoGravarTest, AWorksPostingThatFailedIsSaidOnceAndCompletedByItsCommand) {
    tipo(QStringLiteral("DOC_FNA = 1, DOC_LANCA_OBRAS = 1"));
    // The trigger makes every insert into OBRAS_MOVIMENTOS fail. SET TERM changes the terminator
    // to ^ because the trigger's body has semicolons of its own.
    exec(QStringLiteral("SET TERM ^ ;\n"
                        "CREATE EXCEPTION E_TESTE_OBRAS 'Obra fechada para lançamentos'^\n"
                        "CREATE TRIGGER T_TESTE_OBRAS FOR OBRAS_MOVIMENTOS BEFORE INSERT AS "
                        "BEGIN EXCEPTION E_TESTE_OBRAS; END^\n"
                        "SET TERM ; ^\n"));
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    escolher("OR", 5, "B");
    f->SeleccionarOrcamento();
    ASSERT_NO_FATAL_FAILURE(medir(f, 1, 2));
    texts.clear();
    QTest::keyClick(f, Qt::Key_F8);
    // One message only, and the report is closed all the same: a failed works posting does not
    // undo the closing, and the budget keeps its 10 - 2 = 8.
    EXPECT_EQ(texts.size(), 1) << shown();
    EXPECT_EQ(estado(f), "FECHADO");
    const int numero = f->Tabelas->Master->value("NUMERO").toInt();
    EXPECT_DOUBLE_EQ(pendente(1), 8);
    EXPECT_EQ(movimentosObra(numero), 0);
    EXPECT_TRUE(f->btnSaveToObras->isEnabled());

    // The trigger goes first, since the exception cannot be dropped while the trigger uses it.
    exec(QStringLiteral("DROP TRIGGER T_TESTE_OBRAS;\nDROP EXCEPTION E_TESTE_OBRAS;\n"));
    texts.clear();
    // The first press completes the missing posting and the second must find it done: one
    // movement, no message, and the budget still at 8.
    f->btnSaveToObras->trigger();
    f->btnSaveToObras->trigger();
    EXPECT_TRUE(texts.isEmpty()) << shown();
    EXPECT_EQ(movimentosObra(numero), 1);
    EXPECT_DOUBLE_EQ(pendente(1), 8);
}

TEST_F(AutosMedicaoGravarTest, TheDateFollowsTheYearsCounterAndTheTotalWaitsForTheSaveWithDocRos) {
    // Gives next year its own counter before the form opens, with a value that is easy to
    // recognise.
    exec(QStringLiteral("INSERT INTO TAB_TIPODOC_SERIES (CODIGO, SERIE, ANO, NUMERADOR) VALUES ('AUT', 'A', %1, 40);")
             .arg(ano + 1));
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    // Changing the date to another year changes ANO and the number shown, which is the counter's
    // 40 as it stands.
    f->deData->setDate(QDate(ano + 1, 1, 10));
    EXPECT_EQ(f->Tabelas->Master->value("ANO").toInt(), ano + 1);
    EXPECT_EQ(f->lblNumero->text(), QStringLiteral("40"));

    tipo(QStringLiteral("DOC_ROS = 1"));
    f->Tabelas->TiposDoc->close();
    f->Tabelas->TiposDoc->open();
    f->NovoDocumento();
    escolher("OR", 5, "B");
    f->SeleccionarOrcamento();
    ASSERT_NO_FATAL_FAILURE(medir(f, 2, 1));
    // With DOC_ROS the total stays at 0 while measuring; F7 then works it out as 1 unit * 100 =
    // 100.
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value("TOTAL").toDouble(), 0);
    QTest::keyClick(f, Qt::Key_F7);
    EXPECT_DOUBLE_EQ(f->Tabelas->Master->value("TOTAL").toDouble(), 100);
}

TEST_F(AutosMedicaoGravarTest, TheHeadingAndTheResponsible) {
    TAutosMedicaoCliForm* f = editor();
    ASSERT_TRUE(f);
    QTreeWidget* t = f->RubricaField->Tree();
    ASSERT_EQ(t->topLevelItemCount(), 1);
    EXPECT_TRUE(t->topLevelItem(0)->font(0).bold());
    // The choice is made as a user would: open the tree, move to the child heading, close. The
    // value is checked only after ClosePopup().
    f->RubricaField->Popup();
    t->setCurrentItem(t->topLevelItem(0)->child(0));
    f->RubricaField->ClosePopup();
    EXPECT_EQ(f->Tabelas->Master->value("RUBRICA_ID").toString(), QStringLiteral("001.01"));
    f->btnLimparRubrica->click();
    // Clearing must leave a null, not an empty text.
    EXPECT_TRUE(f->Tabelas->Master->value("RUBRICA_ID").isNull());

    // "…": the staff picker; the chosen one's name beside his number.
    kvtest::onModal<TTableSearchForm>([](TTableSearchForm* p) {
        // The picker is driven from its last tab, where the row with ID 3 is located and accepted.
        p->TabSet->setCurrentIndex(p->TabSet->count() - 1);
        if (!p->tqTableQuery->locate(QStringLiteral("ID"), 3)) p->reject();
        p->AcceptSelection();
    });
    f->ResponsavelField->Pick();
    EXPECT_EQ(f->Tabelas->Master->value("RESPONSAVEL_ID").toInt(), 3) << shown();
    // The label puts a space before the name, and the comparison includes it.
    EXPECT_EQ(f->lblResponsavelNome->text(), QStringLiteral(" Joaquim Sousa"));
    EXPECT_TRUE(f->ResponsavelField->Button(QStringLiteral("Abrir Ficha")));
    // A closed report takes neither.
    ASSERT_TRUE(f->ShowDoc(QStringLiteral("AUT"), QStringLiteral("A"), 1, ano));
    EXPECT_FALSE(f->btnLimparRubrica->isEnabled());
    EXPECT_FALSE(f->RubricaField->isEnabled());
    // Opening the responsible's record stays possible on a closed report, while the heading can no
    // longer be changed or cleared.
    EXPECT_TRUE(f->ResponsavelField->Button(QStringLiteral("Abrir Ficha"))->isEnabled());
}

} // namespace
