// The budget editor's line entry: the lines' bar (chapter levels, the line commands, the
// article search and record, the stock text), the keys and buttons of the lines grid.
// What a line does when typed, posted or deleted is TOrcEntradaLinhas'.
#include "budgets/windows/OrcamentosForm.h"

#include "budgets/engine/OrcEntradaLinhas.h"
#include "budgets/engine/Orcamento.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/windows/DescontosExtraForm.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QToolBar>

namespace orc_capitulos_int {

// Field names reach this form in mixed case (Codigo, REF_ARTIGO, ForcarPV), so every test on a
// column or field name goes through this case-insensitive comparison.
bool campoE(const QString& campo, const char* nome) {
    return campo.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

// The error of a line command for the user; an abort was the handlers' refusal.
template <typename F> bool semErro(F&& f) {
    // The result only says whether f ran to its end, so callers that go on to use the row must
    // test it. Exceptions that are neither kv::Abort nor derived from std::exception still pass
    // through.
    try {
        f();
        return true;
    } catch (const kv::Abort&) {
        return false;
    } catch (const std::exception& e) {
        kv::ReportError(kv::ui::ErrorText(e));
        return false;
    }
}

} // namespace orc_capitulos_int

using namespace orc_capitulos_int;

// ---------------------------------------------------------------- building

void TOrcamentosForm::CriarBarraLinhas() {
    CriarAnalise();
    LinhasActions = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
    using K = kv::ui::TDataSetActions;
    // The table is used twice: for the captions here and, further down, for the order of the
    // commands on the bar.
    const std::pair<K::Kind, const char*> textos[] = {{K::Insert, "Inserir Linha"},
                                                      {K::Post, "Guardar Linha"},
                                                      {K::Edit, "Editar Linha"},
                                                      {K::Cancel, "Cancelar alterações à linha"},
                                                      {K::Delete, "Eliminar Linha"}};
    for (const auto& [k, t] : textos) LinhasActions->action(k)->setText(QString::fromUtf8(t));
    // The lines change only while the budget does.
    LinhasActions->allow = [this](K::Kind k) {
        switch (k) {
        case K::Insert:
        case K::Edit:
        case K::Delete:
            return Editavel();
        // Post and Cancel stay allowed even when Editavel() is false, so a line already in edit
        // can still be closed.
        default:
            return true;
        }
    };
    // A value still being typed lives only in the cell editor. Committing it first puts it in the
    // row before the command runs; otherwise Guardar Linha would post the line without it.
    LinhasActions->beforeAction = [this] {
        if (LinhasGridView->currentEditor()) LinhasGridView->commitEditor();
    };
    LinhasActions->onError = [](const std::exception& e) { kv::ReportError(kv::ui::ErrorText(e)); };

    // Each action is owned by the form and carries an object name, so it can be found by that name
    // later.
    const auto accao = [this](const char* texto, const char* nome, auto f) {
        auto* a = new QAction(QString::fromUtf8(texto), this);
        a->setObjectName(QString::fromLatin1(nome));
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    AvancarCapituloButton = accao("Avançar Capítulo", "AvancarCapituloButton", [this] {
        // The actions are created before LigarEntradaLinhas sets EntradaOrc, and they outlive its
        // reset, so it is tested at the moment of the click.
        if (EntradaOrc) semErro([this] { EntradaOrc->AvancarCapitulo(); });
    });
    RetrocederCapituloButton = accao("Retroceder Capítulo", "RetrocederCapituloButton", [this] {
        if (EntradaOrc) semErro([this] { EntradaOrc->RetrocederCapitulo(); });
    });
    PesquisarArtigosButton =
        accao("Procurar Artigos", "PesquisarArtigosButton", [this] { ProcurarArtigos(); });
    VerFichaProdutoButton = accao("&Ver Ficha do Produto", "VerFichaProdutoButton", [this] {
        kv::MemTable* l = Tabelas ? Tabelas->MemLinhas : nullptr;
        if (l && l->active() && !l->isEmpty()) VerFichaArtigo(l->value(QStringLiteral("Codigo")).toString());
    });
    lblStocks = new QLabel(QStringLiteral("Stocks []"));
    lblStocks->setObjectName(QStringLiteral("lblStocks"));
    lblStocks->setContentsMargins(8, 0, 8, 0);

    auto* barra = tsConteudo->findChild<QToolBar*>(QStringLiteral("LinhasBar"));
    auto* vista = tsConteudo->findChild<QToolBar*>(QStringLiteral("LinhasVistaBar"));
    // Without both bars the method stops here: the actions made above exist, but
    // ImportarExcelButton is not created and CriarComandosLinhas is not called.
    if (!barra || !vista) return;
    // Inserting before a null action appends, so the bar fills in the order written: chapter
    // levels, line commands, article commands, with a separator after each group.
    QAction* antes = nullptr;
    for (QAction* a : {AvancarCapituloButton, RetrocederCapituloButton}) barra->insertAction(antes, a);
    barra->insertSeparator(antes);
    for (const auto& [k, t] : textos) barra->insertAction(antes, LinhasActions->action(k));
    // This separator and aposArtigos are kept as insertion points: an action inserted before one
    // of them lands at the end of the group it closes.
    QAction* aposLinhas = barra->insertSeparator(antes);
    for (QAction* a : {PesquisarArtigosButton, VerFichaProdutoButton}) barra->insertAction(antes, a);
    QAction* aposArtigos = barra->insertSeparator(antes);
    ImportarExcelButton = accao("Importar Linhas de Excel", "ImportarExcelButton",
                                [this] { semErro([this] { ImportarLinhasOrcExcel(); }); });
    // The first action is taken before anything is inserted, so the import button and its
    // separator both end up ahead of what the bar already held. On an empty bar the null pointer
    // makes them append.
    QAction* primeira = vista->actions().isEmpty() ? nullptr : vista->actions().first();
    vista->insertAction(primeira, ImportarExcelButton);
    vista->insertSeparator(primeira);
    vista->addSeparator();
    vista->addWidget(lblStocks);
    CriarComandosLinhas(barra, aposLinhas, aposArtigos, vista);
}

// Creates the line engine and connects the grid, the line table and the document to it. Table
// callbacks capture raw pointers and must be undone through m_desligar while the tables still
// exist.
void TOrcamentosForm::LigarEntradaLinhas() {
    if (!Orcamento || !Entrada) return;
    EntradaOrc = std::make_unique<TOrcEntradaLinhas>(*Orcamento, *Entrada);
    // The call with true stops the costs grid repainting and the call with false resumes it, so
    // the two have to come in pairs.
    EntradaOrc->CongelarCustos = [this](bool inicio) { CustosLinhasGrid->setUpdatesEnabled(!inicio); };
    EntradaOrc->LinhaPreenchida = [this] { UpdateStocksCaption(); };
    kv::MemTable* l = Tabelas->MemLinhas;
    kv::ui::TDBGrid* g = LinhasGridView;
    g->setRowEditing(true);
    g->setAppendAllowed(true);
    // LinhasKeyDown answers true when it has dealt with the key and false when the cell editor
    // should handle it as usual.
    g->editKeyDown = [this](const QString& campo, QKeyEvent* e) { return LinhasKeyDown(campo, e); };
    connect(g, &kv::ui::TDBGrid::columnButtonClicked, this,
            [this](const QString& campo, int botao) { LinhasButtonClick(campo, botao); });
    LinhasActions->setDataSet(l);
    // A code typed into a line is resolved as the grid writes it, whatever key or click
    // leaves the cell. The post (and a composite's components) follows once the grid is
    // done with the cell, or comes with the row's own post when the row was left.
    Documento->LinhaCodigoChanged = [this](const QString& codigo) {
        if (!EntradaOrc || !EntradaOrc->CodigoEscrito(Tabelas->MemLinhas, codigo)) return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Queued work runs after control returns to the event loop. The form may have been
                // disconnected by then, hence the second test of EntradaOrc.
                if (EntradaOrc) semErro([this] { EntradaOrc->ConcluirCodigo(Tabelas->MemLinhas); });
            },
            Qt::QueuedConnection);
    };
    const auto idScroll = l->afterScroll.add([this](kv::DataSet&) {
        // Scrolls made while the document is working or the controls are disabled are skipped, so
        // a pass over many rows does not refresh the caption and the grid state for each one.
        if (Documento->IsWorking() || Tabelas->MemLinhas->controlsDisabled()) return;
        UpdateStocksCaption();
        ActualizarEdicaoLinhas();
    });
    // "Código Artigo" and "Forçar Preço" typed by the user.
    const auto idCampo = l->onFieldChange.add([this](kv::Field& f) {
        if (!EntradaOrc || EntradaOrc->Silencioso()) return;
        if (campoE(f.name(), "ForcarPV")) {
            ActualizarEdicaoLinhas();
        } else if (campoE(f.name(), "REF_ARTIGO") && !f.asString().trimmed().isEmpty()) {
            // The reference is copied because the queued call runs later, when the field may
            // already hold something else.
            const QString ref = f.asString();
            QMetaObject::invokeMethod(
                this,
                [this, ref] {
                    // The line may have been posted or cancelled before the queued call runs; the
                    // reference is resolved only if the table is still in edit.
                    if (EntradaOrc && Tabelas->MemLinhas->isEditing())
                        semErro([this, ref] { EntradaOrc->ResolverReferencia(ref); });
                },
                Qt::QueuedConnection);
        }
    });
    // A state change of the master row can alter the answer of Editavel(), so the grid and the
    // buttons are worked out again each time.
    const QMetaObject::Connection estado =
        connect(Tabelas->Master, &kv::DataSet::stateChanged, this, [this] { ActualizarEdicaoLinhas(); });
    // Undoes the connections in one step. The handlers are removed by the ids kept above, and the
    // engine is dropped last, when the table and the document can no longer call into it.
    m_desligar << [this, l, idScroll, idCampo, estado] {
        l->afterScroll.remove(idScroll);
        l->onFieldChange.remove(idCampo);
        QObject::disconnect(estado);
        if (Documento) Documento->LinhaCodigoChanged = nullptr;
        EntradaOrc.reset();
    };
    LigarCustos();
}

