// The production editor while a production is typed in: the product box, the client box,
// the component lines' own steps after a post, their keys, the labour rows, the
// serial numbers and the components' batches. What is decided lives in TEdicaoProducao;
// this file wires it to the window.
#include "stock/windows/ProducoesForm.h"

#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "invoicing/engine/CamposLinha.h"
#include "invoicing/engine/EntradaLinhas.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"
#include "stock/engine/EdicaoProducao.h"
#include "stock/engine/Producao.h"
#include "stock/engine/RegrasLinhasStock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using kv::camposlinha::Num;

namespace producoes_edicao_int {

// Builds a text button without a parent, so the caller must put it into a layout. Qt::NoFocus
// matters: a click leaves the focus in the box being typed in, and so does not set off that box's
// editingFinished before the button's own action runs.
QToolButton* Botao(const QString& texto, const char* nome, const QString& dica = {}) {
    auto* b = new QToolButton;
    b->setText(texto);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolTip(dica);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Compares a grid's field name without regard to case, so "CUSTO_UN" and "Custo_Un" count as the
// same column.
bool Campo(const QString& campo, const char* nome) {
    return campo.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

} // namespace producoes_edicao_int

namespace pei = producoes_edicao_int;

// ---------------------------------------------------------------- the boxes

void TProducoesForm::CriarCaixaProduto(QWidget* conteudo) {
    // Unlike the client's box, this editor is not bound to the header. What is typed stays in the
    // box until ArtigoProduzirChanged takes it, since a new article changes more than the CODIGO
    // field.
    auto* l = new QHBoxLayout(conteudo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    beCodigoArtigo = new QLineEdit;
    beCodigoArtigo->setObjectName(QStringLiteral("beCodigoArtigo"));
    beCodigoArtigo->setMaximumWidth(160);
    beCodigoArtigo->installEventFilter(this);
    // textEdited comes from the user's typing and not from setText, so writing the upper-case text
    // back does not call this again. setText sends the cursor to the end; without restoring its
    // position, a letter typed in the middle of a code would throw the user out of place.
    connect(beCodigoArtigo, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = beCodigoArtigo->cursorPosition();
        beCodigoArtigo->setText(t.toUpper());
        beCodigoArtigo->setCursorPosition(pos);
    });
    // Leaving the box applies the code only while the header is being edited and no load, skip or
    // save is running. The comparison with the stored CODIGO keeps a mere pass through the box
    // from choosing the same article again, which would put its quantity back to 1. Both sides are
    // trimmed, so padding does not count as a change.
    connect(beCodigoArtigo, &QLineEdit::editingFinished, this, [this] {
        if (!Tabelas || !Tabelas->Master->isEditing() || _SkipDocActive || _SaveDocActive) return;
        if (Documento && Documento->IsDocLoading()) return;
        const QString codigo = beCodigoArtigo->text().trimmed();
        kv::FibDataSet* m = Tabelas->Master;
        if (codigo != m->value(QStringLiteral("CODIGO")).toString().trimmed()) ArtigoProduzirChanged(codigo);
    });
    btnProcurarArtigo =
        pei::Botao(QStringLiteral("..."), "btnProcurarArtigo", QStringLiteral("Procurar Artigos (F4)"));
    btnFichaArtigo = pei::Botao(QStringLiteral("F"), "btnFichaArtigo", QStringLiteral("Ficha do Artigo"));
    btnNumSeriesArtigo = pei::Botao(QString::fromUtf8("Nº"), "btnNumSeriesArtigo",
                                    QString::fromUtf8("Nºs de Série do Artigo a Produzir"));
    btnLimparArtigo = pei::Botao(QStringLiteral("X"), "btnLimparArtigo", QStringLiteral("Limpar"));
    connect(btnProcurarArtigo, &QToolButton::clicked, this, [this] { ProcurarArtigoProduzir(); });
    connect(btnFichaArtigo, &QToolButton::clicked, this, [this] { FichaArtigoProduzir(); });
    connect(btnNumSeriesArtigo, &QToolButton::clicked, this, [this] { NumSeriesArtigoProduzir(); });
    connect(btnLimparArtigo, &QToolButton::clicked, this, [this] { LimparArtigoProduzir(); });
    lblNomeArtigo = new QLabel;
    lblNomeArtigo->setObjectName(QStringLiteral("lblNomeArtigo"));
    l->addWidget(beCodigoArtigo);
    for (QToolButton* b : {btnProcurarArtigo, btnFichaArtigo, btnNumSeriesArtigo, btnLimparArtigo})
        l->addWidget(b);
    l->addWidget(lblNomeArtigo, 1);
}

// The editor is bound straight to CLIENTE_PK, so the buttons need only change the header field.
// The arrows and the three buttons are added to the look-up field's own row, and the client's name
// takes the width left over.
void TProducoesForm::CriarCaixaCliente(QWidget* conteudo) {
    auto* l = new QHBoxLayout(conteudo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    edCliente = new QLineEdit;
    edCliente->setObjectName(QStringLiteral("edCliente"));
    edCliente->setMaximumWidth(120);
    MasterBinder->bind(edCliente, QStringLiteral("CLIENTE_PK"));
    TLookupField::Options o;
    o.editor = edCliente;
    // The picker is this box's own button ("..."), which also puts the list on the client.
    o.clear = false;
    ClienteField = new TLookupField(*MasterBinder, QStringLiteral("CLIENTE_PK"), o);
    ClienteField->setObjectName(QStringLiteral("ClienteField"));
    auto* h = qobject_cast<QHBoxLayout*>(ClienteField->layout());
    const char* const setas[] = {"«", "‹", "›", "»"};
    const char* const dicas[] = {"Primeiro", "Anterior", "Seguinte", "Último"};
    // The index is the direction handed to NavegarClientes, so both arrays must keep its order: d
    // = 2 gives "›", "Seguinte", the object name ClienteNavegar2 and a move to the next client.
    // The lambda copies d, for the loop is long over when a click comes.
    for (int d = 0; d < 4; ++d) {
        QToolButton* t = pei::Botao(QString::fromUtf8(setas[d]), "", QString::fromUtf8(dicas[d]));
        t->setObjectName(QStringLiteral("ClienteNavegar%1").arg(d));
        connect(t, &QToolButton::clicked, this, [this, d] { NavegarClientes(d); });
        if (h) h->addWidget(t);
    }
    QToolButton* procurar =
        pei::Botao(QStringLiteral("..."), "btnProcurarCliente", QStringLiteral("Procurar Clientes"));
    QToolButton* ficha =
        pei::Botao(QStringLiteral("F"), "btnFichaCliente", QStringLiteral("Ficha do Cliente"));
    QToolButton* limpar = pei::Botao(QStringLiteral("X"), "btnLimparCliente", QStringLiteral("Limpar"));
    connect(procurar, &QToolButton::clicked, this, [this] { ProcurarCliente(); });
    connect(ficha, &QToolButton::clicked, this, [this] { FichaCliente(); });
    // Clearing writes a null value and not an empty text, and only while the header is being
    // edited.
    connect(limpar, &QToolButton::clicked, this, [this] {
        if (Tabelas && Tabelas->Master->isEditing())
            Tabelas->Master->setValue(QStringLiteral("CLIENTE_PK"), QVariant());
    });
    for (QToolButton* b : {procurar, ficha, limpar})
        if (h) h->addWidget(b);
    lblNomeCliente = new QLabel;
    lblNomeCliente->setObjectName(QStringLiteral("lblNomeCliente"));
    l->addWidget(ClienteField);
    l->addWidget(lblNomeCliente, 1);
}

// Enter and F4 are handled before the line edit sees them, and returning true ends the key there.
// Enter thus applies the code directly, even when it equals the stored one, where leaving the box
// would skip it. With the header not being edited, both keys go on to the base.
bool TProducoesForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == beCodigoArtigo && event->type() == QEvent::KeyPress && Tabelas &&
        Tabelas->Master->isEditing()) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ArtigoProduzirChanged(beCodigoArtigo->text().trimmed());
            return true;
        }
        if (k->key() == Qt::Key_F4) {
            ProcurarArtigoProduzir();
            return true;
        }
    }
    return TDocBaseForm::eventFilter(watched, event);
}

