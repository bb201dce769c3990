/*
 * Edits one article at a time on a short card, with its lookups, two family trees and its own
 * navigation. The engine finds the code of the first, previous, next or last article, and the card
 * then reads that code through the CODIGO condition of ibtPrincipal. The record's events keep
 * LastCODIGO and LastNOME, from which the next step starts, and refresh the family texts. OpenData
 * must open the lists before the combos and trees are filled from them; CloseData closes them and
 * then ends the transactions.
 */
#include "masterdata/articles/windows/FichaArtigosExpressForm.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/common/engine/FieldFormats.h"
#include "core/forms/windows/EnsureForm.h"
#include "core/forms/windows/GridUtils.h"
#include "core/forms/windows/WidgetUtils.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/articles/engine/Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/tables/windows/TabelaEspecialForm.h"
#include "masterdata/tables/windows/TabelasAcesso.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/db/Transaction.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/LookupField.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using kv::DataSet;
using kv::FibDataSet;
using kv::ui::TLookupComboBox;

namespace {

const QString kEmEdicao = QStringLiteral("A tabela de ARTIGOS está em modo edição, quer cancelar?");

// The article picker from every initial, without its record button or a warehouse.
QString pickArtigo(TMyDM& dm) {
    TArtigosSearchForm& search = EnsureArtigosSearchForm(dm);
    QVariant id;
    qint64 recNo = -1;
    // A cancelled search, or one that leaves recNo negative, gives an empty code.
    if (!search.Execute(QString(), id, recNo, false, 0) || recNo < 0) return {};
    return search.SelectedCodigo;
}

// The picker lives in a function static, so it is made on first use and can be exchanged by
// SetArtigoPicker.
TFichaArtigosExpressForm::ArtigoPicker& picker() {
    static TFichaArtigosExpressForm::ArtigoPicker p = pickArtigo;
    return p;
}

QToolButton* textButton(const QString& text, const QString& name) {
    auto* b = new QToolButton;
    b->setText(text);
    b->setObjectName(name);
    // A click leaves the focus in the editor, so text being typed there may not have reached the
    // record yet; handlers that need it flush the binder first.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// A lookup of the card: its combo, the list data set and how its list reads.
struct TFichaArtigosExpressForm::Lookup {
    QString field;
    TLookupComboBox* combo = nullptr;
    FibDataSet* list = nullptr;
    // The columns of the list that hold the stored value and the text shown, for example UN_ID and
    // DESIGNACAO for the units.
    QString key, text;
};

// A family drop-down: the full text shown, the tree in a pop-up.
struct TFichaArtigosExpressForm::FamiliaPicker {
    QString field;
    FibDataSet* list = nullptr;
    QLineEdit* text = nullptr;
    QFrame* popup = nullptr;
    QTreeWidget* tree = nullptr;
};

// Hands back the picker that was in place, so a caller can put it back afterwards.
TFichaArtigosExpressForm::ArtigoPicker TFichaArtigosExpressForm::SetArtigoPicker(ArtigoPicker p) {
    ArtigoPicker previous = std::move(picker());
    picker() = std::move(p);
    return previous;
}

// --- construction ----------------------------------------------------------------------------

TFichaArtigosExpressForm::TFichaArtigosExpressForm(TMyDM& dm, QWidget* parent)
    : TContentBaseForm(dm, parent) {
    setWindowTitle(QStringLiteral("Ficha de Artigos"));
    setObjectName(QStringLiteral("TFichaArtigosExpressForm"));
    HelpContext = kMenuFichaArtigos;
    fPrimaryKeyField = QStringLiteral("CODIGO");
    SetupArtigoRecord(*ibtPrincipal);

    kv::db::Database& db = dm.WorkDatabase();
    Artigo = std::make_unique<TArtigo>(db, ReadTransaction(), UpdateTransaction());
    // The lists feed combos and trees and are never edited through these sets, hence read-only;
    // their own table windows do the changing.
    auto lookupSet = [&](const char* name, const QString& sql) {
        FibDataSet* ds = kv::NewFIBDataSet(this, db, &ReadTransaction(), &UpdateTransaction());
        ds->setObjectName(QLatin1String(name));
        ds->setSelectSql(sql);
        ds->setReadOnly(true);
        return ds;
    };
    ibtTabGeral = lookupSet("ibtTabGeral", MasterdataSql("FichaArtigosExpressForm.SelectTabGeral"));
    ibtTabUnidades = lookupSet("ibtTabUnidades", MasterdataSql("FichaArtigosExpressForm.SelectTabUnidades"));
    ibtTabIvas = lookupSet("ibtTabIvas", MasterdataSql("FichaArtigosExpressForm.SelectTabIvas"));
    ibtTabCategorias =
        lookupSet("ibtTabCategorias", MasterdataSql("FichaArtigosExpressForm.SelectTabCategoriasArtigos"));
    ibtTabMarcas = lookupSet("ibtTabMarcas", MasterdataSql("FichaArtigosExpressForm.SelectTabMarcas"));
    ibtTabFamilias = lookupSet("ibtTabFamilias", MasterdataSql("FichaArtigosExpressForm.SelectTabFamilias"));
    ibtTabSubFamilias =
        lookupSet("ibtTabSubFamilias", MasterdataSql("FichaArtigosExpressForm.SelectTabSubFamilias"));

    ibtPrincipal->onNewRecord = [this](DataSet&) { onNewRecord(); };
    ibtPrincipal->beforePost = [this](DataSet&) { beforePost(); };
    // Opening, posting and cancelling can change what the current row holds without a move to
    // another row, so they all end in the same handler as a scroll.
    ibtPrincipal->afterScroll = [this](DataSet&) { afterScroll(); };
    ibtPrincipal->afterOpen = [this](DataSet&) { afterScroll(); };
    ibtPrincipal->afterPost = [this](DataSet&) { afterScroll(); };
    ibtPrincipal->afterCancel = [this](DataSet&) { afterScroll(); };
    ibtPrincipal->onFieldChange = [this](kv::Field& f) { fieldChanged(f.name()); };

    // The commands of the card: the record's, its own navigation and the way out.
    barNavegacao->hide();
    barPesquisa->hide();
    barFicheiro->hide();
    barFoto->hide();
    actDuplicar->setVisible(false);
    HideContextAndFolderButtons(*this);
    kv::ui::TRibbonGroup* nav = AddBar(QStringLiteral("Navegação"));
    // The target is captured by value, since the handler runs long after this lambda's arguments
    // are gone.
    auto navAction = [&](const QString& caption, const char* name, TNavegacao to, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, to] { Navegar(to); });
        nav->addLargeButton(a);
        return a;
    };
    actPrimeiro =
        navAction(QStringLiteral("Primeiro"), "actPrimeiro", TNavegacao::Primeiro, Qt::CTRL | Qt::Key_Up);
    actAnterior =
        navAction(QStringLiteral("Anterior"), "actAnterior", TNavegacao::Anterior, Qt::CTRL | Qt::Key_Left);
    actProximo =
        navAction(QStringLiteral("Próximo"), "actProximo", TNavegacao::Proximo, Qt::CTRL | Qt::Key_Right);
    actUltimo = navAction(QStringLiteral("Último"), "actUltimo", TNavegacao::Ultimo, Qt::CTRL | Qt::Key_Down);
    // The picker is looked up when the command runs, so one set later by SetArtigoPicker is used;
    // with an empty function the command gets an invalid value.
    actPesquisar = AddSearchCommand(
        QStringLiteral("ARTIGOS"), QStringLiteral("CODIGO"),
        [this]() -> QVariant { return picker() ? QVariant(picker()(DataModule())) : QVariant(); }, nav);
    AddImportarDadosExternos();

