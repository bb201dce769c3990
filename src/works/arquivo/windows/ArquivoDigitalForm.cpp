/*
 * Shows the archive records in the analysis base's editable grid, with the current record's files
 * and notes on two tabs below it. The member description and a factory are registered together,
 * and the factory builds the window from that description. The constructor makes the look-up
 * lists, grids and actions but opens no data; InitQuery opens the data sets and ties the grids,
 * the bar and the base's fields to them. The data sets are reached through m_dados and shared by
 * the grids and the actions, so they are closed before m_dados is destroyed.
 */
#include "works/arquivo/windows/ArquivoDigitalForm.h"

#include "core/common/engine/Anexos.h"
#include "core/common/engine/Codes.h"
#include "core/common/engine/RowAccess.h"
#include "core/common/engine/TableLookups.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/entities/engine/ListasEntidades.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"
#include "works/WorksSql.h"
#include "works/arquivo/engine/ArquivoDigital.h"

#include <QAction>
#include <QApplication>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

using namespace kv;

namespace arquivo_digital_int {

// The captions and bands are read as UTF-8 because they hold accented letters: "DESCRIÇÃO" read as
// Latin-1 would show two wrong characters for each accented one. Field and look-up names are plain
// ASCII, for which Latin-1 is enough.
TAnaliseColuna ColArquivo(const char* campo, const char* legenda, const char* banda, bool soLeitura = false,
                          bool visivel = true, const char* lookup = "") {
    TAnaliseColuna c;
    c.campo = QString::fromLatin1(campo);
    c.legenda = QString::fromUtf8(legenda);
    c.banda = QString::fromUtf8(banda);
    c.soLeitura = soLeitura;
    c.visivel = visivel;
    c.lookup = QString::fromLatin1(lookup);
    return c;
}

} // namespace arquivo_digital_int

using namespace arquivo_digital_int;

TAnaliseMembro MembroArquivoDigital() {
    TAnaliseMembro m;
    m.chave = QStringLiteral("CreateArquivoDigitalForm");
    m.categoria = TArquivoDigital::kMenu;
    m.titulo = QStringLiteral("ARQUIVO DIGITAL");
    m.colunaChave = QStringLiteral("ID");
    m.preview = QStringLiteral("OBSERVACAO");
    m.outrasOcultas = true;
    m.editavel = true;
    const char* const sis = "SISTEMA";
    const char* const cla = "CLASSIFICAÇÃO";
    const char* const ide = "IDENTIFICAÇÃO";
    // Stamps name the users: their ids shown by name.
    const char* const us = "ARQ_UTILIZADORES";
    // OBSERVACAO is read-only here because its text is changed through EditarObservacoes. ID is
    // hidden but has to stay in the list of fields, being the key column named above. The look-up
    // names starting with ARQ_ must match, letter for letter, the lists the constructor puts in
    // place.
    m.colunas = {ColArquivo("ID", "ID", sis, true, false),
                 ColArquivo("DATA", "DATA", ide),
                 ColArquivo("HORA", "HORA", ide),
                 ColArquivo("DESCRICAO", "DESCRIÇÃO", ide),
                 ColArquivo("OBSERVACAO", "OBSERVAÇÃO", ide, true),
                 ColArquivo("SERIE", "SÉRIE", cla, false, true, "ARQ_SERIES"),
                 ColArquivo("DEPARTAMENTO_ID", "DEPARTAMENTO", cla, false, true, "ENT_DEPARTAMENTOS"),
                 ColArquivo("CATEGORIA_ID", "CATEGORIA", cla, false, true, "ARQ_CATEGORIAS"),
                 ColArquivo("TIPO_ARQUIVO_ID", "TIPO de ARQUIVO", cla, false, true, "ARQ_TIPOS_ANEXO"),
                 ColArquivo("TIPO_SEGURANCA_ID", "TIPO de SEGURANÇA", cla, false, true, "ARQ_SEGURANCA"),
                 ColArquivo("PRIVADO", "PRIVADO?", cla, false, true, "EditRepository_CheckBoxItem"),
                 ColArquivo("CRIADO_POR", "CRIADO POR", sis, true, true, us),
                 ColArquivo("CRIADO_EM", "CRIADO EM", sis, true),
                 ColArquivo("ALTERADO_POR", "ALTERADO POR", sis, true, true, us),
                 ColArquivo("ALTERADO_EM", "ALTERADO EM", sis, true)};
    return m;
}

