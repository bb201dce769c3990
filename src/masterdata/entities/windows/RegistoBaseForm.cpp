/*
 * Runs an editable grid in which each row holds a note or an attachment together with the record
 * it belongs to. The user picks a kind in TABELA_ID, then the button of TABELA_PK opens the picker
 * of that kind and hands the key and name to the row helper, which also writes the whole batch on
 * saving. The row helper and the button binding both work on the base form's table, so they are
 * built after it and released before it. The bold label over the grid follows the current row
 * through the table's events.
 */
#include "masterdata/entities/windows/RegistoBaseForm.h"

#include "core/common/engine/Anexos.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Contactos.h"
#include "masterdata/pickers/windows/TableSearch_Equipamentos.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "masterdata/pickers/windows/TableSearch_Pessoal.h"
#include "masterdata/pickers/windows/TableSearch_Vendedores.h"
#include "platform/data/LookupLists.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBGrid.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kDestinosList = QStringLiteral("RegistoDestinos");

// The replacement picker is one value for the whole process, shared by the notes and the
// attachments forms. It starts empty, and empty means that EntityPicker is used.
TRegistoBaseForm::Picker& currentPicker() {
    static TRegistoBaseForm::Picker picker;
    return picker;
}

// A picker run with its record-window button: the chosen row's PK, or the key it
// answers, and its name.
template <class Form> bool pickKey(Form& f, QString& key, QString& nome, bool byPk) {
    // id and recNo are filled by Execute; recNo is not used further. With byPk true the key is the
    // form's SelectedPK, otherwise the id as text: kind 0 takes SelectedPK, kind 4 takes id. A
    // confirmed row with an empty key counts as nothing chosen.
    QVariant id;
    qint64 recNo = -1;
    if (!f.Execute(id, recNo, true)) return false;
    key = byPk ? f.SelectedPK : id.toString();
    nome = f.SelectedNome;
    return !key.isEmpty();
}

// Builds the kind list from RegistoDestinos() and stores it under the name that the TABELA_ID
// column gives as its lookup. Each new form sets it again under the same name.
void registerDestinosList() {
    kv::LookupList list;
    for (const TRegistoDestino& d : RegistoDestinos()) list.add(d.tabelaId, d.text());
    kv::LookupRegistry::instance().set(kDestinosList, list);
}

} // namespace

TRegistoBaseForm::TRegistoBaseForm(TMyDM& dm, QWidget* parent, TRegistoTipo tipo)
    : TContentFormBaseSimpleGridForm(dm, parent) {
    resize(1100, 560);
    // Comes before ApplyView, so that the list is already registered when the grid receives a
    // column that refers to it by name.
    registerDestinosList();
    m_linhas = std::make_unique<TRegistoLinhas>(*kmtPrincipal, tipo);
    m_binding = std::make_unique<kv::AnexosNotasBinding>(dm.Anexos(), *kmtPrincipal);

    lblNomeRegisto = new QLabel;
    lblNomeRegisto->setObjectName(QStringLiteral("lblNomeRegisto"));
    lblNomeRegisto->setMinimumHeight(22);
    lblNomeRegisto->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px 4px;"));
    BodyLayout()->insertWidget(0, lblNomeRegisto);

    // The label has three triggers: a scroll of the table, a change of NOME_REGISTO within the
    // same row, and a change of the current row. Without the second, choosing a new target would
    // leave the old name standing until the user moved to another row.
    kmtPrincipal->afterScroll.add([this](kv::DataSet&) { ShowNomeRegisto(); });
    kmtPrincipal->onFieldChange.add([this](kv::Field& f) {
        if (f.name().compare(QLatin1String("NOME_REGISTO"), Qt::CaseInsensitive) == 0) ShowNomeRegisto();
    });
    connect(kmtPrincipal, &kv::DataSet::currentRowChanged, this, [this] { ShowNomeRegisto(); });

    ApplyView();
    ConnectViewButtons(*DataGrid, *m_binding);
    // The signal carries the field of the pressed button, so other columns are filtered out here.
    // The button's index is ignored, because TABELA_PK has a single button.
    connect(DataGrid, &kv::ui::TDBGrid::columnButtonClicked, this, [this](const QString& field, int) {
        if (field == QLatin1String("TABELA_PK")) DataGridDBBTV1TABELA_PKPropertiesButtonClick();
    });
}

