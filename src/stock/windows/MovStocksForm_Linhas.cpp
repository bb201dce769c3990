// The lines of the stock-movement editors: the grid's bands, the stock rules on the
// memory lines (TRegrasLinhasStock), the ribbon's warehouse chooser, the batch and
// serial-number dialogs, the formula and the low-stock rows. The grid's cells, keys,
// buttons and pop-ups are the editor base's (DocBaseForm_Linhas.cpp).
#include "stock/windows/MovStocksForm.h"

#include "documents/windows/DocGridViews.h"
#include "invoicing/windows/LotesInForm.h"
#include "invoicing/windows/LotesOutForm.h"
#include "masterdata/articles/windows/SelectNumSeriesForm.h"
#include "platform/data/MemTable.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "stock/engine/MovimentoStock.h"
#include "stock/engine/RegrasLinhasStock.h"
#include "platform/ui/WaitCursor.h"

#include <QGuiApplication>

namespace movstocks_linhas_int {

// The commercial line columns a stock document keeps, under the stock bands; what the
// commercial view lacks is made here.
kv::ui::TGridView VistaLinhas() {
    using kv::ui::TGridViewColumn;
    // Builds the stock view from the commercial one. The columns appear in the order in which they
    // are asked for here, each with the commercial settings where there are any, so a change to
    // the commercial view shows up in this one too.
    kv::ui::TGridView base = VistaLinhasComerciais();
    kv::ui::TGridView v;
    v.keyField = base.keyField;
    v.others = base.others;
    v.previewColumn = QStringLiteral("OBS");
    QString band;
    // Adds one column and returns it for further changes. The reference points into the view's
    // list, which may move when another column is added, so it must be used before the next call.
    auto col = [&](const char* field, const char* caption = nullptr) -> TGridViewColumn& {
        TGridViewColumn c;
        if (const TGridViewColumn* b = base.column(QString::fromLatin1(field))) {
            c = *b;
        } else {
            c.field = QString::fromLatin1(field);
            // A field the commercial view lacks starts hidden and read-only; the caller has to
            // open it on purpose, as is done for Qtd_A, Qtd_B and Qtd_C.
            c.visible = false;
            c.readOnly = true;
        }
        if (caption) c.caption = QString::fromUtf8(caption);
        // `band` is captured by reference: each new value given to it below applies to the columns
        // added from there on.
        c.band = band;
        v.add(c);
        return v.columns.last();
    };
    band = QString::fromUtf8("IDENTIFICAÇÃO");
    col("Armazem").visible = true;
    col("Codigo").buttons = QStringList{QString::fromUtf8("…")};
    col("Descricao");
    {
        TGridViewColumn& c = col("OBS");
        c.buttons = QStringList{QString::fromUtf8("…")};
        c.width = 40;
    }
    band = QStringLiteral("QUANTIDADES");
    for (const char* f : {"Qtd", "Un", "QtdFactor"}) col(f);
    for (const char* f : {"Qtd_A", "Qtd_B", "Qtd_C"}) {
        TGridViewColumn& c = col(f);
        c.visible = true;
        c.readOnly = false;
    }
    for (const char* f : {"Qtd_ABC", "QtdTotal", "LOTE"}) col(f);
    band = QStringLiteral("VALORES");
    for (const char* f : {"Preco", "Preco_Base", "Total", "Total_Base"})
        col(f).style = QStringLiteral("cxStyleReadOnly");
    band = QStringLiteral("DIVERSOS");
    col("Linha");
    for (const char* f : {"QtdStk", "MovStk"}) col(f).customizable = false;
    col("Tem_Grelhas", "Tem Grelhas?").checkBox = true;
    col("Tem_Series", "Tem Series?").checkBox = true;
    col("Parent_Linha");
    col("Tem_Linhas", "Tem Linhas?").checkBox = true;
    col("Tem_Lotes", "Tem Lotes?").checkBox = true;
    band = QStringLiteral("UTILIZADOR");
    for (const char* u : {"USER1C", "USER2C", "USER3C", "USER4C", "USER5C", "USER6C", "USER1N", "USER2N",
                          "USER3N", "USER1D", "USER2D", "USER3D"})
        col(u);
    return v;
}

} // namespace movstocks_linhas_int

kv::ui::TGridView TMovStocksObrasForm::VistaLinhas() {
    return movstocks_linhas_int::VistaLinhas();
}

// Sets up the grid's commands with the base's invoicing rules switched off. The stock rules do not
// exist yet at this point; LigarLinhasStock makes them.
void TMovStocksObrasForm::CriarLinhasStock() {
    TOpcoesLinhas opcoes;
    opcoes.numSeries = true;
    opcoes.regrasProprias = true;
    CriarLinhas(opcoes);
    // The formula of the base goes through the invoicing rules, which a stock document has not.
    connect(FormulaButton, &QAction::triggered, this, [this] {
        // Both objects are made after this connection, so they are tested when the command runs,
        // not when it is connected.
        if (!RegrasStock || !Entrada || !LinhasEditaveis()) return;
        // A value still being typed in a cell has to reach its line before the formula reads that
        // line.
        LinhasGridView->commitEditor();
        RegrasStock->Formula(*Entrada);
    });
}

