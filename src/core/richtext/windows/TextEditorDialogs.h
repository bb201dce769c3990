#pragma once

#include <QDialog>
#include <QTextBlockFormat>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Paragrafo": the paragraph's indents, alignment and spacing, in points.
class TParaFormatDlg : public QDialog {
    Q_OBJECT
public:
    explicit TParaFormatDlg(QWidget* parent = nullptr);
    // Shows the format's values.
    void Load(const QTextBlockFormat& format);
    // The values written back over the format (line spacing greater than 0: at least
    // that spacing; otherwise single).
    QTextBlockFormat Apply(QTextBlockFormat format) const;

    QSpinBox* LeftIndent;
    QSpinBox* RightIndent;
    QSpinBox* FirstIndent;
    QRadioButton* AlignLeft;
    QRadioButton* AlignRight;
    QRadioButton* AlignCenter;
    QGroupBox* Spacing;
    QSpinBox* SpaceBefore;
    QSpinBox* SpaceAfter;
    QSpinBox* LineSpacing;
};

// The screen tips of the editor's ribbon.
struct TScreenTipOptions {
    bool ShowScreenTips = true;
    bool ShowDescripitons = true;
};

// "Options": the ribbon's colour scheme and screen tips.
class TEditorTextoOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TEditorTextoOptionsForm(QWidget* parent = nullptr);
    // The scheme ("Blue", "Black", "Silver") and the tips in and, on OK, out.
    bool GetOptions(QString& colorSchemeName, TScreenTipOptions& options);

    QComboBox* ColorScheme;
    QComboBox* ScreenTips;
};

// The find dialog (without the replace part) and the replace dialog, not modal.
class TFindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    TFindReplaceDlg(bool replace, QWidget* parent = nullptr);
    bool IsReplace() const { return m_replace; }

    QLineEdit* FindText;
    QLineEdit* ReplaceText;
    QCheckBox* MatchCase;
    QCheckBox* WholeWord;

signals:
    void findNext();
    void replaceOne();
    void replaceAll();

private:
    bool m_replace;
};