TRegistoBaseForm::~TRegistoBaseForm() {
    // The binding lets go of the table's events before the table goes.
    m_binding.reset();
    // m_linhas was also built on *kmtPrincipal, which belongs to the base form and must outlive
    // it.
    m_linhas.reset();
}

TRegistoBaseForm::Picker TRegistoBaseForm::SetPicker(Picker picker) {
    // Stores the new picker and hands back the old one in one step, so a caller can keep the
    // answer and pass it to SetPicker later to restore what was there.
    return std::exchange(currentPicker(), std::move(picker));
}

bool TRegistoBaseForm::EntityPicker(TMyDM& dm, int tabelaId, QString& key, QString& nome) {
    // The case numbers are the values held in TABELA_ID, so a new kind needs a case here as well
    // as an entry in RegistoDestinos(). Whether a kind is keyed by SelectedPK or by the picker's
    // id is decided by the last argument of pickKey.
    switch (tabelaId) {
    case 0:
        return pickKey(EnsureCliSearchForm(dm), key, nome, true);
    case 1:
        return pickKey(EnsureForSearchForm(dm), key, nome, true);
    case 2: {
        // Any article: no code to start from, no warehouse.
        TArtigosSearchForm& f = EnsureArtigosSearchForm(dm);
        QVariant id;
        qint64 recNo = -1;
        if (!f.Execute(QString(), id, recNo, true, QVariant())) return false;
        // Articles are keyed by their code, not by a PK, and this picker takes other arguments, so
        // pickKey can't serve it.
        key = f.SelectedCodigo;
        nome = f.SelectedNome;
        return !key.isEmpty();
    }
    case 3:
        return pickKey(EnsureVendedoresSearchForm(dm), key, nome, true);
    case 4:
        return pickKey(EnsureObrasSearchForm(dm), key, nome, false);
    case 5:
        return pickKey(EnsurePessoalSearchForm(dm), key, nome, false);
    case 6:
        return pickKey(EnsureEquipamentosSearchForm(dm), key, nome, false);
    case 7:
        // The contacts' picker answers the PK in place of the ID.
        return pickKey(EnsureContactosSearchForm(dm), key, nome, false);
    // An unknown kind answers false and leaves key and nome as the caller passed them.
    default:
        return false;
    }
}

