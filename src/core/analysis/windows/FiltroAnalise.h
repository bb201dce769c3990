#pragma once

// What the chart and pivot analyses share over their select: the filter built with the
// filter dialog over the select's fields, applied as its "SetFilter" condition with
// bound values, shown in a status bar whose box switches it off and on and whose button
// clears it; the pre-filter step of a stand-alone window; the category's saved filters
// (from a menu, and the current one kept) and saved views (from a menu, and kept).

#include "core/forms/windows/MenuButtons.h"
#include "platform/data/FilterCriteria.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QToolButton;
class QWidget;
class TContentForm;
namespace kv {
class FibDataSet;
}

class TFiltroAnalise : public QObject {
    Q_OBJECT
public:
    // `aposAplicar` runs after every change of the condition (the window shows its data
    // again); `vista` answers the window's view and `aplicarVista` takes one back.
    TFiltroAnalise(TContentForm& janela, kv::FibDataSet& dataSet, int categoria,
                   std::function<void()> aposAplicar, std::function<QByteArray()> vista,
                   std::function<bool(const QByteArray&)> aplicarVista);
    ~TFiltroAnalise() override;

    // "Definir Filtro": the dialog over the select's fields.
    void Definir();
    // The stand-alone window's first showing with "PRE_FILTROS": false when cancelled.
    bool PreFiltrar();
    void Set(const QString& texto, const QVariantMap& parametros, const QString& caption,
             const kv::FilterCriteria& criterios = {});
    void Limpar();
    void CarregarFiltros();
    void AplicarGuardado(QAction* botao);
    void GuardarActual();
    void CarregarVistas();
    void GuardarVista();
    void AplicarVistaGuardada(int id);

    QWidget* Barra;
    QCheckBox* cbFiltro;
    QToolButton* btnFechar;
    QMenu* FiltrosGuardados;
    QMenu* VistasGuardadas;
    QAction *actDefinir, *actLimpar, *actGuardar, *actGuardarVista;

private:
    void aplicarCondicao(bool ligada);

    TContentForm& m_janela;
    kv::FibDataSet& m_ds;
    int m_categoria;
    std::function<void()> m_aposAplicar;
    std::function<QByteArray()> m_vista;
    std::function<bool(const QByteArray&)> m_aplicarVista;
    QString m_texto;
    QVariantMap m_parametros;
    kv::FilterCriteria m_criterios;
    TMenuButtonList m_filtros, m_vistas;
};
