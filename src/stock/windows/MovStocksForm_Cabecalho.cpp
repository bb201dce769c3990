// The stock-movement editors' header: the page bound to the document's master, the side
// that picks the entity's table, the works that brings its customer, and the transfers'
// warehouse of departure.
#include "stock/windows/MovStocksForm.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/TreePopupField.h"
#include "core/session/engine/MainModule.h"
#include "documents/engine/DocKind.h"
#include "masterdata/pickers/windows/TabelasSimpleSearchDlg.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "stock/StockSql.h"
#include "stock/engine/MovimentoStock.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace movstocks_cab {

// The page needs no parent of its own: addTab hands it to the tab widget, which deletes it along
// with itself.
QWidget* Pagina(QTabWidget* tabs, const QString& titulo) {
    auto* w = new QWidget;
    tabs->addTab(w, titulo);
    return w;
}

// The box layout that holds `w` under `raiz`, with its index there.
QBoxLayout* LayoutDe(QLayout* raiz, QWidget* w, int& indice) {
    // An item that holds a widget or a spacer has no layout, so the recursion arrives here with
    // null and that branch ends.
    if (!raiz) return nullptr;
    for (int i = 0; i < raiz->count(); ++i) {
        QLayoutItem* it = raiz->itemAt(i);
        if (it->widget() == w) {
            // `indice` is written as soon as the widget is found, even when its layout is not a
            // box (a grid, say) and the cast gives null. Callers must therefore test the returned
            // pointer, not the index.
            indice = i;
            return qobject_cast<QBoxLayout*>(raiz);
        }
        if (QBoxLayout* b = LayoutDe(it->layout(), w, indice)) return b;
    }
    return nullptr;
}

} // namespace movstocks_cab

// Builds the header page in two halves: the entity group on the left and the tabs with options,
// user fields and notes on the right. The layouts bind their fields through MasterBinder, so
// nothing here reads or writes the master itself. The heading tree is left as an empty holder,
// which LigarCabecalho fills later.
void TMovStocksObrasForm::CriarCabecalho() {
    kv::ui::TDataBinder& b = *MasterBinder;
    using kv::ui::TRecordLayout;
    // The registry is shared, so the list is set only when its name is absent; a second editor
    // reuses the entry that is already there.
    if (!kv::LookupRegistry::instance().contains(QString::fromLatin1(kDestinosDocumento)))
        kv::LookupRegistry::instance().set(QString::fromLatin1(kDestinosDocumento), DestinosDocumento());
    auto* cab = new QHBoxLayout(tsCabecalho);
    // " Entidade ": the side of the entity and what is known of it.
    auto* entidade = new QGroupBox(QStringLiteral(" Entidade "));
    entidade->setObjectName(QStringLiteral("gbEntidade"));
    auto* ent = new QVBoxLayout(entidade);
    {
        auto* lado = new QWidget;
        TRecordLayout g(lado, b, 1);
        g.lookup(QStringLiteral("DESTINO"), QStringLiteral("Tipo:"), QString::fromLatin1(kDestinosDocumento))
            ->setObjectName(QStringLiteral("cbDestino"));
        g.finish();
        ent->addWidget(lado);
    }
    auto* dados = new QGroupBox(QStringLiteral(" Dados da Entidade "));
    auto* dl = new QVBoxLayout(dados);
    meDadosEntidade = new QPlainTextEdit;
    meDadosEntidade->setObjectName(QStringLiteral("meDadosEntidade"));
    meDadosEntidade->setReadOnly(true);
    dl->addWidget(meDadosEntidade);
    // The stretch of 1 gives the spare height to the entity's data, while the side's combo keeps
    // its own height.
    ent->addWidget(dados, 1);
    entidade->setMinimumWidth(300);
    cab->addWidget(entidade);

    auto* cabecalho = new QTabWidget;
    cabecalho->setObjectName(QStringLiteral("pcMain_Header"));
    cab->addWidget(cabecalho, 1);
    // For optional places: each of these fields carries the clear option, so that a choice can be
    // undone and the column left empty.
    auto comX = [&](TRecordLayout& g, const char* campo, const QString& titulo, const char* lista) {
        TLookupField::Options o;
        o.listName = QString::fromLatin1(lista);
        o.clear = true;
        g.lookupField(QString::fromLatin1(campo), titulo, o);
    };
    {
        TRecordLayout g(movstocks_cab::Pagina(cabecalho, QString::fromUtf8(" Opções ")), b, 2);
        g.text(QStringLiteral("MOEDA_ID"), QStringLiteral("Moeda:"));
        g.number(QStringLiteral("CAMBIO"), QString::fromUtf8("Câmbio:"))->setReadOnly(true);
        g.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        // The heading tree with its "X", filled once the tables are open.
        RubricaHolder = new QWidget;
        RubricaHolder->setObjectName(QStringLiteral("RubricaHolder"));
        g.add(RubricaHolder, QString::fromUtf8("Rúbrica:"));
        comX(g, "LOCAL_DESCARGA", QStringLiteral("Local de Descarga:"), kListaLocais);
        comX(g, "LOCAL_CARGA", QStringLiteral("Local de Carga:"), kListaLocais);
        comX(g, "EXPEDICAO", QString::fromUtf8("Expedição:"), kListaLocais);
        g.text(QStringLiteral("OPERADOR"), QStringLiteral("Operador:"))->setReadOnly(true);
        g.finish();
    }
    CriarCamposUtilizador(cabecalho, QStringLiteral("Campos do Utilizador"));
    CriarObservacoes(cabecalho);
}