kv::ui::TGridView TRegistoBaseForm::View() const {
    // Both registers share one layout. The kind decides the caption of the middle band, the lookup
    // of TIPO_ID and the content column: OBS for notes, FICHEIRO with an extra "Ver" button for
    // attachments.
    const bool notas = m_linhas->tipo() == TRegistoTipo::Anotacoes;
    const QString destino = QStringLiteral("DESTINO");
    const QString entrada = notas ? QStringLiteral("ANOTAÇÃO") : QStringLiteral("ANEXO");
    const QString diversos = QStringLiteral("DIVERSOS");
    const QString ellipsis = QStringLiteral("…");
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    // TABELA_PK is read-only, so its key is set through the button and not typed, which keeps key
    // and name together. ID stays hidden but present, as it is the view's key field.
    v.columns = {
        {.field = QStringLiteral("TABELA_ID"),
         .caption = QStringLiteral("TABELA"),
         .band = destino,
         .lookup = kDestinosList,
         .width = 110},
        {.field = QStringLiteral("TABELA_PK"),
         .caption = QStringLiteral("REGISTO"),
         .band = destino,
         .readOnly = true,
         .buttons = {ellipsis},
         .width = 130},
        {.field = QStringLiteral("DATA"), .caption = QStringLiteral("DATA"), .band = entrada, .width = 85},
        {.field = QStringLiteral("HORA"), .caption = QStringLiteral("HORA"), .band = entrada, .width = 70},
        {.field = QStringLiteral("TIPO_ID"),
         .caption = QStringLiteral("TIPO"),
         .band = entrada,
         .lookup =
             notas ? QStringLiteral("EditRepository_Anotacoes") : QStringLiteral("EditRepository_Anexos"),
         .width = 120},
        {.field = QStringLiteral("DESCRICAO"),
         .caption = QStringLiteral("DESCRIÇÃO"),
         .band = entrada,
         .width = 200},
        notas ? kv::ui::TGridViewColumn{.field = QStringLiteral("OBS"),
                                        .caption = QStringLiteral("OBSERVAÇÕES"),
                                        .band = entrada,
                                        .readOnly = true,
                                        .buttons = {ellipsis, QStringLiteral("X")},
                                        .width = 220}
              : kv::ui::TGridViewColumn{.field = QStringLiteral("FICHEIRO"),
                                        .caption = QStringLiteral("FICHEIRO"),
                                        .band = entrada,
                                        .readOnly = true,
                                        .buttons = {ellipsis, QStringLiteral("X"), QStringLiteral("Ver")},
                                        .width = 260},
        {.field = QStringLiteral("CRIADO_POR"),
         .caption = QStringLiteral("CRIADO POR"),
         .band = diversos,
         .readOnly = true,
         .width = 100},
        {.field = QStringLiteral("CRIADO_EM"),
         .caption = QStringLiteral("CRIADO EM"),
         .band = diversos,
         .readOnly = true,
         .width = 140},
        {.field = QStringLiteral("ID"), .band = diversos, .visible = false, .readOnly = true},
    };
    return v;
}

void TRegistoBaseForm::AfterOpen() {
    // The company's attachment settings and the user as they are now.
    DataModule().Anexos();
    ApplyView();
    ShowNomeRegisto();
}

void TRegistoBaseForm::ApplyView() {
    kv::ui::AssignView(*DataGrid, View(), kmtPrincipal);
}

void TRegistoBaseForm::ShowNomeRegisto() {
    // A row being edited or inserted counts even if the table reports itself empty, as it may
    // while its first row has not been posted. With no row the label is cleared.
    const bool row = kmtPrincipal->active() && (kmtPrincipal->isEditing() || !kmtPrincipal->isEmpty());
    lblNomeRegisto->setText(row ? kmtPrincipal->value(QStringLiteral("NOME_REGISTO")).toString() : QString());
}

void TRegistoBaseForm::DataGridDBBTV1TABELA_PKPropertiesButtonClick() {
    if (!kmtPrincipal->active()) return;
    // A row already in edit or insert is used as it stands. A browsed row is put into edit first,
    // and an empty table has no row to receive a target.
    if (!kmtPrincipal->isEditing()) {
        if (kmtPrincipal->isEmpty()) return;
        kmtPrincipal->edit();
    }
    const QVariant kind = kmtPrincipal->value(QStringLiteral("TABELA_ID"));
    // The null test must come before toInt(): a null kind would turn into 0, which is a real kind,
    // and the picker of case 0 would open for a row without a kind.
    if (kind.isNull() || !FindRegistoDestino(kind.toInt())) return;
    QString key, nome;
    const Picker& pick = currentPicker();
    const bool chosen = pick ? pick(DataModule(), kind.toInt(), key, nome)
                             : EntityPicker(DataModule(), kind.toInt(), key, nome);
    // pickKey already refuses empty keys, but a picker set through SetPicker may answer true with
    // one, so the key is tested again before it reaches the row.
    if (!chosen || key.isEmpty()) return;
    m_linhas->SetDestino(key, nome);
}

bool TRegistoBaseForm::SaveData() {
    return m_linhas->Gravar(DataModule());
}
