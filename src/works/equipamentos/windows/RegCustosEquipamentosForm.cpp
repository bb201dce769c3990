/*
 * Enters costs for any equipment as a batch of lines, each with its own list of files, which are
 * written together when the batch is saved. The engine holds the lines and their files; the common
 * batch form supplies the grid and the save and cancel actions. The attachments' table is not
 * bound to data: MostrarAnexos refills it from the engine whenever the current line, its state or
 * its files change. Execute checks the rights, opens the batch and shows the window, and Fechado
 * saves the font and closes the data.
 */
#include "works/equipamentos/windows/RegCustosEquipamentosForm.h"

#include "core/common/engine/Anexos.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "platform/data/MemTable.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridFit.h"
#include "platform/ui/GridView.h"
#include "works/common/engine/ListasObras.h"
#include "works/common/engine/LoteLinhas.h"
#include "works/common/windows/BarraVistas.h"
#include "works/common/windows/VistasGrelha.h"
#include "works/equipamentos/engine/CustosEquipamentos.h"
#include "works/equipamentos/windows/CustosComum.h"

#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace reg_custos_equip_int {

QString UC(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace reg_custos_equip_int

// Creates the engine before delegating, because the base class needs the engine's batch while it
// is itself being constructed.
TRegCustosEquipamentosForm::TRegCustosEquipamentosForm(TMyDM& dm, QWidget* parent)
    : TRegCustosEquipamentosForm(dm, new kv::TRegCustosEquipamentos(dm), parent) {}

TRegCustosEquipamentosForm::TRegCustosEquipamentosForm(TMyDM& dm, kv::TRegCustosEquipamentos* dados,
                                                       QWidget* parent)
    : TLoteLinhasForm(dm, dados->Lote(),
                      TTextos{QStringLiteral("Guardar Dados"), QStringLiteral("Cancelar Dados"),
                              QStringLiteral("Sair"), Qt::AltModifier},
                      parent),
      m_dados(dados) {
    // The engine was created without a parent, as the form did not exist yet. From here the form
    // owns it and deletes it with its other children.
    m_dados->setParent(this);
    setObjectName(QStringLiteral("TRegCustosEquipamentosForm"));
    setWindowTitle(reg_custos_equip_int::UC("Registo de Custos de Equipamentos"));
    HelpContext = kv::TRegCustosEquipamentos::kMenu;
    kv::ui::AssignView(*Grid, VistaCustosEquipamentos(true), &m_dados->Linhas());
    // The rubric chosen from the equipment rubrics' tree, dropped down in the cell.
    Grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("EQUIPAMENTOS_RUBRICAS"),
                              &kv::RubricaPaiObras);
    connect(Grid, &kv::ui::TDBGrid::columnButtonClicked, this, &TRegCustosEquipamentosForm::BotaoColuna);

    // The current line's files, kept with it until the batch is written.
    auto* caixa = new QGroupBox(QStringLiteral("Anexos"));
    caixa->setObjectName(QStringLiteral("gbAnexos"));
    auto* la = new QHBoxLayout(caixa);
    // A plain table with no editing: its row numbers are the positions in the engine's list, which
    // RemoverAnexo relies on. Sorting it would break that match.
    Anexos = new QTableWidget(0, 3);
    Anexos->setObjectName(QStringLiteral("cxGridAnexos"));
    Anexos->setHorizontalHeaderLabels({reg_custos_equip_int::UC("Descrição"), QStringLiteral("Ficheiro"),
                                       QStringLiteral("Tamanho")});
    Anexos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Anexos->setSelectionBehavior(QAbstractItemView::SelectRows);
    Anexos->setSelectionMode(QAbstractItemView::SingleSelection);
    Anexos->horizontalHeader()->setStretchLastSection(true);
    Anexos->setColumnWidth(0, 300);
    Anexos->setColumnWidth(1, 400);
    Anexos->setMaximumHeight(140);
    la->addWidget(Anexos, 1);
    auto* botoes = new QVBoxLayout;
    btnJuntarAnexo = new QPushButton(QStringLiteral("Juntar Anexo"));
    btnJuntarAnexo->setObjectName(QStringLiteral("btnJuntarAnexo"));
    btnRemoverAnexo = new QPushButton(QStringLiteral("Remover Anexo"));
    btnRemoverAnexo->setObjectName(QStringLiteral("btnRemoverAnexo"));
    botoes->addWidget(btnJuntarAnexo);
    botoes->addWidget(btnRemoverAnexo);
    botoes->addStretch(1);
    la->addLayout(botoes);
    // Places the box right below the grid among the widgets the base has already laid out. The
    // grid must be a direct item of this layout: otherwise indexOf gives -1 and the box lands at
    // position 0, on top.
    BodyLayout()->insertWidget(BodyLayout()->indexOf(Grid) + 1, caixa);
    // Called without a path, which makes JuntarFicheiro ask for the file.
    connect(btnJuntarAnexo, &QPushButton::clicked, this, [this] { JuntarFicheiro(); });
    connect(btnRemoverAnexo, &QPushButton::clicked, this, [this] { RemoverAnexo(); });
    // Three signals cover the ways the list can go stale: moving to another line, a change in the
    // line's state, and the whole batch being reset.
    connect(&m_dados->Linhas(), &kv::DataSet::currentRowChanged, this, &TRegCustosEquipamentosForm::MostrarAnexos);
    connect(&m_dados->Linhas(), &kv::DataSet::stateChanged, this, &TRegCustosEquipamentosForm::MostrarAnexos);
    connect(&m_dados->Linhas(), &kv::DataSet::dataSetReset, this, &TRegCustosEquipamentosForm::MostrarAnexos);
    // The costs window's views, font, preview and export, of the lines typed.
    TBarraVistas::TConfig vistas;
    vistas.grelha = Grid;
    vistas.identidade = IdentidadeVistaGrelha("RegistoCustosEquipamentos");
    vistas.ficheiroFonte = QStringLiteral("_RegCustosEquipamentos.ini");
    vistas.menu = kv::TRegCustosEquipamentos::kMenu;
    vistas.larguraAuto = QStringLiteral("Ajustar Largura");
    vistas.alturaAuto = QStringLiteral("Ajustar Altura");
    vistas.gerirVistas = QStringLiteral("Gerir Vistas");
    Barra = new TBarraVistas(*this, vistas);
    resize(1300, 640);
}