// The search starts from the text in the box, applied or not, and from the header's warehouse. An
// empty result means nothing was chosen and leaves the article as it was. Setting the text from
// code emits no textEdited or editingFinished, so the change has to be applied by the explicit
// call.
void TProducoesForm::ProcurarArtigoProduzir() {
    if (!Tabelas || !Tabelas->Master->isEditing()) return;
    QString codigo;
    SearchProdutos(beCodigoArtigo->text().trimmed(), Tabelas->Master->value(QStringLiteral("ARMAZEM_ID")),
                   codigo);
    if (codigo.isEmpty()) return;
    beCodigoArtigo->setText(codigo);
    ArtigoProduzirChanged(codigo);
}

// Takes the code from the header and not from the box, so a code still being typed is ignored. It
// needs no editing state.
void TProducoesForm::FichaArtigoProduzir() {
    const QString codigo =
        Tabelas ? Tabelas->Master->value(QStringLiteral("CODIGO")).toString().trimmed() : QString();
    if (!codigo.isEmpty()) OpenRecord(QStringLiteral("ARTIGOS"), codigo);
}

// Does nothing until LigarEdicao has made m_edicao.
void TProducoesForm::NumSeriesArtigoProduzir() {
    if (m_edicao) m_edicao->NumSeriesProduto(true);
}