// ---------------------------------------------------------------- state

void TOrcamentosForm::ActualizarEdicaoLinhas() {
    // Works out what may be edited from the budget, the current line and its price flag. It runs
    // again on scroll, on a ForcarPV change and on a master state change.
    if (!Tabelas || !EntradaOrc) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    bool editavel = Editavel();
    const bool comLinha = l->active() && !l->isEmpty();
    if (editavel && comLinha) {
        // CurRecID moves only when the budget is editable and there is a line; in other cases it
        // keeps its previous value.
        EntradaOrc->CurRecID = l->value(QStringLiteral("Linha")).toInt();
        // A line marked ReadOnly locks the grid even in an editable budget. With no lines this
        // test is skipped, so the grid stays open for the first one to be appended.
        editavel = !l->value(QStringLiteral("ReadOnly")).toBool();
    }
    LinhasGridView->setReadOnly(!editavel);
    // The price follows the cost unless the line forces it.
    const bool forcado = comLinha && l->value(QStringLiteral("ForcarPV")).toBool();
    // Preco opens only when both _User_PAP and the line's ForcarPV are true. With _User_PAP true
    // and ForcarPV false, the expression gives false || true, so the column is read-only.
    LinhasGridView->setColumnReadOnly(QStringLiteral("Preco"), !_User_PAP || !forcado);
    if (LinhasActions) LinhasActions->updateStates();
    ActualizarComandosLinhas();
}

