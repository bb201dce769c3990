#pragma once

#include "core/forms/windows/ContentForm.h"
#include "core/session/engine/MainModule.h"

class QAction;
class QMenu;
class TDetalhesMovimentoTabs;
class TObraKeyBox;
namespace kv {
class TMovimentosObras;
}
namespace kv::ui {
struct TGridView;
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// The works movements register of one kind of value: the movements of one works at a
// time, typed in place, with the works box above them. The rules are the engine's
// (TMovimentosObras); the six kinds are the classes below.
class TGestaoMovimentosObrasForm : public TContentForm {
    Q_OBJECT
public:
    TGestaoMovimentosObrasForm(TMyDM& dm, TRegMovTipoDlg tipo, QWidget* parent = nullptr);
    ~TGestaoMovimentosObrasForm() override;

    // The movements' columns of a kind; the batch entry's name the works of each row.
    static kv::ui::TGridView VistaMovimentos(TRegMovTipoDlg tipo, bool lote);
    // Needs the kind's access right and every data set open; false otherwise.
    bool Execute();
    kv::TMovimentosObras& Dados() const { return *m_dados; }
    // A button of a column: the entity's picker; "=%" on the discount, "%+" and "%-" on
    // the tax rate, with the number in the cell.
    void BotaoColuna(const QString& field, int button);

    // The print preview of the movements (the works' ID and name for title) with the
    // right to print; the export of the grid with the right to export.
    bool PreviewMovimentos();
    // The works' ID and name.
    QString TituloImpressao() const;
    bool Exportar(int kind);
    // A saved view of the views' category: only one saved from this grid is applied;
    // any other says "Definições inválidas!" and changes nothing.
    bool ApplySavedView(int id);
    // The views saved from this grid's category, read again into "Vistas Guardadas".
    void CarregarVistas();
    // The grids' font kept per user ("_RegMovs.ini", section "0").
    QString FicheiroFonte() const;
    void AplicarFonte(const QFont& font);

    // The saved view's mark of the grid it was saved from.
    static const char* const kIdentidadeVista;
    static constexpr int kCategoriaVistas = 20030;

    TObraKeyBox* Obra;
    kv::ui::TDBGrid* Grid;
    TDetalhesMovimentoTabs* Detalhes;
    kv::ui::TDataSetActions* Accoes;
    QAction *actInserir, *actGuardar, *actAlterar, *actCancelar, *actEliminar, *actSair;
    QAction *actTipoLetra, *actPersonalizar, *actLarguraAuto, *actAlturaAuto, *actGuardarVista, *actGerirVistas,
        *actPreVisualizar;
    QMenu *Vistas, *VistasGuardadas, *MenuExportar;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // The works' state and the current row decide what may be typed.
    void ActualizarEdicao();
    void CriarVistas();
    kv::TMovimentosObras* m_dados;
    QList<QAction*> m_vistas;
    // Earlier pages are being read (the grid's reset scrolls it to the top).
    bool m_carregando = false;
};

class TGestaoMovsCustosForm : public TGestaoMovimentosObrasForm {
    Q_OBJECT
public:
    explicit TGestaoMovsCustosForm(TMyDM& dm, QWidget* parent = nullptr)
        : TGestaoMovimentosObrasForm(dm, rmtdCustos, parent) {}
};

class TGestaoMovsReceitasForm : public TGestaoMovimentosObrasForm {
    Q_OBJECT
public:
    explicit TGestaoMovsReceitasForm(TMyDM& dm, QWidget* parent = nullptr)
        : TGestaoMovimentosObrasForm(dm, rmtdReceitas, parent) {}
};

class TGestaoMovsOrcamentosForForm : public TGestaoMovimentosObrasForm {
    Q_OBJECT
public:
    explicit TGestaoMovsOrcamentosForForm(TMyDM& dm, QWidget* parent = nullptr)
        : TGestaoMovimentosObrasForm(dm, rmtdOrcamentosCusto, parent) {}
};

class TGestaoMovsOrcamentosCliForm : public TGestaoMovimentosObrasForm {
    Q_OBJECT
public:
    explicit TGestaoMovsOrcamentosCliForm(TMyDM& dm, QWidget* parent = nullptr)
        : TGestaoMovimentosObrasForm(dm, rmtdOrcamentosVenda, parent) {}
};

class TGestaoMovsMedicoesCliForm : public TGestaoMovimentosObrasForm {
    Q_OBJECT
public:
    explicit TGestaoMovsMedicoesCliForm(TMyDM& dm, QWidget* parent = nullptr)
        : TGestaoMovimentosObrasForm(dm, rmtdMedicoesCli, parent) {}
};

class TGestaoMovsMedicoesForForm : public TGestaoMovimentosObrasForm {
    Q_OBJECT
public:
    explicit TGestaoMovsMedicoesForForm(TMyDM& dm, QWidget* parent = nullptr)
        : TGestaoMovimentosObrasForm(dm, rmtdMedicoesFor, parent) {}
};

// The six registers under the opener keys of their commands.
void RegisterGestaoMovimentosObras();