void TProducoesForm::LimparArtigoProduzir() {
    if (Tabelas && Tabelas->Master->isEditing()) beCodigoArtigo->clear();
}

// The neighbour is reckoned from the client now in the header. An empty answer leaves that client
// in place, so a move without a result never clears the field.
void TProducoesForm::NavegarClientes(int direccao) {
    if (!m_edicao || !Tabelas || !Tabelas->Master->isEditing()) return;
    kv::FibDataSet* m = Tabelas->Master;
    DataModule().Guard([&] {
        const QString pk =
            m_edicao->ClienteVizinho(m->value(QStringLiteral("CLIENTE_PK")).toString().trimmed(), direccao);
        if (!pk.isEmpty()) m->setValue(QStringLiteral("CLIENTE_PK"), pk);
    });
}

// Only the key is used from the picker's answer. A cancelled search or an empty key leaves the
// header's client unchanged.
void TProducoesForm::ProcurarCliente() {
    if (!Tabelas || !Tabelas->Master->isEditing()) return;
    QString pk;
    qint64 linha = -1;
    if (!EnsureCliSearchForm(DataModule()).Execute(pk, linha, false) || pk.isEmpty()) return;
    Tabelas->Master->setValue(QStringLiteral("CLIENTE_PK"), pk);
}

// The record window opens by the client's ID, while the header holds CLIENTE_PK. The entity list
// must therefore be put on the client first, and ID read from that row afterwards; this moves the
// list's current row. A client not found there opens nothing.
void TProducoesForm::FichaCliente() {
    kv::FibDataSet* e = Documento ? Documento->TblEntidades() : nullptr;
    const QString pk =
        Tabelas ? Tabelas->Master->value(QStringLiteral("CLIENTE_PK")).toString().trimmed() : QString();
    if (pk.isEmpty() || !e || !Documento->LocateEntidade(QVariant(pk))) return;
    OpenRecord(QStringLiteral("CLIENTES"), e->value(QStringLiteral("ID")));
}

// Both the lock and the validator follow the current product, so this has to run again whenever
// the product changes.
void TProducoesForm::AjustarQuantidade() {
    auto* q = qobject_cast<QLineEdit*>(QtdCabecalho);
    if (!q || !m_edicao) return;
    MasterBinder->setLocked(q, m_edicao->QuantidadeSoLeitura());
    // Whole quantities take no separator.
    if (m_edicao->QuantidadeDecimal())
        q->setValidator(nullptr);
    else
        q->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^-?[0-9]*$")), q));
}

