#pragma once

// The scan field of a count, without a window: each code entered adds one to the line
// that already holds it, else a new line is made for it. A count may hold tens of
// thousands of lines, so the line of a code is found through the memory lines' index
// on code and line number (kept by the table itself as lines are added, changed and
// deleted) and what a bar code or reference resolved to is remembered: one scan costs
// one look-up, whatever the size of the count.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class TDocumento;
class TEntradaLinhas;

class TEntradaRapidaInventario {
public:
    TEntradaRapidaInventario(TDocumento& documento, TEntradaLinhas& entrada);

    // Around the writes of one scan: the window holds its line grid's repaint.
    std::function<void(bool inicio)> ActualizacaoVista;

    // The code entered (upper case): true when a line was counted or made, so the field
    // may be cleared. The pending change of the current line is posted first; when its
    // checks refuse it (shown by them), nothing is scanned and the edit stays. A code
    // that nothing resolves and the article search left without a choice adds nothing.
    bool Entrar(const QString& texto);

    // LINHA of the first line, in line order, whose code is exactly `codigo`; -1 none.
    int LinhaDoCodigo(const QString& codigo);

    // What bar codes and references resolved to is forgotten (a new or loaded count).
    void Esquecer() { m_resolvidos.clear(); }

private:
    bool GravarPendente();
    // The first line of the code gets one more (refused: its post failed, shown).
    enum class Contagem { SemLinha, Contada, Recusada };
    Contagem Contar(const QString& codigo);
    // The line codes the text stands for: the reference it is (or whose bar code it is),
    // then the article it is (or whose bar code it is).
    QStringList Resolver(const QString& texto);
    bool NovaLinha(const QString& texto);

    TDocumento& m_doc;
    TEntradaLinhas& m_entrada;
    QHash<QString, QStringList> m_resolvidos;
};
