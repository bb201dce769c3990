#pragma once

// "Gestão de Filtros e Vistas": the saved filters or views of one category the user
// sees, edited in place (name, description, filter text, privacy) and deleted; a row is
// changed only by its owner. The kind and content of a row never change here.

#include "core/forms/windows/ContentForm.h"

class QPushButton;
class QTableWidget;

class TGerirFiltrosVistasForm : public TContentForm {
    Q_OBJECT
public:
    explicit TGerirFiltrosVistasForm(TMyDM& dm, QWidget* parent = nullptr);
    // True when closed with OK.
    bool ExecuteFiltros(int ACategoria, int AUserID);
    bool ExecuteVistas(int ACategoria, int AUserID);

    enum Coluna { ColID, ColNome, ColDescricao, ColFiltro, ColOperador, ColPrivado };
    QTableWidget* Grelha;
    QPushButton *btnInserir, *btnGuardar, *btnAlterar, *btnCancelar, *btnEliminar, *btnOk;

    // The current row's edits kept (false, said, when refused).
    bool GuardarLinha();
    void CancelarLinha();
    void EliminarLinha();

private:
    bool Executar(bool filtros, int categoria, int userId);
    void Carregar();
    bool m_filtros = true;
    int m_categoria = 0, m_userId = 0;
};

TGerirFiltrosVistasForm* EnsureGerirFiltrosVistasForm();
