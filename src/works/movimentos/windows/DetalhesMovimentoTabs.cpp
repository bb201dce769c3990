/*
 * Shows the detail lines and the attachments of a movement as two grids on tabs, over datasets
 * handed in by the caller. The same widget serves the register's own tables and other tables that
 * follow its rules. The constructor builds the columns and buttons; a button on a line then goes
 * through BotaoLinha, which changes the row through the rules object, while the attachment buttons
 * go to the file binding. ActualizarEdicao locks or opens both grids together.
 */
#include "works/movimentos/windows/DetalhesMovimentoTabs.h"

#include "core/common/engine/Anexos.h"
#include "core/forms/windows/GridViewRepository.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "masterdata/pickers/windows/TableSearch_Artigos.h"
#include "masterdata/pickers/windows/TableSearch_Obras.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/data/Messages.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GridView.h"
#include "works/movimentos/engine/MovimentosObras.h"

#include <QVBoxLayout>

namespace {

// Captions with accents are UTF-8 literals and must pass through here; field names are plain ASCII
// and go through fromLatin1.
QString Utf8(const char* s) {
    return QString::fromUtf8(s);
}

// The page's layout takes the grid as a child of the page, and addTab later takes the page, so
// neither needs deleting by hand.
QWidget* PaginaDe(kv::ui::TDBGrid* grid) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grid);
    return w;
}

// Results of the line calculation, which nobody may type over; both places that set the grid's
// read-only state use this list.
const QStringList kLinhasCalculadas{QStringLiteral("TOTAL"), QStringLiteral("QTD_TOTAL")};

} // namespace

// Hands over the register's own lines by reference. BotaoLinha compares that address to tell the
// register's lines from a batch's, so a copy or a wrapper here would switch off its works check.
TDetalhesMovimentoTabs::TDetalhesMovimentoTabs(TMyDM& dm, kv::TMovimentosObras& dados, QWidget* parent)
    : TDetalhesMovimentoTabs(dm, dados, dados.Detalhes(), dados.Anexos(), dados.AnexosFicheiros(), parent) {}

TDetalhesMovimentoTabs::TDetalhesMovimentoTabs(TMyDM& dm, kv::TMovimentosObras& dados, kv::DataSet& linhas,
                                               kv::DataSet& anexos, kv::AnexosNotasBinding& ficheiros,
                                               QWidget* parent)
    : QTabWidget(parent), m_dm(dm), m_dados(dados), m_linhas(linhas) {
    setObjectName(QStringLiteral("pcDetalhes"));
    {
        // The position in this list is the code behind TIPO_ARTIGO: 0 is Materiais, 4 is Outros.
        // Inserting or reordering captions would change what existing codes show. The registry is
        // shared, so each new widget sets the same list again.
        kv::LookupList tipos;
        int i = 0;
        for (const char* t : {"Materiais", "Mão de Obra", "Equipamentos", "Sub-Empreitadas", "Outros"})
            tipos.add(i++, Utf8(t));
        kv::LookupRegistry::instance().set(QStringLiteral("OBRAS_TIPO_ARTIGO_LINHA"), tipos);
    }

    Linhas = new kv::ui::TDBGrid;
    Linhas->setObjectName(QStringLiteral("cxGridDetalhes"));
    Linhas->setRowEditing(true);
    Linhas->setAppendAllowed(true);
    kv::ui::TGridView v;
    v.keyField = QStringLiteral("ID");
    // Collects the columns into v by reference; nothing reaches the grid until AssignView is
    // called with the finished view.
    const auto col = [&v](const char* field, const char* caption, int width, bool visible = true,
                          kv::ui::GridSummary summary = kv::ui::GridSummary::None, const QString& lookup = {}) {
        v.add({.field = QString::fromLatin1(field),
               .caption = Utf8(caption),
               .visible = visible,
               .lookup = lookup,
               .width = width,
               .summary = summary});
    };
    col("REFERENCIA", "Doc. Referência", 100);
    col("CODIGO", "Código do Artigo", 120);
    col("DESIGNACAO", "Designação", 250, true, kv::ui::GridSummary::Count);
    col("QTD", "Quantidade", 80);
    col("UNIDADE", "Unidade", 70, true, kv::ui::GridSummary::None, QStringLiteral("OBRAS_UNIDADES"));
    col("PRECO", "Preço", 80);
    col("DESCONTO", "Desconto", 80);
    col("IMPOSTO_TAXA", "Imposto %", 80);
    col("IMPOSTO_VALOR", "Imposto $", 80, true, kv::ui::GridSummary::Sum);
    col("TOTAL", "Total", 90, true, kv::ui::GridSummary::Sum);
    col("TIPO_ARTIGO", "Tipo de Artigo", 110, true, kv::ui::GridSummary::None,
        QStringLiteral("OBRAS_TIPO_ARTIGO_LINHA"));
    // Hidden at first but still part of the view, with its own picker button below.
    col("OBRA_ID", "Obra (ID)", 70, false);
    col("QTD_TOTAL", "Qtd. Total", 80, false);
    kv::ui::AssignView(*Linhas, v, &linhas);
    Linhas->setColumnButtons(QStringLiteral("CODIGO"), {QStringLiteral("..."), QStringLiteral("Ficha")}, true);
    Linhas->setColumnButtons(QStringLiteral("DESCONTO"), {QStringLiteral("=%")}, true);
    // The order of the captions matters: BotaoLinha receives the index, 0 for "%+" and 1 for "%-".
    Linhas->setColumnButtons(QStringLiteral("IMPOSTO_TAXA"), {QStringLiteral("%+"), QStringLiteral("%-")}, true);
    Linhas->setColumnButtons(QStringLiteral("OBRA_ID"), {QStringLiteral("...")}, true);
    for (const QString& f : kLinhasCalculadas) Linhas->setColumnReadOnly(f);
    connect(Linhas, &kv::ui::TDBGrid::columnButtonClicked, this, &TDetalhesMovimentoTabs::BotaoLinha);

    Anexos = new kv::ui::TDBGrid;
    Anexos->setObjectName(QStringLiteral("cxGridAnexos"));
    Anexos->setRowEditing(true);
    Anexos->setAppendAllowed(true);
    kv::ui::TGridView a;
    a.keyField = QStringLiteral("ID");
    a.add({.field = QStringLiteral("DESCRICAO"), .caption = Utf8("Descrição"), .width = 300});
    a.add({.field = QStringLiteral("FICHEIRO"), .caption = QStringLiteral("Ficheiro"), .width = 400});
    a.add({.field = QStringLiteral("ID"), .visible = false});
    a.add({.field = QStringLiteral("OBRA_ID"), .visible = false});
    a.add({.field = QStringLiteral("PARENT_ID"), .visible = false});
    kv::ui::AssignView(*Anexos, a, &anexos);
    Anexos->setColumnButtons(QStringLiteral("FICHEIRO"),
                             {QStringLiteral("..."), QStringLiteral("X"), QStringLiteral("Ver")});
    // The binding given by the caller serves these buttons, so it must belong to the same table as
    // the attachments shown.
    ConnectViewButtons(*Anexos, ficheiros);

    PaginaDetalhes = PaginaDe(Linhas);
    PaginaAnexos = PaginaDe(Anexos);
    addTab(PaginaDetalhes, QStringLiteral("Detalhes"));
    addTab(PaginaAnexos, QStringLiteral("Anexos"));
    // removeTab takes the page out of the tabs without deleting it, so Linhas stays valid and
    // ActualizarEdicao can still set it. Anexos then becomes the tab at index 0, so find pages by
    // widget, not by a fixed index.
    if (!m_dados.Registo().detalhes) {
        // The revenues have no lines here.
        removeTab(indexOf(PaginaDetalhes));
        PaginaDetalhes->hide();
    }
}

