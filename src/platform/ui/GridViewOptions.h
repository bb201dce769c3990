#pragma once

// The "Vistas" page of a window's ribbon, bound both ways to a grid: what the page
// shows is read from the grid (ActualizarOpcoesVista) and every change goes into it at
// once. Windows with grids of their own (the analyses) add it and wire the operations.

#include <QFont>
#include <QObject>
#include <QPair>
#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QMenu;
class QToolButton;

namespace kv::ui {

class TDBGrid;
class TRibbonBar;
class TRibbonPage;

// Controls with their captions, one under the other, as a ribbon group's row shows them.
QWidget* RibbonColumn(const QList<QPair<QString, QWidget*>>& rows);

// The groups every "Vistas" page ends with: "Operações" (managing saved views and
// filters; the window wires them), "Tipo de Letra" (with "Cor" when asked) and
// "Cores da Barra". What the user changes comes out as signals.
class TViewCommonGroups : public QObject {
    Q_OBJECT
public:
    TViewCommonGroups(TRibbonPage* page, TRibbonBar* ribbon, bool withColour);
    // The controls from a font and from the ribbon's scheme.
    void showFont(const QFont& font);
    QFont chosenFont() const;

    QAction* gerirVistas;
    QAction* gerirFiltros;
    QAction* negrito;
    QAction* italico;
    QAction* sublinhado;
    QAction* cor = nullptr;
    QAction* azul;
    QAction* preto;
    QAction* prateado;
    QFontComboBox* fonte;
    QComboBox* tamanho;

signals:
    void fontChosen(const QFont& font);
    void colourAsked();
    // A colour scheme was chosen (TRibbonBar::ColorScheme), after it was put on the ribbon.
    void colorSchemeChosen(int scheme);

private:
    QPointer<TRibbonBar> m_ribbon;
    bool m_updating = false;
};

class TGridViewOptions : public QObject {
    Q_OBJECT
public:
    // Builds the page's groups on `page`; `ribbon` takes the colour schemes.
    TGridViewOptions(TRibbonPage* page, TRibbonBar* ribbon, TDBGrid* grid);

    // The grid the page acts on (the window's focused view).
    void setGrid(TDBGrid* grid);
    TDBGrid* grid() const { return m_grid; }
    // The controls from the grid.
    void ActualizarOpcoesVista();

    // The date formats offered by "Formato da Data:" (the first: the default).
    static const QStringList& DateFormats();
    // The captions of "Filtros:", one per date filter kind, in flag order.
    static const QStringList& DateFilterCaptions();

    QAction* larguraAutomatica;
    QAction* alturaAutomatica;
    QAction* modoAvancado;
    QAction* activarAgrupamento; // no behaviour of its own
    QAction* expandirGrupos;
    QAction* encolherGrupos;
    TViewCommonGroups* comuns;
    // Its controls, as the grid's page names them.
    QAction* gerirVistas; // the window wires these two
    QAction* gerirFiltros;
    QAction* negrito;
    QAction* italico;
    QAction* sublinhado;
    QAction* cor;
    QAction* azul;
    QAction* preto;
    QAction* prateado;
    QCheckBox* mostrarRodape;
    QComboBox* rodapeGrupos;
    QComboBox* formatoData;
    QToolButton* filtros;
    QMenu* filtrosMenu;
    QComboBox* agrupamento;
    QFontComboBox* fonte;
    QComboBox* tamanho;

signals:
    // A colour scheme was chosen (TRibbonBar::ColorScheme), after it was put on the ribbon.
    void colorSchemeChosen(int scheme);

private:
    void escolherCor();
    void aplicarFiltros();

    QPointer<TDBGrid> m_grid;
    QList<QMetaObject::Connection> m_links;
    bool m_updating = false;
};

} // namespace kv::ui