TArquivoDigitalForm::TArquivoDigitalForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent), m_dados(std::make_unique<TArquivoDigital>(dm)) {
    setObjectName(QStringLiteral("TArquivoDigitalForm"));
    // Built on the notes of m_dados and declared after it in the class, so it is destroyed first
    // and does not outlive the data set it works on.
    m_linhaNota = std::make_unique<DataSetRow>(m_dados->Notas());
    // The classification lists, read again when their tables change.
    TTableLookups& listas = TTableLookups::Of(dm);
    // A list already defined is left as it is, so a second window of this kind does not define it
    // again. The series are keyed by SERIE_ID, the other three by ID, and all four show the column
    // TEXTO.
    for (const auto& [lista, tabela, sql, chave] :
         {std::tuple{"ARQ_SERIES", "TAB_SERIES", "Arquivo.ListaSeries", "SERIE_ID"},
          std::tuple{"ARQ_CATEGORIAS", "TAB_CATEGORIAS_ARQUIVO", "Arquivo.ListaCategorias", "ID"},
          std::tuple{"ARQ_TIPOS_ANEXO", "TAB_ANEXOS", "Arquivo.ListaTiposAnexo", "ID"},
          std::tuple{"ARQ_SEGURANCA", "TAB_SEGURANCA", "Arquivo.ListaSeguranca", "ID"}})
        if (!listas.IsDefined(QString::fromLatin1(lista)))
            listas.Define(QString::fromLatin1(lista), QString::fromLatin1(tabela), WorksSql(sql),
                          QString::fromLatin1(chave), QStringLiteral("TEXTO"));
    // The session's user is added when the list gives no text for his id; otherwise the rows he
    // creates or changes would have no name to show in their stamps. The list is built again for
    // each window.
    LookupList utilizadores = UtilizadoresComGrupo(dm);
    if (utilizadores.textOf(dm.UserID).isEmpty()) utilizadores.add(dm.UserID, dm.UserName);
    LookupRegistry::instance().set(QStringLiteral("ARQ_UTILIZADORES"), utilizadores);

    GrelhaFicheiros = new ui::TDBGrid;
    GrelhaFicheiros->setObjectName(QStringLiteral("GrelhaFicheiros"));
    GrelhaNotas = new ui::TDBGrid;
    GrelhaNotas->setObjectName(QStringLiteral("GrelhaNotas"));
    // Only the buttons of FICHEIRO act; a click on another column's button is ignored. The answer
    // of AccaoFicheiro is not needed, as nothing here depends on whether the row changed.
    connect(GrelhaFicheiros, &ui::TDBGrid::columnButtonClicked, this,
            [this](const QString& field, int botao) {
                if (field == QLatin1String("FICHEIRO"))
                    DataModule().Guard([&] { m_dados->AccaoFicheiro(botao); });
            });
    connect(GrelhaNotas, &ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int botao) {
        if (field == QLatin1String("OBS"))
            DataModule().Guard([&] {
                // The notes' button goes to the handler shared through the data module, which gets
                // the current note as a row object instead of the data set.
                DataModule().Anexos().GridViewRepositoryNotasBTVOBS_BTNPropertiesButtonClick(*m_linhaNota,
                                                                                             botao);
            });
    });
    Detalhe = new QTabWidget;
    Detalhe->setObjectName(QStringLiteral("Detalhe"));
    Detalhe->addTab(GrelhaFicheiros, QStringLiteral("Ficheiros"));
    Detalhe->addTab(GrelhaNotas, QString::fromUtf8("Anotações"));

    // The records above, the current one's files and notes below.
    BodyLayout()->removeWidget(MyGrid);
    // The grid has just been taken out of the base's layout, so that the splitter alone places it.
    // When the window grows both panes stretch, weighted 3 to 2 in favour of the records.
    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(MyGrid);
    divisor->addWidget(Detalhe);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    BodyLayout()->addWidget(divisor, 1);
    ObservacoesAct = new QAction(QString::fromUtf8("OBSERVAÇÕES"), this);
    connect(ObservacoesAct, &QAction::triggered, this, &TArquivoDigitalForm::EditarObservacoes);
    // The ribbon must already have a page when this runs: front() on an empty list is undefined.
    Ribbon()->pages().front()->addGroup(QStringLiteral("Arquivo"))->addLargeButton(ObservacoesAct);
    // The records' own bar: the grid's editing, as buttons.
    Registos = new ui::TDataSetActions(this, ui::TDataSetActions::Captions::Detail);
    Registos->setObjectName(QStringLiteral("Registos"));
    // The bar has no data set yet; InitQuery gives it one after each opening, or null when the
    // opening fails.
    WireRecordActions(Registos, nullptr);
    RefreshAct = new QAction(QStringLiteral("&Refresh"), this);
    connect(RefreshAct, &QAction::triggered, this, [this] {
        FibDataSet& r = m_dados->Registos();
        // The state is tested again at the click: reading the records again during an edit would
        // put the row being typed at risk.
        if (r.active() && !r.isEditing()) DataModule().Guard([&] { r.refresh(); });
    });
    ui::TRibbonGroup* bar = Ribbon()->pages().front()->addGroup(QStringLiteral("DataSet"));
    using A = ui::TDataSetActions;
    // The buttons are added in two runs so that Refresh sits between Cancel and Delete.
    for (A::Kind k : {A::Insert, A::Edit, A::Post, A::Cancel}) bar->addSmallButton(Registos->action(k));
    bar->addSmallButton(RefreshAct);
    for (A::Kind k : {A::Delete, A::First, A::Prior, A::Next, A::Last})
        bar->addSmallButton(Registos->action(k));
    // Refresh follows the state of the records: off while a row is inserted or edited and while
    // they are closed. The condition is the same as in the action itself, so the two must be
    // changed together.
    connect(&m_dados->Registos(), &DataSet::stateChanged, this, [this] {
        const FibDataSet& r = m_dados->Registos();
        RefreshAct->setEnabled(r.active() && !r.isEditing());
    });
    // No state change has been signalled yet, so the first state is set by hand.
    RefreshAct->setEnabled(false);
    resize(1200, 720);
}

