#pragma once

#include "core/forms/windows/ContentForm.h"
#include "masterdata/articles/engine/NumSeries.h"

#include <QVariant>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
namespace kv {
class DataSet;
}
namespace kv::ui {
class TDBGrid;
class TRibbonGroup;
} // namespace kv::ui

// "Números de Série": the modal picker of the serial numbers one document line moves.
// What it decides lives in TNumSeriesSelecao; the window shows it and passes on what
// the user does.
class TSelectNumSeriesForm : public TContentForm {
    Q_OBJECT
public:
    explicit TSelectNumSeriesForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TSelectNumSeriesForm() override;

    // Chooses the numbers of the current row of tblLinhas. True when the user accepted
    // and they were written back to tblNumSeries; CustoMedio() then holds their
    // average value. With ShowDlg false a line that has its numbers returns false at once.
    bool Execute(kv::DataSet* tblLinhas, kv::DataSet* tblNumSeries, bool DocIn, bool ShowDlg,
                 const QVariant& ArmazemToShow = {});
    // The numbers a count's line found: those in stock in the line's warehouse are
    // offered, and any other typed is counted in.
    bool ExecuteContagem(kv::DataSet* tblLinhas, kv::DataSet* tblNumSeries, bool ShowDlg,
                         const QVariant& ArmazemToShow = {});
    // The current line's numbers, read-only; nothing is written back.
    void Mostrar(kv::DataSet* tblLinhas, kv::DataSet* tblNumSeries);
    double CustoMedio() const;

    TNumSeriesSelecao& Selecao() const { return *m_sel; }

    // ---- what the user does (the controls call these)
    void NumeroDigitado();
    void AdicionarSeleccionados();
    void GerarNumeros();
    void RemoverSeleccionados();
    void AbrirFicha();
    void CopiarSeleccionado();
    void CopiarTodos();
    // Numbers selected in the free list / in the chosen list.
    QStringList LivresSeleccionados() const;
    QStringList ListaSeleccionados() const;

    QLineEdit* edtNumSerie = nullptr;
    QListWidget* lbSeries = nullptr;
    kv::ui::TDBGrid* grdLivres = nullptr;
    QLabel* lblDescricao = nullptr;
    QLabel* lblFaltam = nullptr;
    QGroupBox* gbIndicados = nullptr;
    kv::ui::TRibbonGroup* barEdicao = nullptr;
    QAction* actGerar = nullptr;
    QAction* actAdicionar = nullptr;
    QAction* actRemover = nullptr;
    QAction* actAceitar = nullptr;
    QAction* actCancelar = nullptr;
    QMenu* mnuLista = nullptr;
    QAction* actAbrirFicha = nullptr;
    QAction* actCopiarSeleccionado = nullptr;
    QAction* actCopiarTodos = nullptr;

public slots:
    // Closes only as the closing rules allow.
    void done(int result) override;

private:
    bool escolher(bool DocIn, const std::function<TNumSeriesSelecao::TInicio()>& preparar);
    void mostrarLista(int colunas);
    void actualizar();
    void aceitarSeCompleto();
    void run(const std::function<void()>& f);

    TNumSeriesSelecao* m_sel;
    QWidget* m_pnlNumero = nullptr;
};

// The picker kept for the run's data module; null without one.
TSelectNumSeriesForm* EnsureSelectNumSeriesForm();