void TOrcamentosForm::UpdateStocksCaption() {
    if (!lblStocks || !Tabelas) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    // With no current line the caption shows zero. A QtdStk of 12.5 with two decimals reads
    // "Stocks [12,50]" where the locale uses a decimal comma.
    const double qtd = l->active() && !l->isEmpty() ? l->value(QStringLiteral("QtdStk")).toDouble() : 0;
    lblStocks->setText(QStringLiteral("Stocks [") + QLocale().toString(qtd, 'f', Documento->Doc_QDecimais()) +
                       QLatin1Char(']'));
}

// ---------------------------------------------------------------- keys

bool TOrcamentosForm::LinhasKeyDown(const QString& campo, QKeyEvent* e) {
    if (!EntradaOrc || !Tabelas) return false;
    kv::MemTable* l = Tabelas->MemLinhas;
    const QString t = e->text();
    if (EntradaOrc->SeparadorIgnorado(campo, t)) return true;
    if ((campoE(campo, "Desconto_1") || campoE(campo, "Desconto_2")) &&
        (t == QLatin1String(",") || t == QLatin1String("."))) {
        // Either key types the separator the number is read with.
        const QString separador = QLocale().decimalPoint();
        // If the key already is the locale's separator, the editor types it itself. Otherwise,
        // with a decimal comma, a typed "." is replaced by "," at the cursor and the original key
        // is dropped.
        if (t == separador) return false;
        QWidget* editor = LinhasGridView->currentEditor();
        // The cell editor may be a line edit itself or a composite widget that contains one.
        auto* linha = editor ? (qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)
                                                                 : editor->findChild<QLineEdit*>())
                             : nullptr;
        if (linha) linha->insert(separador);
        return true;
    }
    const bool semModificadores =
        !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if (campoE(campo, "Preco") && e->key() == Qt::Key_F3) {
        // F3 acts only on a line already in edit; unlike F4 and F5 it does not put the line into
        // edit.
        if (!l->isEditing()) return true;
        // The price being typed has to reach the table first, because the multiplication is given
        // the table and not the editor. If the write is refused, the factor is not applied.
        if (LinhasGridView->currentEditor() && !EscreverCelula(campo)) return true;
        semErro([&] { EntradaOrc->MultiplicarPrecoPorFactor(l); });
        return true;
    }
    if (campoE(campo, "Codigo") && (e->key() == Qt::Key_F4 || e->key() == Qt::Key_F5) && semModificadores) {
        if (!Editavel()) return true;
        // The text must be read before cancelEditor, which discards it; it then serves as the
        // starting text of the search.
        const QString texto =
            (LinhasGridView->currentEditor() ? LinhasGridView->editingText()
                                             : l->value(QStringLiteral("Codigo")).toString())
                .trimmed();
        LinhasGridView->cancelEditor();
        if (!semErro([l] {
                if (!l->isEditing()) l->edit();
            }))
            return true;
        if (!EntradaOrc->CheckEntidade(true, texto)) {
            semErro([l] { l->setValue(QStringLiteral("Codigo"), QString()); });
            return true;
        }
        if (!EnsureArtigosSearchForm()) return true;
        QVariant id;
        // The search reports a choice through linha. If it is still negative afterwards, nothing
        // was picked and the code stays as it was.
        qint64 linha = -1;
        if (e->key() == Qt::Key_F4)
            fArtigosSearchForm->Execute(texto, id, linha, true, QVariant());
        else
            fArtigosSearchForm->Execute2(texto, id, linha, true, QVariant());
        if (linha >= 0) {
            const QString escolhido = fArtigosSearchForm->SelectedCodigo;
            semErro([&] { EntradaOrc->ResolverArtigoLinha(l, escolhido); });
        }
        return true;
    }
    return false;
}

