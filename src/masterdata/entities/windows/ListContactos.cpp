/*
 * Shows the contacts as cards or as a banded grid, both over one read-only dataset, and filters
 * them by the tab chosen on the right. Execute loads the data before showing the window; a tab
 * change reads the contacts again, and a refresh also reads the phone types. The dataset's current
 * row is the shared state: cards, grid and navigation buttons move it, and editing, viewing and
 * the enabled buttons depend on it. Contacts are created and edited in a separate record window,
 * reached by its registered name and called through Qt's meta-object system. Closing the form
 * closes both datasets.
 */
#include "masterdata/entities/windows/ListContactos.h"

#include "masterdata/MasterdataSql.h"

#include "core/common/engine/FibDataSets.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/Commands.h"
#include "core/shell/windows/FormHoster.h"
#include "masterdata/entities/engine/ContactosLista.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/GridExportService.h"
#include "platform/ui/GridPrint.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>

// Key of the record window in both the command registry and the window registry; UpdateActions and
// CallFicha test it before use, so the list also works where no such opener is registered.
const QString TContactosListForm::kFichaContactos = QStringLiteral("EnsureFichaContactosForm");

namespace {

// Name under which LoadData publishes the phone types and by which the TELEFONEn_TIPO grid columns
// look them up; both sides have to use this constant.
const QString kTiposList = QStringLiteral("ContactosTiposTelefone");
// Widths in pixels. The card width is fixed while the height follows the font and the number of
// filled lines.
constexpr int kCardWidth = 320;
constexpr int kCaptionWidth = 110;

// A contact's card: the name in its title, then the lines that have a value.
class TContactoCardDelegate : public QStyledItemDelegate {
public:
    // The form is also the QObject parent, so it owns the delegate and the raw pointer kept here
    // does not outlive it.
    explicit TContactoCardDelegate(TContactosListForm* form) : QStyledItemDelegate(form), m_form(form) {}

    // Both sizeHint and paint take their lines from here, which keeps the reserved height equal to
    // what is drawn. Dropping empty values in only one of them would leave gaps or cut lines off.
    QVector<TCartaoLinha> lines(int row) const {
        QVector<TCartaoLinha> out;
        for (const TCartaoLinha& l : ContactoCartao(*m_form->ibtContactosList, row, m_form->TiposTelefone()))
            if (!l.value.isEmpty()) out << l;
        return out;
    }
    // Reads the given row directly rather than the current one, so painting many cards does not
    // move the dataset.
    QString title(int row) const {
        kv::DataSet& ds = *m_form->ibtContactosList;
        return ds.rowValue(row, ds.fieldIndex(QStringLiteral("NOME"))).toString();
    }

    // Title, lines and two margins of 8 pixels. With a font 16 pixels high, line is 18, and a
    // contact with five filled values needs 18 + 8 + 5 * 18 + 8 = 124 pixels.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = option.fontMetrics.height() + 2;
        return {kCardWidth, line + 8 + static_cast<int>(lines(index.row()).size()) * line + 8};
    }

    // Draws frame, title bar and then one caption and value per line. The offsets have to agree
    // with sizeHint: in the 124 pixel card the first line starts at 29 and the fifth ends at 119,
    // just inside the frame. Changing a margin here means changing the sum there.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        const int line = option.fontMetrics.height() + 2;
        const bool selected = option.state & QStyle::State_Selected;
        // The view uses the same painter for the other cards, so pen, brush and font are put back
        // by the restore() at the end.
        p->save();
        p->setPen(option.palette.color(QPalette::Mid));
        p->setBrush(option.palette.color(QPalette::Base));
        p->drawRect(r);
        const QRect head(r.left(), r.top(), r.width(), line + 6);
        // Starts one pixel in from the top left corner so that the bar does not paint over the
        // frame drawn before it.
        p->fillRect(head.adjusted(1, 1, 0, 0),
                    option.palette.color(selected ? QPalette::Highlight : QPalette::AlternateBase));
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(head.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    option.fontMetrics.elidedText(title(index.row()), Qt::ElideRight, head.width() - 12));
        int y = head.bottom() + 4;
        for (const TCartaoLinha& l : lines(index.row())) {
            const QRect cap(r.left() + 6, y, kCaptionWidth, line);
            // The value takes what the caption leaves. In a card 320 pixels wide that is 190
            // pixels, with a few free before the frame; longer texts are elided.
            const QRect val(cap.right() + 4, y, r.right() - cap.right() - 10, line);
            p->setFont(option.font);
            p->setPen(option.palette.color(QPalette::PlaceholderText));
            p->drawText(cap, Qt::AlignVCenter | Qt::AlignLeft, l.caption + QLatin1Char(':'));
            p->setPen(option.palette.color(QPalette::Text));
            // Turns line breaks and runs of spaces into single spaces, because each value has
            // exactly one line of height.
            const QString value = l.value.simplified();
            p->drawText(val, Qt::AlignVCenter | Qt::AlignLeft,
                        option.fontMetrics.elidedText(value, Qt::ElideRight, val.width()));
            y += line;
        }
        p->restore();
    }