TRegCustosEquipamentosForm::~TRegCustosEquipamentosForm() {
    // The engine is a child, so it is deleted by the QObject base after this class's part is gone.
    // Without the disconnect, a signal from its lines at that point would call MostrarAnexos on a
    // form already half destroyed.
    disconnect(&m_dados->Linhas(), nullptr, this, nullptr);
}

// Returns false only when the user has no right to the menu. The attachments and column widths are
// brought up to date before the window is shown.
bool TRegCustosEquipamentosForm::Execute() {
    if (!UserAcessos().Acede(kv::TRegCustosEquipamentos::kMenu)) return false;
    m_dados->OpenFiles();
    DataModule().Guard([&] { kv::ListaRubricasEquipamentos(DataModule()); });
    // The same font file as the costs of one equipment.
    Barra->CarregarFonte();
    Barra->CarregarVistas();
    MostrarAnexos();
    kv::ui::AutoFitColumns(*Grid);
    Mostrar();
    return true;
}

void TRegCustosEquipamentosForm::showEvent(QShowEvent* e) {
    TLoteLinhasForm::showEvent(e);
    kv::ui::AutoFitColumns(*Grid);
}

void TRegCustosEquipamentosForm::changeEvent(QEvent* e) {
    TLoteLinhasForm::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) kv::ui::AutoFitColumns(*Grid);
}

// The attachments are redrawn whether or not the save succeeded, since the current line and its
// files may have changed; the caller still gets the engine's own result.
bool TRegCustosEquipamentosForm::Guardar() {
    const bool ok = m_dados->Guardar();
    MostrarAnexos();
    return ok;
}

void TRegCustosEquipamentosForm::Fechado() {
    Barra->GuardarFonte();
    m_dados->CloseFiles();
}

// Rebuilds the table from the current line's files. It runs on every signal from the lines, so it
// must not change the data set itself, or it would call itself again.
void TRegCustosEquipamentosForm::MostrarAnexos() {
    const QVector<kv::TRegCustosEquipamentos::TAnexo> anexos = m_dados->AnexosDaLinha();
    // Shrinking drops the surplus rows: going from a line with three files to one with a single
    // file removes rows 1 and 2, and row 0 is overwritten below.
    Anexos->setRowCount(int(anexos.size()));
    for (int i = 0; i < anexos.size(); ++i) {
        // The table takes ownership of each item and deletes the one it replaces, so refilling
        // does not leak.
        Anexos->setItem(i, 0, new QTableWidgetItem(anexos[i].descricao));
        Anexos->setItem(i, 1, new QTableWidgetItem(anexos[i].ficheiro));
        // The size comes from the bytes held in memory, not from the disk, and is written the
        // Portuguese way: 1536 bytes give 1,50 in units of 1024.
        Anexos->setItem(i, 2, new QTableWidgetItem(QLocale(QLocale::Portuguese, QLocale::Portugal).formattedDataSize(anexos[i].dados.size())));
    }
    btnRemoverAnexo->setEnabled(!anexos.isEmpty());
}