// The second half of the header's set-up. It needs Tabelas->Master at once, so it must come after
// the tables are made and after CriarCabecalho. The tree is protected against a second call by the
// RubricaField test, but the listener is not: calling this twice would run CampoAlterado twice for
// each change.
void TMovStocksObrasForm::LigarCabecalho() {
    DefinirListasCabecalho();
    lblTituloTotal = findChild<QLabel*>(QStringLiteral("lblTituloTotal"));
    if (RubricaHolder && !RubricaField) RubricaField = CriarArvoreRubricas(RubricaHolder);
    kv::FibDataSet* m = Tabelas->Master;
    // The name is put in capitals here because CampoAlterado compares field names exactly.
    const auto id = m->onFieldChange.add([this](kv::Field& f) { CampoAlterado(f.name().toUpper()); });
    // The listener captures the form, so its removal is queued in m_desligar at the moment it is
    // added; the master must not call a form that is gone.
    m_desligar << [m, id] { m->onFieldChange.remove(id); };
    // The captions the company gave to the user fields of the header (T_) and the lines (A_).
    TitulosCamposUtilizador(QStringLiteral("T_"), QStringLiteral("A_"));
}

// ---------------------------------------------------------------- the header's reactions

void TMovStocksObrasForm::CampoAlterado(const QString& campo) {
    if (campo == QLatin1String("OBRA_ID") || campo == QLatin1String("DESTINO")) {
        // Only a change made by the user reacts. m_reagindo stops the reactions' own writes from
        // coming back: when ObraChanged puts DESTINO from 1 to 0, this test keeps DestinoChanged
        // from running halfway and clearing the entity that is about to be set.
        if (m_reagindo || !Documento || Documento->IsWorking() || Documento->IsDocLoading() ||
            _SkipDocActive || _SaveDocActive || !LinhasEditaveis())
            return;
        if (campo == QLatin1String("OBRA_ID"))
            ObraChanged();
        else
            DestinoChanged();
        // Whether it reacted or not, neither of these two fields goes on to the general handling
        // below.
        return;
    }
    // A works document has no header warehouse: the base's move of the lines is not for it.
    if (campo == QLatin1String("ARMAZEM_ID")) return;
    CampoDoCabecalho(campo);
}

// Points the entity dataset at the table of the header's side: DESTINO 0 is the customers' and any
// other value the suppliers'. Without a header row it falls back to the customers. When the right
// table is already open it returns without running the query again.
void TMovStocksObrasForm::AbrirEntidadesDoLado() {
    kv::FibDataSet* m = Tabelas->Master;
    // A header being inserted counts as a row even while the master is still empty, since its
    // values can already be read.
    const bool fornecedores =
        m->active() && (!m->isEmpty() || m->isEditing()) && m->value(QStringLiteral("DESTINO")).toInt() != 0;
    ModoClientes = !fornecedores;
    kv::FibDataSet* e = Tabelas->Entidades;
    // The table comes from the sides the kit knows, never from text.
    const QString tabela = TDocKind::Entidades(fornecedores ? teFornecedor : teCliente);
    if (e->active() && m_tabelaEntidades == tabela) return;
    // The remembered name is cleared first and set again only after the open succeeds. If the open
    // fails inside the guard, the name stays empty and the next call tries again instead of taking
    // the table as open.
    m_tabelaEntidades.clear();
    DataModule().Guard([&] {
        e->close();
        // A table name is part of the statement's text, so it goes in as a macro, with the dataset
        // closed before and opened again after.
        e->setMacro(QStringLiteral("TN"), tabela);
        e->open();
        m_tabelaEntidades = tabela;
    });
}