private:
    TContactosListForm* m_form;
};

struct ContactColumn {
    const char* field;
    const char* caption;
};
struct Band {
    const char* caption;
    // An initializer_list only refers to its entries. Those of the static table in
    // BuildGridColumns live as long as the table; a Band kept from a temporary one would point to
    // entries already destroyed.
    std::initializer_list<ContactColumn> columns;
};

} // namespace

// Creates the datasets, the bars and the two views without reading any contacts; that waits for
// Execute. The order matters: BuildGridColumns needs the dataset and the grid, and UpdateActions
// needs the buttons.
TContactosListForm::TContactosListForm(TMyDM& dm, QWidget* parent) : TContentForm(dm, parent) {
    setObjectName(QStringLiteral("ContactosListForm"));
    setWindowTitle(QStringLiteral("Lista de Contactos"));
    HelpContext = kMenuId;
    resize(1000, 640);

    ibtContactosList = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtContactosList->setObjectName(QStringLiteral("ibtContactosList"));
    ibtContactosList->setReadOnly(true);
    PrepareContactosList(*ibtContactosList);
    ibtTabTipoTelefones = kv::NewFIBDataSet(this, dm.WorkDatabase());
    ibtTabTipoTelefones->setObjectName(QStringLiteral("ibtTabTipoTelefones"));
    ibtTabTipoTelefones->setReadOnly(true);
    ibtTabTipoTelefones->setSelectSql(MasterdataSql("ListContactos.SelectTabTipotelefones"));

    using kv::ui::TRibbonGroup;
    TRibbonGroup* navegacao = AddBar(QStringLiteral("Navegação"));
    // Makes one navigation action from a DataSet member function. The active() test lets the
    // buttons be pressed before the first load or after closing without stepping through a closed
    // dataset.
    const auto move = [this](const QString& caption, void (kv::DataSet::*step)()) {
        auto* a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, [this, step] {
            if (ibtContactosList->active()) (ibtContactosList->*step)();
        });
        return a;
    };
    PrimeiroBtn = move(QStringLiteral("Primeiro"), &kv::DataSet::first);
    AnteriorBtn = move(QStringLiteral("Anterior"), &kv::DataSet::prior);
    ProximoBtn = move(QStringLiteral("Próximo"), &kv::DataSet::next);
    UltimoBtn = move(QStringLiteral("Último"), &kv::DataSet::last);
    for (QAction* a : {PrimeiroBtn, AnteriorBtn, ProximoBtn, UltimoBtn}) navegacao->addSmallButton(a);

    TRibbonGroup* dados = AddBar(QStringLiteral("Dados"));
    ExportMenu = new QMenu(this);
    // The same number picks the caption here and the format in TXTExportBtnClick. It is captured
    // by value, so each action keeps its own kind from 0 to 3.
    for (int kind = 0; kind < 4; ++kind) {
        QAction* a = ExportMenu->addAction(kv::ui::GridExportCaption(kind));
        connect(a, &QAction::triggered, this, [this, kind] { TXTExportBtnClick(kind); });
    }
    dados->addMenuButton(QStringLiteral("Exportar"), QIcon(), ExportMenu, true);
    auto* accoes = new QMenu(this);
    NewBtn = accoes->addAction(QStringLiteral("Novo Contacto"));
    EditBtn = accoes->addAction(QStringLiteral("Editar Contacto"));
    RefreshContactosBtn = accoes->addAction(QStringLiteral("Actualizar dados"));
    connect(NewBtn, &QAction::triggered, this, [this] { NewBtnClick(); });
    connect(EditBtn, &QAction::triggered, this, [this] { EditBtnClick(); });
    connect(RefreshContactosBtn, &QAction::triggered, this, [this] { RefreshContactosBtnClick(); });
    dados->addMenuButton(QStringLiteral("Acções"), QIcon(), accoes, true);
    PreViewBtn = new QAction(QStringLiteral("Pré-visualizar"), this);
    connect(PreViewBtn, &QAction::triggered, this, [this] { PreViewBtnClick(); });
    dados->addLargeButton(PreViewBtn);
    TRibbonGroup* sistema = AddBar(QStringLiteral("Sistema"));
    CloseBtn = new QAction(QStringLiteral("Sair"), this);
    // QDialog::reject ends in done(), which is where the datasets are closed.
    connect(CloseBtn, &QAction::triggered, this, &QDialog::reject);
    sistema->addLargeButton(CloseBtn);

    // The two views over the same rows, and the letter tabs on the right.
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    cGridViews = new QStackedWidget;
    // The model and the grid below sit on the same dataset, so switching views needs no reload and
    // keeps the current contact.
    m_cardModel = new kv::DataSetModel(ibtContactosList, this);
    cGridDBCardView1 = new QListView;
    cGridDBCardView1->setObjectName(QStringLiteral("cGridDBCardView1"));
    cGridDBCardView1->setModel(m_cardModel);
    cGridDBCardView1->setItemDelegate(new TContactoCardDelegate(this));
    cGridDBCardView1->setViewMode(QListView::IconMode);
    cGridDBCardView1->setFlow(QListView::LeftToRight);
    cGridDBCardView1->setWrapping(true);
    cGridDBCardView1->setResizeMode(QListView::Adjust);
    cGridDBCardView1->setMovement(QListView::Static);
    cGridDBCardView1->setSpacing(4);
    cGridDBCardView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Carries the selected card to the dataset, while the currentRowChanged handler further down
    // does the reverse. Each side acts only when the positions differ; without that test the two
    // would keep calling each other. The comparison relies on recNo counting from 0, as model rows
    // do.
    connect(cGridDBCardView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && ibtContactosList->active() &&
                    ibtContactosList->recNo() != current.row())
                    ibtContactosList->setRecNo(current.row());
            });
    connect(cGridDBCardView1, &QListView::doubleClicked, this, [this] { ShowCurrentContacto(); });
    cGridDBBandedTableView1 = new kv::ui::TDBGrid;
    cGridDBBandedTableView1->setObjectName(QStringLiteral("cGridDBBandedTableView1"));
    cGridDBBandedTableView1->setDataSet(ibtContactosList);
    cGridDBBandedTableView1->setReadOnly(true);
    cGridDBBandedTableView1->setIncSearch(true);
    connect(cGridDBBandedTableView1->view(), &QTableView::doubleClicked, this,
            [this] { ShowCurrentContacto(); });
    cGridViews->addWidget(cGridDBCardView1);
    cGridViews->addWidget(cGridDBBandedTableView1);
    cGridLevels = new QTabBar;
    cGridLevels->setObjectName(QStringLiteral("cGridLevels"));
    cGridLevels->setShape(QTabBar::RoundedSouth);
    cGridLevels->addTab(QStringLiteral("Cartões"));
    cGridLevels->addTab(QStringLiteral("Grelha"));
    // Works by position: tab 0 is the first widget added to the stack, the cards, and tab 1 the
    // grid. Both have to be added in the same order.
    connect(cGridLevels, &QTabBar::currentChanged, cGridViews, &QStackedWidget::setCurrentIndex);
    left->addWidget(cGridViews, 1);
    left->addWidget(cGridLevels);
    row->addLayout(left, 1);

    TabSet = new QTabBar;
    TabSet->setObjectName(QStringLiteral("TabSet"));
    TabSet->setShape(QTabBar::RoundedEast);
    TabSet->setExpanding(false);
    // Every letter in sight on a 768-pixel screen: short tabs; on a smaller one the
    // bar scrolls rather than pushing the window past the screen.
    TabSet->setUsesScrollButtons(true);
    TabSet->setStyleSheet(QStringLiteral(
        "QTabBar::tab { padding: 1px 3px; margin: 0px; border: 1px solid #b4b4b4; border-left: none; "
        "background: #e6e6e6; } QTabBar::tab:selected { background: white; font-weight: bold; }"));
    for (const QString& t : ContactosListTabs()) TabSet->addTab(t);
    // The last tab is selected before the signal is connected, so this does not start a load while
    // the form is still being built.
    TabSet->setCurrentIndex(TabSet->count() - 1);
    connect(TabSet, &QTabBar::currentChanged, this, [this] { TabSetChange(); });
    row->addWidget(TabSet);
    BodyLayout()->addLayout(row, 1);

    BuildGridColumns();
    // Keeps the selected card in step when the grid or the navigation buttons move the row. An
    // invalid index leaves the card selection alone, but the actions are updated in any case.
    connect(ibtContactosList, &kv::DataSet::currentRowChanged, this, [this](int r) {
        const QModelIndex idx = m_cardModel->index(r, 0);
        if (idx.isValid() && cGridDBCardView1->currentIndex() != idx) cGridDBCardView1->setCurrentIndex(idx);
        UpdateActions();
    });
    UpdateActions();
}