// Adds a file to the current line and tells whether it was added. A caller that passes a path
// skips the dialog; cancelling the dialog gives false and changes nothing.
bool TRegCustosEquipamentosForm::JuntarFicheiro(const QString& caminho) {
    // Commits the cell first, so the line is up to date when the file is attached to it.
    Grid->commitEditor();
    QString f = caminho;
    if (f.isEmpty()) {
        f = QFileDialog::getOpenFileName(this, QStringLiteral("Juntar Anexo"),
                                         DataModule().Anexos().config().pasta, kv::AnexosService::kFileFilter);
        if (f.isEmpty()) return false;
    }
    // Starts false so that a call that throws inside Guard, and never assigns it, counts as not
    // added.
    bool ok = false;
    DataModule().Guard([&] { ok = m_dados->JuntarFicheiro(f); });
    MostrarAnexos();
    return ok;
}

bool TRegCustosEquipamentosForm::RemoverAnexo() {
    // With no row selected currentRow is -1 and the first file, index 0, is taken.
    const int i = Anexos->currentRow() < 0 ? 0 : Anexos->currentRow();
    // The row count is tested first, so an empty list ends here without asking the user anything.
    if (Anexos->rowCount() == 0 || !kv::AskConfirm(QStringLiteral("Quer mesmo eliminar este registo?"))) return false;
    const bool ok = m_dados->RemoverAnexo(i);
    MostrarAnexos();
    return ok;
}

// Files waiting with a line count as unsaved work too, so the engine is asked as well as the base
// form.
bool TRegCustosEquipamentosForm::HasUnsavedChanges() {
    return m_dados->TemPorGuardar() || TLoteLinhasForm::HasUnsavedChanges();
}

// Runs the button pressed in a cell of the batch, chosen by field name and, for the tax, by
// position. As in the costs window, the editor is committed first so that the values read below
// are the ones typed.
void TRegCustosEquipamentosForm::BotaoColuna(const QString& field, int button) {
    kv::DataSet& m = m_dados->Linhas();
    if (!m.active()) return;
    Grid->commitEditor();
    try {
        // The number typed in the column is the button's argument.
        if (field == QLatin1String("DESCONTO") || field == QLatin1String("IMPOSTO_TAXA")) {
            const double x = m.value(field).toDouble();
            // With 10 typed in DESCONTO the engine gets Botao(DescontoPercent, 10). In
            // IMPOSTO_TAXA, button 0 means tax on the base and the other one tax included.
            m_dados->Botao(field == QLatin1String("DESCONTO") ? kv::TBotaoValor::DescontoPercent
                           : button == 0                       ? kv::TBotaoValor::ImpostoSobreBase
                                                               : kv::TBotaoValor::ImpostoIncluido,
                           x);
            return;
        }
        if (field == QLatin1String("OBS")) {
            if (m.isEditing())
                if (TMemoEditForm* f = EnsureMemoEditForm())
                    f->Execute(&m.fieldByName(field), reg_custos_equip_int::UC("Observação"));
            return;
        }
        // The pickers below need a line to write to: a stored one, or the first one still being
        // typed.
        if (m.isEmpty() && !m.isEditing()) return;
        QVariant id;
        qint64 linha = -1;
        if (field == QLatin1String("FORNECEDOR_PK")) {
            if (EnsureForSearchForm(DataModule()).Execute(id, linha, true) && !id.isNull())
                m_dados->EscolherFornecedor(id);
            return;
        }
        // The tests run from left to right, so the equipment search opens only for its own field;
        // any other field, a cancelled search or a null id ends here with the line unchanged.
        if (field != QLatin1String("EQUIPAMENTO_ID") ||
            !EnsureEquipamentosSearchForm(DataModule()).Execute(id, linha, true) || id.isNull())
            return;
        // The line must be in edit before the id is set, and it stays in edit afterwards for the
        // user to finish.
        if (!m.isEditing()) m.edit();
        m.setValue(field, id);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        ReportActionError(e);
    }
}

void RegisterRegCustosEquipamentos() {
    // A tab, as the costs of one equipment.
    RegisterWindow<TRegCustosEquipamentosForm>(QStringLiteral("AddRegistoCustosEquipamentosForm"),
                                               TWindowLifetime::PerCompany, true);
}