    // Comes after the data sets are created, because the rows built here store pointers to them.
    buildPage();
    resize(720, 560);
}

// An exception leaving a destructor would end the program, so a failure to close stops here.
TFichaArtigosExpressForm::~TFichaArtigosExpressForm() {
    try {
        CloseData();
    } catch (const std::exception&) {
        // The window is going: nothing is left to tell.
    }
}

QWidget* TFichaArtigosExpressForm::lookupRow(const QString& field, const QString& listName, FibDataSet* list,
                                             bool withClear) {
    TLookupField::Options options;
    options.listName = listName;
    options.clear = withClear;
    // Without a list there is no table to open, and the option is left unset.
    if (list) options.openTable = [this, field] { AbrirTabelaDoCampo(field); };
    return new TLookupField(*Binder(), field, std::move(options));
}

// Level 1 is the family and level 2 the sub-family, kept at positions 0 and 1 of m_familias. The
// row shows a text and a button; the value itself is chosen in the tree and written when the
// pop-up hides.
QWidget* TFichaArtigosExpressForm::familiaRow(int level) {
    auto& p = m_familias[level - 1];
    p = std::make_unique<FamiliaPicker>();
    p->field = level == 1 ? QStringLiteral("FAMILIA_ID") : QStringLiteral("SUB_FAMILIA_ID");
    p->list = level == 1 ? ibtTabFamilias : ibtTabSubFamilias;
    auto* editor = new QWidget;
    auto* h = new QHBoxLayout(editor);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    p->text = new QLineEdit;
    // Nothing is typed here: showFamilias writes the full text looked up from the stored code.
    p->text->setReadOnly(true);
    p->text->setObjectName(QStringLiteral("edt") + p->field);
    h->addWidget(p->text, 1);
    QToolButton* drop = textButton(QStringLiteral("▼"), QStringLiteral("btnAbrir") + p->field);
    connect(drop, &QToolButton::clicked, this, [this, level] { FamiliaDropDownOpened(level); });
    h->addWidget(drop);
    const QString field = p->field;
    TLookupField::Options options;
    options.editor = editor;
    options.openTable = [this, field] { AbrirTabelaDoCampo(field); };
    auto* row = new TLookupField(*Binder(), field, std::move(options));

    p->popup = new QFrame(this, Qt::Popup);
    p->popup->setFrameShape(QFrame::StyledPanel);
    auto* v = new QVBoxLayout(p->popup);
    v->setContentsMargins(1, 1, 1, 1);
    p->tree = new QTreeWidget;
    p->tree->setObjectName(QStringLiteral("tl") + field);
    p->tree->setColumnCount(3);
    p->tree->setHeaderLabels({QStringLiteral("Designação"), QStringLiteral("Código"), QString()});
    p->tree->setColumnHidden(2, true);
    // Moves only the position on screen, so the code comes first to the eye while text(1) still
    // reads it and text(0) still reads the description.
    p->tree->header()->moveSection(1, 0);
    v->addWidget(p->tree);
    p->popup->resize(420, 300);
    // The filter sees the pop-up being hidden, which stores the choice, and the keys of the tree,
    // which hide it.
    p->popup->installEventFilter(this);
    p->tree->installEventFilter(this);
    // A double click just hides the pop-up; the Hide event then does the storing, as it does for
    // the keyboard.
    connect(p->tree, &QTreeWidget::itemDoubleClicked, p->popup, &QWidget::hide);
    return row;
}