TContactosListForm::~TContactosListForm() = default;

// Describes the grid from a table of bands: the order of the entries is the order of the columns.
// Visibility, check boxes, look-ups and widths are set afterwards on the finished description, and
// only then is it handed to the grid.
void TContactosListForm::BuildGridColumns() {
    static const Band bands[] = {
        {"IDENTIFICAÇÃO",
         {{"ID", "ID INTERNO"},
          {"FILIAL", "FILIAL"},
          {"PK", "ID"},
          {"NOME", "NOME"},
          {"TITULO_ID", "TÍTULO ID"},
          {"NOME_TITULO", "TÍTULO"},
          {"CONTACTO", "EMPRESA"},
          {"ANIVERSARIO", "ANIVERSÁRIO"},
          {"NIF", "NIF"}}},
        {"LIGAÇÕES",
         {{"CONTACTO_PK", "LIGADO A ID"},
          {"NOME_CONTACTO", "LIGADO A"},
          {"CLIENTE_PK", "CLIENTE ID"},
          {"FORNECEDOR_PK", "FORNECEDOR ID"}}},
        {"COMERCIAL",
         {{"ACTIVIDADE_ID", "ACTIVIDADE ID"},
          {"NOME_ACTIVIDADE", "ACTIVIDADE"},
          {"CARGO_ID", "CARGO ID"},
          {"NOME_CARGO", "CARGO"},
          {"DEPARTAMENTO_ID", "DEPARTAMENTO ID"},
          {"NOME_DEPARTAMENTO", "DEPARTAMENTO"},
          {"VENDEDOR_ID", "VENDEDOR ID"},
          {"NOME_VENDEDOR", "VENDEDOR"}}},
        {"MARKETING",
         {{"CATEGORIA_ID", "CATEGORIA ID"},
          {"NOME_CATEGORIA", "CATEGORIA"},
          {"SITUACAO_ID", "SITUAÇÃO ID"},
          {"NOME_SITUACAO", "SITUAÇÃO"},
          {"FONTE_ID", "FONTE ID"},
          {"NOME_FONTE", "FONTE"},
          {"CAMPANHA_ID", "CAMPANHA ID"},
          {"NOME_CAMPANHA", "CAMPANHA"},
          {"REGIAO_ID", "REGIÃO ID"},
          {"NOME_REGIAO", "REGIÃO"},
          {"IDIOMA_ID", "IDIOMA ID"},
          {"NOME_IDIOMA", "IDIOMA"},
          {"EMAIL_NAO", "ACEITA EMAILS?"},
          {"TELEFONEMA_NAO", "ACEITA TELEFONEMAS?"}}},
        {"ENDEREÇOS",
         {{"MORADA", "ENDEREÇO"},
          {"CODPOSTAL", "CÓDIGO POSTAL"},
          {"LOCALIDADE", "LOCALIDADE"},
          {"DISTRITO", "DISTRITO"},
          {"PAIS", "PAÍS"}}},
        {"CONTACTOS",
         {{"TELEFONE1_TIPO", "TIPO TELEFONE 1"},
          {"TELEFONE1", "TELEFONE 1"},
          {"TELEFONE2_TIPO", "TIPO TELEFONE 2"},
          {"TELEFONE2", "TELEFONE 2"},
          {"TELEFONE3_TIPO", "TIPO TELEFONE 3"},
          {"TELEFONE3", "TELEFONE 3"},
          {"TELEFONE4_TIPO", "TIPO TELEFONE 4"},
          {"TELEFONE4", "TELEFONE 4"},
          {"TELEFONE5_TIPO", "TIPO TELEFONE 5"},
          {"TELEFONE5", "TELEFONE 5"},
          {"EMAIL", "EMAIL"},
          {"WEB", "WEB"}}},
        {"CAMPOS DE UTILIZADOR",
         {{"USER1C", "USER1C"},
          {"USER2C", "USER2C"},
          {"USER3C", "USER3C"},
          {"USER4C", "USER4C"},
          {"USER5C", "USER5C"},
          {"USER6C", "USER6C"},
          {"USER1D", "USER1D"},
          {"USER2D", "USER2D"},
          {"USER3D", "USER3D"},
          {"USER1N", "USER1N"},
          {"USER2N", "USER2N"},
          {"USER3N", "USER3N"}}},
        {"SISTEMA",
         {{"OBS", "OBSERVAÇÃO"},
          {"ALERTA", "ALERTA"},
          {"USER_ID", "UTILIZADOR"},
          {"INACTIVO", "INACTIVO?"},
          {"NOME_1ST_CHAR", "INICIAL"},
          {"LASTCHANGE", "ÚLTIMA ALTERAÇÃO"}}},
    };
    kv::ui::TDBGrid* grid = cGridDBBandedTableView1;
    // The columns come from the select's fields, read without opening it.
    ibtContactosList->prepareFields();
    kv::ui::TGridView view{.others = kv::ui::TGridView::Others::ShownAfter, .filterRow = true};
    for (const Band& b : bands)
        for (const ContactColumn& c : b.columns)
            view.add({.field = QString::fromLatin1(c.field),
                      .caption = QString::fromUtf8(c.caption),
                      .band = QString::fromUtf8(b.caption)});
    // Finds a column or adds a bare one, so the settings below also work for a field that is not
    // in the bands. It searches again after adding, to return the entry held by the view.
    const auto column = [&view](const QString& field) {
        if (!view.column(field)) view.add({.field = field});
        return view.column(field);
    };
    // Mostly codes whose name has a column of its own: TITULO_ID is hidden while NOME_TITULO is
    // shown. The internal ID is hidden too, and PK is the column captioned "ID".
    for (const char* hidden : {"ID", "FILIAL", "TITULO_ID", "ACTIVIDADE_ID", "CARGO_ID", "DEPARTAMENTO_ID",
                               "VENDEDOR_ID", "CATEGORIA_ID", "SITUACAO_ID", "FONTE_ID", "CAMPANHA_ID",
                               "REGIAO_ID", "IDIOMA_ID", "INACTIVO", "NOME_1ST_CHAR"})
        column(QLatin1String(hidden))->visible = false;
    for (const char* check : {"EMAIL_NAO", "TELEFONEMA_NAO"}) column(QLatin1String(check))->checkBox = true;
    // Covers TELEFONE1_TIPO to TELEFONE5_TIPO. Only the list's name is stored here; the list
    // itself is published later, by LoadData.
    for (int n = 1; n <= 5; ++n) column(QStringLiteral("TELEFONE%1_TIPO").arg(n))->lookup = kTiposList;
    column(QStringLiteral("NOME"))->width = 220;
    kv::ui::AssignView(*grid, view, ibtContactosList);
}

