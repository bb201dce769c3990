/*
 * Gives the item lists for references, serial numbers and lots their actions, and opens an item's
 * card from the focused row. Each window's constructor puts its open action first in the menu and
 * grid pop-up. Triggering it, or double-clicking a cell, reads the row through Linha and passes
 * the item and its article code to an opener held in FichasDosItens. That table is one shared,
 * replaceable set of functions, so a change to it affects all three windows. FabricaListaDeItens
 * picks the window class from a member's key.
 */
#include "analyses/stock/windows/AnalisesItensStockForms.h"

#include "analyses/listings/engine/CodigosBarrasListagem.h"
#include "analyses/listings/windows/ListagensForms.h"
#include "core/forms/windows/WindowRegistry.h"
#include "core/rights/engine/Acessos.h"
#include "masterdata/articles/windows/FichaLotesForm.h"
#include "masterdata/articles/windows/FichaNumSeriesForm.h"
#include "masterdata/articles/windows/FichaReferenciasForm.h"
#include "masterdata/articles/windows/ImportGrelhasFromExcelForm.h"
#include "platform/data/FibDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

namespace itens_stock_int {

// Builds a fresh table with all four openers set. The windows call these entries without testing
// them, so an entry left empty would throw std::bad_function_call if they are std::function
// objects.
TFichasDosItens Programa() {
    TFichasDosItens f;
    f.referencia = [](TMyDM&, QWidget*, const QVariant& referencia, const QString& artigo) {
        // The card the article window opens too: one window for both.
        if (auto* ficha = qobject_cast<TFichaReferenciasForm*>(
                EnsureRegisteredWindow(QStringLiteral("EnsureFichaReferenciasForm"))))
            ficha->Execute(referencia, artigo);
    };
    // Reuses the window that EnsureFichaNumSeriesForm supplies; if it gives null, nothing opens.
    f.numSerie = [](TMyDM&, QWidget*, const QString& numSerie, const QString& artigo) {
        if (TFichaNumSeriesForm* ficha = EnsureFichaNumSeriesForm())
            ficha->Execute(QVariant(numSerie), artigo);
    };
    // Unlike the two openers above, this card is a local object: it is destroyed as soon as
    // Execute returns, so nothing may keep a pointer to it.
    f.lote = [](TMyDM& dm, QWidget* parent, const QString& lote, const QString& artigo) {
        TFichaLotesForm ficha(dm, parent);
        ficha.Execute(lote, artigo);
    };
    f.importarGrelhas = [](TMyDM& dm, QWidget* parent) {
        TImportGrelhasFromExcelForm importacao(dm, parent);
        importacao.Execute();
    };
    return f;
}

// The focused row's values; false when the list has no row.
bool Linha(kv::FibDataSet* ds, const char* item, QVariant& valor, QString& artigo) {
    // The tests run left to right, so a null or closed dataset is never asked for its row count.
    if (!ds || !ds->active() || ds->recordCount() == 0) return false;
    valor = ds->value(QString::fromLatin1(item));
    artigo = ds->value(QStringLiteral("CODIGO")).toString();
    // A null key also yields false, although valor and artigo have already been written by then.
    // Callers must therefore use them only after a true result: a row with CODIGO "A1" and a null
    // LOTE fills artigo with "A1" but opens no card.
    return !valor.isNull();
}

// The open button first in "Acções" and in the grid's pop-up; a double click on a data
// cell does the same.
void BotaoDeAbrir(TAnaliseBaseForm& w, QAction* abrir) {
    // Qt's insertAction appends when the "before" action is null, so an empty menu still gets the
    // button.
    const QList<QAction*> accoes = w.Accoes->actions();
    w.Accoes->insertAction(accoes.isEmpty() ? nullptr : accoes.first(), abrir);
    const QList<QAction*> popup = w.MyGrid->view()->actions();
    w.MyGrid->view()->insertAction(popup.isEmpty() ? nullptr : popup.first(), abrir);
    // The action is the connection's context object, so the connection ends with it. Going through
    // trigger() makes the double click run whatever is connected to the action, even though the
    // constructors connect their handler after this call.
    QObject::connect(w.MyGrid->view(), &QAbstractItemView::doubleClicked, abrir,
                     [abrir](const QModelIndex& i) {
                         if (i.isValid()) abrir->trigger();
                     });
}

} // namespace itens_stock_int

using namespace itens_stock_int;

// The table is built on the first call and returned by reference, so a caller can replace single
// entries. Windows look it up at each click, which means a replacement also reaches windows
// already open.
TFichasDosItens& FichasDosItens() {
    static TFichasDosItens f = Programa();
    return f;
}

// Assigns into the same object, so references taken earlier stay valid and see the restored
// openers.
void ReporFichasDosItens() {
    FichasDosItens() = Programa();
}

// ---- references

