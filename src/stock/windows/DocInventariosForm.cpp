/*
 * Runs the window of a stock count on top of TDocBaseForm: its grid view, header page, button
 * states, saving and posting to stock. InitiateDlg makes and opens the tables, hooks the handlers
 * to them, then settles the user and the document type. A count is then either new
 * (PrepararNovoDocumento) or read (LerDocumento), and both copy the header's warehouse to the
 * engine's UltimoArmazem and to the ribbon box, a pair CampoAlterado keeps in step during editing.
 * Gravar and GravarParaSaida both save through SaveDoc.
 */
#include "stock/windows/DocInventariosForm.h"

#include "core/common/engine/MasterDetail.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "core/shell/engine/DocEditors.h"
#include "documents/engine/DocKind.h"
#include "documents/windows/DocGridViews.h"
#include "invoicing/engine/ValidarDocumento.h"
#include "invoicing/windows/DocConfirmForm.h"
#include "invoicing/windows/DocSemTipos.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/data/MyIniFile.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/RibbonBar.h"
#include "stock/StockSql.h"
#include "stock/engine/Inventario.h"
#include "stock/engine/ValidarMovimentoStock.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace inventarios_int {

// The window is registered and fetched under this one key, so both ends must go on using it.
const char* const kChave = "CreateDocInventariosForm";

// A count's lines: what is counted (its warehouse, code, batch), with what every line of
// the item counted together, against the stock read and their difference, then the value
// of the count; nothing of discounts, VAT, delivery, costs, profit or taxes.
kv::ui::TGridView VistaLinhasInventario() {
    // Works on a copy of the commercial documents' view, so a column added there shows up here too
    // unless it is named below or sits in a hidden band.
    kv::ui::TGridView v = VistaLinhasComerciais();
    const QString quantidades = QStringLiteral("QUANTIDADES");
    for (kv::ui::TGridViewColumn& c : v.columns) {
        const QString& f = c.field;
        for (const char* fora : {"Desconto_1", "Desconto_2", "Desconto_3", "Iva", "DataEntrega", "Custo_Un",
                                 "Custo_Total", "Lucro_Valor", "Lucro_Per"})
            if (f == QLatin1String(fora)) {
                c.visible = false;
                c.customizable = false;
            }
        if (c.band == QLatin1String("FINANCEIRO") || c.band == QLatin1String("TAXAS")) {
            c.visible = false;
            c.customizable = false;
        }
        // Moves the quantity columns to a band of their own; the sort at the end goes by band, so
        // this has to come first.
        for (const char* q : {"Qtd", "Un", "QtdFactor", "Qtd_A", "Qtd_B", "Qtd_C", "Qtd_ABC", "QtdTotal"})
            if (f == QLatin1String(q)) c.band = quantidades;
        if (f == QLatin1String("LOTE")) c.visible = true;
        if (f == QLatin1String("Qtd")) c.width = 85;
        if (f == QLatin1String("Un")) c.width = 60;
        for (auto [campo, titulo] : {std::pair{"Qtd", "Quantidade"}, std::pair{"Un", "Unidade"},
                                     std::pair{"Preco_Base", "Preço €"}, std::pair{"Total_Base", "Total €"}})
            if (f == QLatin1String(campo)) c.caption = QString::fromUtf8(titulo);
    }
    // What every line of the item counted together is set against the stock.
    for (auto [campo, titulo] : {std::pair{"QtdContada", "Total Contado"},
                                 {"QtdStk", "Qtd. Stock"},
                                 {"QTD_APURADA", "Qtd. Apurada"}}) {
        kv::ui::TGridViewColumn c;
        c.field = QString::fromLatin1(campo);
        c.caption = QString::fromUtf8(titulo);
        c.width = 85;
        c.band = quantidades;
        c.readOnly = true;
        v.add(c);
    }
    // The bands in their order; each keeps its columns' order.
    const QStringList bandas{QString::fromUtf8("IDENTIFICAÇÃO"), quantidades, QStringLiteral("VALORES"),
                             QStringLiteral("DIVERSOS"), QStringLiteral("UTILIZADOR")};
    // Gives a column the place of its band: IDENTIFICAÇÃO is 0, QUANTIDADES 1, and a band not in
    // the list, such as TAXAS, gets 5 and goes last.
    auto ordem = [&](const kv::ui::TGridViewColumn& c) {
        const int i = bandas.indexOf(c.band);
        return i < 0 ? bandas.size() : i;
    };
    // The sort must be stable to keep the order inside a band. QtdContada, added at the very end,
    // thus lands right after the quantity columns that were already there.
    std::stable_sort(v.columns.begin(), v.columns.end(),
                     [&](const auto& x, const auto& y) { return ordem(x) < ordem(y); });
    return v;
}