void TDetalhesMovimentoTabs::BotaoLinha(const QString& field, int button) {
    kv::DataSet& l = m_linhas;
    // The figure still in the cell editor has to reach the row first, because the percentage is
    // read from the field below.
    Linhas->commitEditor();
    // A kv::Abort ends the action without a message; other standard exceptions are reported to the
    // user.
    try {
        if (field == QLatin1String("CODIGO")) {
            // "Ficha" comes before the editing and works checks, so the article's record opens
            // from a locked line too; with no current line it gets an empty value.
            if (button == 1) {
                OpenRecord(QStringLiteral("ARTIGOS"),
                           l.active() && !l.isEmpty() ? l.value(QStringLiteral("CODIGO")) : QVariant());
                return;
            }
            // The picker only while the line is typed.
            if (!l.isEditing()) return;
            TArtigosSearchForm& f = EnsureArtigosSearchForm(m_dm);
            QVariant id;
            qint64 linha = -1;
            if (!f.Execute(QString(), id, linha, true, QVariant()) || f.SelectedCodigo.isEmpty()) return;
            // The rules object fills the line from the code picked; cancelling the search or
            // picking no code leaves the line as it was.
            m_dados.LocateArtigo(l, f.SelectedCodigo);
            return;
        }
        // The register's lines follow its works' state; the batch entry's are all open.
        if (!l.active() || (&m_linhas == &m_dados.Detalhes() && !m_dados.ObraActiva())) return;
        if (field == QLatin1String("OBRA_ID")) {
            QVariant id;
            qint64 linha = -1;
            if (!EnsureObrasSearchForm(m_dm).Execute(id, linha, true) || id.isNull()) return;
            // Edit mode starts only after a works was picked, so a cancelled search does not leave
            // the line open.
            if (!l.isEditing()) l.edit();
            l.setValue(QStringLiteral("OBRA_ID"), id);
            return;
        }
        // A new line being typed counts as editing and passes even when the table is still empty;
        // with no line at all there is nothing to recalculate.
        if (l.isEmpty() && !l.isEditing()) return;
        if (!l.isEditing()) l.edit();
        // The cell itself holds the button's argument: type 10 in DESCONTO on a line of 3 × 50,
        // press "=%", and the 10 is taken as a percentage and replaced by 15. A second press would
        // read the 15 as 15 %.
        const double x = l.value(field).toDouble();
        if (field == QLatin1String("DESCONTO"))
            m_dados.RecalcDetalhe(l, kv::TBotaoValor::DescontoPercent, x);
        else if (field == QLatin1String("IMPOSTO_TAXA"))
            m_dados.RecalcDetalhe(
                l, button == 0 ? kv::TBotaoValor::ImpostoSobreBase : kv::TBotaoValor::ImpostoIncluido, x);
    } catch (const kv::Abort&) {
    } catch (const std::exception& e) {
        kv::ReportError(QString::fromUtf8(e.what()));
    }
}

void TDetalhesMovimentoTabs::ActualizarEdicao(bool activa) {
    Linhas->setReadOnly(!activa);
    Anexos->setReadOnly(!activa);
    // Locked again after the switch for the whole grid, so the calculated columns stay read-only
    // even when editing is opened.
    for (const QString& f : kLinhasCalculadas) Linhas->setColumnReadOnly(f);
}
