/*
 * Builds what the movements register and the batch entry have in common: the grid with its columns
 * and buttons, the action bars, the work behind the column buttons, and the openers of the windows
 * for each kind of value. VistaMovimentos describes the columns as data, and MontarMovimentos
 * binds them to a grid placed above the lines and attachments. A click on a column button comes
 * back through the window to BotaoMovimento, which changes the current row and leaves its saving
 * to the caller. The flag lote selects the batch's variant, with the works columns and without the
 * filter row.
 */
#include "works/movimentos/windows/MovimentosComum.h"

#include "core/forms/windows/ContentForm.h"
#include "core/forms/windows/MemoEditForm.h"
#include "core/forms/windows/WindowRegistry.h"
#include "masterdata/pickers/windows/TableSearch_Clientes.h"
#include "masterdata/pickers/windows/TableSearch_Fornecedores.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/DataSet.h"
#include "platform/data/Messages.h"
#include "platform/db/DbError.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetActions.h"
#include "platform/ui/GridView.h"
#include "platform/ui/RibbonBar.h"
#include "works/movimentos/engine/MovimentosObras.h"
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"

#include <QAction>
#include <QSplitter>
#include <QVBoxLayout>

using kv::ui::TDataSetActions;

namespace movimentos_comum_int {

// The captions hold accented letters written in UTF-8, where "â" takes two bytes; read as Latin-1,
// each would turn into two wrong characters. Field names are plain ASCII and do not need this.
QString E(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace movimentos_comum_int

using movimentos_comum_int::E;

kv::ui::TGridView VistaMovimentos(TRegMovTipoDlg tipo, bool lote) {
    const kv::TTipoRegisto& t = kv::TipoRegisto(tipo);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    v.previewColumn = QStringLiteral("OBS");
    v.filterRow = !lote;
    // Covers the plain columns: visible, typed and without a sum unless told otherwise. Columns
    // with a lookup list are added directly, since this helper has no parameter for it.
    const auto col = [&v](const char* field, const char* caption, int width, bool visible = true,
                          bool readOnly = false, kv::ui::GridSummary summary = kv::ui::GridSummary::None) {
        v.add({.field = QString::fromLatin1(field),
               .caption = E(caption),
               .visible = visible,
               .readOnly = readOnly,
               .width = width,
               .summary = summary});
    };
    if (lote) {
        // The batch names the works of each movement.
        col("OBRA_ID", "Obra (ID)", 80);
        col("OBRA_NOME", "Obra (Nome)", 200, true, true);
    }
    col("DATA", "Data", 90);
    // The list of document types is separate for each kind, its name ending in the kind's number:
    // a kind with value 2 looks in OBRAS_TIPOSDOC_2. Renumbering the kinds would change the lists
    // they look in.
    v.add({.field = QStringLiteral("TIPO_DOC"),
           .caption = E("Tipo Doc."),
           .lookup = QStringLiteral("OBRAS_TIPOSDOC_%1").arg(static_cast<int>(tipo)),
           .width = 130});
    col("DOCUMENTO", "Documento", 90);
    col("DESCRICAO", "Descrição", 200);
    col("ENTIDADE_ID", "Entidade (ID)", 90);
    col("NOME_ENTIDADE", "Entidade (Nome)", 150, true, true);
    col("RUBRICA_ID", "Rúbrica (ID)", 90);
    col("NOME_RUBRICA", "Rúbrica (Nome)", 150, true, true);
    // The column is part of the view in every kind, but starts hidden where the kind has no use
    // for it.
    v.add({.field = QStringLiteral("TIPOVALOR"),
           .caption = E("Tipo Valor"),
           .visible = t.colunaTipoValor,
           .lookup = kv::ListaTiposValor(tipo),
           .width = 80});
    col("VALOR", "Valor", 90, true, false, kv::ui::GridSummary::Sum);
    col("DESCONTO", "Desconto", 80, true, false, kv::ui::GridSummary::Sum);
    // The rate has no sum, unlike the amounts around it: rates of 23 and 6 would add up to a
    // meaningless 29.
    col("IMPOSTO_TAXA", "Imposto %", 80);
    col("IMPOSTO_VALOR", "Imposto $", 80, true, false, kv::ui::GridSummary::Sum);
    col("TOTAL", "Total", 90, true, true, kv::ui::GridSummary::Sum);
    v.add({.field = QStringLiteral("MOEDA_ID"),
           .caption = E("Moeda"),
           .visible = false,
           .lookup = QStringLiteral("ENT_MOEDAS"),
           .width = 80});
    col("CAMBIO", "Câmbio", 70, false, true);
    // The periods follow the date: the batch does not show them.
    col("ANO", "Ano", 50, false, true);
    col("MES", "Mês", 40, false, true);
    col("SEMANA", "Semana", 50, false, true);
    // The notes are already shown as the preview text of each row (previewColumn), so their column
    // starts hidden.
    col("OBS", "Observação", 200, false);
    return v;
}

// The returned grid belongs to the window: the splitter becomes the parent of the grid and of
// detalhes, and the body's layout gives the splitter to the window. The caller keeps the pointer
// but must not delete it.
kv::ui::TDBGrid* MontarMovimentos(TContentForm& form, TRegMovTipoDlg tipo, bool lote, kv::DataSet& movimentos,
                                  TDetalhesMovimentoTabs* detalhes) {
    auto* grid = new kv::ui::TDBGrid;
    grid->setObjectName(QStringLiteral("cxGridMovs"));
    grid->setFilterRowVisible(!lote);
    grid->setRowEditing(true);
    grid->setAppendAllowed(true);
    // The order is the register's: no sorting by the user.
    grid->setSortingAllowed(false);
    // Brings in the columns, so it comes before the tree and the buttons, which refer to them by
    // field name.
    kv::ui::AssignView(*grid, VistaMovimentos(tipo, lote), &movimentos);
    // The headings' tree: a code's parent is the code less its last three characters.
    grid->setColumnTreeLookup(QStringLiteral("RUBRICA_ID"), QStringLiteral("OBRAS_RUBRICAS"),
                              &kv::TMovimentosObras::RubricaPai);
    if (lote) grid->setColumnButtons(QStringLiteral("OBRA_ID"), {QStringLiteral("...")}, true);
    grid->setColumnButtons(QStringLiteral("ENTIDADE_ID"), {QStringLiteral("...")}, true);
    grid->setColumnButtons(QStringLiteral("RUBRICA_ID"), {QStringLiteral("X")}, true);
    grid->setColumnButtons(QStringLiteral("DESCONTO"), {QStringLiteral("=%")}, true);
    // The order matters: BotaoMovimento gets the position of the button, 0 for "%+" and 1 for
    // "%-".
    grid->setColumnButtons(QStringLiteral("IMPOSTO_TAXA"), {QStringLiteral("%+"), QStringLiteral("%-")},
                           true);
    grid->setColumnButtons(QStringLiteral("OBS"), {QStringLiteral("...")}, false);

    auto* divisor = new QSplitter(Qt::Vertical);
    divisor->addWidget(grid);
    divisor->addWidget(detalhes);
    // Extra height is shared 3 to 2: of 500 pixels, about 300 go to the movements and 200 to the
    // lines.
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    form.BodyLayout()->addWidget(divisor, 1);
    return grid;
}

// The buttons follow the order of the list. The caller also chooses whose they are: the register
// passes its own save and delete, the batch the ones of accoes.
void BarrasMovimentos(TContentForm& form, TDataSetActions& accoes, const QList<QAction*>& movimentos) {
    kv::ui::TRibbonGroup* bar = form.AddBar(QStringLiteral("Movimentos"));
    for (QAction* a : movimentos) bar->addLargeButton(a);
    bar = form.AddBar(E("Navegação"));
    for (auto k :
         {TDataSetActions::First, TDataSetActions::Prior, TDataSetActions::Next, TDataSetActions::Last})
        bar->addSmallButton(accoes.action(k));
}

// Handles its own errors, so callers need no guard: an Abort ends it silently, a database error
// goes to the data module and other exceptions are reported by their text. The notes come first
// because they can be opened without putting the row into edit.
void BotaoMovimento(TMyDM& dm, kv::TMovimentosObras& regras, kv::DataSet& m, const QString& field,
                    int button) {
    if (!m.active()) return;
    try {
        if (field == QLatin1String("OBS")) {
            // Read-only unless the row is being typed.
            if (!m.isEmpty() || m.isEditing())
                if (TMemoEditForm* f = EnsureMemoEditForm())
                    f->Execute(&m.fieldByName(field), E("Observações"));
            return;
        }
        // A first row still being typed counts as a row, even though the set may still be empty.
        if (m.isEmpty() && !m.isEditing()) return;
        if (field == QLatin1String("OBRA_ID") || field == QLatin1String("ENTIDADE_ID")) {
            QVariant id;
            qint64 linha = -1;
            bool escolheu = false;
            // The works picker is the same for all kinds; for the entity, the kind decides between
            // suppliers and clients.
            if (field == QLatin1String("OBRA_ID"))
                escolheu = EnsureObrasSearchForm(dm).Execute(id, linha, true);
            else if (regras.Registo().fornecedores)
                escolheu = EnsureForSearchForm(dm).Execute(id, linha, true);
            else
                escolheu = EnsureCliSearchForm(dm).Execute(id, linha, true);
            if (!escolheu || id.isNull()) return;
            // Edit starts only after a choice was made, so leaving the picker without one does not
            // touch the row's state.
            if (!m.isEditing()) m.edit();
            m.setValue(field, id);
            return;
        }
        if (!m.isEditing()) m.edit();
        // The "X" clears the heading by writing a null, not an empty text or a zero.
        if (field == QLatin1String("RUBRICA_ID")) {
            m.setValue(field, QVariant());
            return;
        }
        // An empty cell counts as 0. With 10 in DESCONTO, "=%" passes 10 as a percentage; with 23
        // in IMPOSTO_TAXA, both tax buttons pass 23 and differ only in the mode given to
        // RecalcMovimento.
        const double x = m.value(field).toDouble();
        if (field == QLatin1String("DESCONTO"))
            regras.RecalcMovimento(m, kv::TBotaoValor::DescontoPercent, x);
        else if (field == QLatin1String("IMPOSTO_TAXA"))
            regras.RecalcMovimento(
                m, button == 0 ? kv::TBotaoValor::ImpostoSobreBase : kv::TBotaoValor::ImpostoIncluido, x);
    } catch (const kv::Abort&) {
    } catch (const kv::db::DbError& e) {
        dm.RecordFIBError(e);
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}

void RegistarTiposMovimento(const char* prefixo, const char* classe,
                            const std::function<QWidget*(TMyDM&, TRegMovTipoDlg, QWidget*)>& criar,
                            const std::function<void(QWidget*)>& correr) {
    // The names become part of the opener keys: prefix "Gestao" with "Custos" gives
    // "AddGestaoMovsCustosForm". A changed name no longer matches a command that asks for the old
    // key.
    const struct {
        const char* nome;
        TRegMovTipoDlg tipo;
    } tipos[] = {{"Custos", rmtdCustos},
                 {"Receitas", rmtdReceitas},
                 {"OrcamentosFor", rmtdOrcamentosCusto},
                 {"OrcamentosCli", rmtdOrcamentosVenda},
                 {"MedicoesCli", rmtdMedicoesCli},
                 {"MedicoesFor", rmtdMedicoesFor}};
    for (const auto& t : tipos) {
        // Copied out of the table, and captured by value like criar, because the lambda is called
        // when a window is opened, long after this function has returned.
        const TRegMovTipoDlg tipo = t.tipo;
        RegisterWindowOpener(
            QStringLiteral("Add%1Movs%2Form").arg(QLatin1String(prefixo), QLatin1String(t.nome)),
            QString::fromLatin1(classe), TWindowLifetime::PerCompany, true,
            [criar, tipo](TMyDM& dm, QWidget* parent) { return criar(dm, tipo, parent); }, correr);
    }
}
