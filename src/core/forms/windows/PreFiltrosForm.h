#pragma once

// "Selecção de Filtro": the step before an analysis first reads its data. On the left the
// saved filters of its category the user sees (a double click applies one), on the right
// the filter builder with "Aplicar Filtro", "Abrir Filtro" (a ".flt" file), "Cancelar"
// and "Ignorar" (no filter). TPreFiltrosForm filters a grid; TDBFiltrosForm a data set
// (charts, pivots, and without a category the plain builder of the editors).

#include "core/forms/windows/ContentForm.h"
#include "platform/data/FilterCriteria.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
namespace kv {
class DataSet;
class TFilterBuilder;
namespace ui {
class TDBGrid;
}
} // namespace kv

class TFiltrosSelecaoForm : public TContentForm {
    Q_OBJECT
public:
    explicit TFiltrosSelecaoForm(TMyDM& dm, QWidget* parent = nullptr);

    QGroupBox *gbGuardados, *gbNovo;
    QListWidget* ListaFiltros;
    QLabel* lblDica;
    kv::TFilterBuilder* Builder;
    QPushButton *btnCancelar, *btnAbrir, *btnAplicar, *btnIgnorar;
    // Where "Abrir Filtro" reads without asking (tests); empty asks for a file.
    QString FicheiroAbrir;

    // "Abrir Filtro": the builder loaded from a ".flt" file (nothing applied).
    void AbrirFiltro();

protected:
    // The saved filters of the category the user sees; none for 0 or less.
    void CarregarLista(int categoria);
    virtual void Aplicar() = 0;
    virtual void Guardado(int id) = 0;
    virtual void Ignorar() { accept(); }
    void changeEvent(QEvent* e) override;
};

class TPreFiltrosForm : public TFiltrosSelecaoForm {
    Q_OBJECT
public:
    explicit TPreFiltrosForm(TMyDM& dm, QWidget* parent = nullptr);
    // QDialog::Accepted after "Aplicar Filtro", "Ignorar" or a saved filter; Rejected
    // after "Cancelar".
    int Execute(kv::ui::TDBGrid* Sender, int ACategoria);

protected:
    void Aplicar() override;
    void Guardado(int id) override;
    void Ignorar() override;

private:
    kv::ui::TDBGrid* m_grid = nullptr;
};

class TDBFiltrosForm : public TFiltrosSelecaoForm {
    Q_OBJECT
public:
    explicit TDBFiltrosForm(TMyDM& dm, QWidget* parent = nullptr);
    int Execute(int ACategoria, kv::DataSet* ADataSet, bool AApplyFilter);
    // Without saved filters nor "Ignorar": the plain builder.
    int Execute(kv::DataSet* ADataSet, bool AApplyFilter);

    // The builder's condition over the data set (values as parameters), its readable
    // form, and the builder itself.
    kv::FilterSql GetFilterSql() const;
    QString GetFilterText() const;
    QString GetFilterCaption() const;
    kv::TFilterBuilder* GetFilterControl() const { return Builder; }

protected:
    void Aplicar() override;
    void Guardado(int id) override;
    void Ignorar() override;

private:
    kv::DataSet* m_dataSet = nullptr;
    bool m_applyFilter = false;
};

TDBFiltrosForm* EnsureDBFiltrosForm();