QWidget* Pagina(QTabWidget* tabs, const QString& titulo) {
    auto* w = new QWidget;
    tabs->addTab(w, titulo);
    return w;
}

} // namespace inventarios_int

// ---------------------------------------------------------------- set-up

TDocInventariosForm::TDocInventariosForm(TMyDM& dm, QWidget* parent) : TDocBaseForm(dm, parent) {
    setObjectName(QStringLiteral("TDocInventariosForm"));
    TipoDocumento = tdInventarios;
    HelpContext = 30570;
    FormTitle = QString::fromUtf8("DOCUMENTOS DE INVENTÁRIO");
    FicheiroGrelha = QStringLiteral("_DOC_InventariosLinhasGrid.ini");
    AvisarDireitosNotas = true;
    setWindowTitle(FormTitle);
    // -1 means that nobody has used the window yet; the destructor then has no layout to store.
    _LastUser = -1;
    _DelChildLinhasLinha = -1;
    SoLancamentoEmStocks(QStringLiteral("o documento"));
    // A count has neither entity nor works; its header strip speaks as the production's.
    SemEntidadeNemObra();
    // The labels are found by object name, and one that is not found is skipped without notice,
    // keeping the caption it had.
    for (auto [nome, titulo] : {std::pair{"lblTituloTipo", "Tipo de Documento:"},
                                {"lblTituloNumero", "Nº do Documento:"},
                                {"lblTituloData", "Data de Emissão:"}})
        if (auto* l = findChild<QLabel*>(QString::fromLatin1(nome))) l->setText(QString::fromUtf8(titulo));
    lblTituloTotal = findChild<QLabel*>(QStringLiteral("lblTituloTotal"));

    ImportLinhasExcelButton = new QAction(QStringLiteral("Importar Linhas de Excel"), this);
    ImportLinhasExcelButton->setObjectName(QStringLiteral("ImportLinhasExcelButton"));
    connect(ImportLinhasExcelButton, &QAction::triggered, this, [this] {
        // An import would change the lines under a save in progress, so it is ignored until that
        // ends.
        if (!_SaveDocActive) ImportarLinhasExcel(true);
    });
    AccoesMenu->insertAction(btnUpdateToSync, ImportLinhasExcelButton);

    // "Armazém:": the warehouse the next lines take.
    CriarEscolhaArmazemLinhas([this](const QVariant& v) { EscolherArmazemLinhas(v); });

    CriarPaginas();
    CriarLinhasInventario();
    CriarCargas();
    // There is no picker of inventories to search in.
    PesquisarDocsBtn->setVisible(false);
    // Disabled as well as hidden, so that nothing else can trigger it.
    PesquisarDocsBtn->setEnabled(false);
    connect(deData, &QDateEdit::dateChanged, this, [this] { DataAlterada(); });
}