// An entity id has a meaning only within its side's table: 15 among the customers and 15 among the
// suppliers are different records. The id is therefore dropped from the header and from the
// document before the other table is opened and the label is redrawn.
void TMovStocksObrasForm::DestinoChanged() {
    const TReagindo r(m_reagindo);
    kv::FibDataSet* m = Tabelas->Master;
    m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
    Documento->SetEntidade(QVariant());
    AbrirEntidadesDoLado();
    MostrarEntidade();
    MasterBinder->refresh();
}

// Settles the works in the header: checks the id, hands it to the document and shows its name.
// When the choice is the user's, it also makes the works' customer the document's entity.
// CopiarDocumento calls it too, after the copied columns are in.
void TMovStocksObrasForm::ObraChanged() {
    kv::FibDataSet* m = Tabelas->Master;
    const TReagindo r(m_reagindo);
    QVariant obra = m->value(QStringLiteral("OBRA_ID"));
    // Starts true because a null works has no text to parse. "12" keeps it true; "12a" makes it
    // false, and then locate is not tried at all.
    bool numero = true;
    if (!obra.isNull()) obra.toString().trimmed().toLongLong(&numero);
    kv::FibDataSet* o = Tabelas->Obras;
    // A successful locate also leaves Obras on the works' row, and the reads of NOME and
    // CLIENTE_ID further down depend on that.
    const bool existe = !obra.isNull() && numero && o->active() && o->locate(QStringLiteral("ID"), obra);
    // What the user chose, not what a load shows.
    const bool reage = LinhasEditaveis() && !Documento->IsWorking() && !_SkipDocActive;
    if (!obra.isNull() && !existe && reage) {
        // An id that is no works is not kept.
        m->setValue(QStringLiteral("OBRA_ID"), QVariant());
        obra = QVariant();
    }
    // The document gets a works only when it was found; an unknown id reaches it as null, even
    // during a load.
    Documento->SetObra(existe ? obra : QVariant());
    lblObraNome->setText(existe ? QLatin1Char(' ') + o->value(QStringLiteral("NOME")).toString()
                                : QStringLiteral(" "));
    // While a document is being loaded or cannot be edited, the work ends with the name: the
    // entity saved with the document must not be replaced by the works' present customer.
    if (!existe || !reage) return;
    // The works' customer is the document's entity; a works without one leaves none.
    const QVariant cliente = o->value(QStringLiteral("CLIENTE_ID"));
    const QVariant actual = m->value(QStringLiteral("ENTIDADE_ID"));
    const bool deCliente = m->value(QStringLiteral("DESTINO")).toInt() == 0;
    if (cliente.isNull()) {
        // No customer on the works and no entity on the header: nothing changes, so
        // EntidadeChanged is not run.
        if (actual.isNull()) return;
        m->setValue(QStringLiteral("ENTIDADE_ID"), QVariant());
    } else {
        // The same number is the same entity only on the customers' side. With DESTINO 0, entity 7
        // and customer 7 there is nothing to do; with DESTINO 1, entity 7 is a supplier and the
        // change goes ahead.
        if (deCliente && !actual.isNull() && actual.toLongLong() == cliente.toLongLong()) return;
        // A customer is no supplier: the header goes to the customers' side with it.
        if (!deCliente) {
            // m_reagindo holds back DestinoChanged for this write, so the customers' table is
            // opened by hand on the next line, before the new id is written and EntidadeChanged
            // looks at it.
            m->setValue(QStringLiteral("DESTINO"), 0);
            AbrirEntidadesDoLado();
        }
        m->setValue(QStringLiteral("ENTIDADE_ID"), cliente);
    }
    // The flag is lifted so that the changes EntidadeChanged makes are handled as usual, then
    // raised again for the rest of this scope.
    m_reagindo = false;
    EntidadeChanged();
    m_reagindo = true;
}

// Redraws the names that belong to the header's ids and sets no header field itself. A missing
// row, a null works or a closed works table leaves the works' label blank.
void TMovStocksObrasForm::MostrarNomes() {
    kv::FibDataSet* m = Tabelas->Master;
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    const QVariant obra = linha ? m->value(QStringLiteral("OBRA_ID")) : QVariant();
    kv::FibDataSet* o = Tabelas->Obras;
    lblObraNome->setText(obra.isNull() || !o || !o->active()
                             ? QString()
                             : QLatin1Char(' ') +
                                   o->lookup(QStringLiteral("ID"), obra, QStringLiteral("NOME")).toString());
    // The tree exists only after LigarCabecalho, and names may be shown before that.
    if (RubricaField) RubricaField->Show();
    // The entity's label is the reactions' (and the loading's): it may say why none is kept.
    ActualizarTituloMoeda();
}