// ---------------------------------------------------------------- wiring

void TProducoesForm::LigarEdicao() {
    // The order below counts: the stock rules take over the view callback set on this object, and
    // the labour rows' handlers call it. The callbacks capture the window, which owns the object
    // through m_edicao.
    m_edicao = std::make_unique<TEdicaoProducao>(*Producao());
    TEdicaoProducao& e = *m_edicao;
    // Answers false both when there is no dialog and when the dialog itself does, so the caller
    // sees a single kind of "not done".
    e.NumerosSerieProduto = [this](bool entrada, bool mostrar) {
        TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm();
        return f &&
               f->Execute(Tabelas->Master, Documento->TblMemDocNumSeries(), entrada, mostrar, QVariant());
    };
    e.MostrarNumerosSerieProduto = [this] {
        if (TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm())
            f->Mostrar(Tabelas->Master, Documento->TblMemDocNumSeries());
    };
    // The component's numbers are chosen against the current component line. custo is an output
    // written only on success, with the average cost of the dialog; on false the caller's value
    // stays as it was.
    e.NumerosSerieComponente = [this](bool entrada, bool mostrar, double& custo) {
        TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm();
        if (!f || !f->Execute(Tabelas->MemLinhas, Producao()->TblMemLinhasNumSeries(), entrada, mostrar,
                              QVariant()))
            return false;
        custo = f->CustoMedio();
        return true;
    };
    e.MostrarNumerosSerieComponente = [this] {
        if (TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm())
            f->Mostrar(Tabelas->MemLinhas, Producao()->TblMemLinhasNumSeries());
    };
    // Each call with true needs its matching call with false: Qt stacks override cursors, and the
    // grid paints nothing while updates are off. A missing end would leave the wait cursor and a
    // frozen grid.
    e.ActualizacaoVista = [this](bool inicio) {
        // Many lines change at once: the grid waits, and so does the user.
        LinhasGridView->setUpdatesEnabled(!inicio);
        if (inicio)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };

    // A composite component brings its components, of either kind of composite.
    Entrada->CompostosExpandidos = TipoCompostoBit(tcComposto) | TipoCompostoBit(tcAgregado);
    LigarLinhas();
    // The components follow the stock families' line rules. Their serial numbers go the
    // other way from the product's: the production's own step.
    TRegrasLinhasStock::Opcoes opcoes;
    opcoes.detalhesSeguemArmazem = false;
    opcoes.ligarOrigem = false;
    opcoes.alertas = false;
    // The product enters its warehouse while the components leave theirs, so the lines go against
    // the direction of the document.
    opcoes.linhasContrarias = true;
    m_regrasStock = std::make_unique<TRegrasLinhasStock>(
        *Documento, TUltimoArmazem::De(Producao()->UltimoArmazem), opcoes);
    m_regrasStock->User_MSN = _User_MSN;
    // The batch dialogs take the component's direction, not the production type's.
    m_regrasStock->VerificarLotes = [this](bool mostrar) { CheckForLotes(mostrar); };
    // The direction is asked for at each call, because it belongs to the current line and not to
    // the form.
    m_regrasStock->LoteEntrada = [this](bool mostrar) {
        TLotesInForm* f = EnsureLotesInForm();
        return f && f->Execute(Documento, mostrar, m_regrasStock->DireccaoDaLinha());
    };
    // As with the serial numbers, custo is written only when the dialog accepts; a refusal keeps
    // the line's cost.
    m_regrasStock->LoteSaida = [this](bool mostrar, const QVariant& armazem, double& custo) {
        TLotesOutForm* f = EnsureLotesOutForm();
        if (!f || !f->Execute(Documento, armazem, mostrar, m_regrasStock->DireccaoDaLinha())) return false;
        custo = f->CustoLote;
        return true;
    };
    // The rules' own flag is ignored. The production's step runs here with false, while
    // VerNumSeries runs the same step with true to show the numbers.
    m_regrasStock->VerificarNumSeries = [this](bool) {
        DataModule().Guard([this] { m_edicao->NumSeriesComponente(false); });
    };
    m_regrasStock->VerificarGrelhas = [this] { Entrada->CheckForGrelhas(); };
    // Must come after e.ActualizacaoVista was set above, since its value is taken at this point.
    m_regrasStock->ActualizacaoVista = e.ActualizacaoVista;

    // The first handler that answers true ends the key. TeclaComponente stands first so that its
    // rules for Custo_Un come before the base's general ones.
    LinhasGridView->editKeyDown = [this](const QString& campo, QKeyEvent* ev) {
        return TeclaComponente(campo, ev) || LinhasGridDBTV1EditKeyDown(campo, ev) ||
               LinhasGridDBTV1EditKeyPress(campo, ev);
    };
    kv::MemTable* l = Tabelas->MemLinhas;
    const auto id = l->afterPost.add([this](kv::DataSet&) { DepoisDeGravarComponente(); });
    // A deleted line changes the totals as a posted one does. Deletions made by the engine at
    // work, with the controls disabled or under _Doc_ROS, are left out, so a bulk change does not
    // recalculate the document once per line.
    const auto idEliminar = l->afterDelete.add([this](kv::DataSet&) {
        if (!Documento || Documento->IsWorking() || Tabelas->MemLinhas->controlsDisabled() || _Doc_ROS)
            return;
        DataModule().Guard([this] { Documento->CalcularDocLinhas(false); });
        ActualizarTotais();
    });
    // The table pointer and the ids are copied, so this must run while the table still exists. A
    // handler added to the component lines needs its removal here too.
    m_desligar << [l, id, idEliminar] {
        l->afterPost.remove(id);
        l->afterDelete.remove(idEliminar);
    };
    // Comes after m_edicao is made, for a new labour row is filled in by it.
    LigarTempos();
}

