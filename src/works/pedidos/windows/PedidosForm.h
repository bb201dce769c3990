#pragma once

// "Registo de Pedido": one request (its rules in RegistoPedido.h) with its origin, works,
// entity, content, classification, user fields and files.

#include "core/forms/windows/ContentFormBaseEmpty.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TLookupField;
class TObraKeyBox;
namespace kv {
class TRegistoPedido;
namespace ui {
class TDBGrid;
}
} // namespace kv

class TPedidosForm : public TContentFormBaseEmptyForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 80700;
    explicit TPedidosForm(TMyDM& dm, QWidget* parent = nullptr);
    ~TPedidosForm() override;

    bool OpenFiles() override { return true; }
    void CloseFiles() override;

    // A new request; true when left with OK.
    bool ExecuteNew();
    // The request of that key; true when left with OK.
    bool ExecuteEdit(const QString& pk);

    kv::TRegistoPedido& Dados() const { return *m_dados; }
    QLabel* lblPK;
    TObraKeyBox* ObraBox;
    QLabel* lblNomeObra;
    QComboBox* cbTipoEntidade;
    QLineEdit* edEntidade;
    QLabel* lblNomeEntidade;
    TLookupField* lkForma;
    TLookupField* lkDepartamento;
    TLookupField* lkPrioridade;
    TLookupField* lkTipo;
    TLookupField* lkEstado;
    kv::ui::TDBGrid* GrelhaAnexos;

private:
    bool correr(const std::function<bool()>& abrir);
    void mostrarPedido();
    void entidadeEscrita();
    void definirEntidade(const QString& pk);
    void pesquisarEntidade();
    void abrirFichaEntidade();

    std::unique_ptr<kv::TRegistoPedido> m_dados;
};

// Created on first use and kept; false when it could not be.
bool CreatePedidosForm(TMyDM& dm);
TPedidosForm* PedidosForm();
