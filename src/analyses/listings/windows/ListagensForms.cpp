/*
 * Gives the entity and satellite listings windows of their own on top of the common analysis form,
 * and registers them with factories picked by the member's key or by its having an attachments
 * table. The windows step into the base form's cycle: InitQuery settles the select or the users'
 * look-up, AposAbrirDados touches the grid once the data is open, and AbrirFichaEntidade redirects
 * the entity action to a seller. Bar-code generation works on the open dataset and ends by
 * triggering the list's own refresh action.
 */
#include "analyses/listings/windows/ListagensForms.h"

#include "analyses/listings/engine/AnexosListagem.h"
#include "analyses/listings/engine/CodigosBarrasListagem.h"
#include "analyses/listings/engine/ListagensEntidades.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/session/engine/MainModule.h"
#include "platform/data/FibDataSet.h"
#include "platform/data/LookupLists.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressDialog>

using namespace kv;

// The map is declared outside Guard and filled inside it: if the read stops before the assignment,
// the map stays empty and the grid keeps its captions. A caption for a column the grid lacks is
// skipped.
void AplicarLegendasCamposUtilizador(TMyDM& dm, ui::TDBGrid& grid) {
    QHash<QString, QString> legendas;
    dm.Guard([&] { legendas = LegendasCamposUtilizador(dm); });
    for (auto it = legendas.cbegin(); it != legendas.cend(); ++it)
        if (grid.columnOf(it.key()) >= 0) grid.setColumnCaption(it.key(), it.value());
}

// ---- articles

TListagemArtigosForm::TListagemArtigosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    btnGerarCodigoBarras1 = new QAction(QString::fromUtf8("Gerar Código de Barras 1"), this);
    btnGerarCodigoBarras2 = new QAction(QString::fromUtf8("Gerar Código de Barras 2"), this);
    Accoes->addSeparator();
    // The same QAction goes into the menu and into the grid's actions, so one connection serves
    // both places.
    for (QAction* a : {btnGerarCodigoBarras1, btnGerarCodigoBarras2}) {
        Accoes->addAction(a);
        MyGrid->view()->addAction(a);
    }
    connect(btnGerarCodigoBarras1, &QAction::triggered, this, [this] { btnGerarCodigoBarras1Click(1); });
    connect(btnGerarCodigoBarras2, &QAction::triggered, this, [this] { btnGerarCodigoBarras1Click(2); });
}

// The base call comes first because its select is the one kept when the company's setting picks
// the member's own query. Membro() is copied, so the other query name lasts for this preparation
// only. Clearing m_legendas lets the next opening set the captions again.
void TListagemArtigosForm::InitQuery() {
    TAnaliseBaseForm::InitQuery();
    m_legendas = false;
    TAnaliseMembro escolhido = Membro();
    escolhido.query = QueryListagemArtigos(DataModule().GetTabGeralField(QStringLiteral("STK_LISTA_STOCK")));
    if (escolhido.query == Membro().query) return;
    MySQLOriginal = TextoDaAnalise(DataModule(), escolhido);
    if (!MySQLOriginal.isEmpty()) MyDataSet->setSelectSql(MySQLOriginal);
}

// The flag limits the captions to the first opening after InitQuery; later openings do not read
// the settings again.
void TListagemArtigosForm::AposAbrirDados() {
    if (m_legendas) return;
    m_legendas = true;
    AplicarLegendasCamposUtilizador(DataModule(), *MyGrid);
}

void TListagemArtigosForm::btnGerarCodigoBarras1Click(int tag) {
    GerarCodigosBarrasDaLista(*this, tag, TRegraCodigosBarras::Artigos);
}

// Returns at once for a tag other than 1 or 2, or when the list is not open. gerados starts at -1
// and keeps it if the generation yields no count; from 0 up the list is read again, so a run that
// made no code refreshes it too.
void GerarCodigosBarrasDaLista(TAnaliseBaseForm& w, int tag, TRegraCodigosBarras regra) {
    if ((tag != 1 && tag != 2) || !w.MyDataSet || !w.MyDataSet->active()) return;
    std::unique_ptr<QProgressDialog> progresso;
    int gerados = -1;
    // The grid shows the dataset being worked through, so its painting is held until the
    // generation ends.
    w.MyGrid->setUpdatesEnabled(false);
    w.DataModule().Guard([&] {
        gerados = GerarCodigosBarrasListagem(
            w.DataModule(), *w.MyDataSet, tag,
            [&](int feitos, int total) {
                // The dialog is made on the first progress call, because the total is known only
                // then. A run that reports no progress shows no dialog.
                if (!progresso) {
                    progresso =
                        std::make_unique<QProgressDialog>(QString::fromUtf8("A gerar códigos de barras…"),
                                                          QStringLiteral("Cancelar"), 0, total, &w);
                    progresso->setWindowModality(Qt::WindowModal);
                    progresso->setMinimumDuration(500);
                }
                progresso->setValue(feitos);
                return !progresso->wasCanceled();
            },
            regra);
    });
    progresso.reset();
    w.MyGrid->setUpdatesEnabled(true);
    // The new codes are shown at once.
    if (gerados >= 0) w.Actualizar->trigger();
}

// ---- sellers

