#pragma once

// Saved views of a category several grids share (the works movements and the equipment
// costs): each view carries the name of the grid it was saved from, and a grid applies
// only its own, so another grid's layout never garbles it.

#include <QByteArray>

namespace kv::ui {
class TDBGrid;
}

// "[Grelha]\nNome=<nome>\n": the mark a grid's views carry.
QByteArray IdentidadeVistaGrelha(const char* nome);
// The grid's layout followed by its mark; false when the layout could not be written.
bool GuardarVistaGrelha(kv::ui::TDBGrid& grid, QByteArray& dados, const QByteArray& identidade);
// Applies a stored view when it is a layout of this grid; false (the grid unchanged)
// for an empty view, another grid's or one that cannot be read.
bool AplicarVistaGrelha(kv::ui::TDBGrid& grid, const QByteArray& dados, const QByteArray& identidade);
