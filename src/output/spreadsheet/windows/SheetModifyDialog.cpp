/*
 * Asks how an insertion or deletion should move the surrounding cells. Four radio buttons stand in
 * the same order as the table of kinds, and that shared index is the sole link between a button
 * and the value returned. Ask runs the dialog and reads the choice through Kind.
 */
#include "output/spreadsheet/windows/SheetModifyDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sheet_modify_int {

// The options in the dialog's order.
constexpr kv::ModifyKind kKinds[4] = {kv::ModifyKind::ShiftColumns, kv::ModifyKind::ShiftRows,
                                      kv::ModifyKind::AllRows, kv::ModifyKind::AllColumns};

} // namespace sheet_modify_int

using namespace sheet_modify_int;

TSheetModifyDialog::TSheetModifyDialog(Mode mode, QWidget* parent) : QDialog(parent) {
    const bool insert = mode == Insert;
    const QString caption = insert ? QStringLiteral("Inserir") : QStringLiteral("Eliminar");
    setWindowTitle(caption);
    auto* group = new QGroupBox(caption, this);
    auto* options = new QVBoxLayout(group);
    // Must keep the order of kKinds: the two shifts, then whole row, then whole column. The mode
    // changes the wording of the shifts but not the kinds behind them.
    const QString texts[4] = {insert ? QStringLiteral("Deslocar células para a direita")
                                     : QStringLiteral("Deslocar células para a esquerda"),
                              insert ? QStringLiteral("Deslocar células para baixo")
                                     : QStringLiteral("Deslocar células para cima"),
                              QStringLiteral("Linha completa"), QStringLiteral("Coluna completa")};
    for (int i = 0; i < 4; ++i) {
        // Sharing the group box as parent makes the buttons exclude one another.
        m_options[i] = new QRadioButton(texts[i], group);
        options->addWidget(m_options[i]);
    }
    m_options[0]->setChecked(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

kv::ModifyKind TSheetModifyDialog::Kind() const {
    for (int i = 0; i < 4; ++i)
        if (m_options[i]->isChecked()) return kKinds[i];
    // Reached if no button is checked; gives the same kind as the initial choice.
    return kKinds[0];
}

// Checking one button unchecks the others. A kind missing from the table leaves the choice as it
// was.
void TSheetModifyDialog::SetKind(kv::ModifyKind kind) {
    for (int i = 0; i < 4; ++i)
        if (kKinds[i] == kind) m_options[i]->setChecked(true);
}

std::optional<kv::ModifyKind> TSheetModifyDialog::Ask(QWidget* parent, Mode mode) {
    TSheetModifyDialog dialog(mode, parent);
    if (parent) {
        const QRect w = parent->window()->geometry();
        dialog.move((w.left() + w.width()) / 2, (w.top() + w.height()) / 2);
    }
    // Closing the dialog in another way than "Ok" gives an empty optional, which callers must tell
    // apart from a kind.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Kind();
}