void TFichaArtigosExpressForm::buildPage() {
    pcMain->setTabText(0, QStringLiteral("Artigo"));
    kv::ui::TRecordLayout layout(tsIdentificacao, *Binder(), 2);

    auto* codeRow = new QWidget;
    auto* h = new QHBoxLayout(codeRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    edtCodigo = new QLineEdit;
    edtCodigo->setObjectName(QStringLiteral("teCODIGO"));
    Binder()->bind(edtCodigo, QStringLiteral("CODIGO"));
    h->addWidget(edtCodigo, 1);
    btnCodigoBarras = textButton(QStringLiteral("…"), QStringLiteral("btnCodigoBarras"));
    btnCodigoBarras->setToolTip(QStringLiteral("Código de barras"));
    connect(btnCodigoBarras, &QToolButton::clicked, this, [this] { GerarCodigoBarras(); });
    h->addWidget(btnCodigoBarras);
    layout.add(codeRow, QStringLiteral("Código:"));
    lblCodigo = layout.captionOf(codeRow);
    layout.check(QStringLiteral("INACTIVO"), QStringLiteral("Inactivo"));
    edtNome = new QLineEdit;
    edtNome->setObjectName(QStringLiteral("teNOME"));
    Binder()->bind(edtNome, QStringLiteral("NOME"));
    layout.add(edtNome, QStringLiteral("Nome:"), 2);
    lblNome = layout.captionOf(edtNome);
    // The two captions double as switches: eventFilter turns a double click on one into a change
    // of navigation order.
    for (QLabel* l : {lblCodigo, lblNome}) l->installEventFilter(this);
    QFont bold = lblCodigo->font();
    bold.setBold(true);
    lblCodigo->setFont(bold);

    layout.add(familiaRow(1), QStringLiteral("Família:"));
    layout.add(familiaRow(2), QStringLiteral("Sub-Família:"));
    // Adds the row and records how its combo is filled, so that fillLookups can load every such
    // combo in one loop.
    auto addLookup = [&](const char* field, const QString& caption, FibDataSet* list, const char* key,
                         const char* text, bool withClear) {
        const QString name = QLatin1String(field);
        layout.add(lookupRow(name, {}, list, withClear), caption);
        auto l = std::make_unique<Lookup>();
        l->field = name;
        // Searched for after the row is in the layout: findChild sees only widgets that already
        // descend from the form.
        l->combo = findChild<TLookupComboBox*>(QStringLiteral("lcb") + name);
        l->list = list;
        l->key = QLatin1String(key);
        l->text = QLatin1String(text);
        m_lookups.push_back(std::move(l));
    };
    addLookup("MARCA_PK", QStringLiteral("Marca:"), ibtTabMarcas, "PK", "DESIGNACAO", true);
    addLookup("CATEGORIA_ID", QStringLiteral("Categoria:"), ibtTabCategorias, "ID", "DESIGNACAO", true);
    addLookup("UNIDADE_ID", QStringLiteral("Unidade:"), ibtTabUnidades, "UN_ID", "DESIGNACAO", false);
    layout.add(new TLookupComboBox(QStringLiteral("EditRepository_TipoArtigoSAFT")),
               QStringLiteral("Classe SAF-T:"));
    // The combo just added is the last item of the grid, so the binding has to come before
    // anything else is added. It brings its own list and stays out of m_lookups.
    Binder()->bind(
        qobject_cast<TLookupComboBox*>(layout.grid()->itemAt(layout.grid()->count() - 1)->widget()),
        QStringLiteral("CLASSE_SAFT"));
    addLookup("IVA_VENDA_ID", QStringLiteral("IVA Venda:"), ibtTabIvas, "ID", "DESIGNACAO", false);
    addLookup("IVA_COMPRA_ID", QStringLiteral("IVA Compra:"), ibtTabIvas, "ID", "DESIGNACAO", false);
    layout.number(QStringLiteral("PRECO_VENDA1"), QStringLiteral("Preço de Venda 1:"));
    layout.newRow();
    layout.memo(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição:"));
    layout.memo(QStringLiteral("OBS"), QStringLiteral("Observações:"));
    layout.finish();
}

// Combos with a list of the card come from m_lookups, whatever the case of the name; others, such
// as CLASSE_SAFT, are asked of the binder. Null when the field's editor is not a lookup combo.
TLookupComboBox* TFichaArtigosExpressForm::LookupOf(const QString& field) const {
    for (const auto& l : m_lookups)
        if (l->field.compare(field, Qt::CaseInsensitive) == 0) return l->combo;
    return qobject_cast<TLookupComboBox*>(Binder()->editorOf(field));
}

QTreeWidget* TFichaArtigosExpressForm::FamiliaTree(int level) const {
    return (level == 1 || level == 2) ? m_familias[level - 1]->tree : nullptr;
}

// --- data ------------------------------------------------------------------------------------

bool TFichaArtigosExpressForm::OpenData() {
    if (!TContentBaseForm::OpenData()) return false;
    try {
        // The branch must be set before the loop opens the set, since it is a parameter of its
        // query.
        ibtTabGeral->setParam(QStringLiteral("FILIAL"), DataModule().Filial());
        for (FibDataSet* ds : {ibtTabGeral, ibtTabUnidades, ibtTabIvas, ibtTabCategorias, ibtTabMarcas,
                               ibtTabFamilias, ibtTabSubFamilias})
            if (!ds->active()) ds->open();
        // Needs the lists open, and so follows the loop; the same holds for the trees below.
        fillLookups();
        for (auto& p : m_familias) {
            kv::FillTreeListFromDataSet(p->tree, *p->list);
            p->tree->expandAll();
            for (int i = 0; i < p->tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* top = p->tree->topLevelItem(i);
                QFont f = top->font(0);
                f.setBold(true);
                // Columns 0 and 1 are the visible ones; bold sets the top-level families apart
                // from those beneath them.
                for (int c = 0; c < 2; ++c) top->setFont(c, f);
            }
        }
        // The number of decimals comes from the general settings, so ibtTabGeral must be open by
        // now.
        const int decimals = ArtigoDefaultsFrom(*ibtTabGeral).decimaisPreco;
        for (const QString& f : ArtigoPriceFields())
            kv::SetFieldDecimals(ibtPrincipal->findField(f), decimals);
        // A family text stays empty while its list is closed, so both are worked out again now
        // that the lists are open.
        showFamilias();
        return true;
    } catch (const std::exception& e) {
        ReportActionError(e);
        return false;
    }
}

void TFichaArtigosExpressForm::CloseData() {
    for (FibDataSet* ds : {ibtTabGeral, ibtTabUnidades, ibtTabIvas, ibtTabCategorias, ibtTabMarcas,
                           ibtTabFamilias, ibtTabSubFamilias})
        if (ds) ds->close();
    TContentBaseForm::CloseData();
    // Committed after the data sets are closed, and only where a transaction is active. A caller
    // that wants pending work dropped must roll back before calling CloseData, as ExecuteNovo
    // does.
    for (kv::db::Transaction* tr : {&UpdateTransaction(), &ReadTransaction()})
        if (tr->isActive()) tr->commit();
}

void TFichaArtigosExpressForm::fillLookups() {
    for (const auto& l : m_lookups) {
        // Taken from the record before the list is replaced and put back after it, so the combo
        // shows the record's value against the new list. With no record open the combo is cleared.
        const QVariant current = ibtPrincipal->active() ? ibtPrincipal->value(l->field) : QVariant();
        l->combo->setList(kv::LookupListOf(*l->list, l->key, l->text));
        l->combo->setValue(current);
    }
}

void TFichaArtigosExpressForm::showFamilias() {
    for (const auto& p : m_familias) {
        QString text;
        if (ibtPrincipal->active() && p->list->active()) {
            const QVariant id = ibtPrincipal->value(p->field);
            // A null code leaves the text empty instead of searching the list for it.
            if (!kv::isNullValue(id))
                text = p->list->lookup(QStringLiteral("ID"), id, QStringLiteral("TEXTO_COMPLETO")).toString();
        }
        // The full text is cut to its first 250 characters for display; the stored code is not
        // touched.
        p->text->setText(text.left(250));
    }
}

// --- opening ---------------------------------------------------------------------------------

void TFichaArtigosExpressForm::useCodeCondition() {
    const auto* byId = ibtPrincipal->condition(QStringLiteral("ID"));
    const auto* byCode = ibtPrincipal->condition(QStringLiteral("CODIGO"));
    // Already reading by code and not by ID: the set is left open, so the current record is not
    // lost for nothing.
    if (ibtPrincipal->conditionsApplied() && byCode && byCode->enabled && !(byId && byId->enabled)) return;
    // The set is closed before its conditions change, and the old ones are cancelled before the
    // new choice is applied. It stays closed: the caller loads a record or opens it.
    ibtPrincipal->close();
    ibtPrincipal->cancelConditions();
    ibtPrincipal->setConditionEnabled(QStringLiteral("ID"), false);
    ibtPrincipal->setConditionEnabled(QStringLiteral("CODIGO"), true);
    ibtPrincipal->applyConditions();
}

void TFichaArtigosExpressForm::ExecuteNovo() {
    // Without the right to create on this menu entry nothing is opened.
    if (!UserAcessos().Cria(HelpContext)) return;
    try {
        useCodeCondition();
        if (OpenData()) {
            ibtPrincipal->append();
            ShowModal();
        }
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
    try {
        // Runs after a normal close and after an error alike. The pending edit is cancelled first,
        // then the transactions are rolled back, because CloseData would commit one still active.
        if (ibtPrincipal->isEditing()) ibtPrincipal->cancel();
        for (kv::db::Transaction* tr : {&ReadTransaction(), &UpdateTransaction()})
            if (tr->isActive()) tr->rollback();
        CloseData();
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosExpressForm::LoadArtigo(const QString& codigo) {
    // Goes through this class's LocateRecord, which switches the set to the CODIGO condition
    // before the search.
    LocateRecord(QStringLiteral("CODIGO"), codigo);
}

// --- record events ---------------------------------------------------------------------------

void TFichaArtigosExpressForm::onNewRecord() {
    // Read again for each new record, so the defaults follow settings changed while the card was
    // open.
    if (ibtTabGeral->active()) ibtTabGeral->refresh();
    InitNovoArtigo(*ibtPrincipal, ArtigoDefaultsFrom(*ibtTabGeral), DataModule().UserName);
}

QString TFichaArtigosExpressForm::generatedBarcode() {
    return NovoCodigoBarrasArtigo(DataModule().WorkDatabase(), DataModule().Filial());
}

void TFichaArtigosExpressForm::beforePost() {
    // The barcode setting is read afresh for the same reason as in onNewRecord.
    if (ibtTabGeral->active()) ibtTabGeral->refresh();
    // The generator is passed as a function, leaving it to PrepararGravacaoArtigo whether a
    // barcode is asked for.
    PrepararGravacaoArtigo(*ibtPrincipal, ArtigoDefaultsFrom(*ibtTabGeral).barcodeArtigos,
                           [this] { return generatedBarcode(); });
    // Checked last, so the key is compared as the preparation left it.
    CheckDuplicateKey();
}

// Copies the key values out of the record because Navegar uses them after useCodeCondition may
// have closed the set. A closed or empty set makes all three null.
void TFichaArtigosExpressForm::afterScroll() {
    const bool has = ibtPrincipal->active() && !ibtPrincipal->isEmpty();
    LastID = has ? ibtPrincipal->value(QStringLiteral("ID")) : QVariant();
    LastCODIGO = has ? ibtPrincipal->value(QStringLiteral("CODIGO")) : QVariant();
    LastNOME = has ? ibtPrincipal->value(QStringLiteral("NOME")) : QVariant();
    showFamilias();
}

void TFichaArtigosExpressForm::fieldChanged(const QString& field) {
    const QString name = field.toUpper();
    // Tested before the prefix below, which UNIDADE_ID matches too; otherwise its formula would
    // never be looked up.
    if (name == QLatin1String("UNIDADE_ID")) {
        const QVariant unit = ibtPrincipal->value(name);
        // The formula is null when no unit is chosen, the units list is closed or the unit has
        // none, and is otherwise passed on as text.
        const QVariant formula =
            kv::isNullValue(unit) || !ibtTabUnidades->active()
                ? QVariant()
                : ibtTabUnidades->lookup(QStringLiteral("UN_ID"), unit, QStringLiteral("FORMULA_ID"));
        ArtigoUnidadeAlterada(*ibtPrincipal, name,
                              kv::isNullValue(formula) ? QVariant() : QVariant(formula.toString()));
    } else if (name.startsWith(QLatin1String("UNIDADE"))) {
        ArtigoUnidadeAlterada(*ibtPrincipal, name, {});
    } else if (name == QLatin1String("FAMILIA_ID") || name == QLatin1String("SUB_FAMILIA_ID")) {
        // The family text is not bound to the field, so it has to be redrawn when the code
        // changes.
        showFamilias();
    }
}

// --- commands --------------------------------------------------------------------------------

bool TFichaArtigosExpressForm::dropEdits(bool ask) {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return true;
    // Brings text still in an editor into the record, so that modified() below takes it into
    // account. An edit without changes is then cancelled with no question.
    Binder()->flush();
    if (ask && ibtPrincipal->modified() && !kv::ConfirmBox(kEmEdicao)) return false;
    ibtPrincipal->cancel();
    return true;
}

void TFichaArtigosExpressForm::Navegar(TNavegacao para) {
    try {
        // Pending edits are settled first, since the next step may close the data set.
        if (!dropEdits(true)) return;
        useCodeCondition();
        QString code;
        // By name, the code goes along with the name to the previous and next searches, so the
        // position does not rest on the name alone. By code, the code is enough.
        if (m_order == 1) {
            switch (para) {
            case TNavegacao::Primeiro:
                code = Artigo->GetFirstArtigoNome();
                break;
            case TNavegacao::Anterior:
                code = Artigo->GetPrevArtigoNome(LastNOME, LastCODIGO);
                break;
            case TNavegacao::Proximo:
                code = Artigo->GetNextArtigoNome(LastNOME, LastCODIGO);
                break;
            case TNavegacao::Ultimo:
                code = Artigo->GetLastArtigoNome();
                break;
            }
        } else {
            switch (para) {
            case TNavegacao::Primeiro:
                code = Artigo->GetFirstArtigoCode();
                break;
            case TNavegacao::Anterior:
                code = Artigo->GetPrevArtigoCode(LastCODIGO);
                break;
            case TNavegacao::Proximo:
                code = Artigo->GetNextArtigoCode(LastCODIGO);
                break;
            case TNavegacao::Ultimo:
                code = Artigo->GetLastArtigoCode();
                break;
            }
        }
        // An empty code means there is no article to go to, and nothing is loaded.
        if (!code.isEmpty()) LoadArtigo(code);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosExpressForm::SetNavigationOrder(int order) {
    // Anything but 1 counts as order by code: 5 becomes 0, and if the card is already in code
    // order the next line returns.
    order = order == 1 ? 1 : 0;
    if (order == m_order) return;
    if (!dropEdits(true)) return;
    // The clause and the order are kept so that a failure further down can put both back.
    const QString previous = ibtPrincipal->orderClause();
    const int previousOrder = m_order;
    try {
        ibtPrincipal->close();
        ibtPrincipal->setOrderClause(order == 1 ? QStringLiteral("A.NOME") : QStringLiteral("A.CODIGO"));
        // Set before Navegar is called, because Navegar chooses between the name and code searches
        // by it.
        m_order = order;
        QFont on = lblCodigo->font(), off = lblCodigo->font();
        on.setBold(true);
        off.setBold(false);
        lblNome->setFont(order == 1 ? on : off);
        lblCodigo->setFont(order == 1 ? off : on);
        // The last position belonged to the old order, so the card starts again from the first
        // article of the new one.
        Navegar(TNavegacao::Primeiro);
        // Navegar may load nothing, for lack of an article or after an error it reported itself;
        // the set closed above is then opened here.
        if (!ibtPrincipal->active()) ibtPrincipal->open();
    } catch (const std::exception& e) {
        m_order = previousOrder;
        // A second failure while restoring is swallowed, so the message shown is that of the first
        // one.
        try {
            ibtPrincipal->close();
            ibtPrincipal->setOrderClause(previous);
            ibtPrincipal->open();
        } catch (const std::exception&) {
        }
        ReportActionError(e);
    }
}

// The card reads one article at a time: a code is read by its own condition.
bool TFichaArtigosExpressForm::LocateRecord(const QVariant& keyField, const QVariant& value) {
    // The name is compared without regard to case; a search by another field keeps the conditions
    // as they are.
    if (keyField.toString().compare(QLatin1String("CODIGO"), Qt::CaseInsensitive) == 0) useCodeCondition();
    return TContentBaseForm::LocateRecord(keyField, value);
}

void TFichaArtigosExpressForm::GerarCodigoBarras() {
    if (!ibtPrincipal->active() || !ibtPrincipal->isEditing()) return;
    try {
        // Clicking the button does not take the focus, so a code just typed is flushed before the
        // test for an empty one.
        Binder()->flush();
        // A code already there is never replaced; one made of blanks counts as empty.
        if (!ibtPrincipal->value(QStringLiteral("CODIGO")).toString().trimmed().isEmpty()) return;
        const QString code = generatedBarcode();
        if (!code.isEmpty()) ibtPrincipal->setValue(QStringLiteral("CODIGO"), code);
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void TFichaArtigosExpressForm::AbrirTabelaDoCampo(const QString& field) {
    const QString name = field.toUpper();
    try {
        if (name == QLatin1String("MARCA_PK"))
            AbrirTabelaMarcas(ibtTabMarcas);
        else if (name == QLatin1String("FAMILIA_ID"))
            AbrirTabelaFamilias(ibtTabFamilias);
        else if (name == QLatin1String("SUB_FAMILIA_ID"))
            AbrirTabelaSubFamilias(ibtTabSubFamilias);
        else if (name == QLatin1String("CATEGORIA_ID"))
            AbrirTabelaCategoriasArtigos(ibtTabCategorias);
        else if (name == QLatin1String("UNIDADE_ID"))
            AbrirTabelaUnidades(ibtTabUnidades);
        else if (name == QLatin1String("IVA_VENDA_ID") || name == QLatin1String("IVA_COMPRA_ID"))
            AbrirTabelaIvas(ibtTabIvas);
        else
            return;
        // The table window may have changed the list, so combos and family texts are rebuilt from
        // it. Fields without a table returned above and skip this.
        fillLookups();
        showFamilias();
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

// --- family drop-downs -----------------------------------------------------------------------

void TFichaArtigosExpressForm::FamiliaDropDownOpened(int level) {
    if (level != 1 && level != 2) return;
    FamiliaPicker& p = *m_familias[level - 1];
    const QString id = ibtPrincipal->active() ? ibtPrincipal->value(p.field).toString() : QString();
    QTreeWidgetItem* node = kv::FindTreeListNode(p.tree, id);
    // With no matching node the current item becomes null, so a choice left from another record is
    // not stored when the pop-up closes.
    p.tree->setCurrentItem(node);
    if (node) p.tree->scrollToItem(node);
    // Places the pop-up right under the text box: the box's lower left corner in screen
    // coordinates.
    p.popup->move(p.text->mapToGlobal(QPoint(0, p.text->height())));
    p.popup->show();
    p.tree->setFocus();
}

void TFichaArtigosExpressForm::FamiliaDropDownClosed(int level) {
    if (level != 1 && level != 2) return;
    FamiliaPicker& p = *m_familias[level - 1];
    QTreeWidgetItem* node = p.tree->currentItem();
    if (!node || !ibtPrincipal->active()) return;
    const QString code = node->text(1);
    // Picking the code already stored, or just looking at the tree, does not put the record into
    // edit.
    if (ibtPrincipal->value(p.field).toString() == code) return;
    try {
        // A choice made while browsing starts the edit itself; if that is aborted, the value is
        // not written and no message is added here.
        if (!ibtPrincipal->isEditing()) ibtPrincipal->edit();
        ibtPrincipal->setValue(p.field, code);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

bool TFichaArtigosExpressForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == lblNome) SetNavigationOrder(1);
        if (watched == lblCodigo) SetNavigationOrder(0);
    }
    for (int level = 1; level <= 2; ++level) {
        const auto& p = m_familias[level - 1];
        // Events can arrive while the page is being built, when the first picker already has its
        // filter and the second does not exist yet.
        if (!p) continue;
        // Catches the hiding however it came about, by key, double click or a click elsewhere, so
        // the storing is done in one place.
        if (watched == p->popup && event->type() == QEvent::Hide) FamiliaDropDownClosed(level);
        if (watched == p->tree && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F4) {
                p->popup->hide();
                // The key is consumed here, so the tree does not act on it as well.
                return true;
            }
        }
    }
    return TContentBaseForm::eventFilter(watched, event);
}

// --- the run's card --------------------------------------------------------------------------

TFichaArtigosExpressForm* EnsureFichaArtigosExpressForm() {
    return EnsureCompanyForm<TFichaArtigosExpressForm>();
}
