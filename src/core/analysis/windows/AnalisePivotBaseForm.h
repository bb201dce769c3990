#pragma once

// The window of every pivot analysis: one member row's select read once into the pivot
// engine and shown with its row, column, data and filter fields; moving a field, a
// group closed or opened, a filter field's value left out or a totals option pivots
// again without reading. Filters, saved filters and views as the charts have them;
// export and preview of the pivot as shown.

#include "core/analysis/engine/AnaliseMembros.h"
#include "core/analysis/windows/FiltroAnalise.h"
#include "core/forms/windows/ContentForm.h"

#include <memory>

class QAction;
class QComboBox;
class QHBoxLayout;
class QListWidget;
class QMenu;
class QTableView;
class QToolButton;
class TPivotModel;
class TPivotOpcoes;
namespace kv {
class DataSet;
class FibDataSet;
namespace db {
class Transaction;
}
namespace ui {
class TViewCommonGroups;
}
} // namespace kv

class TAnalisePivotBaseForm : public TContentForm {
    Q_OBJECT
public:
    TAnalisePivotBaseForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TAnalisePivotBaseForm() override;

    // Hosted: shown and read; stand-alone: modal, the pre-filter asked at the first
    // showing. False when it failed or was cancelled.
    bool Execute();
    // Over another window's rows: read into this pivot's own engine, so that the data set
    // given is never opened, closed or kept (its window goes on using it). Called again,
    // it reads the rows afresh (the other window moved to another month).
    bool Execute(const kv::DataSet& dados);
    // The same reading without showing the window: the other window's rows changed.
    void LerDe(const kv::DataSet& dados);
    kv::pivot::TPivotEngine& Motor() { return m_motor; }
    const TAnaliseMembro& Membro() const { return m_membro; }
    TPivotModel* Modelo() const { return m_modelo; }
    kv::FibDataSet* MyDataSet() const { return m_ds.get(); }

    // A field into an area at a position: refused, with a message, where the field may
    // not go; pivots again without reading.
    bool MoverCampo(const QString& nome, kv::pivot::TArea area, int ordem);
    // The groups of a field left out (its filter header's unticked values).
    void ExcluirValores(const QString& nome, const QSet<QString>& excluidos);
    // The totals and elements options as "Visibilidade:" ticks them (0-5 and 0-4).
    void SetTotais(const QList<int>& marcados);
    void SetPosicaoTotais(int posicao);
    void SetElementos(const QList<int>& marcados);
    void Pivotar();
    void PersonalizarVista();
    void PreVisualizar();
    void Exportar(int tipo);

    // The pivot as a saved view keeps it (fields with their areas, order, groupings and
    // values left out; totals and elements options; letters), as JSON.
    QByteArray VistaActual() const;
    bool AplicarVista(const QByteArray& dados);

    QTableView* Grelha;
    TPivotOpcoes* Opcoes; // the field strip and the totals and elements options
    QWidget* BarraCampos;
    TFiltroAnalise* Filtro;
    QAction *actPersonalizar, *actPreVisualizar, *actSair;
    QVector<QAction*> Exportacoes; // TXT, HTML, XLS, XML
    QComboBox* cbPosicaoTotais;
    QToolButton *btnTotais, *btnElementos;
    QMenu *TotaisMenu, *ElementosMenu;
    kv::ui::TViewCommonGroups* Comuns;

private:
    bool lerDados();
    void mostrar();
    void actualizarOpcoes();

    TAnaliseMembro m_membro;
    kv::pivot::TPivotEngine m_motor;
    TPivotModel* m_modelo;
    std::unique_ptr<kv::db::Transaction> m_leitura;
    std::unique_ptr<kv::FibDataSet> m_ds;
    bool m_preFiltrado = false;
    bool m_lido = false; // the engine holds the select's rows
};

// "Personalizar Vista" of a pivot (of the pivot window or one hosted elsewhere): the fields in their areas ("Campos de Filtro",
// "Campos de Colunas", "Campos de Linhas", "Campos de Dados") and those shown nowhere;
// a field dragged from one list to another moves there, where it may go.
class TPersonalizarPivotForm : public TContentForm {
    Q_OBJECT
public:
    TPersonalizarPivotForm(TMyDM& dm, TPivotOpcoes& pivot, QWidget* parent = nullptr);
    TPersonalizarPivotForm(TMyDM& dm, TAnalisePivotBaseForm& pivot)
        : TPersonalizarPivotForm(dm, *pivot.Opcoes, &pivot) {}
    // The lists from the pivot's fields.
    void Actualizar();
    // What a drop does: the field into the area of a list at a row.
    bool Largar(const QString& nome, kv::pivot::TArea area, int ordem);
    QListWidget* Lista(kv::pivot::TArea area) const;

private:
    TPivotOpcoes& m_pivot;
    QVector<QListWidget*> m_listas; // by TArea
};
