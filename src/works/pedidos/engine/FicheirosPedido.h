#pragma once

// The files of the request focused in the requests list, kept there as in the request's
// own window: the rights of 80700 on every insert, change and deletion, a file added only
// to a request that exists, each row stamped and its content stored by the attachments
// service once the row is written.

#include <QObject>
#include <QVariant>

#include <memory>

class TMyDM;
class TUserAcessos;

namespace kv {

class AnexoBlob;
class AnexosNotasBinding;
class FibDataSet;

class TFicheirosPedido : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenu = 80700;
    explicit TFicheirosPedido(TMyDM& dm, QObject* parent = nullptr);
    ~TFicheirosPedido() override;

    FibDataSet& Ficheiros() const { return *m_ficheiros; }
    AnexosNotasBinding& Binding() const { return *m_binding; }
    // The files of the request `pk` (none for none); a file being typed is posted first.
    void Seguir(const QVariant& pk);
    void Fechar();

private:
    TMyDM& m_dm;
    std::unique_ptr<TUserAcessos> m_rights;
    FibDataSet* m_ficheiros;
    std::unique_ptr<AnexoBlob> m_blob;
    std::unique_ptr<AnexosNotasBinding> m_binding;
    QVariant m_pk;
};

} // namespace kv