TDocInventariosForm::~TDocInventariosForm() {
    // The layout of who used the window last outlives it.
    if (_LastUser != -1 && Tabelas) GuardarDefinicoes(_LastUser);
    // Runs the removals gathered in m_desligar, such as the one from LigarCabecalho, whose handler
    // holds this window and must not be called after it is gone.
    for (const auto& desligar : std::as_const(m_desligar)) desligar();
    // The count's rules unhook from the lines while the document is still there.
    m_entradaRapida.reset();
    m_linhasInv.reset();
}

TDocumento* TDocInventariosForm::CriarDocumento() {
    return new TInventarios(DataModule());
}

// The cast is not checked: it holds because CriarDocumento makes a TInventarios, and must go on
// making that or a class derived from it. It gives null while there is no document.
TInventarios* TDocInventariosForm::Inventario() const {
    return static_cast<TInventarios*>(Documento);
}

QString TDocInventariosForm::SqlBloqueio() const {
    return StockSql("Inventarios.Bloquear");
}

void TDocInventariosForm::CriarPaginas() {
    CriarPaginasDocumento(TTotaisLinhas::SoTotal);
    CriarCabecalho();
    LigarPaginasDocumento(tsLinhas);
}

void TDocInventariosForm::CriarCabecalho() {
    kv::ui::TDataBinder& b = *MasterBinder;
    using kv::ui::TRecordLayout;
    auto* cab = new QHBoxLayout(tsCabecalho);
    auto* cabecalho = new QTabWidget;
    cabecalho->setObjectName(QStringLiteral("pcMain_Header"));
    cab->addWidget(cabecalho, 1);
    {
        TRecordLayout g(inventarios_int::Pagina(cabecalho, QString::fromUtf8(" Opções ")), b, 2);
        g.text(QStringLiteral("MOEDA_ID"), QStringLiteral("Moeda:"));
        g.text(QStringLiteral("REFERENCIA"), QString::fromUtf8("Referência:"));
        // The box is kept in a member because EnableDoc locks it by the count's state and the
        // user's right.
        ArmazemCabecalho = g.lookup(QStringLiteral("ARMAZEM_ID"), QString::fromUtf8("Armazém:"),
                                    QString::fromLatin1(kListaArmazensLinhas));
        ArmazemCabecalho->setObjectName(QStringLiteral("cbArmazemCabecalho"));
        g.finish();
    }
    CriarCamposUtilizador(cabecalho, QStringLiteral(" Campos do Utilizador "));
    CriarObservacoes(cabecalho);
}

void TDocInventariosForm::LigarCabecalho() {
    DefinirListasCabecalho();
    kv::FibDataSet* m = Tabelas->Master;
    // Names are passed in upper case, so CampoAlterado can compare them with capital literals
    // however the field is spelt. The id is kept for the removal that the destructor runs.
    const auto id = m->onFieldChange.add([this](kv::Field& f) { CampoAlterado(f.name().toUpper()); });
    m_desligar << [m, id] { m->onFieldChange.remove(id); };
    // The captions the company gave to the user fields of the header (D_) and lines (A_).
    TitulosCamposUtilizador(QStringLiteral("D_"), QStringLiteral("A_"));
}

void TDocInventariosForm::CampoAlterado(const QString& campo) {
    // The warehouse ends here in both cases and does not reach CampoDoCabecalho. It is passed on
    // only for a change made while editing: during a load, a save or other work of the document it
    // is ignored, and a new or a read count sets the same two values itself.
    if (campo == QLatin1String("ARMAZEM_ID")) {
        // The header's warehouse is the one new lines take.
        if (!Documento || Documento->IsWorking() || Documento->IsDocLoading() || _SkipDocActive ||
            _SaveDocActive || !LinhasEditaveis())
            return;
        const QVariant a = Tabelas->Master->value(QStringLiteral("ARMAZEM_ID"));
        Inventario()->UltimoArmazem = a;
        cbArmazemLinhas->setValue(a);
        return;
    }
    CampoDoCabecalho(campo);
}

void TDocInventariosForm::MostrarNomes() {
    ActualizarTituloMoeda();
}