TAnaliseStkGrelhasForm::TAnaliseStkGrelhasForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseStocksForm(dm, membro, parent) {
    btnOpenFichaReferencia = new QAction(QString::fromUtf8("Abrir Ficha da Referência"), this);
    btnGerarCodigoBarras1 = new QAction(QString::fromUtf8("Gerar Código de Barras 1"), this);
    btnGerarCodigoBarras2 = new QAction(QString::fromUtf8("Gerar Código de Barras 2"), this);
    btnImportGrelhasExcel = new QAction(QStringLiteral("Importar Grelhas do Excel"), this);
    // Only the open action goes to the front; the separator and the three other actions are
    // appended after what the menu already holds.
    BotaoDeAbrir(*this, btnOpenFichaReferencia);
    Accoes->addSeparator();
    for (QAction* a : {btnGerarCodigoBarras1, btnGerarCodigoBarras2, btnImportGrelhasExcel}) {
        Accoes->addAction(a);
        MyGrid->view()->addAction(a);
    }
    connect(btnOpenFichaReferencia, &QAction::triggered, this, [this] { AbrirFichaReferencia(); });
    // Both bar code actions share one handler; the argument, 1 or 2, tells it which code to
    // generate.
    connect(btnGerarCodigoBarras1, &QAction::triggered, this, [this] { btnGerarCodigoBarras1Click(1); });
    connect(btnGerarCodigoBarras2, &QAction::triggered, this, [this] { btnGerarCodigoBarras1Click(2); });
    connect(btnImportGrelhasExcel, &QAction::triggered, this, [this] { btnImportGrelhasExcelClick(); });
}

void TAnaliseStkGrelhasForm::btnGerarCodigoBarras1Click(int tag) {
    GerarCodigosBarrasDaLista(*this, tag, TRegraCodigosBarras::Referencias);
}

void TAnaliseStkGrelhasForm::btnImportGrelhasExcelClick() {
    // The import creates references: the list's right to read is not enough.
    if (!UserAcessos().Cria(kMenuArtigos)) return;
    // The list is not read again: the imported references show at the next refresh.
    DataModule().Guard([&] { FichasDosItens().importarGrelhas(DataModule(), this); });
}

void TAnaliseStkGrelhasForm::AbrirFichaReferencia() {
    QVariant referencia;
    QString artigo;
    if (Linha(MyDataSet, "REFERENCIA", referencia, artigo))
        FichasDosItens().referencia(DataModule(), this, referencia, artigo);
}

// ---- serial numbers

TAnaliseNumSeriesForm::TAnaliseNumSeriesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    btnOpenFichaNumSerie = new QAction(QString::fromUtf8("Abrir Ficha do Número de Série"), this);
    BotaoDeAbrir(*this, btnOpenFichaNumSerie);
    connect(btnOpenFichaNumSerie, &QAction::triggered, this, [this] { AbrirFichaNumSerie(); });
}

void TAnaliseNumSeriesForm::AbrirFichaNumSerie() {
    QVariant numSerie;
    QString artigo;
    if (Linha(MyDataSet, "NUMSERIE", numSerie, artigo))
        FichasDosItens().numSerie(DataModule(), this, numSerie.toString(), artigo);
}

// ---- lots

TAnaliseLotesForm::TAnaliseLotesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent)
    : TAnaliseBaseForm(dm, membro, parent) {
    btnOpenFichaLote = new QAction(QStringLiteral("Abrir Ficha do Lote"), this);
    BotaoDeAbrir(*this, btnOpenFichaLote);
    connect(btnOpenFichaLote, &QAction::triggered, this, [this] { AbrirFichaLote(); });
}

void TAnaliseLotesForm::AbrirFichaLote() {
    QVariant lote;
    QString artigo;
    if (Linha(MyDataSet, "LOTE", lote, artigo))
        FichasDosItens().lote(DataModule(), this, lote.toString(), artigo);
}

// The comparison is exact and case-sensitive. Any other key gives an empty factory, so the caller
// must test the result before calling it. Each window made is allocated with new and handed the
// given parent.
TFabricaAnalise FabricaListaDeItens(const QString& chave) {
    if (chave == QLatin1String("EnsureHostedAnaliseStkGrelhasForm"))
        return [](TMyDM& dm, const TAnaliseMembro& m, QWidget* p) {
            return new TAnaliseStkGrelhasForm(dm, m, p);
        };
    if (chave == QLatin1String("EnsureHostedAnaliseNumSeriesForm"))
        return [](TMyDM& dm, const TAnaliseMembro& m, QWidget* p) {
            return new TAnaliseNumSeriesForm(dm, m, p);
        };
    if (chave == QLatin1String("EnsureHostedAnaliseLotesForm"))
        return [](TMyDM& dm, const TAnaliseMembro& m, QWidget* p) { return new TAnaliseLotesForm(dm, m, p); };
    return {};
}
