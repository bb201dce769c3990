#pragma once

#include "core/common/engine/Maker.h"
#include <QDialog>

class QLabel;
class QPushButton;

namespace kv {

// The database server project's site.
inline const QString kDatabaseProjectWeb = QStringLiteral("https://firebirdsql.org");

// "Acerca deste produto": the product title, the running version and the maker's
// contact points. No rights are checked.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    // Shown modally; the answer is the dialog's result.
    int Execute();

    QLabel* versionLabel() const { return m_version; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* mailLabel() const { return m_mail; }
    QLabel* webLabel() const { return m_web; }
    QLabel* logoLabel() const { return m_logo; }
    // Shown when documents are signed with the key the program made itself.
    QLabel* chaveLocalLabel() const { return m_chaveLocal; }
    // The notice follows the settings as they are now.
    void ActualizarAvisoChave();
    QPushButton* okButton() const { return m_ok; }

    // What the clickable labels do.
    bool clickMail();
    bool clickWeb();
    bool clickLogo();

private:
    QLabel* m_version;
    QLabel* m_title;
    QLabel* m_mail;
    QLabel* m_web;
    QLabel* m_logo;
    QLabel* m_chaveLocal;
    QPushButton* m_ok;
};

// The one about box of the run, made on first use and kept.
TAboutForm* EnsureAboutForm();

} // namespace kv