// ---------------------------------------------------------------- opening

bool TDocInventariosForm::InitiateDlg(const QString& ATipoDoc, const QString& ASerieDoc) {
    setWindowTitle(FormTitle);
    TMyDM& dm = DataModule();
    // Done until the files are open; a window called up again goes straight to the user and the
    // type. Each failure closes the window and returns false, so a caller must not go on with it.
    if (!FilesOpened) {
        // Tables made by an earlier call whose OpenFiles failed are used again, not made twice.
        if (!Tabelas) {
            try {
                Tabelas = MakeDocTables(dm, TipoDocumento, teCliente, this);
            } catch (const std::exception& e) {
                ReportActionError(e);
                close();
                return false;
            }
        }
        if (!OpenFiles()) {
            close();
            return false;
        }
        // These steps hook onto the open tables, so they come after OpenFiles. They belong inside
        // this block: LigarCabecalho adds a handler each time it runs, and a second run would
        // handle each field change twice.
        LigarLinhasInventario();
        LigarNotasAnexos();
        LigarCabecalho();
        PreencherFormularios(TipoRelatorioSaida());
    }
    // A user who may issue no inventory type gets no window.
    if (!Tabelas->TiposDoc->active() || Tabelas->TiposDoc->isEmpty()) {
        AvisarSemTiposDoc(QString::fromUtf8("inventário"), QString::fromUtf8("inventário"));
        close();
        return false;
    }
    TrocarUtilizador();
    EscolherTipoInicial(ATipoDoc, ASerieDoc);
    return true;
}

void TDocInventariosForm::AntesDoNovoDocumento() {
    EsquecerEntradaRapida();
}

void TDocInventariosForm::PrepararNovoDocumento() {
    // The engine put the current warehouse, else the type's, on the header.
    const QVariant armazem = Tabelas->Master->value(QStringLiteral("ARMAZEM_ID"));
    // The engine's value and the box are set together, so that the box shows the warehouse the
    // next line really takes.
    Inventario()->UltimoArmazem = armazem;
    cbArmazemLinhas->setValue(armazem);
}

void TDocInventariosForm::MostrarNovoDocumento() {
    MasterBinder->refresh();
    ActualizarTituloMoeda();
}

void TDocInventariosForm::LerDocumento() {
    // Repaint is held while the lines load, so the grid does not redraw row by row. If LoadLinhas
    // throws, the line that turns it on again is not reached, and LeituraFalhou does it.
    LinhasGridView->setUpdatesEnabled(false);
    // An open count shows the stock of now; a closed one what it stored.
    EsquecerEntradaRapida();
    Documento->LoadLinhas();
    const QVariant armazem = Tabelas->Master->value(QStringLiteral("ARMAZEM_ID"));
    Inventario()->UltimoArmazem = armazem;
    cbArmazemLinhas->setValue(armazem);
    LinhasGridView->setUpdatesEnabled(true);
    // The lines are already shown at this point, so a failure in their details is only reported
    // and the count stays open. The three loads share one try: if LoadGrelhas throws, serial
    // numbers and batches are not loaded either.
    try {
        Documento->LoadGrelhas();
        Documento->LoadNumSeries();
        Documento->LoadLotes();
    } catch (const std::exception&) {
        kv::ReportError(QStringLiteral("Ocorreu um erro ao carregar detalhes do documento!"));
    }
}

void TDocInventariosForm::LeituraFalhou(int AEstado) {
    // Undoes the hold LerDocumento may have left on the grid, before the base class handles the
    // failure.
    LinhasGridView->setUpdatesEnabled(true);
    TDocBaseForm::LeituraFalhou(AEstado);
}