// The closing is done here, while m_dados and the widgets still exist. Inside a destructor the
// virtual call reaches this class's CloseDataSets, not an override further down.
TArquivoDigitalForm::~TArquivoDigitalForm() {
    CloseDataSets();
}

// Can be called again on an open window: what was open is closed first. When the opening fails,
// the base and the bar are left with no data set and the method ends before the grids are
// assigned.
void TArquivoDigitalForm::InitQuery() {
    MyCategoria = Membro().categoria;
    MyPrintTitle = Membro().titulo;
    setWindowTitle(MyPrintTitle);
    CloseDataSets();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool aberto = m_dados->Abrir();
    QApplication::restoreOverrideCursor();
    MyDataSet = aberto ? &m_dados->Registos() : nullptr;
    MySQLOriginal = aberto ? m_dados->Registos().selectSql() : QString();
    Registos->setDataSet(MyDataSet);
    if (!aberto) return;
    // The repository's views, their stamps under the archive's own band "SISTEMA".
    const auto atribuir = [](ui::TDBGrid& grelha, ui::TGridView vista, DataSet* dados) {
        // The view comes in by value, so renaming the band changes this copy alone and not the
        // view the caller holds.
        for (ui::TGridViewColumn& c : vista.columns)
            if (c.band == QLatin1String("DIVERSOS")) c.band = QStringLiteral("SISTEMA");
        ui::AssignView(grelha, vista, dados);
    };
    // The views are assigned before the look-ups below, because those are set only on columns
    // already found in the grid.
    atribuir(*GrelhaFicheiros, GridViewRepositoryAnexosBTV(), &m_dados->Anexos());
    atribuir(*GrelhaNotas, GridViewRepositoryNotasBTV(), &m_dados->Notas());
    // The files' and notes' stamps hold user ids: shown by name, as the records'.
    for (ui::TDBGrid* g : {GrelhaFicheiros, GrelhaNotas})
        for (const char* f : {"CRIADO_POR", "ALTERADO_POR"})
            if (g->columnOf(QLatin1String(f)) >= 0) g->setColumnLookup(QLatin1String(f), QStringLiteral("ARQ_UTILIZADORES"));
    // The category is chosen from its tree (a code's parent is the code up to its last dot).
    MyGrid->setColumnTreeLookup(QStringLiteral("CATEGORIA_ID"), QStringLiteral("ARQ_CATEGORIAS"), &GetParentCode);
}

// Runs at the start of every InitQuery and again from the destructor, so it must cope with data
// sets that were never opened or are closed already.
void TArquivoDigitalForm::CloseDataSets() {
    TAnaliseBaseForm::CloseDataSets();
    if (m_dados) DataModule().Guard([&] { m_dados->Fechar(); });
}

// Opens the long text of the current record and then posts or cancels, depending on the answer and
// on who started the edit. With no records there is nothing to write to, unless a first one is
// being inserted.
void TArquivoDigitalForm::EditarObservacoes() {
    FibDataSet& r = m_dados->Registos();
    if (!r.active() || (r.isEmpty() && !r.isEditing())) return;
    TMemoEditForm* memo = EnsureMemoEditForm();
    if (!memo) return;
    DataModule().Guard([&] {
        // Remembers whether the edit was started here. If the user was already typing in the row,
        // closing the box without OK must not throw away his other values.
        bool entrou = false;
        try {
            if (!r.isEditing()) {
                r.edit();
                entrou = true;
            }
        } catch (const Abort&) {
            return; // refused by the rights, which said so
        }
        const bool ok =
            memo->Execute(&r.fieldByName(QStringLiteral("OBSERVACAO")), QString::fromUtf8("Observações"));
        // OK posts the whole row, including values typed in the grid before the box was opened.
        // Without OK, only an edit started here is cancelled; an earlier one stays open with its
        // values.
        if (ok && r.isEditing())
            r.post();
        else if (entrou && r.isEditing())
            r.cancel();
    });
}

// The window is created by the factory when asked for, with the parent it is given; here only the
// description is built.
void RegisterArquivoDigital() {
    RegisterAnalysisMember(MembroArquivoDigital(), [](TMyDM& dm, const TAnaliseMembro& m, QWidget* parent) {
        return new TArquivoDigitalForm(dm, m, parent);
    });
}