// ---------------------------------------------------------------- the transfers' warehouse of departure

void TMovStocksArmzForm::NovoCabecalho() {
    // The type's warehouse, or the program's current one, as the engine put it; never a works.
    Tabelas->Master->setValue(QStringLiteral("OBRA_ID"), QVariant());
}

// On the first call it replaces the header's works box with a warehouse box; edArmazem being set
// marks that as done, so later documents reuse the widgets. This comes before the base's call
// because ObraChanged does nothing until the name label exists. The right to choose is worked out
// again for each new document.
void TMovStocksArmzForm::InicializarNovoDocumento(bool ALimparLinhas) {
    if (!edArmazem) {
        // The header's "Obra" is the warehouse the goods leave from.
        if (auto* titulo = findChild<QLabel*>(QStringLiteral("lblTituloObra")))
            titulo->setText(QString::fromUtf8(" Armazém "));
        // The works' widgets are hidden, not deleted: the base still writes to lblObraNome, and
        // ObraField's place in the layout is used below to place the new box.
        ObraField->hide();
        lblObraNome->hide();
        edArmazem = new QLineEdit;
        edArmazem->setObjectName(QStringLiteral("edArmazem"));
        edArmazem->setMaximumWidth(70);
        // What is typed goes to ARMAZEM_ID through the binder, and the resulting field change
        // reaches CampoAlterado, which shows the warehouse's name.
        MasterBinder->bind(edArmazem, QStringLiteral("ARMAZEM_ID"));
        edArmazem->installEventFilter(this);
        auto* caixa = new QWidget;
        caixa->setObjectName(QStringLiteral("ArmazemField"));
        auto* l = new QHBoxLayout(caixa);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(1);
        l->addWidget(edArmazem);
        const char* setas[] = {"«", "‹", "›", "»"};
        // The index is the direction NavegarArmazens takes: 0 first, 1 previous, 2 next, 3 last.
        // The order of `setas` and the cases of that switch must stay in step.
        for (int i = 0; i < 4; ++i) {
            btnArmazem[i] = new QToolButton;
            btnArmazem[i]->setText(QString::fromUtf8(setas[i]));
            btnArmazem[i]->setObjectName(QStringLiteral("btnArmazem%1").arg(i));
            connect(btnArmazem[i], &QToolButton::clicked, this, [this, i] { NavegarArmazens(i); });
            l->addWidget(btnArmazem[i]);
        }
        auto* procurar = new QToolButton;
        procurar->setText(QString::fromUtf8("…"));
        procurar->setObjectName(QStringLiteral("btnProcurarArmazem"));
        connect(procurar, &QToolButton::clicked, this, [this] { EscolherArmazem(); });
        l->addWidget(procurar);
        lblArmazemNome = new QLabel;
        lblArmazemNome->setObjectName(QStringLiteral("lblArmazemNome"));
        // The box goes right after the hidden works field, with the name after it. If ObraField is
        // at index 2, the box is inserted at 3 and the name at 4.
        int i = -1;
        if (QBoxLayout* onde = movstocks_cab::LayoutDe(ObraField->parentWidget()->layout(), ObraField, i)) {
            onde->insertWidget(i + 1, caixa);
            onde->insertWidget(i + 2, lblArmazemNome, 2);
        }
        // The form owns this dataset. It is not opened here but at the first name or step that
        // needs it, in ObraChanged or NavegarArmazens.
        ibtArmazens = kv::NewFIBDataSet(this, DataModule().WorkDatabase());
        ibtArmazens->setSelectSql(StockSql("MovStocks.Armazens"));
    }
    TMovStocksObrasForm::InicializarNovoDocumento(ALimparLinhas);
    // Who may not choose the document's warehouse keeps the one it got.
    const bool escolhe = _Doc_PSA && LinhasEditaveis();
    edArmazem->setReadOnly(!escolhe);
    for (QToolButton* b : btnArmazem) b->setEnabled(escolhe);
    // Shows the name of the warehouse that the new document came with.
    ObraChanged();
}

// Clears a works left on the header before the base saves. It writes only while the master is in
// edition and only when there is a value, so a header without works is not touched.
bool TMovStocksArmzForm::SaveDoc(bool Fechar) {
    kv::FibDataSet* m = Tabelas->Master;
    // A transfer names no works.
    if (m->isEditing() && !m->value(QStringLiteral("OBRA_ID")).isNull())
        m->setValue(QStringLiteral("OBRA_ID"), QVariant());
    return TMovStocksObrasForm::SaveDoc(Fechar);
}