// Reads the phone types before the contacts, because the cards and the grid turn type codes into
// text as soon as rows arrive. The actions are updated whatever Guard returns, and that result
// tells Execute whether to show the form.
bool TContactosListForm::LoadData() {
    const bool loaded = DataModule().Guard([this] {
        // Closed first so that a refresh starts from a new read of the types rather than from the
        // rows of the previous one.
        ibtTabTipoTelefones->close();
        m_tiposTelefone = ReadTiposTelefone(*ibtTabTipoTelefones);
        kv::LookupList list;
        for (auto it = m_tiposTelefone.cbegin(); it != m_tiposTelefone.cend(); ++it)
            list.add(it.key(), it.value());
        kv::LookupRegistry::instance().set(kTiposList, list);
        // The caption of the selected tab is itself the filter passed on, so changing a tab's text
        // changes what is read.
        LoadContactosList(*ibtContactosList, TabSet->tabText(TabSet->currentIndex()));
    });
    UpdateActions();
    return loaded;
}

// Does not show the form when loading fails. A top-level form is shown directly, whereas an
// embedded one is handed to the hoster, which brings up its tab.
void TContactosListForm::Execute() {
    if (!LoadData()) return;
    if (!isWindow()) {
        // Hosted: the main window shows its tab.
        if (TFormHosterHelper* hoster = TFormHosterHelper::current()) {
            QPointer<QWidget> self(this);
            hoster->AddForm(QString::fromLatin1(metaObject()->className()), self, nullptr, -1, windowTitle());
        }
        return;
    }
    show();
}