// mudou starts false, so only a MudarArmazem that finished and agreed keeps the chosen warehouse
// in the box.
void TProducoesForm::ArmazemLinhasEscolhido(const QVariant& armazem) {
    if (!Documento || !m_edicao || !m_regrasStock || !LinhasEditaveis()) return;
    bool mudou = false;
    DataModule().Guard([&] { mudou = m_edicao->MudarArmazem(*m_regrasStock, armazem); });
    // Refused (the product's own warehouse): the box shows what the lines take still.
    if (!mudou) cbArmazemLinhas->setValue(Producao()->UltimoArmazem);
    ActualizarTotais();
}

// Runs after each post of a component line, but only for the user's own: posts by the engine, with
// controls disabled, on read-only lines or while a product change is under way return early, as
// their caller is still in the middle of its steps.
void TProducoesForm::DepoisDeGravarComponente() {
    kv::MemTable* l = Tabelas->MemLinhas;
    if (!Documento || Documento->IsWorking() || l->controlsDisabled() || l->readOnly() ||
        _ProdutoChangedActive)
        return;
    // The line's number is kept before the recalculation, which may walk through the lines; the
    // locate below then returns the grid to the line the user had just posted.
    _CurRecID = l->value(QStringLiteral("Linha")).toInt();
    if (_Doc_ROS) return;
    DataModule().Guard([this] {
        Documento->CalcularDocLinhas(false);
        Tabelas->MemLinhas->locate(QStringLiteral("Linha"), _CurRecID);
    });
    ActualizarTotais();
}

// The batch step called by the rules and the one from the grid's cell both pass here, so they
// behave alike. Before LigarEdicao made the rules there is nothing to do.
void TProducoesForm::CheckForLotes(bool AShowDlg) {
    if (m_regrasStock) DataModule().Guard([&] { m_regrasStock->PassoLotes(AShowDlg); });
}

void TProducoesForm::VerNumSeries() {
    if (m_edicao) DataModule().Guard([this] { m_edicao->NumSeriesComponente(true); });
}