// Moves the text of the open editor into the table. Returns true when there was no editor or the
// value was written, and false when the edit or the write failed.
bool TOrcamentosForm::EscreverCelula(const QString& campo) {
    if (!LinhasGridView->currentEditor()) return true;
    const QString texto = LinhasGridView->editingText();
    LinhasGridView->cancelEditor();
    kv::MemTable* l = Tabelas->MemLinhas;
    return semErro([&] {
        if (!l->isEditing()) l->edit();
        const kv::Field* f = l->findField(campo);
        QVariant valor = texto;
        if (f && kv::isFloatType(f->type())) {
            bool ok = false;
            // The user's locale is tried first and the C locale only if that fails. Where the
            // comma is the decimal and the dot groups thousands, "12,5" gives 12.5 and "1.234"
            // gives 1234.
            double d = QLocale().toDouble(texto.trimmed(), &ok);
            if (!ok) d = QLocale::c().toDouble(texto.trimmed(), &ok);
            // A blank cell becomes null rather than zero, and text that neither locale can read is
            // passed on unchanged to setValue.
            valor = texto.trimmed().isEmpty() ? QVariant() : ok ? QVariant(d) : QVariant(texto);
        }
        l->setValue(campo, valor);
    });
}

// ---------------------------------------------------------------- buttons