void TMovStocksArmzForm::CampoAlterado(const QString& campo) {
    // The header's warehouse moves no line: the lines name where the goods go.
    if (campo == QLatin1String("ARMAZEM_ID")) {
        ObraChanged();
        return;
    }
    // The nulls that NovoCabecalho and SaveDoc write to the works arrive here and need no
    // reaction.
    if (campo == QLatin1String("OBRA_ID")) return;
    TMovStocksObrasForm::CampoAlterado(campo);
}

// In a transfer this stands in for the works' reaction: it shows the name of the header's
// warehouse and leaves the entity alone. Shared code that calls ObraChanged, such as the copy,
// thus refreshes the warehouse's name here.
void TMovStocksArmzForm::ObraChanged() {
    // Calls can arrive before InicializarNovoDocumento has made the label.
    if (!lblArmazemNome || !Tabelas) return;
    kv::FibDataSet* m = Tabelas->Master;
    const bool linha = m->active() && (!m->isEmpty() || m->isEditing());
    const QVariant armazem = linha ? m->value(QStringLiteral("ARMAZEM_ID")) : QVariant();
    QString nome;
    if (!armazem.isNull())
        DataModule().Guard([&] {
            // The current row is tried before locate, since after a step with the arrows the
            // cursor is already on the right warehouse. An id that is not found leaves the name
            // empty.
            if (!ibtArmazens->active()) ibtArmazens->open();
            if (ibtArmazens->value(QStringLiteral("ID")).toLongLong() == armazem.toLongLong() ||
                ibtArmazens->locate(QStringLiteral("ID"), armazem))
                nome = ibtArmazens->value(QStringLiteral("NOME")).toString();
        });
    lblArmazemNome->setText(QLatin1Char(' ') + nome);
}

// Steps through the warehouses and writes the one it lands on to the header; CampoAlterado then
// shows its name. The conditions match those that enable the buttons.
void TMovStocksArmzForm::NavegarArmazens(int direccao) {
    if (!Documento || !LinhasEditaveis() || !_Doc_PSA) return;
    kv::FibDataSet* m = Tabelas->Master;
    DataModule().Guard([&] {
        if (!ibtArmazens->active()) ibtArmazens->open();
        if (ibtArmazens->isEmpty()) return;
        const QVariant actual = m->value(QStringLiteral("ARMAZEM_ID"));
        // The cursor may be elsewhere if the warehouse was typed. With the cursor on the first row
        // and the third in the header, "next" must give the fourth, so it moves to the header's
        // warehouse before stepping.
        if (!actual.isNull() && ibtArmazens->value(QStringLiteral("ID")).toLongLong() != actual.toLongLong())
            ibtArmazens->locate(QStringLiteral("ID"), actual);
        switch (direccao) {
        case 0:
            ibtArmazens->first();
            break;
        case 1:
            ibtArmazens->prior();
            break;
        case 2:
            ibtArmazens->next();
            // Going past the end leaves the cursor on no row; returning to the last one makes
            // "next" on the last warehouse stay there.
            if (ibtArmazens->eof()) ibtArmazens->last();
            break;
        default:
            ibtArmazens->last();
            break;
        }
        m->setValue(QStringLiteral("ARMAZEM_ID"), ibtArmazens->value(QStringLiteral("ID")));
    });
    MasterBinder->refresh();
}

// Serves both the "…" button and F4. The rights are tested again here because a read-only box
// still receives its keys, so F4 can get this far without them.
void TMovStocksArmzForm::EscolherArmazem() {
    if (!Documento || !LinhasEditaveis() || !_Doc_PSA) return;
    const QString escolhido = EnsureTabelasSimpleSearchForm(DataModule())
                                  .Execute(QStringLiteral("TAB_ARMAZENS"), QString::fromUtf8("Armazéns"));
    bool ok = false;
    const int id = escolhido.toInt(&ok);
    // An answer that is not a positive number, an empty one included, leaves the header's
    // warehouse as it was.
    if (!ok || id <= 0) return;
    Tabelas->Master->setValue(QStringLiteral("ARMAZEM_ID"), id);
    MasterBinder->refresh();
}

// Returning true uses up F4, so the line edit does not handle it as well; other events go on to
// the base.
bool TMovStocksArmzForm::eventFilter(QObject* o, QEvent* e) {
    if (o == edArmazem && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F4) {
        EscolherArmazem();
        return true;
    }
    return TMovStocksObrasForm::eventFilter(o, e);
}