void TDocInventariosForm::EnableDoc(int AEstado) {
    ActualizarCabecalho();
    const bool editavel = DocEditavel(AEstado);
    // Only states from -1 to 2 are known here; with another value the buttons below keep the state
    // they had.
    if (AEstado < -1 || AEstado > 2) return;
    // -1 is a count not stored yet, which has nothing to preview or to attach notes to.
    const bool guardado = AEstado != -1;
    SaveButton->setEnabled(editavel);
    CloseButton->setEnabled(editavel);
    CopyButton->setEnabled(editavel);
    PreviewButton->setEnabled(guardado);
    for (QAction* a : {ImportLinhasButton, ImportLinhasExcelButton}) a->setEnabled(editavel);
    // Nothing comes into a closed or voided count.
    if (btnCarregarArtigos) btnCarregarArtigos->setEnabled(editavel);
    if (EliminarTodasLinhasButton) EliminarTodasLinhasButton->setEnabled(editavel);
    deData->setEnabled(editavel);
    LinhasGridView->setReadOnly(!editavel);
    // Goes by the state alone and not by editavel: only state 1 offers the posting to stock.
    btnSaveToStocks->setEnabled(AEstado == 1);
    // Who may not choose the warehouse keeps the one the count got.
    cbArmazemLinhas->setEnabled(editavel && _Doc_PSA);
    ArmazemCabecalho->setEnabled(editavel && _Doc_PSA);
    // This lock adds to the grid's own: in an editable count, a user without _Doc_PSMA can still
    // change the other columns but not the warehouse.
    LinhasGridView->setColumnReadOnly(QStringLiteral("Armazem"), !_Doc_PSMA);
    ActivarAnexosNotas(guardado);
}

// ---------------------------------------------------------------- saving

bool TDocInventariosForm::SaveDoc(bool Fechar) {
    // Each step may stop the save by returning false, and nothing is stored before the last one.
    // The lines are settled first because the checks that follow read them.
    if (!AcertarLinhasAntesDeGravar(_Doc_ROS)) return false;
    // An empty list means no failures, so a false from Guard has to end the save; otherwise checks
    // that broke off halfway would pass for a good result.
    QStringList falhas;
    // A count may total zero.
    if (!DataModule().Guard([&] { falhas = ValidarMovimentoStock(*Documento, Fechar, true); })) return false;
    // The order matters: the user is asked to confirm only once the failures have let the save go
    // on.
    if (!SemIrregularidades(falhas, Fechar) || !ConfirmarNovoDocumento()) return false;
    // The closed count keeps only the lines that hold something.
    return GravarComLancamentos(Fechar, m_lancamentos, [this] { Inventario()->EliminarLinhasZero(); });
}

bool TDocInventariosForm::Gravar(bool AFechar) {
    return SaveDoc(AFechar);
}

bool TDocInventariosForm::GravarParaSaida(bool AFechar, bool) {
    // Takes the focus from the box being typed in, so that one which hands over its value on
    // losing focus does so before SaveDoc reads the document.
    pcMain->setFocus();
    return SaveDoc(AFechar);
}

void TDocInventariosForm::LancarDocumentoEmStocks() {
    // Uses the same m_lancamentos that SaveDoc hands to its save, so both work on one record of
    // the postings.
    LancarStocksDoFechado(m_lancamentos);
}

// ---------------------------------------------------------------- closing

TDocInventariosForm* GetDocInventariosForm() {
    // Gives null when the registry has no window under the key or one of another class, so the
    // result must be tested before use.
    return qobject_cast<TDocInventariosForm*>(
        EnsureRegisteredWindow(QString::fromLatin1(inventarios_int::kChave)));
}

void RegisterDocInventariosEditor() {
    // The view and the editor are both registered under tdInventarios, the type the constructor
    // puts in TipoDocumento; the three have to stay the same.
    RegistarVistaLinhas(tdInventarios, inventarios_int::VistaLinhasInventario());
    RegisterDocEditorWindow<TDocInventariosForm>(QString::fromLatin1(inventarios_int::kChave), tdInventarios,
                                                 TDocEditorRegistry::EitherSide);
}