// Makes the stock rules and connects them to the form. The rules know no windows: they ask for
// batches, serial numbers and a still view through the functions given here. Documento, Tabelas
// and Entrada must exist by now.
void TMovStocksObrasForm::LigarLinhasStock() {
    // Aggregates typed in a line bring their components as child lines.
    Entrada->CompostosExpandidos = TipoCompostoBit(tcAgregado);
    LigarLinhas();
    RegrasStock = std::make_unique<TRegrasLinhasStock>(*Documento, TUltimoArmazem::De(*Movimento()));
    TRegrasLinhasStock& r = *RegrasStock;
    r.ModoArmazem = ModoArmazem;
    r.User_MSN = _User_MSN;
    r.VerificarLotes = [this](bool mostrar) { CheckForLotes(mostrar); };
    r.VerificarNumSeries = [this](bool mostrar) { CheckForNumSeries(mostrar); };
    r.VerificarGrelhas = [this] { CheckForGrelhas(); };
    // True stops the grid's painting at the start of a group of changes and false lets it go
    // again, so the rules must call it in pairs.
    r.ActualizacaoVista = [this](bool inicio) {
        if (LinhasGridView) LinhasGridView->setUpdatesEnabled(!inicio);
    };
    r.LoteEntrada = [this](bool mostrar) {
        TLotesInForm* f = EnsureLotesInForm();
        return f && f->Execute(Documento, mostrar);
    };
    // `custo` is written only when the dialog is accepted; on a refusal the caller's value is left
    // as it was. NumerosSerie below keeps the same rule.
    r.LoteSaida = [this](bool mostrar, const QVariant& armazem, double& custo) {
        TLotesOutForm* f = EnsureLotesOutForm();
        if (!f || !f->Execute(Documento, armazem, mostrar)) return false;
        custo = f->CustoLote;
        return true;
    };
    r.NumerosSerie = [this](bool entrada, bool mostrar, const QVariant& armazem, double& custo) {
        TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm();
        if (!f || !f->Execute(Tabelas->MemLinhas, Documento->TblMemDocNumSeries(), entrada, mostrar, armazem))
            return false;
        custo = f->CustoMedio();
        return true;
    };
    r.MostrarNumerosSerie = [this] {
        if (TSelectNumSeriesForm* f = EnsureSelectNumSeriesForm())
            f->Mostrar(Tabelas->MemLinhas, Documento->TblMemDocNumSeries());
    };
    // A line that takes out more than its warehouse holds.
    LinhasGridView->styleModel()->cellStyle = [this](int linha, const QString&) -> QString {
        if (!Documento || !RegrasStock || !Tabelas || Documento->IsWorking() ||
            Documento->IsDocEstadoLocked())
            return {};
        kv::MemTable* l = Tabelas->MemLinhas;
        // While the table's controls are disabled its lines may be in the middle of a change, so
        // no style is worked out.
        if (l->controlsDisabled()) return {};
        // The rule reads through this function so that it judges the row being painted, not the
        // table's current line. A column the table does not have reads as null.
        const bool abaixo = RegrasStock->AbaixoDoStock([l, linha](const char* c) {
            const int i = l->fieldIndex(QString::fromLatin1(c));
            return i < 0 ? QVariant() : l->displayValue(linha, i);
        });
        return abaixo ? QStringLiteral("cxStyleLowStock") : QString();
    };
}

// The rules reach this through VerificarLotes, and it hands the step back to them, so the form's
// own calls and the rules' follow the same path. Before LigarLinhasStock it does nothing.
void TMovStocksObrasForm::CheckForLotes(bool AShowDlg) {
    if (RegrasStock) RegrasStock->PassoLotes(AShowDlg);
}

void TMovStocksObrasForm::CheckForNumSeries(bool ShowDlg) {
    if (RegrasStock) RegrasStock->PassoNumSeries(ShowDlg);
}

void TMovStocksObrasForm::VerNumSeries() {
    if (RegrasStock) RegrasStock->VerNumSeries();
}

// Applies the warehouse chosen in the ribbon through the rules and tells whether it was accepted.
// A cell in edition is committed first, so that its value is part of the lines when the change is
// made.
bool TMovStocksObrasForm::EscolherArmazemLinhas(const QVariant& armazem) {
    if (!Documento || !RegrasStock || !LinhasEditaveis() || Documento->IsWorking()) return false;
    LinhasGridView->commitEditor();
    bool feito = false;
    {
        kv::ui::WaitCursor ampulheta;
        feito = RegrasStock->MudarArmazem(armazem);
    }
    // A refused choice shows again the warehouse new lines take.
    if (!feito) cbArmazemLinhas->setValue(Movimento()->UltimoArmazem());
    ActualizarTotais();
    return feito;
}

// The rules keep their own copy of _User_MSN, taken when they were made. Without this call they
// would go on with the old value after the form's changes.
void TMovStocksObrasForm::ActualizarRegrasLinhas() {
    if (RegrasStock) RegrasStock->User_MSN = _User_MSN;
}
