/*
 * Stores a grid's layout followed by a mark naming the grid, and loads a stored one only when that
 * mark is found.
 */
#include "works/common/windows/VistasGrelha.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/GridViewLayout.h"

#include <QBuffer>

QByteArray IdentidadeVistaGrelha(const char* nome) {
    return QByteArray("[Grelha]\nNome=") + nome + '\n';
}

bool GuardarVistaGrelha(kv::ui::TDBGrid& grid, QByteArray& dados, const QByteArray& identidade) {
    QBuffer b(&dados);
    b.open(QIODevice::WriteOnly);
    if (!kv::ui::SaveTableViewToStream(&grid, &b)) return false;
    b.write(QByteArray("\n") + identidade);
    return true;
}

bool AplicarVistaGrelha(kv::ui::TDBGrid& grid, const QByteArray& dados, const QByteArray& identidade) {
    // The mark is written after the layout, so the last occurrence is the one that counts. Without
    // it the layout is left empty and the test below answers false.
    const int marca = dados.lastIndexOf(identidade);
    QByteArray layout = marca < 0 ? QByteArray() : dados.left(marca);
    if (layout.trimmed().isEmpty()) return false;
    QBuffer b(&layout);
    if (!b.open(QIODevice::ReadOnly)) return false;
    grid.setUpdatesEnabled(false);
    const bool ok = kv::ui::LoadBandedViewFromStream(&grid, &b);
    grid.setUpdatesEnabled(true);
    return ok;
}