// Reads only the contacts again; the phone types from the last LoadData stay in use. The update
// afterwards disables editing when the chosen tab has no contacts.
void TContactosListForm::TabSetChange() {
    DataModule().Guard(
        [this] { LoadContactosList(*ibtContactosList, TabSet->tabText(TabSet->currentIndex())); });
    UpdateActions();
}

void TContactosListForm::RefreshContactosBtnClick() {
    LoadData();
}

// Creating needs only a registered record window; editing needs a current contact as well. It
// reads the dataset's state, so it has to run after each load or row change.
void TContactosListForm::UpdateActions() {
    const bool ficha = kv::CommandRegistry::instance().hasOpener(kFichaContactos);
    const bool row = ibtContactosList->active() && !ibtContactosList->isEmpty();
    NewBtn->setEnabled(ficha);
    EditBtn->setEnabled(ficha && row);
}

// Calls the record window by method name, so its class is not needed here; the method must be
// known to the meta-object, as a slot or Q_INVOKABLE. A null pk calls the version without
// arguments, any other value, even an empty one, the version taking a QString. The result is false
// when there is no opener, no window or no matching method.
bool TContactosListForm::CallFicha(const char* method, const QString& pk) {
    if (!kv::CommandRegistry::instance().hasOpener(kFichaContactos)) return false;
    QWidget* ficha = EnsureRegisteredWindow(kFichaContactos);
    if (!ficha) return false;
    return pk.isNull() ? QMetaObject::invokeMethod(ficha, method)
                       : QMetaObject::invokeMethod(ficha, method, Q_ARG(QString, pk));
}