// True means the key is used up; false hands it on to the base's handlers in the editKeyDown
// chain. Only the Custo_Un cell is treated here.
bool TProducoesForm::TeclaComponente(const QString& campo, QKeyEvent* e) {
    if (!pei::Campo(campo, "Custo_Un") || !Documento) return false;
    kv::MemTable* l = Tabelas->MemLinhas;
    const QString t = e->text();
    // With a price of no decimals the separator is swallowed: of "12,5" the comma never reaches
    // the cell.
    if ((t == QLatin1String(",") || t == QLatin1String(".")) && Documento->Doc_PDecimais() == 0) return true;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // On to the next cell, as a tab would.
        LinhasGridView->commitEditor();
        QTableView* v = LinhasGridView->view();
        const QModelIndex i = v->currentIndex();
        if (!i.isValid()) return true;
        QHeaderView* h = v->horizontalHeader();
        // Walks in visual order, since the user may have moved columns, and turns each position
        // into the logical index the model needs. From position 3 with position 4 hidden, it lands
        // on 5. Past the last visible column the current cell stays; it does not wrap to the next
        // line.
        for (int visual = h->visualIndex(i.column()) + 1; visual < h->count(); ++visual) {
            const int coluna = h->logicalIndex(visual);
            if (!h->isSectionHidden(coluna)) {
                v->setCurrentIndex(i.siblingAtColumn(coluna));
                break;
            }
        }
        return true;
    }
    if (e->key() != Qt::Key_F3 || !LinhasEditaveis()) return false;
    // The cost the user sees, in the unit of the line: per base unit times its factor.
    LinhasGridView->commitEditor();
    // A refused edit arrives as kv::Abort and is dropped quietly: the key is still used up and the
    // line stays as it was. Other errors are not caught here.
    try {
        if (!l->isEditing()) l->edit();
        const double factor = Num(l, "QtdFactor");
        // A cost of 2.50 per base unit with a factor of 12 becomes 30.00 for the line's unit. A
        // factor of 0 is skipped, as it would wipe out the cost.
        if (factor != 0) l->setValue(QStringLiteral("Custo_Un"), Num(l, "Custo_Un") * factor);
        Documento->CalcularDocLinhaChanges(l);
    } catch (const kv::Abort&) {
    }
    return true;
}

// ---------------------------------------------------------------- labour rows

void TProducoesForm::CriarBarraTempos(QWidget* pagina) {
    // The page must already have its vertical layout, as the bar goes in at position 0, above the
    // grid. The actions have no table yet; LigarTempos gives them one when a document is open.
    auto* l = qobject_cast<QVBoxLayout*>(pagina->layout());
    TemposActions = new kv::ui::TDataSetActions(this, kv::ui::TDataSetActions::Captions::Detail);
    using K = kv::ui::TDataSetActions;
    const std::pair<K::Kind, const char*> accoes[] = {{K::Insert, "Inserir"},
                                                      {K::Edit, "Alterar"},
                                                      {K::Post, "Guardar"},
                                                      {K::Delete, "Eliminar"},
                                                      {K::Cancel, "Cancelar"}};
    TemposBar = new QToolBar(QStringLiteral("Tempos"));
    TemposBar->setObjectName(QStringLiteral("barTempos"));
    TemposBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* titulo = new QLabel(QStringLiteral(" Tempos "));
    titulo->setObjectName(QStringLiteral("lblTempos"));
    TemposBar->addWidget(titulo);
    for (const auto& [k, texto] : accoes) {
        QAction* a = TemposActions->action(k);
        a->setText(QString::fromUtf8(texto));
        TemposBar->addAction(a);
    }
    // Inserting, editing and deleting need editable lines. Post and Cancel are not held back here,
    // so a row already begun can still be stored or given up.
    TemposActions->allow = [this](K::Kind k) {
        return (k != K::Insert && k != K::Edit && k != K::Delete) || LinhasEditaveis();
    };
    TemposActions->onError = [](const std::exception& e) { kv::ReportError(kv::ui::ErrorText(e)); };
    if (l) l->insertWidget(0, TemposBar);
}