void TOrcamentosForm::LinhasButtonClick(const QString& campo, int botao) {
    if (!EntradaOrc || !Tabelas) return;
    kv::MemTable* l = Tabelas->MemLinhas;
    const bool codigo = campoE(campo, "Codigo");
    const bool referencia = campoE(campo, "REF_ARTIGO");
    // Opening the article record changes nothing in the line, so it comes before the Editavel()
    // test and also works on a locked budget.
    if ((codigo || referencia) && botao == 1) {
        VerFichaArtigo(l->value(codigo ? QStringLiteral("Codigo") : QStringLiteral("REF_ARTIGO")).toString());
        return;
    }
    if (!Editavel()) return;
    const QString texto =
        (LinhasGridView->currentEditor() ? LinhasGridView->editingText() : l->value(campo).toString())
            .trimmed();
    LinhasGridView->cancelEditor();
    // Every button below may write to the line, so the row is put into edit first; if that is
    // refused, no dialog opens.
    if (!semErro([l] {
            if (!l->isEditing()) l->edit();
        }))
        return;
    if (codigo) {
        if (!EntradaOrc->CheckEntidade(true, texto)) {
            semErro([l] { l->setValue(QStringLiteral("Codigo"), QString()); });
            return;
        }
        const QString escolhido = Entrada->SearchProdutos(texto, QVariant());
        // Stays false when the search was cancelled, when the resolution failed with an error, or
        // when ResolverArtigoLinha itself answered false.
        bool feito = false;
        if (!escolhido.isEmpty()) semErro([&] { feito = EntradaOrc->ResolverArtigoLinha(l, escolhido); });
        if (!feito && l->isEditing()) {
            // The typed text comes back without being resolved again.
            const bool antes = _ProdutoChangedActive;
            _ProdutoChangedActive = true;
            semErro([&] { l->setValue(QStringLiteral("Codigo"), texto); });
            _ProdutoChangedActive = antes;
        }
        return;
    }
    if (referencia) {
        if (!EnsureArtigosSearchForm()) return;
        QVariant id;
        qint64 linha = -1;
        // The reference search opens with an empty text; what was typed in the cell is not used as
        // a filter.
        fArtigosSearchForm->Execute(QString(), id, linha, true, QVariant());
        if (linha >= 0) {
            const QString escolhido = fArtigosSearchForm->SelectedCodigo;
            semErro([&] { EntradaOrc->ResolverReferencia(escolhido); });
        }
        return;
    }
    if (campoE(campo, "Desconto_1") || campoE(campo, "Desconto_2")) {
        double d = l->value(campo).toDouble();
        TDescontosExtraForm* f = EnsureDescontosExtraForm();
        // The dialog changes d in place, and the line is written only when it returns true.
        if (f && f->Execute(d)) semErro([&] { l->setValue(campo, d); });
        return;
    }
    if (campoE(campo, "Iva")) {
        Entrada->EditarMotivoIsencaoIVA();
        return;
    }
    if (campoE(campo, "Descricao") && !Documento->IsDocEstadoLocked()) {
        TMemoEditForm* f = EnsureMemoEditForm();
        // The memo form receives the field itself, not a copy of its text, which is why the row
        // had to be in edit before this point.
        if (f) f->Execute(l->findField(QStringLiteral("Descricao")), QString::fromUtf8("Descrição"));
    }
}

void TOrcamentosForm::ProcurarArtigos() {
    if (!EntradaOrc || !Tabelas || !Editavel()) return;
    // The table of the grid that has the focus: a cost detail, an indirect cost, or a line.
    kv::MemTable* t = Tabelas->MemLinhas;
    // With no focused widget both tests fail and the article goes to the lines table.
    if (CustosLinhasGrid->isAncestorOf(QApplication::focusWidget()))
        t = Tabelas->MemCustosLinhas;
    else if (CustosDocGrid->isAncestorOf(QApplication::focusWidget()))
        t = Tabelas->MemCustosDoc;
    // CheckEntidade is asked only for budget lines; the two cost tables go straight to the search.
    if (t == Tabelas->MemLinhas &&
        !EntradaOrc->CheckEntidade(true,
                                   t->active() ? t->value(QStringLiteral("Codigo")).toString() : QString()))
        return;
    const QString escolhido = Entrada->SearchProdutos(QString(), QVariant());
    if (escolhido.isEmpty()) return;
    semErro([&] {
        // A row already in edit is used as it is. Otherwise the current row is edited, so its
        // article is replaced, and a new row is appended only when the table is empty.
        if (!t->isEditing()) {
            if (t->isEmpty())
                t->append();
            else
                t->edit();
        }
        EntradaOrc->ResolverArtigoLinha(t, escolhido);
    });
}

void TOrcamentosForm::VerFichaArtigo(const QString& ACodigo) {
    const QString codigo = ACodigo.trimmed();
    // LocateArtigo has to succeed first: it positions TblArtigos, and the CODIGO read on the next
    // line is that of the record found, not the text passed in.
    if (codigo.isEmpty() || !Documento || !Documento->LocateArtigo(codigo, false)) return;
    OpenRecord(QStringLiteral("ARTIGOS"), Documento->TblArtigos()->value(QStringLiteral("CODIGO")));
}
