#pragma once

// "Listagem de Pedidos/Suporte": the requests the user may see, the focused one's files
// below, and the commands "Novo Pedido" and "Editar Pedido" of the bar "Pedidos".

#include "core/analysis/windows/AnaliseBaseForm.h"

#include <memory>

class QAction;
namespace kv {
class FibDataSet;
class TFicheirosPedido;
}

class TListagemPedidosForm : public TAnaliseBaseForm {
    Q_OBJECT
public:
    static constexpr int kMenu = 80700;
    TListagemPedidosForm(TMyDM& dm, const TAnaliseMembro& membro, QWidget* parent = nullptr);
    ~TListagemPedidosForm() override;

    void ConfigurarBotoes() override {}
    void InitQuery() override;
    void CloseDataSets() override;
    void AposAbrirDados() override;

    void NovoPedido();
    void EditarPedido();

    QAction* NovoPedidoAct;
    QAction* EditarPedidoAct;
    kv::ui::TDBGrid* GrelhaFicheiros;
    kv::FibDataSet* Ficheiros;
    // The focused request's files, kept in the list too.
    kv::TFicheirosPedido& FicheirosPedido() const { return *m_ficheiros; }

private:
    void seguirPedido();
    std::unique_ptr<kv::TFicheirosPedido> m_ficheiros;
};

void RegisterListagemPedidos();
TAnaliseMembro MembroListagemPedidos();