void TProducoesForm::LigarTempos() {
    kv::MemTable* t = Producao()->TblMemDocTempos();
    TemposActions->setDataSet(t);
    // Shared by the handlers below: while the document loads or the engine works, rows are written
    // by code and the user's rules must neither refuse nor recalculate them.
    const auto ativo = [this] { return Documento && !Documento->IsWorking() && !Documento->IsDocLoading(); };
    // The flag is cleared before NovaLinhaTempo, not after, so that a time it fills in through the
    // field handler still counts as a change.
    const auto nova = t->onNewRecord.add([this, ativo](kv::DataSet& ds) {
        if (!ativo() || ds.readOnly()) return;
        m_tempoAlterado = false;
        m_edicao->NovaLinhaTempo();
    });
    // Abort stops the insertion without a message. The check applies to the user's insertions
    // only; loading must be able to add rows to a read-only table.
    const auto antesInserir = t->beforeInsert.add([this, ativo](kv::DataSet& ds) {
        if (ativo() && (ds.readOnly() || !LinhasEditaveis())) throw kv::Abort();
    });
    // A single row can be locked through its ReadOnly field even when the production is editable.
    // Each accepted edit begins with the flag cleared, so it speaks for this edit alone.
    const auto antesEditar = t->beforeEdit.add([this, ativo](kv::DataSet& ds) {
        if (!ativo()) return;
        if (ds.readOnly() || !LinhasEditaveis() || ds.value(QStringLiteral("ReadOnly")).toBool())
            throw kv::Abort();
        m_tempoAlterado = false;
    });
    // A changed time or value gives the row its span and value at once.
    const auto campo = t->onFieldChange.add([this, ativo](kv::Field& f) {
        if (!ativo() || Producao()->TblMemDocTempos()->readOnly()) return;
        const QString n = f.name().toUpper();
        if (n != QLatin1String("INICIO") && n != QLatin1String("FIM") && n != QLatin1String("VALOR_HORA") &&
            n != QLatin1String("DATA_TAREFA"))
            return;
        // Set before the calculation, so the row is calculated again in beforePost even if this
        // attempt fails. Other fields return above and do not count as a change of time.
        m_tempoAlterado = true;
        DataModule().Guard([this] { Producao()->CalcularDocTempoChanges(); });
    });
    const auto antesGravar = t->beforePost.add([this, ativo](kv::DataSet&) {
        // A row whose times were never touched keeps its 0 (midnight to midnight of a
        // day would be a whole day).
        if (ativo() && m_tempoAlterado && Tabelas->Master->isEditing()) Producao()->CalcularDocTempoChanges();
        m_tempoAlterado = false;
    });
    // Serves both post and delete. If the recalculation fails, the document is not marked as
    // modified and the shown totals stay. The header must be in edit, for the totals belong to a
    // production being changed.
    const auto total = [this, ativo](kv::DataSet& ds) {
        if (!ativo() || ds.readOnly() || _Doc_ROS || !Tabelas->Master->isEditing()) return;
        if (!DataModule().Guard([this] { Producao()->CalcularDocTempos(false); })) return;
        Documento->SetIsModified(true);
        ActualizarTotais();
    };
    const auto depois = t->afterPost.add(total);
    const auto eliminado = t->afterDelete.add(total);
    // Each id goes back to the event it came from. A handler added above needs its removal here,
    // or it would stay on the table after the others are gone.
    m_desligar << [t, nova, antesInserir, antesEditar, campo, antesGravar, depois, eliminado] {
        t->onNewRecord.remove(nova);
        t->beforeInsert.remove(antesInserir);
        t->beforeEdit.remove(antesEditar);
        t->onFieldChange.remove(campo);
        t->beforePost.remove(antesGravar);
        t->afterPost.remove(depois);
        t->afterDelete.remove(eliminado);
    };
    // What the bar allows depends on the production being editable, and the header can change
    // state without the labour table doing so. The buttons are therefore refreshed from the header
    // as well.
    const QMetaObject::Connection c =
        connect(Tabelas->Master, &kv::DataSet::stateChanged, this, [this] { TemposActions->updateStates(); });
    m_desligar << [c] { QObject::disconnect(c); };
}
