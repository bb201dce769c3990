#pragma once

// One request ("Registo de Pedido") without its window: a new request or the one being
// edited (read alone, and only when the user may see it), the rights of 80700, the
// request's entity (customer, supplier or contact, one at most, and only one that
// exists), its works, the state that concludes it, and its files, which only a saved
// request takes.

#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>

class TMyDM;
class TUserAcessos;

namespace kv {

class AnexoBlob;
struct AnexoConteudo;
class DataSetRow;
class FibDataSet;

enum class TTipoEntidade { Cliente = 0, Fornecedor = 1, Contacto = 2 };

class TRegistoPedido : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 80700;
    explicit TRegistoPedido(TMyDM& dm, QObject* parent = nullptr);
    ~TRegistoPedido() override;

    FibDataSet& Pedido() const { return *m_pedido; }
    FibDataSet& Anexos() const { return *m_anexos; }
    FibDataSet& Obras() const { return *m_obras; }

    // A new request being inserted (today, now, the branch); false when refused or not
    // read.
    bool Novo();
    // The request of that key; false when it is not there for this user.
    bool Editar(const QString& pk);
    // OK: the change still being typed is saved, then the window's work committed;
    // false (the row kept in editing) when the save was refused.
    bool Confirmar();
    // Leaving without OK: the change being typed is dropped.
    void Desistir();
    void Fechar();

    // The request's entity by key, of that kind: the other two emptied. A key that is no
    // entity of the kind writes nothing ("Entidade não encontrada!"). Returns the
    // entity's name; empty when refused or not editing.
    QString DefinirEntidade(TTipoEntidade tipo, const QString& pk);
    // Moves the kind's list (0 first, 1 previous, 2 next, 3 last) and takes the entity
    // reached; only while inserting or editing. Returns its name.
    QString MoverEntidade(TTipoEntidade tipo, int botao);
    // The key of the entity MoverEntidade reached last.
    QString ChaveEntidade(TTipoEntidade tipo) const;
    // The entity the request names, its kind and name (kind -1 when none).
    int TipoEntidade() const;
    // The key of the supplier of that id (its picker answers ids); empty when none.
    QString PkDoFornecedor(const QVariant& id) const;
    QString NomeEntidade() const;

    // The request's works by the text typed in its box: a number of an existing works;
    // letters or an unknown works change nothing. Returns the works' name.
    QString DefinirObraTexto(const QString& texto);
    // Moves the works list (0 first, 1 previous, 2 next, 3 last) and takes the works
    // reached; only while inserting or editing.
    QString MoverObra(int botao);
    QString NomeObra() const;

    // "X" of a look-up: empties the column, only while inserting or editing.
    void LimparCampo(const QString& campo);

    // A file row's button (0 choose, 1 clear, 2 open); false when nothing changed.
    bool AccaoFicheiro(int botao);

    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

private:
    bool abrir(const QString& pk);
    void seguirPedido();
    bool editando() const;
    QString nomePorChave(const char* statement, const char* param, const QVariant& chave) const;

    TMyDM& m_dm;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_pedido;
    FibDataSet* m_anexos;
    FibDataSet* m_obras;
    FibDataSet* m_entidades[3];
    std::unique_ptr<DataSetRow> m_linhaAnexo;
    std::unique_ptr<AnexoBlob> m_blob;
    std::unique_ptr<AnexoConteudo> m_conteudo;
};

} // namespace kv
