#pragma once

// The lists of the colour/size references, serial numbers and lots themselves: the open
// button and a double click on a row open the item's card; the references list also
// gives the references their missing bar codes and imports reference grids from a
// spreadsheet.

#include "analyses/stock/windows/AnalisesStocksForms.h"

#include <functional>

// How the lists open a card or the grid import; tests put spies in their place.
struct TFichasDosItens {
    std::function<void(TMyDM&, QWidget*, const QVariant& referencia, const QString& artigo)> referencia;
    std::function<void(TMyDM&, QWidget*, const QString& numSerie, const QString& artigo)> numSerie; // modal
    std::function<void(TMyDM&, QWidget*, const QString& lote, const QString& artigo)> lote;         // modal
    std::function<void(TMyDM&, QWidget*)> importarGrelhas;                                          // modal
};
// The ones in use; Reset puts the program's windows back.
TFichasDosItens& FichasDosItens();
void ReporFichasDosItens();

class TAnaliseStkGrelhasForm : public TAnaliseStocksForm {
    Q_OBJECT
public:
    TAnaliseStkGrelhasForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);

    QAction* btnGerarCodigoBarras1;
    QAction* btnGerarCodigoBarras2;
    QAction* btnOpenFichaReferencia;
    QAction* btnImportGrelhasExcel;

    // Tag 1 or 2: the bar code to give the references of the list that have none.
    void btnGerarCodigoBarras1Click(int tag);
    // Needs the right to create articles.
    void btnImportGrelhasExcelClick();
    void AbrirFichaReferencia();
};

class TAnaliseNumSeriesForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TAnaliseNumSeriesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    QAction* btnOpenFichaNumSerie;
    void AbrirFichaNumSerie();
};

class TAnaliseLotesForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    TAnaliseLotesForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    QAction* btnOpenFichaLote;
    void AbrirFichaLote();
};

// The window of an item list's member, by its opener key; none for the other members.
TFabricaAnalise FabricaListaDeItens(const QString& chave);
