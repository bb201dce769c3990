#pragma once

#include "core/richtext/windows/TextEditorForm.h"

#include <QList>
#include <QTabBar>

// The tab row of the six texts: each tab on its own colour, the selected caption in bold.
class TColouredTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TColouredTabBar(QWidget* parent = nullptr);
    void setTabColour(int index, const QColor& colour);
    QColor tabColour(int index) const;
    // The font a tab's caption is drawn in.
    QFont captionFont(int index) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    QSize tabSizeHint(int index) const override;
};

// "Personalizar Cabeçalhos e Rodapés": the company's six header and footer texts, one
// rich-text control each behind a row of tabs. The commands of the text editor act on the
// control on screen; every save writes the six texts to the settings row at once.
class TCabecalhosRodapesTextForm : public TTextEditorForm {
    Q_OBJECT
public:
    static constexpr int kMenuId = 90220;

    TCabecalhosRodapesTextForm(TMyDM& dm, QWidget* parent = nullptr);

    void SetDocumentFileName(const QString& fileName) override;
    // Both flags are ignored: the six texts go to the database.
    bool SaveDocument(bool saveAs, bool plainText) override;
    int AskSaveChanges() override;
    // Reads the six texts afresh and shows the window modally.
    bool Execute() override;
    // Any of the six changed, not only the one on screen.
    bool HasUnsavedChanges() override;

    // Reads the six texts into the controls (what the editors held goes); false when the
    // database could not be read.
    bool LoadTexts();

    QList<TRichEdit*> Editores;
    TColouredTabBar* pcEditores = nullptr;

private:
    void pageChanged(int index);
};

void RegisterCabecalhosRodapes();