namespace {
// A closed or empty dataset, a missing column or a Null id ends here silently; the warning is kept
// for a record that would not open.
void AbrirVendedor(kv::FibDataSet* ds, const QString& coluna) {
    if (!ds || !ds->active() || ds->recordCount() == 0 || !ds->findField(coluna)) return;
    const QVariant id = ds->value(coluna);
    if (id.isNull()) return;
    if (!OpenRecord(QStringLiteral("VENDEDORES"), id))
        WarningBox(QString::fromUtf8("Não foi possível abrir a ficha."));
}
} // namespace

void TListagemVendedoresForm::AbrirFichaEntidade() {
    AbrirVendedor(MyDataSet, QStringLiteral("ID"));
}

// ---- contacts, annotations and attachments

void TListagemFichasForm::InitQuery() {
    TAnaliseBaseForm::InitQuery();
    LookupList utilizadores;
    DataModule().Guard([&] { utilizadores = UtilizadoresDasListagens(DataModule()); });
    // The registry is one shared instance and these lists all write the same key, so preparing one
    // of them renews the names for the others.
    LookupRegistry::instance().set(listagens::kUtilizadores, utilizadores);
}

TAnaliseAnexosForm::TAnaliseAnexosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TListagemFichasForm(dm, membro, parent) {
    btnAbrirAnexo = new QAction(QStringLiteral("Abrir o Ficheiro Anexado"), this);
    // First in "Acções" and in the grid's pop-up, and always there.
    const QList<QAction*> accoes = Accoes->actions();
    // Qt appends when the action to insert before is null, which covers an empty menu.
    Accoes->insertAction(accoes.isEmpty() ? nullptr : accoes.first(), btnAbrirAnexo);
    const QList<QAction*> popup = MyGrid->view()->actions();
    MyGrid->view()->insertAction(popup.isEmpty() ? nullptr : popup.first(), btnAbrirAnexo);
    connect(btnAbrirAnexo, &QAction::triggered, this, [this] { btnAbrirAnexoClick(); });
}

void TAnaliseAnexosForm::btnAbrirAnexoClick() {
    if (!MyDataSet || !MyDataSet->active() || MyDataSet->recordCount() == 0) return;
    // A missing column becomes a Null id or an empty file name, and both are handed on with the
    // member's table.
    const QVariant id =
        MyDataSet->findField(QStringLiteral("ID")) ? MyDataSet->value(QStringLiteral("ID")) : QVariant();
    const QString ficheiro = MyDataSet->findField(QStringLiteral("FICHEIRO"))
                                 ? MyDataSet->value(QStringLiteral("FICHEIRO")).toString()
                                 : QString();
    AbrirAnexoDaListagem(DataModule().Anexos(), DataModule().WorkDatabase(), Membro().tabelaAnexos, id,
                         ficheiro);
}

void TAnaliseAnexosForm::AbrirFichaEntidade() {
    // These rows are attachments, so the seller is taken from VENDEDOR_ID and not from the row's
    // ID.
    if (Membro().chave == listagens::kVendedoresAnexos)
        AbrirVendedor(MyDataSet, QStringLiteral("VENDEDOR_ID"));
    else
        TAnaliseBaseForm::AbrirFichaEntidade();
}

// ---- insurance policies

TListagemSegurosForm::TListagemSegurosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    // The column argument is ignored, so all cells of a row get the same style. A row outside the
    // displayed ones gets none, and a column the select lacks counts as Null.
    MyGrid->styleModel()->cellStyle = [this](int row, const QString&) -> QString {
        if (!MyDataSet || row < 0 || row >= MyDataSet->displayRowCount()) return {};
        const Field* vencido = MyDataSet->findField(QStringLiteral("VENCIDO"));
        const Field* alerta = MyDataSet->findField(QStringLiteral("ALERTA"));
        return EstiloSeguro(vencido ? MyDataSet->rowValue(row, vencido->index()) : QVariant(),
                            alerta ? MyDataSet->rowValue(row, alerta->index()) : QVariant());
    };
}

// ---- registration

void RegisterListagensEntidades() {
    for (const TAnaliseMembro& m : ListagensEntidades()) {
        // Keys that match no branch below are registered with this default-constructed factory.
        TFabricaAnalise fabrica;
        if (m.chave == listagens::kArtigos || m.chave == listagens::kArtigosEmbutida)
            fabrica = [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                return new TListagemArtigosForm(dm, mm, p);
            };
        else if (m.chave == listagens::kVendedores)
            fabrica = [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                return new TListagemVendedoresForm(dm, mm, p);
            };
        else if (m.chave == listagens::kSeguros)
            fabrica = [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                return new TListagemSegurosForm(dm, mm, p);
            };
        RegisterAnalysisMember(m, fabrica);
    }
    for (const TAnaliseMembro& m : ListagensFichas()) {
        if (!m.tabelaAnexos.isEmpty())
            RegisterAnalysisMember(m,
                                   [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                                       return new TAnaliseAnexosForm(dm, mm, p);
                                   });
        else
            RegisterAnalysisMember(m,
                                   [](TMyDM& dm, const TAnaliseMembro& mm, QWidget* p) -> TAnaliseBaseForm* {
                                       return new TListagemFichasForm(dm, mm, p);
                                   });
    }
}
