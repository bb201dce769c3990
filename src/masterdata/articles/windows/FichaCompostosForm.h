#pragma once

#include "core/forms/windows/ContentForm.h"

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;
class TFichaCompostos;
namespace kv::ui {
class TDBGrid;
class TDataSetActions;
} // namespace kv::ui

// "Registo de Artigos Compostos": steps through the composite and aggregate articles
// and edits the components of the current one in a grid.
class TFichaCompostosForm : public TContentForm {
    Q_OBJECT
public:
    explicit TFichaCompostosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TFichaCompostosForm() override;

    // Opens the data (needs access to the articles) and shows the window: as a tab when
    // hosted, modal otherwise. False when refused or the data did not open.
    bool Execute();

    TFichaCompostos& Ficha() const { return *m_ficha; }
    kv::ui::TDBGrid* Grid() const { return m_grid; }
    QLineEdit* Selector() const { return m_selector; }
    QLabel* NomeLabel() const { return m_nome; }
    kv::ui::TDataSetActions* Accoes() const { return m_accoes; }
    QAction* actAplicarPrecoCusto = nullptr;
    QAction* actActualizar = nullptr;
    QAction* actPesquisar = nullptr;
    QAction* actNovoComposto = nullptr;
    QAction* actFichaArtigo = nullptr;

    // The selector's Enter: the list on the typed code, or an empty selector.
    void SelectorEnter();
    // The article picker (prefix, no warehouse); the chosen code, empty when none.
    QString EscolherArtigo(const QString& prefixo);

public slots:
    // Closing the window closes its data.
    void done(int result) override;

private:
    void mostrarActual();
    void formatarGrelha();
    void pesquisar();
    void novoComposto();
    void abrirFichaArtigo(const QString& codigo);
    void guarded(const std::function<void()>& f);

    TFichaCompostos* m_ficha;
    kv::ui::TDataSetActions* m_accoes;
    kv::ui::TDBGrid* m_grid = nullptr;
    QLineEdit* m_selector = nullptr;
    QLabel* m_nome = nullptr;
    bool m_formatada = false;
};