void TContactosListForm::NewBtnClick() {
    CallFicha("InsertContacto", QString());
    // The record window is not modal: the list is read again as it opens.
    RefreshContactosBtnClick();
}

// Repeats the row test of UpdateActions, since value() needs an open dataset with a current row.
// PK is taken before the refresh, which reads the rows again and may change the current one.
void TContactosListForm::EditBtnClick() {
    if (!ibtContactosList->active() || ibtContactosList->isEmpty()) return;
    CallFicha("EditContacto", ibtContactosList->value(QStringLiteral("PK")).toString());
    RefreshContactosBtnClick();
}

// Double-clicks in both views come here and use the dataset's current row, not the clicked index.
// Nothing is read again afterwards, unlike after creating or editing.
void TContactosListForm::ShowCurrentContacto() {
    if (!ibtContactosList->active() || ibtContactosList->isEmpty()) return;
    CallFicha("ShowContacto", ibtContactosList->value(QStringLiteral("PK")).toString());
}

// Needs the print right on this menu. The grid is what gets printed, even while the cards are in
// front, so its columns and their visibility decide the content.
void TContactosListForm::PreViewBtnClick() {
    if (!UserAcessos().Imprime(kMenuId)) return;
    kv::ui::PreviewGrid(*cGridDBBandedTableView1, QStringLiteral("LISTAGEM DE CONTACTOS"), QString(), {},
                        this);
}

// Needs the export right, which is separate from the one for printing. As in the preview, the
// source is the grid whichever view is showing.
void TContactosListForm::TXTExportBtnClick(int kind) {
    if (!UserAcessos().Exporta(kMenuId)) return;
    kv::ui::GridExportService::Export({.grid = cGridDBBandedTableView1,
                                       .kind = kind,
                                       .title = QStringLiteral("LISTAGEM DE CONTACTOS"),
                                       .parent = this,
                                       .chooseFile = {}});
}

// The base finishes the dialog first and the datasets are closed after it. The form object may be
// used again: the next Execute goes through LoadData, which reads both anew.
void TContactosListForm::done(int result) {
    TContentForm::done(result);
    ibtContactosList->close();
    ibtTabTipoTelefones->close();
}
