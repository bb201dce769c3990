#pragma once

#include <QTabWidget>

class TMyDM;
namespace kv {
class AnexosNotasBinding;
class DataSet;
class TMovimentosObras;
}
namespace kv::ui {
class TDBGrid;
}

// The lines ("Detalhes") and attachments ("Anexos") of the movement the register or the
// batch entry shows, each in its grid; the rules are the engine's.
class TDetalhesMovimentoTabs : public QTabWidget {
    Q_OBJECT
public:
    // The register's own lines and attachments.
    TDetalhesMovimentoTabs(TMyDM& dm, kv::TMovimentosObras& dados, QWidget* parent = nullptr);
    // Other rows under the same rules (the batch entry's memory tables).
    TDetalhesMovimentoTabs(TMyDM& dm, kv::TMovimentosObras& dados, kv::DataSet& linhas, kv::DataSet& anexos,
                           kv::AnexosNotasBinding& ficheiros, QWidget* parent = nullptr);

    // The buttons of the lines' columns: the article's picker and record, the works'
    // picker, "=%" on the discount, "%+" and "%-" on the tax rate.
    void BotaoLinha(const QString& field, int button);
    // The works' state decides what may be typed.
    void ActualizarEdicao(bool activa);

    kv::ui::TDBGrid* Linhas;
    kv::ui::TDBGrid* Anexos;
    QWidget* PaginaDetalhes;
    QWidget* PaginaAnexos;

private:
    TMyDM& m_dm;
    kv::TMovimentosObras& m_dados;
    kv::DataSet& m_linhas;
};
