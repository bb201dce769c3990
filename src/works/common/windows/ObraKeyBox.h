#pragma once

// The " Obra " box: the works shown by its ID and name, moved through a list of works
// (first, previous, next, last), found by the works picker, opened in its record window;
// an ID typed and Enter locates it. Any window with a list of works (ID, NOME) reuses it;
// the caller says what "not found" reads and whether it may move now. The same box
// steps through employees (" Funcionário ") or equipment (" Equipamento ") with their
// own picker and record window.

#include <QGroupBox>
#include <QString>
#include <QVariant>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class TMyDM;

namespace kv {
class DataSet;
}

class TObraKeyBox : public QGroupBox {
    Q_OBJECT
public:
    // What the box steps through: its title, the record kind its "Abrir Ficha" opens,
    // the picker (the chosen ID, or null) and the "not found" text.
    struct TTipo {
        QString titulo;
        QString ficha;
        std::function<QVariant(TMyDM&)> pesquisar;
        QString naoEncontrada;
    };
    static TTipo Obras();
    static TTipo Funcionarios();
    static TTipo Equipamentos();

    TObraKeyBox(TMyDM& dm, QWidget* parent = nullptr);
    TObraKeyBox(TMyDM& dm, const TTipo& tipo, QWidget* parent = nullptr);

    // The list the box moves through; it is read again by the caller.
    void setLista(kv::DataSet* lista) { m_lista = lista; }
    void setNaoEncontrada(const QString& texto) { m_naoEncontrada = texto; }
    // Asked before every move: false keeps the works shown (a row still being typed).
    std::function<bool()> podeMudar;

    // 0 first, 1 previous, 2 next, 3 last, 4 search, 5 open the record window.
    void Botao(int indice);
    // Enter in the box: the typed ID located; false (and the caller's warning) when no
    // works has it, the works shown staying.
    bool Localizar(const QString& texto);
    // The box shows the list's current works.
    void Actualizar();

    QLineEdit* edtObra;
    QLabel* lblNome;
    QToolButton* Botoes[6];

signals:
    // The list moved to another works.
    void obraMudou();

private:
    bool Mudar(const std::function<void()>& mover);
    TMyDM& m_dm;
    TTipo m_tipo;
    kv::DataSet* m_lista = nullptr;
    QString m_naoEncontrada;
};
