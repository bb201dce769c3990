#pragma once

// A picture of a record: its blob column shown, read in the format its format column
// names (JPEG when it names none), and changed by the photo bar's commands. Changing it
// puts the row into editing first; the format column gets the extension of what was
// stored.

#include <QImage>
#include <QLabel>
#include <QPointer>

namespace kv {
class DataSet;
}

class TPictureField : public QLabel {
    Q_OBJECT
public:
    // Larger picture files are refused with a message.
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    // `formatField` empty: the picture is always JPEG.
    TPictureField(kv::DataSet& ds, const QString& blobField, const QString& formatField,
                  QWidget* parent = nullptr);

    // The current row's picture (null when there is none or it does not decode).
    QImage Image() const { return m_image; }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool stretch);

    // What the photo bar does.
    bool Load(const QString& fileName);
    bool Export(const QString& fileName) const;
    void Paste(const QImage& image);
    void Clear();
    void Copy() const;
    void Cut();

    // Read again from the row.
    void ShowRow();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool editRow();
    void store(const QByteArray& bytes, const QString& extension);
    void paint();

    QPointer<kv::DataSet> m_ds;
    QString m_blob;
    QString m_format;
    QImage m_image;
    bool m_stretch = false;
};
